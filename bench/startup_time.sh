#!/usr/bin/env bash
# The start-up time of the built program: from exec to its first prompt, with standard input
# redirected from a file that holds the reading 0, so the program ends right after the prompt.
# Measured with hyperfine beside /bin/true under the same redirection, which is the floor that
# starting any process costs here.
# Usage: bench/startup_time.sh [path/to/spulenlauf] [other/spulenlauf to compare]
set -euo pipefail
binary=${1:-build/default/spulenlauf}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '0\r' > "$work/zero.txt"

commands=("/bin/true < $work/zero.txt" "$binary < $work/zero.txt")
if [ $# -ge 2 ]; then commands+=("$2 < $work/zero.txt"); fi
hyperfine --style none --warmup 50 --runs 1000 --output null --export-csv "$work/times.csv" \
  "${commands[@]}" 2> /dev/null
# command,mean,stddev,median,user,system,min,max in seconds; the shell that hyperfine starts each
# command with is already taken off.
awk -F, 'NR > 1 { printf "median %7.1f us  min %7.1f us  %s\n", $4 * 1e6, $7 * 1e6, $1 }' \
  "$work/times.csv"
