# Sourced by the e2e scripts: an Xvfb of this run's own on the first free display of a range.
# A display is this run's only once its lock file names this run's server: two runs that pick
# the same free number at once would otherwise drive one screen together.
# Usage: start_own_xvfb FIRST LAST   (sets display, xvfb_pid and DISPLAY; false when none)
start_own_xvfb() {
  local n lock
  for n in $(seq "$1" $(( $1 <= $2 ? 1 : -1 )) "$2"); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    lock="/tmp/.X$n-lock"
    for _ in $(seq 50); do
      kill -0 "$xvfb_pid" 2>/dev/null || break
      [ "$(tr -d ' \n' 2>/dev/null <"$lock")" = "$xvfb_pid" ] && DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1 && break
      sleep 0.1
    done
    if kill -0 "$xvfb_pid" 2>/dev/null && [ "$(tr -d ' \n' 2>/dev/null <"$lock")" = "$xvfb_pid" ]; then
      display=":$n"
      export DISPLAY="$display"
      return 0
    fi
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
  done
  return 1
}
