#!/usr/bin/env bash
# Starts the real program under Xvfb on temporary drives and drives it as a user would, with
# xdotool keys and clicks: the window's title, the ready line of the message log, F3 (settings
# saved, WORKDIR emptied), F3 during start-up, the menu bar, the Setup menu, compact mode, the
# about window, and a close through the window manager. Screenshots go to the artefact
# directory ($E2E_ARTIFACTS, else e2e-artifacts in the current directory).
set -uo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
for tool in Xvfb xdotool python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "e2e: SKIPPED: $tool is not installed (tools/setup.sh installs xvfb and xdotool)"
    exit 77
  fi
done

tmp="$(mktemp -d /tmp/corvalin-e2e-XXXXXX)"
artifacts="${E2E_ARTIFACTS:-$PWD/e2e-artifacts}"
mkdir -p "$artifacts"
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

mkdir -p "$tmp/prog" "$tmp/c/data" "$tmp/cfg" "$tmp/big"
cp "$program" "$tmp/prog/corvalin"
# The help library is built beside the program.
[ -f "$(dirname "$program")/CORVALIN.HLP" ] && cp "$(dirname "$program")/CORVALIN.HLP" "$tmp/prog/"
export CORVALIN_DRIVES="C=$tmp/c;D=$tmp/prog;E=$tmp/big"
export XDG_CONFIG_HOME="$tmp/cfg"
export CORVALIN_LOG="$tmp/message.log"
unset CORVALIN
echo hello >"$tmp/c/data/readme.txt"
for i in $(seq 20); do echo "$i" >"$tmp/c/data/file$i.txt"; done

shot() { command -v import >/dev/null && import -window root "$artifacts/$1.png" 2>/dev/null; }
ini="$tmp/prog/CORVALIN.INI"
ini_value() { grep -m1 "^\"\?$1\"\?=" "$ini" | cut -d= -f2-; }

win=""
# Starts the program and waits for its window.
start_app() {
  : >"$CORVALIN_LOG"
  "$tmp/prog/corvalin" "$@" >"$tmp/out.log" 2>&1 &
  app_pid=$!
  win=""
  for _ in $(seq 100); do
    win="$(xdotool search --onlyvisible --name '^Corvalin/2$' 2>/dev/null | head -n1)"
    [ -n "$win" ] && return 0
    sleep 0.1
  done
  fail "no window titled Corvalin/2"
  cat "$tmp/out.log"
  return 1
}
# Waits until the message line said " Ready!".
wait_ready() {
  for _ in $(seq 300); do
    grep -q ' Ready!' "$CORVALIN_LOG" 2>/dev/null && { sleep 0.3; return 0; }
    sleep 0.1
  done
  fail "start-up never put \" Ready!\" on the message line"
  return 1
}
keys() { xdotool windowfocus --sync "$win" 2>/dev/null; sleep 0.2; xdotool key --clearmodifiers "$@"; sleep 0.4; }
# Waits for the program to end; checks the exit status 0.
wait_exit() {
  local status=""
  for _ in $(seq 100); do
    if ! kill -0 "$app_pid" 2>/dev/null; then wait "$app_pid"; status=$?; break; fi
    sleep 0.1
  done
  [ -z "$status" ] && kill "$app_pid" 2>/dev/null
  app_pid=""
  [ "$status" = "0" ] || { fail "$1: exit status '${status:-still running}'"; cat "$tmp/out.log"; return 1; }
}
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
geometry() { xdotool getwindowgeometry --shell "$win" | grep -E '^(X|Y|WIDTH|HEIGHT)=' | tr '\n' ' '; }

# 1. A fresh start shows the whole window; F3 ends the program the normal way: every key of the
#    save list written, WORKDIR emptied of files, its subdirectories kept.
mkdir -p "$tmp/prog/WORKDIR/SUB"
echo x >"$tmp/prog/WORKDIR/member.txt"
echo x >"$tmp/prog/WORKDIR/locked.txt"; chmod 0444 "$tmp/prog/WORKDIR/locked.txt"
if start_app 'C:\data' && wait_ready; then
  [ "$(xdotool getwindowname "$win")" = "Corvalin/2" ] || fail "window title is '$(xdotool getwindowname "$win")'"
  shot main-window
  sleep 1.2  # the clock writes once a second
  shot main-window-clock
  keys F3
  wait_exit "F3"
fi
if [ -f "$ini" ]; then
  for key in SaveConfig Window1View Window2View SelMode1 SelMode2 ZipDataView vSplitBar1 vSplitBar2 \
    DetailTitles Win1BkgdColor Win2BkgdColor Sort HorizWindows Case ForceDelete ConfirmDelete \
    ConfirmDirDelete CopyOver ExpandTree ButtonBar StandardMenu 'DOS FS' SaveExecute DragDefault Delay \
    ZipPosSize Editor EditSw Viewer ViewSw Printer PrintSw Image ImageSw ZipPath ZipSwitches \
    UnzipSwitches WindowFont PanelFont ExecList0 ExecList19; do
    grep -q "^\"\?$key\"\?=" "$ini" || fail "CORVALIN.INI lacks $key after F3"
  done
  grep -q '^"\?Filter0"\?=' "$ini" && fail "CORVALIN.INI holds filter keys after a plain close"
