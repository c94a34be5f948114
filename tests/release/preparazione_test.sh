#!/usr/bin/env bash
# README's two commands as a newcomer meets them:
#   preparazione_test.sh run SOURCE_DIR PROGRAM   ./run.sh in a fresh copy, keys piped in: its
#                                          standard output is the program's, byte for byte,
#                                          and what it says goes to standard error
#   preparazione_test.sh missing SOURCE_DIR       with cmake nowhere on PATH, and either no
#                                          apt-get or one that fails, run.sh and test.sh
#                                          name what is missing and how to install it,
#                                          on standard error alone, and fail
#   preparazione_test.sh notests SOURCE_DIR       test.sh fails on a build whose ctest finds no test
#   preparazione_test.sh verdicts SOURCE_DIR      test.sh's whole run, on a project whose tests
#                                          pass, fail and skip as told: its exit status
#                                          and closing line; its lines at 80 columns
#   preparazione_test.sh x86_32 SOURCE_DIR        whether the machine runs 32-bit x86 code, both
#                                          answers given: what set-up installs and says,
#                                          and what the 32-bit Windows tests do
set -euo pipefail
mode=$1
source_dir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

# The files a clone holds: what git tracks, plus what is new and not ignored.
copy_sources() {
  mkdir -p "$1"
  if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -co --exclude-standard -z | xargs -0 cp --parents -t "$1")
  else
    (cd "$source_dir" && tar --exclude=./build -cf - .) | tar -xf - -C "$1"
  fi
}

keys=$'aRossi\rMario\r3331234567\r v e'

run_test() {
  local program=$1
  copy_sources "$work/src"
  printf '%s' "$keys" | "$program" >"$work/expected" 2>/dev/null || true

  local status=0
  printf '%s' "$keys" | "$work/src/run.sh" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" = 1 ] || fail "run.sh ended with status $status, not the program's 1; it said: $(cat "$work/err")"
  cmp -s "$work/expected" "$work/out" || fail "run.sh's standard output is not the program's: $(cmp "$work/expected" "$work/out")"
  grep -q '^rubrica: building the program' "$work/err" || fail "run.sh did not say it builds: $(cat "$work/err")"
  grep -q 'Linking CXX executable rubrica' "$work/err" || fail "run.sh showed no progress: $(cat "$work/err")"
  echo "ok - first run: builds, saying so on standard error; standard output is the program's ($(wc -c <"$work/out") bytes)"

  status=0
  printf '%s' "$keys" | "$work/src/run.sh" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" = 1 ] && cmp -s "$work/expected" "$work/out" || fail "the second run differs"
  [ ! -s "$work/err" ] || fail "the second run says: $(cat "$work/err")"
  echo "ok - second run: nothing to build, nothing said, the same output"
}

# Runs run.sh and test.sh in the copy with PATH=$1 and checks that each
# fails, names cmake, gives each install command of $2..., says everything on
# standard error and starts no build.
fails_naming_cmake() {
  local path=$1 script status command
  shift
  for script in run.sh test.sh; do
    status=0
    PATH=$path bash "$work/src/$script" </dev/null >"$work/out" 2>"$work/err" || status=$?
    [ "$status" != 0 ] || fail "$script succeeded without cmake"
    [ ! -s "$work/out" ] || fail "$script wrote on standard output: $(cat "$work/out")"
    grep -q 'missing: .*cmake' "$work/err" || fail "$script did not name cmake: $(cat "$work/err")"
    for command in "$@"; do
      grep -qF "$command" "$work/err" || fail "$script did not give '$command': $(cat "$work/err")"
    done
    [ ! -d "$work/src/build" ] || fail "$script started a build"
    echo "ok - $script names cmake and how to install it, on standard error, and exits with $status"
  done
}

missing_test() {
  # A PATH of everything the scripts use but cmake and apt-get.
  local bin=$work/bin tool
  mkdir -p "$bin"
  for tool in bash env dirname id sed grep ls mkdir cat tail head nproc g++ c++ make; do
    command -v "$tool" >/dev/null 2>&1 && [ -x "$(command -v "$tool")" ] && ln -s "$(command -v "$tool")" "$bin/$tool"
  done
  [ ! -e "$bin/cmake" ] && [ ! -e "$bin/apt-get" ] || fail "the PATH still holds cmake or apt-get"
  copy_sources "$work/src"
  echo "# no apt-get"
  fails_naming_cmake "$bin" 'apt-get install cmake' 'dnf install cmake' 'pacman -S cmake' \
    'zypper install cmake' 'brew install cmake'

  # An apt-get that fails, as with no network, writing on both its outputs as
  # apt-get does; whoever runs it (root, sudo) gets the same.
  printf '#!/bin/sh\necho "Reading package lists..."\necho "E: no network" >&2\nexit 100\n' >"$bin/apt-get"
  printf '#!/bin/sh\n[ "$1" = -n ] && shift\nexec "$@"\n' >"$bin/sudo"
  chmod +x "$bin/apt-get" "$bin/sudo"
  echo "# an apt-get that fails"
  fails_naming_cmake "$bin" 'install them as root: apt-get install cmake'
}

