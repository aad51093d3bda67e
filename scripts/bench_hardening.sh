#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the hardening flags cost: the benchmarks of a hardened Release build
# and of one with ZLV_HARDEN=OFF, each benchmark run by both builds one
# right after the other (the first of the two changing every round) on one
# core, so that the machine's load falls alike on both; then for each
# benchmark the median CPU time of each build over the rounds and their
# ratio (hardened / unhardened; above 1 is slower). The peers (snprintf,
# strtod, from_chars, memcpy, ...) are the same code in both builds: their
# ratios show how much is noise.
#
#   scripts/bench_hardening.sh [ROUNDS [CORE [FILTER [MIN-TIME]]]]   defaults: 5, 1, all, 0.2
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5} core=${2:-1} filter=${3:-.} min_time=${4:-0.2}
jobs=${ZLV_JOBS:-$(nproc)}
out=build/bench-hardening
mkdir -p "$out"
for variant in hardened:ON unhardened:OFF; do
  name=${variant%%:*}
  cmake -S . -B "build/bench-$name" -DCMAKE_BUILD_TYPE=Release -DZLV_HARDEN="${variant##*:}" -DZLV_WERROR=ON -DZLV_SANITIZE= \
    -DZLV_BUILD_TESTS=OFF -DZLV_BUILD_TOOLS=OFF -DZLV_BUILD_FUZZ=OFF >/dev/null
  cmake --build "build/bench-$name" -j "$jobs" --target zlv_bench >/dev/null
done
rm -f "$out"/*.json
"build/bench-hardened/bench/zlv_bench" --benchmark_list_tests --benchmark_filter="$filter" >"$out/names.txt"
mapfile -t names <"$out/names.txt"
for round in $(seq "$rounds"); do
  echo "round $round of $rounds: ${#names[@]} benchmarks" >&2
  order=(hardened unhardened)
  [ $((round % 2)) = 1 ] || order=(unhardened hardened)
  for i in "${!names[@]}"; do
    # The name as a whole-name pattern: its regular-expression characters escaped.
    pattern="^$(sed 's/[][\\.*^$+?(){}|]/\\&/g' <<<"${names[$i]}")\$"
    for name in "${order[@]}"; do
      taskset -c "$core" "build/bench-$name/bench/zlv_bench" --benchmark_filter="$pattern" \
        --benchmark_min_time="$min_time" --benchmark_out="$out/$name-$round-$i.json" \
        --benchmark_out_format=json >/dev/null 2>&1
    done
  done
done
# name -> the CPU times of each build (one "name" line, then one "cpu_time"
# line, a benchmark in the JSON); medians and their ratio.
awk '
  FILENAME ~ /names\.txt$/ { names[++count] = $0; next }
  FNR == 1 { n = split(FILENAME, part, "/"); build = part[n]; sub(/-[0-9]+-[0-9]+\.json$/, "", build) }
  /^ *"name": / { name = $0; sub(/^ *"name": "/, "", name); sub(/",$/, "", name) }
  /^ *"cpu_time": / { t = $2; sub(/,$/, "", t); times[build, name] = times[build, name] " " t }
  function median(list,   n, v, i, j, t) {
    n = split(list, v, " ")
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  END {
    printf "%-52s %14s %14s %8s\n", "benchmark (CPU time, median)", "hardened", "unhardened", "ratio"
    for (i = 1; i <= count; i++) {
      name = names[i]; h = median(times["hardened", name]); u = median(times["unhardened", name])
      printf "%-52s %14.4g %14.4g %8.3f\n", name, h, u, (u > 0 ? h / u : 0)
    }
  }' "$out/names.txt" "$out"/hardened-*.json "$out"/unhardened-*.json
