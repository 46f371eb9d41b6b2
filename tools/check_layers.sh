#!/usr/bin/env bash
# Checks how the sources of src/ depend on each other: between folders and inside each folder.
#
# Between folders: a file includes headers of its own folder and of folders below it. The
# order, bottom first; folders on one line are side by side and do not include each other.
#
# Inside a folder, the files form units:
# - x.h and x.cpp of one directory are the unit x.
# - x_part.h or x_part.cpp with no file of its name beside it (x_part.cpp, x_part.h) is a further
#   part of the unit x, the longest such x that has a header: dos_find.cpp is part of dos.
# - Any other x.h with no x.cpp is a header-only unit. It must be plain: every function it
#   declares at file level is defined there too, else the bodies sit in a .cpp of another name
#   and the header belongs to that unit (name it so).
# - A .cpp that defines main() is a program's entry and no unit.
# Any other .cpp is reported: it belongs to no unit. No units of one folder include each other
# in a circle: each circle is reported with its units and the includes among them.
#
# Circles that still stand are listed by folder in known_circles; they do not fail the check
# yet. A listed folder that has no circle any more is reported as a stale entry (and fails), so
# the list only shrinks.
#
# Usage: check_layers.sh [ROOT [KNOWN_FOLDER...]]
# ROOT (default: this checkout) holds src/. With a ROOT given, the circles known are the folders
# named after it, none if there are none.
set -euo pipefail
floors=(
  "platform"
  "resources"
  "core"
  "settings"
  "messages"
  "filewin"
  "tree"
  "fileops"
  "dragdrop launch zip sync"
  "shell"
)
known_circles=()