# A build whose ctest finds no test at all must fail test.sh, not pass it
# with nothing tested: a project that builds nothing and registers no test.
notests_test() {
  local status=0
  copy_sources "$work/src"
  printf 'cmake_minimum_required(VERSION 3.19)\nproject(rubrica NONE)\noption(RUBRICA_WERROR "" OFF)\nenable_testing()\n' \
    >"$work/src/CMakeLists.txt"
  "$work/src/test.sh" --quick >"$work/out" 2>&1 || status=$?
  [ "$status" != 0 ] || fail "test.sh passed a build with no test: $(cat "$work/out")"
  grep -q 'No tests were found' "$work/out" || fail "test.sh did not say why it failed: $(cat "$work/out")"
  echo "ok - test.sh fails ($status) on a build with no test"
}

# A project that builds nothing, whose every build has two tests that pass,
# with long names alike but for their ends, and one that cannot judge; the
# Release build one more that fails when STUB_FAILS is set. Its fuzzers say
# they are done at once.
stub_project() {
  copy_sources "$work/src"
  cat >"$work/src/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.19)
project(rubrica NONE)
option(RUBRICA_WERROR "" OFF)
enable_testing()
foreach(name recordWithTheSurnameOfTheFirst recordWithTheSurnameOfTheLast)
  add_test(NAME Casi/CancellaTest.deletesTheOneConfirmed/theOnly${name} COMMAND true)
  set_tests_properties(Casi/CancellaTest.deletesTheOneConfirmed/theOnly${name} PROPERTIES LABELS unit)
endforeach()
add_test(NAME cannot_judge COMMAND sh -c "echo this machine is too slow; exit 77")
set_tests_properties(cannot_judge PROPERTIES SKIP_RETURN_CODE 77 LABELS unit)
if(CMAKE_BINARY_DIR MATCHES "/build/release$" AND DEFINED ENV{STUB_FAILS})
  add_test(NAME fails COMMAND false)
  set_tests_properties(fails PROPERTIES LABELS unit)
endif()
# The Release build runs its terminals apart, after the rest.
if(CMAKE_BINARY_DIR MATCHES "/build/release$")
  add_test(NAME looks COMMAND true)
  set_tests_properties(looks PROPERTIES LABELS terminals)
endif()
if(RUBRICA_FUZZ)
  foreach(fuzzer menu_fuzz terminfo_fuzz)
    file(WRITE ${CMAKE_BINARY_DIR}/${fuzzer} "#!/bin/sh\necho 'Done 1 runs in 0 second(s)'\n")
    file(CHMOD ${CMAKE_BINARY_DIR}/${fuzzer} PERMISSIONS OWNER_READ OWNER_EXECUTE)
  endforeach()
endif()
EOF
}

