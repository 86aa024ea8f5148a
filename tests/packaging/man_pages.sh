#!/usr/bin/env bash
# Every manual page renders, with groff's warnings all on and with man's own
# check, without one warning.
set -euo pipefail
dir=$1
shift
for page in "$@"; do
  [[ -s $dir/$page ]] || { echo "FAIL: no $dir/$page" >&2; exit 1; }
  warnings=$(groff -man -ww -z "$dir/$page" 2>&1)
  warnings+=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$dir/$page" 2>&1 > /dev/null)
  [[ -z $warnings ]] || { echo "FAIL: $page: $warnings" >&2; exit 1; }
  grep -q '^\.TH [A-Z]* [16] ' "$dir/$page" || { echo "FAIL: $page: no title line" >&2; exit 1; }
done
echo "PASS: ${#@} manual pages"
