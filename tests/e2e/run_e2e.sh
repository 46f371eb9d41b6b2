#!/usr/bin/env bash
# Starts the real program under Xvfb and a window manager (openbox, when installed) on temporary
# drives and drives it as a user would, with xdotool keys and clicks: the window's title, the
# ready line of the message log, F3 (settings saved, WORKDIR emptied), F3 during start-up, the
# menu bar, the Setup menu, compact mode, the about window, the settings notebook, a close through
# the window manager, the state after a directory change, a directory removed outside the program,
# zip and unzip of odd names, and what a screen reader reads and hears (AT-SPI, when there).
# Screenshots go to the artefact directory ($E2E_ARTIFACTS, else e2e-artifacts in the current
# directory).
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
wm_pid=""
atspi_pid=""
dbus_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$atspi_pid" ] && kill "$atspi_pid" 2>/dev/null
  [ -n "$dbus_pid" ] && kill "$dbus_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  chmod -R u+w "$tmp" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() { echo "e2e FAIL: $*"; failures=$((failures + 1)); }

. "$here/own_display.sh"
start_own_xvfb 90 140 || { echo "e2e: FAIL: Xvfb did not start on any display from :90 to :140"; exit 1; }
export QT_QPA_PLATFORM=xcb  # the test runner asks for offscreen; a user sees a real window
# A desktop has a window manager: it decides which window is active after start-up.
if command -v openbox >/dev/null; then
  # Its own configuration, but Alt+Space left to the program's system menu.
  rc=""
  if [ -f /etc/xdg/openbox/rc.xml ]; then
    rc="$tmp/openbox-rc.xml"
    sed '/<keybind key="A-space">/,/<\/keybind>/d' /etc/xdg/openbox/rc.xml >"$rc"
  fi
  openbox ${rc:+--config-file "$rc"} >/dev/null 2>&1 &
  wm_pid=$!
  sleep 0.5
else
  echo "e2e: note: openbox is not installed; running without a window manager"
fi
# A screen reader's view through AT-SPI needs a session bus and the accessibility bus.
atspi=""
if command -v dbus-launch >/dev/null && [ -x /usr/libexec/at-spi-bus-launcher ] &&
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
  eval "$(dbus-launch --sh-syntax)"
  dbus_pid="$DBUS_SESSION_BUS_PID"
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  atspi_pid=$!
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  atspi="/usr/bin/python3 $here/atspi_check.py"
else
  echo "e2e: note: no AT-SPI (at-spi2-core, python3-pyatspi, dbus-x11); the screen reader's view is not checked"
fi

mkdir -p "$tmp/prog" "$tmp/c/data" "$tmp/cfg" "$tmp/big"
cp "$program" "$tmp/prog/corvalin"
# The help library is built beside the program.
[ -f "$(dirname "$program")/CORVALIN.HLP" ] && cp "$(dirname "$program")/CORVALIN.HLP" "$tmp/prog/"
# So are the launchers. The editor and the terminal are the test's: they write down what reached
# them instead of opening windows that would take the keys.
[ -d "$(dirname "$program")/programs" ] && cp -r "$(dirname "$program")/programs" "$tmp/prog/"
mkdir -p "$tmp/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/viewed"\n' "$tmp" >"$tmp/bin/viewer"
printf '#!/bin/sh\nwhile [ "$#" -gt 0 ] && [ "$1" != -e ]; do shift; done; shift; exec "$@"\n' >"$tmp/bin/term"
chmod +x "$tmp/bin/viewer" "$tmp/bin/term"
export VISUAL="$tmp/bin/viewer" CORVALIN_TERMINAL="$tmp/bin/term"
export CORVALIN_DRIVES="C=$tmp/c;D=$tmp/prog;E=$tmp/big"
export XDG_CONFIG_HOME="$tmp/cfg"
export CORVALIN_LOG="$tmp/message.log"
unset CORVALIN
echo hello >"$tmp/c/data/readme.txt"
for i in $(seq 20); do echo "$i" >"$tmp/c/data/file$i.txt"; done
# A second directory from the start, so that every cached tree of C: holds it.
mkdir -p "$tmp/c/docs"
for i in 1 2 3; do echo "doc $i" >"$tmp/c/docs/doc$i.txt"; done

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
# A window manager hands the focus to the window it activates.
focus_window() {
  if [ -n "$wm_pid" ]; then xdotool windowactivate --sync "$1" 2>/dev/null; else xdotool windowfocus --sync "$1" 2>/dev/null; fi
}
keys() { focus_window "$win"; sleep 0.2; xdotool key --clearmodifiers "$@"; sleep 0.4; }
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
  sleep 0.5
  if ! kill -0 "$app_pid" 2>/dev/null; then
    # Ended: right only when start-up had finished before F3 came.
    if grep -q ' Ready!' "$CORVALIN_LOG"; then
      echo "e2e: note: start-up was done before F3 arrived; F3 during start-up not observed"
      wait_exit "F3 after a quick start-up"
    else
      fail "F3 during start-up ended the program"
      app_pid=""
    fi
  elif wait_ready; then
    keys F3
    wait_exit "F3 after start-up"
  fi
