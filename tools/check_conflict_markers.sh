#!/usr/bin/env bash
# Fails when a file of the tree still holds a merge conflict: a line that opens one ("<" seven
# times and a blank or the line's end) or closes one (">" likewise), and the "=" or "|" lines
# between them. An "=" line elsewhere is a markdown heading's underline and stays.
# Usage: check_conflict_markers.sh [directory]  (the repository's top by default)
set -euo pipefail
top="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$top"

list_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard
  else
    find . -path ./build -prune -o -path ./.git -prune -o -type f -print0
  fi
}

# Only text files that hold an opening or closing line are read line by line.
open='^(<{7}|>{7})( |\r?$)'
found=0
while IFS= read -r -d '' file; do
  [ -f "$file" ] || continue
  grep -qIE "$open" -- "$file" 2>/dev/null || continue
  awk '
    /^<<<<<<<( |\r?$)/ { print FILENAME ":" FNR ": " $0; inside = 1; next }
    /^>>>>>>>( |\r?$)/ { print FILENAME ":" FNR ": " $0; inside = 0; next }
    inside && /^(=======|[|][|][|][|][|][|][|])( |\r?$)/ { print FILENAME ":" FNR ": " $0 }
  ' "$file" >&2
  found=1
done < <(list_files)

if ((found)); then
  echo "check_conflict_markers: merge conflict markers above; resolve them" >&2
  exit 1
fi
