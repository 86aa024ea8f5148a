#!/usr/bin/env bash
# Every manual page renders, with groff's warnings all on and with man's own
# check, without one warning; the built page's title line carries the
# version, and its source reads as a page (nothing left for the build to fill in).
#   man_pages.sh BUILT-DIR SOURCE-DIR VERSION PAGE...
set -euo pipefail
dir=$1 source=$2 version=$3
shift 3
for page in "$@"; do
  [[ -s $dir/$page ]] || { echo "FAIL: no $dir/$page" >&2; exit 1; }
  warnings=$(groff -man -ww -z "$dir/$page" 2>&1)
  warnings+=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$dir/$page" 2>&1 > /dev/null)
  [[ -z $warnings ]] || { echo "FAIL: $page: $warnings" >&2; exit 1; }
  grep -q '^\.TH [A-Z]* [16] ' "$dir/$page" || { echo "FAIL: $page: no title line" >&2; exit 1; }
  title=$(head -n 1 "$dir/$page")
  [[ $title == *" \"dorvane $version\" "* ]] || { echo "FAIL: $page: the title line has no version $version: $title" >&2; exit 1; }
  ! grep -n '@[A-Z_]*@' "$source/$page" || { echo "FAIL: $page: its source holds a placeholder" >&2; exit 1; }
  source_title=$(head -n 1 "$source/$page")
  [[ $source_title == *" dorvane \""* ]] || { echo "FAIL: $page: its source's title line: $source_title" >&2; exit 1; }
done
echo "PASS: ${#@} manual pages"
