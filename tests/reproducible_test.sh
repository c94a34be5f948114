#!/usr/bin/env bash
# The same source builds the same bytes: two builds from copies at different
# paths, at different times, in different time zones and locales, with
# different numbers of jobs, must give identical files to ship. On a
# difference it says which file, and which member of it, differs.
# Usage: reproducible_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
umask 022
unset SOURCE_DATE_EPOCH

fail() {
  echo "FAIL: $*"
  exit 1
}

# A copy of the sources as a clone would hold them (the files git knows of,
# and its history), without the build directories.
copy_sources() {
  local to=$1
  mkdir -p "$to"
  (cd "$source_dir" && git ls-files -co --exclude-standard -z | xargs -0 cp --parents -t "$to")
  cp -a "$source_dir/.git" "$to/"
}

mingw=()
for arch in x86_64 i686; do
  command -v "$arch-w64-mingw32-g++" >/dev/null && mingw+=("$arch")
done

# Builds the program and its packages from one copy, in the given time zone,
# locale and number of jobs; the files to ship go to $out.
build_all() {
  local src=$1 out=$2 tz=$3 locale=$4 jobs=$5 arch
  mkdir -p "$out"
  (
    export TZ=$tz LC_ALL=$locale
    cd "$src"
    cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DRUBRICA_TESTS=OFF >/dev/null
    cmake --build build/release -j"$jobs" --target rubrica >/dev/null
    cp build/release/rubrica "$out/rubrica"
    (cd build/release && cpack -G DEB -B "$out" >/dev/null 2>&1)
    for arch in "${mingw[@]}"; do
      cmake -S . -B "build/win-$arch" -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-w64-$arch.cmake" >/dev/null
      cmake --build "build/win-$arch" -j"$jobs" --target rubrica >/dev/null
      cp "build/win-$arch/rubrica.exe" "$out/rubrica-$arch.exe"
      (cd "build/win-$arch" && cpack -G ZIP -B "$out" >/dev/null)
    done
    rm -rf "$out/_CPack_Packages"
  )
}

# Which member of two archives differs: the names and attributes in order,
# then each member's bytes.
explain_deb() {
  local a=$1 b=$2 member
  mkdir -p "$work/xa" "$work/xb"
  (cd "$work/xa" && ar x "$a")
  (cd "$work/xb" && ar x "$b")
  diff <(ar tv "$a") <(ar tv "$b") || true
  for member in $(ar t "$a"); do
    cmp -s "$work/xa/$member" "$work/xb/$member" && continue
    echo "  differs: $member"
    if [[ $member == *.tar.* ]]; then
      diff <(tar -tvf "$work/xa/$member") <(tar -tvf "$work/xb/$member") || true
      mkdir -p "$work/xa/t" "$work/xb/t"
      tar -xf "$work/xa/$member" -C "$work/xa/t"
      tar -xf "$work/xb/$member" -C "$work/xb/t"
      diff -rq "$work/xa/t" "$work/xb/t" || true
    fi
  done
}

explain_zip() {
  local a=$1 b=$2
  diff <(unzip -Z -l "$a" | sed 1d) <(unzip -Z -l "$b" | sed 1d) || true
  diff <(unzip -v "$a" | sed 1d) <(unzip -v "$b" | sed 1d) || true
}

compare() {
  local a=$1 b=$2 name differ=0
  for name in $(ls "$a"); do
    [ -f "$b/$name" ] || fail "the second build made no $name"
    if cmp -s "$a/$name" "$b/$name"; then
      echo "ok - $name is the same, byte for byte ($(sha256sum <"$a/$name" | cut -c1-16))"
      continue
    fi
    echo "FAIL: $name differs between the two builds"
    case $name in
      *.deb) explain_deb "$a/$name" "$b/$name" ;;
      *.zip) explain_zip "$a/$name" "$b/$name" ;;
      *) cmp "$a/$name" "$b/$name" | head -1 ;;
    esac
    differ=1
  done
  return "$differ"
}

copy_sources "$work/a/rubrica"
copy_sources "$work/second/path/somewhere/else/rubrica-b"
build_all "$work/a/rubrica" "$work/out-a" UTC C 1
sleep 1.1
build_all "$work/second/path/somewhere/else/rubrica-b" "$work/out-b" Pacific/Kiritimati C.UTF-8 "$(nproc)"
deb=rubrica_1.0.0_$(dpkg --print-architecture).deb
[ -f "$work/out-a/$deb" ] || fail "no $deb was made"
compare "$work/out-a" "$work/out-b"

# With no SOURCE_DATE_EPOCH the files carry the time of the last commit; one
# given by the caller wins, even when given only to cpack.
commit_time=$(git -C "$source_dir" log -1 --format=%ct)
member_time() { ar tv "$1" | awk 'NR==1 { print $4" "$5" "$6" "$7 }'; }
expected=$(LC_ALL=C TZ=UTC date -d "@$commit_time" '+%b %e %H:%M %Y' | tr -s ' ')
[ "$(member_time "$work/out-a/$deb" | tr -s ' ')" = "$expected" ] ||
  fail "the .deb's members are dated $(member_time "$work/out-a/$deb"), not by the last commit ($expected)"
echo "ok - the .deb is dated by the last commit: $expected"
(cd "$work/a/rubrica/build/release" && TZ=UTC SOURCE_DATE_EPOCH=1234567890 cpack -G DEB -B "$work/given" >/dev/null)
[ "$(member_time "$work/given/$deb" | tr -s ' ')" = "Feb 13 23:31 2009" ] ||
  fail "SOURCE_DATE_EPOCH=1234567890 gave members dated $(member_time "$work/given/$deb")"
echo "ok - a SOURCE_DATE_EPOCH given by the caller is honoured"

# A tarball made by git archive, built where there is no git history, gives
# the same .deb as the checkout it came from.
if [ -n "$(git -C "$source_dir" status --porcelain)" ]; then
  echo "skip - the tarball check: the checkout has uncommitted changes"
  exit 0
fi
mkdir -p "$work/tarball"
git -C "$source_dir" archive --format=tar --prefix=rubrica-1.0.0/ HEAD | tar -x -C "$work/tarball"
(cd "$work/tarball/rubrica-1.0.0" &&
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DRUBRICA_TESTS=OFF | grep -F 'Files are dated' &&
  cmake --build build -j"$(nproc)" --target rubrica >/dev/null &&
  cd build && cpack -G DEB -B "$work/out-tarball" >/dev/null)
cmp -s "$work/out-a/$deb" "$work/out-tarball/$deb" || {
  explain_deb "$work/out-a/$deb" "$work/out-tarball/$deb"
  fail "the .deb built from the tarball differs from the checkout's"
}
echo "ok - the tarball, without git, builds the same $deb"
