#!/usr/bin/env bash
# dorvane on a board behind inetutils telnetd (through socat, on 127.0.0.1
# only), a server we did not write, which names the terminal from our
# terminal type:
# 1. The board's shell gets TERM=ansi.
# 2. A cursor position request gets ESC [ row ; column R and nothing more:
#    the next byte the board reads is the key typed after it.
# 3. What tput writes for TERM=ansi (insert and delete line and character,
#    erase character, repeat, column and row address, erase to the start of
#    the line) is drawn as that terminal type means it.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
[[ -x /usr/sbin/telnetd ]] || fail "inetutils telnetd is not installed (inetutils-telnetd)"
command -v socat > /dev/null || fail "socat is not installed"

cat > "$E2E_TMP/board.sh" << 'BOARD'
#!/bin/bash
stty raw -echo
printf 'TERM=%s\r\n' "$TERM"
printf '\033[6n'
IFS= read -r -d R answer
printf 'report:%s\r\n' "$(printf '%s' "$answer" | od -An -tx1 | tr -s ' \n' '  ')"
printf 'press x: '
next=$(dd bs=1 count=1 2> /dev/null | od -An -tx1 | tr -d ' \n')
printf 'next byte:%s\r\n' "$next"
tput cup 9 0
printf 'row 1 of the board\r\nrow 2 of the board\r\nrow 3 of the board\r\nrow 4 of the board'
tput cup 10 0; tput il1
tput cup 12 0; tput dl1
tput cup 9 4; tput ich 3
tput cup 11 0; tput dch 4
tput cup 12 4; tput ech 2
tput cup 13 0; tput rep 61 10
tput hpa 30; printf '|'
tput cup 9 2; tput el1
tput vpa 19; tput hpa 0; printf 'drawn'
sleep 60
BOARD
chmod +x "$E2E_TMP/board.sh"

board() {
  exec socat TCP-LISTEN:"$PORT",bind=127.0.0.1,reuseaddr EXEC:"/usr/sbin/telnetd -h -E $E2E_TMP/board.sh",nofork \
    2> "$E2E_TMP/socat.err"
}
start_listening_server board || "socat did not listen: $(cat "$E2E_TMP/socat.err")"

write_sample_config "$E2E_TMP/DORVANE.CFG"
start_shell
type_text "$E2E_BIN/dorvane telnet://127.0.0.1:$PORT 2400 $E2E_TMP/DORVANE.CFG"
keys Enter
wait_screen "TERM=ansi"
wait_screen "press x:"
screen | grep -qE '^report: 1b 5b 3[0-9] 3[0-9] 3b 3[0-9] 3[0-9] *$' || fail "the report was not ESC [ rr ; cc R"
keys x
wait_screen "next byte:"
screen | grep -qx 'press x: next byte:78' || fail "something came between the report and the key typed after it"

wait_screen "drawn"
expected=$'       1 of the board\n\n2 of the board\nrow   of the board\n==========                    |'
[[ $(screen | sed -n '10,14p') == "$expected" ]] || fail "rows 10 to 14 are not as the board drew them"
stop_server
pass