# test.sh's whole run (not only --quick) fails when a test fails, says so
# with the count of what passed, and names what was skipped when none
# failed. At 80 columns no two tests print alike.
verdicts_test() {
  local status=0 out=$work/out lines
  stub_project
  STUB_FAILS=1 "$work/src/test.sh" >"$out" 2>&1 || status=$?
  [ "$status" != 0 ] || fail "test.sh passed a run with a failing test: $(tail -3 "$out")"
  grep -q '^rubrica: FAILED (see above), after 2 tests passed; took ' "$out" ||
    fail "after a failure test.sh ends: $(tail -1 "$out")"
  echo "ok - a failing test fails the whole run ($status), whose last line counts the 2 that passed"

  rm -rf "$work/src/build"
  # As on a machine that runs no 32-bit x86 code.
  RUBRICA_X86_32=no "$work/src/test.sh" >"$out" 2>&1 || fail "test.sh failed a run with no failure: $(tail -3 "$out")"
  # (Parts of the run that this machine lacks the tools for are named too.)
  grep -q '^rubrica: 5 tests passed, none failed; skipped: .*cannot_judge in build/release, which could not judge .*; cannot_judge in build/asan, .*; took ' "$out" ||
    fail "a run with skipped tests ends: $(tail -1 "$out")"
  echo "ok - a test that could not judge is counted skipped, not passed"
  tail -1 "$out" | grep -qF 'skipped: the 32-bit Windows program under Wine (this machine runs no 32-bit x86 code)' ||
    fail "on a machine that runs no 32-bit code the last line is: $(tail -1 "$out")"
  echo "ok - where no 32-bit x86 code runs, the last line says the 32-bit Windows program was skipped and why"
  # Each log the last line names still holds the reason, though the Release
  # build's terminals ran after its skip.
  local reason
  for reason in $(tail -1 "$out" | grep -o 'its reason: [^)]*' | sed 's/^its reason: //'); do
    grep -q 'this machine is too slow' "$work/src/$reason" ||
      fail "the last line sends for a skip's reason to $reason, which does not hold it"
  done
  echo "ok - each skip's reason is in the log the last line names"

  # At 80 columns, on a terminal.
  script -qec "stty cols 80; $work/src/test.sh --quick" /dev/null >"$out" 2>&1 || fail "test.sh --quick failed on a terminal: $(tail -3 "$out")"
  lines=$(tr -d '\r' <"$out" | grep -E '^[0-9]+/[0-9]+ .*(Passed|Skipped)' | sed -E 's/^[0-9]+\/[0-9]+ //; s/ [0-9.]+ sec$//')
  [ "$(wc -l <<<"$lines")" = 3 ] || fail "at 80 columns the tests print as: $lines"
  [ "$(sort -u <<<"$lines" | wc -l)" = 3 ] || fail "at 80 columns two tests print alike: $lines"
  ! tr -d '\r' <"$out" | grep -E '^[0-9]+/[0-9]+ ' | grep -qE '.{81}' || fail "a line is wider than 80 columns: $(cat "$out")"
  echo "ok - at 80 columns every test's line fits and no two print alike"
}

# The one decision on 32-bit x86 code, given both answers (a machine that
# cannot run it is not here): set-up asks for wine32 only where it can, and
# says so where it cannot; the 32-bit Windows tests then skip themselves,
# saying why, before they look at anything else.
x86_32_test() {
  local list said status out script
  list=$(RUBRICA_X86_32=yes bash -c '. "$1/tools/needs.sh"; wine32_here() { false; }; needs_test_list' _ "$source_dir")
  grep -qx 'wine32:i386' <<<"$list" || fail "where 32-bit code runs and wine32 is missing, set-up does not ask for it"
  list=$(RUBRICA_X86_32=no bash -c '. "$1/tools/needs.sh"; wine32_here() { false; }; needs_test_list' _ "$source_dir")
  ! grep -q ':i386' <<<"$list" || fail "where no 32-bit code runs, set-up still asks for: $(grep ':i386' <<<"$list")"
  echo "ok - set-up asks for wine32:i386 where 32-bit x86 code runs, and for nothing of i386 where it does not"

  for answer in yes no; do
    said=$(RUBRICA_X86_32=$answer bash -c '. "$1/tools/needs.sh"; needs_test_list() { :; }; needs_setup test' _ \
             "$source_dir" 2>&1)
    if [ "$answer" = no ] && ! grep -q 'runs no 32-bit x86 code' <<<"$said"; then
      fail "where no 32-bit code runs, set-up says: $said"
    fi
    if [ "$answer" = yes ] && [ -n "$said" ]; then fail "where 32-bit code runs, set-up says: $said"; fi
  done
  echo "ok - set-up says so where no 32-bit x86 code runs, and nothing where it does"

  for script in "wine_terminale_test.sh $work/none.exe win32" "wine_tubo_test.sh sessions true $work/none.exe win32 x" \
                "wine_tubo_test.sh split $work/none.exe win32 true" "msi_test.sh win32 $work"; do
    status=0
    # shellcheck disable=SC2086 # each line is a script and its words
    out=$(RUBRICA_X86_32=no bash "$source_dir"/tests/windows/$script 2>&1) || status=$?
    [ "$status" = 77 ] || fail "$script, where no 32-bit code runs, ended with $status: $out"
    grep -q '^skipped: this machine runs no 32-bit x86 code' <<<"$out" || fail "$script did not say why: $out"
  done
  echo "ok - where no 32-bit x86 code runs, each 32-bit Windows test is skipped (77), saying why"
}

"${mode}_test" "${@:3}"
