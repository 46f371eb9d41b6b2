#!/bin/sh
# Builds the libFuzzer targets of fuzz/ with clang and the address and undefined-behaviour
# sanitizers, and runs each for a while (seconds, default 60). Run by hand:
#   tools/fuzz.sh [seconds] [target ...]
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
if ! command -v clang++ >/dev/null 2>&1 || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  apt-get install -y clang libclang-rt-14-dev
fi
build=build-fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALIN_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} >/dev/null
targets=${*:-$(for f in fuzz/*_fuzz.cpp; do basename "$f" .cpp; done)}
cmake --build "$build" -j2 --target $targets
status=0
for t in $targets; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus" "$build/findings/$t"
  [ -d "fuzz/corpus/$t" ] && cp -n fuzz/corpus/"$t"/* "$corpus"/ 2>/dev/null || true
  echo "== $t for ${seconds}s"
  if ! QT_QPA_PLATFORM=offscreen "$build/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
      -artifact_prefix="$build/findings/$t/" "$corpus" 2>"$build/$t.log"; then
    status=1
    echo "   finding: see $build/$t.log and $build/findings/$t/"
  fi
  grep -E "^#[0-9]+.*(DONE|pulse)" "$build/$t.log" | tail -1 || true
done
exit $status
