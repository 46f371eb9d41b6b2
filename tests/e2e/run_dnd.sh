#!/usr/bin/env bash
# Drags files for real under Xvfb and a window manager, with xdotool's mouse: from file window 1
# to file window 2 (a move by default, a copy with Ctrl), onto a directory of the tree, onto the
# window's own directory in the tree, into a second drive letter over the same directory; and
# with the test's own other program (dnd_peer): its text/uri-list drag of a file whose name is
# not UTF-8 and of a file outside every drive, and a drag out of the program into it.
set -uo pipefail
program="$1"
peer="$2"
. "$(cd "$(dirname "$0")" && pwd)/peer_setup.sh"
# From the top of the e2e range down, so that the other e2e script (from its bottom up) is not met.
e2e_setup e2e_dnd 140 90

mkdir -p "$tmp/prog" "$tmp/cfg" "$tmp/c/src" "$tmp/c/dst" "$tmp/c/ext" "$tmp/outside"
cp "$program" "$tmp/prog/corvalin"
[ -f "$(dirname "$program")/CORVALIN.HLP" ] && cp "$(dirname "$program")/CORVALIN.HLP" "$tmp/prog/"
[ -d "$(dirname "$program")/programs" ] && cp -r "$(dirname "$program")/programs" "$tmp/prog/"
for i in 1 2 3 4; do echo "file $i" >"$tmp/c/src/f$i.txt"; done
odd="$(printf 'na\357ve\377.bin')"  # not UTF-8
printf 'raw\000\377bytes\n' >"$tmp/c/ext/$odd"
echo outside >"$tmp/outside/o.txt"
# D: is a second letter over C:'s directory.
export CORVALIN_DRIVES="C=$tmp/c;D=$tmp/c"
export XDG_CONFIG_HOME="$tmp/cfg" HOME="$tmp"
export CORVALIN_LOG="$tmp/message.log"
unset CORVALIN

# Places in the main window, from its client's top left corner.
W1_ROW1=(279 68) W1_ROW2=(279 84) W2_AREA=(689 240) W2_ROW1=(549 68) W2_ROW2=(549 84)
TREE_DST=(114 84) TREE_SRC=(114 116)  # C:\ holds dst, ext and src
# A drag in small steps, from screen point to screen point; with "ctrl" Ctrl is held once it moves.
drag_screen() {
  local x1=$1 y1=$2 x2=$3 y2=$4 key="${5:-}"
  xdotool mousemove "$x1" "$y1" mousedown 1
  sleep 0.2
  for i in 1 2 3; do xdotool mousemove $((x1 + (x2 - x1) * i / 12)) $((y1 + (y2 - y1) * i / 12)); sleep 0.08; done
  [ -n "$key" ] && xdotool keydown "$key"
  for i in $(seq 4 12); do xdotool mousemove $((x1 + (x2 - x1) * i / 12)) $((y1 + (y2 - y1) * i / 12)); sleep 0.08; done
  sleep 0.4
  local before
  before=$(grep -cE ' (info|error|warning) ' "$CORVALIN_LOG" 2>/dev/null)
  xdotool mouseup 1
  [ -n "$key" ] && xdotool keyup "$key"
  # A drop's work ends with a line on the message line: on a loaded machine that takes a while.
  # A drop that says nothing waits it out.
  for _ in $(seq 50); do
    [ "$(grep -cE ' (info|error|warning) ' "$CORVALIN_LOG" 2>/dev/null)" -gt "${before:-0}" ] && break
    sleep 0.1
  done
  sleep 0.5
}
drag() { drag_screen $(at "$1" "$2") $(at "$3" "$4") "${5:-}"; }

