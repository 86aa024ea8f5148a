#!/usr/bin/env bash
# F2 at the start sector's port: the ANSI setting off, the whole haggle by the
# configured factors, the setting on again and the redisplay; the game shows
# the goods traded and nothing else is sent once the command prompt is back.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_at_command_prompt --tame --ansi on

log_mark
keys F2
wait_screen "Agreed, "
wait_screen "ANSI graphics are now ON."
wait_screen "<Re-Display>"
wait_log 'CNQD'
sleep 0.5
got=$(log_since_mark)
[[ $got == "$(hex_of 'CNQPT')"* ]] || fail "F2 began with:$got"
[[ $got == *"$(hex_of '\rCNQD')" ]] || fail "F2 ended with:$got"
screen | grep -q "Agreed, [0-9]* units" || fail "no goods traded"
pass
