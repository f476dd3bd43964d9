#!/usr/bin/env bash
# Pages per second through the built program, readings piped in from a file with standard output
# to a file, for three inputs of 10,000 readings each, then 0:
#   spread  spread evenly over (0, 29788], lines ending in CR LF;
#   random  drawn by a fixed-seed generator over (0, 29788.634], lines ending in CR as the Enter
#           key gives them: most pages wind thousands of turns of group 5 and show L-960 alone;
#   0.4     the reading 0.4 every time, lines ending in CR: a full page of seven rows and no turn
#           to wind.
# random / 0.4 compares a winding page with a page that winds nothing; what is left of both is
# the program's reading and writing, byte by byte through system calls.
# Then readings per second through the command line, `spulenlauf -`, for the same random
# readings as LF lines (without the 0), in the text format.
# Usage: bench/pipe_throughput.sh [path/to/spulenlauf] [runs, default 3]
set -euo pipefail
binary=${1:-build/default/spulenlauf}
runs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk 'BEGIN { for (i = 1; i <= 10000; i++) printf "%.3f\r\n", i * 29788 / 10000; printf "0\r\n" }' \
  > "$work/spread.txt"
awk 'BEGIN { srand(20240615)
             for (i = 1; i <= 10000; i++) printf "%.3f\r", 0.001 + rand() * 29788.633
             printf "0\r" }' > "$work/random.txt"
awk 'BEGIN { for (i = 1; i <= 10000; i++) printf "0.4\r"; printf "0\r" }' > "$work/constant.txt"
tr '\r' '\n' < "$work/random.txt" | sed '$d' > "$work/random-lines.txt"

# measure NAME INPUT [ARGUMENTS...]: runs the program `runs` times on one input with the
# arguments, prints its pages (or readings) per second from the best wall time and leaves that
# time, in seconds, in `best`. A page, or a reading of the command line, starts with the line
# "Zählwerkstand:" (code page 437 or UTF-8).
measure() {
  local start end seconds pages
  best=""
  for ((run = 0; run < runs; run++)); do
    start=$(date +%s.%N)
    "$binary" "${@:3}" < "$2" > "$work/pages.txt"
    end=$(date +%s.%N)
    seconds=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$seconds < $best" | bc -l)" = 1 ]; then best=$seconds; fi
  done
  pages=$(LC_ALL=C grep -c 'Z..\?hlwerkstand:' "$work/pages.txt" || true)
  printf '%-7s pages: %d  bytes: %d  best of %d: %.3f s  pages per second: %.0f\n' "$1" \
    "$pages" "$(wc -c < "$work/pages.txt")" "$runs" "$best" "$(echo "$pages / $best" | bc -l)"
}

measure spread "$work/spread.txt"
measure random "$work/random.txt"
random=$best
measure 0.4 "$work/constant.txt"
constant=$best
printf 'random / 0.4: %.2f\n' "$(echo "$random / $constant" | bc -l)"
echo "the command line, spulenlauf - (pages are readings):"
measure random "$work/random-lines.txt" -
