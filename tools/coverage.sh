#!/usr/bin/env bash
# What the quick groups run of the program: a Debug build with gcc's
# coverage, its unit, end-to-end and terminal tests, then gcovr's lines and
# branches for each file of src/.
#
#   tools/coverage.sh            build/coverage, reported on the terminal
#   tools/coverage.sh --html     also build/coverage/html/index.html, line by line
#
# Every run starts from no counts. The program writes its counts when it
# ends by itself (leaving through the menu, end of input, a failing write);
# a process killed by a signal leaves none, so the tests leave as a user does.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/needs.sh
needs_setup coverage
dir=build/coverage
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DRUBRICA_TESTS=ON -DRUBRICA_WERROR=ON \
  -DCMAKE_CXX_FLAGS=--coverage -DCMAKE_EXE_LINKER_FLAGS=--coverage >/dev/null
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --build "$dir" -j"$jobs"
find "$dir" -name '*.gcda' -delete
# What a source that has moved or gone left behind would be reported as never run.
find "$dir" -path '*.dir/*' -name '*.cpp.gcno' | while read -r notes; do
  source=${notes#*.dir/}
  source=${source#__/}
  source=${source%.gcno}
  case $source in src/*) [ -e "$source" ] || rm -f "$notes" ;; esac
done
(cd "$dir" && ctest -L '^(unit|end-to-end|terminal)$' -j"$jobs" --output-on-failure) | tail -n 4
# Branches the compiler adds for exceptions (the program throws none, and
# the standard library's would end it) and for lines that cannot be reached
# are left out: they are no choice the code makes.
report=(gcovr --root . --filter 'src/' --object-directory "$dir" --exclude-throw-branches
        --exclude-unreachable-branches --exclude-directories '.*/CompilerIdCXX')
echo "== lines"
"${report[@]}" --txt - | tail -n +4 | tee "$dir/lines.txt"
echo "== branches"
"${report[@]}" --branches --txt - | tail -n +4 | tee "$dir/branches.txt"
if [ "${1:-}" = --html ]; then
  mkdir -p "$dir/html"
  "${report[@]}" --html-details "$dir/html/index.html"
  echo "line by line: $dir/html/index.html"
fi
