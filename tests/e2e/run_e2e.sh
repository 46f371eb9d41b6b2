#!/usr/bin/env bash
# Starts the real program under Xvfb on temporary drives and checks what a user would see:
# the main window, a clean close with exit status 0, the saved profile and the emptied WORKDIR.
set -uo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing"; exit 1; }
done

tmp="$(mktemp -d /tmp/corvalin-e2e-XXXXXX)"
display=""
app_pid=""
xvfb_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  chmod -R u+w "$tmp" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() { echo "e2e FAIL: $*"; failures=$((failures + 1)); }

for n in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
export QT_QPA_PLATFORM=xcb  # the test runner asks for offscreen; a user sees a real window
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

mkdir -p "$tmp/prog" "$tmp/c/data" "$tmp/cfg"
cp "$program" "$tmp/prog/corvalin"
cp "$(dirname "$program")/CORVALIN.HLP" "$tmp/prog/"  # the help library lives beside the program
export CORVALIN_DRIVES="C=$tmp/c;D=$tmp/prog"
export XDG_CONFIG_HOME="$tmp/cfg"
unset CORVALIN
echo hello >"$tmp/c/data/readme.txt"

# Starts the program, waits for its window, lets start-up finish, closes it like a user.
run_once() {
  local shot="$1"; shift
  "$tmp/prog/corvalin" "$@" >"$tmp/out.log" 2>&1 &
  app_pid=$!
  local win=""
  for _ in $(seq 100); do
    win="$(xdotool search --onlyvisible --name '^Corvalin/2$' 2>/dev/null | head -n1)"
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { fail "no window titled Corvalin/2"; cat "$tmp/out.log"; return 1; }
  sleep 2
  [ -n "$shot" ] && command -v import >/dev/null && import -window root "$shot" 2>/dev/null
  python3 "$here/close_window.py" "$win"
  local status=""
  for _ in $(seq 100); do
    if ! kill -0 "$app_pid" 2>/dev/null; then wait "$app_pid"; status=$?; break; fi
    sleep 0.1
  done
  app_pid=""
  [ "$status" = "0" ] || { fail "exit status '${status:-still running}' after close"; cat "$tmp/out.log"; return 1; }
}

# 1. A fresh start writes every key of the save list at close and empties WORKDIR of files.
mkdir -p "$tmp/prog/WORKDIR/SUB"
echo x >"$tmp/prog/WORKDIR/member.txt"
echo x >"$tmp/prog/WORKDIR/locked.txt"; chmod 0444 "$tmp/prog/WORKDIR/locked.txt"
run_once "${E2E_SHOT:-}" 'C:\data'
ini="$tmp/prog/CORVALIN.INI"
if [ -f "$ini" ]; then
  for key in SaveConfig Window1View Window2View SelMode1 SelMode2 ZipDataView vSplitBar1 vSplitBar2 \
    DetailTitles Win1BkgdColor Win2BkgdColor Sort HorizWindows Case ForceDelete ConfirmDelete \
    ConfirmDirDelete CopyOver ExpandTree ButtonBar StandardMenu 'DOS FS' SaveExecute DragDefault Delay \
    ZipPosSize Editor EditSw Viewer ViewSw Printer PrintSw Image ImageSw ZipPath ZipSwitches \
    UnzipSwitches WindowFont PanelFont ExecList0 ExecList19; do
    grep -q "^\"\?$key\"\?=" "$ini" || fail "CORVALIN.INI lacks $key"
  done
  grep -q '^"\?Filter0"\?=' "$ini" && fail "CORVALIN.INI holds filter keys after a plain close"
else
  fail "no CORVALIN.INI after close"
fi
[ -e "$tmp/prog/WORKDIR/member.txt" ] && fail "WORKDIR file left after close"
[ -e "$tmp/prog/WORKDIR/locked.txt" ] && fail "read-only WORKDIR file left after close"
[ -d "$tmp/prog/WORKDIR/SUB" ] || fail "WORKDIR subdirectory removed"

# 2. A damaged profile is kept aside, and the program starts with its defaults.
printf 'garbage \x01\x02 not a profile\n[[[\n' >"$ini"
cp "$ini" "$tmp/damaged.orig"
run_once ""
kept="$(ls "$tmp/prog" | grep '^CORVALIN.INI.damaged' | head -n1)"
if [ -n "$kept" ]; then
  cmp -s "$tmp/prog/$kept" "$tmp/damaged.orig" || fail "kept profile differs from the damaged one"
else
  fail "damaged CORVALIN.INI was not kept aside"
fi
grep -q '^"\?Window1View"\?=' "$ini" || fail "no fresh CORVALIN.INI after a damaged one"

if ((failures)); then echo "e2e: $failures failure(s)"; exit 1; fi
echo "e2e: all checks passed"