fi

# 3. Accelerators and menus in the real window: Ctrl+W stacks the windows (saved as HorizWindows),
#    the menu bar opens on Alt+D, the Setup menu of the status panel opens the Message History,
#    the about window opens from the system menu, a double click on the message line toggles
#    compact mode, the settings notebook turns the button bar off and saves it.
before="$(ini_value HorizWindows)"
if start_app 'C:\data' && wait_ready; then
  keys ctrl+w
  shot stacked-windows
  keys alt+d
  shot drive-menu
  keys Escape Escape

  eval "$(xdotool getwindowgeometry --shell "$win")"
  ww=$WIDTH wh=$HEIGHT
  # The message line is the status panel's bottom row; places are taken inside the window, as a
  # window manager's frame moves it.
  xdotool mousemove --window "$win" 60 $((wh - 12)) click 3
  sleep 0.5
  shot setup-menu
  xdotool key Up Return
  sleep 0.8
  history="$(window_named '^Corvalin Message History$')"
  if [ -n "$history" ]; then
    shot message-history
    focus_window "$history"
    xdotool key Escape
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
    focus_window "$about"
    xdotool key Escape
    sleep 0.5
    [ -n "$(window_named '^About Corvalin/2$')" ] && fail "Esc left the about window open"
  else
    fail "the system menu's About... opened nothing"
  fi

  xdotool mousemove --window "$win" 60 $((wh - 12)) click --repeat 2 --delay 80 1
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$win")"
  if [ "$WIDTH" -lt "$ww" ] && [ "$HEIGHT" -lt "$wh" ]; then
    shot compact-mode
    # The compact window is the message line alone.
    xdotool mousemove --window "$win" $((WIDTH / 2)) $((HEIGHT / 2)) click --repeat 2 --delay 80 1
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$win")"
    [ "$WIDTH" = "$ww" ] && [ "$HEIGHT" = "$wh" ] || fail "a second double click left ${WIDTH}x$HEIGHT, not ${ww}x$wh"
  else
    fail "a double click on the message line did not shrink the window (${WIDTH}x$HEIGHT)"
  fi
  # The settings notebook: Alt+S opens it on the cover; on Setup, Space turns the button bar
  # off at once; its Close saves ButtonBar 0.
  keys alt+s
  notebook="$(window_named '^User Notebook$')"
  if [ -n "$notebook" ]; then
    shot settings-notebook
    focus_window "$notebook"
    xdotool key --clearmodifiers alt+s
    sleep 0.3
    xdotool key space
    sleep 0.5
    shot settings-setup-bar-off
    xdotool key --clearmodifiers alt+F4
    sleep 0.5
    [ -n "$(window_named '^User Notebook$')" ] && fail "the notebook's Close left it open"
    [ "$(ini_value ButtonBar)" = "hex:00000000" ] || fail "ButtonBar after the notebook's Close: $(ini_value ButtonBar)"
  else
    fail "Alt+S opened no User Notebook"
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

