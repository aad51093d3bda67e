#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the hardening of a shipped library and tool from what readelf
# shows of them, as Debian's hardening-check does, and the flags that left
# no trace in them from the build's compile commands.
#
#   scripts/check_hardening.sh LIBRARY TOOL [COMPILE-COMMANDS]
#
# LIBRARY and TOOL must show: the stack protector (__stack_chk_fail), RELRO
# and BIND_NOW; the tool must be PIE and call fortified functions (__*_chk)
# too. COMPILE-COMMANDS (compile_commands.json of the build they came from)
# must give every compile of src/ and tools/ -fstack-protector-strong,
# -fstack-clash-protection, -D_FORTIFY_SOURCE=2 and, on x86-64,
# -fcf-protection.
#
# Two facts cannot show here and are reported without failing:
# - Control-flow marks (IBT, SHSTK). The linker keeps them only when every
#   object carries them, and Debian 12's own start files (crti.o, crtn.o)
#   carry none, so nothing linked on it is marked, whatever the flags.
# - Fortified calls in the library. It copies only into caller buffers whose
#   size the compiler cannot know, so it has no call to fortify; that
#   _FORTIFY_SOURCE is on is checked in the compile commands instead.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: check_hardening.sh LIBRARY TOOL [COMPILE-COMMANDS]" >&2; exit 2; }
library=$1 tool=$2 commands=${3:-}
failed=0

fact() {  # fact LABEL yes|no|note TEXT
  local mark
  case $2 in
    yes) mark="yes" ;;
    no) mark="MISSING"; failed=1 ;;
    note) mark="-" ;;
  esac
  printf '  %-26s %-8s %s\n' "$1" "$mark" "${3:-}"
}

# check FILE KIND: KIND is library or tool.
check() {
  local file=$1 kind=$2 symbols dynamic programs header notes
  symbols=$(readelf --dyn-syms -W "$file")
  dynamic=$(readelf -d -W "$file")
  programs=$(readelf -l -W "$file")
  header=$(readelf -h -W "$file")
  notes=$(readelf -n -W "$file" 2>/dev/null || true)
  echo "hardening of $kind $(basename "$file"):"

  if grep -q ' __stack_chk_fail' <<<"$symbols"; then fact "stack protector" yes; else fact "stack protector" no; fi

  local fortified
  fortified=$(grep -oE ' __[a-z0-9_]+_chk(@|$| )' <<<"$symbols" | grep -v __stack_chk_fail | tr -d ' @' | sort -u |
    tr '\n' ' ' || true)
  if [ -n "$fortified" ]; then
    fact "fortified calls" yes "$fortified"
  elif [ "$kind" = library ]; then
    fact "fortified calls" note "none: no call the compiler can fortify (see the compile commands)"
  else
    fact "fortified calls" no
  fi

  if grep -q 'GNU_RELRO' <<<"$programs"; then fact "RELRO" yes; else fact "RELRO" no; fi
  if grep -Eq '\(BIND_NOW\)|\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic"; then
    fact "BIND_NOW" yes
  else
    fact "BIND_NOW" no
  fi
  if [ "$kind" = tool ]; then
    if grep -q 'Type:.*DYN' <<<"$header" && grep -Eq '\(FLAGS_1\).*PIE' <<<"$dynamic"; then
      fact "PIE" yes
    else
      fact "PIE" no
    fi
  fi
  if grep -q 'x86 feature: .*IBT' <<<"$notes"; then
    fact "control flow" yes "IBT, SHSTK"
  else
    fact "control flow" note "not marked: Debian 12's start files carry no marks"
  fi
}

check "$library" library
check "$tool" tool

if [ -n "$commands" ]; then
  echo "compile flags in $(basename "$commands"):"
  wanted=(-fstack-protector-strong -fstack-clash-protection -D_FORTIFY_SOURCE=2)
  if readelf -h "$library" | grep -q 'Machine:.*X86-64'; then wanted+=(-fcf-protection); fi
  # One line per compile of a shipped source: "file<TAB>command".
  # CMake writes one "command" line and one "file" line an entry.
  compiles=$(awk -F'"' '$2 == "command" { command = $0 }
    $2 == "file" && ($4 ~ /\/src\// || $4 ~ /\/tools\//) { print $4 "\t" command }' "$commands")
  count=$(grep -c . <<<"$compiles" || true)
  [ "$count" -gt 0 ] || { echo "  no compile of src/ or tools/ in $commands" >&2; exit 1; }
  for flag in "${wanted[@]}"; do
    lacking=$(grep -vF -- " $flag" <<<"$compiles" | cut -f1 || true)
    if [ -z "$lacking" ]; then
      fact "$flag" yes "all $count compiles"
    else
      fact "$flag" no "$(wc -l <<<"$lacking") of $count compiles lack it, e.g. $(head -1 <<<"$lacking")"
    fi
  done
fi

if [ $failed != 0 ]; then
  echo "hardening check failed" >&2
  exit 1
fi
echo "hardening check passed"