if (( $# )); then
  top="$(cd "$1" && pwd)"
  shift
  known_circles=("$@")
else
  top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fi

declare -A level
for i in "${!floors[@]}"; do
  for folder in ${floors[$i]}; do level[$folder]=$i; done
done

bad=0
files=()
includes=()
while IFS= read -r -d '' file; do
  rel="${file#"$top/src/"}"
  files+=("$rel")
  from="${rel%%/*}"
  if [ -z "${level[$from]+x}" ]; then
    echo "check_layers: $rel: folder '$from' has no floor" >&2
    bad=1
    continue
  fi
  while IFS=: read -r line include; do
    to="${include%%/*}"
    if [ "$to" = "$from" ]; then
      includes+=("$rel:$line:$include")
      continue
    fi
    if [ -z "${level[$to]+x}" ]; then
      echo "check_layers: $rel:$line includes \"$include\" of a folder with no floor" >&2
      bad=1
    elif (( level[$to] >= level[$from] )); then
      echo "check_layers: $rel:$line includes \"$include\": $to is not below $from" >&2
      bad=1
    fi
  done < <(grep -noE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z_]+/[^"]+"' "$file" |
           sed -E 's/^([0-9]+):.*"([^"]+)"$/\1:\2/')
done < <(find "$top/src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if (( bad )); then
  echo "check_layers: upward or unknown includes found (order: ${floors[*]})" >&2
  exit 1
fi

# The units, from the names; then the headers that declare a function they do not define and
# the programs' entries. Lines to the awk below: "F <file> <unit or - >", "D <header> <line>",
# "I <file> <line> <included header>".
declare -A is_header is_source
for rel in "${files[@]}"; do
  case "$rel" in
    *.h) is_header["${rel%.h}"]=1 ;;
    *.cpp) is_source["${rel%.cpp}"]=1 ;;
  esac
done
graph="$(mktemp)"
trap 'rm -f "$graph"' EXIT
declare -A unit with_source
for rel in "${files[@]}"; do
  stem="${rel%.*}"
  if [ -n "${is_header[$stem]+x}" ] && [ -n "${is_source[$stem]+x}" ]; then
    unit[$rel]="$stem"
  elif [[ "$rel" == *.cpp ]] && grep -qE '^int[[:space:]]+main[[:space:]]*\(' "$top/src/$rel"; then
    unit[$rel]=main
    continue
  else
    unit[$rel]=-
    prefix="$stem"
    while [[ "${prefix##*/}" == *_* ]]; do
      prefix="${prefix%_*}"
      if [ -n "${is_header[$prefix]+x}" ]; then
        unit[$rel]="$prefix"
        break
      fi
    done
    [ "${unit[$rel]}" = - ] && [[ "$rel" == *.h ]] && unit[$rel]="$stem"
  fi
  [[ "$rel" == *.cpp ]] && with_source[${unit[$rel]}]=1
done
{
  for rel in "${files[@]}"; do
    echo "F $rel ${unit[$rel]}"
    [[ "$rel" == *.h ]] && [ "${unit[$rel]}" != - ] || continue
    [ -n "${with_source[${unit[$rel]}]+x}" ] && continue
    # A declaration at file level: an unindented statement naming a function that ends in ';'
    # before any '{'. Members inside a type are indented and not looked at.
    awk -v header="$rel" '
      function finish() {
        if (stmt != "" && stmt ~ /^[A-Za-z_][^=({]*[A-Za-z_0-9>&*][ ]*\(/ &&
            stmt !~ /^(struct|class|union|enum|namespace|using|typedef|template|static_assert|return)[^A-Za-z_0-9]/) {
          s = index(stmt, ";"); b = index(stmt, "{")
          if (s && (!b || s < b)) print "D " header " " first
        }
        stmt = ""
      }
      { sub(/\/\/.*/, "") }
      stmt == "" && /^[A-Za-z_]/ { stmt = $0; first = NR; if (stmt ~ /[;{]/) finish(); next }
      stmt != "" { stmt = stmt " " $0; if ($0 ~ /[;{]/) finish() }
    ' "$top/src/$rel"
  done
  for entry in "${includes[@]}"; do
    IFS=: read -r rel line include <<< "$entry"
    echo "I $rel $line $include"
  done
} > "$graph"

# Reachability between the units of each folder; two units reach each other exactly when they
# stand in one circle.
awk -v known="${known_circles[*]}" '
  function folder(path) { sub(/\/.*/, "", path); return path }
  $1 == "F" { unit[$2] = $3; if ($3 == "-") { print "check_layers: " $2 ": no header of its name and no unit it is a part of" > "/dev/stderr"; bad = 1 } ; next }
  $1 == "D" { print "check_layers: " $2 ":" $3 ": a header with no .cpp of its name declares a function it does not define" > "/dev/stderr"; bad = 1; next }
  $1 == "I" {
    from = unit[$2]; to = unit[$4]
    if (from == "-" || from == "main" || from == to) next
    if (to == "") {
      print "check_layers: " $2 ":" $3 " includes \"" $4 "\", which is no header of src/" > "/dev/stderr"
      bad = 1
      next
    }
    f = folder(from)
    if (!(from in node)) { node[from] = 1; members[f] = members[f] " " from }
    if (!(to in node)) { node[to] = 1; members[f] = members[f] " " to }
    if (!((from, to) in edge)) { edge[from, to] = $2 ":" $3; reach[from, to] = 1 }
  }
  END {
    for (f in members) {
      n = split(members[f], u, " ")
      for (k = 1; k <= n; ++k)
        for (i = 1; i <= n; ++i)
          if ((u[i], u[k]) in reach)
            for (j = 1; j <= n; ++j)
              if ((u[k], u[j]) in reach) reach[u[i], u[j]] = 1
      for (i = 1; i <= n; ++i) {
        if (u[i] in placed || !((u[i], u[i]) in reach)) continue
        circle = ""; closing = ""
        for (j = 1; j <= n; ++j)
          if ((u[i], u[j]) in reach && (u[j], u[i]) in reach) {
            placed[u[j]] = 1
            name = u[j]; sub(/^[^\/]*\//, "", name)
            circle = circle " " name
            inside[u[j]] = i
          }
        for (j = 1; j <= n; ++j)
          for (k = 1; k <= n; ++k)
            if (inside[u[j]] == i && inside[u[k]] == i && (u[j], u[k]) in edge)
              closing = closing "\n    " edge[u[j], u[k]] " reaches " u[k]
        circles[f] = circles[f] "\n  circle of" circle ":" closing
      }
    }
    split(known, list, " ")
    for (k in list) allowed[list[k]] = 1
    for (f in circles) {
      if (f in allowed) {
        print "check_layers: " f ": a known circle still stands (known_circles):" circles[f]
        continue
      }
      print "check_layers: units of " f " include each other in a circle:" circles[f] > "/dev/stderr"
      bad = 1
    }
    for (f in allowed)
      if (!(f in circles)) {
        print "check_layers: " f ": known_circles names it, but it has no circle any more: remove the stale entry" > "/dev/stderr"
        bad = 1
      }
    exit bad
  }
' "$graph" || {
  echo "check_layers: the units of a folder do not stand as they should" >&2
  exit 1
}
echo "check_layers: every include points downwards, every file belongs to a unit, no new circle"
