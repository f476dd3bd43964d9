#!/usr/bin/env bash
# Pages per second through the built program: 10,000 counter readings spread evenly over
# (0, 29788], each line ending in CR LF, then 0, piped in with standard output to a file.
# Usage: bench/pipe_throughput.sh [path/to/spulenlauf]
set -euo pipefail
binary=${1:-build/default/spulenlauf}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk 'BEGIN { for (i = 1; i <= 10000; i++) printf "%.3f\r\n", i * 29788 / 10000; printf "0\r\n" }' \
  > "$work/readings.txt"

best=""
for run in 1 2 3; do
  start=$(date +%s.%N)
  "$binary" < "$work/readings.txt" > "$work/pages.txt"
  end=$(date +%s.%N)
  seconds=$(echo "$end - $start" | bc -l)
  if [ -z "$best" ] || [ "$(echo "$seconds < $best" | bc -l)" = 1 ]; then best=$seconds; fi
done
pages=$(LC_ALL=C grep -c 'Z.hlwerkstand:' "$work/pages.txt" || true)
printf 'pages: %d  bytes: %d  best of 3: %.3f s  pages per second: %.0f\n' \
  "$pages" "$(wc -c < "$work/pages.txt")" "$best" "$(echo "$pages / $best" | bc -l)"
