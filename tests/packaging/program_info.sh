#!/usr/bin/env bash
# --help and -h print the usage on standard output, --version the version,
# both with status 0 and nothing on standard error, for every program; the
# usage fits an 80-column terminal.
set -euo pipefail
bin=$1 version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
err=$(mktemp)
trap 'rm -f "$err"' EXIT
for program in dorvane zaxset zaxinfo zaxcon gamesim; do
  for option in --help -h --version; do
    rc=0
    out=$("$bin/$program" "$option" 2> "$err" < /dev/null) || rc=$?
    [[ $rc == 0 ]] || fail "$program $option: status $rc"
    [[ ! -s $err ]] || fail "$program $option wrote to stderr: $(cat "$err")"
    case $option in
      --version) [[ $out == "$program"*" $version" ]] || fail "$program --version: $out" ;;
      *) [[ $out == *"sage: $program"* && $out == *--version* ]] || fail "$program $option: $out"
         # Read in an 80-column terminal, a longer line wraps into the next.
         while IFS= read -r line; do
           (( ${#line} < 80 )) || fail "$program $option: a line of ${#line} columns: $line"
         done <<< "$out" ;;
    esac
  done
done
# dorvane's usage names every kind of port and its own keys and files.
usage=$("$bin/dorvane" --help)
for item in /dev/ttyUSB0 telnet:// 'ssh://[USER@]HOST[:PORT]' 57600 DORVANE.CFG --log --log-raw Alt-S Alt-C Alt-B Alt-T \
            .ZAX .TMP zaxset zaxinfo zaxcon; do
  [[ $usage == *"$item"* ]] || fail "dorvane --help does not name $item"
done
echo "PASS: --help and --version"
