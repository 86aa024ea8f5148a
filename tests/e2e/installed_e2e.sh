#!/usr/bin/env bash
# cmake --install into a DESTDIR, then the installed programs alone: the
# first run without a configuration says how to make one, zaxset makes it,
# and the installed dorvane runs the installed zaxset (found beside it, not in
# the build tree) and goes on when it ends.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
build=$(cd "$E2E_BIN/.." && pwd)
DESTDIR=$E2E_TMP/root cmake --install "$build" --prefix /usr > "$E2E_TMP/install.log" 2>&1 ||
  fail "cmake --install: $(cat "$E2E_TMP/install.log")"
installed=$E2E_TMP/root/usr/bin
for f in bin/dorvane bin/zaxset bin/zaxinfo bin/zaxcon bin/gamesim share/man/man1/dorvane.1.gz \
         share/man/man1/zaxset.1.gz share/man/man1/zaxinfo.1.gz share/man/man1/zaxcon.1.gz share/man/man6/gamesim.6.gz \
         share/doc/dorvane/README.md share/doc/dorvane/DORVANE.CFG; do
  [[ -e $E2E_TMP/root/usr/$f ]] || fail "not installed: usr/$f"
done
cmp -s "$E2E_REPO/DORVANE.CFG" "$E2E_TMP/root/usr/share/doc/dorvane/DORVANE.CFG" || fail "the sample configuration differs"

E2E_BIN=$installed  # from here on, only what was installed
export PATH=$installed:$PATH
start_gamesim --tame
start_shell
# The first run, with no configuration yet: the cause line below the error
# screen tells the command that makes one, and that command does.
type_text "dorvane $SLAVE 2400"
keys Enter
wait_screen "A FILE WAS NOT FOUND!"
wait_screen "(error 53)"
screen | grep -qxF "dorvane: no DORVANE.CFG; zaxset DORVANE.CFG makes one (error 53)" ||
  fail "the cause line does not say how to make the file: $(screen)"
type_text "clear; zaxset DORVANE.CFG"
keys Enter
wait_screen "DORVANE.CFG does not exist yet"
keys F10
wait_screen "DORVANE.CFG holds the values shown."
cmp -s "$E2E_TMP/DORVANE.CFG" "$E2E_TMP/root/usr/share/doc/dorvane/DORVANE.CFG" ||
  fail "zaxset's new file is not the installed sample"
type_text "clear; dorvane $SLAVE 2400"
keys Enter
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."

keys F6
wait_screen "Setup  Dorvane"
dorvane=$(dorvane_pid)
[[ $(readlink "/proc/$dorvane/exe") == "$installed/dorvane" ]] || fail "dorvane is not the installed one"
running=$(ps -o args= --ppid "$dorvane")
[[ $running == "$installed/zaxset ::"* ]] || fail "the hand-over started: $running"
keys Escape
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
[[ $(dorvane_pid) == "$dorvane" ]] || fail "dorvane did not go on in the same process"

keys M-x
wait_screen "Returning to DOS. . ."
pass
