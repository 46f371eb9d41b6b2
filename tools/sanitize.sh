#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer + UndefinedBehaviorSanitizer (build-asan)
# and with ThreadSanitizer (build-tsan), runs the unit tests of each, and fails when a sanitizer
# reports anything that tools/tsan.supp or tools/lsan.supp does not suppress. Run by hand:
#   tools/sanitize.sh [asan|tsan] [ctest arguments, e.g. -R filewin]
# Jobs: CORVALIN_JOBS (default: nproc). The e2e test (the real program under Xvfb) runs too; it
# skips itself, and says so, without Xvfb and xdotool.
set -uo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"

builds=(asan tsan)
case "${1:-}" in
  asan|tsan) builds=("$1"); shift ;;
  all) shift ;;
  -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  -*|'') ;;
  *) echo "sanitize: unknown build '$1' (asan or tsan)" >&2; exit 2 ;;
esac
jobs="${CORVALIN_JOBS:-$(nproc)}"

# Compiler, Qt and GTest come from the normal set-up (which builds build/ as well).
if [ "$(dpkg-query -W -f='${Status}\n' qt6-base-dev libgtest-dev ninja-build ccache 2>/dev/null |
        grep -c 'install ok installed')" -ne 4 ]; then
  CORVALIN_JOBS=$jobs "$top/tools/setup.sh" || exit 1
fi
for lib in libasan8 libubsan1 libtsan2; do
  dpkg-query -W -f='${Status}' "$lib" 2>/dev/null | grep -q 'install ok installed' ||
    env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$lib" >/dev/null
done
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

# Options for every sanitized process, the build's own tools (artwork, help compiler) included.
# Reports go to files in the build's reports/, one per process, to be counted afterwards.
sanitizer_env() {
  local reports=$1
  export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1"
  export LSAN_OPTIONS="suppressions=$top/tools/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"
  export TSAN_OPTIONS="log_path=$reports/tsan:suppressions=$top/tools/tsan.supp:print_suppressions=0:second_deadlock_stack=1:halt_on_error=0"
}

# One line for each report in the files given: its kind and the first frame in the program's code.
report_places() {
  awk -v top="$top/" '
    function flush() { if (kind != "") print kind " at " (where != "" ? where : "(no frame of the program)"); kind = "" }
    /WARNING: ThreadSanitizer: |ERROR: AddressSanitizer: / {
      flush(); kind = $0; sub(/^.*Sanitizer: /, "", kind); sub(/ \(pid=[0-9]+\).*$| on address.*$/, "", kind)
      where = ""; next }
    /^(Direct|Indirect) leak of / { flush(); kind = tolower($1) " leak"; where = ""; next }
    / runtime error: / {
      flush(); kind = $0; sub(/^.* runtime error: /, "undefined: ", kind)
      where = $1; sub(/:$/, "", where); sub(top, "", where); flush(); next }
    kind != "" && where == "" && /^ *#[0-9]+ / {
      for (i = 1; i <= NF; ++i) if (index($i, top) == 1) { where = $i; sub(top, "", where); break } }
    END { flush() }' "$@"
}

summary=()
status=0

run_one() {
  local name=$1 sanitize=$2
  shift 2
  local build="$top/build-$name"
  local reports="$build/reports"
  mkdir -p "$build"
  rm -rf "$reports"
  mkdir -p "$reports"
  sanitizer_env "$reports"

  echo "== $name: -fsanitize=$sanitize in build-$name"
  local start=$SECONDS
  if ! cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCORVALIN_SANITIZE="$sanitize" "${launcher[@]}" >"$build/configure.log" 2>&1 ||
     ! cmake --build "$build" -j "$jobs" >"$build/build.log" 2>&1; then
    tail -n 30 "$build/configure.log" "$build/build.log"
    summary+=("$name: BUILD FAILED after $((SECONDS - start))s (see build-$name/build.log)")
    status=1
    return
  fi
  local built=$((SECONDS - start))

  start=$SECONDS
  echo "   running the tests (-j $jobs), the e2e test with the sanitized program among them"
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" -j "$jobs" --output-on-failure \
    --timeout 900 "$@" >"$build/ctest.log" 2>&1
  grep -qE ': e2e \.+.*Skipped' "$build/ctest.log" && echo "   the e2e test skipped itself: Xvfb or xdotool is missing"
  local ran=$((SECONDS - start))
  local line failed
  line=$(grep -E '^[0-9]+% tests passed' "$build/ctest.log" | tail -n 1)
  # A test that skipped itself (with its reason) is listed too, but is no failure.
  failed=$(grep -E '^[[:space:]]+[0-9]+ - .*\(' "$build/ctest.log" | grep -vE '\((Skipped|Disabled)\)$' |
           sed 's/^[[:space:]]*//')

  shopt -s nullglob
  local files=("$reports"/*)
  shopt -u nullglob
  local places=()
  ((${#files[@]})) && mapfile -t places < <(report_places "${files[@]}")
  local count=${#places[@]}
  summary+=("$name: ${line:-no test ran}; $count sanitizer report(s); build ${built}s, tests ${ran}s")
  if [ -z "$line" ] || [ -n "$failed" ] || [ "$count" -ne 0 ]; then
    status=1
    [ -n "$failed" ] && printf '%s\n' "$failed" | head -n 20 | sed 's/^/   failed: /'
    if [ "$count" -ne 0 ]; then
      echo "   reports (full text in build-$name/reports/), by kind and place:"
      printf '%s\n' "${places[@]}" | sort | uniq -c | sort -rn | head -n 30 | sed 's/^/     /'
    fi
  fi
}

for b in "${builds[@]}"; do
  case $b in
    asan) run_one asan address,undefined "$@" ;;
    tsan) run_one tsan thread "$@" ;;
  esac
done

echo "== summary"
printf '%s\n' "${summary[@]}"
exit $status
