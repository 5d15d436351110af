#!/usr/bin/env bash
# Checks that Brennock II installs as a desktop program should.
#
#   packaging/check-install.sh [--build-dir DIR]
#       Installs an already built tree (default: build) into a temporary
#       DESTDIR and checks the layout, the .desktop file, the *.bjd file type
#       (xdg-mime with XDG_DATA_DIRS pointed at the temporary tree), the user
#       guide and the installed brennock-cli. Changes nothing outside the
#       temporary folder; ctest runs it.
#
#   packaging/check-install.sh --package [--keep]
#       Builds a release tree in build-package, makes the .deb with cpack,
#       installs it with apt-get (root or sudo needed), checks that the system
#       now knows *.bjd files and opens them with the program, runs the
#       installed programs from /usr/bin, and removes the package again unless
#       --keep.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build="$root/build"
package=0
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build=$(cd "$2" && pwd); shift 2 ;;
    --package) package=1; shift ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--build-dir DIR] | --package [--keep]" >&2; exit 2 ;;
  esac
done

sample="$root/tests/tools/data/dest_control.csv"
expected="$root/tests/tools/data/dest_control_calc.json"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

work=$(mktemp -d)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT

# The installed tree under a prefix: $1 is the folder that stands for /usr.
check_tree() {
  local usr=$1 has_window=0
  local app="$usr/lib/brennock"
  [ -e "$root/ui/main.cpp" ] && has_window=1

  for f in brennock-cli FMMult.dat; do
    [ -f "$app/$f" ] && pass "lib/brennock/$f installed" || fail "lib/brennock/$f missing"
  done
  [ -x "$app/brennock-cli" ] || fail "lib/brennock/brennock-cli is not executable"
  local size
  size=$(stat -c %s "$app/FMMult.dat" 2>/dev/null || echo 0)
  [ "$size" -ge 432 ] && pass "FMMult.dat holds its 18 records" || fail "FMMult.dat has $size bytes"

  local programs="brennock-cli"
  [ $has_window = 1 ] && programs="brennock $programs"
  for p in $programs; do
    if [ -L "$usr/bin/$p" ] && [ "$(readlink "$usr/bin/$p")" = "../lib/brennock/$p" ]; then
      pass "bin/$p links to ../lib/brennock/$p"
    else
      fail "bin/$p is not a link to ../lib/brennock/$p"
    fi
  done

  if [ $has_window = 1 ]; then
    [ -x "$app/brennock" ] && pass "lib/brennock/brennock installed" || fail "lib/brennock/brennock missing"
    local desktop="$usr/share/applications/brennock.desktop"
    local icon="$usr/share/icons/hicolor/scalable/apps/brennock.svg"
    if [ -f "$desktop" ]; then
      if desktop-file-validate "$desktop"; then pass "brennock.desktop validates"; else fail "desktop-file-validate"; fi
      grep -qx 'Exec=brennock %f' "$desktop" || fail "brennock.desktop does not start brennock with the file"
      grep -qx 'Icon=brennock' "$desktop" || fail "brennock.desktop names another icon"
      grep -qx 'MimeType=application/x-brennock-jobs;' "$desktop" \
        || fail "brennock.desktop does not name the job database type"
    else
      fail "share/applications/brennock.desktop missing"
    fi
    [ -f "$icon" ] && grep -q '<svg' "$icon" && pass "icon installed" || fail "hicolor icon missing"
    local mime="$usr/share/mime/packages/brennock.xml"
    if [ -f "$mime" ] && grep -q 'type="application/x-brennock-jobs"' "$mime" \
        && grep -q 'pattern="\*.bjd"' "$mime"; then
      pass "share/mime/packages/brennock.xml defines *.bjd"
    else
      fail "share/mime/packages/brennock.xml missing or without *.bjd"
    fi
    # The guide Help > User Guide shows, found from lib/brennock, with every
    # picture it shows, and the README it links to.
    local guide="$app/../../share/brennock/docs/user-guide.md"
    if [ -f "$guide" ]; then
      pass "user guide beside the program's share folder"
      local picture
      for picture in $(grep -o '](\([^)/:#]*\.png\))' "$guide" | sed 's/^](//; s/)$//'); do
        [ -f "$usr/share/brennock/docs/$picture" ] || fail "user guide picture $picture missing"
      done
      [ -f "$usr/share/brennock/README.md" ] || fail "share/brennock/README.md, which the guide links to, missing"
    else
      fail "share/brennock/docs/user-guide.md missing"
    fi
  fi
  [ -f "$usr/share/doc/brennock/README.md" ] && [ -f "$usr/share/doc/brennock/docs/user-guide.md" ] \
    && pass "README and user guide installed" || fail "README.md or docs/user-guide.md not installed"
}

