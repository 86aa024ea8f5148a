#!/usr/bin/env bash
# A board that asks for the cursor position three times while Alt-B is open:
# nothing is answered under the view, and when it closes the board gets one
# answer, the position of the last ask, and then the keys typed after it.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
command -v socat > /dev/null || fail "socat is not installed"

# The board: a pseudo-terminal whose far side writes what the test puts in
# its FIFO and keeps every byte dorvane sends in board.log, until socat ends
# and that log's input with it.
mkfifo "$E2E_TMP/say"
cat > "$E2E_TMP/board.sh" << 'EOF'
exec 3<> say
while IFS= read -r line <&3; do printf '%b' "$line"; done &
cat > board.log
kill $!
EOF
(cd "$E2E_TMP" && exec socat PTY,link="$E2E_TMP/board",rawer SYSTEM:"bash board.sh") 2> "$E2E_TMP/socat.err" &
E2E_SERVER_PID=$!
for ((i = 0; i < 100; i++)); do
  [[ -L $E2E_TMP/board ]] && break
  kill -0 "$E2E_SERVER_PID" 2> /dev/null || fail "socat did not start: $(cat "$E2E_TMP/socat.err")"
  sleep 0.1
done
SLAVE=$(readlink -f "$E2E_TMP/board") || fail "socat made no pseudo-terminal"
GAME_LOG=$E2E_TMP/board.log
say() { printf '%s\n' "$1" > "$E2E_TMP/say"; }

DORVANE_OPTIONS="--log-raw board.raw" start_dorvane
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
say 'Hello from the board.\r\n'
wait_screen "Hello from the board."

keys M-b
wait_screen "Esc or Alt-B: live screen"
log_mark
say '\e[2J\e[5;10Hfirst\e[6n\e[6n\e[12;34Hlast\e[6nDONE'
# The raw log takes the board's bytes as dorvane reads them, view or not.
for ((i = 0; i < 100; i++)); do
  grep -qF "DONE" "$E2E_TMP/board.raw" 2> /dev/null && break
  sleep 0.1
done
grep -qF "DONE" "$E2E_TMP/board.raw" || fail "dorvane never read the asks"
assert_log_since_mark ''

keys Escape
wait_screen "lastDONE"
wait_log '\e[12;38R'
type_text "z"
wait_log 'z'
assert_log_since_mark '\e[12;38Rz'
keys M-x
wait_screen "Returning to DOS. . ."
pass
