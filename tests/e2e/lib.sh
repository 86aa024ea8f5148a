# End-to-end harness: gamesim on a pseudo-terminal, the real dorvane in a
# detached tmux session (80x25), keys typed with send-keys, the screen read
# with capture-pane, and gamesim's log of every byte dorvane sent.
#
# A scenario (tests/e2e/NAME_e2e.sh, run by CTest with the bin dir as $1):
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_init "$@"
#   start_gamesim --tame            # any gamesim options
#   start_dorvane                   # dorvane SLAVE 2400 CONFIG in a tmux shell
#   wait_screen "PRESS [ALT]-[Z]"
#   log_mark; keys Enter; wait_log '\r'
#   wait_screen "(?=Help)?"
#   pass
#
# Everything started here is ended on exit. E2E_KEEP=1 keeps the temp dir.
# Sourcing defines functions only; e2e_init does the set-up.

E2E_REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

e2e_init() {
  set -euo pipefail
  E2E_BIN=$(cd "${1:-$E2E_REPO/build/bin}" && pwd)
  [[ -x $E2E_BIN/dorvane && -x $E2E_BIN/gamesim ]] || { echo "FAIL: no dorvane or gamesim in $E2E_BIN" >&2; exit 1; }
  command -v tmux > /dev/null || { echo "FAIL: tmux is not installed" >&2; exit 1; }
  E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/dorvane-e2e.XXXXXX")
  E2E_SOCKET=dorvane-e2e-$$
  GAME_LOG=$E2E_TMP/game.log
  GAMESIM_PID=
  LOG_MARK=0
  E2E_ENV=()  # more NAME=value entries for the shell dorvane is typed into
  E2E_SERVER_PID=  # a board's server the scenario started (a telnetd, an sshd)
  trap e2e_cleanup EXIT
  # A command that fails outside a check ends the test: say which.
  set -E
  trap 'echo "FAIL: line $LINENO of ${BASH_SOURCE[0]##*/}: $BASH_COMMAND (status $?)" >&2' ERR
}

# A scenario's own EXIT trap passes the status it saw first: by the time it
# calls this, $? is its own last command's.
e2e_cleanup() {
  local rc=${1:-$?}
  # A game a failed step left stopped would not end at SIGTERM.
  [[ -n ${GAME_HELD:-} ]] && kill -CONT "$GAME_HELD" 2> /dev/null || true
  tmux -L "$E2E_SOCKET" kill-server 2> /dev/null || true
  stop_server
  if [[ -n ${GAMESIM_PID:-} ]] && kill -0 "$GAMESIM_PID" 2> /dev/null; then
    kill "$GAMESIM_PID" 2> /dev/null || true
    wait "$GAMESIM_PID" 2> /dev/null || true
  fi
  if [[ ${E2E_KEEP:-0} == 1 ]]; then echo "kept $E2E_TMP" >&2; else rm -rf "$E2E_TMP"; fi
  exit "$rc"
}

stop_server() {
  if [[ -n ${E2E_SERVER_PID:-} ]] && kill -0 "$E2E_SERVER_PID" 2> /dev/null; then
    kill "$E2E_SERVER_PID" 2> /dev/null || true
    wait "$E2E_SERVER_PID" 2> /dev/null || true
  fi
  E2E_SERVER_PID=
}

fail() {
  echo "FAIL: $*" >&2
  if tmux -L "$E2E_SOCKET" has-session 2> /dev/null; then
    echo "--- screen ---" >&2
    screen >&2 || true
  fi
  if [[ -f ${GAME_LOG:-} ]]; then
    echo "--- last bytes gamesim received ---" >&2
    tail -c 200 "$GAME_LOG" | od -An -c >&2 || true
  fi
  exit 1
}

pass() { echo "PASS: $(basename "$0" .sh)"; }

