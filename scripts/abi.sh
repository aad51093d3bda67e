#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The ABI guard. abi/zlvsbase11.abi is what abidw reads from a -g build of
# the shared library with the public header: the symbols and their version
# node, the nine functions' types, and the layout of every record they
# reach. CONTRIBUTING.md says when it may change.
#
#   scripts/abi.sh check [LIBRARY]    fails when LIBRARY's ABI differs from the
#                                     baseline in anything (an added function
#                                     too); LIBRARY defaults to a fresh build
#   scripts/abi.sh update [LIBRARY]   writes the baseline anew from LIBRARY
#   scripts/abi.sh selftest           builds a variant of the library with a
#                                     record, a return type, a parameter's
#                                     constness and the symbol set (one
#                                     function gone, one added) changed, and
#                                     fails unless check catches each
#
# A fresh build lies in build/abi (RelWithDebInfo, the library alone).
# ZLV_JOBS limits the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
baseline=$root/abi/zlvsbase11.abi
jobs=${ZLV_JOBS:-$(nproc)}

for tool in abidw abidiff; do
  command -v $tool >/dev/null || { echo "abi: $tool is missing (scripts/deps.sh installs abigail-tools)" >&2; exit 1; }
done

# build_library SOURCE BUILD: the shared library alone, with debug
# information; prints the path of the library file.
build_library() {
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZLV_SANITIZE= -DZLV_WERROR=ON -DZLV_BUILD_TESTS=OFF \
    -DZLV_BUILD_BENCH=OFF -DZLV_BUILD_TOOLS=OFF -DZLV_BUILD_FUZZ=OFF >/dev/null
  cmake --build "$2" -j "$jobs" --target zlvsbase11 >"$2/abi-build.log" 2>&1 ||
    { tail -30 "$2/abi-build.log" >&2; return 1; }
  realpath "$2"/libzlvsbase11.so.*.*.*
}

# compare LIBRARY HEADERS REPORT: abidiff of the baseline against LIBRARY,
# the report in REPORT. Any report at all is a failure, whatever abidiff's
# exit status says: it exits 0 for changes it files as harmless or filters
# out, and the guard stops every change (a wanted one is taken in by
# updating the baseline).
compare() {
  abidiff --fail-no-debug-info --harmless --redundant --drop-private-types --headers-dir2 "$2" \
    "$baseline" "$1" >"$3" 2>&1 && [ ! -s "$3" ]
}

command=${1:-check}
case $command in
  check)
    library=${2:-}
    [ -n "$library" ] || library=$(build_library "$root" "$root/build/abi")
    report=$(mktemp)
    trap 'rm -f "$report"' EXIT
    if compare "$library" "$root/include" "$report"; then
      echo "abi: $(basename "$library") matches abi/zlvsbase11.abi"
    else
      cat "$report"
      echo "abi: $(basename "$library") differs from abi/zlvsbase11.abi (see CONTRIBUTING.md, \"The ABI\")" >&2
      exit 1
    fi
    ;;
  update)
    library=${2:-}
    [ -n "$library" ] || library=$(build_library "$root" "$root/build/abi")
    # The locations stay: without them abidiff takes the baseline's records
    # for private types and filters out their changes.
    abidw --headers-dir "$root/include" --drop-private-types --no-corpus-path --no-comp-dir-path \
      --type-id-style hash --out-file "$baseline" "$library"
    echo "abi: wrote abi/zlvsbase11.abi from $library"
    ;;
  selftest)
    # One variant carries five changes; the check must fail, and its report
    # must name each of them.
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir "$work/src"
    tar -cf - CMakeLists.txt cmake include src docs man LICENSE README.md | tar -x -C "$work/src"
    (
      cd "$work/src"
      mapfile -t sources < <(find src -name '*.cpp')
      # A field added at the end of ValueRecord (28 bytes become 32).
      sed -i 's/^} ValueRecord;/    int32_t added;\n} ValueRecord;/' include/zlvsbase11.h
      # sb_checkTime returns a wider integer.
      sed -i 's/int32_t sb_checkTime(/int64_t sb_checkTime(/' include/zlvsbase11.h "${sources[@]}"
      # sb_checkDate's record is no longer const.
      sed -i 's/sb_checkDate(const DateRecord \*date)/sb_checkDate(DateRecord *date)/' \
        include/zlvsbase11.h "${sources[@]}"
      # sb_zsqlTypeLength is no longer exported, and a tenth function is.
      sed -i '/^ *sb_zsqlTypeLength;$/d; s/^ *global:$/&\n    sb_added;/' src/exports.map
      printf '%s\n' 'extern "C" __attribute__((visibility("default"))) int sb_added(void) { return 0; }' \
        >src/api/abi_added.cpp
    )
    variant=$(build_library "$work/src" "$work/build") || { echo "abi selftest: the variant did not build" >&2; exit 1; }
    if compare "$variant" "$work/src/include" "$work/report"; then
      echo "abi selftest: FAILED: the check passed a variant with a changed ABI" >&2
      exit 1
    fi
    missed=0
    while IFS='|' read -r what pattern; do
      if grep -Eq "$pattern" "$work/report"; then
        echo "abi selftest: caught: $what"
      else
        echo "abi selftest: MISSED: $what" >&2
        missed=1
      fi
    done <<'EOF'
a field added to ValueRecord|type size changed from 224 to 256
sb_checkTime's return type|return type changed
sb_checkDate's parameter lost its const|parameter 1 of type 'const DateRecord\*' changed
sb_zsqlTypeLength left the symbol set|\[D\] 'function uint16_t sb_zsqlTypeLength
sb_added joined the symbol set|\[A\] .*sb_added
EOF
    if [ $missed != 0 ]; then
      cat "$work/report"
      exit 1
    fi
    [ -z "${ZLV_ABI_SHOW:-}" ] || cat "$work/report"
    echo "abi selftest: the check fails on each change"
    ;;
  *)
    echo "usage: scripts/abi.sh check [LIBRARY] | update [LIBRARY] | selftest" >&2
    exit 2
    ;;
esac
