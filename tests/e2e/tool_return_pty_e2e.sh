#!/usr/bin/env bash
# The game on a pseudo-terminal, as demo.sh starts it (a slow board): F6,
# Alt-F and F4 run their tools while dorvane keeps the line; the game's
# answer sent meanwhile is shown after the return, Alt-B still reaches what
# came before, zaxcon's report stays in the history, and a killed zaxset
# brings the player back to the same call.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tool_return.sh"
e2e_init "$@"
[[ -x $E2E_BIN/zaxset && -x $E2E_BIN/zaxinfo && -x $E2E_BIN/zaxcon ]] || fail "no zaxset, zaxinfo or zaxcon in $E2E_BIN"

write_sample_config "$E2E_TMP/DORVANE.CFG"
{
  printf '%-2s%-40s%-45s%-60s' "" "   1    2" "" ""
  printf '%-2s%-40s%-45s%-60s' "" "   2    1" "" ""
} > "$E2E_TMP/BETA.ZAX"
start_gamesim --reply-delay-ms 300 --chunk 80 --chunk-delay-ms 20
GAME_PID=$GAMESIM_PID
start_dorvane
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
keys Enter
wait_screen "(?=Help)?"

answer_kept_across setup_and_back ZAXSET.EXE I "Ship Name      : Dawn Runner"
BOARD=beta answer_kept_across info_and_back ZAXINFO.EXE D "<Re-Display>"
killed_tool_returns
download_report_kept "$E2E_TMP"

keys M-x
wait_screen "Returning to DOS. . ."
type_text 'case " $(stty -a | tr ";\n" "  ") " in *" -icanon "* | *" -echo "*) echo raw-left ;; *) echo terminal-is-sane ;; esac'
keys Enter
wait_screen "terminal-is-sane"
pass
