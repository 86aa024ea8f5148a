#!/usr/bin/env bash
# A Ferrengi ship met on an autopilot trip, after the "[Y]" question: the run
# stops with its message, the setting stays off and nothing more is sent.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_gamesim --tame --ansi on --ferrengi after:1
start_dorvane
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
keys Enter
wait_screen "(?=Help)?"

log_mark
keys F1
wait_screen "TRADE TYPE:"
type_text 1; keys Enter
wait_screen "ALTERNATE SECTOR:"
type_text 20; keys Enter
wait_screen "TIMES TO PORT:"
type_text 4; keys Enter
wait_screen "Trade loop aborted due to Ferrengi!" 30
sleep 1
got=$(log_since_mark)
[[ $got == *"$(hex_of '\r20\rE ')" ]] || fail "dorvane went on after the Ferrengi ship:$got"
pass
