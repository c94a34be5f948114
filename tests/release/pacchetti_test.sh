#!/usr/bin/env bash
# What a user gets from the three ways of installing the program, checked for real:
#   pacchetti_test.sh install BUILD_DIR        cmake --install into a temporary prefix
#   pacchetti_test.sh deb BUILD_DIR [ARCH]     the .deb: fields, contents, hardening, lintian
# A program for another architecture runs through RUBRICA_EMULATORE.
#   pacchetti_test.sh zip WIN_BUILD_DIR...     the Windows zips: contents, architecture
#   pacchetti_test.sh rpm BUILD_DIR ARCH       the RPM: fields, contents, rpmlint
#   pacchetti_test.sh tgz STATIC_BUILD_DIR     the tarball for any Linux: contents, a program
#                                              that needs no library, run in an empty root (or,
#                                              where it takes the C library from the system,
#                                              in a root holding that library alone)
#   pacchetti_test.sh readers                  this script's own checks of a notice, on records
#                                              with an empty field
set -euo pipefail
# shellcheck source=tools/records.sh
. "$(dirname "$0")/../../tools/records.sh"
mode=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

# Runs an installed program through a pipe: adds a contact, browses it back,
# leaves. The screens must show it and the program must end with status 1.
runs_from() {
  local program=$1 output status=0
  # shellcheck disable=SC2086 # the emulator's command is words
  output=$(printf 'aRossi\nMario\n3331234567\n v e' | ${RUBRICA_EMULATORE:-} "$program") || status=$?
  [ "$status" = 1 ] || fail "$program ended with status $status, not 1"
  grep -qF "$(printf '\tCognome : rossi\n\tNome : mario\n\tCellulare : 3331234567')" <<<"$output" ||
    fail "$program did not show the contact it was given"
  grep -qF 'Programma terminato!!!' <<<"$output" || fail "$program did not say goodbye"
  echo "ok - $program runs"
}

# What docs/installing.md promises the packages need, read from its paragraph on them:
# the GNU C library's version and GCC's for the C++ library.
readme_says() { tr '\n' ' ' <"$(dirname "$0")/../../docs/installing.md" | grep -oE "$1 [0-9]+(\.[0-9]+)*" | head -1 | grep -oE '[0-9.]+$'; }
readme_glibc() { readme_says 'need[^.]*the GNU C library'; }
readme_gcc() { readme_says 'the C\+\+ library of GCC'; }

# True when version $1 is no newer than version $2.
no_newer() { dpkg --compare-versions "$1" le "$2"; }

# A .deb depends on nothing newer than docs/installing.md says: libc6 on the C library,
# libstdc++6 and libgcc-s1 (GCC's, versioned by GCC's release) on GCC's.
deb_asks_what_readme_says() {
  local deb=$1 glibc gcc entry name version
  glibc=$(readme_glibc) gcc=$(readme_gcc)
  [ -n "$glibc" ] && [ -n "$gcc" ] || fail "docs/installing.md names no C library or GCC version for the packages"
  while IFS= read -r entry; do
    [[ $entry =~ ^([a-z0-9.+-]+)(\ \(\>=\ ([^\)]+)\))?$ ]] || fail "a dependency docs/installing.md cannot cover: $entry"
    name=${BASH_REMATCH[1]} version=${BASH_REMATCH[3]:-0}
    case $name in
      libc6) no_newer "$version" "$glibc" || fail "$entry: docs/installing.md says glibc $glibc" ;;
      libstdc++6 | libgcc-s1) no_newer "$version" "$gcc" || fail "$entry: docs/installing.md says GCC $gcc" ;;
      *) fail "a dependency docs/installing.md does not name: $entry" ;;
    esac
  done < <(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ *$//')
  echo "ok - depends on no more than docs/installing.md says (glibc $glibc, GCC $gcc)"
}

