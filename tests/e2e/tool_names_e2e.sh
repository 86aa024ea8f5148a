#!/usr/bin/env bash
# zaxset and zaxinfo started by hand on a terminal too small and in a locale
# that is not UTF-8: the notes about both name the tool, not dorvane.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
[[ -x $E2E_BIN/zaxset && -x $E2E_BIN/zaxinfo ]] || fail "no zaxset or zaxinfo in $E2E_BIN"

write_sample_config "$E2E_TMP/DORVANE.CFG"
printf '%-2s%-40s%-45s%-60s' "" "   1    2" "" "" > "$E2E_TMP/ALPHA.ZAX"
printf 'set -g default-terminal tmux-256color\nset -g escape-time 0\nset -g status off\n' > "$E2E_TMP/tmux.conf"
tmux -L "$E2E_SOCKET" -f "$E2E_TMP/tmux.conf" new-session -d -s e2e -x 60 -y 20 -c "$E2E_TMP" \
  env -i PATH="$PATH" HOME="$E2E_TMP" HISTFILE=/dev/null TERM=tmux-256color LANG=C LC_ALL=C PS1='e2e$ ' \
  bash --norc --noprofile -i
wait_screen 'e2e$'

for tool in "zaxset DORVANE.CFG" "zaxinfo ALPHA"; do
  name=${tool%% *}
  keys C-l
  type_text "$E2E_BIN/$tool"
  keys Enter
  wait_screen "$name needs 80x25: this terminal is 60x20"
  keys Escape
  wait_screen "$name: the locale is not UTF-8"
  ! screen | grep -qF "dorvane:" || fail "$name speaks as dorvane: $(screen)"
done
pass
