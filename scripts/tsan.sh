#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the library and its tests with ThreadSanitizer and runs every test,
# the thread test among them (many threads calling every entry point at
# once on shared inputs).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=${ZLV_JOBS:-$(nproc)}
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZLV_SANITIZE=thread -DZLV_WERROR=ON -DZLV_BUILD_BENCH=OFF \
  ${ZLV_NUMBER_CORPUS:+"-DZLV_NUMBER_CORPUS=$ZLV_NUMBER_CORPUS"} >/dev/null
cmake --build build/tsan -j "$jobs"
TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" ctest --test-dir build/tsan -j "$jobs" --output-on-failure
