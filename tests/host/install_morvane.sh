#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed program offscreen: the
# layout (bin/, lib/, lib/morvane/, the .desktop entry, the icon) and its library paths must
# make a working program without the build tree.
set -uo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
for f in bin/morvane lib/morvane/libreception.so lib/libmcommon_data.so lib/libmcommon_ui.so lib/morvane/sqlite/morvane_sqlite.so \
         share/applications/morvane.desktop share/icons/hicolor/scalable/apps/morvane.svg; do
  [[ -e $prefix/$f ]] || fail "$f is not installed"
done
grep -q '^Exec=morvane$' "$prefix/share/applications/morvane.desktop" || fail "the .desktop entry does not start morvane"

export XDG_DATA_HOME=$prefix/home/data XDG_CONFIG_HOME=$prefix/home/config XDG_RUNTIME_DIR=$prefix/home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset MORVANE_MODULE_PATH LD_LIBRARY_PATH
# Moved away from where it was installed, it must still find its libraries and its package.
mv "$prefix" "$prefix.moved" && prefix=$prefix.moved
trap 'rm -rf "$prefix"' EXIT
export XDG_DATA_HOME=$prefix/home/data XDG_CONFIG_HOME=$prefix/home/config XDG_RUNTIME_DIR=$prefix/home/run
out=$(MORVANE_USER=ana MORVANE_PASSWORD="tajna lozinka" QT_QPA_PLATFORM=offscreen "$prefix/bin/morvane" --exit-after-paint 2>&1)
status=$?
echo "$out"
((status == 0)) || fail "the installed program ended with $status"
grep -q 'konzola je iscrtana, stranica: 1' <<<"$out" || fail "the installed program did not load its package"
# The installed SQLite extension loads into the standard client.
if command -v sqlite3 >/dev/null; then
  [[ $(sqlite3 :memory: -cmd ".load $prefix/lib/morvane/sqlite/morvane_sqlite" "SELECT 'Šo' LIKE 'šO'" 2>&1) == 1 ]] \
    || fail "the installed SQLite extension does not load into sqlite3"
fi
echo "install test passed"
