#!/usr/bin/env bash
# A turn floor of 50 with 40 turns: the first trade reports fewer, the run is
# aborted with the reason, the setting is switched on again and no move is made.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

write_sample_config "$E2E_TMP/DORVANE.CFG"
sed -i '2s/^[^;]*;/50   ;/' "$E2E_TMP/DORVANE.CFG"
start_at_command_prompt --tame --ansi on --turns 40

log_mark
start_trade_run 1 2 3
wait_screen "Function Aborted!!" 30
wait_screen "Reason: Turn counter reported close to 50 turns."
wait_log '\rCNQD'
sleep 0.5
got=$(log_since_mark)
[[ $got == *"$(hex_of '\rCNQD')" ]] || fail "the abort did not end with the switch and the redisplay:$got"
[[ $got != *"$(hex_of '\r2\r')"* ]] || fail "a move was made below the turn floor:$got"
pass
