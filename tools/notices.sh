#!/usr/bin/env bash
# Writes the notice of the code of others that a program carries, from what
# the linker really used: the archive members and start files its map names
# (ld -Map), each traced to the Debian package that holds it, with that
# package's version, source and own copyright file. The package is the one
# dpkg installed the file from (dpkg -S), or, in a root that tools/sysroot.sh
# unpacked Debian's packages into, the one that root records. Nothing here
# lists a library by hand: a library the linker takes that no package holds,
# or whose source package has no licence below, stops the build.
#
#   notices.sh MAP NOTICE COMPONENTS VERSION TARGET PROGRAM RELINK
#
# MAP         the linker's map of the program
# NOTICE      the notice to write, for people
# COMPONENTS  the same, for the release's bill of materials: one line per
#             package, tab-separated: package, version, architecture,
#             source, source version, SPDX licence, name, files linked,
#             Debian release (debian-12)
#             Beside it, the same name with .libc for its extension: for the
#             GNU C Library the program holds code of, its version, the
#             folder that holds its exact Debian source (empty where none is
#             at hand) and the Debian release, tab-separated. The release
#             carries that source (release.sh packs it, and fails where there
#             is none), as the notice says.
# VERSION     rubrica's version
# TARGET      what the program is built for, e.g. linux-x86_64
# PROGRAM     the program's file name beside the notice (rubrica, rubrica.exe)
# RELINK      the configure options that build this program from its source
set -euo pipefail
map=$1 notice=$2 components=$3 version=$4 target=$5 program=$6 relink=$7
title="rubrica $version for $target"
# shellcheck source=tools/records.sh
. "$(dirname "${BASH_SOURCE[0]}")/records.sh"

die() {
  echo "notices.sh: $*" >&2
  exit 1
}

# The files of others the linker took: archives it took members from, and
# the objects it loaded whole (start files). The project's own are named
# relative to the build directory; the system's are absolute.
linked_files() {
  {
    sed -n 's/^\(\/[^()]*\.a\)(.*$/\1/p' "$map"
    sed -n 's/^LOAD \(\/.*\.o\)$/\1/p' "$map"
  } | awk '!seen[$0]++'
}

# The root tools/sysroot.sh unpacked a file into: the nearest folder above
# it that records its packages. Nothing for a file of this machine's own.
root_of() {
  local dir
  dir=$(dirname "$1")
  while [ "$dir" != / ]; do
    [ -f "$dir/.debian/packages" ] && echo "$dir" && return
    dir=$(dirname "$dir")
  done
  return 0
}

