#!/usr/bin/env bash
# --log onto a FIFO whose reader never reads: dorvane says at the start that
# it goes on without the log, and the player keeps the game and Alt-X.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

mkfifo "$E2E_TMP/game.txt"
# A reader that has stopped reading: it holds the FIFO open, and the FIFO is
# full, so any write to it would wait.
exec 7<> "$E2E_TMP/game.txt"
dd if=/dev/zero bs=4096 count=64 oflag=nonblock >&7 2> /dev/null || true
if dd if=/dev/zero bs=1 count=1 oflag=nonblock >&7 2> /dev/null; then fail "the FIFO still takes bytes"; fi
start_gamesim --tame
DORVANE_OPTIONS="--log game.txt" start_dorvane
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
wait_screen "dorvane: cannot open the log game.txt: not a regular file; going on without it."
log_mark
keys Enter
wait_log '\r'
wait_screen "(?=Help)?"
for _ in 1 2 3; do
  log_mark
  keys D
  wait_log 'D'
  wait_screen "<Re-Display>"
done
keys M-x
wait_screen "Returning to DOS. . ."
wait_screen 'e2e$'
pass
