#!/usr/bin/env bash
# Start-up to " Ready!" with two file windows on directories of 10,000 files each and a cached
# tree: wall time from process start to the ready line of the message log, against the time
# `ls -l` takes to read the same two directories (the floor).
# Usage: bench/startup_bench.sh [path/to/corvalin] [runs]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$top/build/corvalin}"
runs="${2:-5}"
[ -x "$program" ] || { echo "startup_bench: no program at $program (build first)"; exit 1; }

tmp="$(mktemp -d /tmp/corvalin-bench-XXXXXX)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
mkdir -p "$tmp/prog" "$tmp/c/one" "$tmp/c/two" "$tmp/cfg"
cp "$program" "$tmp/prog/corvalin"
[ -f "$(dirname "$program")/CORVALIN.HLP" ] && cp "$(dirname "$program")/CORVALIN.HLP" "$tmp/prog/"
(cd "$tmp/c/one" && seq -f 'file%05g.txt' 10000 | xargs touch)
(cd "$tmp/c/two" && seq -f 'data%05g.dat' 10000 | xargs touch)
export CORVALIN_DRIVES="C=$tmp/c;D=$tmp/prog"
export XDG_CONFIG_HOME="$tmp/cfg"
export CORVALIN_LOG="$tmp/message.log"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
unset CORVALIN

now_ns() { date +%s%N; }
# One start: nanoseconds from the start to the ready line.
start_once() {
  : >"$CORVALIN_LOG"
  local t0 t1
  t0=$(now_ns)
  "$tmp/prog/corvalin" 'C:\one' 'C:\two' >/dev/null 2>&1 &
  pid=$!
  until grep -q ' Ready!' "$CORVALIN_LOG" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || { echo "startup_bench: the program ended before it was ready"; exit 1; }
    sleep 0.002
  done
  t1=$(now_ns)
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  pid=""
  echo $((t1 - t0))
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

start_once >/dev/null  # writes the tree cache CORVALIN.DAT
program_times=()
floor_times=()
for _ in $(seq "$runs"); do
  program_times+=("$(start_once)")
  t0=$(now_ns); ls -l "$tmp/c/one" "$tmp/c/two" >/dev/null; t1=$(now_ns)
  floor_times+=($((t1 - t0)))
done
p=$(printf '%s\n' "${program_times[@]}" | median)
f=$(printf '%s\n' "${floor_times[@]}" | median)
awk -v p="$p" -v f="$f" -v r="$runs" 'BEGIN {
  printf "start-up to \" Ready!\": %.3f s (median of %d)\n", p / 1e9, r
  printf "ls -l of both directories (floor): %.3f s\n", f / 1e9
  printf "above the floor: %.3f s (goal: under 0.5 s)\n", (p - f) / 1e9
}'
