#!/usr/bin/env bash
# A board on telnet keeps its one connection while dorvane runs its tools:
# F6 to zaxset and back, Alt-F to zaxinfo and back, a zaxset killed with
# signal 9, F4 to zaxcon and back. The configuration file's name and the
# data path hold two blanks in a row, and each reaches the tool as typed.
# What the board sends while a tool runs is shown after the return, Alt-B
# reaches what came before; the Alt-S shell inherits nothing of the tools.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tool_return.sh"
e2e_init "$@"
[[ -x $E2E_BIN/zaxset && -x $E2E_BIN/zaxinfo && -x $E2E_BIN/zaxcon ]] || fail "no zaxset, zaxinfo or zaxcon in $E2E_BIN"

# Still the first connection, and gamesim has seen no close.
assert_one_connection() {
  [[ $(grep -c "^telnet: connection .* opened" "$E2E_TMP/gamesim.out") == 1 ]] ||
    fail "gamesim saw $(grep -c opened "$E2E_TMP/gamesim.out") connections ($1)"
  ! grep -q "closed" "$E2E_TMP/gamesim.out" || fail "the connection was closed ($1)"
  kill -0 "$GAMESIM_PID" 2> /dev/null || fail "gamesim ended ($1)"
}

# The configuration "my  board.cfg" with the data path "./data  dir/".
config="$E2E_TMP/my  board.cfg"
write_sample_config "$config"
sed -i '1s|^\./;|./data  dir/;|' "$config"
mkdir "$E2E_TMP/data  dir"
{
  printf '%-2s%-40s%-45s%-60s' "" "   1    2" "" ""
  printf '%-2s%-40s%-45s%-60s' "" "   2    1" "" ""
} > "$E2E_TMP/data  dir/ALPHA.ZAX"

# Each reply a moment after its key, as a slow board answers.
start_gamesim_telnet --tame --page-lines 100 --reply-delay-ms 300
GAME_PID=$GAMESIM_PID
start_shell
type_text "\"$E2E_BIN/dorvane\" $SLAVE 2400 'my  board.cfg'"
keys Enter
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
keys Enter
wait_screen "(?=Help)?"
assert_one_connection "before any hand-over"

# F6: zaxset on the configuration as typed; the game's answer to "I"
# comes while it runs.
keys F6
wait_screen "Configuration file: my  board.cfg"
keys Escape
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
answer_kept_across setup_and_back ZAXSET.EXE I "Ship Name      : Dawn Runner"
assert_one_connection "after F6"

# Alt-S: the shell sees neither what tells a tool dorvane started it nor the connection.
keys M-s
wait_screen 'e2e$'
type_text 'echo "records:[${DORVANE_LINE-}${DORVANE_ARGV-}]" sockets:$(ls -l /proc/self/fd | grep -c socket:)'
keys Enter
wait_screen "records:[] sockets:0"
type_text "exit"
keys Enter
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."

# Alt-F: zaxinfo on the sector file in the data path with two blanks.
BOARD=alpha answer_kept_across info_and_back ZAXINFO.EXE D "<Re-Display>"
assert_one_connection "after Alt-F"

killed_tool_returns
assert_one_connection "after zaxset was killed"

# F4: the download into "data  dir/", zaxcon, and back on the same connection.
download_report_kept "$E2E_TMP/data  dir"
grep -q "END GAZETTEER" "$E2E_TMP/data  dir/ALPHA.TMP" || fail "the capture is incomplete"
assert_one_connection "after F4"

keys M-x
wait_screen "Returning to DOS. . ."
wait_gamesim_exit
grep -q "telnet: connection 1 closed" "$E2E_TMP/gamesim.out" || fail "gamesim did not see the end of the call"
type_text 'unset HISTFILE; echo hand-over-e2e-$((6 * 7))'
keys Enter
wait_screen "hand-over-e2e-42"
pass
