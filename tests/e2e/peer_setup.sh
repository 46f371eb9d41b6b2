# Sourced by the e2e scripts that run the program beside a peer program of the test's own: the
# tools they need, a scratch directory, clean-up of every process they start, failures counted,
# and a display of their own with a window manager.
# Usage: e2e_setup NAME FIRST LAST   (NAME prefixes every line; FIRST to LAST: the displays tried)
# Sets tmp, artifacts, display and DISPLAY; app_pid, peer_pid, wm_pid and xvfb_pid are ended at exit.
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
