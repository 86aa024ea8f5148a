#!/usr/bin/env bash
# F2 at the start sector's port: the ANSI setting off, the whole haggle by the
# configured factors, the setting on again and the redisplay; the game shows
# the goods traded and nothing else is sent once the command prompt is back.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_at_command_prompt --tame --ansi on

trade_with_f2
pass
