#!/usr/bin/env bash
# Makes the root a static program for another architecture is linked in:
# Debian's own C library for that architecture (libc6-dev, libc6, the
# kernel's headers) and the exact source it was built from (glibc-source),
# downloaded from Debian's archive and unpacked into DIR. Nothing is
# installed and nothing on the machine changes: apt works from a state of
# its own inside DIR, checks every index against Debian's archive keys as it
# always does, and every package against its index.
#
#   sysroot.sh DEBIAN_ARCH SUITE DIR [VERSION]
#
# DEBIAN_ARCH  Debian's name for the architecture (i386, armel, arm64, riscv64)
# SUITE        the Debian release to take it from (bookworm, trixie); its
#              updates and security updates too
# DIR          the root to make; made once, then left as it is while it holds
#              what was asked
# VERSION      the C library's version (glibc-source's); where Debian no
#              longer serves it, the one it serves now, said on standard error
#
# Beside the files, DIR/.debian records where they came from, which the
# notice of the code of others reads (tools/notices.sh):
#   packages      one line per package: package, version, architecture,
#                 source, source version, distribution (debian-12), tab-separated
#   PACKAGE.list  the files the package put in DIR, one per line, from DIR
#
# The mirrors can be chosen with RUBRICA_DEBIAN_MIRROR and
# RUBRICA_DEBIAN_SECURITY.
set -euo pipefail

die() {
  echo "sysroot.sh: $*" >&2
  exit 1
}

# The newest of the Debian versions given, one per line, by Debian's own
# order (2.36-9+deb12u10 is newer than 2.36-9+deb12u9); false for none.
newest_version() {
  local version newest=''
  while IFS= read -r version; do
    [ -n "$version" ] || continue
    if [ -z "$newest" ] || dpkg --compare-versions "$version" gt "$newest"; then
      newest=$version
    fi
  done
  [ -n "$newest" ] && echo "$newest"
}

# The version of the C library the root is made of, from the versions
# Debian serves of libc6-dev and of glibc-source (one per line each). The
# root takes glibc-source at the same version, and the release carries the
# source the root holds: so only a version served with its source is ever
# taken.
#   - WANTED served, with its source: WANTED.
#   - Else the newest of WANTED's upstream version served with its source,
#     older or newer, said on standard error: a fix of Debian's, same library.
#   - Nothing of WANTED's upstream version served with its source: none. A
#     program linked with another upstream version could ask the systems it
#     runs on for a newer C library than the one promised.
#   - No WANTED: the newest served with its source.
# Prints the version; where there is none, says why and is false.
#   libc_version ARCH WANTED LIBC6_DEV_VERSIONS GLIBC_SOURCE_VERSIONS
libc_version() {
  local arch=$1 wanted=$2 both version upstream=${2%-*}
  both=$(grep -xF -f <(grep -v '^$' <<<"$3") <<<"$4" || true)
  if [ -z "$wanted" ]; then
    newest_version <<<"$both" && return
    echo "sysroot.sh: Debian serves no libc6-dev for $arch with its source (glibc-source)" >&2
    return 1
  fi
  if grep -qxF -e "$wanted" <<<"$both"; then
    echo "$wanted"
    return
  fi
  if version=$(while IFS= read -r version; do
                 [ "${version%-*}" != "$upstream" ] || echo "$version"
               done <<<"$both" | newest_version); then
    echo "sysroot.sh: Debian does not serve glibc $wanted for $arch with its source (any longer, or yet); taking $version, whose source goes with it" >&2
    echo "$version"
    return
  fi
  echo "sysroot.sh: Debian serves no glibc $upstream for $arch with its source, which the program is to be linked with" >&2
  return 1
}

