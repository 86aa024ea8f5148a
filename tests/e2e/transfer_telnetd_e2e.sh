#!/usr/bin/env bash
# File transfer through inetutils telnetd (behind socat on 127.0.0.1, our
# board script in place of login): a ZMODEM download of a file full of
# awkward bytes (IAC, CR NUL, XON/XOFF, NUL) while telnetd has switched
# binary off after the logon, an upload to the board's rz, and Esc during a
# paced download.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
TELNETD=/usr/sbin/telnetd
[[ -x $TELNETD ]] || fail "no $TELNETD here: install inetutils-telnetd (scripts/packages.sh lists it)"
command -v socat > /dev/null || fail "no socat here: install socat"
source "$(dirname "$0")/transfer_lib.sh"

write_board_script
make_awkward_file "$BOARD_DIR/big.bin"
make_awkward_file "$E2E_TMP/up.bin"
write_sample_config "$E2E_TMP/DORVANE.CFG"

board() {
  exec socat "TCP-LISTEN:$PORT,bind=127.0.0.1,reuseaddr,fork" \
    "EXEC:$TELNETD -h -E $E2E_TMP/board.sh,nofork" 2> "$E2E_TMP/socat.err"
}
start_listening_server board || fail "socat did not listen: $(cat "$E2E_TMP/socat.err")"
start_shell

connect() {
  board_mode "$1"
  keys C-l
  type_text "$E2E_BIN/dorvane --log text.log telnet://127.0.0.1:$PORT 57600 $E2E_TMP/DORVANE.CFG"
  keys Enter
  # The board's waiting rz may ask for the files before the main screen is seen.
  [[ $1 == upload ]] || wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
}
leave() {
  keys M-x
  wait_screen 'e2e$'
}

connect send
download_whole_file telnetd
leave

connect upload
upload_file telnetd
leave

rm -f "$E2E_TMP/text.log" "$E2E_TMP/big.bin"
connect paced
abort_paced_download telnetd "$E2E_TMP/text.log"
leave
pass
