#!/usr/bin/env bash
# dorvane on a board reached by telnet, on 127.0.0.1 only:
# 1. gamesim --listen: an F2 trade as over the modem; gamesim's log holds only
#    data bytes, and gamesim reports what was negotiated (type, window, binary).
# 2. A port that refuses: the general error screen with 152 and the open string.
# 3. busybox telnetd, a server we did not write: its window size is ours, a
#    typed line arrives, and when it hangs up dorvane stays usable and idle.
#    Skipped with a message when busybox has no telnetd (busybox-static).
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# --- 1. F2 over telnet against gamesim ---
start_gamesim_telnet --tame --ansi on --chunk 7
start_dorvane
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
log_mark
keys Enter
wait_log '\r'
wait_screen "(?=Help)?"

trade_with_f2
[[ $got != *" ff "* && $got != *" 0d 00 "* ]] || fail "telnet bytes reached the game:$got"

keys M-x
wait_screen "Returning to DOS. . ."
wait_gamesim_exit
grep -qF 'telnet: terminal type "ANSI", window 80x25, binary in on, binary out on, echo on' "$E2E_TMP/gamesim.out" ||
  fail "gamesim negotiated: $(tail -n 1 "$E2E_TMP/gamesim.out")"

# --- 2. The board refuses: gamesim has gone, so its port does ---
keys C-l
type_text "$E2E_BIN/dorvane 127.0.0.1:$PORT 2400 $E2E_TMP/DORVANE.CFG"
keys Enter
wait_screen "ERROR CODE: 152"
wait_screen "COM127.0.0.1:$PORT:2400,N,8,1,DT"
wait_screen "Returning to DOS. . ."

# --- 3. busybox telnetd ---
if ! busybox telnetd --help > /dev/null 2>&1; then
  echo "SKIP: busybox has no telnetd here (install busybox-static); the real-server run did not happen" >&2
  pass
  exit 0
fi
# busybox starts the login as the connection stands, before our window size
# can have come: the login waits for it (a state, with a deadline). With -K
# what it has not yet sent is dropped once the login ends: the login ends
# on a key the test types after it has seen the last line.
cat > "$E2E_TMP/board.sh" << 'EOF'
#!/bin/sh
i=0
while [ "$(stty size)" = "0 0" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
echo "window: $(stty size)"
printf 'name? '
read name
echo "hello, $name!"
read end
EOF
chmod +x "$E2E_TMP/board.sh"
echo "Welcome to the loopback board" > "$E2E_TMP/issue"
board() { exec busybox telnetd -F -K -p "$PORT" -b 127.0.0.1 -f "$E2E_TMP/issue" -l "$E2E_TMP/board.sh" 2> "$E2E_TMP/telnetd.err"; }
start_listening_server board || fail "busybox telnetd did not start: $(cat "$E2E_TMP/telnetd.err")"

keys C-l
type_text "$E2E_BIN/dorvane telnet://127.0.0.1:$PORT 2400 $E2E_TMP/DORVANE.CFG"
keys Enter
wait_screen "Welcome to the loopback board"
wait_screen "window: 25 80"
wait_screen "name?"
type_text "Ann"
keys Enter
wait_screen "hello, Ann!"
keys Enter

# The board hangs up: dorvane goes idle, not busy, and Alt-X still works.
wait_screen "Connection closed by the remote system."
assert_idle_after_hang_up
keys M-x
wait_screen "Returning to DOS. . ."
pass
