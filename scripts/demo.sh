#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the library and its command-line tool, sbtool, and runs the tool on
# a few examples. A conversion that fails shows its status; the script goes
# on. ZLV_JOBS limits the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=${ZLV_JOBS:-$(nproc)}
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DZLV_BUILD_TOOLS=ON -DZLV_BUILD_BENCH=OFF \
  -DZLV_BUILD_TESTS=OFF >/dev/null
cmake --build build/demo -j "$jobs" --target sbtool >/dev/null
tool=build/demo/tools/sbtool

# Shows the command as one would type it, then runs it.
run() {
  local line="\$ sbtool" arg
  for arg in "$@"; do
    if [[ $arg =~ ^[A-Za-z0-9_./:=+,-]+$ ]]; then
      line+=" $arg"
    elif [[ $arg != *"'"* ]]; then
      line+=" '$arg'"
    else
      line+=" \"${arg//[\"\$\`\\]/\\&}\""
    fi
  done
  printf '\n%s\n' "$line"
  "$tool" "$@" || echo "(exit status $?)"
}

# A long text read piece by piece into a 16-byte buffer.
run convert varchar 'The quick brown fox jumps over the lazy dog' char --cap 16 --piecewise
# A date written as text, day first with dots; a number written as text.
run convert date 2024-03-07 varchar --format dmy --sep .
run convert double 3.14159 varchar
# Text read as a timestamp: 16 bytes of room give the unpacked record.
run convert varchar '2024-03-07 10:20:30.5' timestamp --cap 16
# Binary as hexadecimal text, through the engine's SQL front end.
run convert varbinary 0x01abff wchar --front zsql
# A statement's escape clauses rewritten into native SQL.
run native "select * from orders where placed > {d '2024-03-07'} and {fn ucase(name)} = 'X'"
# The conversion code of a pair, and the whole matrix.
run code wchar char
run matrix