# A configuration for tests: the shipped DORVANE.CFG, or a minimal one. Its
# data path is ./, the directory dorvane runs in (the temp dir).
write_sample_config() {
  local file=$1
  if [[ -f $E2E_REPO/DORVANE.CFG ]]; then
    cp "$E2E_REPO/DORVANE.CFG" "$file"
    return
  fi
  local lines=("./;data path" "20 ;turn floor" 0 NO NO NO NO 0 0 0 0 0 0 0 0 0 0 0 0 0
               115 102 0.04 115 102 0.04 115 102 0.04 90 98 0.03 90 98 0.03 90 98 0.03 "30 ;experience per hold")
  printf '%s\r\n' "${lines[@]}" > "$file"
}

# gamesim --pty with its log; sets SLAVE to the pseudo-terminal's path.
start_gamesim() {
  "$E2E_BIN/gamesim" --pty --log "$GAME_LOG" "$@" > "$E2E_TMP/gamesim.out" 2> "$E2E_TMP/gamesim.err" &
  GAMESIM_PID=$!
  local i
  for ((i = 0; i < 50; i++)); do
    SLAVE=$(head -n 1 "$E2E_TMP/gamesim.out" 2> /dev/null || true)
    [[ -n $SLAVE ]] && return 0
    kill -0 "$GAMESIM_PID" 2> /dev/null || fail "gamesim did not start: $(cat "$E2E_TMP/gamesim.err")"
    sleep 0.1
  done
  fail "gamesim printed no slave path"
}

# A shell in a detached 80x25 tmux session, in the temp dir, at its prompt.
start_shell() {
  printf 'set -g default-terminal tmux-256color\nset -g escape-time 0\nset -g status off\n' > "$E2E_TMP/tmux.conf"
  tmux -L "$E2E_SOCKET" -f "$E2E_TMP/tmux.conf" new-session -d -s e2e -x 80 -y 25 -c "$E2E_TMP" \
    env -i PATH="$PATH" HOME="$E2E_TMP" HISTFILE=/dev/null TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 PS1='e2e$ ' \
    "${E2E_ENV[@]}" bash --norc --noprofile -i
  wait_screen 'e2e$'
}

# dorvane SLAVE 2400 CONFIG, typed into that shell; DORVANE_OPTIONS (such as
# "--log game.txt") go before the port.
start_dorvane() {
  local config=${1:-$E2E_TMP/DORVANE.CFG}
  [[ -f $config ]] || write_sample_config "$config"
  start_shell
  type_text "$E2E_BIN/dorvane ${DORVANE_OPTIONS:+$DORVANE_OPTIONS }$SLAVE 2400 $config"
  keys Enter
}

# A port for a server of the test's own, below the kernel's ephemeral range
# (32768 up) so that no connection's local end holds it; whoever starts the
# server retries on a clash and waits with listening_on for it to listen.
random_port() { echo $((20000 + RANDOM % 12000)); }

# True once process PID (not another test's server) listens on 127.0.0.1:PORT.
listening_on() { ss -Hltnp "src 127.0.0.1:$1" 2> /dev/null | grep -q "pid=$2,"; }

# A server of the test's own on a free PORT: LAUNCH (a function that execs
# the server on $PORT) is retried on another port until its process listens.
start_listening_server() {
  local launch=$1 try i
  for ((try = 0; try < 10; try++)); do
    PORT=$(random_port)
    "$launch" &
    E2E_SERVER_PID=$!
    for ((i = 0; i < 50; i++)); do
      listening_on "$PORT" "$E2E_SERVER_PID" && return 0
      kill -0 "$E2E_SERVER_PID" 2> /dev/null || break
      sleep 0.1
    done
    stop_server
  done
  return 1
}

