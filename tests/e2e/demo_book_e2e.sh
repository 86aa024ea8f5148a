#!/usr/bin/env bash
# ./demo.sh --book: the book with the game as its board; a call and back,
# twice, the second run on the game's new pseudo-terminal.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

BOOK=$E2E_TMP/demo/book/dorvane/book.ini
start_shell
for run in 1 2; do
  keys C-l
  type_text "DEMO_BIN=$E2E_BIN DEMO_DIR=$E2E_TMP/demo $E2E_REPO/demo.sh --book --fast --tame"
  keys Enter
  wait_screen "Press any key to start dorvane."
  slave=$(screen | grep -o "pseudo-terminal /dev/pts/[0-9]*" | tail -n 1)
  slave=${slave#pseudo-terminal }
  keys x
  wait_screen "Board Book"
  wait_screen "Stand-in"
  grep -qx "address = $slave" "$BOOK" || fail "run $run: the board is not on $slave: $(cat "$BOOK")"
  keys Enter
  wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
  keys Enter
  wait_screen "(?=Help)?"
  keys M-x
  wait_screen "\"Stand-in\" was called."
  grep -qx "calls = $run" "$BOOK" || fail "run $run: $(cat "$BOOK")"
  [[ $(grep -c '^\[Stand-in\]$' "$BOOK") == 1 ]] || fail "the demo added its board twice: $(cat "$BOOK")"
  keys Escape
  wait_screen "dorvane ended; the game stand-in is stopped."
  [[ -f $E2E_TMP/demo/book/dorvane/boards/Stand-in/DORVANE.CFG ]] || fail "no folder for the demo's board"
done
pass