# The RPM's Requires: the newest glibc and libstdc++ symbol versions it
# names are no newer than docs/installing.md's (GLIBCXX_3.4.21 came with GCC 5.1, and so on).
rpm_asks_what_readme_says() {
  local rpm=$1 requires glibc gcc libc needed symbol
  requires=$(rpm -qpR "$rpm" 2>/dev/null)
  glibc=$(readme_glibc) gcc=$(readme_gcc)
  libc=$(grep -oE 'GLIBC_[0-9.]+' <<<"$requires" | sed 's/GLIBC_//' | sort -V | tail -1)
  no_newer "$libc" "$glibc" || fail "the RPM needs GLIBC_$libc; docs/installing.md says glibc $glibc"
  symbol=$(grep -oE 'GLIBCXX_[0-9.]+' <<<"$requires" | sed 's/GLIBCXX_//' | sort -V | tail -1)
  needed=$(awk -v s="$symbol" '$1 == s { print $2 }' <<'EOF_TABLE'
3.4.21 5.1
3.4.22 6.1
3.4.23 7.1
3.4.24 7.2
3.4.25 8.1
3.4.26 9.1
3.4.27 9.2
3.4.28 10.1
3.4.29 11.1
3.4.30 12.1
3.4.31 13.1
3.4.32 14.1
EOF_TABLE
)
  [ -z "$symbol" ] || [ -n "$needed" ] || fail "GLIBCXX_$symbol: which GCC brought it is not known here"
  [ -z "$symbol" ] || no_newer "$needed" "$gcc" || fail "the RPM needs GLIBCXX_$symbol (GCC $needed); docs/installing.md says GCC $gcc"
  echo "ok - requires GLIBC_$libc and GLIBCXX_$symbol, no more than docs/installing.md says (glibc $glibc, GCC $gcc)"
}

# The licence of each library a program may hold, by the Debian source
# package it comes from: this check's own table, held apart from the one the
# notices are written from (tools/notices.sh).
licence_of_source() {
  case $1 in
    glibc) echo LGPL-2.1-or-later ;;
    gcc-12 | gcc-12-cross | gcc-12-cross-ports | gcc-mingw-w64) echo 'GPL-3.0-or-later WITH GCC-exception-3.1' ;;
    mingw-w64) echo 'ZPL-2.1 AND LicenseRef-mingw-w64-runtime' ;;
  esac
}

