#!/usr/bin/env bash
# Where the console cannot be shown (output that is no terminal, a terminal
# that cannot place the cursor), dorvane ends on its ANSI failure screen as
# plain text, with no escape byte in the output, and says on standard error
# what to do.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_TMP"
write_sample_config DORVANE.CFG
advice='*run it in a terminal window of at least 80x25, with TERM naming that terminal*UTF-8 locale*'

check() {  # what | file with stdout | file with stderr
  grep -qF 'ANSI was not detected, but is required to run this version of HALYX.' "$2" || fail "$1: no ANSI failure screen"
  ! grep -q $'\x1b' "$2" || fail "$1: an escape byte reached the output: $(od -c "$2" | head -3)"
  [[ $(cat "$3") == $advice ]] || fail "$1: stderr says: $(cat "$3")"
}

rc=0
LANG=C.UTF-8 "$E2E_BIN/dorvane" 1 2400 > out.pipe 2> err.pipe < /dev/null || rc=$?
[[ $rc == 1 ]] || fail "status $rc"
check "a pipe" out.pipe err.pipe
grep -qF 'standard output is not a terminal' err.pipe || fail "the pipe is not named as the cause"

# A terminal of its own (script's pseudo-terminal) that is dumb, or unknown.
for term in dumb no-such-terminal; do
  TERM=$term LANG=C script -q -e -c "'$E2E_BIN/dorvane' 1 2400 2> err.$term" out.$term > /dev/null < /dev/null || true
  sed -i 1d out.$term  # script's own first line
  check "TERM=$term" out.$term err.$term
done
grep -qF 'TERM=dumb' err.dumb || fail "TERM=dumb is not named as the cause"
pass
