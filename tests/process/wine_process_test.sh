#!/usr/bin/env bash
# The Windows program run as a process under Wine, beside the native build, where the two systems
# differ underneath: a reader of standard output that goes away, and arguments and environment
# values outside the ANSI code page.
#   - A closed pipe ends every mode quietly, as SIGPIPE ends the native build: nothing on standard
#     error and the status the shell gives an end by SIGPIPE (141), whatever error Wine's pipe
#     reports (ERROR_BROKEN_PIPE, ERROR_NO_DATA, ERROR_PIPE_NOT_CONNECTED).
#   - An argument in any script reaches the program as typed: its error line quotes it as the
#     native build's does, byte for byte.
#   - A path from the environment in any script names the right folder: a settings file there is
#     read (its ratio changes the figures as natively), and an error line names its path.
#   - A read error of standard input (a folder) is one line and status 1, not the end of input.
#   - Saves at once take turns, through the settings file's lock.
# Usage: tests/process/wine_process_test.sh path/to/spulenlauf.exe path/to/native/spulenlauf
# WINEPREFIX chooses the Wine prefix.
set -uo pipefail
program=$1
native=$2
export WINEDEBUG=-all LANG=C.UTF-8 LC_ALL=C.UTF-8  # Wine reads the Unix side's text as UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No settings of whoever runs the tests: the places the native program looks hold none (the
# Windows program's, in the Wine prefix, hold none either).
mkdir "$work/none"
export XDG_CONFIG_HOME=$work/none HOME=$work/none

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
indented() { echo "    ${1//$'\n'/$'\n'    }"; }

echo "--- a reader that goes away"
# Each mode writes far more than a pipe holds. name | arguments | a line of standard input
pipe_cases=(
  "the table|--table --step 0.01|"
  "readings from standard input|-c 750 -|1500"
  "the screen text||1500\r"
)
for row in "${pipe_cases[@]}"; do
  IFS='|' read -r name arguments line <<< "$row"
  read -r -a words <<< "$arguments"
  yes "$(printf "$line")" | head -n 20000 > "$work/input"
  wine "$program" "${words[@]}" < "$work/input" 2> "$work/errors" | head -c 10 > /dev/null
  status=${PIPESTATUS[0]}
  errors=$(cat "$work/errors")
  if [ "$status" = 141 ] && [ -z "$errors" ]; then
    echo "$name: ends quietly, status 141"
  else
    fail "$name | head -c 10: status $status, standard error:"
    indented "$errors"
  fi
done

echo "--- arguments outside the ANSI code page"
# Each argument is given to both builds, whose standard error must be the same bytes.
arguments_cases=(
  "--left|١٢|-c|250"
  "--at|٩٠|-c|750"
  "-c|Kassette-ø"
  "Zählwerk"
  "--speed|𝟚𝟘"
)
for row in "${arguments_cases[@]}"; do
  IFS='|' read -r -a words <<< "$row"
  expected=$("$native" "${words[@]}" 2>&1 > /dev/null)
  expected_status=$?
  actual=$(wine "$program" "${words[@]}" 2>&1 > /dev/null)
  actual_status=$?
  if [ "$actual" = "$expected" ] && [ "$actual_status" = "$expected_status" ]; then
    echo "${words[*]}: $actual"
  else
    fail "${words[*]}: status $actual_status, expected $expected_status; standard error:"
    indented "$actual"
    echo "  expected:"
    indented "$expected"
  fi
done

