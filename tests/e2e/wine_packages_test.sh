#!/usr/bin/env bash
# The Windows packages of make package-windows, under Wine, in a Wine prefix of the test's own
# (a Windows machine on which nothing was installed before):
#   - the ZIP archive holds the program, the key tester, the licence and the README, in one
#     folder, and the program unpacked from it runs;
#   - the installer, run silently (/S), puts the program into Program Files, adds the Start-menu
#     entry for spulenlauf.exe and registers its uninstaller; the installed program answers
#     --version and the reading 100 as the native build does;
#   - the uninstaller, run silently (/S), leaves nothing behind: every file and folder of the
#     Windows drive is as before the installation, once Windows has started again (but for the
#     empty folder in %TEMP% from which an NSIS uninstaller runs), and no registry key or value
#     names the program.
# Usage: tests/e2e/wine_packages_test.sh build/windows/spulenlauf-VERSION-win64 native-binary
#        (the packages' path without .zip or .exe)
set -uo pipefail
packages=$(realpath -m "$1")
native=$2
version=$("$native" --version | sed -n 's/^spulenlauf //p')
work=$(mktemp -d)
export WINEPREFIX=$work/wine WINEDEBUG=-all LANG=C.UTF-8 LC_ALL=C.UTF-8
trap 'wineserver --kill 2>/dev/null || true; rm -rf "$work"' EXIT

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
indented() { echo "    ${1//$'\n'/$'\n'    }"; }

echo "--- the archive"
folder=$(basename "$packages")
expected="$folder/LICENSE.txt
$folder/README.md
$folder/spulenlauf-keytest.exe
$folder/spulenlauf.exe"
listed=$(unzip -Z1 "$packages.zip" | grep -v '/$' | LC_ALL=C sort)
if [ "$listed" = "$expected" ]; then
  echo "${packages##*/}.zip: ${listed//$'\n'/, }"
else
  fail "the archive holds other files:"
  diff <(echo "$expected") <(echo "$listed")
fi
wineboot --init </dev/null >/dev/null 2>&1
unzip -q "$packages.zip" -d "$work/unpacked"
answer=$(wine "$work/unpacked/$folder/spulenlauf.exe" --version </dev/null 2>&1)
[ "$answer" = "spulenlauf $version" ] || fail "the unpacked program answers --version with: $answer"

echo "--- the installer, silently"
# What the machine holds: the files and folders of drive C:, and the registry's keys and values
# that name the program or its vendor (the registry has others that Wine changes at every start).
snapshot() {  # NAME
  (cd "$WINEPREFIX/drive_c" && find . -printf '%p\n' | LC_ALL=C sort) > "$work/$1.files"
  for root in HKLM HKCU; do
    wine reg export "$root" "$work/$1.$root.reg" /y </dev/null >/dev/null 2>&1
    iconv -f UTF-16 -t UTF-8 "$work/$1.$root.reg" | tr -d '\r' | grep -i 'spulenlauf'
  done > "$work/$1.keys"
}
snapshot before
c_drive=$WINEPREFIX/drive_c
installed=$c_drive/Program\ Files/spulenlauf
menu=$c_drive/ProgramData/Microsoft/Windows/Start\ Menu/Programs/spulenlauf
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\spulenlauf'
wine "$packages.exe" /S </dev/null >/dev/null 2>&1 || fail "the installer ends with status $?"
if [ -f "$installed/spulenlauf.exe" ]; then
  echo "installed: $(cd "$installed" && ls | LC_ALL=C sort | paste -sd ' ')"
else
  fail "no spulenlauf.exe in C:\\Program Files\\spulenlauf; Program Files holds:"
  ls "$c_drive/Program Files"
fi
program='C:\Program Files\spulenlauf\spulenlauf.exe'
answer=$(wine "$program" --version </dev/null 2>&1)
[ "$answer" = "spulenlauf $version" ] || fail "$program --version answers: $answer"
answer=$(wine "$program" 100 </dev/null 2>&1)
if [ "$answer" = "$("$native" 100)" ]; then
  echo "$program: $(wine "$program" --version </dev/null), and 100 as the native build"
else
  fail "$program 100 answers otherwise than the native build:"
  indented "$answer"
fi
# The Start-menu entry is a shortcut to spulenlauf.exe: started, Windows gives the console program
# a console window.
if [ -f "$menu/Spulenlauf.lnk" ] && grep -aq 'spulenlauf.exe' "$menu/Spulenlauf.lnk"; then
  echo "Start menu: spulenlauf\\Spulenlauf.lnk -> spulenlauf.exe"
else
  fail "no Start-menu entry Spulenlauf for spulenlauf.exe; the menu's folder holds:"
  ls "$menu" 2>&1
fi
uninstaller=$(wine reg query "$uninstall_key" /v UninstallString </dev/null 2>/dev/null |
              sed -n 's/^ *UninstallString *REG_SZ *//p' | tr -d '\r')
if [ -n "$uninstaller" ]; then
  echo "registered uninstaller: $uninstaller"
else
  fail "no uninstaller registered under $uninstall_key"
fi

echo "--- the uninstaller, silently"
# It copies itself into %TEMP% and runs from there, so that it can remove itself; the copy is
# deleted when Windows next starts, as Wine's restart (wineboot -r) does. Only the copy's empty
# folder stays in %TEMP%.
wine "${uninstaller//\"/}" /S </dev/null >/dev/null 2>&1 || fail "the uninstaller ends with status $?"
wineserver -w
wineboot -r </dev/null >/dev/null 2>&1
wineserver -w
snapshot after
grep -v '^\./users/[^/]*/Temp/~nsu[0-9A-Za-z]*\.tmp$' "$work/after.files" > "$work/after.kept"
if diff "$work/before.files" "$work/after.kept" > "$work/files.diff" &&
   diff "$work/before.keys" "$work/after.keys" > "$work/keys.diff"; then
  echo "uninstalled: every file of drive C: as before the installation, no word of it in the registry"
else
  fail "the uninstaller left (> after, < before):"
  cat "$work/files.diff" "$work/keys.diff" 2>/dev/null
fi

[ $failures = 0 ] || { echo "wine_packages_test: $failures failed"; exit 1; }
echo "wine_packages_test: all passed"
