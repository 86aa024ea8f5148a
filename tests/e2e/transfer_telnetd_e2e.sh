#!/usr/bin/env bash
# File transfer through inetutils telnetd (behind socat on 127.0.0.1, our
# board script in place of login): a ZMODEM download of a file full of
# awkward bytes (IAC, CR NUL, XON/XOFF, NUL) while telnetd has switched its
# BINARY off after the logon, an upload to the board's rz, and Esc during a
# paced download. Then both again through a relay that has dorvane's BINARY
# switched off too, as a board could, where telnetd reads CR LF as CR, and a
# YMODEM upload there refused.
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

# telnetd goes on setting the terminal's modes (echo, line at a time) as its
# negotiation ends, which on a loaded machine is after the login started;
# lrzsz and the game set modes of their own, so the login first waits for
# the player's first key, which dorvane sends after its answers to that
# negotiation.
cat > "$E2E_TMP/login.sh" << EOF
#!/bin/sh
printf 'press Enter: '
read go
exec "$E2E_TMP/board.sh"
EOF
chmod 755 "$E2E_TMP/login.sh"
board() {
  exec socat "TCP-LISTEN:$PORT,bind=127.0.0.1,reuseaddr,fork" \
    "EXEC:$TELNETD -h -E $E2E_TMP/login.sh,nofork" 2> "$E2E_TMP/socat.err"
}
start_listening_server board || fail "socat did not listen: $(cat "$E2E_TMP/socat.err")"
start_shell

connect() {
  board_mode "$1"
  keys C-l
  type_text "$E2E_BIN/dorvane --log text.log telnet://127.0.0.1:${2:-$PORT} 57600 $E2E_TMP/DORVANE.CFG"
  keys Enter
  wait_screen "press Enter:"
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

# The relay: a port of its own, retried on a clash like the board's.
RELAY_PID=
trap 'rc=$?; [[ -z $RELAY_PID ]] || kill "$RELAY_PID" 2> /dev/null; e2e_cleanup "$rc"' EXIT
for ((try = 0; try < 10; try++)); do
  RELAY_PORT=$(random_port)
  "$(dirname "$0")/binary_off_relay.pl" "$RELAY_PORT" "$PORT" "$E2E_TMP/from_board" "$E2E_TMP/from_terminal" \
    2> "$E2E_TMP/relay.err" &
  RELAY_PID=$!
  for ((i = 0; i < 50; i++)); do
    listening_on "$RELAY_PORT" "$RELAY_PID" && break 2
    kill -0 "$RELAY_PID" 2> /dev/null || break
    sleep 0.1
  done
  kill "$RELAY_PID" 2> /dev/null || true
  RELAY_PID=
done
[[ -n $RELAY_PID ]] || fail "the relay did not listen: $(cat "$E2E_TMP/relay.err")"
# The file holds the bytes given in hex, not behind an IAC (a doubled IAC is a data byte).
holds() {
  perl -e 'open(my $f, "<:raw", $ARGV[0]) or exit 1; local $/; my $want = pack("H*", $ARGV[1]);
    exit(<$f> =~ /(?<!\xff)\Q$want\E/ ? 0 : 1)' "$1" "$2"
}

rm -f "$E2E_TMP/big.bin"
connect send "$RELAY_PORT"
download_whole_file "telnetd, no BINARY either way"
leave
rm -f "$BOARD_DIR/up.bin"
connect upload "$RELAY_PORT"
upload_file "telnetd, no BINARY either way"
leave
# YMODEM cannot escape what telnetd would change: refused before the names.
connect yreceive "$RELAY_PORT"
wait_screen "start your upload"
keys M-t
wait_screen "File transfer:"
keys U
wait_screen "Upload with:"
keys Y
wait_screen "YMODEM: nothing sent: telnet without BINARY would change the file; use ZMODEM"
leave
# What went between: telnetd's WONT BINARY, dorvane's own when told DONT,
# and its CR NUL for a CR alone from then on.
holds "$E2E_TMP/from_board" fffc00 || fail "telnetd never said WONT BINARY"
holds "$E2E_TMP/from_terminal" fffc00 || fail "dorvane never said WONT BINARY"
holds "$E2E_TMP/from_terminal" 0d00 || fail "dorvane sent no CR NUL without its BINARY"
pass
