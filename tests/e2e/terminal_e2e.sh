#!/usr/bin/env bash
# The plain terminal: keys pass through to the game unchanged, the game's text
# is drawn, a form feed clears the screen, Alt-X ends dorvane and leaves a
# usable shell, and the line (gamesim) stays up after dorvane has ended.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_gamesim --tame --ansi on --formfeed-before "<Re-Display>"
start_dorvane
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."

# The first key wakes the game up; its greeting and prompt are drawn.
log_mark
keys Enter
wait_log '\r'
wait_screen "Welcome aboard, Captain."
wait_screen "(?=Help)?"

# Ordinary keys go out as they are; F10 as byte 0 and its scan code 68 ("D").
log_mark
type_text "i"
wait_screen "Rank and Exp."
keys F10
wait_log 'i\0D'
assert_log_since_mark 'i\0D'

# The redisplay is preceded by a form feed: the screen is cleared first.
wait_screen "<Re-Display>"
wait_screen_gone "Welcome aboard, Captain."
wait_screen_gone "Rank and Exp."

# Alt-X: the exit line, then the shell is back and works.
log_mark
keys M-x
wait_screen "Returning to DOS. . ."
assert_log_since_mark ''
kill -0 "$GAMESIM_PID" || fail "the line went down with dorvane: a modem keeps the call"
type_text 'echo shell-ok-$((6 * 7))'
keys Enter
wait_screen "shell-ok-42"
pass
