#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed program offscreen: the
# layout (bin/, lib/morvane/, the .desktop entry, the icon, the manual page) and its library paths must
# make a working program without the build tree. What scripts/run builds must be enough for
# that install: every file the install copies out of the build tree comes from its targets.
#     install_morvane.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1
source=$2
fail() { echo "FAIL: $*"; exit 1; }

# The targets scripts/run builds, as it names them.
targets=$(sed -n 's/^cmake --build build .*--target \(.*\)$/\1/p' "$source/scripts/run")
[[ -n $targets ]] || fail "no 'cmake --build build ... --target' line in scripts/run"
if [[ -f $build/build.ninja ]]; then
  # shellcheck disable=SC2086
  built=$( (ninja -C "$build" -t inputs $targets; ninja -C "$build" -t query $targets | sed -n 's/^    //p') | sort -u)
  # Files the install copies out of the build tree that a build makes (not those made when
  # configuring).
  outputs=$(ninja -C "$build" -t targets all | sed 's/: [^:]*$//')
  while read -r file; do
    grep -qxF "$file" <<<"$outputs" || continue
    grep -qxF "$file" <<<"$built" || fail "scripts/run (--target $targets) does not build $build/$file, which cmake --install needs"
  done < <(find "$build" -name cmake_install.cmake -exec grep -ho 'FILES "[^)]*' {} + | grep -o '"[^"]*"' | tr -d '"' \
           | grep "^$build/" | sed "s|^$build/||")
else
  echo "not a Ninja build: what scripts/run builds is not checked"
fi

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
for f in bin/morvane lib/morvane/libreception.so lib/morvane/libmcommon_data.so.* lib/morvane/libmcommon_ui.so.* \
         lib/morvane/sqlite/morvane_sqlite.so share/applications/morvane.desktop \
         share/icons/hicolor/scalable/apps/morvane.svg share/man/man1/morvane.1.gz; do
  compgen -G "$prefix/$f" >/dev/null || fail "$f is not installed"
done
# Nothing of the program's own straight in lib/, where it would mix with the system's.
[[ -z $(find "$prefix/lib" -maxdepth 1 -type f) ]] || fail "libraries installed straight into lib/: $(ls "$prefix/lib")"
grep -q '^Exec=morvane$' "$prefix/share/applications/morvane.desktop" || fail "the .desktop entry does not start morvane"

unset MORVANE_MODULE_PATH LD_LIBRARY_PATH
# Moved away from where it was installed, it must still find its libraries and its package.
mv "$prefix" "$prefix.moved" && prefix=$prefix.moved
trap 'rm -rf "$prefix"' EXIT
export XDG_DATA_HOME=$prefix/home/data XDG_CONFIG_HOME=$prefix/home/config XDG_RUNTIME_DIR=$prefix/home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
out=$(MORVANE_USER=ana MORVANE_PASSWORD="tajna lozinka" QT_QPA_PLATFORM=offscreen "$prefix/bin/morvane" --exit-after-paint 2>&1)
status=$?
echo "$out"
((status == 0)) || fail "the installed program ended with $status"
grep -q 'konzola je iscrtana, stranica: 1' <<<"$out" || fail "the installed program did not load its package"

# The installed SQLite extension loads into the standard client, as the README shows it, on the
# file the program just made.
command -v sqlite3 >/dev/null || fail "sqlite3 is not installed (scripts/install-deps installs it)"
db=$XDG_DATA_HOME/morvane/reception.db
answer=$(sqlite3 "$db" -cmd ".load $prefix/lib/morvane/sqlite/morvane_sqlite" \
  "SELECT 'Šo' LIKE 'šO'; SELECT count(*) FROM user WHERE username = 'ANA'" 2>&1)
[[ $answer == $'1\n1' ]] || fail "the installed SQLite extension does not answer in sqlite3: $answer"
echo "install test passed"
