#!/usr/bin/env bash
# The same source builds the same bytes: the release (release.sh) run from
# copies at different paths, at different times, in different time zones and
# locales, with different numbers of jobs, must give identical files to ship
# and identical programs. On a difference it says which file, and which member
# of it, differs.
# Usage: riproducibile_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
umask 022
unset SOURCE_DATE_EPOCH
# Each release downloads the C libraries of the other architectures into
# roots of its own, at its own path: a path that got into a program would show.
unset RUBRICA_SYSROOTS

fail() {
  echo "FAIL: $*"
  exit 1
}

# Progress, in the output and, as it comes, in the file RUBRICA_PROGRESS names
# (test.sh shows it while ctest runs the test).
say() {
  echo "$*"
  [ -z "${RUBRICA_PROGRESS:-}" ] || echo "reproducible_builds: $*" >>"$RUBRICA_PROGRESS"
}

# A copy of the files that git ls-files lists with the options in which
# (the build directories are never among them).
copy_files() {
  local to=$1 which=$2
  mkdir -p "$to"
  # shellcheck disable=SC2086 # which is git options, as words
  (cd "$source_dir" && git ls-files $which -z | xargs -0 cp --parents -t "$to")
}

# A copy of the sources as a clone would hold them: the files and the history.
copy_sources() {
  copy_files "$1" "-co --exclude-standard"
  cp -a "$source_dir/.git" "$1/"
}

# Runs the release from one copy, in the given time zone, locale and number
# of jobs, naming each file as it makes it (which takes minutes in all); the
# files it ships, and the programs it built, go to $out.
build_all() {
  local src=$1 out=$2 tz=$3 locale=$4 jobs=$5 build
  mkdir -p "$out"
  say "# the release from $src ($tz, $locale, $jobs jobs)"
  (cd "$src" && TZ=$tz LC_ALL=$locale RELEASE_JOBS=$jobs RELEASE_BUILD_DIR=$out.build ./release.sh) |
    while IFS= read -r line; do
      [[ $line != '== making '* ]] || say "$line"
    done
  cp "$src"/dist/* "$out/"
  for build in amd64 arm64; do cp "$out.build/build/$build/rubrica" "$out/rubrica-$build"; done
  for build in win-x86_64 win-i686; do cp "$out.build/build/$build/rubrica.exe" "$out/rubrica-$build.exe"; done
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
      *.rpm) diff <(rpm -qplv "$a/$name" 2>/dev/null) <(rpm -qplv "$b/$name" 2>/dev/null) || true
             diff <(rpm -qpi "$a/$name" 2>/dev/null) <(rpm -qpi "$b/$name" 2>/dev/null) || true ;;
      *.tar.gz) diff <(tar -tvzf "$a/$name") <(tar -tvzf "$b/$name") || true ;;
      *.zip) explain_zip "$a/$name" "$b/$name" ;;
      *.msi) diff <(msiinfo suminfo "$a/$name") <(msiinfo suminfo "$b/$name") || true ;;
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
compare "$work/out-a" "$work/out-b"

# What the release holds: every file, each matching SHA256SUMS, and a
# tarball that unpacks into one folder.
for name in rubrica_1.0.0_amd64.deb rubrica_1.0.0_arm64.deb rubrica_1.0.0_armhf.deb \
  rubrica-1.0.0-1.x86_64.rpm rubrica-1.0.0-1.aarch64.rpm \
  rubrica-1.0.0-linux-x86_64.tar.gz rubrica-1.0.0-linux-aarch64.tar.gz \
  rubrica-1.0.0-linux-arm.tar.gz rubrica-1.0.0-linux-i686.tar.gz rubrica-1.0.0-linux-riscv64.tar.gz \
  rubrica-1.0.0-win64.zip rubrica-1.0.0-win32.zip rubrica-1.0.0-win64.msi rubrica-1.0.0-win32.msi \
  rubrica-1.0.0.tar.gz rubrica-1.0.0.cdx.json; do
  grep -q "  $name\$" "$work/out-a/SHA256SUMS" || fail "SHA256SUMS does not list $name"
done
(cd "$work/out-a" && sha256sum --quiet -c SHA256SUMS) || fail "dist/ does not match SHA256SUMS"
sources=$(grep -c '  glibc-.*-source\.tar\.gz$' "$work/out-a/SHA256SUMS" || true)
[ "$(wc -l <"$work/out-a/SHA256SUMS")" = $((16 + sources)) ] ||
  fail "SHA256SUMS lists other files: $(cat "$work/out-a/SHA256SUMS")"
[ "$(tar -tzf "$work/out-a/rubrica-1.0.0.tar.gz" | cut -d/ -f1 | sort -u)" = rubrica-1.0.0 ] ||
  fail "the source tarball does not unpack into one folder rubrica-1.0.0"
echo "ok - dist/ holds the three .debs, both RPMs, the five tarballs for any Linux, both zips, both MSIs, the source tarball, $sources sources of the C library and the bill of materials, as SHA256SUMS says"
echo "   the release is $(du -cb "$work/out-a"/* | tail -1 | cut -f1) bytes, the C library's sources $(du -cb "$work/out-a"/glibc-*-source.tar.gz | tail -1 | cut -f1) of them"

# The notice of the code of others in each file that ships a program, as a
# user reads it.
notice_in() {
  local file=$1
  case $file in
    *.deb) dpkg-deb --fsys-tarfile "$file" | tar -xO ./usr/share/doc/rubrica/THIRD-PARTY-NOTICES.gz | zcat ;;
    *.rpm) rpm2cpio "$file" | cpio -i --quiet --to-stdout ./usr/share/doc/rubrica/THIRD-PARTY-NOTICES.gz | zcat ;;
    *.zip) unzip -p "$file" '*/THIRD-PARTY-NOTICES.txt' | tr -d '\r' ;;
    *.tar.gz) tar -xzOf "$file" --wildcards '*/THIRD-PARTY-NOTICES.txt' ;;
  esac
}

