#!/usr/bin/env bash
# The Windows installers, installed and removed for real under Wine, in one
# kind of Windows:
#   msi_test.sh win64 WIN_BUILD_DIR...
#   msi_test.sh win32 WIN_BUILD_DIR...
# For each mingw-w64 build directory its MSI is made. On 64-bit Windows
# (win64) each MSI is installed silently into a fresh prefix, checked (the
# files, the zip's rubrica.exe byte for byte, the Start-menu shortcut, the
# entry in Apps & features, an upgrade), the 64-bit program is run through
# the Wine console test, and the MSI is removed again, leaving nothing
# behind; the 64-bit zip's program runs. On 32-bit Windows (win32) the
# 32-bit MSI goes through the same in a 32-bit prefix, its program and its
# zip's run there; the 64-bit MSI is refused with Windows' own refusal; and
# the 32-bit MSI, installed on 64-bit Windows, runs from Program Files (x86).
# Exit status 77 (skipped) where this machine runs no 32-bit x86 code.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_windows.sh"
windows=$1
shift
work=$(mktemp -d)
# Wine's desktop integration stays out: it would write menu entries for the
# shortcut into this machine's own desktop.
export WINEDLLOVERRIDES=winemenubuilder.exe=d
cleanup() {
  [ -z "${wineserver:-}" ] || "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Where this machine cannot run 32-bit code, it says so before any work.
[ "$windows" = win64 ] || wine_loader_of 32 >/dev/null || exit $?

fail() {
  echo "FAIL: $*"
  exit 1
}

# The key of the uninstall entry for a product code, and its values.
uninstall_entry() {
  awk -v code="$1" '
    index($0, "\\\\Uninstall\\\\" code "]") { inside = 1; next }
    inside && /^\[/ { exit }
    inside { print }' "$WINEPREFIX/system.reg"
}

# The MSI of a build directory, made; its name (rubrica-1.0.0-win32) in name.
make_msi() {
  msi=$(cd "$1" && cmake --build . --target msi >/dev/null && ls "$PWD"/rubrica-*-win*.msi)
  name=$(basename "$msi" .msi)
}

# The program through a pipe, leaving at once: the header, then status 1.
runs_piped() {
  local exe=$1 what=$2 loader output status=0
  loader=$(wine_loader "$exe") || exit $?
  output=$(printf e | "$loader" "$exe") || status=$?
  [ "$status" = 1 ] || fail "$what ended with status $status, not 1"
  grep -qF 'spazio disponibile : 1000' <<<"$output" || fail "$what wrote: $(head -c 400 <<<"$output")"
  grep -qF 'Programma terminato!!!' <<<"$output" || fail "$what did not say farewell"
  echo "ok - $what runs ($(basename "$loader") in a $WINEARCH prefix): the header, the farewell, status 1"
}

# install_cycle DIR KIND RUN: the MSI of DIR through its whole life in a new
# prefix of kind KIND; the installed program through the Wine console test
# where RUN is yes.
install_cycle() {
  local dir=$1 kind=$2 run=$3
  make_msi "$dir"
  case $name/$kind in
    *-win64/win64) program_files="Program Files" wixl_arch=x64 template="x64;1033" ;;
    *-win32/win64) program_files="Program Files (x86)" wixl_arch=x86 template="Intel;1033" ;; # 32-bit on 64-bit Windows
    *-win32/win32) program_files="Program Files" wixl_arch=x86 template="Intel;1033" ;;
    *) fail "$name.msi is not for $kind" ;;
  esac
  # The platform in the summary: 32-bit Windows refuses a package marked x64,
  # which a 64-bit Wine prefix would install all the same.
  [ "$(msiinfo suminfo "$msi" | tr -d '\r' | sed -n 's/^Template: //p')" = "$template" ] ||
    fail "$name.msi is for $(msiinfo suminfo "$msi" | grep Template), not $template"
  echo "ok - $name.msi is for the platform $template"
  (cd "$dir" && cpack -G ZIP -B "$work/zip" >/dev/null)
  unzip -q -o "$work/zip/$name.zip" -d "$work/zip"

  wine_windows "$kind" "$work/prefix-$name-$kind"
  "$wine" msiexec /i "$msi" /qn || fail "msiexec /i $name.msi ended with $?"
  "$wineserver" -w
  installed=$WINEPREFIX/drive_c/$program_files/rubrica
  for file in rubrica.exe README.md LICENSE.txt THIRD-PARTY-NOTICES.txt; do
    [ -f "$installed/$file" ] || fail "$name.msi did not install $program_files/rubrica/$file"
    cmp -s "$installed/$file" "$work/zip/$name/$file" || fail "the installed $file is not the zip's"
  done
  echo "ok - $name.msi installs rubrica.exe, README, licence and the notice of the code of others, the zip's byte for byte, in $program_files\\rubrica ($WINEARCH)"

  # The common Start menu on Windows; Wine's msiexec puts a per-machine
  # shortcut in the user's.
  shortcut=$(find "$WINEPREFIX/drive_c/ProgramData" "$WINEPREFIX/drive_c/users" \
               -path '*Start Menu/Programs/rubrica.lnk' | head -1)
  [ -n "$shortcut" ] || fail "no Start-menu shortcut"
  grep -aq 'rubrica\.exe' "$shortcut" || fail "the shortcut does not open rubrica.exe"
  echo "ok - a Start-menu shortcut to rubrica.exe"

  code=$(msiinfo export "$msi" Property | tr -d '\r' | awk '$1 == "ProductCode" { print $2 }')
  entry=$(uninstall_entry "$code")
  for value in '"DisplayName"="rubrica"' '"DisplayVersion"="1.0.0"' '"Publisher"="the rubrica authors"'; do
    grep -qxF "$value" <<<"$entry" || fail "the uninstall entry $code lacks $value: $entry"
  done
  # A major upgrade: any earlier version of the same upgrade code is found and removed.
  upgrade=$(msiinfo export "$msi" Upgrade | tr -d '\r')
  grep -qE $'^\\{[0-9A-F-]+\\}\t\t1\\.0\\.0\t\t1\t\tWIX_UPGRADE_DETECTED$' <<<"$upgrade" ||
    fail "no upgrade of earlier versions: $upgrade"
  echo "ok - Apps & features lists rubrica 1.0.0 by the rubrica authors ($code), with an upgrade code"

  # A later version replaces this one: the same MSI made again as 1.0.1, with
  # a product code of its own and the same upgrade code.
  later=$work/later-$name.msi
  sed -e 's/Version="1\.0\.0"/Version="1.0.1"/' \
      -e "s/Product Id=\"[^\"]*\"/Product Id=\"$(cat /proc/sys/kernel/random/uuid)\"/" \
      "$dir/msi/rubrica.wxs" >"$work/later.wxs"
  (cd "$dir/msi/stage" && wixl -a "$wixl_arch" -o "$later" "$work/later.wxs" 2>/dev/null)
  later_code=$(msiinfo export "$later" Property | tr -d '\r' | awk '$1 == "ProductCode" { print $2 }')
  "$wine" msiexec /i "$later" /qn || fail "msiexec /i of version 1.0.1 ended with $?"
  "$wineserver" -w
  [ -z "$(uninstall_entry "$code")" ] || fail "after the upgrade 1.0.0 is still listed"
  grep -qxF '"DisplayVersion"="1.0.1"' <<<"$(uninstall_entry "$later_code")" ||
    fail "after the upgrade 1.0.1 is not listed"
  [ -f "$installed/rubrica.exe" ] || fail "after the upgrade rubrica.exe is gone"
  echo "ok - installing 1.0.1 over it replaces it: one entry, version 1.0.1"
  "$wine" msiexec /x "$later" /qn || fail "msiexec /x of version 1.0.1 ended with $?"
  "$wineserver" -w
  "$wine" msiexec /i "$msi" /qn || fail "msiexec /i $name.msi again ended with $?"
  "$wineserver" -w

  if [ "$run" = yes ]; then
    bash "$here/wine_terminale_test.sh" "$installed/rubrica.exe" "$kind" ||
      fail "the installed program failed the Wine console test"
    echo "ok - the program installed in $program_files\\rubrica passes the Wine console test there"
  fi

  "$wine" msiexec /x "$msi" /qn || fail "msiexec /x $name.msi ended with $?"
  "$wineserver" -w
  [ ! -e "$installed" ] || fail "left behind: $(find "$installed")"
  [ ! -e "$shortcut" ] || fail "left behind: the shortcut"
  [ -z "$(uninstall_entry "$code")" ] || fail "left behind: the uninstall entry"
  if grep -qi 'rubrica' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg"; then
    fail "left behind in the registry: $(grep -i rubrica "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg")"
  fi
  echo "ok - msiexec /x removes every file, the shortcut and the entry"
  "$wineserver" -k 2>/dev/null || true
}

