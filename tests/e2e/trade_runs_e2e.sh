#!/usr/bin/env bash
# F1 with two trades between sector 1 and its neighbour 2: trade, move there,
# trade, move back, then the setting on and the redisplay in sector 1.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_at_command_prompt --tame --ansi on

log_mark
start_trade_run 1 2 2
wait_log '\r1\rCNQD' 30
wait_screen "<Re-Display>"
sleep 0.5
got=$(log_since_mark)
[[ $got == "$(hex_of 'CNQDPT')"* ]] || fail "F1 began with:$got"
[[ $got == *"$(hex_of '\r2\rPT')"* ]] || fail "no move to sector 2 followed by a trade:$got"
[[ $got == *"$(hex_of '\r1\rCNQD')" ]] || fail "F1 did not end with the move back:$got"
screen | grep -q "Sector  : 1 in" || fail "the ship is not back in sector 1"
pass
