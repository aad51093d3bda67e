#!/usr/bin/env bash
# Line and branch coverage of the library (src/) by the tests: a gcc build
# with --coverage, every test run once, then gcovr's summary per file and in
# total. An HTML report goes to build/coverage/html/index.html.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
if ! command -v gcovr >/dev/null; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq gcovr
fi
dir=build/coverage
jobs=$(nproc)
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DZLV_BUILD_BENCH=OFF -DZLV_BUILD_TOOLS=OFF \
  -DCMAKE_C_FLAGS=--coverage -DCMAKE_CXX_FLAGS=--coverage -DCMAKE_EXE_LINKER_FLAGS=--coverage \
  -DCMAKE_SHARED_LINKER_FLAGS=--coverage >/dev/null
cmake --build "$dir" -j "$jobs"
find "$dir" -name '*.gcda' -delete
ctest --test-dir "$dir" -j "$jobs" --output-on-failure >/dev/null
mkdir -p "$dir/html"
gcovr --root . --filter 'src/' --object-directory "$dir" --exclude-unreachable-branches --exclude-throw-branches \
  --txt "$dir/lines.txt" --branches --txt "$dir/branches.txt" --html-details "$dir/html/index.html" \
  --print-summary "$dir" >/dev/null 2>&1 || true
gcovr --root . --filter 'src/' --object-directory "$dir" --exclude-unreachable-branches --exclude-throw-branches \
  --print-summary "$dir" | tail -n 40
gcovr --root . --filter 'src/' --object-directory "$dir" --exclude-unreachable-branches --exclude-throw-branches \
  --branches "$dir" | tail -n 40
