#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the library, the tool and every test for other targets and
# runs all the tests there:
#   i686      i686 Linux, run natively (the x86-64 kernel runs i386 programs)
#   aarch64   aarch64 Linux, under qemu-user
#   s390x     s390x Linux (big-endian), under qemu-user
#   mingw64   Windows x64 (MinGW-w64), under wine
# Usage: scripts/cross.sh [TARGET...]   (default: all four, one after another)
# GoogleTest is built from Debian's /usr/src/googletest with each target's
# compiler. ZLV_JOBS limits the parallel jobs (default: every core). Under
# an emulator the generated sweeps draw fewer random cases
# (ZLV_SWEEP_SCALE, default 4 there: a quarter; the same tests run).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(i686 aarch64 s390x mingw64)
scripts/cross_deps.sh "${targets[@]}"
jobs=${ZLV_JOBS:-$(nproc)}

toolchain_of() {
  case $1 in
    i686) echo i686-linux-gnu ;;
    aarch64) echo aarch64-linux-gnu ;;
    s390x) echo s390x-linux-gnu ;;
    mingw64) echo x86_64-w64-mingw32 ;;
  esac
}

# Wine keeps its own prefix under the build folder and says nothing.
wine_setup() {
  # (A UTF-8 locale: wine hands the tool its arguments in UTF-16 from it.)
  export WINEPREFIX=$root/build/cross/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "== wine: making its prefix"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
  fi
  # One server for every test program, instead of one started by each, and
  # its services up before the first test program runs.
  wineserver -p >/dev/null 2>&1 || true
  wine cmd /c exit >/dev/null 2>&1 || true
}

run_target() {
  local target=$1 triple toolchain dir gtest
  triple=$(toolchain_of "$target")
  toolchain=$root/cmake/toolchains/$triple.cmake
  dir=$root/build/cross/$target
  gtest=$dir/googletest-install
  local start=$SECONDS

  if [ ! -f "$gtest/.built" ]; then
    echo "== $target: GoogleTest"
    cmake -S /usr/src/googletest -B "$dir/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF \
      >/dev/null
    cmake --build "$dir/googletest" -j "$jobs" >/dev/null
    cmake --install "$dir/googletest" >/dev/null
    touch "$gtest/.built"
  fi

  # The build runs the test programs once, to list their tests.
  if [ "$target" = mingw64 ]; then
    wine_setup
    trap 'wineserver -k 2>/dev/null || true' EXIT
  fi
  echo "== $target: build"
  cmake -S . -B "$dir/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DZLV_BUILD_TESTS=ON -DZLV_BUILD_BENCH=OFF -DZLV_WERROR=ON -DGTest_DIR="$(dirname "$(find "$gtest" -name GTestConfig.cmake)")" \
    >/dev/null
  cmake --build "$dir/build" -j "$jobs"

  echo "== $target: tests"
  local scale=${ZLV_SWEEP_SCALE:-4}
  [ "$target" = i686 ] && scale=1  # native speed: the full sweeps
  # The host's compiled locales are little-endian; a big-endian C library
  # reads a de_DE.UTF-8 (for the comma-locale tests) made for it.
  local locales=""
  if [ "$target" = s390x ]; then
    locales=$dir/locale
    mkdir -p "$locales"
    [ -d "$locales/de_DE.UTF-8" ] || localedef --big-endian -i de_DE -f UTF-8 "$locales/de_DE.UTF-8" ||
      echo "note: no big-endian de_DE.UTF-8; the comma-locale tests will say so"
  fi
  env ${locales:+LOCPATH=$locales} ZLV_SWEEP_SCALE=$scale ctest --test-dir "$dir/build" -j "$jobs" --output-on-failure
  [ "$target" = mingw64 ] && { wineserver -k 2>/dev/null || true; }
  echo "== $target: passed in $((SECONDS - start)) s"
}

for target in "${targets[@]}"; do
  case $target in
    i686 | aarch64 | s390x | mingw64) run_target "$target" ;;
    *) echo "unknown target: $target (i686, aarch64, s390x, mingw64)" >&2; exit 2 ;;
  esac
done
