#!/usr/bin/env bash
# The layers above the seam know no operating system: the files of calculator/, console/ and cli/,
# and those of app/ but its process entries, include only the C++ standard library and the
# project's own headers (none of a platform's folder), and test no system macro (_WIN32,
# __EMSCRIPTEN__, __unix__ ...). The process entries and platform/ are where a system is chosen.
# Usage: tests/tools/check_includes.sh [source-dir]   (prints each offending line; status 1)
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"

# The process entries of app/, which choose a platform, as CMakeLists.txt names them.
entries=$(sed -nE 's/^set\([a-z]+_entries (.*)\)$/\1/p' CMakeLists.txt | tr ' ' '\n' | paste -sd '|')
[ -n "$entries" ] || { echo "CMakeLists.txt names no process entries"; exit 1; }

# The headers of the C++ standard library (C++20), the C ones in their <cname> form included.
standard='algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
chrono cinttypes climits clocale cmath codecvt compare complex concepts condition_variable
coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
cwctype deque exception execution expected filesystem format forward_list fstream functional
future initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map
memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex
scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept
stop_token streambuf string string_view syncstream system_error thread tuple type_traits typeindex
typeinfo unordered_map unordered_set utility valarray variant vector version'

files=$(find calculator console cli app -name '*.cpp' -o -name '*.h' | sort | grep -vxE "$entries" ||
        true)
[ -n "$files" ] || { echo "no files to check"; exit 1; }

status=0
while IFS= read -r line; do
  file=${line%%:*}
  header=$(sed -E 's/^[^:]*:[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]*)>.*/\1/' <<<"$line")
  if ! grep -qw -- "$header" <<<"$standard" || [[ $header == */* ]]; then
    echo "$line: not a header of the C++ standard library"
    status=1
  fi
done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' $files || true)

# A platform's own headers, and the system macros.
if grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"platform/(terminal|windows|web|memory)/' $files; then
  echo "^ the header of one platform, above the seam"
  status=1
fi
if grep -nE '^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif).*(_WIN32|_WIN64|__EMSCRIPTEN__|__unix__|__linux__|__APPLE__|_POSIX)' $files; then
  echo "^ a test of the system, above the seam"
  status=1
fi
[ $status -eq 0 ] && echo "$(wc -w <<<"$files") files above the seam include no system header"
exit $status
