#!/usr/bin/env bash
# dorvane on a board behind inetutils telnetd, a server we did not write,
# started here on 127.0.0.1 (socat accepts, telnetd runs a login script of
# ours in place of login):
# 1. the terminal type, window and line speed the login sees, the speed being
#    the command line's;
# 2. Ctrl-C typed to the board: its line discipline flushes and telnetd sends
#    a SYNCH (IAC DM as urgent data), of which nothing is drawn;
# 3. gamesim --stdio as the board's game on telnetd's terminal: F2, F1;
# 4. a logon that asks for the cursor position: the board gets the report
#    and then the key typed, nothing between them;
# 5. F4 through zaxcon back to dorvane on the same connection, and F5 showing
#    what was downloaded;
# 6. the board's game killed while F2 haggles: told once, with no key typed.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

TELNETD=/usr/sbin/telnetd
[[ -x $TELNETD ]] || fail "no $TELNETD here: install inetutils-telnetd (scripts/packages.sh lists it)"
command -v socat > /dev/null || fail "no socat here: install socat"
[[ -x $E2E_BIN/zaxcon ]] || fail "no zaxcon in $E2E_BIN"

# What the board runs for every login, by the mode the test writes first.
# Every login is counted, so a second connection would show. telnetd drops
# what it has not yet sent once the login ends: a login that ends by itself
# waits for a key the test types once it has seen the last line.
cat > "$E2E_TMP/login.sh" << EOF
#!/bin/sh
echo x >> "$E2E_TMP/logins"
# telnetd goes on setting the terminal's modes (echo, line at a time) as its
# negotiation ends, which on a loaded machine is after the login started: a
# login that sets modes of its own waits for the player's first key, which
# the client sends after its answers to that negotiation.
case \$(cat "$E2E_TMP/mode") in
  game | frozen | report) printf 'press Enter: '; read go ;;
esac
case \$(cat "$E2E_TMP/mode") in
  hello)
    # The window comes by its own negotiation: wait for it, not for a time.
    i=0
    while [ "\$(stty size)" = "0 0" ] && [ \$i -lt 100 ]; do sleep 0.1; i=\$((i + 1)); done
    echo "term=\$TERM window=\$(stty size) speed=\$(stty speed)"
    printf 'name? '
    read name
    echo "hello, \$name!"
    read end ;;
  synch)
    trap 'echo "interrupted, window \$(stty size)"; read end; exit 0' INT
    echo "press Ctrl-C"
    read line
    echo "no interrupt: \$line" ;;
  game)
    exec "$E2E_BIN/gamesim" --stdio --tame --ansi on --chunk 200 --page-lines 50 --log "$GAME_LOG" ;;
  frozen)
    echo \$\$ > "$E2E_TMP/game.pid"
    exec "$E2E_BIN/gamesim" --stdio --tame --freeze-after "Your offer [" --log "$GAME_LOG" ;;
  report)
    stty raw -echo
    printf 'where? \033[6n'
    report=
    while :; do
      b=\$(dd bs=1 count=1 2> /dev/null | od -An -tx1 | tr -d ' ')
      report="\$report \$b"
      [ "\$b" = 52 ] && break
    done
    next=\$(dd bs=1 count=1 2> /dev/null | od -An -tx1 | tr -d ' ')
    stty sane
    echo
    echo "report:\$report next: \$next"
    read end ;;
esac
EOF
chmod 755 "$E2E_TMP/login.sh"
board_mode() { echo "$1" > "$E2E_TMP/mode"; }
logins() { wc -l < "$E2E_TMP/logins"; }
: > "$E2E_TMP/logins"

board() {
  exec socat "TCP-LISTEN:$PORT,bind=127.0.0.1,reuseaddr,fork" \
    "EXEC:$TELNETD -h -E $E2E_TMP/login.sh,nofork" 2> "$E2E_TMP/socat.err"
}
start_listening_server board || fail "socat did not listen: $(cat "$E2E_TMP/socat.err")"
SLAVE=telnet://127.0.0.1:$PORT