# The package that holds a file, as ROOT|PACKAGE, ROOT empty for this
# machine's own. dpkg knows it by the path it installed, which is the file's
# real path (or, on a merged /usr, the same without /usr); a root by the
# path in the package.
package_of() {
  local real root owner
  real=$(realpath "$1")
  root=$(root_of "$real")
  if [ -n "$root" ]; then
    owner=$(grep -lxF "${real#"$root"/}" "$root"/.debian/*.list | head -1) ||
      die "the linker used $1, which no package of $root holds"
    echo "$root|$(basename "$owner" .list)"
    return
  fi
  owner=$(dpkg -S "$real" 2>/dev/null || dpkg -S "${real#/usr}" 2>/dev/null) ||
    die "the linker used $1, which no Debian package holds"
  owner=${owner%%: *}
  echo "|${owner%%,*}"
}

# This machine's Debian release, as the bill of materials names it.
here=debian-$(. /etc/os-release && echo "${VERSION_ID%%.*}")

# A package's version, architecture, source, source version and Debian
# release, tab-separated: from dpkg, or from its root's record.
package_fields() {
  local root=${1%%|*} package=${1#*|}
  if [ -n "$root" ]; then
    awk -F'\t' -v p="$package" '$1 == p { print $2 "\t" $3 "\t" $4 "\t" $5 "\t" $6; exit }' \
      "$root/.debian/packages"
  else
    dpkg-query -W -f "\${Version}\t\${Architecture}\t\${source:Package}\t\${source:Version}\t$here\n" \
      "$package"
  fi
}

# Where the exact source of glibc VERSION is, as Debian's glibc-source holds
# it (upstream's tarball and debian/): in the root the library came from, or
# in this machine's /usr/src/glibc; known by its own changelog, whatever any
# package database says.
glibc_source_of() {
  local dir=$1/usr/src/glibc
  [ "$(sed -n '1s/^glibc (\([^)]*\)).*/\1/p' "$dir/debian/changelog" 2>/dev/null)" != "$2" ] || echo "$dir"
}

# A source package's name for people, its licence as an SPDX expression
# (read from its copyright file, which follows in full in the notice), and
# the common licence texts that copyright file refers to.
licence_of() {
  case $1 in
    glibc | cross-toolchain-base | cross-toolchain-base-ports)
      printf 'GNU C Library\tLGPL-2.1-or-later\tLGPL-2.1\n' ;;
    gcc-12 | gcc-12-cross | gcc-12-cross-ports | gcc-mingw-w64)
      printf "GCC's runtime libraries (libstdc++, libgcc, libssp)\tGPL-3.0-or-later WITH GCC-exception-3.1\tGPL-3\n" ;;
    mingw-w64)
      # The runtime is ZPL-2.1 as a whole; its copyright file names the
      # public-domain and permissive parts, and is carried in full.
      printf 'mingw-w64 runtime (start-up code, C runtime, import libraries)\tZPL-2.1 AND LicenseRef-mingw-w64-runtime\t\n' ;;
    *) die "no licence is known for the Debian source package $1: add it to licence_of" ;;
  esac
}

# The C library a cross package was built from: Debian's cross packages
# name it in Built-Using, e.g. "glibc (= 2.36-8)".
built_from() {
  dpkg-query -W -f '${Built-Using}' "$1" | tr ',' '\n' | sed -n "s/^ *$2 (= \(.*\))$/\1/p"
}

declare -A files_of
packages=()
libc=${components%.*}.libc
while IFS= read -r file; do
  package=$(package_of "$file")
  [ -n "${files_of[$package]+set}" ] || packages+=("$package")
  files_of[$package]+="${files_of[$package]:+, }$(basename "$file")"
