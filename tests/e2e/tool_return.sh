# What a hand-over keeps, on any line: sourced by the *_e2e.sh scenarios
# after lib.sh, once dorvane is on its main screen with the game at its
# command prompt (SLAVE names the line, GAME_PID the game's process).

# The history of Alt-B, from its first row to its end, into $E2E_TMP/history
# (pages in order; a page may repeat the rows of the one before).
read_history() {
  local i status
  : > "$E2E_TMP/history"
  keys M-b
  wait_screen " History "
  keys Home
  wait_screen " History 1-"
  for ((i = 0; i < 1000; i++)); do
    screen > "$E2E_TMP/page"
    cat "$E2E_TMP/page" >> "$E2E_TMP/history"
    grep -qF "end of history" "$E2E_TMP/page" && break
    status=$(grep -o " History [0-9]*-[0-9]*/[0-9]*" "$E2E_TMP/page")
    keys NPage
    wait_screen_gone "$status"
  done
  keys Escape
  wait_screen_gone " History "
}

# The first line of the history holding text, 0 when none does.
history_line() { grep -nF -- "$1" "$E2E_TMP/history" | head -n 1 | cut -d: -f1 || true; }

# The game (process $GAME_PID) stopped, so that it reads no key until let go.
hold_game() {
  GAME_HELD=$GAME_PID
  kill -STOP "$GAME_HELD"
}
# The bytes process $1 has written.
bytes_written() { awk '$1 == "wchar:" { print $2 }' "/proc/$1/io"; }
# The held game let go; waits until it has written its answer: what it has
# written (its log of the key included) grows by more than the key.
release_game() {
  local game=$GAME_HELD before i
  before=$(bytes_written "$game")
  kill -CONT "$game"
  GAME_HELD=
  for ((i = 0; i < 300; i++)); do
    (($(bytes_written "$game") > before + 8)) && return 0
    sleep 0.1
  done
  fail "the game wrote no answer while the tool ran"
}

# A key for the game right before the tool's key: the game's answer comes
# while the tool runs, for the game is held from the key until the tool is
# up (a wait for a state, not for the board's delay). run_tool starts the
# tool, runs $TOOL_RUNNING once it is up, and leaves it. After the return
# the answer is on the screen, and the history has the rows from before the
# hand-over, its marker, and nothing of the answer between the marker and
# the hand-over before it.
answer_kept_across() {
  local run_tool=$1 marker=$2 key=$3 answer=$4
  hold_game
  type_text "$key"
  TOOL_RUNNING=release_game "$run_tool"
  wait_screen "$answer" 20
  read_history
  local at before previous shown
  at=$(grep -nF -- "hand-over: $marker" "$E2E_TMP/history" | tail -n 1 | cut -d: -f1 || true)
  [[ -n $at ]] || fail "no marker for $marker in the history"
  before=$(history_line "PRESS [ALT]-[Z] FOR KEY COMMANDS.")
  [[ -n $before && $before -lt $at ]] || fail "the history lost the rows before the hand-over to $marker"
  previous=$(head -n $((at - 1)) "$E2E_TMP/history" | grep -nF "hand-over: " | tail -n 1 | cut -d: -f1 || true)
  shown=$(head -n $((at - 1)) "$E2E_TMP/history" | tail -n +$((${previous:-0} + 1)) | grep -cF -- "$answer" || true)
  [[ $shown == 0 ]] || fail "the game's answer was shown before $marker ran: the case shows nothing"
}

# F6 into zaxset and out with Esc.
setup_and_back() {
  keys F6
  wait_screen "Setup  Dorvane"
  ${TOOL_RUNNING:-}
  keys Escape
}

# Alt-F into zaxinfo on board $BOARD and out with Esc.
info_and_back() {
  keys M-f
  wait_screen "Sector Information Filename:"
  type_text "$BOARD"
  keys Enter
  wait_screen "Sector  Information"
  ${TOOL_RUNNING:-}
  keys Escape
}

# The running tool, dorvane's child.
tool_of_dorvane() {
  local i pid
  for ((i = 0; i < 100; i++)); do
    pid=$(pgrep -P "$(dorvane_pid)" -x "$1") && echo "$pid" && return 0
    sleep 0.1
  done
  fail "dorvane has no $1 child"
}

# kill -9 of zaxset during F6: dorvane is back on the same call with one
# line on what happened, the tool had nothing of the line (no socket, no
# pseudo-terminal master, not the line's device), and the game answers at once.
killed_tool_returns() {
  local dorvane tool
  dorvane=$(dorvane_pid)
  keys F6
  wait_screen "Setup  Dorvane"
  tool=$(tool_of_dorvane zaxset)
  local leaked
  leaked=$(ls -l "/proc/$tool/fd" | grep -e socket: -e /dev/ptmx -e " $SLAVE\$" || true)
  [[ -z $leaked ]] || fail "zaxset got the line: $leaked"
  kill -9 "$tool"
  wait_screen "zaxset ended on signal 9."
  wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
  [[ $(dorvane_pid) == "$dorvane" ]] || fail "dorvane did not go on after the tool was killed"
  log_mark
  type_text "I"
  wait_log 'I'
  wait_screen "Ship Name      : Dawn Runner" 20
}

# F4 on board name alpha into directory $1: zaxcon's report is kept in the
# history, above the marker, and the game answers once dorvane is back.
download_report_kept() {
  keys F4
  wait_screen "Sector Information Filename:"
  type_text "alpha"
  keys Enter
  local i
  for ((i = 0; i < 600; i++)); do
    [[ $(stat -c %s "$1/ALPHA.ZAX" 2> /dev/null) == 147000 ]] && break
    sleep 0.1
  done
  [[ $(stat -c %s "$1/ALPHA.ZAX" 2> /dev/null) == 147000 ]] || fail "zaxcon did not write ALPHA.ZAX"
  wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS." 20
  read_history
  local report at
  at=$(history_line "hand-over: ZAXCON.EXE")
  report=$(history_line "ALPHA.ZAX")
  [[ -n $at && -n $report && $report -lt $at ]] || fail "zaxcon's report is not in the history above the marker"
  # The game's prompt came before zaxcon started; the game answers its
  # next command on the line that stayed up.
  log_mark
  type_text "D"
  wait_log 'D'
  wait_screen "<Re-Display>" 20
}
