#!/usr/bin/env bash
# The Windows build of the program scripted through pipes, under Wine: the
# pipe sessions of the end-to-end tests, run against it, once with their keys
# as written and once as a text file saved by a Windows editor (a byte-order
# mark, then CR LF for each Enter). Its output must be the POSIX program's
# byte for byte but for CR before each LF, and so must its exit status.
#   wine_tubo_test.sh sessions PROGRAMMA_TEST RUBRICA_EXE WINDOWS PIPE_SUITES
# Or a key whose bytes arrive apart on a real Windows pipe, which Wine's own
# pipes from here never show; exit status 77 (skipped) when this machine
# never wrote them close enough together to judge.
#   wine_tubo_test.sh split RUBRICA_EXE WINDOWS RUBRICA
# WINDOWS is the kind of Windows the program runs in, win64 or win32 (see
# wine_windows.sh); exit status 77 (skipped) where this machine cannot run it.
set -euo pipefail
. "$(dirname "$0")/wine_windows.sh"
mode=$1
shift
if [ "$mode" = sessions ]; then
  tests=$1 exe=$2 windows=$3 pipe_suites=$4
else
  exe=$1 windows=$2 native=$3
fi

work=$(mktemp -d)
wine_windows "$windows" "$work/prefix"
loader=$(wine_loader "$exe") || exit $?
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ "$mode" = sessions ]; then
  for keys in as-written BOM+CRLF; do
    echo "== the pipe sessions, keys $keys ($(basename "$loader") in a $WINEARCH prefix)"
    RUBRICA_AVVIO="$loader $exe" RUBRICA_RIGHE=CRLF RUBRICA_TASTI=$keys \
      "$tests" --gtest_filter="$pipe_suites" --gtest_brief=1
  done
  exit 0
fi

# ESC, then "[A" 20 ms later, then e: the screens of the same keys written
# at once to the POSIX program. A try whose halves left more than 30 ms apart
# (a busy machine) tells nothing and is made again.
expected=$(printf '\033[Ae' | "$native" || true)
windows_exe=$("$wine" winepath -w "$exe" | tr -d '\r')
for try in $(seq 1 20); do
  status=0
  output=$("$loader" "$(dirname "$exe")/tubo_windows.exe" "$windows_exe") || status=$?
  [ "$status" = 2 ] && continue
  [ "$status" = 0 ] || { echo "FAIL: tubo_windows.exe ended with status $status"; exit 1; }
  if [ "$(tr -d '\r' <<<"$output")" != "$expected" ]; then
    echo "FAIL: an up arrow whose bytes came 20 ms apart on a Windows pipe was not one key; the screens:"
    tr -d '\r' <<<"$output" | tr '\f' '\n' | cat -A | head -60
    exit 1
  fi
  echo "ok - an up arrow whose bytes come 20 ms apart on a Windows pipe is one key (try $try)"
  exit 0
done
echo "skipped - in 20 tries the halves never left within 30 ms of each other: not judged"
exit 77
