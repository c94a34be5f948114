#!/usr/bin/env bash
# The Windows build of the program scripted through pipes, under Wine: the
# pipe sessions of the end-to-end tests, run against it. Its output must be
# the POSIX program's byte for byte but for CR before each LF, and so must its
# exit status.
# Usage: wine_pipe_test.sh PROGRAMMA_TEST RUBRICA_EXE WINE64
set -euo pipefail
tests=$1
exe=$2
wine=$3

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
cleanup() {
  "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
"$wine" wineboot -i >/dev/null 2>&1 || true

# Every suite that runs the program through pipes; none of the terminal's.
pipe_suites='AvvioTest.*:AggiuntaTest.*:VisualizzaTest.*:CercaTest.*:*CancellaTest.*'
pipe_suites+=':StressTest.randomOperationsAgreeWithTheModel:StressTest.aFullBookRefusesAndStillAgreesWithTheModel'
RUBRICA_AVVIO="$wine $exe" RUBRICA_RIGHE=CRLF "$tests" --gtest_filter="$pipe_suites" --gtest_brief=1
