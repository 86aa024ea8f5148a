#!/usr/bin/env bash
# Courses on the demo's download: F4 in demo.sh, then Alt-F -> zaxinfo's
# course from sector 1 to a far sector, step for step as a breadth-first
# search over the game's own warp listing finds it, and its map named on
# the screen (there is no display). A second F4 keeps the file it replaces,
# and zaxinfo lists what changed.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
command -v dot > /dev/null || fail "no Graphviz dot (the graphviz package)"
demo=$E2E_TMP/demo

start_shell
# Its own universe, so that demo_e2e, run beside it, sees only its own game.
type_text "DEMO_BIN=$E2E_BIN DEMO_DIR=$demo $E2E_REPO/demo.sh --tame --seed 11 --fast"
keys Enter
wait_screen "Press any key to start dorvane."
keys x
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."

download() {
  keys F4
  wait_screen "Sector Information Filename:"
  type_text "alpha"
  keys Enter
  wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS." 60
  [[ $(stat -c %s "$demo/ALPHA.ZAX" 2> /dev/null) == 147000 ]] || fail "no ALPHA.ZAX of 1000 records"
}
download
[[ ! -e $demo/ALPHA.OLD ]] || fail "the first download kept a file it did not replace"

# Sector 1 to the first sector at 6 warps (or the farthest): warps ascending,
# so the first path found is the one with the lowest numbers; no fighters.
expected=$(awk '
  { sub(/\r$/, ""); sub(/.*\r/, "") }
  /^WARPS / { w = 1; next }
  /^END WARPS/ { w = 0 }
  w && $1 ~ /^[0-9]+$/ { n = split($0, f, " "); for (i = 2; i <= n; i++) warp[$1, i - 1] = f[i]; count[$1] = n - 1 }
  $2 == "FIGHTERS" && $3 > 0 { fighters[$1] = 1 }
  END {
    head = 0; tail = 0; queue[tail++] = 1; dist[1] = 0; came[1] = 0; target = 1
    while (head < tail) {
      s = queue[head++]
      if (dist[s] > dist[target]) target = s
      if (dist[s] == 6) break
      delete seen_here; m = 0
      for (i = 1; i <= count[s]; i++) ws[++m] = warp[s, i] + 0
      for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (ws[j] < ws[i]) { t = ws[i]; ws[i] = ws[j]; ws[j] = t }
      for (i = 1; i <= m; i++) {
        x = ws[i]
        if ((x in dist) || (x in fighters)) continue
        dist[x] = dist[s] + 1; came[x] = s; queue[tail++] = x
      }
    }
    path = target; for (s = target; s != 1; s = came[s]) path = came[s] " " path
    print target, dist[target], path
  }' "$demo/ALPHA.TMP")
read -r target warps path <<< "$expected"
[[ $warps -ge 2 ]] || fail "no sector two warps from 1 in the download: $expected"

keys M-f
wait_screen "Sector Information Filename:"
type_text "alpha"
keys Enter
wait_screen "Sector  Information"
keys 4
wait_screen "Course from sector:"
type_text "1"
keys Enter
wait_screen "to sector:"
type_text "$target"
keys Enter
wait_screen "Course from 1 to $target: $warps warps."
shown=$(screen | awk '$1 ~ /^[0-9]+$/ && $2 ~ /^[0-9]+$/ && ($3 == "class" || $3 == "no") { printf "%s ", $2 }')
[[ ${shown% } == "$path" ]] || fail "the course shown is '${shown% }', the game's warps give '$path'"
screen | grep -qE "^ +0 +1 +class 2 \(BSB\)" || fail "sector 1 is not shown as the class 2 port"

keys m
wait_screen "Map drawn: ./ALPHA-1-TO-$target.svg and ./ALPHA-1-TO-$target.png."
[[ -s $demo/ALPHA-1-TO-$target.svg && -s $demo/ALPHA-1-TO-$target.png ]] || fail "no map files in $demo"
grep -q "<title>1</title>" "$demo/ALPHA-1-TO-$target.svg" || fail "the map does not show sector 1"
keys Escape
wait_screen "Esc returns to dorvane."
keys Escape
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."

# The next download: the file replaced is kept, and zaxinfo compares the two.
cp "$demo/ALPHA.ZAX" "$E2E_TMP/first.ZAX"
download
cmp -s "$demo/ALPHA.OLD" "$E2E_TMP/first.ZAX" || fail "ALPHA.OLD is not the file the download replaced"
keys M-f
wait_screen "Sector Information Filename:"
type_text "alpha"
keys Enter
wait_screen "Sector  Information"
keys 7
wait_screen "Since the download before: "
keys Escape
wait_screen "Esc returns to dorvane."
keys Escape
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."

keys M-x
wait_screen "dorvane ended; the game stand-in is stopped."
pass
