#!/usr/bin/env bash
# Dialing through a modem: modemsim, our Hayes stand-in, on one end of a
# socat pseudo-terminal pair, gamesim behind its calls.
# 1. The stand-in answers as a modem does by ppp's chat: BUSY aborts, CONNECT connects.
# 2. dorvane --dial: BUSY, BUSY, CONNECT 57600; the tries stay in the scrollback, the game is
#    reached; Alt-G hangs up with +++ and ATH0 (a pty has no DTR), and the modem takes commands again.
# 3. Esc while waiting to redial: dialing abandoned, the terminal usable on the modem.
# 4. --dial with a board on the network is refused before anything starts.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
command -v socat > /dev/null || fail "socat is not installed"
command -v chat > /dev/null || fail "chat (Debian's ppp) is not installed"
MODEM_PIDS=()
trap 'rc=$?; for p in "${MODEM_PIDS[@]}"; do kill "$p" 2> /dev/null || true; done; e2e_cleanup "$rc"' EXIT

# A modem on a new pty pair: MODEM is its line, $1 the results (one a line),
# the rest the board program. Its log of commands is $MODEM.log.
start_modem() {
  local results=$1 i
  shift
  MODEM=$E2E_TMP/modem${#MODEM_PIDS[@]}
  printf '%b' "$results" > "$MODEM.results"
  local command="$E2E_BIN/modemsim --results $MODEM.results --log $MODEM.log"
  (($# > 0)) && command+=" -- $*"
  socat "PTY,link=$MODEM,raw,echo=0" "EXEC:$command" 2> "$MODEM.err" &
  MODEM_PIDS+=($!)
  for ((i = 0; i < 100; i++)); do
    [[ -e $MODEM ]] && return 0
    sleep 0.1
  done
  fail "socat made no pty: $(cat "$MODEM.err")"
}

# --- 1. chat agrees with the stand-in ---
start_modem 'BUSY\nCONNECT 57600\n'
rc=0
chat -v ABORT BUSY '' ATZ OK ATDT123 CONNECT '' < "$MODEM" > "$MODEM" 2> "$E2E_TMP/chat1.err" || rc=$?
((rc == 4)) || fail "chat should have aborted on BUSY (status 4), status $rc: $(cat "$E2E_TMP/chat1.err")"
rc=0
chat -v ABORT BUSY '' ATZ OK ATDT123 CONNECT '' < "$MODEM" > "$MODEM" 2> "$E2E_TMP/chat2.err" || rc=$?
((rc == 0)) || fail "chat should have connected, status $rc: $(cat "$E2E_TMP/chat2.err")"
[[ $(cat "$MODEM.log") == $'ATZ\nATDT123\nATZ\nATDT123' ]] || fail "the modem saw: $(cat "$MODEM.log")"
echo "ok: chat"

# --- 2. BUSY, BUSY, CONNECT ---
start_modem 'BUSY\nBUSY\nCONNECT 57600\n' "$E2E_BIN/gamesim" --stdio --tame --log "$GAME_LOG"
write_sample_config "$E2E_TMP/DORVANE.CFG"
start_shell
type_text "$E2E_BIN/dorvane --dial 5551234 --redial 4 --redial-delay 0 $MODEM 2400 $E2E_TMP/DORVANE.CFG"
keys Enter
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
wait_screen "CONNECT 57600"
[[ $(cat "$MODEM.log") == $'ATZ\nATDT5551234\nATDT5551234\nATDT5551234' ]] || fail "the modem saw: $(cat "$MODEM.log")"
# The board's greeting came right behind CONNECT and is shown, not lost.
wait_screen "Welcome aboard, Captain."
keys M-b
wait_screen "Dialing 5551234, try 2 of 5: BUSY"
screen | grep -qF "Dialing 5551234, try 3 of 5: CONNECT 57600" || fail "the third try is not in the scrollback"
keys Escape
wait_screen_gone "Dialing 5551234, try 2 of 5"
log_mark
keys Enter
wait_log '\r'
wait_screen "(?=Help)?"
echo "ok: dialed"
keys M-g
wait_screen "Hung up: +++ and ATH0 sent to the modem."
grep -qx "HUNG UP ATH0" "$MODEM.log" || fail "the modem did not hang up: $(cat "$MODEM.log")"
type_text "ATI4"
keys Enter
for ((i = 0; i < 100; i++)); do
  grep -qx ATI4 "$MODEM.log" && break
  sleep 0.1
done
[[ $(tail -n 4 "$MODEM.log") == $'+++\nATH0\nHUNG UP ATH0\nATI4' ]] || fail "the modem saw: $(cat "$MODEM.log")"
keys M-x
wait_screen 'e2e$'
echo "ok: hung up"

# --- 3. Esc abandons; the modem is still there to type to ---
start_modem 'NO CARRIER\n'
keys C-l
type_text "$E2E_BIN/dorvane --modem-init AT\\&F --dial 5551234 --redial 3 --redial-delay 600 $MODEM 2400 $E2E_TMP/DORVANE.CFG"
keys Enter
wait_screen "Dialing 5551234, try 1 of 4: NO CARRIER"
wait_screen "Redialing in 600 seconds; Esc abandons."
keys Escape
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
wait_screen "Dialing abandoned."
type_text "ATI4"
keys Enter
wait_screen "ATI4"
for ((i = 0; i < 100; i++)); do
  grep -qx ATI4 "$MODEM.log" && break
  sleep 0.1
done
[[ $(cat "$MODEM.log") == $'AT&F\nATDT5551234\nATI4' ]] || fail "the modem saw: $(cat "$MODEM.log")"
keys M-x
wait_screen 'e2e$'
echo "ok: abandoned"

# --- 4. No modem on the network ---
rc=0
"$E2E_BIN/dorvane" --dial 5551234 127.0.0.1:23 2400 > "$E2E_TMP/net.out" 2> "$E2E_TMP/net.err" < /dev/null || rc=$?
((rc == 2)) || fail "--dial on telnet: status $rc"
grep -qF -- "--dial is for a modem on a serial line; 127.0.0.1:23 is a board on the network" "$E2E_TMP/net.err" ||
  fail "--dial on telnet said: $(cat "$E2E_TMP/net.err")"
echo "ok: refused on the network"
pass
