#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the .deb that cpack made as a user would, with dpkg, and builds
# and runs the C consumer against the library under /usr: through
# pkg-config and through find_package, with no search path given. Then it
# checks what the package holds (no run path in sbtool, the manuals, the
# copyright), removes it, and does the same with the .tar.gz unpacked in a
# folder of its own.
#
#   tests/install/check_packages.sh DEB TGZ
#
# The .deb goes into a private copy of the system: /usr, /etc and /var are
# overlaid in a mount namespace of this script's own, so that nothing is
# installed on the machine and nothing on it is disturbed. Where no
# namespace can be made, CI (CI=true) installs the .deb on the machine and
# removes it afterwards; anywhere else the .deb part is skipped with a note.
set -euo pipefail
script=$(realpath "$0")
cd "$(dirname "$0")/../.."
mode=check
if [ "${1:-}" = --inside ]; then  # run again by itself in the namespace
  mode=inside
  shift
fi
[ $# -ge 2 ] || { echo "usage: check_packages.sh DEB TGZ" >&2; exit 2; }
deb=$(realpath "$1")
tgz=$(realpath "$2")
consumer=$PWD/tests/c/consumer.c
cc=${CC:-cc}
fail() { echo "package check failed: $*" >&2; exit 1; }
step() { echo "-- package check: $*"; }

# pc --cflags|--libs: what pkg-config says of zlvsbase11, without the
# trailing blank.
pc() { local out; out=$(pkg-config "$1" zlvsbase11); echo "${out%"${out##*[! ]}"}"; }

# build_consumers DIR [PKG_CONFIG_PATH [CMAKE_PREFIX_PATH]]: the consumer
# built through pkg-config and through the CMake package, then run.
build_consumers() {
  local dir=$1 pcpath=${2:-} prefixpath=${3:-}
  mkdir -p "$dir"
  local cflags libs
  cflags=$(PKG_CONFIG_PATH=$pcpath pc --cflags)
  libs=$(PKG_CONFIG_PATH=$pcpath pc --libs)
  echo "   pkg-config --cflags: '$cflags'  --libs: '$libs'"
  # shellcheck disable=SC2086
  "$cc" -std=c99 -Wall -Wextra -Werror -pedantic $cflags "$consumer" $libs -o "$dir/pc_consumer"
  cmake -S tests/install -B "$dir/cmake" -DCONSUMER_SOURCE="$consumer" ${prefixpath:+-DCMAKE_PREFIX_PATH="$prefixpath"} \
    >/dev/null
  cmake --build "$dir/cmake" >/dev/null
}

# same_file A B: both name the same file (/lib is /usr/lib on Debian 12).
same_file() { [ -n "$1" ] && [ "$(realpath "$1")" = "$(realpath "$2")" ]; }

# The part that runs with the .deb installed: the system's own search paths
# only.
inside() {
  step "dpkg -i $(basename "$deb")"
  dpkg -i "$deb" >/dev/null
  dpkg -s zlvsbase11 | grep -E '^(Status|Version|Depends):' | sed 's/^/   /'
  local lib
  lib=$(dpkg -L zlvsbase11 | grep -E '/libzlvsbase11\.so\.[0-9]+\.[0-9]+\.[0-9]+$')
  [[ $lib == /usr/lib/* ]] || fail "the library is not under /usr/lib: $lib"

  step "the consumer against /usr, through pkg-config and find_package"
  build_consumers "$work/deb"
  [ -z "$(pc --cflags)" ] || fail "pkg-config --cflags names a system folder"
  [ "$(pc --libs)" = "-lzlvsbase11" ] || fail "pkg-config --libs names a system folder"
  "$work/deb/pc_consumer" || fail "the pkg-config consumer failed"
  "$work/deb/cmake/consumer" || fail "the find_package consumer failed"
  same_file "$(ldd "$work/deb/pc_consumer" | sed -n 's/.*libzlvsbase11\.so\.1 => \([^ ]*\).*/\1/p')" "$lib" ||
    fail "the consumer did not load the library from /usr"

  step "sbtool, the manuals and the copyright"
  if readelf -d /usr/bin/sbtool | grep -Eq 'RPATH|RUNPATH'; then fail "/usr/bin/sbtool carries a run path"; fi
  sbtool --version | sed 's/^/   /'
  same_file "$(sbtool --version | sed -n 's/^library *//p')" "$lib" || fail "sbtool did not load the library from /usr"
  for page in sbtool zlvsbase11 sb_zdbcConvert; do
    man -w "$page" >/dev/null || fail "man $page finds no page"
  done
  MANWIDTH=80 man zlvsbase11 2>&1 | grep -q 'sb_zdbcConvert' || fail "man zlvsbase11 does not render"
  MANWIDTH=80 man sb_zsqlConvert 2>&1 | grep -q 'sb_zsqlConvert' || fail "man sb_zsqlConvert does not render"
  cmp -s /usr/share/doc/zlvsbase11/copyright LICENSE || fail "the copyright file is not the licence"

  step "dpkg -r zlvsbase11"
  dpkg -r zlvsbase11 >/dev/null
  [ ! -e "$lib" ] && [ ! -e /usr/bin/sbtool ] && [ ! -e /usr/include/zlvsbase11.h ] || fail "dpkg -r left files behind"
}

if [ $mode = inside ]; then
  work=$3
  inside
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The overlays: each folder's changes go to a tmpfs of the namespace's own.
overlay_script='
  set -e
  mount -t tmpfs zlv-packages "$1/overlay"
  for dir in usr etc var; do
    mkdir -p "$1/overlay/$dir/upper" "$1/overlay/$dir/work"
    mount -t overlay overlay -o "lowerdir=/$dir,upperdir=$1/overlay/$dir/upper,workdir=$1/overlay/$dir/work" "/$dir"
  done
  shift
  exec "$@"'
mkdir -p "$work/overlay"
if unshare --mount --propagation private true 2>/dev/null &&
  unshare --mount --propagation private sh -c "mount -t tmpfs probe '$work/overlay' && umount '$work/overlay'" 2>/dev/null; then
  unshare --mount --propagation private sh -c "$overlay_script" sh "$work" \
    bash "$script" --inside "$deb" "$tgz" "$work"
elif [ "${CI:-}" = true ]; then
  step "no mount namespace here: installing on the machine (CI)"
  if dpkg -s zlvsbase11 >/dev/null 2>&1; then fail "zlvsbase11 is installed on this machine already"; fi
  trap 'dpkg -r zlvsbase11 >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
  inside
else
  echo "-- package check: no mount namespace can be made here; the .deb is not installed (CI installs it)"
fi

step "the .tar.gz, unpacked in a folder of its own"
mkdir -p "$work/tgz"
tar -xzf "$tgz" -C "$work/tgz"
top=$(find "$work/tgz" -mindepth 1 -maxdepth 1 -type d)
pcdir=$(dirname "$(find "$top" -name zlvsbase11.pc)")
build_consumers "$work/tgz-build" "$pcdir" "$top"
libdir=$(dirname "$pcdir")
LD_LIBRARY_PATH=$libdir "$work/tgz-build/pc_consumer" || fail "the pkg-config consumer of the .tar.gz failed"
"$work/tgz-build/cmake/consumer" || fail "the find_package consumer of the .tar.gz failed"
LD_LIBRARY_PATH=$libdir "$top/bin/sbtool" code wchar char | grep -q '^wchar -> char: 22$' || fail "the archive's sbtool does not run"
echo "-- package check passed"
