#!/usr/bin/env bash
# demo.sh as a newcomer runs it (at full speed, on the programs built here):
# its instructions, then F4 -> zaxcon -> back, F5, F6 -> zaxset -> back and
# Alt-F -> zaxinfo -> back, all on the pseudo-terminal that gamesim holds.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# --help answers, wherever it stands, and starts nothing.
for args in --help "--fast -h" "--tame --help --seed 3"; do
  # shellcheck disable=SC2086
  out=$(DEMO_BIN=$E2E_BIN DEMO_DIR=$E2E_TMP/demo "$E2E_REPO/demo.sh" $args < /dev/null) ||
    fail "demo.sh $args failed: $out"
  [[ $out == "Usage: ./demo.sh [--fast] [GAMESIM-OPTION]..."* ]] || fail "demo.sh $args printed: $out"
  [[ ! -e $E2E_TMP/demo ]] || fail "demo.sh $args started playing"
done

start_shell
# Its own option after one of gamesim's.
type_text "DEMO_BIN=$E2E_BIN DEMO_DIR=$E2E_TMP/demo $E2E_REPO/demo.sh --tame --fast"
keys Enter

# The instructions stay until a key is pressed, each line whole in 80 columns.
wait_screen "Press any key to start dorvane."
sleep 0.5
shown=$(screen)
for line in "  F4         downloads the sector data: name it ALPHA; zaxcon compiles it and" \
  "             hands back to dorvane, which comes back on the same line" \
  "  Alt-X      ends dorvane, then this demo stops the game" \
  "  D          at the game's command prompt re-displays its screen (Enter there"; do
  grep -qxF -- "$line" <<< "$shown" || fail "the instructions do not show: $line"
done
grep -q "Press any key to start dorvane." <<< "$(screen)" || fail "the instructions went before a key"
grep -q "on the pseudo-terminal /dev/pts/[0-9]* as on a modem." <<< "$shown" || fail "the instructions name no line"
# gamesim got --tame, and no pace: --fast was taken after it.
pgrep -fx -- "$E2E_BIN/gamesim --pty --tame" > /dev/null ||
  fail "gamesim runs as: $(pgrep -fa -- "$E2E_BIN/gamesim")"
keys x
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
keys Enter
wait_screen "(?=Help)?"

# F4: the download, zaxcon, and dorvane back on the same line.
keys F4
wait_screen "Sector Information Filename:"
type_text "alpha"
keys Enter
for ((i = 0; i < 300; i++)); do
  [[ -f $E2E_TMP/demo/ALPHA.ZAX ]] && break
  sleep 0.1
done
[[ $(stat -c %s "$E2E_TMP/demo/ALPHA.ZAX" 2> /dev/null) == 147000 ]] || fail "no ALPHA.ZAX of 1000 records"
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
keys D
wait_screen "<Re-Display>"

# F5: sector 1 from the download.
show_sector alpha 1
type_text "0"
keys Enter
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."

# F6: zaxset on the demo's configuration, and back.
keys F6
wait_screen "Setup  Dorvane"
wait_screen "Configuration file: DORVANE.CFG"
keys Escape
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
keys I
wait_screen "Rank and Exp."

# Alt-F: zaxinfo on the download, and back.
zaxinfo_and_back alpha
keys D
wait_screen "<Re-Display>"

# Alt-X: dorvane ends, the demo stops the game and gives the shell back.
keys M-x
wait_screen "dorvane ended; the game stand-in is stopped."
wait_screen 'e2e$'
demo_gamesim() { pgrep -fx -- "$E2E_BIN/gamesim --pty --tame"; }
for ((i = 0; i < 50; i++)); do
  demo_gamesim > /dev/null || break
  sleep 0.1
done
! demo_gamesim > /dev/null || fail "the demo left gamesim running: $(demo_gamesim)"
pass
