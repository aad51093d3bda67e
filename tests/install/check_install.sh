#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the library into a temporary prefix, as a newcomer would with
# cmake --install, and builds and runs a small C program against it: through
# the CMake package and through pkg-config, each against the shared library
# and against the static one. Then it installs into a staging folder laid
# out as /usr (DESTDIR), where pkg-config must name no system folder, and
# removes that install again with the uninstall target.
# Usage: check_install.sh [BUILD-DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/install-check}
jobs=${ZLV_JOBS:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
consumer=$PWD/tests/c/consumer.c
cc=${CC:-cc}

fail() { echo "install check failed: $*" >&2; exit 1; }
step() { echo "-- install check: $*"; }

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZLV_SANITIZE= -DZLV_BUILD_TESTS=OFF \
  -DZLV_BUILD_BENCH=OFF -DZLV_BUILD_TOOLS=ON -DZLV_INSTALL_STATIC=ON >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
cmake --install "$build" --prefix "$prefix" >/dev/null

step "what was installed"
header=$(find "$prefix" -name zlvsbase11.h)
pcfile=$(find "$prefix" -name zlvsbase11.pc)
[ -n "$header" ] || fail "no header"
[ -n "$pcfile" ] || fail "no pkg-config file"
[ -f "$(find "$prefix" -name zlvsbase11Config.cmake)" ] || fail "no CMake package"
libdir=$(dirname "$(dirname "$pcfile")")
real=$(cd "$libdir" && ls libzlvsbase11.so.*.*.*)
[ -f "$libdir/$real" ] || fail "no versioned shared library"
[ "$(readlink "$libdir/libzlvsbase11.so")" = libzlvsbase11.so.1 ] || fail "libzlvsbase11.so does not point at the soname"
[ "$(readlink "$libdir/libzlvsbase11.so.1")" = "$real" ] || fail "the soname link does not point at $real"
objdump -p "$libdir/$real" | grep -q 'SONAME *libzlvsbase11\.so\.1$' || fail "soname is not libzlvsbase11.so.1"
[ -f "$libdir/libzlvsbase11_static.a" ] || fail "no static library"
echo "   $real, soname libzlvsbase11.so.1, static library, header, CMake package, pkg-config files"

# run NAME PROGRAM [ENV...]: runs a consumer; the static ones must not load
# the shared library at all. The CMake-built ones find the library through
# the run path that the imported target gives them.
run() {
  local name=$1 program=$2
  shift 2
  step "$name"
  env "$@" "$program" || fail "$name: the consumer failed"
  if [[ $name == *static* ]] && ldd "$program" | grep -q libzlvsbase11; then
    fail "$name: linked the shared library"
  fi
}

cmake -S tests/install -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCONSUMER_SOURCE="$consumer" >/dev/null
cmake --build "$work/cmake" >/dev/null
run "CMake package, shared library" "$work/cmake/consumer_shared"
objdump -T "$work/cmake/consumer_shared" | grep -Eq 'ZLVSBASE11_1\.0\)? +sb_zdbcConvert$' ||
  fail "the consumer does not bind sb_zdbcConvert@ZLVSBASE11_1.0"
run "CMake package, static library" "$work/cmake/consumer_static"

export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046
"$cc" -std=c99 -Wall -Wextra -Werror -pedantic $(pkg-config --cflags zlvsbase11) "$consumer" \
  $(pkg-config --libs zlvsbase11) -o "$work/pc_shared"
run "pkg-config, shared library" "$work/pc_shared" LD_LIBRARY_PATH="$libdir"
# shellcheck disable=SC2046
"$cc" -std=c99 -Wall -Wextra -Werror -pedantic $(pkg-config --cflags zlvsbase11_static) "$consumer" \
  $(pkg-config --libs zlvsbase11_static) -o "$work/pc_static"
run "pkg-config, static library" "$work/pc_static"

step "the installed tool"
"$prefix/bin/sbtool" code wchar char | grep -q '^wchar -> char: 22$' || fail "the installed sbtool does not run"
echo "   sbtool finds the installed library"

# The pkg-config file names its prefix literally, so that pkgconf knows
# /usr/include and /usr/lib for system folders: with the old form
# (${pcfiledir}/../..) it would hand out -I.../pkgconfig/../../include.
step "a /usr layout (DESTDIR): pkg-config names no system folder"
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
pcdir=$(dirname "$(find "$root" -name zlvsbase11.pc)")
grep -qx 'prefix=/usr' "$pcdir/zlvsbase11.pc" || fail "the installed pkg-config file does not say prefix=/usr"
cflags=$(PKG_CONFIG_PATH=$pcdir pkg-config --cflags zlvsbase11)
libs=$(PKG_CONFIG_PATH=$pcdir pkg-config --libs zlvsbase11)
[ -z "${cflags// /}" ] || fail "pkg-config --cflags prints '$cflags' for a /usr install"
[ "${libs%% }" = "-lzlvsbase11" ] || fail "pkg-config --libs prints '$libs' for a /usr install"
echo "   --cflags: '', --libs: '${libs%% }'"

step "uninstall"
DESTDIR=$root cmake --build "$build" --target uninstall >/dev/null
left=$(find "$root" -type f -o -type l)
[ -z "$left" ] || fail "uninstall left files behind:"$'\n'"$left"
echo "   nothing of the install is left"
echo "-- install check passed"
