#!/usr/bin/env bash
# A Ferrengi ship met on an autopilot trip, after the "[Y]" question: the run
# stops with its message, the setting stays off and nothing more is sent.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_at_command_prompt --tame --ansi on --ferrengi after:1

log_mark
start_trade_run 1 20 4
wait_screen "Trade loop aborted due to Ferrengi!" 30
sleep 1
got=$(log_since_mark)
[[ $got == *"$(hex_of '\r20\rE ')" ]] || fail "dorvane went on after the Ferrengi ship:$got"
pass
