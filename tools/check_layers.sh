#!/usr/bin/env bash
# Fails when a source file includes a header of a folder above its own: the folders depend
# downwards only. The order, bottom first; folders on one line are side by side and do not
# include each other.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
floors=(
  "platform"
  "resources"
  "core"
  "settings"
  "messages"
  "filewin"
  "tree"
  "fileops"
  "dragdrop launch zip"
  "shell"
)
declare -A level
for i in "${!floors[@]}"; do
  for folder in ${floors[$i]}; do level[$folder]=$i; done
done

bad=0
while IFS= read -r -d '' file; do
  rel="${file#"$top/src/"}"
  from="${rel%%/*}"
  if [ -z "${level[$from]+x}" ]; then
    echo "check_layers: $rel: folder '$from' has no floor" >&2
    bad=1
    continue
  fi
  while IFS=: read -r line include; do
    to="${include%%/*}"
    [ "$to" = "$from" ] && continue
    if [ -z "${level[$to]+x}" ]; then
      echo "check_layers: $rel:$line includes \"$include\" of a folder with no floor" >&2
      bad=1
    elif (( level[$to] >= level[$from] )); then
      echo "check_layers: $rel:$line includes \"$include\": $to is not below $from" >&2
      bad=1
    fi
  done < <(grep -noE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z_]+/[^"]+"' "$file" |
           sed -E 's/^([0-9]+):.*"([^"]+)"$/\1:\2/')
done < <(find "$top/src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

if (( bad )); then
  echo "check_layers: upward or unknown includes found (order: ${floors[*]})" >&2
  exit 1
fi
echo "check_layers: every include points downwards"
