#!/usr/bin/env bash
# Fails when a tracked C or C++ file differs from what .clang-format makes of
# it. Tables that read as grids are fenced with "clang-format off".
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check_format: clang-format is missing" >&2; exit 1; }
git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "check_format: every source file follows .clang-format"
