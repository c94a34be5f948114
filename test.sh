#!/usr/bin/env bash
# Builds every configuration with warnings as errors and runs every test:
# the Windows builds (32-bit and 64-bit, cross-compiled with mingw-w64), the
# arm64 and armhf Linux builds and the static programs for any Linux (their
# end-to-end tests run under qemu-user), the fuzzer for a minute
# (FUZZ_SECONDS), a Release build whose suite also runs the Windows builds
# under Wine and checks the install and every package, and an
# AddressSanitizer + UndefinedBehaviorSanitizer build.
#
# What the suite needs is installed first where it is missing (see
# tools/needs.sh); where it cannot be, the parts that need it are skipped.
set -euo pipefail
cd "$(dirname "$0")"
. tools/needs.sh
needs_setup test
jobs=$(nproc)

configure_and_build() {
  local dir=$1; shift
  echo "== $dir"
  cmake -S . -B "$dir" -DRUBRICA_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}

# RUBRICA_TESTS is said outright: run.sh configures build/release without the
# tests, and a cache keeps what it was given. A build that finds no test fails.
build_and_test() {
  configure_and_build "$@" -DRUBRICA_TESTS=ON
  (cd "$1" && ctest --output-on-failure --no-tests=error -j"$jobs")
}

windows_exe=
for arch in i686 x86_64; do
  if command -v "$arch-w64-mingw32-g++" >/dev/null; then
    configure_and_build "build/win-$arch" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-$arch.cmake
  else
    echo "== no $arch-w64-mingw32-g++: the Windows $arch build is skipped"
  fi
done
[ -f build/win-x86_64/rubrica.exe ] && windows_exe=$PWD/build/win-x86_64/rubrica.exe
windows_builds=
for arch in i686 x86_64; do
  [ -f "build/win-$arch/rubrica.exe" ] && windows_builds+="${windows_builds:+;}$PWD/build/win-$arch"
done

# Other Linux architectures, cross-built: 64-bit ARM and 32-bit ARM (armhf),
# whose end-to-end tests run under qemu-user and whose .debs are checked; and
# the static programs for any Linux, one per architecture, whose tarballs are
# checked in an empty root. The static 32-bit x86 program runs the end-to-end
# tests too: these kernels may run no 32-bit program, so it goes through qemu.
cross_builds=
static_builds=
cross() {
  local triplet=$1 qemu=$2
  if command -v "$triplet-g++" >/dev/null && command -v "$qemu" >/dev/null; then
    return 0
  fi
  echo "== no $triplet-g++ or $qemu: the $triplet builds are skipped"
  return 1
}
static() {
  local dir=build/static-$1
  shift
  configure_and_build "$dir" -DRUBRICA_STATIC=ON -DRUBRICA_TESTS=OFF "$@"
  static_builds+="${static_builds:+;}$PWD/$dir"
}
static x86_64
if cross aarch64-linux-gnu qemu-aarch64; then
  configure_and_build build/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
  cross_builds+="${cross_builds:+;}$PWD/build/arm64"
  static aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
fi
if cross arm-linux-gnueabihf qemu-arm; then
  configure_and_build build/armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
  cross_builds+="${cross_builds:+;}$PWD/build/armhf"
  static armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
fi
if cross i686-linux-gnu qemu-i386; then
  static i686 -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake
  cross_builds+="${cross_builds:+;}$PWD/build/static-i686"
fi

# The fuzzer over the whole program, for a bounded time, from the seed corpus.
if command -v clang++ >/dev/null; then
  configure_and_build build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DRUBRICA_FUZZ=ON -DRUBRICA_TESTS=OFF
  corpus=$(mktemp -d)
  (cd "$corpus" && "$OLDPWD/build/fuzz/menu_fuzz" -max_total_time="${FUZZ_SECONDS:-60}" -timeout=10 \
     -print_final_stats=1 "$corpus" "$OLDPWD/fuzz/seeds" 2>&1 | grep -E '^(Done|stat::number_of_executed_units|#[0-9]+ +DONE)' )
  rm -rf "$corpus"
else
  echo "== no clang++: the fuzzer is skipped"
fi

build_and_test build/release -DCMAKE_BUILD_TYPE=Release -DRUBRICA_WINDOWS_EXE="$windows_exe" \
  -DRUBRICA_WINDOWS_BUILDS="$windows_builds" -DRUBRICA_CROSS_BUILDS="$cross_builds" \
  -DRUBRICA_STATIC_BUILDS="$static_builds"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build_and_test build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUBRICA_SANITIZE=ON