else
  fail "no CORVALIN.INI after F3"
fi
[ -e "$tmp/prog/WORKDIR/member.txt" ] && fail "WORKDIR file left after F3"
[ -e "$tmp/prog/WORKDIR/locked.txt" ] && fail "read-only WORKDIR file left after F3"
[ -d "$tmp/prog/WORKDIR/SUB" ] || fail "WORKDIR subdirectory removed"

# 2. F3 while start-up still reads a large drive does nothing; the program gets ready and runs on.
(cd "$tmp/big" && mkdir -p d{1..150}/e{1..100})
if start_app 'E:\'; then
  keys F3
  if grep -q ' Ready!' "$CORVALIN_LOG"; then
    echo "e2e: note: start-up was done before F3 arrived; F3 during start-up not observed"
  fi
  if wait_ready; then
    kill -0 "$app_pid" 2>/dev/null || fail "F3 during start-up ended the program"
    keys F3
    wait_exit "F3 after start-up"
  fi
fi

# 3. Accelerators and menus in the real window: Ctrl+W stacks the windows (saved as HorizWindows),
#    the menu bar opens on Alt+D, the Setup menu of the status panel opens the Message History,
#    the about window opens from the system menu, a double click on the message line toggles
#    compact mode.
before="$(ini_value HorizWindows)"
if start_app 'C:\data' && wait_ready; then
  keys ctrl+w
  shot stacked-windows
  keys alt+d
  shot drive-menu
  keys Escape Escape

  eval "$(xdotool getwindowgeometry --shell "$win")"
  wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT
  # The message line is the status panel's bottom row.
  xdotool mousemove --sync $((wx + 60)) $((wy + wh - 12)) click 3
  sleep 0.5
  shot setup-menu
  xdotool key Up Return
  sleep 0.8
  history="$(window_named '^Corvalin Message History$')"
  if [ -n "$history" ]; then
    shot message-history
    xdotool windowfocus --sync "$history" key Escape 2>/dev/null
    sleep 0.3
  else
    fail "the Setup menu's Message History item opened nothing"
  fi

  keys alt+space
  sleep 0.3
  shot system-menu
  xdotool key Up Return
  sleep 0.8
  about="$(window_named '^About Corvalin/2$')"
  if [ -n "$about" ]; then
    shot about-window
    xdotool windowfocus --sync "$about" key Escape 2>/dev/null
    sleep 0.5
    [ -n "$(window_named '^About Corvalin/2$')" ] && fail "Esc left the about window open"
  else
    fail "the system menu's About... opened nothing"
  fi

  xdotool mousemove --sync $((wx + 60)) $((wy + wh - 12)) click --repeat 2 --delay 80 1
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$win")"
  if [ "$WIDTH" -lt "$ww" ] && [ "$HEIGHT" -lt "$wh" ]; then
    shot compact-mode
    # The compact window is the message line alone.
    xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click --repeat 2 --delay 80 1
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$win")"
    [ "$WIDTH" = "$ww" ] && [ "$HEIGHT" = "$wh" ] || fail "a second double click left ${WIDTH}x$HEIGHT, not ${ww}x$wh"
  else
    fail "a double click on the message line did not shrink the window (${WIDTH}x$HEIGHT)"
  fi
  keys F3
  wait_exit "F3 after the menus"
  after="$(ini_value HorizWindows)"
  [ -n "$after" ] && [ "$after" != "$before" ] || fail "Ctrl+W did not change HorizWindows ($before -> $after)"
fi

# 4. A damaged profile is kept aside, and the program starts with its defaults; the window
#    manager's close ends it as well.
printf 'garbage \x01\x02 not a profile\n[[[\n' >"$ini"
cp "$ini" "$tmp/damaged.orig"
if start_app && wait_ready; then
  python3 "$here/close_window.py" "$win"
  wait_exit "close"
fi
kept="$(ls "$tmp/prog" | grep '^CORVALIN.INI.damaged' | head -n1)"
if [ -n "$kept" ]; then
  cmp -s "$tmp/prog/$kept" "$tmp/damaged.orig" || fail "kept profile differs from the damaged one"
else
  fail "damaged CORVALIN.INI was not kept aside"
fi
grep -q '^"\?Window1View"\?=' "$ini" || fail "no fresh CORVALIN.INI after a damaged one"

echo "e2e: screenshots in $artifacts"
if ((failures)); then echo "e2e: $failures failure(s)"; exit 1; fi
echo "e2e: all checks passed"
