#!/usr/bin/env bash
# Pages per second through the built program, readings piped in from a file with standard output
# to a file, for three inputs of 10,000 readings each, then 0:
#   spread  spread evenly over (0, 29788], lines ending in CR LF;
#   random  drawn by a fixed-seed generator over (0, 29788.634], lines ending in CR as the Enter
#           key gives them: most pages wind thousands of turns of group 5 and show L-960 alone;
#   0.4     the reading 0.4 every time, lines ending in CR: a full page of seven rows and no turn
#           to wind.
# random / 0.4 compares a winding page with a page that winds nothing; what is left of both is
# the program's reading and writing through system calls.
# Then readings per second through the command line, `spulenlauf -`, for the same random
# readings as LF lines (without the 0), in the text format.
# Last, when strace is installed, the system calls of one run of random and of 0.4, counted with
# `strace -c`: from the file (read in blocks of 64 KiB, written in blocks of 64 KiB: the floor is
# one read per 64 KiB of input and one write per 64 KiB of output, plus a constant), and the same
# input through a pipe (`cat file | spulenlauf`), which the program reads byte by byte so that no
# byte past its end is lost to the next reader.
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

# calls NAME INPUT HOW: one run on INPUT, given from the file or through a pipe (HOW), traced with
# strace: the reads of standard input and the writes of standard output per page, each beside
# its floor for the bytes (one per 64 KiB), and all system calls of the run (strace -c, the
# start-up's included).
calls() {
  local trace="$work/trace.txt" summary="$work/summary.txt" pages in_bytes out_bytes reads writes
  local all
  run_traced() {
    if [ "$HOW" = file ]; then
      strace "$@" "$binary" < "$INPUT" > "$work/pages.txt"
    else
      cat "$INPUT" | strace "$@" "$binary" > "$work/pages.txt"
    fi
  }
  INPUT=$2 HOW=$3
  run_traced -o "$trace" -e trace=read,write -e signal=none
  run_traced -c -o "$summary"
  pages=$(LC_ALL=C grep -c 'Z.hlwerkstand:' "$work/pages.txt" || true)
  in_bytes=$(wc -c < "$2")
  out_bytes=$(wc -c < "$work/pages.txt")
  reads=$(grep -c '^read(0,' "$trace" || true)
  writes=$(grep -c '^write(1,' "$trace" || true)
  all=$(awk '$NF == "total" { print $4 }' "$summary")  # % time, seconds, usecs/call, calls, ...
  printf '%-6s %-4s pages: %d  reads of stdin: %d (%.4f per page, floor %d)' "$1" "$3" \
    "$pages" "$reads" "$(echo "$reads / $pages" | bc -l)" $(((in_bytes + 65535) / 65536))
  printf '  writes of stdout: %d (%.4f per page, floor %d)  all calls: %d (%.2f per page)\n' \
    "$writes" "$(echo "$writes / $pages" | bc -l)" $(((out_bytes + 65535) / 65536)) "$all" \
    "$(echo "$all / $pages" | bc -l)"
}

if command -v strace > /dev/null; then
  echo "system calls (strace), one run each:"
  calls random "$work/random.txt" file
  calls 0.4 "$work/constant.txt" file
  calls random "$work/random.txt" pipe
  calls 0.4 "$work/constant.txt" pipe
fi
