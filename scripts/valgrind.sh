#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the whole test suite under Valgrind's memcheck, in a build of its own
# (build/valgrind, optimised, with debug information). The unit tests run as
# one process per job (each a shard of the test binary, which saves Valgrind
# starting once for every test); every other test runs through ctest beside
# them, and with it every program of ours that a test starts (the tool, run
# by its shell script), though not the system's programs. Any error Valgrind finds,
# a definite leak included, fails the script, which then prints Valgrind's
# report. ZLV_JOBS limits the parallel jobs (default: every core);
# ZLV_NUMBER_CORPUS names the number corpus, as for scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=${ZLV_JOBS:-$(nproc)}
dir=build/valgrind
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZLV_BUILD_BENCH=OFF \
  ${ZLV_NUMBER_CORPUS:+"-DZLV_NUMBER_CORPUS=$ZLV_NUMBER_CORPUS"} >/dev/null
cmake --build "$dir" -j "$jobs"

valgrind=(valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite)
logs="$dir/Testing/Temporary"
rm -f "$logs"/MemoryChecker.*.log "$dir"/memcheck-*.log "$dir"/memcheck-*.out

# The unit tests in shards, and at the same time every other test (those
# whose names are not a unit test's Suite.Name) through ctest, which starts
# mostly one process at a time.
declare -a pids
for ((i = 0; i < jobs; i++)); do
  GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$i "${valgrind[@]}" --log-file="$dir/memcheck-shard-$i.log" \
    "$dir/tests/zlv_tests" >"$dir/memcheck-shard-$i.out" 2>&1 &
  pids[i]=$!
done
options="${valgrind[*]:1} --trace-children=yes --trace-children-skip=/usr/*,/bin/*"
ctest --test-dir "$dir" -T memcheck -E '\.' --output-on-failure \
  --overwrite "MemoryCheckCommand=$(command -v valgrind)" --overwrite "MemoryCheckCommandOptions=$options" \
  >"$dir/memcheck-ctest.out" 2>&1 &
pids[jobs]=$!

failed=0
for ((i = 0; i <= jobs; i++)); do
  wait "${pids[i]}" && continue
  failed=1
  if ((i < jobs)); then
    echo "== unit tests, shard $i of $jobs"
    tail -n 30 "$dir/memcheck-shard-$i.out"
    cat "$dir/memcheck-shard-$i.log"
  else
    echo "== the other tests"
    cat "$dir/memcheck-ctest.out"
    for log in "$logs"/MemoryChecker.*.log; do
      if [ -s "$log" ]; then
        echo "== $log"
        cat "$log"
      fi
    done
  fi
done
[ "$failed" = 0 ] || exit 1
echo "valgrind: every test is clean"
