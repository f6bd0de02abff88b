#!/usr/bin/env bash
# The README's lines for a shared MariaDB server, run as written on the test server: with
# exactly the rights they grant, the program creates its tables, fills a demo hotel, logs in
# again, and a backup (mariadb-dump, as the program runs it) reads the whole database.
#     shared_server_morvane.sh PROGRAM README
set -uo pipefail
app=$1
readme=$2
fail() { echo "FAIL: $*"; exit 1; }

url=${MORVANE_TEST_MARIADB_URL:-}
if [[ -z $url ]]; then
  [[ ${CI:-} == true ]] && fail "MORVANE_TEST_MARIADB_URL is not set (scripts/test sets it)"
  echo "SKIP: MORVANE_TEST_MARIADB_URL is not set (scripts/test sets it)"
  exit 77
fi
# mysql://user@host:port/db or mysql://user@/db?socket=/path
[[ $url =~ ^mysql://([^@/]+)@([^:/]*)(:([0-9]+))?/[^?]*(\?socket=(.*))?$ ]] || fail "cannot read $url"
admin_user=${BASH_REMATCH[1]} host=${BASH_REMATCH[2]} port=${BASH_REMATCH[4]} socket=${BASH_REMATCH[6]}
where=()
if [[ -n $socket ]]; then where=(--socket="$socket"); else where=(--host="${host:-localhost}" ${port:+--port="$port"}); fi

home=$(mktemp -d)
db=morvane_rights_$$ user=morvane_rights_$$ password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
printf '[client]\npassword=%s\n' "${MORVANE_DB_PASSWORD:-}" >"$home/admin.cnf"
printf '[client]\npassword=%s\n' "$password" >"$home/user.cnf"
chmod 600 "$home"/*.cnf
admin() { mariadb --defaults-extra-file="$home/admin.cnf" --user="$admin_user" "${where[@]}" "$@"; }
cleanup() {
  admin -e "DROP DATABASE IF EXISTS \`$db\`; DROP USER IF EXISTS '$user'@'%'" >/dev/null 2>&1
  rm -rf "$home"
}
trap cleanup EXIT

sql=$(grep -E '^    (CREATE DATABASE|CREATE USER|GRANT) ' "$readme")
(($(wc -l <<<"$sql") == 3)) || fail "the README does not show the three lines CREATE DATABASE, CREATE USER, GRANT: $sql"
grep -q 'CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci' <<<"$sql" || fail "the README's database is not utf8mb4_unicode_ci"
sql=$(sed -e "s/\bhotel\b/$db/g" -e "s/'reception'/'$user'/g" -e "s/IDENTIFIED BY '[^']*'/IDENTIFIED BY '$password'/" <<<"$sql")
echo "$sql" | sed "s/$password/…/"
admin -e "$sql" || fail "the README's lines fail on the server"

export XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset MORVANE_MODULE_PATH
if [[ -n $socket ]]; then db_url="mysql://$user@/$db?socket=$socket"; else db_url="mysql://$user@${host:-localhost}${port:+:$port}/$db"; fi
for start in first second; do
  out=$(MORVANE_DB_PASSWORD=$password MORVANE_USER=ana MORVANE_PASSWORD='tajna lozinka' QT_QPA_PLATFORM=offscreen \
        "$app" --database "$db_url" --demo --exit-after-paint 2>&1)
  status=$?
  echo "$out"
  ((status == 0)) || fail "the $start start with the README's rights ended with $status"
  grep -q 'konzola je iscrtana, stranica: 1' <<<"$out" || fail "the $start start did not reach the console"
done
rows=$(mariadb --defaults-extra-file="$home/user.cnf" --user="$user" "${where[@]}" -N -B "$db" \
       -e "SELECT COUNT(*) FROM receptiondocument") || fail "the user cannot read its database"
((rows > 0)) || fail "the demo hotel was not stored"

mariadb-dump --defaults-extra-file="$home/user.cnf" --single-transaction --default-character-set=utf8mb4 --routines --triggers \
  --result-file="$home/copy.sql" --user="$user" "${where[@]}" -- "$db" || fail "a backup with the README's rights fails"
grep -q 'INSERT INTO `receptiondocument`' "$home/copy.sql" || fail "the backup holds no documents"
echo "shared server test passed"
