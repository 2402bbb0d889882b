#!/usr/bin/env bash
# Installs the build into a temporary root, checks what lands where and the two validators, then
# starts the installed program on a data folder that does not exist yet, on a virtual display:
# the folder is laid out, the main window is up, the register opens; a TERM closes it cleanly.
#   test_install.sh BUILD_FOLDER
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

DESTDIR=$stage/root cmake --install "$build" --prefix /usr >/dev/null
root=$stage/root/usr
for f in bin/orderdesk \
         share/orderdesk/options.ini share/orderdesk/company.ini \
         share/orderdesk/documents/база_данных.xls share/orderdesk/documents/шаблон_счёта.xls \
         share/orderdesk/documents/шаблон_договора.doc \
         share/applications/orderdesk.desktop share/icons/hicolor/scalable/apps/orderdesk.svg \
         share/metainfo/org.orderdesk.orderdesk.metainfo.xml; do
  [ -f "$root/$f" ] || fail "not installed: $f"
done
desktop-file-validate "$root/share/applications/orderdesk.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/share/metainfo/org.orderdesk.orderdesk.metainfo.xml" >/dev/null ||
  fail "appstreamcli validate"
readelf -d "$root/bin/orderdesk" | grep -q 'R.*PATH.*/usr/lib/libreoffice/program' ||
  fail "the installed program does not find the office's libraries"

home=$stage/home
export ORDERDESK_HOME=$home
export XDG_RUNTIME_DIR=$stage/runtime TMPDIR=$stage/tmp
mkdir -m 0700 "$XDG_RUNTIME_DIR" "$TMPDIR"
unset DISPLAY WAYLAND_DISPLAY
xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  program=$1; home=$2
  "$program" & pid=$!
  lock="$home/documents/.~lock.база_данных.xls#"
  for _ in $(seq 1 240); do [ -e "$lock" ] && break; sleep 0.5; done
  [ -e "$lock" ] || echo "FAILED: the register did not open"
  xwininfo -root -tree | grep -q "\"Order Desk\"" || echo "FAILED: no main window"
  kill -TERM "$pid"
  wait "$pid" || echo "FAILED: the program ended with $?"
  [ ! -e "$lock" ] || echo "FAILED: the register was not closed"
' _ "$root/bin/orderdesk" "$home" >"$stage/run.log" 2>&1 || true
grep FAILED "$stage/run.log" && failures=$((failures + 1))
for f in options.ini company.ini documents/база_данных.xls documents/шаблон_счёта.xls documents/шаблон_договора.doc; do
  [ -f "$home/$f" ] || fail "the data folder was not laid out: $f"
done
# The program's offices run on profiles in its temporary folder.
if pgrep -f "$TMPDIR/orderdesk-office-" >/dev/null; then
  fail "an office was left running"
  pkill -9 -f "$TMPDIR/orderdesk-office-" || true
fi

if [ "$failures" -ne 0 ]; then
  cat "$stage/run.log"
  echo "0 passed, $failures failed"
  exit 1
fi
echo "1 passed, 0 failed"