# The other program's window: started, waited for, its centre.
PX=0 PY=0
start_peer() {
  local out="$1"; shift
  rm -f "$out" "$out.ready"
  "$peer" "$@" >"$tmp/peer.log" 2>&1 &
  peer_pid=$!
  for _ in $(seq 100); do [ -f "$out.ready" ] && break; sleep 0.1; done
  [ -f "$out.ready" ] || { fail "the peer program did not show its window"; return 1; }
  local pw
  pw="$(xdotool search --onlyvisible --name '^dnd-peer-' 2>/dev/null | head -n1)"
  eval "$(xdotool getwindowgeometry --shell "$pw" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  PX=$((X + WIDTH / 2)) PY=$((Y + HEIGHT / 2))
  # Active, as a user's press makes it: Ctrl pressed during its drag must reach it, not the
  # window that had the keyboard before (on a loaded machine the press activated it too late).
  xdotool windowactivate --sync "$pw" >/dev/null 2>&1
  sleep 0.2
}
stop_peer() {
  [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null && wait "$peer_pid" 2>/dev/null
  peer_pid=""
}

if start_app 'C:\src' 'C:\dst'; then
  # 1. Two selected files from window 1 to window 2 on the same drive: moved (DragDefault is on).
  click "${W1_ROW1[@]}"
  ctrl_click "${W1_ROW2[@]}"
  drag "${W1_ROW2[@]}" "${W2_AREA[@]}"
  shot moved-two
  [ -f "$tmp/c/dst/f1.txt" ] && [ -f "$tmp/c/dst/f2.txt" ] || fail "the two files did not reach C:\\dst"
  [ -e "$tmp/c/src/f1.txt" ] || [ -e "$tmp/c/src/f2.txt" ] && fail "a moved file stayed in C:\\src"
  [ "$(said 'Moved    2 of    2 selected file(s)')" = 1 ] || fail "no completion text for the move of two"
  grep -q 'totals1    2  Files' "$CORVALIN_LOG" || fail "window 1 was not brought to its two files"
  grep -q 'totals2    2  Files' "$CORVALIN_LOG" || fail "window 2 was not read again with the two files"

  # 2. With Ctrl held the same drag copies.
  : >"$CORVALIN_LOG"
  click "${W1_ROW1[@]}"
  drag "${W1_ROW1[@]}" "${W2_AREA[@]}" ctrl
  [ -f "$tmp/c/dst/f3.txt" ] && [ -f "$tmp/c/src/f3.txt" ] || fail "Ctrl did not copy f3.txt"
  [ "$(said 'Copied    1 of    1 selected file(s)')" = 1 ] || fail "no completion text for the copy"

  # 3. Onto window 1's own directory in its tree: refused with the reason; nothing moves.
  : >"$CORVALIN_LOG"
  click "${W1_ROW1[@]}"
  drag "${W1_ROW1[@]}" "${TREE_SRC[@]}"
  shot own-directory
  [ "$(said 'Source and target directories are the same!')" -ge 1 ] || fail "a drop on the own directory did not say so"
  [ -f "$tmp/c/src/f3.txt" ] || fail "f3.txt went missing after the drop on its own directory"
  # Back onto the list it came from: nothing at all.
  : >"$CORVALIN_LOG"
  drag "${W1_ROW1[@]}" 340 240
  grep -q -E ' (info|error) ' "$CORVALIN_LOG" && fail "a drop back on the source list said: $(grep -E ' (info|error) ' "$CORVALIN_LOG")"

  # 4. Onto a directory of the tree.
  : >"$CORVALIN_LOG"
  click "${W1_ROW2[@]}"
  drag "${W1_ROW2[@]}" "${TREE_DST[@]}"
  [ -f "$tmp/c/dst/f4.txt" ] && [ ! -e "$tmp/c/src/f4.txt" ] || fail "the drop on the tree's C:\\dst did not move f4.txt"
  [ "$(said 'Moved    1 of    1 selected file(s)')" = 1 ] || fail "no completion text for the drop on the tree"

  # 5. The other program offers a file whose name is not UTF-8: copied (Ctrl) byte for byte.
  : >"$CORVALIN_LOG"
  if start_peer "$tmp/offer.out" offer "$tmp/offer.out" "$tmp/c/ext/$odd"; then
    drag_screen "$PX" "$PY" $(at "${W2_AREA[@]}") ctrl
    shot from-peer
    await_said 'Copied    1 of    1 selected file(s)' || fail "no completion text for the other program's drop"
    if cmp -s "$tmp/c/ext/$odd" "$tmp/c/dst/$odd"; then :; else fail "the non-UTF-8 file did not arrive byte for byte"; fi
    [ "$(said 'Copied    1 of    1 selected file(s)')" = 1 ] || fail "more than one completion text for the other program's drop"
    stop_peer
  fi
  # ... and one outside every drive: refused with a reason.
  : >"$CORVALIN_LOG"
  if start_peer "$tmp/offer2.out" offer "$tmp/offer2.out" "$tmp/outside/o.txt"; then
    drag_screen "$PX" "$PY" $(at "${W2_AREA[@]}")
    [ -e "$tmp/c/dst/o.txt" ] && fail "a file outside the drives was dropped"
    [ "$(said 'Files outside the drives cannot be dropped.')" -ge 1 ] || fail "the outside file was refused without a word"
    [ -f "$tmp/outside/o.txt" ] || fail "the outside file went missing"
    [ "$(cat "$tmp/offer2.out" 2>/dev/null)" = none ] || fail "the other program saw '$(cat "$tmp/offer2.out" 2>/dev/null)' for the refused drop"
    stop_peer
  fi

  # 6. A drag into the other program, which takes it as a move: the right file:// URIs, percent
  #    encoded from the raw bytes, and nothing deleted here.
  if start_peer "$tmp/accept.out" accept "$tmp/accept.out" move; then
    click "${W2_ROW1[@]}"
    ctrl_click "${W2_ROW2[@]}"
    drag_screen $(at "${W2_ROW2[@]}") "$PX" "$PY"
    for _ in $(seq 30); do [ -f "$tmp/accept.out" ] && break; sleep 0.1; done
    shot to-peer
    got="$(tr -d '\r' <"$tmp/accept.out" 2>/dev/null | grep '^file:' | sort)"
    want="$(printf 'file://%s/c/dst/f1.txt\nfile://%s/c/dst/f2.txt\n' "$tmp" "$tmp" | sort)"
    [ "$got" = "$want" ] || fail "the other program got '$got', not '$want'"
    grep -q 'application/x-corvalin-files' "$tmp/accept.out" 2>/dev/null || fail "the drag did not carry the program's own type"
    [ -f "$tmp/c/dst/f1.txt" ] && [ -f "$tmp/c/dst/f2.txt" ] || fail "a move reported by the other program deleted files here"
    stop_peer
  fi
  # The name that is not UTF-8 goes out percent-encoded byte for byte.
  if start_peer "$tmp/accept2.out" accept "$tmp/accept2.out" copy; then
    lastrow=$(( $(ls "$tmp/c/dst" | wc -l) - 1 ))  # the odd name sorts last
    row=(549 $((68 + 16 * lastrow)))
    click "${row[@]}"
    drag_screen $(at "${row[@]}") "$PX" "$PY"
    for _ in $(seq 30); do [ -f "$tmp/accept2.out" ] && break; sleep 0.1; done
    grep -q -F "file://$tmp/c/dst/na%EFve%FF.bin" "$tmp/accept2.out" 2>/dev/null ||
      fail "the non-UTF-8 name went out as '$(grep '^file:' "$tmp/accept2.out" 2>/dev/null)'"
    stop_peer
  fi
  stop_app
fi

# 7. Window 2 on D:\src, which is C:\src under a second letter: a drop there is refused and
#    nothing is lost.
if start_app 'C:\src' 'D:\src'; then
  : >"$CORVALIN_LOG"
  before="$(cat "$tmp/c/src/f3.txt")"
  click "${W1_ROW1[@]}"
  drag "${W1_ROW1[@]}" "${W2_AREA[@]}"
  shot alias
  [ "$(said 'Source and target directories are the same!')" -ge 1 ] || fail "the drop through D: was not refused"
  [ -f "$tmp/c/src/f3.txt" ] && [ "$(cat "$tmp/c/src/f3.txt")" = "$before" ] || fail "f3.txt was harmed by the drop through D:"
  grep -q -E 'Moved|Copied' "$CORVALIN_LOG" && fail "the drop through D: ran: $(grep -E 'Moved|Copied' "$CORVALIN_LOG")"
  stop_app
fi

echo "e2e_dnd: screenshots in $artifacts"
if ((failures)); then echo "e2e_dnd: $failures failure(s)"; exit 1; fi
echo "e2e_dnd: all checks passed"
