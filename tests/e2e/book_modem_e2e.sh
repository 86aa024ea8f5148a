#!/usr/bin/env bash
# A board of the book behind a modem, called as a player would, with a
# throwaway HOME and a 26-row pane. The book is written by hand: "Dial" on
# one end of a socat pty pair with modemsim (BUSY, BUSY, CONNECT) on the
# other, its macros in its folder; "Net", a telnet address with a dial string.
# 1. Enter on Dial: the book's dial string and redials reach the modem; the
#    status row names the board.
# 2. The board's ZMODEM download lands in Dial's folder, nowhere else.
# 3. Dial's DORVANE.MAC plays; zaxset (F6, F3) edits that file, and the new
#    macro plays on the way back.
# 4. Alt-G hangs up; Alt-X brings the book back with the call counted.
# 5. Net: told by line when the book opens, and refused at the call (from the
#    book and with --board) without a session.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
command -v socat > /dev/null || fail "socat is not installed"
command -v sz > /dev/null || fail "no sz here: install lrzsz (scripts/packages.sh lists it)"
[[ -x $E2E_BIN/zaxset ]] || fail "no zaxset in $E2E_BIN"

DATA=$E2E_TMP/.local/share/dorvane
BOOK=$DATA/book.ini
FOLDER=$DATA/boards/Dial
MODEM=$E2E_TMP/modem
BOARD_DIR=$E2E_TMP/board
calls_of() { awk -v name="[$1]" '$0 == name {b = 1; next} /^\[/ {b = 0} b && $1 == "calls" {print $3}' "$BOOK"; }
row26() { tmux -L "$E2E_SOCKET" capture-pane -p -t e2e | sed -n 26p; }
# The Nth line of a CR LF file, without its CR.
line_of() { sed -n "$2p" "$1" | tr -d '\r'; }

# The board: asks for a key, sends a file with sz, then plays the game.
mkdir -p "$BOARD_DIR"
perl -e 'srand(3); print map { chr(int(rand(256))) } 1 .. 30000; print "\x18\xff\x11\x13\r\0" x 50' > "$BOARD_DIR/gift.bin"
cat > "$E2E_TMP/board.sh" << EOF
#!/bin/sh
cd "$BOARD_DIR"
printf 'File area: d downloads gift.bin\r\n'
perl -e 'while (sysread(STDIN, \$b, 1)) { last if \$b eq "d" }'
sz -vv gift.bin 2> sz.err
echo "sz status \$?" > sz.status
exec "$E2E_BIN/gamesim" --stdio --tame --log "$GAME_LOG"
EOF
chmod 755 "$E2E_TMP/board.sh"
printf 'BUSY\nBUSY\nCONNECT 2400\n' > "$MODEM.results"
socat "PTY,link=$MODEM,raw,echo=0" "EXEC:$E2E_BIN/modemsim --results $MODEM.results --log $MODEM.log -- $E2E_TMP/board.sh" \
  2> "$MODEM.err" &
E2E_SERVER_PID=$!
for ((i = 0; i < 100; i++)); do
  [[ -e $MODEM ]] && break
  sleep 0.1
done
[[ -e $MODEM ]] || fail "socat made no pty: $(cat "$MODEM.err")"

mkdir -p "$FOLDER"
cat > "$BOOK" << EOF
[Dial]
address = $MODEM
speed = 2400
dial = 5551234
redial = 2
redial-delay = 0

[Net]
address = 127.0.0.1:23
dial = 5551234
EOF
# Line 12 is Ctrl-F2.
{
  for ((k = 1; k <= 11; k++)); do printf ';\r\n'; done
  printf 'hello^M;Ctrl-F2\r\n'
} > "$FOLDER/DORVANE.MAC"

start_shell
tmux -L "$E2E_SOCKET" resize-window -t e2e -x 80 -y 26
type_text "$E2E_BIN/dorvane --book"
keys Enter
wait_screen "Board Book"
wait_screen "book.ini line 8: \"Net\" is on the network: dialing is for a serial modem"