# Each library in a notice has the licence its authors give it.
notice_licences_hold() {
  local notice=$1 spdx source expected n=0
  while read_record spdx source; do
    expected=$(licence_of_source "$source")
    [ -n "$expected" ] || fail "the notice names the source $source, whose licence this check does not know"
    [ "$spdx" = "$expected" ] || fail "the notice gives $source the licence $spdx; it is $expected"
    n=$((n + 1))
  done < <(tr -d '\r' <"$notice" | awk '
    /^   Licence \(SPDX\): / { sub(/^   Licence \(SPDX\): /, ""); spdx = $0 }
    /^   Debian package: / { match($0, /from the source [^ ]+/); print spdx "\t" substr($0, RSTART + 16, RLENGTH - 16) }')
  ((n > 0)) || fail "the notice names no library with its licence"
  echo "ok - the notice gives each of its $n libraries the licence of its source"
}

# The C library in a program: the notice names, for each version of glibc
# the program holds code of, the source in the release (never that the
# release lacks it); the build has that very source at hand for the
# release to pack, by the source's own changelog. A program linked in a root
# of Debian's own packages (tools/sysroot.sh) takes each file of the C
# library from that root, none from the cross toolchain's.
notice_libc_holds() {
  local build=$1 notice=$2 traced=$3 link=$4 version from distro holds root file real
  ! grep -qi 'does not carry' "$notice" || fail "the notice says the release does not carry a source"
  while read_record version from distro; do
    grep -qF "is in the same release: glibc-$version-source.tar.gz." "$notice" ||
      fail "the program holds code of glibc $version; the notice names no source of it in the release"
    [ -n "$from" ] || fail "the source of glibc $version, which the program holds code of, is not at hand"
    holds=$(sed -n '1s/^glibc (\([^)]*\)).*/\1/p' "$from/debian/changelog")
    [ "$holds" = "$version" ] || fail "$from, the source the release would carry, is glibc $holds, not $version"
    echo "ok - glibc $version ($distro): the notice names its source in the release, which $from holds"
  done <"$build/rubrica.libc"
  grep -q '^   Debian package: .* from the source glibc ' "$notice" && [ ! -s "$build/rubrica.libc" ] &&
    fail "the notice names glibc, and the build knows no source of it"
  root=$(grep -o -- '--sysroot=[^ ]*' <<<"$link" | head -1 | cut -d= -f2 || true)
  [ -n "$root" ] || return 0
  while IFS= read -r file; do
    real=$(realpath "$file")
    case $(basename "$real") in
      libc.a | libm.a | libc_nonshared.a | libpthread.a | libdl.a | librt.a | *crt1.o | crti.o | crtn.o)
        [[ $real == "$(realpath "$root")"/* ]] || fail "the C library's $real is not from $root" ;;
    esac
  done <<<"$traced"
  echo "ok - every file of the C library the linker takes is from $root"
}

# The notice of the code of others names every file of others the linker
# takes for the program. The build's link command is run again with the
# linker's own trace (not the map the notice was written from): each
# archive it takes members from, and each object it loads whole, from
# outside the build, must be on a "Linked from" line of the notice, which
# also gives each library's licence and, where the C library is linked in,
# the rights its licence gives and where its source is.
notice_names_what_is_linked() {
  local build=$1 notice=$2 link traced file named missing=() taken
  [ -f "$notice" ] || fail "no notice of the code of others: $notice"
  link=$(tail -1 "$build/CMakeFiles/rubrica.dir/link.txt" |
         sed -E "s| -Wl,-Map=[^ ]+||; s| -o rubrica(\.exe)? | -o $work/relinked\1 |")
  traced=$(cd "$build" && eval "$link -Wl,--trace,--trace" 2>&1) || fail "linking again failed: $traced"
  named=$(tr -d '\r' <"$notice" | sed -n 's/^   Linked from: //p' | tr ',' '\n' | sed 's/^ *//')
  while IFS= read -r file; do
    grep -qxF "$(basename "$file")" <<<"$named" || missing+=("$file")
  done < <(sed -n 's/^(\(\/[^)]*\.a\)).*$/\1/p; s/^\(\/.*\.o\)$/\1/p' <<<"$traced" | sort -u)
  [ ${#missing[@]} -eq 0 ] || fail "the program links what its notice does not name: ${missing[*]}"
  taken=$(sed -n 's/^(\(\/[^)]*\.a\)).*$/\1/p; s/^\(\/.*\.o\)$/\1/p' <<<"$traced" | sort -u)
  [ "$(grep -c '^   Licence (SPDX): ' "$notice")" = "$(grep -c '^   Linked from: ' "$notice")" ] ||
    fail "a library in the notice has no licence"
  if grep -qx 'libc.a' <<<"$named"; then
    grep -q 'GNU LESSER GENERAL PUBLIC LICENSE' "$notice" && grep -q 'rubrica-1.0.0.tar.gz' "$notice" &&
      grep -qE 'glibc-[^ ]+-source\.tar\.gz' "$notice" ||
      fail "the C library is linked in, and the notice lacks its licence, the relinking or its source"
  fi
  echo "ok - the notice names all $(wc -l <<<"$named") files of others the linker takes, with their licences"
  notice_licences_hold "$notice"
  notice_libc_holds "$build" "$notice" "$taken" "$link"
}

has_files() {
  local root=$1 file
  shift
  for file in "$@"; do
    [ -f "$root/$file" ] || fail "$file is not installed"
  done
}

install_test() {
  local build=$1 page warnings
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  has_files "$work/prefix" bin/rubrica share/man/man1/rubrica.1.gz share/man/it/man1/rubrica.1.gz \
    share/doc/rubrica/README.md share/doc/rubrica/copyright
  grep -q 'Permission is hereby granted' "$work/prefix/share/doc/rubrica/copyright" ||
    fail "the copyright file does not carry the licence"
  echo "ok - installs the program, both manual pages, README and the licence in copyright"
  for page in man1 it/man1; do
    warnings=$(zcat "$work/prefix/share/man/$page/rubrica.1.gz" | groff -man -ww -z 2>&1)
    [ -z "$warnings" ] || fail "groff warns on $page/rubrica.1: $warnings"
  done
  echo "ok - groff reads both manual pages without a warning"
  runs_from "$work/prefix/bin/rubrica"
}

deb_test() {
  local build=$1 arch=${2:-$(dpkg --print-architecture)} deb field expected report
  (cd "$build" && cpack -G DEB -B "$work" >/dev/null)
  deb=$work/rubrica_1.0.0_$arch.deb
  [ -f "$deb" ] || fail "no $(basename "$deb") was made"
  for field in Package=rubrica Version=1.0.0 Section=utils Priority=optional \
    "Architecture=$arch"; do
    expected=${field#*=}
    [ "$(dpkg-deb -f "$deb" "${field%%=*}")" = "$expected" ] || fail "${field%%=*} is not $expected"
  done
  [[ $(dpkg-deb -f "$deb" Depends) =~ libc6.*libstdc\+\+6 ]] || fail "Depends: $(dpkg-deb -f "$deb" Depends)"
  [[ $(dpkg-deb -f "$deb" Maintainer) =~ ^.+\ \<.+@.+\>$ ]] || fail "no maintainer"
  (($(dpkg-deb -f "$deb" Description | wc -l) > 2)) || fail "no long description"
  echo "ok - fields: $(dpkg-deb -f "$deb" Depends)"
  deb_asks_what_readme_says "$deb"

  dpkg-deb -x "$deb" "$work/root"
  has_files "$work/root" usr/bin/rubrica usr/share/man/man1/rubrica.1.gz \
    usr/share/man/it/man1/rubrica.1.gz usr/share/doc/rubrica/copyright \
    usr/share/doc/rubrica/changelog.gz usr/share/doc/rubrica/THIRD-PARTY-NOTICES.gz
  file "$work/root/usr/bin/rubrica" | grep -q ', stripped' || fail "the binary is not stripped"
  echo "ok - contents: stripped binary, manual pages, copyright, changelog, notice of the code of others"
  zcat "$work/root/usr/share/doc/rubrica/THIRD-PARTY-NOTICES.gz" >"$work/notice"
  notice_names_what_is_linked "$build" "$work/notice"
  runs_from "$work/root/usr/bin/rubrica"

  hardened "$work/root/usr/bin/rubrica" "$build"
  control_flow_protected "$work/root/usr/bin/rubrica" "$arch"
  stack_probed "$work/root/usr/bin/rubrica" "$arch"
  [ "$arch" != armhf ] || refuses_old_arm "$deb"

  # At its most pedantic, lintian has nothing at all to say.
  report=$(lintian -I --pedantic "$deb" 2>&1 | grep -v '^running with root privileges' || true)
  [ -z "$report" ] || fail "lintian -I --pedantic: $report"
  echo "ok - lintian -I --pedantic has nothing to say"
}

# What Debian's hardening-check must find in the program. Control-flow
# protection is left out: Debian 12's own start files lack the property, so
# no program linked there has it.
hardened() {
  local program=$1 build=$2 report line
  command -v hardening-check >/dev/null || fail "hardening-check (devscripts) is missing"
  # It exits non-zero for the control-flow line; each line is judged below.
  report=$(hardening-check "$program" || true)
  for line in 'Position Independent Executable' 'Stack protected' 'Read-only relocations' \
    'Immediate binding'; do
    grep -q "^ $line: yes" <<<"$report" || fail "hardening-check: $(grep "$line" <<<"$report")"
  done
  if ! grep -q '^ Fortify Source functions: yes' <<<"$report"; then
    grep -q '^ Fortify Source functions: no, only unprotected functions found' <<<"$report" ||
      fail "hardening-check: $(grep 'Fortify Source' <<<"$report")"
    fortified_though_nothing_to_check "$build"
  fi
  echo "ok - hardening-check: PIE, stack protector, fortify, relro, immediate binding"
}

# hardening-check finds fortification only by the checking calls it leaves,
# and the compiler leaves none where it proves every call within its buffer:
# in this program each read, memcpy and memset has a size known to fit. So
# here the build itself is judged: every part of the program compiled with
# optimisation and the C library's checks, and this compiler, given the same
# options, checking a call whose size it cannot prove.
fortified_though_nothing_to_check() {
  local build=$1 flags target compiler
  for target in rubrica rubrica_core; do
    flags=$(sed -n 's/^CXX_FLAGS = //p' "$build/CMakeFiles/$target.dir/flags.make" 2>/dev/null)
    grep -qE -- '-D_FORTIFY_SOURCE=[23]( |$)' <<<"$flags" && grep -qE -- '-O[123s]( |$)' <<<"$flags" ||
      fail "fortify: $target is built without it: $flags"
  done
  compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake)
  printf '%s\n' '#include <unistd.h>' \
    'long leggi(int fd, unsigned long n) { char b[16]; long r = read(fd, b, n); return r + b[0]; }' \
    >"$work/probe.cpp"
  # shellcheck disable=SC2086 # the build's options, one word each
  "$compiler" $flags -c "$work/probe.cpp" -o "$work/probe.o" ||
    fail "fortify: $compiler does not compile a probe with the build's options"
  # readelf reads every processor's objects.
  readelf -sW "$work/probe.o" | grep -q '__read_chk' ||
    fail "fortify: with the build's options $compiler leaves an unsized read unchecked"
  echo "ok - fortify: asked for in every part of the program and seen to check an unsized read; no call here needs it"
}

# Control-flow protection, seen in the instructions themselves, since
# hardening-check cannot tell (see above): on amd64 an endbr64 at each place an
# indirect branch may land, on arm64 return addresses signed and checked
# (paciasp, autiasp) and branch targets marked (bti). The C library's start
# files bring two endbr64 at most and no paciasp; the program's own code
# more than ten of each.
control_flow_protected() {
  local program=$1 arch=$2 objdump instruction count
  case $arch in
    amd64) objdump=objdump; set -- endbr64 ;;
    arm64) objdump=aarch64-linux-gnu-objdump; set -- paciasp autiasp bti ;;
    *) echo "skip - control-flow instructions: nothing known for $arch"; return ;;
  esac
  command -v "$objdump" >/dev/null || fail "$objdump is missing"
  for instruction in "$@"; do
    count=$("$objdump" -d "$program" | grep -cE "[[:space:]]$instruction([[:space:]]|$)" || true)
    ((count >= 10)) || fail "only $count $instruction in the program: no control-flow protection"
  done
  echo "ok - control-flow protection in the instructions: $* ($arch)"
}

# Stack clash protection, seen in the instructions, since hardening-check
# does not look for it. On 32-bit ARM, GCC probes below the stack pointer in
# every function that makes a frame: sub ip, sp, ip, then a store through ip;
# without the option the program has none. Elsewhere it probes only frames
# larger than a page, and this program has none such, so there is nothing to
# see.
stack_probed() {
  local program=$1 arch=$2 count
  case $arch in
    armhf | arm) ;;
    *) echo "skip - stack clash probes: only frames over a page have them on $arch, and none is"; return ;;
  esac
  # armhf code is Thumb-2, armel code ARM; a stripped program has no mapping
  # symbols to tell objdump which, so it is read both ways.
  count=$( (arm-linux-gnueabihf-objdump -d "$program"; arm-linux-gnueabihf-objdump -d -M force-thumb "$program") |
          grep -cE 'sub(\.w)?[[:space:]]+ip, sp, ip' || true)
  ((count >= 10)) || fail "only $count stack probes in the program: no stack clash protection"
  echo "ok - stack clash protection: $count probes ($arch)"
}

