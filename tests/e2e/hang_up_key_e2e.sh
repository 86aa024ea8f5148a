#!/usr/bin/env bash
# Alt-G on telnet: dorvane closes the connection (gamesim --listen sees it
# closed), says so once, and stays usable (Alt-H) until Alt-X.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
start_gamesim_telnet --tame
start_dorvane
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
keys Enter
wait_screen "(?=Help)?"
keys M-g
wait_screen "Hung up: the connection is closed."
for ((i = 0; i < 100; i++)); do
  grep -qF "telnet: connection 1 closed" "$E2E_TMP/gamesim.out" && break
  sleep 0.1
done
grep -qF "telnet: connection 1 closed" "$E2E_TMP/gamesim.out" || fail "gamesim saw no close: $(cat "$E2E_TMP/gamesim.out")"
assert_idle_after_hang_up
# A notice kept by mistake would be told on a later pass of the main loop.
screen | grep -qF "Connection closed by the remote system." && fail "our own hang-up was told as the board's"
keys M-h
wait_screen "This function has been disabled in this release."
keys M-x
wait_screen 'e2e$'
pass
