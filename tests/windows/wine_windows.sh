# Sourced by the Windows tests: which Wine runs a Windows program, in which
# kind of Windows. A 64-bit Windows (a win64 prefix) runs both programs, the
# 32-bit one through Wine's 32-bit loader; a 32-bit Windows (a win32 prefix)
# runs the 32-bit program alone, and is made and served by that loader.
#
#   wine_windows KIND PREFIX   KIND win32 or win64: makes a prefix of that
#                              kind in PREFIX (or brings one there up to date),
#                              exports WINEPREFIX and WINEARCH, and sets wine
#                              (the loader that serves it: msiexec, winepath)
#                              and wineserver
#   wine_loader EXE            prints the loader that runs EXE, by its PE header
#
# Both exit with 77 (skipped), saying why (call wine_loader as
# "loader=$(wine_loader EXE) || exit $?"), where this machine cannot run
# 32-bit x86 code or has no 32-bit Wine: the tests that need it could not judge.

. "$(dirname "${BASH_SOURCE[0]}")/../../tools/needs.sh"

# The reason goes to standard error: standard output carries the loader.
wine_skip() {
  echo "skipped: $*" >&2
  exit 77
}

# Debian's places, then the commands on PATH (wine64 is only ever 64-bit).
wine_loader_of() {
  case $1 in
    64) if [ -x /usr/lib/wine/wine64 ]; then echo /usr/lib/wine/wine64; else command -v wine64; fi ;;
    32)
      x86_32_runs || wine_skip "this machine runs no 32-bit x86 code (its kernel has no IA-32 emulation):" \
        "the 32-bit Windows program cannot run under Wine here"
      wine32_here || wine_skip "no 32-bit Wine (Debian's wine32:i386) is installed"
      echo /usr/lib/wine/wine
      ;;
  esac
}

# 32 or 64: the machine field of the PE header, whose offset stands at 0x3c.
pe_bits() {
  local offset machine
  offset=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  machine=$(od -An -tx2 -j$((offset + 4)) -N2 "$1" | tr -d ' ')
  case $machine in
    014c) echo 32 ;;
    8664) echo 64 ;;
    *) echo "$1 is no x86 Windows program (machine $machine)" >&2; return 1 ;;
  esac
}

wine_loader() {
  local bits
  bits=$(pe_bits "$1") || exit 1
  if [ "$bits" = 64 ] && [ "${WINEARCH:-}" = win32 ]; then
    echo "$1 is a 64-bit program: 32-bit Windows cannot run it" >&2
    exit 1
  fi
  wine_loader_of "$bits" || exit $?
}

wine_windows() {
  local kind=$1
  export WINEPREFIX=$2 WINEARCH=$kind WINEDEBUG=-all
  case $kind in
    win32) wine=$(wine_loader_of 32) || exit $? ;;
    win64) wine=$(wine_loader_of 64) || exit $? ;;
    *) echo "what Windows is $kind?" >&2; exit 1 ;;
  esac
  wineserver=$(dirname "$wine")/wineserver
  "$wine" wineboot -i >/dev/null 2>&1 || true
}
