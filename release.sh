#!/usr/bin/env bash
# Builds every file a release ships into dist/, and SHA256SUMS over them all:
#
#   rubrica-1.0.0.tar.gz                the source
#   rubrica_1.0.0_amd64.deb             Debian, Ubuntu on 64-bit x86 (any x86-64 CPU)
#   rubrica_1.0.0_arm64.deb             Debian, Raspberry Pi OS 64-bit on ARMv8 and later
#                                       (Raspberry Pi 3, 4, 5, Zero 2 W)
#   rubrica_1.0.0_armhf.deb             Debian, Raspberry Pi OS 32-bit on ARMv7 and later
#                                       (Raspberry Pi 2, 3, 4, 5, Zero 2 W); refuses to install
#                                       on older ones (Pi Zero, Zero W, Pi 1)
#   rubrica-1.0.0-1.x86_64.rpm          Fedora, openSUSE on 64-bit x86 (any x86-64 CPU)
#   rubrica-1.0.0-1.aarch64.rpm         Fedora, openSUSE on ARMv8 and later
#   rubrica-1.0.0-linux-x86_64.tar.gz   any Linux on 64-bit x86 (any x86-64 CPU)
#   rubrica-1.0.0-linux-i686.tar.gz     any Linux on 32-bit x86 (i686: Pentium Pro, Pentium II and later)
#   rubrica-1.0.0-linux-aarch64.tar.gz  any Linux on 64-bit ARM (ARMv8 and later)
#   rubrica-1.0.0-linux-arm.tar.gz      any Linux on 32-bit ARM (ARMv5TE and later: every
#                                       Raspberry Pi with a 32-bit system, Pi Zero and Pi 1 too)
#   rubrica-1.0.0-linux-riscv64.tar.gz  any Linux on 64-bit RISC-V (RV64GC) with glibc 2.36
#                                       or later
#   rubrica-1.0.0-win64.msi, .zip       Windows, 64-bit (x64)
#   rubrica-1.0.0-win32.msi, .zip       Windows, 32-bit (x86), or 64-bit
#   glibc-VERSION-source.tar.gz         the source of the GNU C Library, for each version
#                                       whose code a program holds (all of it in a static
#                                       program, the start files in the others), as Debian
#                                       built it (Debian's glibc-source: upstream's tarball,
#                                       debian/)
#   rubrica-1.0.0.cdx.json              the bill of materials: each file above, its
#                                       SHA-256, and the components inside it (CycloneDX 1.5)
#
# Everything is built from the tarball itself, unpacked apart, so the packages
# are what its source builds, whatever else the checkout holds; and the same
# commit gives the same SHA256SUMS wherever it is built.
#
# The build happens in a temporary directory, removed at the end, or in
# RELEASE_BUILD_DIR if set (then kept). SOURCE_DATE_EPOCH, if set, dates the
# files instead of the commit.
set -euo pipefail
# shellcheck source=tools/records.sh
. "$(dirname "${BASH_SOURCE[0]}")/tools/records.sh"

# The source of the C library, for each version whose code any program
# holds (its start files at least): what the linker took, as each build's
# notice found it (tools/notices.sh), with the folder of its exact Debian
# source (upstream's tarball and Debian's debian/, as glibc-source holds it),
# known by that source's own changelog. Reads those records (version,
# folder, Debian release); packs each version once into DIST and names it
# in MANIFEST; stops the release where a folder is not known.
#
#   pack_glibc_sources DIST MANIFEST EPOCH
pack_glibc_sources() {
  local dist=$1 manifest=$2 epoch=$3 glibc from distro
  local -A packed=()
  while read_record glibc from distro; do
    [ -z "${packed[$glibc]+set}" ] || continue
    [ -n "$from" ] || {
      echo "release.sh: a program holds code of glibc $glibc, whose source is not at hand" >&2
      exit 1
    }
    packed[$glibc]=yes
    echo "== making glibc-$glibc-source.tar.gz"
    tar --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner --format=gnu \
      --transform "s|^glibc|glibc-$glibc|" -C "$(dirname "$from")" -cf - glibc |
      gzip -9n >"$dist/glibc-$glibc-source.tar.gz"
    printf '%s\tglibc-source\t%s\t%s\n' "glibc-$glibc-source.tar.gz" "$glibc" "$distro" >>"$manifest"
  done
}

# Sourced (the suite does, for the function above), it stops here.
[[ ${BASH_SOURCE[0]} == "$0" ]] || return 0
cd "$(dirname "$0")"

