#!/usr/bin/env bash
# Builds the library and its command-line tool and runs the tool on a few
# examples.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DZLV_BUILD_BENCH=OFF -DZLV_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target sbtool
tool=build/release/tools/sbtool
run() { echo "\$ sbtool $*"; "$tool" "$@" || true; echo; }
run code 3 1