# The armhf package's program needs ARMv7: on an older CPU its preinst
# refuses, saying why and naming the program that runs there, whether the
# package is installed afresh or over an earlier version (dpkg calls it with
# install or upgrade); on ARMv7 and later (and a 64-bit ARM kernel under a
# 32-bit system) it lets it in.
refuses_old_arm() {
  local deb=$1 machine action status message
  dpkg-deb -e "$deb" "$work/control"
  [ -x "$work/control/preinst" ] || fail "the armhf package has no preinst"
  mkdir -p "$work/uname"
  for machine in armv5tel armv6l armv7l armv8l aarch64; do
    printf '#!/bin/sh\necho %s\n' "$machine" >"$work/uname/uname"
    chmod +x "$work/uname/uname"
    for action in install "upgrade 0.9.0"; do
      status=0
      # shellcheck disable=SC2086 # the action and its version are two words
      message=$(PATH=$work/uname:$PATH "$work/control/preinst" $action 2>&1) || status=$?
      case $machine in
        armv5tel | armv6l)
          [ "$status" != 0 ] || fail "the preinst lets the package $action on $machine"
          grep -q "needs an ARMv7 processor or later; this one is $machine" <<<"$message" &&
            grep -q 'rubrica-1.0.0-linux-arm.tar.gz' <<<"$message" ||
            fail "on $machine ($action) the refusal says: $message"
          ;;
        *) [ "$status" = 0 ] && [ -z "$message" ] || fail "on $machine ($action) the preinst says ($status): $message" ;;
      esac
    done
  done
  echo "ok - the preinst refuses ARMv5 and ARMv6 on install and upgrade, naming the arm tarball; takes ARMv7, ARMv8 and aarch64"
}

