#!/usr/bin/env bash
# demo.sh as a newcomer runs it (at full speed, on the programs built here):
# its instructions, then F4 -> zaxcon -> back, F5, F6 -> zaxset -> back and
# Alt-F -> zaxinfo -> back, all on the pseudo-terminal that gamesim holds.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

printf 'set -g default-terminal tmux-256color\nset -g escape-time 0\nset -g status off\n' > "$E2E_TMP/tmux.conf"
tmux -L "$E2E_SOCKET" -f "$E2E_TMP/tmux.conf" new-session -d -s e2e -x 80 -y 25 -c "$E2E_TMP" \
  env -i PATH="$PATH" HOME="$E2E_TMP" HISTFILE=/dev/null TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 PS1='e2e$ ' \
  bash --norc --noprofile -i
wait_screen 'e2e$'
type_text "DEMO_BIN=$E2E_BIN DEMO_DIR=$E2E_TMP/demo $E2E_REPO/demo.sh --fast"
keys Enter

# The instructions stay until a key is pressed, each line whole in 80 columns.
wait_screen "Press any key to start dorvane."
sleep 0.5
shown=$(screen)
for line in "  F4         downloads the sector data: name it ALPHA; zaxcon compiles it and" \
  "             hands back to dorvane, which comes back on the same line" \
  "  Alt-X      ends dorvane, then this demo stops the game"; do
  grep -qxF -- "$line" <<< "$shown" || fail "the instructions do not show: $line"
done
grep -q "Press any key to start dorvane." <<< "$(screen)" || fail "the instructions went before a key"
slave=$(grep -o '/dev/pts/[0-9]*' <<< "$shown" | head -n 1)
[[ -n $slave ]] || fail "the instructions name no pseudo-terminal"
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
keys F5
wait_screen "Sector Information Filename:"
type_text "alpha"
keys Enter
wait_screen "Sector for information:"
type_text "1"
keys Enter
wait_screen "Stats for Sector 1 at last sector download"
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
keys M-f
wait_screen "Sector Information Filename:"
type_text "alpha"
keys Enter
wait_screen "Sector  Information"
keys Escape
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
keys D
wait_screen "<Re-Display>"

# Alt-X: dorvane ends, the demo stops the game and gives the shell back.
keys M-x
wait_screen "dorvane ended; the game stand-in is stopped."
wait_screen 'e2e$'
for ((i = 0; i < 50; i++)); do
  pgrep -f "gamesim --pty" -a | grep -qF -- "$E2E_BIN/gamesim" || break
  sleep 0.1
done
! pgrep -af "gamesim --pty" | grep -qF -- "$E2E_BIN/gamesim" || fail "the demo left gamesim running"
[[ ! -e $slave ]] || fail "the demo left $slave up"
pass
