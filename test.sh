#!/usr/bin/env bash
# Builds and tests rubrica.
#
#   ./test.sh          everything, as CI runs it: the Windows builds (32-bit
#                      and 64-bit, with mingw-w64), the builds for other Linux
#                      processors and the static programs (their tests run
#                      under qemu-user on the oldest CPU each covers), the
#                      fuzzer for a minute (FUZZ_SECONDS), a Release build
#                      whose suite also runs the Windows builds under Wine
#                      (each in its own kind of Windows: 64-bit and 32-bit),
#                      checks every package and makes every release file twice,
#                      then runs the program in real terminals and on the Linux
#                      console, judged from pictures; and an AddressSanitizer +
#                      UndefinedBehaviorSanitizer build
#   ./test.sh --quick  the contributor's loop: the native program's unit,
#                      end-to-end and terminal tests, in about a minute once built
#
# Every build uses warnings as errors. What the suite needs is installed first
# where it is missing (see tools/needs.sh); where it cannot be, the parts that
# need it are skipped, and the last line says which and why.
set -euo pipefail
cd "$(dirname "$0")"
quick=
case ${1:-} in
  --quick) quick=yes ;;
  "") ;;
  *) echo "usage: ./test.sh [--quick]" >&2; exit 2 ;;
esac
. tools/needs.sh
needs_setup "$([ -n "$quick" ] && echo quick || echo test)"
# Jobs for the builds and the tests: CMake's own setting where it is given
# (CMAKE_BUILD_PARALLEL_LEVEL=2 ./test.sh), else one a processor.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# ctest's lines are read in this shell, which counts what passed.
shopt -s lastpipe

