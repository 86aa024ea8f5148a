#!/usr/bin/env bash
# Esc while F2 waits for the game (the game's answers trickle in): the function
# is abandoned, one ESC goes to the game, and the screen is left as it was.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_gamesim --tame --ansi on --chunk 2 --chunk-delay-ms 40
start_dorvane
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
keys Enter
wait_screen "(?=Help)?" 20

log_mark
keys F2
wait_screen "<Computer" 20
keys Escape
wait_log 'C\033'
# Once the computer's own prompt is drawn dorvane has read all the game said;
# a key typed now goes out after anything dorvane would still have sent.
wait_screen "(?=Help) ?" 60
screen | grep -qF "Welcome aboard, Captain." || fail "the screen was cleared"
screen | grep -qF "(?=Help)? C" || fail "the screen was cleared"
! screen | grep -qF "Currently in a trading routine." || fail "Esc was taken for another key"
! screen | grep -qF "Function Aborted!!" || fail "Esc ran the abort report"
type_text "?"
wait_log '?'
assert_log_since_mark 'C\033?'
pass
