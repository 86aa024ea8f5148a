#!/usr/bin/env bash
# Every PC key reaches the game: Shift-, Ctrl- and Alt- function keys and
# Ctrl and Alt with the cursor keys, as tmux sends them, arrive as byte 0
# and their scan code. A macro from DORVANE.MAC beside the configuration
# arrives as its text, its pause a second long at least; Esc stops one.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# Lines 11-20 are Ctrl-F1..F10: Ctrl-F2 sends "xy", waits, sends "z" CR;
# Ctrl-F3 would send "p", then "q" after five pauses (the time Esc has to
# arrive, however loaded the machine); Ctrl-F4 "s" after six.
{
  for ((k = 1; k <= 11; k++)); do printf ';\r\n'; done
  printf 'xy^~z^M;Ctrl-F2\r\n'
  printf 'p^~^~^~^~^~q;Ctrl-F3\r\n'
  printf '^~^~^~^~^~^~s;Ctrl-F4\r\n'
} > "$E2E_TMP/DORVANE.MAC"
TIMED_LOG=$E2E_TMP/timed.log
start_gamesim --tame --timed-log "$TIMED_LOG"
start_dorvane
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."

# The macro goes out as its text; the game's own log times its pause.
log_mark
keys C-F2
wait_log 'xyz\r'
assert_log_since_mark 'xyz\r'
gap=$(awk '$2 == 121 { y = $1 } $2 == 122 && y != "" { print $1 - y; exit }' "$TIMED_LOG")
[[ -n $gap ]] || fail "no y then z in the timed log"
((gap >= 900)) || fail "the pause between y and z was $gap ms, not a second"

# Esc during the pause stops the macro and is not sent; a later macro,
# whose text comes after a longer wait than the stopped one's, shows that
# the stopped one's "q" never came.
log_mark
keys C-F3
wait_log 'p'
keys Escape C-F4
wait_log 's' 30
assert_log_since_mark 'ps'

# Keys with modifiers, and keys with no macro, go as 0 and their scan code.
log_mark
keys S-F1 C-F1 M-F1 S-F10 C-F5 M-F10 F11 F12 S-F12 C-F11 M-F12
keys C-Left C-Right C-Home C-End C-PageUp C-PageDown C-Up M-Up M-Left C-Delete
want='\0\x54\0\x5e\0\x68\0\x5d\0\x62\0\x71\0\x85\0\x86\0\x88\0\x89\0\x8c'
want+='\0\x73\0\x74\0\x77\0\x75\0\x84\0\x76\0\x8d\0\x98\0\x9b\0\x93'
wait_log "$want"
assert_log_since_mark "$want"
pass
