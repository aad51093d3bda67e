#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The public header from every standard: tests/c/every_function.c, which
# calls each of the nine functions, compiled as C89, C99, C11 and C17 and as
# C++98, C++03, C++11, C++14, C++17, C++20 and C++23 (C++2b where the
# compiler has no name for it yet), with gcc and with clang, each with
# -Wall -Wextra -pedantic -Werror, then linked against LIBRARY and run.
#
#   check_standards.sh INCLUDE-DIR LIBRARY [LINK-ARGUMENT...]
#
# LINK-ARGUMENTs follow the library on each link line (a static library's
# C++ run-time libraries). A compiler that is missing is reported, and the
# script then exits 77 (skipped) once the others have passed.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: check_standards.sh INCLUDE-DIR LIBRARY [LINK-ARGUMENT...]" >&2; exit 2; }
include=$1 library=$2
shift 2
source=$(dirname "$0")/every_function.c
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
link=("$library" "$@")
[[ $library == *.a ]] || link+=("-Wl,-rpath,$(dirname "$library")")

failed=0 missing=0 count=0
# check COMPILER LANGUAGE STANDARD...: each standard compiled, linked, run.
check() {
  local compiler=$1 language=$2 std
  shift 2
  if ! command -v "$compiler" >/dev/null; then
    echo "   $compiler: missing, its standards are not checked"
    missing=1
    return
  fi
  for std in "$@"; do
    # The first name the compiler knows (c++23, else c++2b).
    local name
    for name in ${std//|/ }; do
      echo 'int main(void) { return 0; }' | "$compiler" -x "$language" -std="$name" -fsyntax-only - 2>/dev/null && break
    done
    local out=$work/$compiler-$name
    if "$compiler" -x "$language" -std="$name" -Wall -Wextra -pedantic -Werror -I"$include" -c "$source" \
      -o "$out.o" >"$out.log" 2>&1 && "$compiler" "$out.o" "${link[@]}" -o "$out" >>"$out.log" 2>&1 &&
      "$out" >>"$out.log" 2>&1; then
      count=$((count + 1))
    else
      echo "   $compiler -std=$name: FAILED"
      sed 's/^/     /' "$out.log"
      failed=1
    fi
  done
}
for family in gcc:g++ clang:clang++; do
  check "${family%%:*}" c c89 c99 c11 c17
  check "${family##*:}" c++ c++98 c++03 c++11 c++14 c++17 c++20 "c++23|c++2b"
done
[ $failed = 0 ] || { echo "the header failed in some standards" >&2; exit 1; }
echo "   the header compiles, and every function links and answers, in $count standards and compilers"
[ $missing = 0 ] || exit 77