# A Windows program's header: ASLR, DEP, and high-entropy ASLR on 64 bit;
# the stack protector linked in; only system DLLs imported.
pe_hardened() {
  local exe=$1 bits=$2 header dlls flag
  header=$(x86_64-w64-mingw32-objdump -p "$exe")
  for flag in DYNAMIC_BASE NX_COMPAT $([ "$bits" = 64 ] && echo HIGH_ENTROPY_VA); do
    grep -qw "$flag" <<<"$header" || fail "$exe lacks $flag"
  done
  # The program is stripped: libssp's own message shows that the protector is linked in.
  grep -aq 'stack smashing detected' "$exe" || fail "$exe has no stack protector"
  dlls=$(grep 'DLL Name:' <<<"$header" | awk '{print $3}' | sort | tr '\n' ' ')
  [[ $dlls =~ ^((ADVAPI32|KERNEL32|msvcrt)\.dll\ )+$ ]] || fail "$exe imports $dlls"
  echo "ok - $(basename "$exe"): ASLR, DEP$([ "$bits" = 64 ] && echo ', high-entropy ASLR'), stack protector; imports $dlls"
}

# Windows readers open text in Notepad: every line of the Windows texts ends
# in CR LF, and no line is doubled.
crlf_text() {
  local file=$1 lines
  lines=$(wc -l <"$file")
  [ "$lines" -gt 0 ] && [ "$(grep -c $'\r$' "$file")" = "$lines" ] && ! grep -q $'\r\r' "$file" ||
    fail "$(basename "$file") does not end each of its $lines lines in one CR LF"
}

