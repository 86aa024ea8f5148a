#!/usr/bin/env bash
# File transfer with lrzsz on the board's side of a pseudo-terminal pair
# (socat's): a ZMODEM download by itself of a file full of awkward bytes; a
# name already taken in the data path; an upload to the board's rz; Esc
# during a paced download; chat that looks like a header; a board that
# repeats its start and never goes on; lrzsz missing on dorvane's side.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
command -v socat > /dev/null || fail "no socat here: install socat"
source "$(dirname "$0")/transfer_lib.sh"

write_board_script
make_awkward_file "$BOARD_DIR/big.bin"
make_awkward_file "$E2E_TMP/up.bin"
echo "the board's own dup.txt" > "$BOARD_DIR/dup.txt"
echo "the one that was here" > "$E2E_TMP/dup.txt"
write_sample_config "$E2E_TMP/DORVANE.CFG"
start_shell

# The board: a pty for dorvane, the script started once dorvane opens it.
connect() {
  board_mode "$1"
  rm -f "$E2E_TMP/line"
  socat PTY,link="$E2E_TMP/line",rawer,wait-slave EXEC:"$E2E_TMP/board.sh" 2> "$E2E_TMP/socat.err" &
  E2E_SERVER_PID=$!
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -e $E2E_TMP/line ]] && break
    sleep 0.1
  done
  [[ -e $E2E_TMP/line ]] || fail "socat made no pty: $(cat "$E2E_TMP/socat.err")"
  keys C-l
  type_text "${2:-}$E2E_BIN/dorvane --log text.log --log-raw raw.log $E2E_TMP/line 57600 $E2E_TMP/DORVANE.CFG"
  keys Enter
  wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
}

leave() {
  keys M-x
  wait_screen 'e2e$'
  stop_server
}

connect send
download_whole_file pty
grep -qx "ZMODEM: big.bin, 1048576 bytes, ok" "$E2E_TMP/text.log" || fail "the text log has no line for big.bin"
! grep -qa $'\x18' "$E2E_TMP/text.log" || fail "transfer bytes reached the text log"
leave

connect dup
download_over_existing_file pty
leave

connect upload
upload_file pty
leave

rm -f "$E2E_TMP/text.log" "$E2E_TMP/big.bin"
connect paced
abort_paced_download pty "$E2E_TMP/text.log"
leave

connect false
wait_screen "false starts done"
screen | grep -qF "chat: **B00 not a header" || fail "chat with **B00 was not shown as it came"
assert_no_child rz
! screen | grep -q "ZMODEM" || fail "a false start opened a transfer"
back_at_the_game
leave

connect repeat
wait_screen "ZMODEM download" 20
keys Escape
wait_screen "ZMODEM: no file, aborted" 20
assert_no_child rz
type_text k
wait_screen "got the key"
back_at_the_game
leave

# rz not on dorvane's PATH: one message, and the board's sz is cancelled.
connect send "PATH=/nowhere "
wait_screen "File transfer needs lrzsz: no rz on the PATH" 20
wait_file_text "$BOARD_DIR/sz.status" "sz status"
wait_screen "after the transfer"
back_at_the_game
leave
pass
