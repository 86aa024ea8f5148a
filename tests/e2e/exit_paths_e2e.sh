#!/usr/bin/env bash
# Every way the real dorvane can end, each in a fresh tmux pane: Alt-X, the
# error screens 53, 64, 68 and the general one (76, a configuration in a
# missing directory), the configuration limit, SIGINT, SIGTERM, SIGHUP,
# SIGSEGV, and Alt-X after the hand-over to each sibling tool (F6, Alt-F)
# and after a hand-over that cannot start. After each the terminal must be back in its normal mode
# (stty shows echo and icanon) and the last screen must still be readable.
#
# Error 24 (Clear To Send or Data Set Ready missing) is not provoked here: a
# pseudo-terminal has no modem lines, and the link treats it as a line whose
# handshake is always present. Its screen is the general one, covered by 76.
#
# dorvane runs under a non-interactive shell that only records the exit
# status and `stty -a` afterwards: an interactive shell would restore the
# terminal itself after a program killed by a signal and hide a fault.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# One tmux server for all cases: it must outlive each case's session.
printf 'set -g default-terminal tmux-256color\nset -g escape-time 0\nset -g status off\nset -g exit-empty off\n' \
  > "$E2E_TMP/tmux.conf"
write_sample_config "$E2E_TMP/DORVANE.CFG"
CFG=$E2E_TMP/DORVANE.CFG

# The pane's program: dorvane (or whatever it hands over to) in the
# foreground, then its status and the terminal's modes into the case folder.
cat > "$E2E_TMP/pane.sh" << 'EOF'
#!/bin/bash
out=$1
shift
(echo "$BASHPID" > "$out/pid"; exec "$@")
echo $? > "$out/rc"
stty -a > "$out/stty" 2>&1
exec sleep 600
EOF
chmod +x "$E2E_TMP/pane.sh"

# A stand-in for a sibling tool: its name and arguments, and the terminal's
# modes as it found them, then one line on the screen.
stand_in() {
  cat > "$1" << 'EOF'
#!/bin/bash
name=$(basename "$0")
printf '%s\n' "$*" > "$HOME/$name.args"
stty -a > "$HOME/$name.stty" 2>&1
echo "$name stand-in started"
EOF
  chmod +x "$1"
}

# A copy of the bin folder with stand-ins for the siblings beside dorvane.
TOOLS=$E2E_TMP/tools
mkdir -p "$TOOLS"
cp "$E2E_BIN/dorvane" "$TOOLS/dorvane"
stand_in "$TOOLS/zaxset"
stand_in "$TOOLS/zaxinfo"
# A copy without them, in a renamed folder with a blank in its name.
LONE="$E2E_TMP/lone bin"
mkdir -p "$LONE"
cp "$E2E_BIN/dorvane" "$LONE/dorvane"

CASE=
# run_case NAME PROGRAM ARGS...: a fresh 80x25 pane running the program.
run_case() {
  CASE=$E2E_TMP/case-$1
  shift
  mkdir -p "$CASE"
  tmux -L "$E2E_SOCKET" kill-session -t e2e 2> /dev/null || true
  tmux -L "$E2E_SOCKET" -f "$E2E_TMP/tmux.conf" new-session -d -s e2e -x 80 -y 25 -c "$E2E_TMP" \
    env -i PATH=/usr/bin:/bin HOME="$E2E_TMP" TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    "$E2E_TMP/pane.sh" "$CASE" "$@"
}

# A fresh gamesim on its own pseudo-terminal for the cases that open the line.
fresh_gamesim() {
  if [[ -n ${GAMESIM_PID:-} ]] && kill -0 "$GAMESIM_PID" 2> /dev/null; then
    kill "$GAMESIM_PID" 2> /dev/null || true
    wait "$GAMESIM_PID" 2> /dev/null || true
  fi
  : > "$E2E_TMP/gamesim.out"
  start_gamesim --tame
}

# Waits until the pane's program has ended and its modes are recorded.
wait_ended() {
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -s $CASE/stty ]] && return 0
    sleep 0.1
  done
  fail "$(basename "$CASE"): the program did not end"
}

has_mode() { tr ' ;' '\n\n' < "$1" | grep -qx -- "$2"; }

# check_ended STATUS TEXT...: the exit status, the normal mode, and each text on the screen.
check_ended() {
  local want_rc=$1 text
  shift
  wait_ended
  local name rc
  name=$(basename "$CASE")
  rc=$(cat "$CASE/rc")
  [[ $rc == "$want_rc" ]] || fail "$name: exit status $rc, expected $want_rc"
  has_mode "$CASE/stty" echo && has_mode "$CASE/stty" icanon ||
    fail "$name: terminal left in raw mode: $(tr '\n' ' ' < "$CASE/stty")"
  for text in "$@"; do screen_and_history | grep -qF -- "$text" || fail "$name: the last screen lacks: $text"; done
  echo "ok: $name (status $rc, echo icanon, screen readable)"
}