# 5. File windows on two drives: the keyboard walks the tree (Ctrl+Tab, Down, Enter on a
#    directory) and moves between the panes (Tab, Alt+arrows); Shift+Down, Ctrl+/, Ctrl+\ and
#    Alt+T select; Enter on a text file hands it to the viewer; the four views are chosen
#    through the Setup menu of the menu bar, each one photographed. The totals lines and the
#    status panel's fields are read back from the message log.
mkdir -p "$tmp/f/work"
for i in $(seq 7); do head -c $((i * 1000)) /dev/zero >"$tmp/f/work/w$i.dat"; done
saved_drives="$CORVALIN_DRIVES"
export CORVALIN_DRIVES="C=$tmp/c;D=$tmp/prog;F=$tmp/f"
log_has() { grep -F -q -- "$1" "$CORVALIN_LOG"; }
wait_log() {
  for _ in $(seq 40); do log_has "$1" && return 0; sleep 0.1; done
  fail "$2: the log never showed '$1'"
  return 1
}
if start_app 'C:\data' 'F:\work' && wait_ready; then
  wait_log 'totals1   21  Files   -  ' "window 1 totals at start"
  keys F7  # window 1's container (start-up leaves the second path's window active)
  shot fw-text-view
  # Three files by the keyboard: the count on the message line, the bytes in field 1040.
  keys shift+Down shift+Down
  wait_log '   3 files selected.' "Shift+Down twice"
  wait_log 'fields 1040=' "selected bytes"
  keys ctrl+slash
  wait_log 'Selecting all files...' "Ctrl+/"
  wait_log 'Selected 21 file(s)...' "Ctrl+/"
  keys ctrl+backslash
  sleep 0.5
  keys alt+t
  wait_log 'Selected 21 file(s)...' "Alt+T"
  : >"$CORVALIN_LOG.mark"
  keys alt+t  # a second Alt+T deselects
  sleep 0.5
  grep 'fields' "$CORVALIN_LOG" | tail -n1 | grep -q 'fields 1040= |' || fail "Alt+T a second time left bytes in field 1040: $(grep fields "$CORVALIN_LOG" | tail -n1)"
  keys Return
  wait_log 'info E.EXE C:\data\file' "Enter on a text file"
  for _ in $(seq 40); do [ -s "$tmp/viewed" ] && break; sleep 0.1; done
  grep -q "^$tmp/c/data/file[0-9]*\.txt\$" "$tmp/viewed" 2>/dev/null ||
    fail "Enter on a text file: the viewer was given '$(cat "$tmp/viewed" 2>/dev/null)'"

  # The views through the menu bar: Setup > Select View > Text, Detail, Name, Icon.
  n=1
  for view in detail name icon text; do
    downs=""
    [ $n -gt 0 ] && downs="$(printf 'Down %.0s' $(seq $n))"
    focus_window "$win"
    sleep 0.2
    # shellcheck disable=SC2086
    xdotool key --clearmodifiers alt+d
    sleep 0.6
    # The first Right only leaves the pull-down's opening; five reach Setup, whose first item
    # that can be chosen is Windows; Down goes to Select View, Return opens it on Text.
    xdotool key --delay 250 Right Right Right Right Right Down Return $downs Return
    sleep 0.8
    shot "fw-$view-view"
    n=$(((n + 1) % 4))
  done

  # The tree: Ctrl+Tab goes to window 1's tree, Down to DOCS, Enter reads it into the window.
  keys ctrl+Tab
  keys Down Return
  wait_log 'totals1    3  Files   -  ' "Enter on DOCS in the tree"
  shot fw-tree-enter
  # F8 goes to window 2 on F:, Alt+Left back to window 1, Tab to window 2 again.
  keys F8 alt+Left Tab
  keys ctrl+slash
  wait_log 'Selected 7 file(s)...' "Ctrl+/ in window 2 on F:"
  wait_log 'totals2    7  Files   -  ' "window 2 totals"
  keys alt+Left ctrl+backslash
  shot fw-second-window
  keys F3
  wait_exit "F3 after the file windows"
  # Text was chosen last: 0x100011 as the profile stores it, low byte first.
  [ "$(ini_value Window1View)" = "hex:11001000" ] ||
    fail "the view chosen last through the menus (Text) is not in CORVALIN.INI: Window1View=$(ini_value Window1View)"
fi
export CORVALIN_DRIVES="$saved_drives"