zip_test() {
  local dir zip exe expected text build
  for dir in "$@"; do
    (cd "$dir" && cpack -G ZIP -B "$work" >/dev/null)
  done
  for zip in "$work"/rubrica-1.0.0-win32.zip "$work"/rubrica-1.0.0-win64.zip; do
    [ -f "$zip" ] || fail "no $(basename "$zip") was made"
    rm -rf "$work/unzipped"
    unzip -q "$zip" -d "$work/unzipped"
    has_files "$work/unzipped" "$(basename "$zip" .zip)"/{rubrica.exe,README.md,LICENSE.txt,THIRD-PARTY-NOTICES.txt}
    for text in README.md LICENSE.txt THIRD-PARTY-NOTICES.txt; do
      crlf_text "$work/unzipped/$(basename "$zip" .zip)/$text"
    done
    echo "ok - README.md, LICENSE.txt and THIRD-PARTY-NOTICES.txt end their lines in CR LF"
    for build in "$@"; do
      [[ $zip == *win64.zip && $build == *x86_64* || $zip == *win32.zip && $build == *i686* ]] || continue
      notice_names_what_is_linked "$build" "$work/unzipped/$(basename "$zip" .zip)/THIRD-PARTY-NOTICES.txt"
    done
    exe=$work/unzipped/$(basename "$zip" .zip)/rubrica.exe
    if [[ $zip == *win64.zip ]]; then expected='PE32\+ executable.*x86-64'; else expected='PE32 executable.*80386'; fi
    file "$exe" | grep -Eq "$expected" || fail "$(basename "$zip") holds: $(file -b "$exe")"
    pe_hardened "$exe" "$([[ $zip == *win64.zip ]] && echo 64 || echo 32)"
    echo "ok - $(basename "$zip"): rubrica.exe ($(file -b "$exe" | cut -d, -f1)), README, licence"
  done
}

rpm_test() {
  local build=$1 arch=$2 rpm info report line here
  here=$(cd "$(dirname "$0")" && pwd)
  (cd "$build" && cpack -G RPM -B "$work" >/dev/null 2>&1)
  rpm=$work/rubrica-1.0.0-1.$arch.rpm
  [ -f "$rpm" ] || fail "no $(basename "$rpm") was made"
  info=$(rpm -qpi "$rpm" 2>/dev/null)
  for line in 'Name        : rubrica' 'Version     : 1.0.0' 'Release     : 1' "Architecture: $arch" \
    'License     : MIT' 'Summary     : Interactive phone book for the text terminal, in Italian'; do
    grep -qxF "$line" <<<"$info" || fail "rpm -qi lacks: $line"
  done
  grep -q '^rubrica keeps a phone book of up to 1000 contacts' <<<"$info" || fail "no description"
  rpm -qpR "$rpm" 2>/dev/null | grep -q '^libc\.so\.6' || fail "Requires found no libc"
  rpm -qpR "$rpm" 2>/dev/null | grep -q '^libstdc++\.so\.6' || fail "Requires found no libstdc++"
  echo "ok - $(basename "$rpm"): name, version, licence MIT, summary, description, Requires from the binary"
  rpm_asks_what_readme_says "$rpm"

  [ "$(rpm -qpL "$rpm" 2>/dev/null)" = /usr/share/doc/rubrica/copyright ] || fail "the licence is not %license"
  mkdir -p "$work/rpmroot"
  (cd "$work/rpmroot" && rpm2cpio "$rpm" | cpio -idm --quiet)
  has_files "$work/rpmroot" usr/bin/rubrica usr/share/man/man1/rubrica.1.gz usr/share/man/it/man1/rubrica.1.gz \
    usr/share/doc/rubrica/copyright usr/share/doc/rubrica/THIRD-PARTY-NOTICES.gz
  echo "ok - contents: the program, both manual pages, the licence as %license, the notice"
  zcat "$work/rpmroot/usr/share/doc/rubrica/THIRD-PARTY-NOTICES.gz" >"$work/notice"
  notice_names_what_is_linked "$build" "$work/notice"
  runs_from "$work/rpmroot/usr/bin/rubrica"

  # Nothing but the signature, which is the distributor's step; the URL,
  # since the project has no web site; and a false warning of rpmlint 2.4,
  # whose check records each manual page's section where it means its name,
  # so it finds a page for no program at all.
  report=$(rpmlint -c "$here/rpmlint.toml" "$rpm" 2>&1 | grep -E '^rubrica\.' |
           grep -vE ': (E: no-signature|W: no-url-tag|W: no-manual-page-for-binary rubrica)$' || true)
  [ -z "$report" ] || fail "rpmlint: $report"
  [ "$(rpm -qp --qf '%{PACKAGER}' "$rpm" 2>/dev/null)" = "The rubrica authors" ] ||
    fail "Packager: $(rpm -qp --qf '%{PACKAGER}' "$rpm" 2>/dev/null)"
  echo "ok - rpmlint: no error but no-signature, no warning but no-url-tag; Packager: The rubrica authors"
}

