#!/usr/bin/env bash
# dorvane on a board reached over SSH: a real OpenSSH server on 127.0.0.1,
# started here as the user running the test, with throwaway host and user
# keys, and the system's ssh client run by dorvane with a throwaway home
# (.ssh with its config, key and known_hosts):
# 1. the user's configuration is used (ssh://board is an alias there); the
#    board sees terminal type "ansi" and a window of 25x80, code page 437
#    arrives unchanged, and when the board ends the session dorvane says so
#    and waits without spinning;
# 2. an F2 trade against gamesim --stdio as the board's command, then Alt-G
#    ends the session from our side; then, on a
#    board that answers after a delay, F6 to zaxset and back and a killed
#    zaxset on the same session, which the Alt-S shell never sees; then the
#    board's game killed while F2 haggles: told once, no key typed;
# 3. a host key not known: the client's question on the dorvane screen,
#    answered "no" (error 155) and then "yes";
# 4. a key's passphrase asked on the dorvane screen and never shown;
# 5. a key the board refuses (156), and a host key that has changed (155),
#    each with its plain line after the end;
# 6. F4 on the game's board through zaxcon and back on the same session,
#    then F5 on what was downloaded.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# --- The board: sshd with its own keys, the user's only key, a forced command ---
D=$E2E_TMP/sshd
mkdir -m 700 "$D"
ssh-keygen -q -t ed25519 -N '' -C other -f "$D/other_host_key"
mkdir -m 700 "$E2E_TMP/.ssh"
ssh-keygen -q -t ed25519 -N '' -C player -f "$E2E_TMP/.ssh/id_ed25519"
ssh-keygen -q -t ed25519 -N '' -C stranger -f "$D/stranger_key"
ssh-keygen -q -t ed25519 -N 'open sesame' -C locked -f "$E2E_TMP/.ssh/id_locked"
cat "$E2E_TMP/.ssh/id_ed25519.pub" "$E2E_TMP/.ssh/id_locked.pub" > "$D/authorized_keys"

# What the board runs for every login, by the mode the test writes first.
cat > "$D/board.sh" << EOF
#!/bin/sh
case \$(cat "$D/mode") in
  game)
    # The board's terminal as sshd gives it, cooked: gamesim takes its keys
    # one by one itself, and its line ends go out as the terminal makes them.
    exec "$E2E_BIN/gamesim" --stdio --tame --ansi on --chunk 7 --page-lines 50 --log "$GAME_LOG" ;;
  frozen)
    echo \$\$ > "$D/game.pid"
    exec "$E2E_BIN/gamesim" --stdio --tame --freeze-after "Your offer [" --log "$GAME_LOG" ;;
  slow-game)
    echo \$\$ > "$D/game.pid"
    exec "$E2E_BIN/gamesim" --stdio --tame --ansi on --reply-delay-ms 300 --log "$GAME_LOG" ;;
  hello)
    echo "term=\$TERM window=\$(stty size)"
    printf 'blocks: \262\333\r\n'
    printf 'name? '
    read name
    echo "hello, \$name!"
    sleep 0.5 ;;
esac
EOF
chmod 755 "$D/board.sh"
board_mode() { echo "$1" > "$D/mode"; }

start_test_sshd "$D/board.sh"

# --- The player's side: a home of its own with the client's files ---
cat > "$E2E_TMP/.ssh/config" << EOF
Host board
  HostName 127.0.0.1
  Port $PORT
  User $ME
  IdentityFile ~/.ssh/id_ed25519
  IdentitiesOnly yes
  UpdateHostKeys no
Host locked
  HostName 127.0.0.1
  Port $PORT
  IdentityFile ~/.ssh/id_locked
  IdentitiesOnly yes
  UpdateHostKeys no
EOF
KNOWN_HOSTS=$E2E_TMP/.ssh/known_hosts
knows_key() { echo "[127.0.0.1]:$PORT $(cut -d' ' -f1,2 "$1.pub")" > "$KNOWN_HOSTS"; }
knows_key "$D/host_key"
use_test_ssh_home

# The plain line after the end: on this 80x25 pane it keeps to the one row
# below the screen, so its start and its error number are what it shows.
wait_after_end() {
  local i
  for ((i = 0; i < 100; i++)); do
    screen | grep -qF -- "$1" && screen | grep -F -- "$1" | grep -qF -- "$2" && return 0
    sleep 0.1
  done
  fail "no line after the end: $1 ... $2"
}

# dorvane typed again into the shell, once the last one has ended.
run_dorvane() {
  keys C-l
  type_text "$E2E_BIN/dorvane $1 2400 $E2E_TMP/DORVANE.CFG"
  keys Enter
}

# --- 1. The user's configuration, the terminal, the bytes, the board's end ---
board_mode hello
SLAVE=ssh://board
start_dorvane
wait_screen "term=ansi window=25 80"
wait_screen "blocks: ▓█"
wait_screen "name?"
type_text "Ann"
keys Enter
wait_screen "hello, Ann!"
wait_screen "Connection closed by the remote system."
assert_idle_after_hang_up
keys M-x
wait_screen "Returning to DOS. . ."
wait_screen 'e2e$'

# --- 2. F2 over SSH against gamesim ---
board_mode game
run_dorvane "ssh://$ME@127.0.0.1:$PORT"
# Keys typed before the session is up pass the client's terminal while it
# is still a line for its questions (CR arrives as LF): wait for the board.
wait_screen "(?=Help)?"
log_mark
keys Enter
wait_log '\r'

trade_with_f2