echo "--- paths from the environment outside the ANSI code page"
# The settings folder is set inside Wine, by the command interpreter, which passes its
# environment on in UTF-16 as Windows does: Wine sets APPDATA itself for the programs it starts.
with_settings_folder() {  # FOLDER ARGUMENT...: the program's standard output and error
  local folder
  folder=$(winepath -w "$1")
  shift
  wine cmd /c "set APPDATA=$folder&& set XDG_CONFIG_HOME=$folder&& $(winepath -w "$program") $*"
}
folder=$work/Einstellungen-Ŝ١
mkdir -p "$folder/spulenlauf"
printf 'ratio = 1.2\n' > "$folder/spulenlauf/spulenlauf.conf"
# The figures are the native build's with the same file; the line above them that names the
# file names it with the folder's own characters (the path itself is Windows' Z:\...).
expected=$(XDG_CONFIG_HOME=$folder "$native" -c 750 100 2>&1 | grep -v '^eigenes Ger')
output=$(with_settings_folder "$folder" -c 750 100 2>&1)
actual=$(echo "$output" | grep -v '^eigenes Ger')
default=$("$native" -c 750 100)
if [ "$actual" = "$expected" ] && [ "$actual" != "$default" ] &&
   [[ "$output" == *"Einstellungen-Ŝ١\spulenlauf\spulenlauf.conf"* ]]; then
  echo "the settings file in $folder is read: $(echo "$output" | head -n 1)"
else
  fail "the settings file in $folder is not read; the program wrote:"
  indented "$output"
  echo "  expected the figures:"
  indented "$expected"
fi
printf 'ratio = x\n' > "$folder/spulenlauf/spulenlauf.conf"
errors=$(with_settings_folder "$folder" 100 2>&1 > /dev/null)
if [[ "$errors" == *"Einstellungen-Ŝ١"* ]]; then
  echo "a wrong line: $errors"
else
  fail "the error line does not name the folder Einstellungen-Ŝ١:"
  indented "$errors"
fi

echo "--- a read error of standard input"
# Standard input a folder: every mode that reads it ends with one line naming the failed read
# (the error as Wine reports it) and status 1, as natively, never as the end of the input.
for arguments in "-" "-c 750 100 -"; do
  read -r -a words <<< "$arguments"
  errors=$(wine "$program" "${words[@]}" < "$work" 2>&1 > /dev/null)
  status=$?
  if [ "$status" = 1 ] && [[ "$errors" == "spulenlauf: Lesefehler auf der Standardeingabe: "* ]] &&
     [ "$(printf '%s\n' "$errors" | wc -l)" = 1 ]; then
    echo "$arguments < folder: $errors"
  else
    fail "$arguments < folder: status $status, standard error:"
    indented "$errors"
  fi
done

echo "--- saves at once take turns"
# Sixteen saves at once, one with --speed, in three rounds: with the file's lock (LockFileEx) none
# loses the other's change, so the speed line stays beside the last saver's ratio; and none fails
# because another run has the settings file open to read it at its start, outside the lock (a
# round of eight caught that only now and then).
# Under so many starts at once, Wine's command interpreter now and then fails to start the program
# at all ("ShellExecuteEx failed"); such a saver is started again, as it never ran.
save_at_once() {  # FOLDER OUTPUT ARGUMENT...
  local folder=$1 output=$2 start
  shift 2
  for start in 1 2 3; do
    with_settings_folder "$folder" "$@" > "$output" 2>&1
    grep -q "ShellExecuteEx failed" "$output" || return 0
  done
}
for round in 1 2 3; do
  folder=$work/gleichzeitig$round
  mkdir -p "$folder/spulenlauf"
  printf 'ratio = 1.2\n' > "$folder/spulenlauf/spulenlauf.conf"
  for i in $(seq 50 65); do
    extra=""
    [ "$i" = 53 ] && extra="--speed beta2"
    save_at_once "$folder" "$work/saver$i" --calibrate "600=$i" -c 750 --save $extra &
  done
  wait
  saved=$(cat "$folder/spulenlauf/spulenlauf.conf")
  if [[ "$saved" == "ratio = "*$'\n'"speed = beta2" ]] && ! grep -L Gespeichert "$work"/saver* | grep -q .; then
    echo "round $round, sixteen saves at once: $(echo "$saved" | tr '\n' ' ')"
  else
    fail "round $round, sixteen saves at once left:"
    indented "$saved"
    indented "$(grep -h -e '^spulenlauf:' -e 'ShellExecuteEx' "$work"/saver* | sort -u)"
  fi
done

[ $failures = 0 ] || { echo "wine_process_test: $failures failed"; exit 1; }
echo "wine_process_test: all passed"
