#!/usr/bin/env bash
# What the Windows program costs while it waits for a key, under Wine in tmux (80 x 25): the CPU
# time (user + system) and the context switches of spulenlauf.exe and of Wine's console host
# (conhost.exe, which draws the console on the pane) over a few seconds at the prompt.
# Usage: bench/wine_idle_cpu.sh path/to/spulenlauf.exe [seconds]   (default 5; needs tmux, wine)
# WINEPREFIX chooses the Wine prefix.
set -euo pipefail

program=$(realpath "$1")
seconds=${2:-5}
[ -f "$program" ] || { echo "no program at $program" >&2; exit 1; }
export WINEDEBUG=-all

work=$(mktemp -d)
socket="spulenlauf-wine-idle-$$"
printf 'set -g remain-on-exit on\nset -g status off\n' > "$work/tmux.conf"
t() { tmux -u -L "$socket" -f "$work/tmux.conf" "$@"; }
trap 't kill-server 2> /dev/null || true; rm -rf "$work"' EXIT

t new-session -d -s idle -x 80 -y 25 \
  "env -i PATH=/usr/bin:/bin LANG=C.UTF-8 TERM=xterm-256color WINEDEBUG=-all \
   WINEPREFIX='${WINEPREFIX:-$HOME/.wine}' wine '$program'"
for _ in $(seq 100); do
  t capture-pane -p -t idle | grep -q "eingeben" && break
  sleep 0.2
done
sleep 0.5  # the prompt's own drawing is done

program_pid=$(t display -p -t idle '#{pane_pid}')
tty=$(t display -p -t idle '#{pane_tty}')
conhost_pid=$(ps -t "${tty#/dev/}" -o pid=,comm= | awk '/conhost/ { print $1; exit }')
ticks=$(getconf CLK_TCK)
cpu() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
switches() { awk '/ctxt_switches/ { n += $2 } END { print n }' "/proc/$1/status"; }

declare -A cpu0 switches0
for pid in $program_pid $conhost_pid; do cpu0[$pid]=$(cpu "$pid"); switches0[$pid]=$(switches "$pid"); done
sleep "$seconds"
for pid in $program_pid $conhost_pid; do
  name=$(cat "/proc/$pid/comm")
  used=$(( $(cpu "$pid") - cpu0[$pid] ))
  printf 'waiting %d s for a key: %s used %d ms of CPU (a tick is %d ms), %d context switches\n' \
    "$seconds" "$name" $((used * 1000 / ticks)) $((1000 / ticks)) \
    $(( $(switches "$pid") - switches0[$pid] ))
done
t send-keys -t idle -l 0
t send-keys -t idle Enter
sleep 0.5