# Alt-G ends the session from our side: the client is gone, the terminal stays.
keys M-g
wait_screen "Hung up: the connection is closed."
d=$(dorvane_pid) && [[ -n $d ]] || fail "dorvane is not running after Alt-G"
pgrep -P "$d" -x ssh > /dev/null && fail "the ssh client still runs after Alt-G"
# A notice kept by mistake would be told on a later pass of the main loop.
keys M-h
wait_screen "This function has been disabled in this release."
screen | grep -qF "Connection closed by the remote system." && fail "our own hang-up was told as the board's"
keys M-x
wait_screen "Returning to DOS. . ."
wait_screen 'e2e$'

# F6 to zaxset and back, and a zaxset killed with signal 9, on a board that
# answers after a delay: the same client, dorvane's child throughout, on the
# same session, which the board never saw end; what the board sent while
# the tool ran is shown after the return.
board_mode slow-game
run_dorvane "ssh://$ME@127.0.0.1:$PORT"
wait_screen "(?=Help)?" 20
client_of_dorvane() { pgrep -P "$(dorvane_pid)" -x ssh || fail "dorvane has no ssh client"; }
client=$(client_of_dorvane)
logins=$(grep -c "Accepted publickey" "$D/sshd.err")
ends=$(grep -c "Disconnected from user" "$D/sshd.err" || true)
source "$(dirname "$0")/tool_return.sh"
GAME_PID=$(cat "$D/game.pid")
answer_kept_across setup_and_back ZAXSET.EXE I "Ship Name      : Dawn Runner"
killed_tool_returns
[[ $(client_of_dorvane) == "$client" ]] || fail "another ssh client after the hand-over"
[[ $(grep -c "Accepted publickey" "$D/sshd.err") == "$logins" ]] || fail "the board saw a new login"
[[ $(grep -c "Disconnected from user" "$D/sshd.err" || true) == "$ends" ]] ||
  fail "the board saw the session end: $(cat "$D/sshd.err")"

# Alt-S: the shell gets neither the client's terminal nor its stderr.
keys M-s
wait_screen 'e2e$'
type_text "ls -l /proc/\$\$/fd | grep -e ptmx -e pipe: | wc -l | sed 's/^/held:/'"
keys Enter
wait_screen "held:0"
type_text "exit"
keys Enter
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."

keys M-x
wait_screen "Returning to DOS. . ."
wait_screen 'e2e$'

# The game stops answering once it has asked for an offer; dorvane bids,
# and the game is killed while dorvane waits for the answer.
board_mode frozen
: > "$D/game.pid"
run_dorvane ssh://board
wait_screen "(?=Help)?"
board_killed_while_haggling "$(cat "$D/game.pid")"
keys M-x
wait_screen "Returning to DOS. . ."
wait_screen 'e2e$'

# --- 3. A host key not known: the client asks on the dorvane screen ---
board_mode hello
: > "$KNOWN_HOSTS"
run_dorvane ssh://board
wait_screen "Are you sure you want to continue connecting"
type_text "no"
keys Enter
wait_screen "ERROR CODE: 155"
wait_screen "COMssh://board:2400,N,8,1,DT"
wait_after_end "dorvane: ssh://board: the board's host key was not accepted:" "(error 155)"
[[ ! -s $KNOWN_HOSTS ]] || fail "a refused key was recorded: $(cat "$KNOWN_HOSTS")"

run_dorvane ssh://board
wait_screen "Are you sure you want to continue connecting"
type_text "yes"
keys Enter
wait_screen "Warning: Permanently added '[127.0.0.1]:$PORT'"
wait_screen "term=ansi window=25 80"
grep -qF "$(cut -d' ' -f2 "$D/host_key.pub")" "$KNOWN_HOSTS" || fail "the accepted key was not recorded"
type_text "Bo"
keys Enter
wait_screen "hello, Bo!"
wait_screen "Connection closed by the remote system."
keys M-x
wait_screen 'e2e$'

# --- 4. A key with a passphrase: asked on the dorvane screen, never shown ---
run_dorvane ssh://locked
wait_screen "Enter passphrase for key"
type_text "open sesame"
keys Enter
wait_screen "term=ansi window=25 80"
screen | grep -q "sesame" && fail "the passphrase was shown"
type_text "Cy"
keys Enter
wait_screen "hello, Cy!"
keys M-x
wait_screen 'e2e$'

# --- 5. A key the board refuses; a host key that has changed ---
cp "$D/stranger_key.pub" "$D/authorized_keys"
run_dorvane ssh://board
wait_screen "ERROR CODE: 156"
wait_after_end "dorvane: ssh://board: authentication failed:" "(error 156)"
cat "$E2E_TMP/.ssh/id_ed25519.pub" "$E2E_TMP/.ssh/id_locked.pub" > "$D/authorized_keys"

knows_key "$D/other_host_key"
run_dorvane ssh://board
wait_screen "ERROR CODE: 155"
wait_after_end "dorvane: ssh://board: the board's host key has changed:" "(error 155)"

# --- 6. F4 and F5 over SSH (the board's terminal ends lines CR CR LF) ---
knows_key "$D/host_key"
board_mode game
run_dorvane ssh://board
wait_screen "(?=Help)?"
logins=$(grep -c "Accepted publickey" "$D/sshd.err")
keys F4
wait_screen "Sector Information Filename:"
type_text "gamma"
keys Enter
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS." 60
[[ -f $E2E_TMP/GAMMA.ZAX && $(stat -c %s "$E2E_TMP/GAMMA.ZAX") == 147000 ]] || fail "no GAMMA.ZAX of 1000 records"
show_sector gamma 1
wait_screen "Fuel Ore: B"
wait_screen "Warps Lead To : "
type_text "0"
keys Enter
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
[[ $(grep -c "Accepted publickey" "$D/sshd.err") == "$logins" ]] || fail "the board saw a new login"
keys M-x
wait_screen "Returning to DOS. . ."
pass