# No file carries code of the C library whose exact source the release does
# not: each notice names, for each version of glibc whose code its program
# holds, the source tarball in the release, and that tarball holds that very
# version, by its own changelog (not by what this machine has installed).
# And the release carries no source that no program needs.
declare -A needed
for file in "$work/out-a"/*.deb "$work/out-a"/*.rpm "$work/out-a"/*.zip "$work/out-a"/rubrica-1.0.0-linux-*.tar.gz; do
  name=$(basename "$file")
  notice=$(notice_in "$file") || fail "$name: its notice cannot be read"
  [ -n "$notice" ] || fail "$name has no notice of the code of others"
  ! grep -qi 'does not carry' <<<"$notice" || fail "$name: its notice says the release does not carry a source"
  for version in $(sed -n 's/^   Debian package: .*, from the source glibc \(.*\)$/\1/p' <<<"$notice" | sort -u); do
    grep -qxF "is in the same release: glibc-$version-source.tar.gz." <<<"$notice" ||
      fail "$name holds code of glibc $version, and its notice names no source of it in the release"
    needed[$version]+=" $name"
  done
done
for version in "${!needed[@]}"; do
  source=$work/out-a/glibc-$version-source.tar.gz
  [ -f "$source" ] || fail "the release carries no glibc-$version-source.tar.gz, which${needed[$version]} name"
  holds=$(tar -xzOf "$source" "glibc-$version/debian/changelog" | sed -n '1s/^glibc (\([^)]*\)).*/\1/p')
  [ "$holds" = "$version" ] || fail "glibc-$version-source.tar.gz holds the source of glibc $holds"
  tar -tzf "$source" | grep -q "^glibc-$version/glibc-[0-9.]*\.tar\.xz$" ||
    fail "glibc-$version-source.tar.gz lacks upstream's tarball"
  echo "ok - glibc-$version-source.tar.gz holds the source of glibc $version, which${needed[$version]} hold code of"
done
for source in "$work/out-a"/glibc-*-source.tar.gz; do
  version=$(basename "$source" -source.tar.gz)
  [ -n "${needed[${version#glibc-}]+set}" ] || fail "$(basename "$source") is the source of nothing the release holds"
done

# The bill of materials, checked against the CycloneDX project's schema and
# against what is installed here; a bill that names another version of a
# package than the one the build read must fail the same check.
sbom_check() {
  /usr/bin/python3 "$source_dir/tests/release/sbom_test.py" "$1" "$work/out-a" "$source_dir/tests/release/cyclonedx" \
    "$work/out-a.build/sysroots"
}
sbom_check "$work/out-a/rubrica-1.0.0.cdx.json" || fail "the bill of materials does not hold"
mkdir "$work/tampered"
/usr/bin/python3 - "$work/out-a/rubrica-1.0.0.cdx.json" "$work/tampered/rubrica-1.0.0.cdx.json" <<'EOF'
import json, sys
bom = json.load(open(sys.argv[1]))
part = next(p for f in bom["components"] for p in f["components"] if p["name"] == "libc6-dev")
part["purl"] = part["purl"].replace(part["version"].replace("+", "%2B"), "2.36-1")
part["version"] = "2.36-1"
json.dump(bom, open(sys.argv[2], "w"), indent=2)
EOF
if sbom_check "$work/tampered/rubrica-1.0.0.cdx.json" >"$work/tampered/said"; then
  fail "a bill naming libc6-dev 2.36-1 passes the check"
fi
grep -q 'libc6-dev in .*: the bill says 2.36-1, the build read 2\.' "$work/tampered/said" ||
  fail "a bill naming libc6-dev 2.36-1 fails for another reason: $(cat "$work/tampered/said")"
echo "ok - a bill naming another version of libc6-dev than the one the build read fails the check"

# The tarball names the commit it was made from, in a file and in its header.
head_commit=$(git -C "$source_dir" rev-parse HEAD)
[ "$(tar -xzOf "$work/out-a/rubrica-1.0.0.tar.gz" rubrica-1.0.0/cmake/source-commit)" = "$head_commit" ] ||
  fail "the tarball's cmake/source-commit does not name $head_commit"
[ "$(zcat "$work/out-a/rubrica-1.0.0.tar.gz" | git get-tar-commit-id)" = "$head_commit" ] ||
  fail "git get-tar-commit-id does not find $head_commit in the tarball"