# A throwaway OpenSSH server on 127.0.0.1:$PORT, run as the user running the
# test, that runs COMMAND for every login of a key in
# $SSHD_DIR/authorized_keys (which the caller writes). Its host key is
# $SSHD_DIR/host_key and its log $SSHD_DIR/sshd.err; it is stopped on exit
# as the test's server. Sets ME, MY_UID, MY_GID, MY_SHELL and NSS_WRAPPER.
start_test_sshd() {
  local lib
  SSHD_COMMAND=$1
  SSHD_PROGRAM=$(command -v sshd || echo /usr/sbin/sshd)
  [[ -x $SSHD_PROGRAM ]] || fail "no sshd here: install openssh-server (scripts/packages.sh lists it)"
  command -v ssh > /dev/null || fail "no ssh client here: install openssh-client"
  NSS_WRAPPER=
  for lib in /usr/lib/*/libnss_wrapper.so /usr/lib/libnss_wrapper.so /usr/lib64/libnss_wrapper.so; do
    [[ -f $lib ]] && NSS_WRAPPER=$lib && break
  done
  [[ -n $NSS_WRAPPER ]] || fail "no libnss_wrapper.so here: install libnss-wrapper"
  ME=$(id -un)
  IFS=: read -r _ _ MY_UID MY_GID _ _ MY_SHELL <<< "$(getent passwd "$ME")"
  SSHD_DIR=$E2E_TMP/sshd
  [[ -d $SSHD_DIR ]] || mkdir -m 700 "$SSHD_DIR"
  [[ -f $SSHD_DIR/host_key ]] || ssh-keygen -q -t ed25519 -N '' -C board -f "$SSHD_DIR/host_key"
  # Root's sshd needs its privilege separation directory, and root a login
  # shell to run the command. As anyone else sshd runs unprivileged, lets
  # only that user in, and would hand each terminal to the group "tty",
  # which only root may: it reads a user database of ours with no such group
  # and /bin/sh for the shell.
  SSHD_ENV=()
  if [[ $(id -u) -eq 0 ]]; then
    mkdir -p /run/sshd
    chmod 755 /run/sshd
    case $MY_SHELL in
      */nologin | */false | "") fail "$ME has no login shell ($MY_SHELL): sshd runs the board's command through it" ;;
    esac
  else
    echo "$ME:x:$MY_UID:$MY_GID:$ME:$SSHD_DIR:/bin/sh" > "$SSHD_DIR/passwd"
    echo "$(id -gn):x:$MY_GID:" > "$SSHD_DIR/group"
    SSHD_ENV=(LD_PRELOAD="$NSS_WRAPPER" NSS_WRAPPER_PASSWD="$SSHD_DIR/passwd" NSS_WRAPPER_GROUP="$SSHD_DIR/group")
  fi
  start_listening_server sshd_on_port || fail "sshd did not start: $(cat "$SSHD_DIR/sshd.err")"
}

sshd_on_port() {
  cat > "$SSHD_DIR/sshd_config" << EOF
Port $PORT
ListenAddress 127.0.0.1
HostKey $SSHD_DIR/host_key
PidFile none
AuthorizedKeysFile $SSHD_DIR/authorized_keys
StrictModes no
UsePAM no
PermitRootLogin prohibit-password
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
AllowUsers $ME
ForceCommand $SSHD_COMMAND
PrintMotd no
PrintLastLog no
EOF
  exec env "${SSHD_ENV[@]}" "$SSHD_PROGRAM" -D -e -f "$SSHD_DIR/sshd_config" 2> "$SSHD_DIR/sshd.err"
}