run_dorvane() {
  keys C-l
  type_text "$E2E_BIN/dorvane $SLAVE $1 $E2E_TMP/DORVANE.CFG"
  keys Enter
}
# The login's first key, before the game or the mode that needs raw keys.
past_login() {
  wait_screen "press Enter:"
  keys Enter
}

# --- 1. What the login sees ---
board_mode hello
start_shell
write_sample_config "$E2E_TMP/DORVANE.CFG"
run_dorvane 57600
wait_screen "term=ansi window=25 80 speed=57600"
wait_screen "name?"
type_text "Ann"
keys Enter
wait_screen "hello, Ann!"
keys Enter
wait_screen "Connection closed by the remote system."
keys M-x
wait_screen "Returning to DOS. . ."
wait_screen 'e2e$'

# --- 2. A SYNCH from telnetd ---
board_mode synch
run_dorvane 2400
wait_screen "press Ctrl-C"
keys C-c
wait_screen "interrupted, window 25 80"
keys Enter
wait_screen "Connection closed by the remote system."
# The board's own echo of Ctrl-C is "^C"; the DM is nothing, drawn or typed.
rows=$(screen | sed -n '/press Ctrl-C/,/interrupted/p')
[[ $rows == $'press Ctrl-C\n^Cinterrupted, window 25 80' ]] || fail "around the SYNCH the screen shows: $rows"
keys M-x
wait_screen 'e2e$'

# --- 3. The game on telnetd's terminal: F2; F1 ---
board_mode game
run_dorvane 2400
past_login
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
wait_screen "(?=Help)?"
trade_with_f2
[[ $got != *" ff "* && $got != *" 0d 00 "* ]] || fail "telnet bytes reached the game:$got"
keys M-x
wait_screen "Returning to DOS. . ."
wait_screen 'e2e$'

before=$(logins)
run_dorvane 2400
past_login
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
wait_screen "(?=Help)?"
log_mark
start_trade_run 1 2 2
wait_log '\r1\rCNQD' 30
wait_screen "<Re-Display>"
[[ $(log_since_mark) == *"$(hex_of '\r2\rPT')"* ]] || fail "F1 did not trade in sector 2:$(log_since_mark)"

keys M-x
wait_screen "Returning to DOS. . ."
wait_screen 'e2e$'

# --- 4. The cursor position report ---
board_mode report
run_dorvane 2400
past_login
wait_screen "where?"
type_text "x"
wait_screen "report:"
line=$(screen | grep "report:")
[[ $line =~ ^report:\ 1b\ 5b(\ 3[0-9])+\ 3b(\ 3[0-9])+\ 52\ next:\ 78$ ]] ||
  fail "the board read: $line"
keys M-x
wait_screen "Returning to DOS. . ."
wait_screen 'e2e$'

# --- 5. F4 through zaxcon and back, then F5 on what was downloaded ---
# (telnetd's terminal ends lines CR CR LF: zaxcon must read them.)
board_mode game
before=$(logins)
run_dorvane 2400
past_login
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
wait_screen "(?=Help)?"
keys F4
wait_screen "Sector Information Filename:"
type_text "beta"
keys Enter
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS." 60
[[ -f $E2E_TMP/BETA.ZAX && $(stat -c %s "$E2E_TMP/BETA.ZAX") == 147000 ]] || fail "no BETA.ZAX of 1000 records"
show_sector beta 1
wait_screen "Fuel Ore: B"
wait_screen "Warps Lead To : "
type_text "0"
keys Enter
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
log_mark
keys D
wait_log 'D'
wait_screen "<Re-Display>"
[[ $(logins) == $((before + 1)) ]] || fail "the board saw $(($(logins) - before)) logins for one session"
keys M-x
wait_screen "Returning to DOS. . ."
wait_screen 'e2e$'

# --- 6. The board's game killed while F2 haggles: told once, no key typed ---
# The game stops answering once it has asked for an offer; dorvane bids, and
# the game is killed while dorvane waits for the answer; telnetd then ends
# the connection.
board_mode frozen
: > "$E2E_TMP/game.pid"
run_dorvane 2400
past_login
wait_screen "(?=Help)?"
board_killed_while_haggling "$(cat "$E2E_TMP/game.pid")"
keys M-x
wait_screen "Returning to DOS. . ."
wait_screen 'e2e$'

pass