echo "ok - the tarball names its commit, $head_commit"

# Checking a download the way docs/installing.md says: the rebuilt file under its release
# name beside SHA256SUMS, checked by sha256sum; a file changed by one byte fails.
mkdir "$work/verify"
cp "$work/out-a/SHA256SUMS" "$work/out-b/rubrica_1.0.0_amd64.deb" "$work/verify/"
(cd "$work/verify" && sha256sum --ignore-missing -c SHA256SUMS >/dev/null) ||
  fail "sha256sum --ignore-missing -c does not accept the rebuilt .deb"
printf 'x' >>"$work/verify/rubrica_1.0.0_amd64.deb"
if (cd "$work/verify" && sha256sum --ignore-missing -c SHA256SUMS >/dev/null 2>&1); then
  fail "sha256sum --ignore-missing -c accepts a changed .deb"
fi
echo "ok - sha256sum --ignore-missing -c SHA256SUMS accepts the rebuilt .deb and refuses a changed one"

# With no SOURCE_DATE_EPOCH the files carry the time of the last commit; one
# given by the caller wins, even when given only to cpack.
deb=rubrica_1.0.0_amd64.deb
commit_time=$(git -C "$source_dir" log -1 --format=%ct)
member_time() { ar tv "$1" | awk 'NR==1 { print $4" "$5" "$6" "$7 }'; }
expected=$(LC_ALL=C TZ=UTC date -d "@$commit_time" '+%b %e %H:%M %Y' | tr -s ' ')
[ "$(member_time "$work/out-a/$deb" | tr -s ' ')" = "$expected" ] ||
  fail "the .deb's members are dated $(member_time "$work/out-a/$deb"), not by the last commit ($expected)"
echo "ok - the .deb is dated by the last commit: $expected"
(cd "$work/out-a.build/build/amd64" && TZ=UTC SOURCE_DATE_EPOCH=1234567890 cpack -G DEB -B "$work/given" >/dev/null 2>&1)
[ "$(member_time "$work/given/$deb" | tr -s ' ')" = "Feb 13 23:31 2009" ] ||
  fail "SOURCE_DATE_EPOCH=1234567890 gave members dated $(member_time "$work/given/$deb")"
echo "ok - a SOURCE_DATE_EPOCH given by the caller is honoured"

# A copy of the sources with neither git history nor a time written by git
# archive is dated by the latest entry of the Debian changelog.
copy_files "$work/plain" ""   # tracked files only
changelog_time=$(date -d "$(sed -n 's/^ -- .*>  //p' "$source_dir/packaging/debian/changelog" | head -1)" +%s)
dated=$(cmake -S "$work/plain" -B "$work/plain/build" -DRUBRICA_TESTS=OFF | grep -F 'Files are dated')
[[ $dated == *"dated $changelog_time ("*"), from the Debian changelog" ]] ||
  fail "a copy without git says: $dated (the changelog's time is $changelog_time)"
echo "ok - a copy without git is dated by the Debian changelog ($changelog_time)"

# SOURCE_DATE_EPOCH given at configure time only dates what that build makes,
# packaged later without it.
dated=$(SOURCE_DATE_EPOCH=1234567890 cmake -S "$work/plain" -B "$work/plain/build-given" \
  -DCMAKE_BUILD_TYPE=Release -DRUBRICA_TESTS=OFF | grep -F 'Files are dated')
[[ $dated == *"dated 1234567890 (2009-02-13 23:31:30 UTC), from the environment" ]] ||
  fail "configured with SOURCE_DATE_EPOCH=1234567890, it says: $dated"
cmake --build "$work/plain/build-given" -j"$(nproc)" --target rubrica >/dev/null
(cd "$work/plain/build-given" && TZ=UTC cpack -G DEB -B "$work/given-at-configure" >/dev/null 2>&1)
[ "$(member_time "$work/given-at-configure/$deb" | tr -s ' ')" = "Feb 13 23:31 2009" ] ||
  fail "SOURCE_DATE_EPOCH=1234567890 at configure time gave members dated $(member_time "$work/given-at-configure/$deb")"
echo "ok - a SOURCE_DATE_EPOCH given at configure time dates the package"

# The release builds from its tarball, where there is no git history: a build
# straight from the checkout must give the same .deb.
if [ -n "$(git -C "$source_dir" status --porcelain)" ]; then
  echo "skip - checkout against tarball: the checkout has uncommitted changes, the release only HEAD"
  exit 0
fi
(cd "$work/a/rubrica" &&
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DRUBRICA_TESTS=OFF >/dev/null &&
  cmake --build build/release -j"$(nproc)" --target rubrica >/dev/null &&
  cd build/release && cpack -G DEB -B "$work/out-checkout" >/dev/null 2>&1)
cmp -s "$work/out-a/$deb" "$work/out-checkout/$deb" || {
  explain_deb "$work/out-a/$deb" "$work/out-checkout/$deb"
  fail "the .deb built from the checkout differs from the one built from the tarball"
}
echo "ok - the checkout, with git, builds the same $deb as the tarball without it"