# 32-bit Windows cannot run a 64-bit program, and says so: msiexec ends with
# 1633 (ERROR_INSTALL_PLATFORM_UNSUPPORTED; a shell sees its low byte, 97),
# and nothing is installed.
refused_on_win32() {
  local status=0
  make_msi "$1"
  wine_windows win32 "$work/prefix-$name-win32"
  "$wine" msiexec /i "$msi" /qn || status=$?
  "$wineserver" -w
  [ "$status" = $((1633 % 256)) ] || fail "msiexec /i $name.msi on 32-bit Windows ended with $status, not 1633's 97"
  [ ! -e "$WINEPREFIX/drive_c/Program Files/rubrica" ] || fail "$name.msi installed on 32-bit Windows"
  echo "ok - 32-bit Windows refuses $name.msi: msiexec ends with 1633 (the platform is not supported)"
  "$wineserver" -k 2>/dev/null || true
}

for dir in "$@"; do
  bits=$(pe_bits "$dir/rubrica.exe") || exit 1
  case $windows/$bits in
    win64/64)
      install_cycle "$dir" win64 yes
      runs_piped "$work/zip/$name/rubrica.exe" "the program of $name.zip"
      ;;
    # Its program's run on 64-bit Windows needs 32-bit code: the win32 test's.
    win64/32) install_cycle "$dir" win64 no ;;
    win32/64) refused_on_win32 "$dir" ;;
    win32/32)
      install_cycle "$dir" win32 yes
      runs_piped "$work/zip/$name/rubrica.exe" "the program of $name.zip"
      install_cycle "$dir" win64 yes
      ;;
  esac
done
