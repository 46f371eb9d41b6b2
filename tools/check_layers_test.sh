#!/usr/bin/env bash
# The layer check on the small tree of tests/layers and on copies of it changed one way each:
# its circle (jobs and runner of core) fails unless core is listed as known, a listed folder
# without a circle fails as stale, and a file of no unit, a header-only unit that is not plain
# and an upward include fail.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
check="$here/check_layers.sh"
fixture="$here/../tests/layers"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=0

# expect <exit code> <what the output holds> <tree> [known folders...]
expect() {
  local want=$1 says=$2 tree=$3
  shift 3
  local out got
  out="$("$check" "$tree" "$@" 2>&1)"
  got=$?
  if [ "$got" != "$want" ] || ! grep -qF -- "$says" <<< "$out"; then
    echo "check_layers_test: $(basename "$tree") ${*:-(none known)}: exit $got, expected $want with \"$says\":" >&2
    sed 's/^/  /' <<< "$out" >&2
    failed=1
  fi
}

# variant <name>: a fresh copy of the fixture to change
variant() {
  mkdir "$scratch/$1"
  cp -r "$fixture/." "$scratch/$1"
  echo "$scratch/$1/src"
}

expect 1 "circle of jobs runner:" "$fixture"
expect 1 "core/runner.cpp:3 reaches core/jobs" "$fixture"
expect 0 "core: a known circle still stands" "$fixture" core
expect 1 "shell: known_circles names it, but it has no circle any more" "$fixture" core shell

open="$(variant open)"
sed -i '/"core\/jobs.h"/d; s/RunJob(Kind::Two)/0/' "$open/core/runner.cpp"
expect 0 "no new circle" "$open/.."
expect 1 "core: known_circles names it, but it has no circle any more" "$open/.." core

stray="$(variant stray)"
printf '#include "core/jobs.h"\n' > "$stray/core/stray.cpp"
expect 1 "core/stray.cpp: no header of its name and no unit it is a part of" "$stray/.." core

declared="$(variant declared)"
printf '#pragma once\nint Count(\n    int steps);\n' > "$declared/core/count.h"
expect 1 "core/count.h:2: a header with no .cpp of its name declares a function it does not define" \
  "$declared/.." core

upward="$(variant upward)"
printf '#include "core/jobs.h"\n' >> "$upward/platform/base.cpp"
expect 1 "includes \"core/jobs.h\": core is not below platform" "$upward/.." core

exit $failed
