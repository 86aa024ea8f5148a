#!/usr/bin/env bash
# cmake --install into a DESTDIR, then the installed programs alone: the
# installed dorvane runs the installed zaxset (found beside it, not in the
# build tree) and goes on when it ends.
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
cp "$E2E_TMP/root/usr/share/doc/dorvane/DORVANE.CFG" "$E2E_TMP/DORVANE.CFG"
start_gamesim --tame
start_dorvane
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."

keys F6
wait_screen "Setup  Dorvane"
dorvane=$(dorvane_pid)
[[ $(ps -o args= -p "$dorvane") == "$installed/dorvane "* ]] || fail "dorvane is not the installed one"
running=$(ps -o args= --ppid "$dorvane")
[[ $running == "$installed/zaxset ::"* ]] || fail "the hand-over started: $running"
keys Escape
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
[[ $(dorvane_pid) == "$dorvane" ]] || fail "dorvane did not go on in the same process"

keys M-x
wait_screen "Returning to DOS. . ."
pass
