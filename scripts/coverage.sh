#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Line and branch coverage of the library (src/) by the tests: a gcc build
# with --coverage, every test run once, then gcovr's figures per file and in
# total. The per-file tables go to build/coverage/{lines,branches}.txt and a
# browsable report to build/coverage/html/index.html.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
if ! command -v gcovr >/dev/null; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq gcovr
fi
dir=build/coverage
jobs=${ZLV_JOBS:-$(nproc)}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DZLV_WERROR=ON -DZLV_BUILD_BENCH=OFF -DZLV_BUILD_TOOLS=OFF \
  -DCMAKE_C_FLAGS="--coverage -fprofile-update=atomic" -DCMAKE_CXX_FLAGS="--coverage -fprofile-update=atomic" -DCMAKE_EXE_LINKER_FLAGS=--coverage \
  -DCMAKE_SHARED_LINKER_FLAGS=--coverage >/dev/null
cmake --build "$dir" -j "$jobs" >"$dir/build.log" 2>&1 || { tail -40 "$dir/build.log"; exit 1; }
find "$dir" -name '*.gcda' -delete
if ! ctest --test-dir "$dir" -j "$jobs" >"$dir/ctest.log" 2>&1; then
  echo "note: some tests failed (see $dir/ctest.log); the figures are of the tests as they ran"
fi
mkdir -p "$dir/html"
common=(--root . --filter 'src/' --object-directory "$dir" --exclude-directories '.*/CMakeFiles/[0-9][^/]*'
        --exclude-unreachable-branches --exclude-throw-branches)
gcovr "${common[@]}" --txt "$dir/lines.txt" --html-details "$dir/html/index.html" "$dir" >/dev/null
gcovr "${common[@]}" --branches --txt "$dir/branches.txt" "$dir" >/dev/null
echo "== lines, per file ($dir/lines.txt)"
cat "$dir/lines.txt"
echo "== branches, per file ($dir/branches.txt)"
cat "$dir/branches.txt"
echo "== library total"
# The summary's own report goes to a file of the build folder: gcovr checks
# that it can write an output file by creating it and then removing it,
# which would take /dev/null away from the machine.
gcovr "${common[@]}" --print-summary --txt "$dir/summary.txt" "$dir" | grep -E '^(lines|branches):'
