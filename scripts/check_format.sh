#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a tracked C or C++ file differs from what .clang-format makes of
# it. Tables that read as grids are fenced with "clang-format off".
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check_format: clang-format is missing" >&2; exit 1; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.c' '*.cpp' '*.h'
else
  find include src tests bench tools fuzz -name '*.[ch]' -print0 -o -name '*.cpp' -print0
fi | xargs -0 clang-format --dry-run --Werror
echo "check_format: every source file follows .clang-format"
