#!/usr/bin/env bash
# Builds the program (Release) and starts it, installing first what building
# needs where it is missing (see tools/needs.sh). Standard output carries the
# program alone, so keys can be piped in and its screens read; everything
# this script says goes to standard error.
set -euo pipefail
cd "$(dirname "$0")"
. tools/needs.sh
needs_setup build

build=build/release
log=$build/build.log
# Shows CMake's progress lines on standard error while the whole output goes
# to the log; on a failure, the end of the log and where the rest is.
progress() {
  local line
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    case $line in
      \[*%\]\ Building* | \[*%\]\ Linking*) say "  $line" ;;
    esac
  done
}
failed() {
  say "rubrica: the build failed; the end of its log:"
  tail -n 25 "$log" >&2
  say "rubrica: the whole log is in $PWD/$log"
  exit 1
}

mkdir -p "$build"
: >"$log"
if [ ! -f "$build/CMakeCache.txt" ]; then
  say "rubrica: building the program in $build (once; later runs start at once)"
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DRUBRICA_TESTS=OFF >>"$log" 2>&1 || failed
fi
# As many jobs as CMake's own setting says, else one a processor.
cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}" --target rubrica 2>&1 | progress || failed
exec "$build/rubrica"