# The emulator that runs a program of each Linux architecture in a root that
# holds nothing else: qemu-user's static build, which needs no library either.
# The x86_64 program too, so that it runs on the oldest x86-64 CPU.
static_emulator() {
  case $1 in
    x86_64) echo qemu-x86_64-static ;;
    aarch64) echo qemu-aarch64-static ;;
    arm | armhf) echo qemu-arm-static ;;
    i686) echo qemu-i386-static ;;
    riscv64) echo qemu-riscv64-static ;;
  esac
}

# No library at all: no interpreter, nothing needed. Loaded at a random
# address (static-pie) wherever the toolchain can, read-only relocations.
carries_its_libc() {
  local program=$1 arch=$2 pie=yes
  ! readelf -lW "$program" | grep -q 'Requesting program interpreter' || fail "the program asks for an interpreter"
  ! readelf -dW "$program" | grep -q '(NEEDED)' || fail "the program needs $(readelf -dW "$program" | grep NEEDED)"
  readelf -lW "$program" | grep -q GNU_RELRO || fail "no read-only relocations"
  # Debian's C library for 32-bit ARM has no static-pie.
  case $arch in arm | armhf) pie= ;; esac
  if [ -n "$pie" ]; then
    readelf -hW "$program" | grep -q 'Type:.*DYN' || fail "not static-pie: $(readelf -hW "$program" | grep Type:)"
  fi
  case $arch in
    x86_64) control_flow_protected "$program" amd64 ;;
    aarch64) control_flow_protected "$program" arm64 ;;
    arm) stack_probed "$program" arm ;;
  esac
  echo "ok - static${pie:+-pie}, needs no library, read-only relocations"
}

