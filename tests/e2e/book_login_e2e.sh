#!/usr/bin/env bash
# A book entry's login script against a login of ours behind inetutils
# telnetd (a server we did not write, on 127.0.0.1 through socat):
# 1. the name, then the password from a command (printf), and the password
#    in no argument, environment, file or log;
# 2. a wrong password: the board's answer stops the script with a message,
#    and the session goes on;
# 3. a text that never comes: the time limit's message, the session usable;
# 4. a password asked at the call, not shown.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

TELNETD=/usr/sbin/telnetd
[[ -x $TELNETD ]] || fail "no $TELNETD here: install inetutils-telnetd (scripts/packages.sh lists it)"
command -v socat > /dev/null || fail "no socat here: install socat"

cat > "$E2E_TMP/login.sh" << 'EOF2'
#!/bin/sh
printf 'Your name? '
read name
printf 'Password: '
stty -echo
read pw
stty echo
echo
if [ "$name" = zed ] && [ "$pw" = s3cret-pw ]; then
  echo "Welcome, $name."
  printf 'Command (?=Help)? '
else
  echo "Login incorrect"
fi
while read line; do echo "you typed: $line"; done
EOF2
chmod 755 "$E2E_TMP/login.sh"
board() {
  exec socat "TCP-LISTEN:$PORT,bind=127.0.0.1,reuseaddr,fork" \
    "EXEC:$TELNETD -h -E $E2E_TMP/login.sh,nofork" 2> "$E2E_TMP/socat.err"
}
start_listening_server board || fail "socat did not listen: $(cat "$E2E_TMP/socat.err")"

DATA=$E2E_TMP/.local/share/dorvane
mkdir -p "$DATA"
entry() {
  printf '[%s]\naddress = telnet://127.0.0.1:%s\nuser = zed\npassword = %s\nlogs = on\n' "$1" "$PORT" "$2"
  printf 'login = 20 | name? | %%u\\r\nlogin = 20 | Password: | %%p\\r\nlogin = %s | %s | | Login incorrect\n' "$3" "$4"
}
{
  entry Right "command printf s3cret-pw" 20 "(?=Help)?"
  entry Wrong "command printf wrong" 20 "(?=Help)?"
  entry Slow "command printf s3cret-pw" 2 "Passphrase:"
  entry Asked "ask" 20 "(?=Help)?"
} > "$DATA/book.ini"

call() {
  keys C-l
  type_text "$E2E_BIN/dorvane --board $1"
  keys Enter
}
leave() {
  keys M-x
  wait_screen 'e2e$'
}

start_shell
call Right
wait_screen "Welcome, zed."
wait_screen "Command (?=Help)?"
# While the session runs: its arguments and environment hold no password.
book_pid=$(dorvane_pid) || fail "dorvane is not running"
session_pid=$(pgrep -P "$book_pid" -x dorvane) || fail "the session is not the book's child"
for pid in "$book_pid" "$session_pid"; do
  ! tr '\0' '\n' < "/proc/$pid/cmdline" | grep -q s3cret || fail "the password is in the arguments of $pid"
  ! tr '\0' '\n' < "/proc/$pid/environ" | grep -q s3cret || fail "the password is in the environment of $pid"
done
tr '\0' ' ' < "/proc/$session_pid/cmdline" | grep -q -- "--login-script LOGIN.SCR --password-fd 3 -- telnet://" ||
  fail "the session's arguments: $(tr '\0' ' ' < "/proc/$session_pid/cmdline")"
type_text "hello"
keys Enter
wait_screen "you typed: hello"
leave
[[ -s $DATA/boards/Right/DORVANE.LOG ]] || fail "logs = on wrote no log"
# The book names the command (here printf with its word), never its output.
! grep -rq --exclude=book.ini s3cret "$DATA" || fail "the password is in a file: $(grep -rl --exclude=book.ini s3cret "$DATA")"
grep -q "20 | name? | zed\\\\r" "$DATA/boards/Right/LOGIN.SCR" || fail "LOGIN.SCR: $(cat "$DATA/boards/Right/LOGIN.SCR")"

call Wrong
wait_screen "Login incorrect"
wait_screen 'login step 3: the board said "Login incorrect"; the login stopped there.'
type_text "still here"
keys Enter
wait_screen "you typed: still here"
leave

call Slow
wait_screen "Welcome, zed."
wait_screen 'login step 3: no "Passphrase:" within 2 s; the rest of the login is yours.' 20
type_text "mine now"
keys Enter
wait_screen "you typed: mine now"
leave

call Asked
wait_screen "Password for Asked (not shown"
type_text "s3cret-pw"
keys Enter
wait_screen "Command (?=Help)?"
wait_screen "Welcome, zed."
leave
asked_line=$(tmux -L "$E2E_SOCKET" capture-pane -p -S -500 -t e2e | grep "Password for Asked" || true)
[[ -n $asked_line && $asked_line != *s3cret* ]] || fail "the asked password was shown: $asked_line"
[[ $(grep -c '^calls = 1$' "$DATA/book.ini") == 4 ]] || fail "not every call was counted: $(cat "$DATA/book.ini")"
pass