# 6. Copy, move and delete: three files selected, Alt+C, the other window's directory accepted
#    with Enter, the files arrive; the same copy again asks with "File Copy Error" and O/W All
#    replaces them all; with ConfirmDelete off Alt+Del puts the selection into the Trash at once.
mkdir -p "$tmp/g/src" "$tmp/h/dst" "$tmp/xdg"
for i in 1 2 3; do head -c $((i * 5000 + 7)) /dev/urandom >"$tmp/g/src/part $i.bin"; done
saved_drives="$CORVALIN_DRIVES"
export CORVALIN_DRIVES="C=$tmp/c;D=$tmp/prog;G=$tmp/g;H=$tmp/h"
export XDG_DATA_HOME="$tmp/xdg"
log_count() { grep -F -c -- "$1" "$CORVALIN_LOG" 2>/dev/null; }
wait_count() {
  for _ in $(seq 50); do [ "$(log_count "$1")" -ge "$2" ] && return 0; sleep 0.1; done
  fail "$3: the log shows '$1' $(log_count "$1") time(s), not $2"
  return 1
}
# Keys to whatever window has the focus now (a dialog of the program).
focused_keys() { sleep 0.3; xdotool key --clearmodifiers "$@"; sleep 0.4; }
if start_app 'G:\src' 'H:\dst' && wait_ready; then
  keys F7 ctrl+slash
  wait_log 'Selected 3 file(s)...' "Ctrl+/ on G:\\src"
  keys alt+c
  sleep 0.5
  shot copy-dialog
  [ -n "$(window_named '^Copy - Select Target Path$')" ] || fail "Alt+C opened no Copy dialog"
  focused_keys Return
  wait_count 'Copied    3 of    3 selected file(s)' 1 "the first copy"
  for i in 1 2 3; do
    cmp -s "$tmp/g/src/part $i.bin" "$tmp/h/dst/part $i.bin" || fail "part $i.bin did not arrive intact"
  done
  shot copied
  # The copied files stay in window 1, deselected: select them again and copy onto themselves.
  echo "changed" >"$tmp/h/dst/part 2.bin"
  keys F7 ctrl+slash
  wait_count 'Selected 3 file(s)...' 2 "Ctrl+/ a second time"
  keys alt+c
  focused_keys Return
  sleep 0.8
  shot file-copy-error
  if [ -n "$(window_named '^File Copy Error$')" ]; then
    focused_keys Return  # O/W All is the default
    wait_count 'Copied    3 of    3 selected file(s)' 2 "the copy with O/W All"
    sleep 0.5
    [ -n "$(window_named '^File Copy Error$')" ] && fail "O/W All asked again for a later file"
    cmp -s "$tmp/g/src/part 2.bin" "$tmp/h/dst/part 2.bin" || fail "O/W All did not replace part 2.bin"
  else
    fail "a copy onto existing files with CopyOver on showed no File Copy Error dialog"
  fi
  keys F3
  wait_exit "F3 after the copies"
fi
sed -i -E 's/^("?ConfirmDelete"?)=.*/\1=hex:00000000/' "$ini"
if start_app 'G:\src' 'H:\dst' && wait_ready; then
  keys F7 ctrl+slash
  wait_log 'Selected 3 file(s)...' "Ctrl+/ before Alt+Del"
  keys alt+Delete
  wait_log 'Deleted    3 of    3 selected file(s)' "Alt+Del with ConfirmDelete off"
  shot deleted
  ls "$tmp/g/src" | grep -q 'part' && fail "Alt+Del left files in G:\\src"
  for i in 1 2 3; do
    trashed="$(find "$tmp/xdg/Trash/files" "$tmp/g/.Trash-$(id -u)/files" -name "part $i.bin" 2>/dev/null | head -n1)"
    if [ -n "$trashed" ]; then
      cmp -s "$trashed" "$tmp/h/dst/part $i.bin" || fail "part $i.bin in the Trash differs from its copy"
    else
      fail "part $i.bin is not in the Trash"
    fi
  done
  keys F3
  wait_exit "F3 after the delete"
