#!/usr/bin/env bash
# Builds every file a release ships into dist/: the source tarball, the .debs
# for amd64, arm64 and armhf, the RPMs for x86_64 and aarch64, the static
# tarballs for any Linux on x86_64, aarch64, armhf and i686, the Windows zips
# and installers (MSI) for 64 and 32 bit, and SHA256SUMS over them all.
# Everything is built from the tarball itself, unpacked apart, so the packages
# are what its source builds, whatever else the checkout holds; and the same
# commit gives the same SHA256SUMS wherever it is built.
#
# The build happens in a temporary directory, removed at the end, or in
# RELEASE_BUILD_DIR if set (then kept). SOURCE_DATE_EPOCH, if set, dates the
# files instead of the commit.
set -euo pipefail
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
need i686-linux-gnu-g++ g++-i686-linux-gnu
need rpmbuild rpm
need x86_64-w64-mingw32-g++ g++-mingw-w64-x86-64
need i686-w64-mingw32-g++ g++-mingw-w64-i686
need wixl wixl
need msibuild msitools
need faketime faketime
for package in libc6:arm64 libstdc++6:arm64 libc6:armhf libstdc++6:armhf; do
  dpkg-query -W "$package" >/dev/null 2>&1 ||
    missing+=("$package (dpkg --add-architecture ${package#*:}, then apt-get install $package)")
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

rm -rf dist "$work/$name" "$work/build"
mkdir -p dist "$work/build"
echo "== dist/$name.tar.gz"
git archive --format=tar --prefix="$name/" HEAD | gzip -9n >"dist/$name.tar.gz"
tar -xzf "dist/$name.tar.gz" -C "$work"

# One build of the unpacked source, packaged by CPack into dist/.
package() {
  local dir=$1 generator=$2
  shift 2
  echo "== $dir"
  cmake -S "$work/$name" -B "$work/build/$dir" -DCMAKE_BUILD_TYPE=Release -DRUBRICA_TESTS=OFF "$@" >/dev/null
  cmake --build "$work/build/$dir" -j"$jobs" --target rubrica >/dev/null
  (cd "$work/build/$dir" && cpack -G "$generator" -B "$work/build/packages" >/dev/null 2>&1)
}
package amd64 'DEB;RPM'
package arm64 'DEB;RPM' -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
package armhf DEB -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
package static-x86_64 TGZ -DRUBRICA_STATIC=ON
package static-aarch64 TGZ -DRUBRICA_STATIC=ON -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
package static-armhf TGZ -DRUBRICA_STATIC=ON -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
package static-i686 TGZ -DRUBRICA_STATIC=ON -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake
package win-x86_64 ZIP -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
package win-i686 ZIP -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
for dir in win-x86_64 win-i686; do
  cmake --build "$work/build/$dir" --target msi >/dev/null
done
cp "$work/build/packages"/*.deb "$work/build/packages"/*.rpm "$work/build/packages"/*.tar.gz \
   "$work/build/packages"/*.zip "$work/build"/win-*/*.msi dist/

(cd dist && sha256sum -- *.deb *.rpm *.tar.gz *.zip *.msi | sort -k2 >SHA256SUMS)
echo "== dist/SHA256SUMS"
cat dist/SHA256SUMS
