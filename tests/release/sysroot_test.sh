#!/usr/bin/env bash
# The version of the C library a root for another architecture is made of
# (tools/sysroot.sh), from what Debian serves: every case of the table is
# judged, and each that fails is named.
#   sysroot_test.sh SOURCE_DIR
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tools/sysroot.sh
. "$1/tools/sysroot.sh"

failed=()
n=0
# Each case: its name | the version wanted | the versions of libc6-dev served
# | those of glibc-source served | the version taken (none: the root is not
# made) | what is said on standard error, if anything.
while IFS='|' read -r case wanted dev source expected says; do
  [ -n "$case" ] || continue
  n=$((n + 1))
  taken=$(libc_version armel "$wanted" "${dev//,/$'\n'}" "${source//,/$'\n'}" 2>"$work/said") ||
    taken=none
  said=$(cat "$work/said")
  if [ "$taken" != "$expected" ]; then
    failed+=("$case: took $taken, not $expected")
  elif [ -n "$says" ] && [[ $said != *"$says"* ]]; then
    failed+=("$case: said \"$said\", not \"$says\"")
  elif [ -z "$says" ] && [ -n "$said" ]; then
    failed+=("$case: said \"$said\"")
  fi
done <<'EOF_CASES'
wanted, served with its source|2.36-9+deb12u13|2.36-9+deb12u13,2.36-9+deb12u10|2.36-9+deb12u13,2.36-9+deb12u10|2.36-9+deb12u13|
not served, an older one is (armel)|2.36-9+deb12u13|2.36-9+deb12u10,2.36-9+deb12u9|2.36-9+deb12u13,2.36-9+deb12u10,2.36-9+deb12u9|2.36-9+deb12u10|taking 2.36-9+deb12u10, whose source goes with it
not served, a newer one is|2.36-9+deb12u7|2.36-9+deb12u13|2.36-9+deb12u13|2.36-9+deb12u13|taking 2.36-9+deb12u13, whose source goes with it
the newest by Debian's order, not by letters|2.36-9+deb12u1|2.36-9+deb12u9,2.36-9+deb12u10|2.36-9+deb12u9,2.36-9+deb12u10|2.36-9+deb12u10|taking 2.36-9+deb12u10
nothing of the wanted upstream version|2.36-9+deb12u13|2.41-12|2.41-12|none|serves no glibc 2.36 for armel with its source
a newer libc6-dev than any source served|2.36-9+deb12u13|2.36-9+deb12u14|2.36-9+deb12u13|none|serves no glibc 2.36 for armel with its source
the wanted one served without its source|2.36-9+deb12u13|2.36-9+deb12u13,2.36-9+deb12u10|2.36-9+deb12u10|2.36-9+deb12u10|taking 2.36-9+deb12u10
none wanted: the newest with its source||2.41-12,2.36-9|2.41-12,2.36-9|2.41-12|
none wanted: not a newer one without its source||2.41-12,2.36-9|2.36-9|2.36-9|
none wanted, none with its source||2.41-12|2.36-9|none|serves no libc6-dev for armel with its source
nothing served at all|2.36-9+deb12u13|||none|serves no glibc 2.36 for armel
EOF_CASES

for failure in "${failed[@]}"; do echo "FAIL: $failure"; done
[ ${#failed[@]} -eq 0 ] || exit 1
echo "ok - the C library's version, in all $n cases"