fi
# Attributes and the file list: Alt+A opens dialog 2400 for the selection and Esc leaves the files
# as they were; Alt+Y writes FILELIST.SAV with the heading and one line per file.
mkdir -p "$tmp/g/list"
for n in a b; do echo "$n" >"$tmp/g/list/$n.txt"; chmod 0644 "$tmp/g/list/$n.txt"; done
if start_app 'G:\list' 'H:\dst' && wait_ready; then
  keys F7 ctrl+slash
  wait_log 'Selected 2 file(s)...' "Ctrl+/ on G:\\list"
  keys alt+a
  sleep 0.5
  [ -n "$(window_named '^Change File Attributes - \( 2 files \)$')" ] || fail "Alt+A opened no attributes dialog"
  shot attributes-dialog
  focused_keys Escape
  [ -n "$(window_named '^Change File Attributes')" ] && fail "Esc left the attributes dialog open"
  [ "$(stat -c %a "$tmp/g/list/a.txt")" = 644 ] || fail "Esc changed the mode of a.txt"
  keys alt+y
  wait_log 'Saved    2 of    2 selected files to FILELIST.SAV' "Alt+Y on two files"
  list="$tmp/g/list/FILELIST.SAV"
  [ "$(wc -l <"$list")" = 4 ] || fail "FILELIST.SAV holds $(wc -l <"$list") lines, not 4"
  head -n1 "$list" | grep -q '^Full Path/Filename  *Bytes     Date     Time' || fail "FILELIST.SAV has no heading"
  grep -q '^G:\\list\\a\.txt  ' "$list" || fail "FILELIST.SAV does not list a.txt"
  keys F3
  wait_exit "F3 after the file list"
fi
export CORVALIN_DRIVES="$saved_drives"

# 7. After a selection, Enter on another directory in the tree shows only the new content; a
#    directory removed outside the program sends its window to the parent on the same drive,
#    once, and the drive stays usable; a screen reader hears the message line and the totals.
mkdir -p "$tmp/s/c/data" "$tmp/s/c/docs" "$tmp/s/d/gone2/sub" "$tmp/s/d/keep"
for i in $(seq 30); do echo "line $i" >"$tmp/s/c/data/f$i.txt"; done
for i in 1 2 3; do echo "doc $i" >"$tmp/s/c/docs/doc$i.txt"; done
echo g >"$tmp/s/d/gone2/sub/g.txt"
echo k >"$tmp/s/d/keep/k.txt"
saved_drives="$CORVALIN_DRIVES"
export CORVALIN_DRIVES="C=$tmp/s/c;D=$tmp/s/d;P=$tmp/prog"
last_fields() { grep ' fields ' "$CORVALIN_LOG" | tail -n1; }
if start_app 'C:\data' 'D:\gone2\sub' && wait_ready; then
  if [ -n "$atspi" ]; then
    $atspi expect ' Ready!' '  30  Files   -         231  Bytes' >"$tmp/atspi.out" 2>&1 ||
      fail "AT-SPI does not show the ready line and the totals: $(cat "$tmp/atspi.out")"
    $atspi dump >"$artifacts/atspi-tree.txt" 2>&1
  fi
  listener=""
  if [ -n "$atspi" ]; then
    $atspi listen 4 >"$tmp/announced.txt" 2>&1 &
    listener=$!
    sleep 1
  fi
  keys F7 shift+Down shift+Down
  wait_log '   3 files selected.' "Shift+Down twice on C:\data"
  if [ -n "$listener" ]; then
    wait "$listener"
    grep -q -P '^name-changed\t   3 files selected\.\tMessage line$' "$tmp/announced.txt" ||
      fail "the message line's change was not announced: $(head -c 400 "$tmp/announced.txt")"
    grep -q -P '^name-changed\tf11\.txt\tFile name$' "$tmp/announced.txt" ||
      fail "the cursored file's name was not announced"
  fi
  keys ctrl+Tab
  keys Down Return
  wait_log 'totals1    3  Files   -  ' "Enter on DOCS after a selection"
  sleep 0.5
  last_fields | grep -q '1044=doc1.txt' || fail "the status panel still names the old directory's file: $(last_fields)"
  last_fields | grep -q '1040= [0-9]' || fail "no selected bytes for the new directory's first file: $(last_fields)"
  if [ -n "$atspi" ]; then
    $atspi dump | grep -P '\tMessage line$' | grep -q 'files selected' && fail "the message line still counts the old selection"
  fi
  shot state-after-directory-change
  rm -rf "$tmp/s/d/gone2"
  keys F8
  wait_log 'Invalid path/path not found.' "a window whose directory was removed"
  wait_log 'totals2    0  Files   -  ' "window 2 in D:\ after its directory went"
  shot removed-directory
  # D: again from window 1 through the drive list, and Rescan there: no second warning.
  keys F7 F5 Down Return
  sleep 1.5
  keys ctrl+r
  sleep 1.5
  [ "$(log_count 'Invalid path/path not found.')" = "1" ] ||
    fail "the removed directory warned $(log_count 'Invalid path/path not found.') times"
  grep ' fields ' "$CORVALIN_LOG" | tail -n1 | grep -q '1044=' || fail "no status fields after D: was chosen again"
  [ "$(grep -c 'totals1    0  Files' "$CORVALIN_LOG")" -ge 1 ] || fail "window 1 did not show D:\ after choosing D:"
  shot drive-usable-again
  keys F3
  wait_exit "F3 after the directory changes"