# Sourced (the suite does, for the functions above), it stops here.
[[ ${BASH_SOURCE[0]} == "$0" ]] || return 0
arch=$1 suite=$2 dir=$3 wanted=${4:-}
mirror=${RUBRICA_DEBIAN_MIRROR:-http://deb.debian.org/debian}
security=${RUBRICA_DEBIAN_SECURITY:-http://deb.debian.org/debian-security}
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

# What the root was made for, in its own words; the same words, the same root.
asked="$arch $suite ${wanted:-newest}"
[ "$(cat "$dir/.debian/asked" 2>/dev/null)" != "$asked" ] || exit 0

command -v apt-get >/dev/null && command -v dpkg-deb >/dev/null ||
  die "the C library for $arch comes from Debian's packages, which need apt-get and dpkg-deb"
[ -f "$keyring" ] || die "$keyring (debian-archive-keyring) is missing: Debian's packages cannot be checked"

mkdir -p "$(dirname "$dir")"
dir=$(cd "$(dirname "$dir")" && pwd)/$(basename "$dir")
# One maker at a time for each root; another waits, then finds it made.
exec 9>"$dir.lock"
flock 9
[ "$(cat "$dir/.debian/asked" 2>/dev/null)" != "$asked" ] || exit 0

new=$dir.new
rm -rf "$new"
state=$new/.apt
mkdir -p "$state/lists/partial" "$state/archives/partial" "$state/etc/parts" "$new/.debian"
: >"$state/status"
cat >"$state/etc/sources.list" <<EOF
deb [arch=$arch signed-by=$keyring] $mirror $suite main
deb [arch=$arch signed-by=$keyring] $mirror $suite-updates main
deb [arch=$arch signed-by=$keyring] $security $suite-security main
EOF
apt_options=(
  -o "Dir::State=$state" -o "Dir::State::Lists=$state/lists" -o "Dir::State::status=$state/status"
  -o "Dir::Cache=$state" -o "Dir::Cache::Archives=$state/archives"
  -o "Dir::Etc::SourceList=$state/etc/sources.list" -o "Dir::Etc::SourceParts=$state/etc/parts"
  -o "Dir::Etc::Preferences=$state/etc/preferences" -o "Dir::Etc::PreferencesParts=$state/etc/parts"
  -o "APT::Architecture=$arch" -o "APT::Architectures::=$arch" -o "Acquire::Languages=none"
  -o "APT::Sandbox::User=root" -o "Debug::NoLocking=1" -q=2
)
echo "sysroot.sh: the C library for $arch, from Debian $suite, into $dir" >&2
apt-get "${apt_options[@]}" update >&2 || die "Debian's $suite indices for $arch could not be read"

# The versions Debian serves of a package, newest first.
served() { apt-cache "${apt_options[@]}" madison "$1" | awk -F' [|] ' '{ print $2 }'; }
version=$(libc_version "$arch" "$wanted" "$(served libc6-dev)" "$(served glibc-source)") || exit 1

(cd "$state/archives" && apt-get "${apt_options[@]}" download \
  "libc6-dev=$version" "libc6=$version" "glibc-source=$version" linux-libc-dev >&2) ||
  die "Debian's packages of glibc $version for $arch could not be downloaded"

distro=debian-$(sed -n 's/^Version: \([0-9]*\).*/\1/p' "$state/lists/"*"_dists_${suite}_InRelease" | head -1)
[ "$distro" != debian- ] || die "Debian $suite's index names no version"
for deb in "$state/archives"/*.deb; do
  package=$(dpkg-deb -f "$deb" Package)
  dpkg-deb -x "$deb" "$new"
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' >"$new/.debian/$package.list"
  # Source is "glibc" or "glibc (2.36-9)": the source's version where it differs.
  source= source_version=
  read -r source source_version < <(dpkg-deb -f "$deb" Source | tr -d '()') || true
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$package" "$(dpkg-deb -f "$deb" Version)" \
    "$(dpkg-deb -f "$deb" Architecture)" "${source:-$package}" \
    "${source_version:-$(dpkg-deb -f "$deb" Version)}" "$distro" >>"$new/.debian/packages"
done
# A system whose /usr is merged has /lib there; the C library's linker
# scripts name /lib.
[ -e "$new/lib" ] || ln -s usr/lib "$new/lib"
rm -rf "$state"
echo "$asked" >"$new/.debian/asked"
rm -rf "$dir"
mv "$new" "$dir"
