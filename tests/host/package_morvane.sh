#!/usr/bin/env bash
# Builds the Debian package from the build, checks it as Debian would (lintian, appstreamcli,
# its fields and layout), unpacks it into a scratch root and starts the unpacked program on a
# virtual X screen, on a fresh embedded database with the scripted login.
#     package_morvane.sh BUILD_DIR
set -uo pipefail
build=$1
fail() { echo "FAIL: $*"; exit 1; }

missing=()
for tool in cpack dpkg-deb dpkg-shlibdeps lintian appstreamcli Xvfb readelf; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if ((${#missing[@]})); then
  [[ ${CI:-} == true ]] && fail "missing tools: ${missing[*]} (scripts/install-deps test installs them)"
  echo "SKIP: missing tools: ${missing[*]} (scripts/install-deps test installs them)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$work/out/morvane_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { ls "$work/out"; fail "no $(basename "$deb")"; }
echo "built $(basename "$deb")"

# Dependencies: the linked libraries found by dpkg-shlibdeps; a server is never one.
field() { dpkg-deb -f "$deb" "$1"; }
echo "Depends: $(field Depends)"
echo "Recommends: $(field Recommends)"
for lib in libqt6core6 libqt6widgets6 libsqlite3-0 libmariadb3 libsodium23 libc6; do
  grep -qE "(^|, )$lib( |,|$)" <<<"$(field Depends)" || fail "Depends lacks $lib"
done
grep -q 'mariadb-server' <<<"$(field Depends) $(field Pre-Depends) $(field Recommends)" && fail "the package asks for a MariaDB server"
grep -qE '(^|, )mariadb-client( |,|$)' <<<"$(field Recommends)" || fail "mariadb-client is not recommended"

# The layout: the program in /usr/bin, everything of its own under /usr/lib/morvane/.
dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x failed"
root=$work/root
for f in usr/bin/morvane "usr/lib/morvane/libmcommon_data.so.$version" "usr/lib/morvane/libmcommon_ui.so.$version" \
         usr/lib/morvane/libreception.so usr/lib/morvane/sqlite/morvane_sqlite.so \
         usr/share/applications/morvane.desktop usr/share/icons/hicolor/scalable/apps/morvane.svg \
         usr/share/metainfo/rs.morvane.reception.metainfo.xml usr/share/man/man1/morvane.1.gz \
         usr/share/doc/morvane/copyright usr/share/doc/morvane/changelog.gz; do
  [[ -f $root/$f ]] || fail "the package lacks /$f"
done
stray=$(cd "$root" && find usr/lib -maxdepth 1 -type f; cd "$root" && find usr/lib/morvane -name 'lib*.so' ! -name libreception.so)
[[ -z $stray ]] || fail "libraries outside the private folder, or a development link the host would load as a package: $stray"
for lib in mcommon_data mcommon_ui; do
  readelf -d "$root/usr/lib/morvane/lib$lib.so.$version" | grep -q "SONAME.*\[lib$lib.so.$version\]" || fail "lib$lib has no versioned SONAME"
done
readelf -d "$root/usr/bin/morvane" | grep -qF 'RUNPATH)            Library runpath: [$ORIGIN/../lib/morvane]' \
  || { readelf -d "$root/usr/bin/morvane" | grep -i path; fail "the program does not look for its libraries in /usr/lib/morvane"; }

lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1
status=$?
cat "$work/lintian.log"
((status == 0)) || fail "lintian reports errors"
appstreamcli validate --no-net "$root/usr/share/metainfo/rs.morvane.reception.metainfo.xml" || fail "appstreamcli validate fails"

# The unpacked program starts alone: no build tree, no library path, a fresh home.
unset MORVANE_MODULE_PATH LD_LIBRARY_PATH QT_QPA_PLATFORM
export XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config XDG_STATE_HOME=$work/home/state XDG_RUNTIME_DIR=$work/home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
source "$(dirname "${BASH_SOURCE[0]}")/display.sh"
out=$(MORVANE_USER=ana MORVANE_PASSWORD='tajna lozinka' run_on_display "$root/usr/bin/morvane" --exit-after-paint 2>&1)
status=$?
echo "$out"
((status == 0)) || fail "the unpacked program ended with $status"
grep -q 'konzola je iscrtana, stranica: 1' <<<"$out" || fail "the unpacked program did not paint its console with the Reception page"
[[ -f $XDG_DATA_HOME/morvane/reception.db ]] || fail "no embedded database was made"
answer=$(sqlite3 "$XDG_DATA_HOME/morvane/reception.db" -cmd ".load $root/usr/lib/morvane/sqlite/morvane_sqlite" \
  "SELECT count(*) FROM user WHERE username = 'ANA'" 2>&1)
[[ $answer == 1 ]] || fail "the packaged SQLite extension does not answer in sqlite3: $answer"
echo "package test passed"