# The stand-in ran with these arguments and found the terminal in its normal mode.
check_stand_in() {
  local tool=$1 args=$2
  [[ -f $E2E_TMP/$tool.args ]] || fail "$tool was not started"
  [[ $(cat "$E2E_TMP/$tool.args") == "$args" ]] || fail "$tool got: $(cat "$E2E_TMP/$tool.args"), expected: $args"
  has_mode "$E2E_TMP/$tool.stty" echo && has_mode "$E2E_TMP/$tool.stty" icanon ||
    fail "$tool started with the terminal in raw mode"
}

main_screen() { wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS." 15; }

# Alt-X.
fresh_gamesim
run_case alt-x "$E2E_BIN/dorvane" "$SLAVE" 2400 "$CFG"
main_screen
keys M-x
check_ended 0 "Returning to DOS. . ." "PRESS [ALT]-[Z] FOR KEY COMMANDS."

# Error 53: the configuration file does not exist.
run_case error-53 "$E2E_BIN/dorvane" 1 2400 "$E2E_TMP/nosuch.cfg"
check_ended 1 "A FILE WAS NOT FOUND!" "Current File(s): CONS:" "$(tr a-z A-Z <<< "$E2E_TMP/nosuch.cfg")" \
  "Returning to DOS. . ."

# Error 64: a speed the line does not take.
fresh_gamesim
run_case error-64 "$E2E_BIN/dorvane" "$SLAVE" 115200 "$CFG"
check_ended 1 "Error Type: 64 [BAD FILE NAME]" "38400,57600 AND 115200" "Returning you to DOS"

# Error 68: a port that does not exist.
run_case error-68 "$E2E_BIN/dorvane" /dev/dorvane-no-such-port 2400 "$CFG"
check_ended 1 "Error Type: 68 [DEVICE UNAVAILABLE]" "Returning you to DOS"

# The general error screen: the configuration in a directory that does not exist (76).
run_case error-76 "$E2E_BIN/dorvane" 1 2400 "$E2E_TMP/no-such-dir/DORVANE.CFG"
check_ended 1 "AN ERROR WAS ENCOUNTERED!!" "ERROR CODE: 76  at line" "FILE(S): CONS:" "Returning to DOS. . ."

# The configuration limit: 50 lines.
for ((i = 1; i <= 50; i++)); do printf '%d ;line\r\n' "$i"; done > "$E2E_TMP/FIFTY.CFG"
run_case config-limit "$E2E_BIN/dorvane" 1 2400 "$E2E_TMP/FIFTY.CFG"
check_ended 1 "CONFIG FILE MAXIMUM LIMIT HAS BEEN EXCEEDED!" "Returning to DOS. . ."

# Signals from outside, at the main screen: the screen stays as it was.
for sig in INT TERM HUP SEGV; do
  fresh_gamesim
  run_case "sig$sig" "$E2E_BIN/dorvane" "$SLAVE" 2400 "$CFG"
  main_screen
  kill "-$sig" "$(cat "$CASE/pid")"
  check_ended $((128 + $(kill -l "$sig"))) "PRESS [ALT]-[Z] FOR KEY COMMANDS."
done

# Waits for the stand-in to have run, then for dorvane to be back.
wait_stand_in() {
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -s $E2E_TMP/$1.stty ]] && break
    sleep 0.1
  done
  [[ -s $E2E_TMP/$1.stty ]] || fail "$1 was not started"
  main_screen
}

# F6 runs the setup tool with dorvane's own command line and the terminal
# in its normal mode; when it ends, dorvane is back on the same call.
fresh_gamesim
run_case handover-f6 "$TOOLS/dorvane" "$SLAVE" 2400 "$CFG"
main_screen
keys F6
wait_stand_in zaxset
check_stand_in zaxset "::$SLAVE 2400 $CFG"
keys M-x
check_ended 0 "Returning to DOS. . ."

# Alt-F runs the sector information tool, for a board whose file exists.
: > "$E2E_TMP/ALPHA.ZAX"
fresh_gamesim
run_case handover-alt-f "$TOOLS/dorvane" "$SLAVE" 2400 "$CFG"
main_screen
keys M-f
wait_screen "Sector Information Filename:"
type_text alpha
keys Enter
wait_stand_in zaxinfo
check_stand_in zaxinfo "::$SLAVE 2400 $CFG ./ALPHA"
keys M-x
check_ended 0 "Returning to DOS. . ."

# A hand-over that cannot start (no sibling beside dorvane, none on PATH)
# says so under the main screen; the call goes on.
fresh_gamesim
run_case handover-fails "$LONE/dorvane" "$SLAVE" 2400 "$CFG"
main_screen
keys F6
wait_screen "cannot start ZAXSET.EXE"
wait_screen "lone bin) or on PATH"
keys M-x
check_ended 0 "Returning to DOS. . ."
pass
