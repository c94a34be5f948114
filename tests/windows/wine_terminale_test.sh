#!/usr/bin/env bash
# The Windows build of the program, run for real: under Wine, inside tmux, with
# keys sent to it and its screen read back as text.
# Usage: wine_terminale_test.sh RUBRICA_EXE WINDOWS [CONSOLE_MODE_TEST_EXE]
# WINDOWS is the kind of Windows it runs in: win64 or win32 (see
# wine_windows.sh), a new prefix of its own, or the one WINEPREFIX names
# (an installer's test runs what it installed where it installed it). The
# third program checks the console's input mode and colours from inside (see
# console_windows_test.cpp); it runs first, on a console of its own.
# Exit status 77 (skipped) where this machine cannot run the program.
set -euo pipefail
. "$(dirname "$0")/wine_windows.sh"
exe=$1
mode_test=${3:-}

work=$(mktemp -d)
wine_windows "$2" "${WINEPREFIX:-$work/prefix}"
loader=$(wine_loader "$exe") || exit $?
socket=rubrica-wine-$$
tm() { tmux -L "$socket" "$@"; }
cleanup() {
  tm kill-server 2>/dev/null || true
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "---- screen ----"
  tm capture-pane -p -t rubrica 2>/dev/null || true
  exit 1
}

# The machine's own wine command, which README tells a developer to type,
# works beside the wine64 the suite calls by its path: apt, left to meet
# wine64's recommends, installs another architecture's wine32, whose loader
# the wine command then prefers and cannot run ("Exec format error").
if command -v wine >/dev/null; then
  wine --version >/dev/null 2>&1 || fail "the wine command fails: $(wine --version 2>&1 | head -3)"
  echo "ok - the wine command works: $(wine --version 2>/dev/null)"
fi

# Waits until the screen shows the text; Wine starts slowly, so the wait is generous.
wait_for() {
  local text=$1 deadline=$((SECONDS + ${2:-60}))
  while ((SECONDS < deadline)); do
    tm capture-pane -p -t rubrica 2>/dev/null | grep -qF -- "$text" && return 0
    sleep 0.2
  done
  fail "the screen never showed: $text"
}

# Waits for a program started in tmux to write its exit status into the file, and prints it.
exit_status() {
  local file=$1 what=$2 deadline=$((SECONDS + $3))
  while [ ! -s "$file" ] && ((SECONDS < deadline)); do sleep 0.2; done
  [ -s "$file" ] || fail "$what did not end"
  cat "$file"
}

screen_lacks() {
  if tm capture-pane -p -t rubrica | grep -qF -- "$1"; then fail "the screen shows: $1"; fi
}

arch=$("$wine" cmd /c 'echo %PROCESSOR_ARCHITECTURE%' 2>/dev/null | tr -d '\r')
case $WINEARCH in
  win32) [ "$arch" = x86 ] || fail "a 32-bit Windows says it is $arch" ;;
  win64) [ "$arch" = AMD64 ] || fail "a 64-bit Windows says it is $arch" ;;
esac

if [ -n "$mode_test" ]; then
  tm new-session -d -s modi -x 100 -y 32 \
    "'$loader' '$mode_test' > '$work/modes.log' 2>&1; echo \$? > '$work/modes.status'; sleep 600"
  status=$(exit_status "$work/modes.status" "the console mode check" 120)
  cat "$work/modes.log"
  [ "$status" = 0 ] || fail "the console, seen from inside, is not as it must be (above)"
  tm kill-session -t modi
fi
tm new-session -d -s rubrica -x 100 -y 32 \
  "'$loader' '$exe'; echo \$? > '$work/status'; sleep 600"

wait_for "contatti presenti : 0" 120
wait_for "spazio disponibile : 1000"
wait_for "digita la scelta :"
echo "ok - starts on the header with 0 and 1000 ($(basename "$loader") in a $WINEARCH prefix, %PROCESSOR_ARCHITECTURE% $arch)"

# Ctrl+PgDn arrives as 224 then 'v': one key that chooses nothing, not a browse.
# The 'c' that follows must then open the search, which on an empty book says so.
tm send-keys -t rubrica C-NPage
sleep 1
tm send-keys -t rubrica c
wait_for "Lista vuota!!!" 30
tm send-keys -t rubrica x
wait_for "digita la scelta :"
echo "ok - a special key at the menu chooses nothing"

tm send-keys -t rubrica a
wait_for "aggiungi cognome :"
tm send-keys -t rubrica "Rossi" Enter
wait_for "aggiungi nome :"
tm send-keys -t rubrica "Mario" Enter
wait_for "inserisci numero telefonico :"
tm send-keys -t rubrica "+39 333-1234567" Enter
wait_for "Contatto aggiunto!!"
tm send-keys -t rubrica x
wait_for "contatti presenti : 1"
wait_for "spazio disponibile : 999"
echo "ok - adds a contact"

# Ctrl+C at the menu must not end the program: the book lives only in memory.
# Wine's terminal backend turns it into a console event rather than a key
# (the check above sees the key path from inside), so what it must cause here
# is nothing at all: the program lives on and the next key is read as ever.
tm send-keys -t rubrica C-c
sleep 2
[ ! -s "$work/status" ] || fail "Ctrl+C ended the program"
tm send-keys -t rubrica v
wait_for "Contatto n.1"
echo "ok - Ctrl+C at the menu chooses nothing"
wait_for "Cognome : rossi"
wait_for "Nome : mario"
wait_for "Cellulare : 393331234567"
wait_for "Premere un tasto per continuare . . ."
tm send-keys -t rubrica x
wait_for "digita la scelta :"
screen_lacks "Contatto n.1"
echo "ok - browses it back"

# Ctrl+C during the farewell's wait does not cut it short with another status.
tm send-keys -t rubrica e
wait_for "Programma terminato!!!"
tm send-keys -t rubrica C-c
status=$(exit_status "$work/status" "the program" 30)
[ "$status" = 1 ] || fail "exit status $status, not 1"
echo "ok - leaves with exit status 1"
