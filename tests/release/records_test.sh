#!/usr/bin/env bash
# tools/records.sh: tab-separated records with an empty field, as the
# release's scripts read them: each field stays in its own place, and each
# failure meant for an empty field fires, for that field's own reason.
#   records_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

# shellcheck source=tools/records.sh
. "$source_dir/tools/records.sh"

# Each line: a record (\t for its tabs), then what three names read from it.
reads_each_field_in_its_place() {
  local record expected a b c n=0
  while IFS='|' read -r record expected; do
    a='' b='' c=''
    read_record a b c < <(printf '%b\n' "$record")
    [ "[$a][$b][$c]" = "$(printf '%b' "$expected")" ] || fail "'$record' reads as [$a][$b][$c], not $expected"
    n=$((n + 1))
  done <<'EOF_CASES'
2.36-9\t/src\tdebian-12|[2.36-9][/src][debian-12]
2.36-9\t\tdebian-12|[2.36-9][][debian-12]
\t\tdebian-12|[][][debian-12]
2.36-9\t/src\t|[2.36-9][/src][]
\t\t|[][][]
one|[one][][]
a\tb\tc\td\te|[a][b][c\td\te]
a b\t c \t|[a b][ c ][]
EOF_CASES
  # The last record of a file may lack its line feed.
  read_record a b c < <(printf 'x\t\tz') || fail "a last record without its line feed is not read"
  [ "[$a][$b][$c]" = '[x][][z]' ] || fail "a last record without its line feed reads as [$a][$b][$c]"
  ! read_record a b c </dev/null || fail "the end of the input reads as a record"
  echo "ok - $n records, each field in its own place, empty ones too"
}

# release.sh packs the source of each version of the C library once, and
# stops where a record names no folder for it.
release_packs_each_source_or_stops() {
  local dist=$work/dist said
  mkdir -p "$dist" "$work/src/glibc/debian"
  echo 'glibc (2.36-9) bookworm; urgency=medium' >"$work/src/glibc/debian/changelog"
  # Sourced, release.sh defines its functions and goes no further.
  # shellcheck source=/dev/null
  printf '2.36-9\t%s\tdebian-12\n2.36-9\t%s\tdebian-12\n' "$work/src/glibc" "$work/src/glibc" |
    (. "$source_dir/release.sh" && pack_glibc_sources "$dist" "$work/manifest" 0) >/dev/null
  [ "$(cat "$work/manifest")" = "$(printf 'glibc-2.36-9-source.tar.gz\tglibc-source\t2.36-9\tdebian-12')" ] ||
    fail "the manifest after one version named twice: $(cat "$work/manifest")"
  tar -tzf "$dist/glibc-2.36-9-source.tar.gz" | grep -qx 'glibc-2.36-9/debian/changelog' ||
    fail "the packed source lacks its changelog"
  rm -f "$dist"/*
  # shellcheck source=/dev/null
  said=$(printf '2.36-9\t\tdebian-12\n' |
    (. "$source_dir/release.sh" && pack_glibc_sources "$dist" "$work/manifest" 0) 2>&1) &&
    fail "a record with no source folder was packed: $said"
  [ "$said" = 'release.sh: a program holds code of glibc 2.36-9, whose source is not at hand' ] ||
    fail "a record with no source folder stopped the release for another reason: $said"
  [ -z "$(ls "$dist")" ] || fail "a record with no source folder left $(ls "$dist")"
  echo "ok - release.sh packs a named source once, and stops where none is at hand"
}

# A root as tools/sysroot.sh makes it, holding one start file of the C
# library, whose package record is given; its source folder where asked.
root_with() {
  local root=$work/root
  rm -rf "$root"
  mkdir -p "$root/.debian" "$root/usr/lib/arm-linux-gnueabi" "$root/usr/share/doc/libc6-dev"
  : >"$root/usr/lib/arm-linux-gnueabi/crt1.o"
  echo 'usr/lib/arm-linux-gnueabi/crt1.o' >"$root/.debian/libc6-dev.list"
  echo 'The copyright of glibc.' >"$root/usr/share/doc/libc6-dev/copyright"
  printf '%s\n' "$1" >"$root/.debian/packages"
  if [ "${2:-}" = with-source ]; then
    mkdir -p "$root/usr/src/glibc/debian"
    echo 'glibc (2.36-9) bookworm; urgency=medium' >"$root/usr/src/glibc/debian/changelog"
  fi
  echo "LOAD $root/usr/lib/arm-linux-gnueabi/crt1.o" >"$work/map"
}

notice_of() {
  bash "$source_dir/tools/notices.sh" "$work/map" "$work/NOTICE" "$work/rubrica.components" 1.0.0 \
    linux-arm rubrica '-DRUBRICA_STATIC=ON' 2>&1
}

# tools/notices.sh: every field of a package's record in its own place of
# the notice and of the records it writes; an empty version or source stops it.
notices_keep_each_field() {
  local said case record expected
  root_with "$(printf 'libc6-dev\t2.36-9\tarmel\tglibc\t2.36-9\tdebian-12')" with-source
  said=$(notice_of) || fail "a sound root gave no notice: $said"
  grep -qxF '   Debian package: libc6-dev 2.36-9 (armel, debian-12), from the source glibc 2.36-9' \
    "$work/NOTICE" || fail "the notice does not name the package as recorded: $(grep 'Debian package' "$work/NOTICE")"
  grep -qxF '   Linked from: crt1.o' "$work/NOTICE" || fail "the notice does not name the file linked"
  [ "$(cat "$work/rubrica.libc")" = "$(printf '2.36-9\t%s\tdebian-12' "$work/root/usr/src/glibc")" ] ||
    fail "the C library's record: $(cat "$work/rubrica.libc")"
  root_with "$(printf 'libc6-dev\t2.36-9\tarmel\tglibc\t2.36-9\tdebian-12')"
  said=$(notice_of) || fail "a root without the source gave no notice: $said"
  [ "$(cat "$work/rubrica.libc")" = "$(printf '2.36-9\t\tdebian-12')" ] ||
    fail "the C library's record with no source at hand: $(cat "$work/rubrica.libc")"
  while IFS='|' read -r case record expected; do
    root_with "$(printf '%b' "$record")" with-source
    said=$(notice_of) && fail "$case: a notice was written"
    [ "$said" = "notices.sh: $expected" ] || fail "$case: it stopped for another reason: $said"
  done <<'EOF_CASES'
no version|libc6-dev\t\tarmel\tglibc\t2.36-9\tdebian-12|no version is known of libc6-dev
no source|libc6-dev\t2.36-9\tarmel\t\t2.36-9\tdebian-12|the source libc6-dev was built from is not known
no source version|libc6-dev\t2.36-9\tarmel\tglibc\t\tdebian-12|the source libc6-dev was built from is not known
EOF_CASES
  echo "ok - tools/notices.sh keeps each field in its place, and stops on an empty version or source"
}

reads_each_field_in_its_place
release_packs_each_source_or_stops
notices_keep_each_field
bash "$source_dir/tests/release/pacchetti_test.sh" readers
