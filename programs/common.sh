# Shared by the launchers: say what went wrong on standard error (the file manager shows the
# last line on its message line) and find the terminal the user prefers.
me=$(basename "$0")
here=$(dirname "$0")
fail() { echo "$me: $*" >&2; exit "${code:-1}"; }
terminal() {
  for t in "$CORVALIN_TERMINAL" x-terminal-emulator xterm; do
    [ -n "$t" ] && command -v "$t" >/dev/null 2>&1 && { command -v "$t"; return 0; }
  done
  return 1
}
# A name beginning with '-' or '+' must reach a tool as a file, never as an option.
as_path() { case $1 in -*|+*) printf './%s' "$1" ;; *) printf '%s' "$1" ;; esac; }
