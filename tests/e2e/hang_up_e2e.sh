#!/usr/bin/env bash
# The board goes away while F2 haggles. gamesim stops answering once it has
# asked for an offer, dorvane bids and waits for the answer, and gamesim is
# killed. With no key typed, dorvane says "Connection closed by the remote
# system." once, stays usable (Alt-H), is not busy, and ends normally on
# Alt-X with the terminal back in its normal mode.
# 1. gamesim --pty, started as demo.sh starts it.
# 2. gamesim --listen, over telnet.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

has_mode() { tr ' ;' '\n\n' < "$1" | grep -qx -- "$2"; }

# dorvane at the game's command prompt: F2, the board killed in the haggle.
hang_up_while_haggling() {
  local kind=$1 n
  board_killed_while_haggling "$GAMESIM_PID" "$kind"
  wait "$GAMESIM_PID" 2> /dev/null || true
  GAMESIM_PID=
  assert_idle_after_hang_up
  keys M-x
  wait_screen "Returning to DOS. . ."
  wait_screen 'e2e$'
  type_text "echo \"status=\$?\"; stty -a > $E2E_TMP/$kind.stty"
  keys Enter
  wait_screen "status=0"
  for ((n = 0; n < 100; n++)); do
    [[ -s $E2E_TMP/$kind.stty ]] && break
    sleep 0.1
  done
  has_mode "$E2E_TMP/$kind.stty" echo && has_mode "$E2E_TMP/$kind.stty" icanon ||
    fail "$kind: terminal left in raw mode: $(tr '\n' ' ' < "$E2E_TMP/$kind.stty")"
  echo "ok: $kind"
}

# --- 1. The pseudo-terminal ---
start_at_command_prompt --tame --freeze-after "Your offer ["
hang_up_while_haggling pty

# --- 2. Telnet ---
start_gamesim_telnet --tame --freeze-after "Your offer ["
keys C-l
type_text "$E2E_BIN/dorvane $SLAVE 2400 $E2E_TMP/DORVANE.CFG"
keys Enter
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
keys Enter
wait_screen "(?=Help)?"
hang_up_while_haggling telnet
pass
