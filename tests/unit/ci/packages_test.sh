#!/usr/bin/env bash
# The decisions of .ci/packages, against stand-ins for dpkg-query, apt-get, sudo and id on a PATH
# of their own: nothing is installed or removed. Each case sets which packages are missing, who
# runs the script and whether sudo exists, and compares the commands the stand-ins were given,
# the exit status and what the script said.
# Usage: tests/unit/ci/packages_test.sh path/to/.ci/packages
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The stand-ins log each call as one line to $work/log. dpkg-query calls every package installed
# but those in $MISSING; apt-get fails as apt-get does (status 100) in the command $APT_FAILS.
mkdir "$work/bin" "$work/sudo"
cat > "$work/bin/dpkg-query" <<'EOF'
#!/bin/bash
package=${!#}
[[ " $MISSING " == *" $package "* ]] && { echo "dpkg-query: no packages found matching $package" >&2; exit 1; }
printf installed
EOF
cat > "$work/bin/apt-get" <<'EOF'
#!/bin/bash
echo "apt-get $* (DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-})" >> "$LOG"
[ "$1" != "${APT_FAILS:-}" ] || exit 100
EOF
cat > "$work/bin/id" <<'EOF'
#!/bin/bash
echo "$USER_ID"
EOF
cat > "$work/sudo/sudo" <<'EOF'
#!/bin/bash
echo "sudo:" >> "$LOG"
exec "$@"
EOF
ln -s "$(command -v env)" "$work/bin/env"
chmod +x "$work/bin/"* "$work/sudo/sudo"

failures=0
indented() { echo "    ${1//$'\n'/$'\n'    }"; }
# check NAME ARGUMENTS MISSING USER_ID SUDO(yes/no) APT_FAILS EXIT EXPECTED_LOG EXPECTED_TEXT
#   EXPECTED_LOG: the stand-ins' calls, one per line; EXPECTED_TEXT: a part of what the script said
check() {
  local name=$1 arguments=$2 missing=$3 user_id=$4 sudo=$5 apt_fails=$6 expected_exit=$7
  local expected_log=$8 expected_text=$9
  local path=$work/bin
  [ "$sudo" = yes ] && path=$path:$work/sudo
  : > "$work/log"
  local said status
  # shellcheck disable=SC2086  # the arguments are split into words on purpose
  said=$(env -i PATH="$path" LOG="$work/log" MISSING="$missing" USER_ID="$user_id" \
             APT_FAILS="$apt_fails" SPULENLAUF_EXTRA_PACKAGES="${EXTRA:-}" \
             "$BASH" "$script" $arguments 2>&1)
  status=$?
  local log
  log=$(cat "$work/log")
  if [ "$status" != "$expected_exit" ] || [ "$log" != "$expected_log" ] ||
     [[ "$said" != *"$expected_text"* ]]; then
    echo "FAILED: $name"
    echo "  exit $status, expected $expected_exit"
    echo "  calls:"; indented "$log"
    echo "  expected calls:"; indented "$expected_log"
    echo "  said:"; indented "$said"
    echo "  expected it to contain: $expected_text"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

nf=DEBIAN_FRONTEND=noninteractive
update="apt-get update -qq ($nf)"

check "all present: no apt-get at all, not even an update" \
  test "" 1000 no "" 0 "" ""
check "as root: update, then install what is missing" \
  test "libvterm-dev" 0 yes "" 0 \
  "$update
apt-get install -y -qq libvterm-dev ($nf)" "missing Debian packages, to be installed: libvterm-dev"
check "not root, with sudo: both through sudo" \
  test "libvterm-dev tmux" 1000 yes "" 0 \
  "sudo:
$update
sudo:
apt-get install -y -qq libvterm-dev tmux ($nf)" ""
check "not root, no sudo: stop with the apt-get line to run" \
  test "libvterm-dev tmux" 1000 no "" 1 "" \
  "    apt-get install libvterm-dev tmux"
check "a failing update stops the script before the install" \
  test "tmux" 0 no update 100 "$update" ""
check "a failing install fails the script" \
  test "tmux" 0 no install 100 \
  "$update
apt-get install -y -qq tmux ($nf)" ""
check "dry run: says the commands, runs none" \
  "--dry-run test" "tmux" 1000 yes "" 0 "" \
  "would run: sudo apt-get install -y -qq tmux"
check "the test group leaves out what only CI needs" \
  test "lintian clang" 0 no "" 0 "" ""
check "the CI group includes the test group" \
  ci "lintian libgtest-dev" 0 no "" 0 \
  "$update
apt-get install -y -qq libgtest-dev lintian ($nf)" ""
check "the windows group adds MinGW-w64 and Wine to the test group" \
  windows "wine libgtest-dev lintian" 0 no "" 0 \
  "$update
apt-get install -y -qq libgtest-dev wine ($nf)" ""
check "the CI group includes the windows group" \
  ci "g++-mingw-w64-x86-64-posix" 0 no "" 0 \
  "$update
apt-get install -y -qq g++-mingw-w64-x86-64-posix ($nf)" ""
check "the build group is the compiler, CMake and Ninja" \
  build "libgtest-dev" 0 no "" 0 "" ""
check "the build group installs a missing Ninja" \
  build "ninja-build" 0 no "" 0 \
  "$update
apt-get install -y -qq ninja-build ($nf)" ""
check "the web group is Emscripten and Chromium, without the tests' packages" \
  web "libgtest-dev emscripten" 0 no "" 0 \
  "$update
apt-get install -y -qq emscripten ($nf)" ""
check "the CI group includes the web group" \
  ci "chromium" 0 no "" 0 \
  "$update
apt-get install -y -qq chromium ($nf)" ""
EXTRA="fake-package another-fake" check "extra packages from the environment are required too" \
  test "fake-package another-fake" 1000 no "" 1 "" \
  "apt-get install fake-package another-fake"
check "an unknown group is a usage error" \
  tests "" 0 no "" 2 "" "usage: .ci/packages"
check "no group is a usage error" \
  "" "" 0 no "" 2 "" "usage: .ci/packages"

[ $failures = 0 ]
