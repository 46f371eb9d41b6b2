# Sourced by the e2e scripts that run the program beside a peer program of the test's own: the
# tools they need, a scratch directory, clean-up of every process they start, failures counted,
# and a display of their own with a window manager.
# Usage: e2e_setup NAME FIRST LAST   (NAME prefixes every line; FIRST to LAST: the displays tried)
# Sets tmp, artifacts, display and DISPLAY; app_pid, peer_pid, wm_pid and xvfb_pid are ended at exit.
# The helpers below start the program (start_app, stop_app), click into it and read its log.
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/own_display.sh"

e2e_setup() {
  e2e_name=$1
  local tool
  for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
      echo "$e2e_name: SKIPPED: $tool is not installed (tools/setup.sh installs xvfb and xdotool)"
      exit 77
    fi
  done
  tmp="$(mktemp -d "/tmp/corvalin-$e2e_name-XXXXXX")"
  artifacts="${E2E_ARTIFACTS:-$PWD/e2e-artifacts}"
  mkdir -p "$artifacts"
  app_pid="" xvfb_pid="" wm_pid="" peer_pid=""
  trap e2e_cleanup EXIT
  failures=0
  display=""
  start_own_xvfb "$2" "$3" || { echo "$e2e_name: FAIL: Xvfb did not start on any display from :$2 to :$3"; exit 1; }
  export QT_QPA_PLATFORM=xcb
  if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    wm_pid=$!
    sleep 0.5
  else
    echo "$e2e_name: note: openbox is not installed; running without a window manager"
  fi
}

e2e_cleanup() {
  local pid
  for pid in "$peer_pid" "$app_pid" "$wm_pid" "$xvfb_pid"; do [ -n "$pid" ] && kill "$pid" 2>/dev/null; done
  rm -rf "$tmp"
}

fail() { echo "$e2e_name FAIL: $*"; failures=$((failures + 1)); }

# A screenshot among the artifacts, named after the test.
shot() { command -v import >/dev/null && import -window root "$artifacts/$e2e_name-$1.png" 2>/dev/null; }
said() { grep -c -F -- "$1" "$CORVALIN_LOG" 2>/dev/null; }
# Waits up to 30 s for a text on the message log (a sanitized program is slow).
await_said() { for _ in $(seq 300); do [ "$(said "$1")" -ge 1 ] && return 0; sleep 0.1; done; return 1; }

# Starts the program copied to $tmp/prog with the given arguments, waits for its window and for
# " Ready!", moves it to 40,60 and activates it; WX, WY: where its client's top left corner is.
win="" WX=0 WY=0
start_app() {
  : >"$CORVALIN_LOG"
  "$tmp/prog/corvalin" "$@" >"$tmp/out.log" 2>&1 &
  app_pid=$!
  win=""
  for _ in $(seq 100); do
    win="$(xdotool search --onlyvisible --name '^Corvalin/2$' 2>/dev/null | head -n1)"
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { fail "no window titled Corvalin/2"; return 1; }
  for _ in $(seq 300); do
    grep -q ' Ready!' "$CORVALIN_LOG" 2>/dev/null && break
    sleep 0.1
  done
  grep -q ' Ready!' "$CORVALIN_LOG" || { fail "start-up never said Ready!"; return 1; }
  xdotool windowmove --sync "$win" 40 60 2>/dev/null
  # The points below are those of the standard size; a first start takes a share of the screen.
  xdotool windowsize --sync "$win" 794 568 2>/dev/null
  sleep 0.3
  eval "$(xdotool getwindowgeometry --shell "$win" | grep -E '^(X|Y)=')"
  WX=$X WY=$Y
  activate
}
activate() {
  if [ -n "$wm_pid" ]; then xdotool windowactivate --sync "$win" 2>/dev/null; fi
  sleep 0.3
}
stop_app() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  app_pid=""
}
# Points of the main window, from its client's top left corner.
at() { echo $((WX + $1)) $((WY + $2)); }
click() { xdotool mousemove $(at "$1" "$2") click 1; sleep 0.3; }
ctrl_click() { xdotool mousemove $(at "$1" "$2") keydown ctrl click 1 keyup ctrl; sleep 0.3; }
