#!/usr/bin/env bash
# The whole program with its readings piped in, two ways, with standard output to a file:
# - pages per second through the calculator's piped form: 10,000 counter readings spread evenly
#   over (0, 29788], each line ending in CR LF, then 0;
# - readings per second through the command line's `spulenlauf -`: 10,000 random readings over
#   the same range (a fixed seed), one per LF line, in the text format.
# Each is the best of three runs.
# Usage: bench/pipe_throughput.sh [path/to/spulenlauf]
set -euo pipefail
binary=${1:-build/default/spulenlauf}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# best_of_three INPUT OUTPUT COMMAND...: runs COMMAND three times with standard input from
# INPUT and standard output to OUTPUT, and prints the shortest time in seconds.
best_of_three() {
  local input=$1 output=$2 best="" start end seconds
  shift 2
  for run in 1 2 3; do
    start=$(date +%s.%N)
    "$@" < "$input" > "$output"
    end=$(date +%s.%N)
    seconds=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$seconds < $best" | bc -l)" = 1 ]; then best=$seconds; fi
  done
  echo "$best"
}

awk 'BEGIN { for (i = 1; i <= 10000; i++) printf "%.3f\r\n", i * 29788 / 10000; printf "0\r\n" }' \
  > "$work/readings.txt"
best=$(best_of_three "$work/readings.txt" "$work/pages.txt" "$binary")
pages=$(LC_ALL=C grep -c 'Z.hlwerkstand:' "$work/pages.txt" || true)
printf 'calculator, piped:  pages: %d  bytes: %d  best of 3: %.3f s  pages per second: %.0f\n' \
  "$pages" "$(wc -c < "$work/pages.txt")" "$best" "$(echo "$pages / $best" | bc -l)"

awk 'BEGIN { srand(13); for (i = 1; i <= 10000; i++) printf "%.2f\n", rand() * 29788 }' \
  > "$work/lines.txt"
best=$(best_of_three "$work/lines.txt" "$work/figures.txt" "$binary" -)
readings=$(grep -c '^Zählwerkstand:' "$work/figures.txt" || true)
printf 'command line, -:    readings: %d  bytes: %d  best of 3: %.3f s  readings per second: %.0f\n' \
  "$readings" "$(wc -c < "$work/figures.txt")" "$best" "$(echo "$readings / $best" | bc -l)"
