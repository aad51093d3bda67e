#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the library, the tool and every test with clang and libc++
# (-stdlib=libc++, the standard library of the Apple, BSD and Android
# platforms) and runs all the tests, beside the gcc + libstdc++ builds of
# scripts/test.sh. GoogleTest is built from Debian's sources against libc++
# first, since Debian's libgtest-dev is built against libstdc++. Installs
# libc++ when it is missing. ZLV_JOBS limits the parallel jobs (default:
# every core); ZLV_NUMBER_CORPUS names the number corpus, as for
# scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh libc++-dev libc++abi-dev googletest
jobs=${ZLV_JOBS:-$(nproc)}
dir=build/libcxx
gtest=$PWD/$dir/googletest-install
start=$SECONDS
compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-stdlib=libc++)

if [ ! -f "$gtest/.built" ]; then
  echo "== libc++: GoogleTest"
  cmake -S /usr/src/googletest -B "$dir/googletest" "${compilers[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest" -DBUILD_GMOCK=OFF >/dev/null
  cmake --build "$dir/googletest" -j "$jobs" >/dev/null
  cmake --install "$dir/googletest" >/dev/null
  touch "$gtest/.built"
fi

echo "== libc++: build"
cmake -S . -B "$dir/build" "${compilers[@]}" -DCMAKE_BUILD_TYPE=Release -DZLV_WERROR=ON -DZLV_BUILD_TESTS=ON \
  -DZLV_BUILD_BENCH=OFF -DGTest_DIR="$(dirname "$(find "$gtest" -name GTestConfig.cmake)")" \
  ${ZLV_NUMBER_CORPUS:+"-DZLV_NUMBER_CORPUS=$ZLV_NUMBER_CORPUS"} >/dev/null
cmake --build "$dir/build" -j "$jobs"

# The library and the tool run on libc++ alone: libstdc++ is not loaded.
for binary in "$dir/build/libzlvsbase11.so" "$dir/build/tools/sbtool"; do
  needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  if ! grep -q '^libc++\.so' <<<"$needed" || grep -q '^libstdc++' <<<"$needed"; then
    echo "$binary does not run on libc++ alone; it needs:" $needed >&2
    exit 1
  fi
done

echo "== libc++: tests"
ctest --test-dir "$dir/build" -j "$jobs" --output-on-failure
echo "== libc++: passed in $((SECONDS - start)) s"