# What a desktop makes of a job database, asked with xdg-mime in its generic
# (no desktop) mode, which reads the shared MIME database of XDG_DATA_DIRS.
# $1: the data folders to search; the user's own folders are left out.
desktop_query() {
  local dirs=$1; shift
  mkdir -p "$work/xdg-empty"
  env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
    -u DISPLAY -u WAYLAND_DISPLAY \
    XDG_DATA_HOME="$work/xdg-empty" XDG_CONFIG_HOME="$work/xdg-empty" XDG_CONFIG_DIRS="$work/xdg-empty" \
    XDG_DATA_DIRS="$dirs" xdg-mime query "$@" 2>&1
}

# $1: the data folders; $2: a brennock-cli to make a job database with.
check_file_type() {
  local dirs=$1 cli=$2
  if ! command -v xdg-mime > /dev/null || ! command -v mimetype > /dev/null; then
    fail "xdg-mime or mimetype missing (scripts/install-deps.sh installs xdg-utils and libfile-mimeinfo-perl)"
    return
  fi
  local bjd="$work/type-check.bjd"
  rm -f "$bjd"
  "$cli" db init "$bjd" > /dev/null 2>&1 || echo "not a database, named as one" > "$bjd"
  cp "$bjd" "$work/type-check-renamed"
  local type
  type=$(desktop_query "$dirs" filetype "$bjd")
  [ "$type" = application/x-brennock-jobs ] && pass "xdg-mime: *.bjd is application/x-brennock-jobs" \
    || fail "xdg-mime query filetype gave '$type'"
  type=$(desktop_query "$dirs" filetype "$work/type-check-renamed")
  [ "$type" = application/x-brennock-jobs ] && pass "xdg-mime: a job database is known by its content too" \
    || echo "note: a job database without its name is '$type'"
  local app
  app=$(desktop_query "$dirs" default application/x-brennock-jobs)
  [ "$app" = brennock.desktop ] && pass "xdg-mime: job databases open with brennock.desktop" \
    || fail "xdg-mime query default gave '$app'"
}

# Runs an installed brennock-cli ($1) on the sample and a new job database.
check_cli() {
  local cli=$1
  if "$cli" calc "$sample" --json > "$work/calc.json" 2> "$work/calc.err" \
      && cmp -s "$work/calc.json" "$expected"; then
    pass "$cli calc gives the expected results"
  else
    fail "$cli calc: $(cat "$work/calc.err")"
  fi
  "$cli" calc "$sample"
  # The report draws with the installed Qt libraries and needs no display.
  if "$cli" report "$sample" -o "$work/report.pdf" 2> "$work/report.err" \
      && head -c 5 "$work/report.pdf" | grep -q '%PDF'; then
    pass "$cli report writes a PDF"
  else
    fail "$cli report: $(cat "$work/report.err")"
  fi
  if "$cli" --help | grep -q 'db export'; then
    local bjd="$work/check.bjd"
    rm -f "$bjd"
    if "$cli" db init "$bjd" > /dev/null 2>&1; then
      "$cli" db check "$bjd" > /dev/null && pass "$cli db init + db check" || fail "$cli db check"
    elif "$cli" db init "$bjd" 2>&1 | grep -q 'no job database support'; then
      echo "note: this build has no job database support"
    else
      fail "$cli db init"
    fi
  fi
}

