#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The library as a part of an engine's build (tests/subproject): taken in
# with add_subdirectory and with FetchContent from a local path, with
# GoogleTest, Google Benchmark and Doxygen hidden from CMake, and no build
# type given. Each time the engine's C program builds and runs, and the
# library leaves the engine's build its own:
#   - nothing but the library is built (no tests, benchmarks, fuzz
#     replays, tool) and the engine's cache gets no build type or
#     BUILD_SHARED_LIBS of the library's;
#   - the engine's own docs and uninstall targets stand, and its install
#     and its package settings are its own;
#   - BUILD_SHARED_LIBS=OFF from the engine makes the library static;
#   - the library's options turn its tool and install rules on again.
# Usage: check_subproject.sh [WORK-DIR]   (default build/subproject)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
work=${1:-build/subproject}
jobs=${ZLV_JOBS:-$(nproc)}
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")

fail() { echo "subproject check failed: $*" >&2; exit 1; }
step() { echo "-- subproject check: $*"; }

# engine DIR HOW [cmake options...]: configures and builds the engine.
engine() {
  local dir=$work/$1 how=$2
  shift 2
  cmake -S tests/subproject -B "$dir" -DHOW="$how" -DZLV_SOURCE="$root" -DCONSUMER_SOURCE="$root/tests/c/consumer.c" \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_Doxygen=ON "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; fail "$how: configure failed"; }
  cmake --build "$dir" -j "$jobs" >"$dir.build.log" 2>&1 || { tail -30 "$dir.build.log"; fail "$how: build failed"; }
}

# cache DIR NAME: the value of NAME in DIR's cache, or "(none)".
cache() { sed -n "s/^$2:[A-Z]*=//p" "$work/$1/CMakeCache.txt" | grep . || echo "(none)"; }

step "add_subdirectory, the engine's BUILD_SHARED_LIBS=OFF"
engine subdirectory subdirectory -DBUILD_SHARED_LIBS=OFF
dir=$work/subdirectory
"$dir/engine" || fail "the engine's program failed"
if ldd "$dir/engine" | grep -q libzlvsbase11; then fail "the program linked a shared library"; fi
[ -f "$dir/zlvsbase11/libzlvsbase11.a" ] || fail "no static library libzlvsbase11.a"
built=$(find "$dir/zlvsbase11" -type f -perm -u+x ! -name '*.so*' ! -name '*.sh' | grep -v CMakeFiles || true)
[ -z "$built" ] || fail "programs of the library's were built:"$'\n'"$built"
[ "$(cache subdirectory CMAKE_BUILD_TYPE)" = "(none)" ] ||
  fail "the engine's cache has CMAKE_BUILD_TYPE=$(cache subdirectory CMAKE_BUILD_TYPE)"
grep -q '^ZLV_BUILD_TESTS:BOOL=OFF$' "$dir/CMakeCache.txt" || fail "tests are on in a subproject"
echo "   the program ran, linked statically; only the library was built; no build type in the cache"

for target in docs uninstall; do
  out=$(cmake --build "$dir" --target $target 2>&1) || fail "the engine's $target target failed"
  grep -q "the engine's $target" <<<"$out" || fail "the engine's $target target is not its own"
done
if cmake --build "$dir" --target help | grep -Eq 'zlvsbase11_(docs|uninstall)|zlv_tests|sbtool'; then
  fail "the library's own targets are there: $(cmake --build "$dir" --target help | grep -E 'zlvsbase11_|zlv_tests|sbtool')"
fi
cmake --install "$dir" --prefix "$work/installed" >/dev/null
installed=$(cd "$work/installed" && find . -type f | sort)
[ "$installed" = "./bin/engine" ] || fail "the engine's install holds more than its program:"$'\n'"$installed"
grep -q 'set(CPACK_PACKAGE_NAME "engine")' "$dir/CPackConfig.cmake" || fail "the package settings are not the engine's"
echo "   the engine's docs, uninstall, install and package settings are its own"

step "FetchContent from a local path, the library's tool and install rules turned on"
engine fetchcontent fetchcontent -DZLV_BUILD_TOOLS=ON -DZLV_INSTALL=ON
dir=$work/fetchcontent
"$dir/engine" || fail "the engine's program failed"
ldd "$dir/engine" | grep -q libzlvsbase11.so.1 || fail "the program did not link the shared library"
"$dir/_deps/zlvsbase11-build/tools/sbtool" code wchar char | grep -q '^wchar -> char: 22$' || fail "sbtool does not run"
cmake --install "$dir" --prefix "$work/installed-fc" >/dev/null
for file in bin/engine bin/sbtool include/zlvsbase11.h lib/libzlvsbase11.so.1 lib/pkgconfig/zlvsbase11.pc; do
  [ -e "$work/installed-fc/$file" ] || fail "the install lacks $file"
done
echo "   the program ran against the shared library; sbtool and the library's install came when asked"
echo "-- subproject check passed"
