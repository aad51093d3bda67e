#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the whole test suite under Valgrind's memcheck, in a build of its own
# (build/valgrind, optimised, with debug information): every test process is
# checked, and so is every program of ours that a test starts (the tool, run
# by its shell script); programs of the system that tests start are not.
# Any error Valgrind finds, a definite leak included, fails its test and the
# script, which then prints Valgrind's report. ZLV_JOBS limits the parallel
# jobs (default: every core); ZLV_NUMBER_CORPUS names the number corpus, as
# for scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=${ZLV_JOBS:-$(nproc)}
dir=build/valgrind
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZLV_BUILD_BENCH=OFF \
  ${ZLV_NUMBER_CORPUS:+"-DZLV_NUMBER_CORPUS=$ZLV_NUMBER_CORPUS"} >/dev/null
cmake --build "$dir" -j "$jobs"

options="-q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite"
options+=" --trace-children=yes --trace-children-skip=/usr/*,/bin/*"
logs="$dir/Testing/Temporary"
rm -f "$logs"/MemoryChecker.*.log
if ! ctest --test-dir "$dir" -T memcheck -j "$jobs" --output-on-failure \
  --overwrite "MemoryCheckCommand=$(command -v valgrind)" --overwrite "MemoryCheckCommandOptions=$options"; then
  for log in "$logs"/MemoryChecker.*.log; do
    if [ -s "$log" ]; then
      echo "== $log"
      cat "$log"
    fi
  done
  exit 1
fi
echo "valgrind: every test is clean"
