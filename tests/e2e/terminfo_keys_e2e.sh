#!/usr/bin/env bash
# Keys known only from the user's terminfo entry: under TERM=linux the
# console's kf13 (ESC [ 25 ~) is Shift-F1, kf20 (ESC [ 34 ~) Shift-F8 and
# kcbt (ESC Tab) Shift-Tab; each reaches the game as 0 and its scan code.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

E2E_ENV=(TERM=linux)
start_gamesim --tame
start_dorvane
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."

log_mark
tmux -L "$E2E_SOCKET" send-keys -t e2e -H 1b 5b 32 35 7e 1b 5b 33 34 7e 1b 09
wait_log '\0\x54\0\x5b\0\x0f'
assert_log_since_mark '\0\x54\0\x5b\0\x0f'
pass