if [ $package = 0 ]; then
  [ -f "$build/CMakeCache.txt" ] || { echo "no build in $build: build it first" >&2; exit 2; }
  dest="$work/destdir"
  DESTDIR="$dest" cmake --install "$build" --prefix /usr > "$work/install.log" \
    || { cat "$work/install.log" >&2; fail "cmake --install"; exit 1; }
  pass "cmake --install into a DESTDIR"
  check_tree "$dest/usr"
  check_cli "$dest/usr/bin/brennock-cli"
  if [ -f "$dest/usr/share/mime/packages/brennock.xml" ]; then
    # What the package's triggers do on a real system, here in the temporary tree.
    update-mime-database "$dest/usr/share/mime" > /dev/null 2>&1 || fail "update-mime-database"
    update-desktop-database "$dest/usr/share/applications" > /dev/null 2>&1 || fail "update-desktop-database"
    check_file_type "$dest/usr/share:/usr/share" "$dest/usr/bin/brennock-cli"
  fi
else
  pbuild="$root/build-package"
  jobs=$(nproc 2>/dev/null || echo 2)
  cmake -S "$root" -B "$pbuild" -DCMAKE_BUILD_TYPE=Release -DBRENNOCK_BUILD_TESTS=OFF \
    -DBRENNOCK_BUILD_BENCH=OFF > /dev/null
  cmake --build "$pbuild" -j "$jobs"
  (cd "$pbuild" && cpack) > "$work/cpack.log" || { cat "$work/cpack.log" >&2; exit 1; }
  deb=$(ls -t "$pbuild"/brennock_*.deb | head -n 1)
  pass "built $(basename "$deb")"
  dpkg-deb --field "$deb" Package Version Architecture Depends
  depends=$(dpkg-deb --field "$deb" Depends)
  for lib in libqt6core6 libqt6gui6 libqt6widgets6 libsqlite3-0 libcsv3; do
    grep -q "$lib" <<< "$depends" && pass "depends on $lib" || fail "Depends lacks $lib"
  done

  # The package's own contents, before it goes anywhere near the system.
  dpkg-deb -x "$deb" "$work/unpacked"
  check_tree "$work/unpacked/usr"

  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y "$deb" > "$work/apt.log" 2>&1 \
    || { cat "$work/apt.log" >&2; fail "apt-get install"; exit 1; }
  pass "apt-get install $(basename "$deb")"
  for p in /usr/lib/brennock/*; do
    [ -f "$p" ] && [ -x "$p" ] || continue
    if ldd "$p" | grep -q 'not found'; then fail "$p: $(ldd "$p" | grep 'not found')"; fi
  done
  [ "$(command -v brennock-cli)" = /usr/bin/brennock-cli ] || fail "brennock-cli is not on the PATH"
  check_cli /usr/bin/brennock-cli
  # The package's dpkg triggers registered the file type system-wide.
  [ -f /usr/share/mime/packages/brennock.xml ] && check_file_type /usr/share /usr/bin/brennock-cli
  if [ -x /usr/bin/brennock ]; then
    # The window waits for its user: still running after a few seconds means
    # it started. A private home keeps its first-run database out of the way.
    status=0
    HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
      timeout 5 /usr/bin/brennock > "$work/window.log" 2>&1 || status=$?
    [ $status = 124 ] && pass "/usr/bin/brennock starts" \
      || fail "/usr/bin/brennock ended with status $status: $(cat "$work/window.log")"
  fi
  if [ $keep = 0 ]; then
    $sudo apt-get remove -y brennock > /dev/null 2>&1 && pass "package removed again" \
      || fail "apt-get remove brennock"
  fi
fi

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all install checks passed"