missing=()
need() { command -v "$1" >/dev/null 2>&1 || missing+=("$1 (Debian: $2)"); }
need git git
need gzip gzip
need cmake cmake
need g++ g++
need dpkg-shlibdeps dpkg-dev
need aarch64-linux-gnu-g++ g++-aarch64-linux-gnu
need arm-linux-gnueabihf-g++ g++-arm-linux-gnueabihf
need arm-linux-gnueabi-g++ g++-arm-linux-gnueabi
need i686-linux-gnu-g++ g++-i686-linux-gnu
need riscv64-linux-gnu-g++ g++-riscv64-linux-gnu
need rpmbuild rpm
need x86_64-w64-mingw32-g++ g++-mingw-w64-x86-64
need i686-w64-mingw32-g++ g++-mingw-w64-i686
need wixl wixl
need msibuild msitools
need faketime faketime
need python3 python3
for package in libc6:arm64 libstdc++6:arm64 libc6:armhf libstdc++6:armhf glibc-source; do
  dpkg-query -W "$package" >/dev/null 2>&1 ||
    missing+=("$package ($([[ $package == *:* ]] && echo "dpkg --add-architecture ${package#*:}, then ")apt-get install $package)")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "release.sh: cannot build every release file; missing:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi
git rev-parse --git-dir >/dev/null 2>&1 || { echo "release.sh: not a git checkout" >&2; exit 1; }
if [ -n "$(git status --porcelain)" ]; then
  echo "release.sh: note: uncommitted changes are not in the release, which is built from HEAD" >&2
fi

version=$(sed -n 's/^project(rubrica VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=rubrica-$version
work=${RELEASE_BUILD_DIR:-}
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
jobs=${RELEASE_JOBS:-$(nproc)}
umask 022
# The roots each build for another architecture takes Debian's C library
# from (see cmake/linux-cross.cmake), made once for the whole release.
export RUBRICA_SYSROOTS=${RUBRICA_SYSROOTS:-$work/sysroots}

rm -rf dist "$work/$name" "$work/build"
mkdir -p dist "$work/build"
echo "== making $name.tar.gz"
git archive --format=tar --prefix="$name/" HEAD | gzip -9n >"dist/$name.tar.gz"
tar -xzf "dist/$name.tar.gz" -C "$work"

# What each release file carries, for the bill of materials: the build's own
# record of what its linker took (see tools/notices.sh), or a kind of source.
manifest=$work/build/manifest
printf '%s\tsource\n' "$name.tar.gz" >"$manifest"
carries() {
  local dir=$1 file
  shift
  for file in "$@"; do
    printf '%s\tcomponents\t%s\n' "$file" "$work/build/$dir/rubrica.components" >>"$manifest"
  done
}

# One build of the unpacked source, packaged by CPack into dist/; says which
# files it makes, as it starts each.
package() {
  local dir=$1 generator=$2 files=$3
  shift 3
  echo "== making $files"
  cmake -S "$work/$name" -B "$work/build/$dir" -DCMAKE_BUILD_TYPE=Release -DRUBRICA_TESTS=OFF "$@" >/dev/null
  cmake --build "$work/build/$dir" -j"$jobs" --target rubrica >/dev/null
  (cd "$work/build/$dir" && cpack -G "$generator" -B "$work/build/packages" >/dev/null 2>&1)
  # shellcheck disable=SC2086 # the files, named apart by ", "
  carries "$dir" ${files//, / }
}
package amd64 'DEB;RPM' "rubrica_${version}_amd64.deb, $name-1.x86_64.rpm"
package arm64 'DEB;RPM' "rubrica_${version}_arm64.deb, $name-1.aarch64.rpm" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
package armhf DEB "rubrica_${version}_armhf.deb" -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
for target in x86_64: i686:i686-linux-gnu aarch64:aarch64-linux-gnu arm:arm-linux-gnueabi \
  riscv64:riscv64-linux-gnu; do
  toolchain=${target#*:}
  package "static-${target%%:*}" TGZ "$name-linux-${target%%:*}.tar.gz" -DRUBRICA_STATIC=ON \
    ${toolchain:+-DCMAKE_TOOLCHAIN_FILE=cmake/$toolchain.cmake}
done
package win-x86_64 ZIP "$name-win64.zip" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
package win-i686 ZIP "$name-win32.zip" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
for bits in 64:win-x86_64 32:win-i686; do
  echo "== making $name-win${bits%%:*}.msi"
  cmake --build "$work/build/${bits#*:}" --target msi >/dev/null
  carries "${bits#*:}" "$name-win${bits%%:*}.msi"
done
cp "$work/build/packages"/*.deb "$work/build/packages"/*.rpm "$work/build/packages"/*.tar.gz \
   "$work/build/packages"/*.zip "$work/build"/win-*/*.msi dist/

epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
cat "$work"/build/*/rubrica.libc | pack_glibc_sources dist "$manifest" "$epoch"

# The bill of materials: each file and what it carries.
echo "== making $name.cdx.json"
python3 tools/sbom.py "$manifest" dist "$version" "$epoch" >"dist/$name.cdx.json"

(cd dist && sha256sum -- *.deb *.rpm *.tar.gz *.zip *.msi *.cdx.json | sort -k2 >SHA256SUMS)
echo "== dist/SHA256SUMS"
cat dist/SHA256SUMS