# The player's side of that server: a home of its own, $E2E_TMP, for the
# client, which reads its home from the user database, never from $HOME;
# nss_wrapper gives it to dorvane's shell.
use_test_ssh_home() {
  echo "$ME:x:$MY_UID:$MY_GID:$ME:$E2E_TMP:$MY_SHELL" > "$E2E_TMP/passwd"
  echo "$(id -gn):x:$MY_GID:" > "$E2E_TMP/group"
  # verify_asan_link_order: a sanitized dorvane otherwise refuses a preload.
  E2E_ENV=(LD_PRELOAD="$NSS_WRAPPER" NSS_WRAPPER_PASSWD="$E2E_TMP/passwd" NSS_WRAPPER_GROUP="$E2E_TMP/group"
           ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
}

# The dorvane running in the tmux shell.
dorvane_pid() {
  local shell
  shell=$(tmux -L "$E2E_SOCKET" list-panes -t e2e -F '#{pane_pid}')
  pgrep -P "$shell" -x dorvane
}

# Alt-X, then waits until dorvane (pid $1) is gone, for at most $2 seconds
# (default 30); ALT_X_MS is how long it took.
alt_x_ends_dorvane() {
  local pid=$1 limit=${2:-30} started i
  started=$(date +%s%N)
  keys M-x
  for ((i = 0; i < limit * 50; i++)); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.02
  done
  kill -0 "$pid" 2> /dev/null && fail "Alt-X did not end dorvane within $limit s"
  ALT_X_MS=$((($(date +%s%N) - started) / 1000000))
  echo "Alt-X ended dorvane after $ALT_X_MS ms"
}

# CPU ticks (user + system) the process used.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# After the board has hung up, dorvane waits without spinning.
assert_idle_after_hang_up() {
  local pid before after
  pid=$(dorvane_pid) || fail "dorvane is not running"
  sleep 1.5
  before=$(cpu_ticks "$pid")
  sleep 2
  after=$(cpu_ticks "$pid")
  ((after - before < 20)) || fail "dorvane used $((after - before)) ticks in 2 s after the hang-up"
}

# gamesim --listen on a free port; sets SLAVE to its address for start_dorvane.
# It serves one connection and then stops listening.
start_gamesim_telnet() {
  local try i
  for ((try = 0; try < 10; try++)); do
    PORT=$(random_port)
    "$E2E_BIN/gamesim" --listen "$PORT" --log "$GAME_LOG" "$@" > "$E2E_TMP/gamesim.out" 2> "$E2E_TMP/gamesim.err" &
    GAMESIM_PID=$!
    for ((i = 0; i < 50; i++)); do
      if grep -q "listening on 127.0.0.1:$PORT" "$E2E_TMP/gamesim.out" 2> /dev/null; then
        SLAVE=127.0.0.1:$PORT
        return 0
      fi
      kill -0 "$GAMESIM_PID" 2> /dev/null || break
      sleep 0.1
    done
    wait "$GAMESIM_PID" 2> /dev/null || true
  done
  fail "gamesim --listen did not start: $(cat "$E2E_TMP/gamesim.err")"
}

# Keys by tmux name (Enter, Escape, F2, M-x, C-c) or literal words.
keys() { tmux -L "$E2E_SOCKET" send-keys -t e2e "$@"; }
# Text typed character by character, with no key names.
type_text() { tmux -L "$E2E_SOCKET" send-keys -t e2e -l "$1"; }
screen() { tmux -L "$E2E_SOCKET" capture-pane -p -t e2e; }
# The screen and the 25 rows above it: a last screen that lines below it
# (a shell prompt, a message on stderr) scrolled up.
screen_and_history() { tmux -L "$E2E_SOCKET" capture-pane -p -S -25 -t e2e; }

# Waits until the screen shows the text (default 10 s).
wait_screen() {
  local text=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 10; i++)); do
    screen | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  fail "the screen never showed: $text"
}

# Waits until the screen no longer shows the text.
wait_screen_gone() {
  local text=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 10; i++)); do
    screen | grep -qF -- "$text" || return 0
    sleep 0.1
  done
  fail "the screen still shows: $text"
}

# Bytes as " 0d 44 ...", so that any byte compares, NUL and CR included.
hex_of_file() { od -An -v -tx1 "$1" | tr -s ' \n' '  '; }
hex_of() { printf '%b' "$1" | od -An -v -tx1 | tr -s ' \n' '  '; }

# What gamesim has received since the last log_mark, as hex.
log_since_mark() {
  touch "$GAME_LOG"
  tail -c +$((LOG_MARK + 1)) "$GAME_LOG" > "$E2E_TMP/since"
  hex_of_file "$E2E_TMP/since"
}
log_mark() { touch "$GAME_LOG"; LOG_MARK=$(stat -c %s "$GAME_LOG"); }

# Waits until gamesim has received these bytes (printf %b escapes) since the mark.
wait_log() {
  local want limit=${2:-10} i
  want=$(hex_of "$1")
  for ((i = 0; i < limit * 10; i++)); do
    [[ $(log_since_mark) == *"$want"* ]] && return 0
    sleep 0.1
  done
  fail "gamesim never received: $(printf '%q' "$1") (got:$(log_since_mark))"
}

