#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages from debian/ as a distribution would, and holds
# them to what a distribution asks of them:
#
#   1. dpkg-buildpackage -us -uc from a clean copy of the tree (the files git
#      tracks and the new ones it does not ignore): the source package and
#      the binary packages, the test suite run by dh_auto_test;
#   2. lintian --pedantic on the result: no error and no warning (an
#      override only with its reason, in debian/*lintian-overrides);
#   3. the debug symbols: each -dbgsym package holds the debug file of its
#      binary's build ID;
#   4. the packages built again with the same SOURCE_DATE_EPOCH from a copy
#      in other folders, without the tests (DEB_BUILD_OPTIONS=nocheck): every
#      .deb the same file.
#
#   scripts/debian_packages.sh OUTDIR
#
# OUTDIR receives the .deb files of the first build (tests/install/
# check_packages.sh installs them). ZLV_JOBS limits the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 1 ] || { echo "usage: debian_packages.sh OUTDIR" >&2; exit 2; }
out=$1
jobs=${ZLV_JOBS:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "debian packages: $*" >&2; exit 1; }
step() { echo "-- debian packages: $*"; }
mkdir -p "$out"
rm -f "$out"/*.deb

# copy DIR: the tree as git sees it, without build folders or anything else
# it ignores.
copy() {
  mkdir -p "$1"
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
      xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh | tar --null -T - -cf -
  else
    tar --exclude='./build*' --exclude='./obj-*' --exclude=./fuzz/work --exclude=./fuzz/artifacts -cf - .
  fi | tar -xf - -C "$1"
}

# build DIR LOG [dpkg-buildpackage options...]
build() {
  local dir=$1 log=$2
  shift 2
  (cd "$dir" && dpkg-buildpackage -us -uc -j"$jobs" "$@") >"$log" 2>&1 || { tail -60 "$log"; fail "dpkg-buildpackage failed in $dir (log above)"; }
}

export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l debian/changelog -S Timestamp)
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
project=$(sed -n 's/^project(zlvsbase11 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ "$version" = "$project" ] || fail "debian/changelog says $version, CMakeLists.txt $project"

step "dpkg-buildpackage -us -uc (version $version, SOURCE_DATE_EPOCH $SOURCE_DATE_EPOCH)"
start=$SECONDS
copy "$work/one/zlvsbase11"
build "$work/one/zlvsbase11" "$work/one.log"
tests=$(grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$work/one.log" | tail -1)
[ -n "$tests" ] || fail "dh_auto_test ran no test"
echo "   dh_auto_test: $tests; $((SECONDS - start)) s"
changes=$(ls "$work"/one/*.changes)
ls "$work"/one/*.deb "$work"/one/*.dsc | sed 's|.*/|   |'

step "lintian --pedantic"
lintian --pedantic --info --display-experimental --show-overrides --fail-on error,warning "$changes" \
  2> >(grep -v '^running with root privileges' >&2) | sed 's/^/   /' || fail "lintian reports an error or a warning"
echo "   no error and no warning"

step "debug symbols"
for deb in "$work"/one/*.deb; do
  case $deb in *-dbgsym_*) continue ;; esac
  dpkg-deb -x "$deb" "$work/unpacked"
done
for deb in "$work"/one/*-dbgsym_*.deb; do dpkg-deb -c "$deb"; done >"$work/dbgsym.list"
for binary in "$work"/unpacked/usr/lib/*/libzlvsbase11.so.*.*.* "$work"/unpacked/usr/bin/sbtool; do
  id=$(readelf -n "$binary" | sed -n 's/.*Build ID: *\([0-9a-f]*\)/\1/p')
  [ -n "$id" ] || fail "$(basename "$binary") has no build ID"
  debug=usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
  grep -q "\./$debug\$" "$work/dbgsym.list" || fail "no -dbgsym package holds $debug"
  echo "   $(basename "$binary"): /$debug"
done

step "the same packages again, from other folders, without the tests"
start=$SECONDS
copy "$work/two/elsewhere/src"
DEB_BUILD_OPTIONS="nocheck${DEB_BUILD_OPTIONS:+ $DEB_BUILD_OPTIONS}" build "$work/two/elsewhere/src" "$work/two.log" -b
for deb in "$work"/one/*.deb; do
  again=$work/two/elsewhere/$(basename "$deb")
  [ -f "$again" ] || fail "the second build made no $(basename "$deb")"
  cmp -s "$deb" "$again" || fail "$(basename "$deb") differs between the two builds"
done
echo "   every .deb identical; $((SECONDS - start)) s"
cp "$work"/one/*.deb "$out"/
