#!/usr/bin/env bash
# The conflict check on small trees of its own: a heading's underline passes, a conflict fails
# (also one whose opening line went and left its closing line behind), a binary file is not read.
set -uo pipefail
check="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/check_conflict_markers.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
lt='<<<<<<<' gt='>>>>>>>' eq='======='
failed=0

expect() {  # expect <0|1> <name> <file contents>
  local want=$1 name=$2 dir="$scratch/$2"
  mkdir -p "$dir"
  printf '%b' "$3" > "$dir/panel.md"
  "$check" "$dir" 2>/dev/null
  local got=$?
  ((got > 1)) && got=2
  if [ "$got" != "$want" ]; then
    echo "check_conflict_markers_test: $name: exit $got, expected $want" >&2
    failed=1
  fi
}

expect 0 underline "Title\n$eq\n\nText.\n"
expect 1 conflict "Text\n$lt HEAD\nours\n$eq\ntheirs\n$gt main\n"
expect 1 crlf "Text\r\n$lt HEAD\r\nours\r\n$eq\r\ntheirs\r\n$gt main\r\n"
expect 1 closer-left "Text\ntheirs\n$gt main\n"
expect 0 quoted "Text with $lt inside and\n  $lt indented\n"
expect 0 binary "\0\n$lt HEAD\n"
exit $failed
