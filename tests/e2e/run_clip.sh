#!/usr/bin/env bash
# The clipboard with another program under Xvfb: the other program (clip_peer) cuts two files,
# one with a name that is not UTF-8, and Ctrl+V in file window 2 moves them byte for byte; then
# Ctrl+C and Ctrl+X on two selected files of window 1, and the other program reads every form.
set -uo pipefail
program="$1"
peer="$2"
. "$(cd "$(dirname "$0")" && pwd)/peer_setup.sh"
e2e_setup e2e_clipboard 141 170

mkdir -p "$tmp/prog" "$tmp/cfg" "$tmp/c/src" "$tmp/c/dst" "$tmp/c/ext" "$tmp/keep"
cp "$program" "$tmp/prog/corvalin"
[ -f "$(dirname "$program")/CORVALIN.HLP" ] && cp "$(dirname "$program")/CORVALIN.HLP" "$tmp/prog/"
for i in 1 2; do echo "file $i" >"$tmp/c/src/f$i.txt"; done
odd="$(printf 'na\357ve\377.bin')"  # not UTF-8
printf 'raw\000\377bytes\n' >"$tmp/c/ext/$odd"
echo plain >"$tmp/c/ext/e.txt"
cp "$tmp/c/ext/$odd" "$tmp/keep/odd"
export CORVALIN_DRIVES="C=$tmp/c"
export XDG_CONFIG_HOME="$tmp/cfg" HOME="$tmp"
export CORVALIN_LOG="$tmp/message.log"
unset CORVALIN

# Places in the main window, from its client's top left corner (as the drag test has them).
W1_ROW1=(279 68) W1_ROW2=(279 84) W2_AREA=(689 240)
key() { xdotool key --window "$win" --clearmodifiers "$1" 2>/dev/null || xdotool key "$1"; sleep 0.3; }

run_peer() {  # in the background; the peer's own log beside
  "$peer" "$@" >"$tmp/peer.log" 2>&1 &
  peer_pid=$!
}
stop_peer() {
  [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null && wait "$peer_pid" 2>/dev/null
  peer_pid=""
}
# The other program reads the clipboard into $1.
peer_reads() {
  rm -f "$1"
  "$peer" read "$1" >"$tmp/peer.log" 2>&1 &
  peer_pid=$!
  for _ in $(seq 150); do [ -f "$1" ] && break; sleep 0.1; done
  stop_peer
}
form() { awk -v t="== $2" '$0 == t {on = 1; next} /^== / {on = 0} on' "$1" | tr -d '\r'; }

if start_app 'C:\src' 'C:\dst'; then
  # 1. The other program cut two files; Ctrl+V in window 2 moves them, byte for byte.
  run_peer offer "$tmp/offer.out" cut "$tmp/c/ext/$odd" "$tmp/c/ext/e.txt"
  for _ in $(seq 100); do [ -f "$tmp/offer.out.ready" ] && break; sleep 0.1; done
  [ -f "$tmp/offer.out.ready" ] || fail "the other program did not take the clipboard"
  activate
  click "${W2_AREA[@]}"
  : >"$CORVALIN_LOG"
  key ctrl+v
  await_said 'Moved    2 of    2 selected file(s)' || fail "Ctrl+V did not move the other program's two cut files: $(grep -E ' (info|error|warning) ' "$CORVALIN_LOG" | tail -n 2)"
  shot pasted
  cmp -s "$tmp/keep/odd" "$tmp/c/dst/$odd" || fail "the non-UTF-8 file did not arrive byte for byte"
  [ -f "$tmp/c/dst/e.txt" ] || fail "e.txt did not arrive"
  [ -e "$tmp/c/ext/$odd" ] || [ -e "$tmp/c/ext/e.txt" ] && fail "a cut file stayed in C:\\ext"
  grep -q 'totals2    2  Files' "$CORVALIN_LOG" || fail "window 2 was not read again with the two files"
  stop_peer

  # 2. Two selected files of window 1, Ctrl+C: the other program reads every form.
  click "${W1_ROW1[@]}"
  ctrl_click "${W1_ROW2[@]}"
  : >"$CORVALIN_LOG"
  key ctrl+c
  [ "$(said 'The selected files are on the clipboard to be copied.')" -ge 1 ] || fail "Ctrl+C said nothing"
  peer_reads "$tmp/copy.out"
  [ -s "$tmp/copy.out" ] && [ "$(cat "$tmp/copy.out")" != none ] || fail "the other program found no files on the clipboard"
  f1="file://$tmp/c/src/f1.txt" f2="file://$tmp/c/src/f2.txt"
  [ "$(form "$tmp/copy.out" text/uri-list | sort | grep .)" = "$(printf '%s\n%s\n' "$f1" "$f2" | sort)" ] ||
    fail "uri-list was '$(form "$tmp/copy.out" text/uri-list)'"
  [ "$(form "$tmp/copy.out" x-special/gnome-copied-files)" = "$(printf 'copy\n%s\n%s' "$f1" "$f2")" ] ||
    fail "GNOME's list was '$(form "$tmp/copy.out" x-special/gnome-copied-files)'"
  [ "$(form "$tmp/copy.out" application/x-kde-cutselection)" = 0 ] || fail "KDE's mark was not 0 for a copy"
  [ "$(form "$tmp/copy.out" text)" = "$(printf '%s\n%s' "$tmp/c/src/f1.txt" "$tmp/c/src/f2.txt")" ] ||
    fail "the text was '$(form "$tmp/copy.out" text)'"

  # 3. Ctrl+X: the same files, marked as cut for both.
  activate
  key ctrl+x
  peer_reads "$tmp/cut.out"
  [ "$(form "$tmp/cut.out" x-special/gnome-copied-files | head -n1)" = cut ] || fail "GNOME's list of a cut did not start with cut"
  [ "$(form "$tmp/cut.out" application/x-kde-cutselection)" = 1 ] || fail "KDE's mark was not 1 for a cut"
  [ -f "$tmp/c/src/f1.txt" ] && [ -f "$tmp/c/src/f2.txt" ] || fail "a cut moved files before any paste"
  stop_app
fi

echo "e2e_clipboard: screenshots in $artifacts"
if ((failures)); then echo "e2e_clipboard: $failures failure(s)"; exit 1; fi
echo "e2e_clipboard: all checks passed"