# A program that takes the C library from the system it runs on needs that
# and nothing else (GCC's runtimes are inside), is a PIE with read-only
# relocations, and runs on the oldest CPU in a root that holds nothing but
# the C library: the cross toolchain's (Debian 12's glibc, the oldest docs/installing.md
# names) and Debian 13's, from the root the build linked with.
takes_the_system_libc() {
  local program=$1 arch=$2 build=$3 needed interpreter root libc emulator cpu system multiarch
  needed=$(readelf -dW "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | sort | tr '\n' ' ')
  interpreter=$(readelf -lW "$program" | sed -n 's/.*Requesting program interpreter: \(.*\)\]$/\1/p')
  [ "$needed" = "$(basename "$interpreter") libc.so.6 " ] || fail "the program needs: $needed"
  readelf -hW "$program" | grep -q 'Type:.*DYN' || fail "not a PIE: $(readelf -hW "$program" | grep Type:)"
  readelf -lW "$program" | grep -q GNU_RELRO || fail "no read-only relocations"
  readelf -dW "$program" | grep -q 'FLAGS.*BIND_NOW' || fail "no immediate binding"
  echo "ok - needs the C library alone ($needed), PIE, read-only relocations, immediate binding"
  emulator=$(static_emulator "$arch")
  command -v "$emulator" >/dev/null || fail "$emulator (qemu-user-static) is missing"
  cpu=$(sed -n 's/^set(cpu_da_provare "\([^;"]*\).*$/\1/p' "$build/programma_da_provare.cmake")
  multiarch=$(sed -n 's/^set(multiarch_da_provare "\(.*\)")$/\1/p' "$build/programma_da_provare.cmake")
  [ -n "$multiarch" ] || fail "$build names no folder of Debian's for its libraries"
  # The cross toolchain's root: the one the suite's emulator takes (-L).
  for system in "$(sed -n 's/^set(qemu_da_usare ".* -L \([^ "]*\).*$/\1/p' "$build/programma_da_provare.cmake")" \
    "$(grep -o -- '--sysroot=[^ ]*' "$build/CMakeFiles/rubrica.dir/link.txt" | head -1 | cut -d= -f2)"; do
    root=$work/root-$(basename "$system")
    libc=$(find -L "$system/lib" -maxdepth 2 -name libc.so.6 | head -1)
    [ -n "$libc" ] || fail "$system holds no C library"
    mkdir -p "$root/lib/$multiarch"
    cp "$program" "$root/rubrica"
    cp "$(command -v "$emulator")" "$root/emulator"
    cp -L "$system$interpreter" "$root$interpreter"
    cp -L "$libc" "$root/lib/$multiarch/"
    RUBRICA_EMULATORE="chroot $root /emulator -cpu $cpu" runs_from /rubrica
    echo "ok - runs under $emulator -cpu $cpu in a root holding only the C library of $system"
  done
}

tgz_test() {
  local build=$1 tarball name arch folder program emulator root cpus cpu
  (cd "$build" && cpack -G TGZ -B "$work" >/dev/null)
  tarball=$(ls "$work"/rubrica-*-linux-*.tar.gz)
  name=$(basename "$tarball" .tar.gz)
  arch=${name##*-linux-}
  [ "$(tar -tzf "$tarball" | cut -d/ -f1 | sort -u)" = "$name" ] || fail "$name.tar.gz does not unpack into one folder $name"
  tar -xzf "$tarball" -C "$work"
  folder=$work/$name
  has_files "$folder" rubrica rubrica.1 rubrica.it.1 README.md LICENSE THIRD-PARTY-NOTICES.txt
  program=$folder/rubrica
  file "$program" | grep -q ', stripped' || fail "the program is not stripped"
  echo "ok - $name.tar.gz: one folder with the stripped program, both manual pages, README, LICENSE and the notice"
  notice_names_what_is_linked "$build" "$folder/THIRD-PARTY-NOTICES.txt"

  if grep -q '^set(libreria_interna ON)$' "$build/programma_da_provare.cmake"; then
    carries_its_libc "$program" "$arch"
  else
    takes_the_system_libc "$program" "$arch" "$build"
    return
  fi

  # Run where nothing else exists: a root holding the program alone and
  # qemu-user's static build to run it, on each of the oldest CPUs the
  # build names.
  root=$work/root
  mkdir -p "$root"
  cp "$program" "$root/rubrica"
  emulator=$(static_emulator "$arch")
  command -v "$emulator" >/dev/null || fail "$emulator (qemu-user-static) is missing"
  cp "$(command -v "$emulator")" "$root/emulator"
  cpus=$(sed -n 's/^set(cpu_da_provare "\(.*\)")$/\1/p' "$build/programma_da_provare.cmake")
  [ -n "$cpus" ] || fail "$build names no CPU to run its program on"
  for cpu in ${cpus//;/ }; do
    RUBRICA_EMULATORE="chroot $root /emulator -cpu $cpu" runs_from /rubrica
    echo "ok - runs in an empty root, under $emulator -cpu $cpu with no -L"
  done
}

# The checks of a notice above, each given a record with one field empty:
# each fails, and for that field's own reason.
readers_test() {
  local build=$work/build said
  mkdir -p "$build" "$work/glibc/debian"
  echo 'glibc (2.36-9) bookworm; urgency=medium' >"$work/glibc/debian/changelog"
  printf '%s\n' '1. GNU C Library' '   Licence (SPDX): LGPL-2.1-or-later' \
    '   Debian package: libc6-dev 2.36-9 (armel, debian-12), from the source glibc 2.36-9' \
    'is in the same release: glibc-2.36-9-source.tar.gz.' >"$work/notice"
  printf '2.36-9\t%s\tdebian-12\n' "$work/glibc" >"$build/rubrica.libc"
  said=$(notice_libc_holds "$build" "$work/notice" "" "" && notice_licences_hold "$work/notice") ||
    fail "the checks refuse a sound notice: $said"
  printf '2.36-9\t\tdebian-12\n' >"$build/rubrica.libc"
  said=$(notice_libc_holds "$build" "$work/notice" "" "" 2>&1) &&
    fail "a source not at hand passed: $said"
  [[ $said == *"FAIL: the source of glibc 2.36-9, which the program holds code of, is not at hand" ]] ||
    fail "a source not at hand failed for another reason: $said"
  echo "ok - a record whose source folder is empty fails as not at hand"
  sed -i 's/^   Licence (SPDX): .*/   Licence (SPDX): /' "$work/notice"
  said=$(notice_licences_hold "$work/notice" 2>&1) && fail "a library without a licence passed: $said"
  [[ $said == "FAIL: the notice gives glibc the licence ; it is LGPL-2.1-or-later" ]] ||
    fail "a library without a licence failed for another reason: $said"
  echo "ok - a library whose licence is empty fails as not its source's"
}

"${mode}_test" "$@"