done < <(linked_files)
[ ${#packages[@]} -gt 0 ] || die "$map names no file of others: is it the linker's map?"

: >"$components.new"
: >"$libc.new"
glibc_inside=
glibc_files=
glibc_versions=
for key in "${packages[@]}"; do
  root=${key%%|*} package=${key#*|}
  package_version='' source='' source_version=''
  read_record package_version arch source source_version distro < <(package_fields "$key") || true
  [ -n "$package_version" ] || die "no version is known of $package"
  [ -n "$source" ] && [ -n "$source_version" ] ||
    die "the source $package was built from is not known"
  read_record name spdx _ < <(licence_of "$source")
  # A cross build of glibc is glibc's code, at the version it was built from.
  if [[ $source == cross-toolchain-base* ]]; then
    source=glibc
    source_version=$(built_from "$package" glibc)
    [ -n "$source_version" ] || die "$package names no glibc it was built from"
  fi
  if [ "$source" = glibc ]; then
    [[ ${files_of[$key]} != *libc.a* ]] || glibc_inside=yes
    glibc_files+="${glibc_files:+, }${files_of[$key]}"
    glibc_versions+="${glibc_versions:+ }$source_version"
    printf '%s\t%s\t%s\n' "$source_version" "$(glibc_source_of "$root" "$source_version")" "$distro" \
      >>"$libc.new"
  fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "${package%%:*}" "$package_version" "$arch" "$source" \
    "$source_version" "$spdx" "$name" "${files_of[$key]}" "$distro" >>"$components.new"
done

# Where the corresponding source of each version of the C library is: in
# the same release, which carries the source of every version its programs
# hold code of.
glibc_source_where() {
  local v
  for v in "$@"; do
    echo
    cat <<EOF
The library's corresponding source, the exact Debian source of glibc $v
it was built from (upstream's tarball, and Debian's changes in debian/),
is in the same release: glibc-$v-source.tar.gz.
EOF
  done
}

write_notice() {
  local n=0 package package_version arch source source_version spdx name files distro texts=() text copyright key
  echo "$title: the code of others in $program"
  echo "$title: the code of others in $program" | tr -c '\n' '='
  cat <<EOF

The program $program carries code of the libraries below besides
rubrica's own (MIT licence: see the licence file that comes with it). The
list is what the linker took when $program was built, each part named with
the Debian package it came from, that package's version and the Debian
source it was built from, and its licence as an SPDX expression. Each
package's own copyright file, and the full text of each licence it refers
to, follow at the end.
EOF
  while read_record package package_version arch source source_version spdx name files distro; do
    n=$((n + 1))
    echo
    echo "$n. $name"
    echo "   Licence (SPDX): $spdx"
    echo "   Debian package: $package $package_version ($arch, $distro), from the source $source $source_version"
    echo "   Linked from: $files"
  done <"$components.new"
  if [ -n "$glibc_versions" ] && [ -z "$glibc_inside" ]; then
    cat <<EOF

The GNU C Library
-----------------

The GNU C Library itself is not in $program: it is the system's, loaded
when the program starts. $program holds only the small parts of it that
every program linked with it holds ($glibc_files),
under the GNU Lesser General Public License (its full text follows below);
most of their sources also give unlimited permission to link them with
other programs and to distribute those programs.
EOF
    glibc_source_where $glibc_versions
  fi
  if [ -n "$glibc_inside" ]; then
    cat <<EOF

The GNU C Library, and your rights under its licence
----------------------------------------------------

$program contains the GNU C Library, which is free software: you can
redistribute it and/or modify it under the terms of the GNU Lesser General
Public License as published by the Free Software Foundation, version 2.1
or (at your option) any later version. Its full text follows below.

You may change the library and link $program again with your changed
version. rubrica's own source is rubrica-$version.tar.gz, in the same
release as this file; with your library where the compiler finds it (or
its folder named with -DCMAKE_EXE_LINKER_FLAGS=-L/its/folder), this builds
the program again:

    tar -xzf rubrica-$version.tar.gz && cd rubrica-$version
    cmake -S . -B build/static $relink
    cmake --build build/static --target rubrica
EOF
    glibc_source_where $glibc_versions
  fi
  echo
  echo "Copyright files and licence texts"
  echo "---------------------------------"
  # Each copyright file once, with every package that carries it.
  declare -A carried_by
  local order=()
  for key in "${packages[@]}"; do
    package=${key#*|}
    package=${package%%:*}
    copyright=$(realpath "${key%%|*}/usr/share/doc/$package/copyright")
    [ -n "${carried_by[$copyright]+set}" ] || order+=("$copyright")
    carried_by[$copyright]+="${carried_by[$copyright]:+, }$package"
  done
  for copyright in "${order[@]}"; do
    echo
    echo "=== The copyright file of the Debian package(s) ${carried_by[$copyright]} ==="
    echo
    cat "$copyright"
  done
  # Each common licence text once, however many packages refer to it.
  while read_record _ _ _ source _ _ _ _ _; do
    read_record _ _ text < <(licence_of "$source")
    [ -z "$text" ] || texts+=("$text")
  done <"$components.new"
  for text in $(printf '%s\n' "${texts[@]}" | sort -u); do
    echo
    echo "=== /usr/share/common-licenses/$text ==="
    echo
    cat "/usr/share/common-licenses/$text"
  done
}

write_notice >"$notice.new"
mv "$notice.new" "$notice"
mv "$components.new" "$components"
mv "$libc.new" "$libc"
