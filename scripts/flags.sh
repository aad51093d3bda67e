#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The library, its tool and its tests built as integrators build them,
# with their own flags and the project's defaults otherwise (ZLV_WERROR
# off), and every test run once in each build:
#
#   gcc-sanitizers    g++, RelWithDebInfo, -fsanitize=address,undefined
#                     -fno-sanitize-recover=undefined in CFLAGS and CXXFLAGS,
#                     and -D_FORTIFY_SOURCE=2 (which the project leaves out
#                     under sanitizers, but a packager's CPPFLAGS may bring)
#   clang-sanitizers  the same with clang++, without _FORTIFY_SOURCE
#   debian            Debian's dpkg-buildflags with hardening=+all, CPPFLAGS
#                     in CFLAGS and CXXFLAGS and build type None, as
#                     debhelper passes them
#   native            Release, -O3 -march=native
#   assertions        Release, -D_GLIBCXX_ASSERTIONS, the library static
#                     (BUILD_SHARED_LIBS=OFF)
#
# A build passes when it builds and its tests pass. A warning does not stop
# it, as in a user's build; but the script fails at the end, listing them,
# when a source of the library, its header or the tool warned.
#
#   scripts/flags.sh [SET...]    (default: all five, one after another)
#
# Each build lies in build/flags-SET. ZLV_JOBS limits the parallel jobs
# (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=${ZLV_JOBS:-$(nproc)}
sets=("$@")
[ ${#sets[@]} -gt 0 ] || sets=(gcc-sanitizers clang-sanitizers debian native assertions)
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
warned=()

# build SET [VARIABLE=VALUE...] -- [cmake options...]: configures with the
# environment given (CC, CXX, CFLAGS, CXXFLAGS, LDFLAGS), builds, tests.
build() {
  local set=$1 dir=build/flags-$1 start=$SECONDS
  shift
  local environment=()
  while [ "$1" != -- ]; do
    environment+=("$1")
    shift
  done
  shift
  echo "== flags: $set"
  rm -rf "$dir"
  env -u CFLAGS -u CXXFLAGS -u CPPFLAGS -u LDFLAGS "${environment[@]}" cmake -S . -B "$dir" -DZLV_BUILD_BENCH=OFF \
    -DZLV_BUILD_FUZZ=ON ${ZLV_NUMBER_CORPUS:+"-DZLV_NUMBER_CORPUS=$ZLV_NUMBER_CORPUS"} "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; exit 1; }
  grep -E '^-- (hardening|The (C|CXX) compiler)' "$dir.configure.log" | sed 's/^--/  /'
  cmake --build "$dir" -j "$jobs" >"$dir.build.log" 2>&1 || { grep -E 'error|warning' "$dir.build.log" | head -40; exit 1; }
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure >"$dir.ctest.log" 2>&1 || { tail -60 "$dir.ctest.log"; exit 1; }
  grep -E 'tests passed' "$dir.ctest.log" | sed 's/^/   /'
  local ours
  ours=$(grep -E '^[^ ]*(src|include|tools)/[^ ]*: warning:' "$dir.build.log" | sort -u || true)
  if [ -n "$ours" ]; then
    warned+=("$set:"$'\n'"$ours")
  fi
  echo "   $(grep -c ': warning:' "$dir.build.log" || true) warnings ($(grep -c . <<<"$ours" || true) in src/, include/, tools/); $((SECONDS - start)) s"
}

debian() {
  local CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
  eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh | grep -E '^export (C|CXX|CPP|LD)FLAGS=')"
  build debian CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS" LDFLAGS="$LDFLAGS" -- \
    -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr
}

for set in "${sets[@]}"; do
  case $set in
    gcc-sanitizers)
      build "$set" CC=gcc CXX=g++ CFLAGS="$sanitizers -D_FORTIFY_SOURCE=2" CXXFLAGS="$sanitizers -D_FORTIFY_SOURCE=2" -- \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo ;;
    clang-sanitizers)
      build "$set" CC=clang CXX=clang++ CFLAGS="$sanitizers" CXXFLAGS="$sanitizers" -- -DCMAKE_BUILD_TYPE=RelWithDebInfo ;;
    debian) debian ;;
    native) build "$set" CFLAGS="-O3 -march=native" CXXFLAGS="-O3 -march=native" -- -DCMAKE_BUILD_TYPE=Release ;;
    assertions)
      build "$set" CXXFLAGS=-D_GLIBCXX_ASSERTIONS -- -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF ;;
    *) echo "unknown set: $set (gcc-sanitizers, clang-sanitizers, debian, native, assertions)" >&2; exit 2 ;;
  esac
done
if [ ${#warned[@]} -gt 0 ]; then
  printf '%s\n' "${warned[@]}"
  echo "flags: the library's own sources warned" >&2
  exit 1
fi
echo "== flags: every build passed"
