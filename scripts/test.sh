#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the sources' format, builds the library twice, a release build and
# an AddressSanitizer + UndefinedBehaviorSanitizer build (whose number paths
# use the portable 64x64->128-bit multiply that 32-bit targets use), and runs
# every test in both, warnings as errors (ZLV_WERROR); then
# installs a shared and a static build into a temporary prefix and builds C
# programs against each (tests/install/check_install.sh); then takes the
# library into an engine's build with add_subdirectory and FetchContent
# (tests/subproject/check_subproject.sh); then the release checks
# (scripts/release_check.sh: ABI, the same library from other folders,
# manuals, docs, the packages and their hardening).
# ZLV_JOBS limits the parallel jobs (default: every core); ZLV_NUMBER_CORPUS
# names the folder of the number corpus (see tests/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/check_format.sh
jobs=${ZLV_JOBS:-$(nproc)}
export ZLV_JOBS=$jobs

build() {  # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -DZLV_WERROR=ON -DZLV_BUILD_BENCH=OFF ${ZLV_NUMBER_CORPUS:+"-DZLV_NUMBER_CORPUS=$ZLV_NUMBER_CORPUS"} "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure
}

build build/release -DCMAKE_BUILD_TYPE=Release -DZLV_BUILD_TESTS=ON
build build/asan -DCMAKE_BUILD_TYPE=Debug -DZLV_BUILD_TESTS=ON -DZLV_SANITIZE=address,undefined -DZLV_PORTABLE_MULTIPLY=ON
tests/install/check_install.sh build/install-check
tests/subproject/check_subproject.sh build/subproject
scripts/release_check.sh
