#!/usr/bin/env bash
# File transfer with lrzsz on the board's side of a pseudo-terminal pair
# (socat's): a ZMODEM download by itself of a file full of awkward bytes,
# and picocom's rz receiving the same from the same sz; one begun under the
# Alt-B view; a name already taken in the data path; an upload to the
# board's rz; Esc during a paced download; chat that looks like a header; a
# board that repeats its start and never goes on, with Esc and left alone;
# Alt-T with YMODEM both ways and XMODEM; lrzsz missing on dorvane's side; a
# data path that is not there.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
command -v socat > /dev/null || fail "no socat here: install socat"
command -v picocom > /dev/null || fail "no picocom here: install picocom (scripts/packages.sh lists it)"
source "$(dirname "$0")/transfer_lib.sh"

write_board_script
make_awkward_file "$BOARD_DIR/big.bin"
make_awkward_file "$E2E_TMP/up.bin"
echo "the board's own dup.txt" > "$BOARD_DIR/dup.txt"
echo "the one that was here" > "$E2E_TMP/dup.txt"
write_sample_config "$E2E_TMP/DORVANE.CFG"
start_shell

# The board: a pty for the terminal, the script started once it opens it.
open_line() {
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
}

connect() {
  local config=${3:-$E2E_TMP/DORVANE.CFG}
  open_line "$1"
  keys C-l
  type_text "${2:-}$E2E_BIN/dorvane --log text.log --log-raw raw.log $E2E_TMP/line 57600 $config"
  keys Enter
  # The board's waiting rz may ask for the files before the main screen is seen.
  [[ $1 == upload ]] || wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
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

# picocom, running rz on its key, receives the same file from the same sz.
rm -f "$BOARD_DIR/sz.status"
mkdir -p "$E2E_TMP/picocom"
open_line send
keys C-l
type_text "cd picocom && picocom -b 57600 --receive-cmd 'rz -vv -E' $E2E_TMP/line; cd ..; echo picocom-\$((1 + 1))"
keys Enter
wait_screen "Terminal ready"
wait_screen "sending big.bin"
keys C-a C-r
wait_screen "*** file:"
keys Enter
wait_file_text "$BOARD_DIR/sz.status" "sz status 0"
wait_screen "after the transfer"
[[ $(sha_of "$E2E_TMP/picocom/big.bin") == $(sha_of "$E2E_TMP/big.bin") ]] || fail "picocom's rz and dorvane received different files"
keys C-a C-x
# picocom flushes what was typed as it leaves: the shell's own word tells it has gone.
wait_screen "picocom-2"
stop_server

# A board's sz that begins under the Alt-B view closes it and is received.
rm -f "$E2E_TMP/big.bin" "$E2E_TMP/go"
connect viewed
wait_screen "waiting to send"
keys M-b
wait_screen "Esc or Alt-B: live screen"
touch "$E2E_TMP/go"
wait_screen "ZMODEM: big.bin, 1048576 bytes, ok" 60
[[ $(sha_of "$E2E_TMP/big.bin") == $(sha_of "$BOARD_DIR/big.bin") ]] || fail "big.bin sent under the view arrived changed"
! screen | grep -qF "Esc or Alt-B: live screen" || fail "the view is still open after the transfer"
wait_screen "after the transfer"
back_at_the_game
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
# Left alone, the box goes once the board has been quiet a while, rz with it.
connect repeat
wait_screen "ZMODEM download" 20
wait_screen "ZMODEM: no file, the board stopped sending" 60
! screen | grep -qF "Esc or Alt-X aborts" || fail "the box stayed after the transfer was given up"
assert_no_child rz
type_text k
wait_screen "got the key"
back_at_the_game
leave

# Alt-T by hand: YMODEM down and up, XMODEM down under the name asked for.
alt_t() {
  keys M-t
  wait_screen "D)ownload   U)pload"
  type_text "$1"
  wait_screen "Z)MODEM   Y)MODEM   X)MODEM"
  type_text "$2"
}
rm -f "$E2E_TMP/big.bin"
connect ysend
wait_screen "start your download"
alt_t d y
wait_screen "YMODEM: big.bin, 1048576 bytes, ok" 60
[[ $(sha_of "$E2E_TMP/big.bin") == $(sha_of "$BOARD_DIR/big.bin") ]] || fail "YMODEM: big.bin arrived changed"
wait_screen "after the transfer"
back_at_the_game
leave

head -c 1000 "$BOARD_DIR/big.bin" > "$BOARD_DIR/small.bin"
connect xsend
wait_screen "start your download"
alt_t d x
wait_screen "Receive as:"
type_text "got.bin"
keys Enter
wait_screen "XMODEM: got.bin, 1024 bytes, ok" 60
# XMODEM sends whole blocks: the file, then padding to 1024.
cmp -s -n 1000 "$E2E_TMP/got.bin" "$BOARD_DIR/small.bin" || fail "XMODEM: got.bin does not begin with small.bin"
wait_screen "after the transfer"
back_at_the_game
leave

rm -f "$BOARD_DIR/up.bin"
connect yreceive
wait_screen "start your upload"
alt_t u y
wait_screen "Files to send:"
type_text "up.bin"
keys Enter
wait_screen "YMODEM: up.bin, 1048576 bytes, ok" 60
wait_file_text "$BOARD_DIR/rz.status" "rz status 0"
[[ $(sha_of "$BOARD_DIR/up.bin") == $(sha_of "$E2E_TMP/up.bin") ]] || fail "YMODEM: up.bin arrived changed"
back_at_the_game
leave

# rz not on dorvane's PATH: one message, and the board's sz is cancelled.
rm -f "$BOARD_DIR/sz.status"
connect send "PATH=/nowhere "
wait_screen "File transfer needs lrzsz: no rz on the PATH" 20
wait_file_text "$BOARD_DIR/sz.status" "sz status"
wait_screen "after the transfer"
back_at_the_game
leave
# A data path that is not there: said once, the board's sz cancelled.
sed '1s|^[^;]*|/nonexistent/|' "$E2E_TMP/DORVANE.CFG" > "$E2E_TMP/NOWHERE.CFG"
rm -f "$BOARD_DIR/sz.status"
connect send "" "$E2E_TMP/NOWHERE.CFG"
wait_screen "ZMODEM: cannot receive into /nonexistent/: " 20
wait_file_text "$BOARD_DIR/sz.status" "sz status"
wait_screen "after the transfer"
back_at_the_game
leave
pass
