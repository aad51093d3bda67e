#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the whole test suite under Valgrind's memcheck, in a build of its own
# (build/valgrind, optimised, with debug information). The unit tests run as
# one process per job and test binary (each a shard of the binary, which
# saves Valgrind starting once for every test); every other test runs
# through ctest beside them, and with it every program of ours that a test starts (the tool, run
# by its shell script), though not the system's programs. Any error Valgrind finds,
# a definite leak included, fails the script, which then prints Valgrind's
# report. ZLV_JOBS limits the parallel jobs (default: every core);
# ZLV_NUMBER_CORPUS names the number corpus, as for scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=${ZLV_JOBS:-$(nproc)}
dir=build/valgrind
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZLV_WERROR=ON -DZLV_BUILD_BENCH=OFF \
  ${ZLV_NUMBER_CORPUS:+"-DZLV_NUMBER_CORPUS=$ZLV_NUMBER_CORPUS"} >/dev/null
cmake --build "$dir" -j "$jobs"

valgrind=(valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite)
logs="$dir/Testing/Temporary"
rm -f "$logs"/MemoryChecker.*.log "$dir"/memcheck-*.log "$dir"/memcheck-*.out

# The unit tests (every test binary's, in shards), and at the same time
# every other test (those whose names are not a unit test's Suite.Name)
# through ctest, which starts mostly one process at a time.
declare -a pids names
for binary in "$dir"/tests/zlv_*tests; do
  for ((i = 0; i < jobs; i++)); do
    name="$(basename "$binary")-$i"
    GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$i "${valgrind[@]}" --log-file="$dir/memcheck-$name.log" \
      "$binary" >"$dir/memcheck-$name.out" 2>&1 &
    pids+=($!)
    names+=("$name")
  done
done
options="${valgrind[*]:1} --trace-children=yes --trace-children-skip=/usr/*,/bin/*"
ctest --test-dir "$dir" -T memcheck -E '\.' --output-on-failure \
  --overwrite "MemoryCheckCommand=$(command -v valgrind)" --overwrite "MemoryCheckCommandOptions=$options" \
  >"$dir/memcheck-ctest.out" 2>&1 &
pids+=($!)
names+=(ctest)

failed=0
for i in "${!pids[@]}"; do
  wait "${pids[i]}" && continue
  failed=1
  name=${names[i]}
  if [ "$name" != ctest ]; then
    echo "== unit tests: $name (binary-shard of $jobs)"
    tail -n 30 "$dir/memcheck-$name.out"
    cat "$dir/memcheck-$name.log"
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
