#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the library into a temporary prefix, as a newcomer would with
# cmake --install: a shared build and a static one (BUILD_SHARED_LIBS=OFF)
# into the same prefix, as a distribution ships both. Then it builds and
# runs a small C program against each kind: through the CMake package (a C
# project, and one with C++ enabled too) and through pkg-config, the static
# one with plain cc -static, fully static. Then it installs into a staging
# folder laid out as /usr (DESTDIR), where pkg-config must name no system
# folder, and removes that install again with the uninstall target.
# Usage: check_install.sh [BUILD-DIR]   (the static build goes to BUILD-DIR-static)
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

configure() {  # configure BUILD [cmake options...]
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DZLV_SANITIZE= -DZLV_WERROR=ON -DZLV_BUILD_TESTS=OFF \
    -DZLV_BUILD_BENCH=OFF -DZLV_BUILD_FUZZ=OFF "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" >/dev/null
}
configure "$build" -DBUILD_SHARED_LIBS=ON -DZLV_BUILD_TOOLS=ON
configure "$build-static" -DBUILD_SHARED_LIBS=OFF -DZLV_BUILD_TOOLS=OFF
cmake --install "$build" --prefix "$prefix" >/dev/null
cmake --install "$build-static" --prefix "$prefix" >/dev/null

step "what was installed"
header=$(find "$prefix" -name zlvsbase11.h)
pcfile=$(find "$prefix" -name zlvsbase11.pc)
[ -n "$header" ] || fail "no header"
[ -n "$pcfile" ] || fail "no pkg-config file"
package=$(dirname "$(find "$prefix" -name zlvsbase11Config.cmake)")
[ -f "$package/zlvsbase11Config.cmake" ] || fail "no CMake package"
libdir=$(dirname "$(dirname "$pcfile")")
real=$(cd "$libdir" && ls libzlvsbase11.so.*.*.*)
[ -f "$libdir/$real" ] || fail "no versioned shared library"
[ "$(readlink "$libdir/libzlvsbase11.so")" = libzlvsbase11.so.1 ] || fail "libzlvsbase11.so does not point at the soname"
[ "$(readlink "$libdir/libzlvsbase11.so.1")" = "$real" ] || fail "the soname link does not point at $real"
objdump -p "$libdir/$real" | grep -q 'SONAME *libzlvsbase11\.so\.1$' || fail "soname is not libzlvsbase11.so.1"
[ -f "$libdir/libzlvsbase11.a" ] || fail "no static library libzlvsbase11.a"
[ "$(find "$prefix" -name '*zlvsbase11*' \( -name '*.a' -o -name '*.so*' \) | wc -l)" = 4 ] ||
  fail "more library files than libzlvsbase11.a and the three of the .so"
echo "   $real, soname libzlvsbase11.so.1, libzlvsbase11.a, header, CMake package, pkg-config file"

# The static target says that the archive holds C++, and names the C++
# run-time libraries only for a program that the C compiler links; nothing
# of the build's own targets is left in it.
static_targets=$package/zlvsbase11-static-targets.cmake
grep -q 'IMPORTED_LINK_INTERFACE_LANGUAGES_RELEASE "CXX"' "$package"/zlvsbase11-static-targets-*.cmake ||
  fail "the static target does not say that it holds C++"
grep -qF 'INTERFACE_LINK_LIBRARIES "\$<\$<NOT:\$<LINK_LANGUAGE:CXX>>:' "$static_targets" ||
  fail "the static target does not name the C++ run-time libraries for a C link"
if grep -Eq 'LINK_ONLY|zlv_' "$package"/zlvsbase11-*targets*.cmake; then
  fail "the CMake package names targets of the build: $(grep -Eho '[^ ]*(LINK_ONLY|zlv_)[^ ]*' "$package"/*.cmake | head -3)"
fi
grep -Eq '^Libs.private: .*-l(stdc\+\+|c\+\+)' "$pcfile" || fail "the pkg-config file has no C++ run-time in Libs.private"

# run NAME PROGRAM KIND [ENV...]: runs a consumer, which must have linked
# the library of that KIND (shared or static); one with KIND "fully static"
# loads no shared library at all. The CMake-built ones find the shared
# library through the run path that the imported target gives them.
run() {
  local name=$1 program=$2 kind=$3
  shift 3
  step "$name"
  env "$@" "$program" || fail "$name: the consumer failed"
  case $kind in
    shared) ldd "$program" | grep -q libzlvsbase11 || fail "$name: did not link the shared library" ;;
    static) if ldd "$program" | grep -q libzlvsbase11; then fail "$name: linked the shared library"; fi ;;
    "fully static") readelf -d "$program" 2>&1 | grep -q 'no dynamic section' || fail "$name: not fully static" ;;
  esac
}

# cmake_consumer DIR [cmake options...]: the consumer built through the
# CMake package.
cmake_consumer() {
  local dir=$1
  shift
  cmake -S tests/install -B "$dir" -DCMAKE_PREFIX_PATH="$prefix" -DCONSUMER_SOURCE="$consumer" "$@" >/dev/null
  cmake --build "$dir" >/dev/null
}
cmake_consumer "$work/cmake"
run "CMake package, shared library (the default)" "$work/cmake/consumer" shared
objdump -T "$work/cmake/consumer" | grep -Eq 'ZLVSBASE11_1\.0\)? +sb_zdbcConvert$' ||
  fail "the consumer does not bind sb_zdbcConvert@ZLVSBASE11_1.0"
cmake_consumer "$work/cmake-static" -Dzlvsbase11_SHARED_LIBS=OFF
run "CMake package, static library, a C project" "$work/cmake-static/consumer" static
cmake_consumer "$work/cmake-static-cxx" -DBUILD_SHARED_LIBS=OFF -DCONSUMER_CXX=ON
run "CMake package, static library, a project with C++" "$work/cmake-static-cxx/consumer" static
grep -q 'c++' "$work/cmake-static-cxx/CMakeFiles/consumer.dir/link.txt" ||
  fail "the C++ compiler did not link the static library into a project with C++"

export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046
"$cc" -std=c99 -Wall -Wextra -Werror -pedantic $(pkg-config --cflags zlvsbase11) "$consumer" \
  $(pkg-config --libs zlvsbase11) -o "$work/pc_shared"
run "pkg-config, shared library" "$work/pc_shared" shared LD_LIBRARY_PATH="$libdir"
# shellcheck disable=SC2046
"$cc" -static -std=c99 -Wall -Wextra -Werror -pedantic $(pkg-config --static --cflags zlvsbase11) "$consumer" \
  $(pkg-config --static --libs zlvsbase11) -o "$work/pc_static"
run "pkg-config --static, cc -static" "$work/pc_static" "fully static"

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
DESTDIR=$root cmake --build "$build" --target zlvsbase11_uninstall >/dev/null
left=$(find "$root" -type f -o -type l)
[ -z "$left" ] || fail "uninstall left files behind:"$'\n'"$left"
echo "   nothing of the install is left"
echo "-- install check passed"