fi
export CORVALIN_DRIVES="$saved_drives"

# 8. Zip and Unzip: three odd names zipped with Alt+Z and Enter arrive whole, and nothing they
#    spell runs; Alt+U on the archive unpacks it beside itself.
mkdir -p "$tmp/z/src" "$tmp/z/out"
printf 'blank\n' >"$tmp/z/src/a b.txt"
printf 'shell\n' >"$tmp/z/src/\$(touch x)';y'.txt"
printf 'dash\n' >"$tmp/z/src/-lead"
export CORVALIN_DRIVES="C=$tmp/c;D=$tmp/prog;Z=$tmp/z"
if start_app 'Z:\src' 'Z:\out' && wait_ready; then
  keys F7 ctrl+slash
  wait_log 'Selected 3 file(s)...' "Ctrl+/ on Z:\\src"
  keys alt+z
  sleep 0.5
  [ -n "$(window_named '^Zip - Select Target Path and Edit Filename$')" ] || fail "Alt+Z opened no Zip dialog"
  focused_keys Return
  wait_log 'Archiving complete - Z:\out\noname00.zip' "Alt+Z, Enter"
  shot zipped
  listed="$(unzip -Z1 "$tmp/z/out/noname00.zip" 2>/dev/null | sort | tr '\n' '|')"
  [ "$listed" = "\$(touch x)';y'.txt|-lead|a b.txt|" ] || fail "the archive holds '$listed'"
  find "$tmp" -name x | grep -q . && fail "a file name ran as a command"
  keys F8
  keys alt+u
  sleep 0.5
  if [ -n "$(window_named '^Unzip - Select Target Path$')" ]; then
    focused_keys Return  # into the archive's own directory
    wait_log 'Unzipped    1 of    1 selected file(s)' "Alt+U on the archive"
    for f in "a b.txt" "\$(touch x)';y'.txt" "-lead"; do
      cmp -s "$tmp/z/src/$f" "$tmp/z/out/$f" || fail "$f did not come back intact"
    done
  else
    fail "Alt+U on the archive opened no Unzip dialog"
  fi
  keys F3
  wait_exit "F3 after zip and unzip"
fi
export CORVALIN_DRIVES="$saved_drives"

# A FIFO named CORVALIN.INI: start-up goes on with the defaults and says so; F3 closes; the FIFO
# is left as it was.
had_ini=0
[ -e "$ini" ] && mv "$ini" "$ini.kept" && had_ini=1
mkfifo "$ini"
if start_app && wait_ready; then
  wait_log 'Error opening CORVALIN.INI.' "a FIFO as the profile"
  shot fifo-profile
  keys F3
  wait_exit "F3 with a FIFO as the profile"
else
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null
fi
[ -p "$ini" ] || fail "the FIFO named CORVALIN.INI was replaced"
rm -f "$ini"
[ "$had_ini" = 1 ] && mv "$ini.kept" "$ini"

echo "e2e: screenshots in $artifacts"
if ((failures)); then echo "e2e: $failures failure(s)"; exit 1; fi
echo "e2e: all checks passed"