# --- 1. Dialed with the book's keys; the status row names the board ---
keys Enter
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS." 30
wait_screen "File area: d downloads gift.bin"
[[ $(cat "$MODEM.log") == $'ATZ\nATDT5551234\nATDT5551234\nATDT5551234' ]] || fail "the modem saw: $(cat "$MODEM.log")"
wait_screen "Alt-G hang up"
[[ $(row26) == " Dial | "*" 2400 | 0:0"*" | log off | "*"Alt-T files  Alt-G hang up  Alt-X exit" ]] ||
  fail "row 26: $(row26)"
echo "ok: dialed from the book"

# --- 2. The download lands in the board's folder ---
type_text d
wait_screen "ZMODEM: gift.bin, $(stat -c %s "$BOARD_DIR/gift.bin") bytes, ok" 60
cmp -s "$FOLDER/gift.bin" "$BOARD_DIR/gift.bin" || fail "gift.bin is not in the board's folder as sent: $(ls "$FOLDER")"
[[ $(find "$E2E_TMP" -name gift.bin -not -path "$BOARD_DIR/*" | wc -l) == 1 ]] ||
  fail "gift.bin landed elsewhere too: $(find "$E2E_TMP" -name gift.bin)"
grep -qx "sz status 0" "$BOARD_DIR/sz.status" || fail "the board's sz: $(cat "$BOARD_DIR/sz.status" "$BOARD_DIR/sz.err")"
wait_screen "(?=Help)?" 20
echo "ok: download in the board's folder"

# --- 3. The folder's macros, and zaxset on them ---
log_mark
keys C-F2
wait_log 'hello\r'
keys F6
wait_screen "Setup  Dorvane"
keys F3
wait_screen "DORVANE.MAC"
# Shift-F3, then its Ctrl page: Ctrl-F3, line 13.
keys Down Down PageDown Enter
wait_screen "New text:"
type_text "again^M"
keys Enter
keys F10
wait_screen "Macros saved to "
keys Escape
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS." 20
[[ $(line_of "$FOLDER/DORVANE.MAC" 12) == "hello^M;Ctrl-F2" && $(line_of "$FOLDER/DORVANE.MAC" 13) == "again^M;Ctrl-F3" ]] ||
  fail "the folder's DORVANE.MAC is now: $(cat -A "$FOLDER/DORVANE.MAC")"
[[ ! -e $E2E_TMP/DORVANE.MAC ]] || fail "zaxset wrote a DORVANE.MAC where the book was started"
log_mark
keys C-F3
wait_log 'again\r'
[[ $(row26) == " Dial | "* ]] || fail "row 26 after the hand-over: $(row26)"
echo "ok: the folder's macros"

# --- 4. Alt-G, then Alt-X back to the book ---
keys M-g
wait_screen "Hung up: +++ and ATH0 sent to the modem." 20
grep -qx "HUNG UP ATH0" "$MODEM.log" || fail "the modem did not hang up: $(cat "$MODEM.log")"
keys M-x
wait_screen "\"Dial\" was called." 20
[[ $(calls_of Dial) == 1 ]] || fail "the call was not counted: $(cat "$BOOK")"
[[ $(row26) != *"Alt-G hang up"* ]] || fail "the call's status row stayed under the book: $(row26)"
echo "ok: hung up, back in the book"

# --- 5. Dialing on the network: refused, no session ---
keys Down Enter
wait_screen "\"Net\" is on the network: dialing is for a serial modem; it was not called."
[[ $(calls_of Net) =~ ^0?$ && ! -e $DATA/boards/Net ]] || fail "Net was called: $(cat "$BOOK"; ls "$DATA/boards")"
keys Escape
wait_screen 'e2e$'
rc=0
env -u XDG_DATA_HOME HOME="$E2E_TMP" "$E2E_BIN/dorvane" --board net > "$E2E_TMP/net.out" 2> "$E2E_TMP/net.err" < /dev/null ||
  rc=$?
((rc == 1)) || fail "--board net: status $rc"
[[ $(cat "$E2E_TMP/net.err") == 'dorvane: "Net" is on the network: dialing is for a serial modem; it was not called.' ]] ||
  fail "--board net said: $(cat "$E2E_TMP/net.err")"
echo "ok: dialing on the network refused"
pass