# For the last line: what passed, what was skipped and why, how long it took.
passed=0
skipped=()
skip() {
  echo "== skipped: $1"
  skipped+=("$1")
}
tail_pid=
progress=
finish() {
  local status=$? took
  [ -z "$tail_pid" ] || kill "$tail_pid" 2>/dev/null || true
  [ -z "$progress" ] || rm -f "$progress"
  took=$(printf '%dm%02ds' $((SECONDS / 60)) $((SECONDS % 60)))
  if [ "$status" = 0 ]; then
    if [ ${#skipped[@]} -eq 0 ]; then
      echo "rubrica: all $passed tests passed; took $took"
    else
      echo "rubrica: $passed tests passed, none failed; skipped: $(printf '%s; ' "${skipped[@]}" | sed 's/; $//'); took $took"
    fi
  else
    echo "rubrica: FAILED (see above), after $passed tests passed; took $took"
  fi
}
trap finish EXIT
[ -z "$needs_not_installed" ] || skip "what needs $needs_not_installed, which could not be installed"

configure_and_build() {
  local dir=$1; shift
  echo "== $dir"
  cmake -S . -B "$dir" -DRUBRICA_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}

# ctest's lines without the dots that pad every name to the longest, and
# without the line that says a test has started, so that they fit a
# terminal (on one, a name still too long is cut: ctest names every failure
# in full at the end). Each test's verdict is counted for the last line: what
# passed, and what was skipped because it could not judge.
width=0
[ -t 1 ] && width=$(tput cols 2>/dev/null || echo 80)
ctest_lines() {
  local dir=$1 line
  while IFS= read -r line; do
    [[ $line =~ ^\ *Start\ +[0-9]+: ]] && continue
    # A test's own output, shown on a failure or with -V, goes as it is.
    if [[ $line =~ ^\ *([0-9]+/[0-9]+)\ Test\ +#[0-9]+:\ ([^ ]+)\ \.*\ *(.*[^ ])\ +([0-9.]+\ sec)$ ]]; then
      local count=${BASH_REMATCH[1]} name=${BASH_REMATCH[2]} verdict="  ${BASH_REMATCH[3]} ${BASH_REMATCH[4]}"
      case ${BASH_REMATCH[3]} in
        Passed) passed=$((passed + 1)) ;;
        *Skipped) skipped+=("$name in $dir, which could not judge (its reason: $dir/Testing/Temporary/LastTest.log)") ;;
      esac
      local room=$((width - ${#count} - 1 - ${#verdict}))
      # On a terminal too narrow for the whole line the name gives way, never
      # the verdict: its middle, so that both ends still tell it from its
      # neighbours (parameterised tests share a long beginning).
      if ((width > 0 && ${#name} > room && room >= 10)); then
        local head=$(((room - 3) / 3))
        name="${name:0:head}...${name: -(room - 3 - head)}"
      fi
      line="$count $name$verdict"
    fi
    printf '%s\n' "$line"
  done
}

# Runs the tests of a build, all or those that ctest's further options pick,
# failing when none is found. RUBRICA_TESTS is said outright when configuring:
# run.sh configures build/release without the tests, and a cache keeps what
# it was given.
# Each run's log is kept under a name of its own, which its skips name: a
# later run in the same build writes LastTest.log anew.
runs=0
run_tests() {
  local dir=$1 status first=${#skipped[@]} i
  shift
  set +e
  (cd "$dir" && ctest --output-on-failure --no-tests=error -j"$jobs" "$@") | ctest_lines "$dir"
  status=${PIPESTATUS[0]}
  set -e
  runs=$((runs + 1))
  if cp "$dir/Testing/Temporary/LastTest.log" "$dir/Testing/Temporary/LastTest-$runs.log" 2>/dev/null; then
    for ((i = first; i < ${#skipped[@]}; i++)); do
      skipped[i]=${skipped[i]//LastTest.log/LastTest-$runs.log}
    done
  fi
  return "$status"
}

if [ -n "$quick" ]; then
  configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DRUBRICA_TESTS=ON
  run_tests build/release -L '^(unit|end-to-end|terminal)$'
  exit 0
fi

windows_builds=
for arch in i686 x86_64; do
  if command -v "$arch-w64-mingw32-g++" >/dev/null; then
    configure_and_build "build/win-$arch" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-$arch.cmake
    windows_builds+="${windows_builds:+;}$PWD/build/win-$arch"
  else
    skip "the Windows $arch build (no $arch-w64-mingw32-g++)"
  fi
done
windows_exe= windows_exe_32=
[ -f build/win-x86_64/rubrica.exe ] && windows_exe=$PWD/build/win-x86_64/rubrica.exe
[ -f build/win-i686/rubrica.exe ] && windows_exe_32=$PWD/build/win-i686/rubrica.exe
# The 32-bit program runs in a 32-bit Wine, where this machine runs 32-bit x86
# code; elsewhere its tests say so and are counted skipped.
x86_32_runs || skip "the 32-bit Windows program under Wine (this machine runs no 32-bit x86 code)"

# The Linux builds for other processors, cross-built, and the static
# programs for any Linux, one per processor. Each runs under qemu-user on the
# oldest CPUs its name covers (the toolchain file names them): the whole
# end-to-end suite, or one session (see tests/CMakeLists.txt); the .debs and
# RPMs are checked, and each static tarball in an empty root. These kernels
# may run no 32-bit x86 program, so the static i686 one goes through qemu too.
cross_builds=
session_builds=
static_builds=
# Each build for another architecture links Debian's own C library for it,
# downloaded with its source into a root of its own (cmake/linux-cross.cmake):
# one folder for all of them, made once.
export RUBRICA_SYSROOTS=$PWD/build/sysroots
add() { printf -v "$1" '%s' "${!1:+${!1};}$PWD/$2"; }
# True when the cross compiler and the emulator of a target (its toolchain
# file, named for its triplet) are at hand.
cross() {
  local triplet=$1 qemu
  qemu=$(sed -n 's/^set(LINUX_QEMU \(.*\))$/\1/p' "cmake/$triplet.cmake")
  if command -v "$triplet-g++" >/dev/null && command -v "$qemu" >/dev/null; then
    return 0
  fi
  skip "the $triplet builds (no $triplet-g++ or $qemu)"
  return 1
}
static() {
  local dir=build/static-$1
  shift
  configure_and_build "$dir" -DRUBRICA_STATIC=ON -DRUBRICA_TESTS=OFF "$@"
  add static_builds "$dir"
}
static x86_64
if command -v qemu-x86_64 >/dev/null; then
  add session_builds build/static-x86_64
else
  skip "the x86_64 program on the oldest x86-64 CPU (no qemu-x86_64)"
fi
if cross aarch64-linux-gnu; then
  configure_and_build build/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
  add cross_builds build/arm64
  static aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
  add session_builds build/static-aarch64
fi
if cross arm-linux-gnueabihf; then
  configure_and_build build/armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
  add session_builds build/armhf
fi
if cross arm-linux-gnueabi; then
  static arm -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake
  add cross_builds build/static-arm
fi
if cross i686-linux-gnu; then
  static i686 -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake
  add cross_builds build/static-i686
fi
if cross riscv64-linux-gnu; then
  static riscv64 -DCMAKE_TOOLCHAIN_FILE=cmake/riscv64-linux-gnu.cmake
  add cross_builds build/static-riscv64
fi

# The fuzzers, each for a bounded time from its seed corpus: the whole
# program on arbitrary keys, and the terminfo reader on arbitrary entries and names.
if command -v clang++ >/dev/null; then
  configure_and_build build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DRUBRICA_FUZZ=ON -DRUBRICA_TESTS=OFF
  for fuzzer in menu:seeds terminfo:seeds-terminfo; do
    corpus=$(mktemp -d)
    (cd "$corpus" && "$OLDPWD/build/fuzz/${fuzzer%%:*}_fuzz" -max_total_time="${FUZZ_SECONDS:-60}" -timeout=10 \
       -print_final_stats=1 "$corpus" "$OLDPWD/fuzz/${fuzzer#*:}" 2>&1 | grep -E '^(Done|stat::number_of_executed_units|#[0-9]+ +DONE)' )
    rm -rf "$corpus"
  done
else
  skip "the fuzzers (no clang++)"
fi

configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DRUBRICA_TESTS=ON \
  -DRUBRICA_WINDOWS_EXE="$windows_exe" -DRUBRICA_WINDOWS_EXE_32="$windows_exe_32" \
  -DRUBRICA_WINDOWS_BUILDS="$windows_builds" \
  -DRUBRICA_CROSS_BUILDS="$cross_builds" -DRUBRICA_SESSION_BUILDS="$session_builds" \
  -DRUBRICA_STATIC_BUILDS="$static_builds"
# Making every release file twice takes minutes, while ctest shows a test
# only once it ends: the reproducible-build test names each file as it makes
# it in RUBRICA_PROGRESS, shown here as it comes.
progress=$(mktemp)
tail -n +1 -f "$progress" &
tail_pid=$!
RUBRICA_PROGRESS=$progress run_tests build/release -LE '^terminals$'
kill "$tail_pid"
tail_pid=
# The terminals, judged from pictures, mostly wait for what they are shown:
# they run side by side, several to a processor. (A build may have none.)
if (cd build/release && ctest -N -L '^terminals$' | grep -q '^Total Tests: [1-9]'); then
  run_tests build/release -L '^terminals$' -j$((jobs * 3))
fi
configure_and_build build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUBRICA_TESTS=ON -DRUBRICA_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_tests build/asan