# Waits until gamesim has received at least N line ends (CR) since the mark.
wait_line_ends() {
  local want=$1 i
  for ((i = 0; i < 100; i++)); do
    (($(log_since_mark | grep -o ' 0d' | wc -l) >= want)) && return 0
    sleep 0.1
  done
  fail "gamesim got $(log_since_mark | grep -o ' 0d' | wc -l) line ends, expected $want"
}

# F2 against a game that stops answering once it has asked for an offer
# (gamesim --freeze-after "Your offer ["): dorvane bids and waits for the
# answer, the game (pid $1) is killed, and with no key typed dorvane tells
# "Connection closed by the remote system." once and stays usable (Alt-H).
# $2, when given, names the line in a failure.
board_killed_while_haggling() {
  local closed="Connection closed by the remote system." told
  log_mark
  keys F2
  wait_screen "Your offer ["
  wait_line_ends 2  # the quantity and the bid: dorvane waits for the port's answer
  kill "$1"
  wait_screen "$closed"
  keys M-h
  wait_screen "This function has been disabled in this release."
  told=$(screen | grep -cF -- "$closed")
  ((told == 1)) || fail "${2:+$2: }the hang-up during F2 was told $told times"
}

# Exactly these bytes since the mark, nothing more.
assert_log_since_mark() {
  local want got
  want=$(hex_of "$1")
  got=$(log_since_mark)
  [[ $got == "$want" ]] || fail "gamesim received:$got, expected:$want"
}

# Waits until gamesim has ended by itself, with status 0.
wait_gamesim_exit() {
  local limit=${1:-10} i rc=0
  for ((i = 0; i < limit * 10; i++)); do
    if ! kill -0 "$GAMESIM_PID" 2> /dev/null; then
      wait "$GAMESIM_PID" 2> /dev/null || rc=$?
      GAMESIM_PID=
      [[ $rc == 0 ]] || fail "gamesim ended with status $rc: $(cat "$E2E_TMP/gamesim.err")"
      return 0
    fi
    sleep 0.1
  done
  fail "gamesim did not end after dorvane went away"
}

# gamesim with the given options, dorvane on its main screen, and the game
# woken by one Enter and standing at its command prompt.
start_at_command_prompt() {
  start_gamesim "$@"
  start_dorvane
  wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
  keys Enter
  wait_screen "(?=Help)?"
}

# F2 at the game's command prompt: the trade begins and ends with the game
# setting's switch, and goods are traded. Leaves what gamesim received in $got.
trade_with_f2() {
  log_mark
  keys F2
  wait_screen "Agreed, "
  wait_screen "ANSI graphics are now ON."
  wait_screen "<Re-Display>"
  wait_log 'CNQD'
  sleep 0.5
  got=$(log_since_mark)
  [[ $got == "$(hex_of 'CNQPT')"* ]] || fail "F2 began with:$got"
  [[ $got == *"$(hex_of '\rCNQD')" ]] || fail "F2 ended with:$got"
  screen | grep -q "Agreed, [0-9]* units" || fail "no goods traded"
}

# F1 with its three fields: trade type, alternate sector, times to port.
start_trade_run() {
  keys F1
  wait_screen "TRADE TYPE:"
  type_text "$1"; keys Enter
  wait_screen "ALTERNATE SECTOR:"
  type_text "$2"; keys Enter
  wait_screen "TIMES TO PORT:"
  type_text "$3"; keys Enter
}

# F5 on the sector file NAME, up to the stats of sector N.
show_sector() {
  keys F5
  wait_screen "Sector Information Filename:"
  type_text "$1"
  keys Enter
  wait_screen "Sector for information:"
  type_text "$2"
  keys Enter
  wait_screen "Stats for Sector $2 at last sector download"
}

# Alt-F on the sector file NAME: zaxinfo's menu, then Esc back to dorvane.
zaxinfo_and_back() {
  keys M-f
  wait_screen "Sector Information Filename:"
  type_text "$1"
  keys Enter
  wait_screen "Sector  Information"
  keys Escape
  wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
}
