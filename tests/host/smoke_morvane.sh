#!/usr/bin/env bash
# Starts the built program as a person would, on a virtual X screen (offscreen when Xvfb is
# missing), with a scripted login: it must reach the console and exit cleanly. A wrong password
# must keep it out, and without any display it must say so.
set -uo pipefail
app=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset MORVANE_MODULE_PATH
fail() { echo "FAIL: $*"; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/display.sh"

# First start: creates the database and the first user, shows the console, exits.
out=$(MORVANE_USER=ana MORVANE_PASSWORD='tajna lozinka' run_on_display "$app" --exit-after-paint 2>&1)
status=$?
echo "$out"
((status == 0)) || fail "first start ended with $status"
grep -q 'konzola je iscrtana, stranica: 1' <<<"$out" || fail "the console with the Reception page was not painted"
[[ -f $XDG_DATA_HOME/morvane/reception.db ]] || fail "no database in the XDG data folder"

# Second start: the same user logs in again.
out=$(MORVANE_USER=ana MORVANE_PASSWORD='tajna lozinka' run_on_display "$app" --exit-after-paint 2>&1)
status=$?
((status == 0)) || { echo "$out"; fail "second start ended with $status"; }

# A wrong password never reaches the console.
out=$(MORVANE_USER=ana MORVANE_PASSWORD=pogresna run_on_display "$app" --exit-after-paint 2>&1)
status=$?
echo "$out"
((status == 1)) || fail "a wrong password ended with $status, not 1"
grep -q 'konzola' <<<"$out" && fail "a wrong password reached the console"
grep -q 'Prijava iz okruženja (MORVANE_USER) nije uspela.' <<<"$out" || fail "no message for the wrong password"

# No display at all: a clear message, no crash.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$app" 2>&1)
status=$?
echo "$out"
((status == 2)) || fail "without a display it ended with $status, not 2"
grep -q 'Nema ekrana' <<<"$out" || fail "no message about the missing display"
# --version and --help need no display, and say it in Serbian; a bad option ends with 64.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$app" --version 2>&1)
status=$?
echo "$out"
((status == 0)) || fail "--version ended with $status"
grep -Eq '^morvane [0-9]+\.[0-9]+\.[0-9]+$' <<<"$out" || fail "--version printed no version"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$app" --help 2>&1)
status=$?
((status == 0)) || fail "--help without a display ended with $status"
grep -q 'Upotreba: morvane' <<<"$out" && grep -q -- '--database <url>' <<<"$out" || { echo "$out"; fail "no Serbian help"; }
out=$("$app" --nema-je 2>&1)
status=$?
echo "$out"
((status == 64)) || fail "a bad option ended with $status, not 64"
grep -q 'nepoznata opcija "nema-je"' <<<"$out" || fail "no message for the bad option"
echo "smoke test passed"
