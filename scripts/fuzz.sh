#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each of them for the given number
# of seconds (default 20), all at once, one process per target.
#
#   scripts/fuzz.sh [seconds] [target...]     targets: native convert piecewise double
#
# Each target starts from its committed seeds (fuzz/corpus/<target>) and
# keeps what it finds in fuzz/work/<target>, so a later run goes on from
# there. An input that crashes a target is saved as fuzz/artifacts/<target>-*
# and makes the script fail; replay it with build/fuzz/fuzz/fuzz_<target>
# <file>, and keep it as a regression in fuzz/regressions/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift $(( $# > 0 ? 1 : 0 ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(native convert piecewise double)

scripts/deps.sh
cmake -S . -B build/fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZLV_LIBFUZZER=ON -DZLV_WERROR=ON -DZLV_BUILD_TESTS=OFF -DZLV_BUILD_BENCH=OFF -DZLV_BUILD_TOOLS=OFF >/dev/null
cmake --build build/fuzz -j 4 --target "${targets[@]/#/fuzz_}"

mkdir -p fuzz/work fuzz/artifacts
declare -A pids
for t in "${targets[@]}"; do
  mkdir -p "fuzz/work/$t"
  "build/fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -use_value_profile=1 -print_final_stats=1 -artifact_prefix="fuzz/artifacts/$t-" \
    "fuzz/work/$t" "fuzz/corpus/$t" >"fuzz/work/$t.log" 2>&1 &
  pids[$t]=$!
done

failed=0
printf '%-10s %12s %8s %8s %8s  %s\n' target executions cov ft corpus result
for t in "${targets[@]}"; do
  if wait "${pids[$t]}"; then result=ok; else result="FAILED (see fuzz/work/$t.log)"; failed=1; fi
  log="fuzz/work/$t.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  printf '%-10s %12s %8s %8s %8s  %s\n' "$t" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$result"
  [ "$result" = ok ] || grep -E 'ERROR|check failed|SUMMARY' "$log" | head -5 || true
done
exit $failed
