#!/bin/sh
# Builds the libFuzzer targets of fuzz/ with clang and the address and undefined-behaviour
# sanitizers, and runs each for a while (seconds, default 60), up to CORVALIN_FUZZ_PARALLEL
# (default 1) at once. Run by hand:
#   tools/fuzz.sh [seconds] [target ...]
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift

# What the build needs beside the ordinary one: clang and its fuzzer runtime.
missing=
for p in cmake ninja-build clang libclang-rt-14-dev qt6-base-dev libgl-dev libasound2-dev libfontconfig-dev \
    libgtest-dev libgmock-dev libbenchmark-dev zip unzip; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "fuzz: installing$missing"
  sudo_cmd=
  [ "$(id -u)" -eq 0 ] || sudo_cmd=sudo
  $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  # shellcheck disable=SC2086
  $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi

build=build-fuzz
launcher=
command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
# shellcheck disable=SC2086
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALIN_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ $launcher >/dev/null
targets=${*:-$(for f in fuzz/*_fuzz.cpp; do basename "$f" .cpp; done)}
# shellcheck disable=SC2086
cmake --build "$build" -j "${CORVALIN_JOBS:-2}" --target $targets

# One target: its corpus starts from the kept seeds; a finding fails the run.
run() {
  t=$1
  corpus="$build/corpus/$t"
  mkdir -p "$corpus" "$build/findings/$t"
  [ -d "fuzz/corpus/$t" ] && cp -n fuzz/corpus/"$t"/* "$corpus"/ 2>/dev/null || true
  if QT_QPA_PLATFORM=offscreen "$build/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
      -artifact_prefix="$build/findings/$t/" "$corpus" 2>"$build/$t.log"; then
    echo "== $t for ${seconds}s: $(grep -E "^#[0-9]+.*(DONE|pulse)" "$build/$t.log" | tail -1)"
  else
    echo "== $t for ${seconds}s: finding, see $build/$t.log and $build/findings/$t/"
    return 1
  fi
}

parallel=${CORVALIN_FUZZ_PARALLEL:-1}
status=0
pids=
running=0
for t in $targets; do
  run "$t" &
  pids="$pids $!"
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    for p in $pids; do wait "$p" || status=1; done
    pids=
    running=0
  fi
done
for p in $pids; do wait "$p" || status=1; done
exit $status
