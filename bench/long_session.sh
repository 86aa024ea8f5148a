#!/usr/bin/env bash
# A long session: the real dorvane runs F1 for 500 trips between sector 1
# and its neighbour against gamesim on a pseudo-terminal, and for each trip
# prints dorvane's memory (resident set), its open descriptors and the CPU
# time the trip took. Flat columns from the first trip to the last: nothing
# grows with the length of a session.
#
#   bench/long_session.sh [BIN_DIR] [TRIPS]    BIN_DIR defaults to build/bin
#
# Uses the end-to-end harness (tmux, gamesim --pty); takes a minute or so.
source "$(dirname "$0")/../tests/e2e/lib.sh"
trips=${2:-500}
e2e_init "${1:-}"

start_at_command_prompt --tame --ansi on --turns 65000 --credits 100000000
pane=$(tmux -L "$E2E_SOCKET" display -p -t e2e '#{pane_pid}')
dorvane=$(pgrep -P "$pane" -x dorvane) || fail "no dorvane under the tmux shell"

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$dorvane/status"; }
fds() { ls "/proc/$dorvane/fd" | wc -l; }
# dorvane's CPU time so far in microseconds (the scheduler counts nanoseconds).
cpu_us() { awk '{printf "%d\n", $1 / 1000}' "/proc/$dorvane/schedstat"; }
# Dockings so far: every trip trades, and every trade begins with "PT".
dockings() { grep -o 'PT' "$GAME_LOG" 2> /dev/null | wc -l; }

log_mark
start_trade_run 1 2 "$trips"
started=$SECONDS
echo "trip  rss_kB  fds  cpu_us"
seen=0
last_cpu=$(cpu_us)
while ((seen < trips)); do
  ((SECONDS - started < 600)) || fail "F1 made only $seen of $trips trips in 10 minutes"
  now=$(dockings)
  if ((now > seen)); then
    cpu=$(cpu_us)
    # Trips that ended between two looks share the CPU time measured.
    per_trip=$(((cpu - last_cpu) / (now - seen)))
    rss=$(rss_kb) open=$(fds)
    for ((t = seen + 1; t <= now; t++)); do
      printf '%4d  %6d  %3d  %6d\n' "$t" "$rss" "$open" "$per_trip"
      row_rss[t]=$rss row_fds[t]=$open row_cpu[t]=$per_trip
    done
    seen=$now
    last_cpu=$cpu
  fi
  sleep 0.02
done
# The run ends with the setting switched on again and the redisplay.
for ((i = 0; i < 300; i++)); do
  [[ $(tail -c 4 "$GAME_LOG") == CNQD ]] && break
  sleep 0.1
done
[[ $(tail -c 4 "$GAME_LOG") == CNQD ]] || fail "F1 did not end after $trips trips"
# First and last tenth side by side.
tenth=$(((trips + 9) / 10))
mean_cpu() {
  local sum=0 t
  for ((t = $1; t < $1 + tenth; t++)); do sum=$((sum + row_cpu[t])); done
  echo $((sum / tenth))
}
echo "first trip: ${row_rss[1]} kB, ${row_fds[1]} descriptors; last: ${row_rss[trips]} kB, ${row_fds[trips]} descriptors"
echo "CPU per trip, mean of the first $tenth: $(mean_cpu 1) us; of the last $tenth: $(mean_cpu $((trips - tenth + 1))) us"
echo "$trips trips in $((SECONDS - started)) s; dorvane's CPU $((($(cpu_us) + 500) / 1000)) ms in all"
