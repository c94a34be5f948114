#!/usr/bin/env bash
# Builds every configuration with warnings as errors and runs every test:
# a Release build, and an AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)

build_and_test() {
  local dir=$1; shift
  echo "== $dir"
  cmake -S . -B "$dir" -DRUBRICA_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
}

build_and_test build/release -DCMAKE_BUILD_TYPE=Release
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build_and_test build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUBRICA_SANITIZE=ON
