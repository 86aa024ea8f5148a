#!/usr/bin/env bash
# F9 and Alt-Z: their screens stay until Enter, swallow every other key, and
# leave to the main screen with nothing sent to the game.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_gamesim --tame --ansi on
start_dorvane
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."

log_mark
keys F9
wait_screen "#  ORE ORG EQU   TRADE"
wait_screen "Press <Enter> to continue."
keys Escape; type_text "x"; keys F1
sleep 0.5
screen | grep -qF "Press <Enter> to continue." || fail "a key other than Enter left the port help screen"
keys Enter
wait_screen_gone "Press <Enter> to continue."
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."

keys M-z
wait_screen "FUNCTION KEY COMMANDS"
wait_screen "ALT [F] - Jump to Zaxinfo"
keys Escape
sleep 0.5
screen | grep -qF "FUNCTION KEY COMMANDS" || fail "Esc left the key command screen"
keys Enter
wait_screen_gone "FUNCTION KEY COMMANDS"
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
sleep 0.5
assert_log_since_mark ''
pass
