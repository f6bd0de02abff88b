#!/usr/bin/env bash
# The sites pair on a test run: BM_SiteBookings over the test cluster against the same desks
# on the test server, once each way. Its times are only printed; what fails the run is a
# booking that failed, or "busy" for 1 % of the bookings or more (the goal of the retries).
#     sites_pair_check.sh BENCH   with MORVANE_TEST_GALERA_URL and MORVANE_TEST_MARIADB_URL set
set -euo pipefail
bench=${1:?usage: sites_pair_check.sh BENCH}
if [[ -z ${MORVANE_TEST_GALERA_URL:-} || -z ${MORVANE_TEST_MARIADB_URL:-} ]]; then
  echo "MORVANE_TEST_GALERA_URL and MORVANE_TEST_MARIADB_URL are not set (scripts/test sets them)" >&2
  [[ ${CI:-} == true ]] && exit 1
  exit 0
fi
json=$(mktemp)
trap 'rm -f "$json"' EXIT
MORVANE_BENCH_GALERA_URL=$MORVANE_TEST_GALERA_URL MORVANE_BENCH_MARIADB_URL=$MORVANE_TEST_MARIADB_URL \
  "$bench" --benchmark_filter='SiteBookings' --benchmark_out="$json" --benchmark_out_format=json
# A failed run carries "error_occurred"; each run its counters, "busy%" among them.
if grep -q '"error_occurred": true' "$json"; then
  echo "a run of the pair failed" >&2
  exit 1
fi
runs=$(grep -c '"busy%"' "$json" || true)
if ((runs < 2)); then
  echo "the pair did not run both ways ($runs runs)" >&2
  exit 1
fi
grep -o '"busy%": [^,}]*' "$json" | awk '{ if ($2 + 0 >= 1) { print "busy for " $2 " % of the bookings" > "/dev/stderr"; bad = 1 } } END { exit bad }'
