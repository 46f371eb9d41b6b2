#!/bin/sh
# Prints a file through CUPS (lp) on the default printer.
set -f
. "$(dirname "$0")/common.sh"
[ "$#" -gt 0 ] || code=2 fail "no file to print."
command -v lp >/dev/null 2>&1 || code=127 fail "lp (cups-client) is not installed: nothing can print."
if [ -z "$PRINTER$LPDEST" ] && ! lpstat -d 2>/dev/null | grep -q 'destination:'; then
  fail "no printer is configured."
fi
exec lp "$(as_path "$1")" >/dev/null
