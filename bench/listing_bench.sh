#!/usr/bin/env bash
# Start to listing under X with a window manager: from the start until a window of the process
# is mapped (the window manager lists it) and its CPU time has not grown for 300 ms, for an empty directory, 10,000 and
# 100,000 files (file window 1 on the directory, file window 2 on an empty one, tree cached).
# Beside it in the same run the floors: the start of a bare Qt Widgets window (bare_window) and
# `ls -l` of each directory into /dev/null. CPU is the process's whole CPU, ended threads included.
# Usage: bench/listing_bench.sh [path/to/corvalin] [runs]
# DISPLAY is used when CORVALIN_BENCH_DISPLAY names it; else an Xvfb of its own on :151 or above.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$top/build/corvalin}"
runs="${2:-5}"
bare="$(dirname "$program")/bare_window"
[ -x "$program" ] || { echo "listing_bench: no program at $program (build first)"; exit 1; }
[ -x "$bare" ] || { echo "listing_bench: no bare window at $bare (build first)"; exit 1; }

tmp="$(mktemp -d /tmp/corvalin-listing-XXXXXX)"
xpid="" wmpid="" buspid=""
cleanup() {
  [ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null
  [ -n "$buspid" ] && kill "$buspid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
if [ -n "${CORVALIN_BENCH_DISPLAY:-}" ]; then
  export DISPLAY="$CORVALIN_BENCH_DISPLAY"
else
  n=151
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xpid=$!
  export DISPLAY=":$n"
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
  openbox >/dev/null 2>&1 &
  wmpid=$!
  sleep 0.5
fi
unset QT_QPA_PLATFORM CORVALIN
# A session bus as on a desktop: without one each start launches a bus of its own, which costs
# both programs tens of milliseconds that vary from start to start.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-launch >/dev/null; then
  eval "$(dbus-launch --sh-syntax)"
  buspid="$DBUS_SESSION_BUS_PID"
fi

mkdir -p "$tmp/prog" "$tmp/c/empty" "$tmp/c/spare" "$tmp/c/f10000" "$tmp/c/f100000" "$tmp/cfg"
cp "$program" "$tmp/prog/corvalin"
[ -f "$(dirname "$program")/CORVALIN.HLP" ] && cp "$(dirname "$program")/CORVALIN.HLP" "$tmp/prog/"
(cd "$tmp/c/f10000" && seq -f 'file%05g.txt' 10000 | xargs touch)
(cd "$tmp/c/f100000" && seq -f 'file%06g.txt' 100000 | xargs touch)
export CORVALIN_DRIVES="C=$tmp/c;D=$tmp/prog"
export XDG_CONFIG_HOME="$tmp/cfg" HOME="$tmp/cfg"
export CORVALIN_LOG="$tmp/message.log"

# Prints "<seconds to listing> <CPU seconds to listing>" of one start of the command.
measure() {
  python3 - "$@" <<'PY'
import os, subprocess, sys, threading, time
# The whole process's CPU in ns, its ended threads' too (summing the live threads' lost those:
# a start whose helper threads had ended showed a third less): the process's own CPU clock,
# which the kernel keeps for every process (clock id from the pid as clock_getcpuclockid makes
# it), else utime + stime from /proc/PID/stat, in clock ticks.
def cpu(pid):
    try:
        return time.clock_gettime_ns(((~pid) << 3) | 2)
    except OSError:
        pass
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return (int(fields[11]) + int(fields[12])) * 1000000000 // os.sysconf("SC_CLK_TCK")
# The window manager lists each window it maps on the root window: one watcher that is told of
# each change, instead of a search per poll that loads the display server the program talks to.
spy = subprocess.Popen(["xprop", "-root", "-spy", "_NET_CLIENT_LIST"], stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, text=True)
changes = []
ready = threading.Event()
def watch():
    for line in spy.stdout:
        changes.append((time.monotonic(), line))
        ready.set()
threading.Thread(target=watch, daemon=True).start()
ready.wait(5)
time.sleep(0.05)
before = len(changes)
t0 = time.monotonic()
child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
pid = child.pid
seen_map = None
last_cpu, last_grow = 0, t0
while True:
    now = time.monotonic()
    c = cpu(pid)
    if c is None or child.poll() is not None:
        print("ended"); sys.exit(1)
    # The clock and system-information threads wake once a second for microseconds: growth
    # under 0.2 ms is no work.
    if c - last_cpu > 200000:
        last_cpu, last_grow = c, now
    if seen_map is None and len(changes) > before:
        seen_map = changes[before][0]
    if seen_map is not None and now - last_grow >= 0.3 and now - seen_map >= 0.3:
        break
    if now - t0 > 60:
        print("timeout"); sys.exit(1)
    time.sleep(0.002)
# The change seen must have been this program's window.
found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.strip()
child.kill(); child.wait(); spy.kill()
if not found:
    print("unmapped"); sys.exit(1)
print(f"{max(seen_map, last_grow) - t0:.4f} {last_cpu / 1e9:.4f}")
PY
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
ls_time() {
  local t0 t1
  t0=$(date +%s%N); ls -l "$1" >/dev/null; t1=$(date +%s%N)
  awk -v d=$((t1 - t0)) 'BEGIN {printf "%.4f\n", d / 1e9}'
}

"$tmp/prog/corvalin" 'C:\empty' 'C:\spare' >/dev/null 2>&1 &  # writes the tree cache
p=$!; sleep 3; kill "$p" 2>/dev/null; wait "$p" 2>/dev/null || true

declare -A wall cpu
for _ in $(seq "$runs"); do
  read -r w c < <(measure "$bare"); wall[bare]+="$w "; cpu[bare]+="$c "
  for d in empty f10000 f100000; do
    read -r w c < <(measure "$tmp/prog/corvalin" "C:\\$d" 'C:\spare'); wall[$d]+="$w "; cpu[$d]+="$c "
    ls -l "$tmp/c/$d" >/dev/null  # warm, as the program's own start found it
    wall[ls_$d]+="$(ls_time "$tmp/c/$d") "
  done
done
med() { printf '%s\n' $1 | median; }
bw=$(med "${wall[bare]}")
ew=$(med "${wall[empty]}")
awk -v bw="$bw" -v ew="$ew" -v runs="$runs" \
    -v w1="$(med "${wall[f10000]}")" -v w2="$(med "${wall[f100000]}")" \
    -v c2="$(med "${cpu[f100000]}")" -v c0="$(med "${cpu[empty]}")" -v cb="$(med "${cpu[bare]}")" \
    -v l1="$(med "${wall[ls_f10000]}")" -v l2="$(med "${wall[ls_f100000]}")" -v l0="$(med "${wall[ls_empty]}")" 'BEGIN {
  printf "median of %d starts each; to listing = mapped and no CPU growth for 300 ms\n", runs
  printf "bare Qt window start (floor):          %.3f s  (CPU %.3f s)\n", bw, cb
  printf "start, empty directory:                %.3f s  (CPU %.3f s)  above the bare window %.3f s (goal: within 0.05 s)\n", ew, c0, ew - bw
  printf "start to listing, 10,000 files:        %.3f s  listing %.3f s  ls -l %.3f s  ratio %.2f (goal: 1.5)\n", w1, w1 - ew, l1, (w1 - ew) / l1
  printf "start to listing, 100,000 files:       %.3f s  listing %.3f s  ls -l %.3f s  ratio %.2f (goal: 1.5)\n", w2, w2 - ew, l2, (w2 - ew) / l2
  printf "  the same above the bare window:      10,000: %.3f s ratio %.2f; 100,000: %.3f s ratio %.2f\n", w1 - bw, (w1 - bw) / l1, w2 - bw, (w2 - bw) / l2
  printf "CPU to listing, 100,000 files:         %.3f s  beside ls -l %.3f s (goal: 0.57 s, the fastest peer figure on its own machine)\n", c2, l2
}'
