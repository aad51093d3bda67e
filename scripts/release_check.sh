#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a release must hold to, checked on one build: a hardened
# RelWithDebInfo build for the prefix /usr in build/release-check, which
# serves every step.
#
#   1. ABI       the library against abi/zlvsbase11.abi (scripts/abi.sh), and
#                a changed variant that the check must refuse
#   2. same      the library built again from a copy of the sources in other
#                folders is the same file once stripped (-ffile-prefix-map)
#   3. manuals   man/*: groff -man -ww without a warning, man -l renders them
#   4. docs      the API reference without a Doxygen warning
#   5. packages  the Debian packages built from debian/, lintian-clean and
#                built the same twice (scripts/debian_packages.sh), and
#                cpack's .tar.gz; the packages installed with dpkg and the
#                .tar.gz unpacked, and the C consumer built against each
#                (tests/install/check_packages.sh)
#   6. hardening the .so and sbtool from the .tar.gz and from the Debian
#                packages (scripts/check_hardening.sh), the packager's own
#                flags winning over the project's, and _FORTIFY_SOURCE in a
#                build of type None with -O2
#
# ZLV_JOBS limits the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=${ZLV_JOBS:-$(nproc)}
export ZLV_JOBS=$jobs
build=build/release-check
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each step says how long the one before it took.
last=$SECONDS
step() { echo "== release check: $* (the step before took $((SECONDS - last)) s)"; last=$SECONDS; }
fail() { echo "release check failed: $*" >&2; exit 1; }

# The project's own flags only: what a packager passes is tried in step 6.
configure() {  # configure SOURCE BUILD [cmake options...]
  local source=$1 dir=$2
  shift 2
  env -u CFLAGS -u CXXFLAGS -u CPPFLAGS -u LDFLAGS cmake -S "$source" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_INSTALL_PREFIX=/usr -DZLV_SANITIZE= -DZLV_HARDEN=ON -DZLV_WERROR=ON -DZLV_BUILD_TESTS=OFF -DZLV_BUILD_BENCH=OFF \
    -DZLV_BUILD_FUZZ=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "$@" >/dev/null
}
step "0. the build"
configure . "$build" -DZLV_BUILD_TOOLS=ON -DZLV_BUILD_DOCS=ON
cmake --build "$build" -j "$jobs" >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; exit 1; }
library=$(realpath "$build"/libzlvsbase11.so.*.*.*)

step "1. ABI"
scripts/abi.sh check "$library"
scripts/abi.sh selftest

step "2. the same library from other folders"
mkdir -p "$work/elsewhere/zlvsbase11"
tar -cf - CMakeLists.txt cmake include src docs man LICENSE README.md | tar -x -C "$work/elsewhere/zlvsbase11"
configure "$work/elsewhere/zlvsbase11" "$work/elsewhere/out" -DZLV_BUILD_TOOLS=OFF
cmake --build "$work/elsewhere/out" -j "$jobs" --target zlvsbase11 >"$work/build2.log" 2>&1 ||
  { tail -40 "$work/build2.log"; exit 1; }
other=$(realpath "$work"/elsewhere/out/libzlvsbase11.so.*.*.*)
strip -o "$work/here.so" "$library"
strip -o "$work/there.so" "$other"
cmp "$work/here.so" "$work/there.so" || fail "the library built in $work/elsewhere differs once stripped"
if cmp -s "$library" "$other"; then
  echo "   identical, debug information included"
else
  echo "   identical once stripped (the debug information differs)"
fi

step "3. manuals"
for page in man/*.[1-9]; do
  warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on $page"
  [ -z "$warnings" ] || fail "groff warns on $page:"$'\n'"$warnings"
  MANWIDTH=80 man -l "$page" 2>"$work/man.err" | grep -q . || fail "man -l $page renders nothing"
  [ ! -s "$work/man.err" ] || fail "man -l $page: $(cat "$work/man.err")"
  echo "   $page renders without a warning"
done

step "4. docs"
cmake --build "$build" --target zlvsbase11_docs

step "5. packages"
(cd "$build" && cpack -G TGZ >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
tgz=$(ls "$build"/zlvsbase11-*.tar.gz)
echo "   $(basename "$tgz")"
scripts/debian_packages.sh "$build/debian"
tests/install/check_packages.sh "$tgz" "$build"/debian/*.deb

step "6. hardening"
echo "   the .tar.gz, built with the project's own flags:"
mkdir -p "$work/tgz"
tar -xzf "$tgz" -C "$work/tgz"
scripts/check_hardening.sh "$(realpath "$work"/tgz/*/lib/*/libzlvsbase11.so.*.*.*)" "$(realpath "$work"/tgz/*/bin/sbtool)" \
  "$build/compile_commands.json"
echo "   the Debian packages, built with dpkg-buildflags:"
for deb in "$build"/debian/*.deb; do dpkg-deb -x "$deb" "$work/deb"; done
scripts/check_hardening.sh "$(realpath "$work"/deb/usr/lib/*/libzlvsbase11.so.*.*.*)" "$work/deb/usr/bin/sbtool"
# A packager's flags for the same features win: the project adds none of
# its own then.
CXXFLAGS="-fno-stack-protector -D_FORTIFY_SOURCE=1" LDFLAGS="-Wl,-z,lazy" cmake -S . -B "$work/packager" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZLV_BUILD_TESTS=OFF -DZLV_BUILD_BENCH=OFF -DZLV_BUILD_FUZZ=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
compile=$(grep -m1 '"command".*src/core/' "$work/packager/compile_commands.json")
for flag in -fstack-protector-strong -D_FORTIFY_SOURCE=2; do
  if grep -qF -- " $flag" <<<"$compile"; then fail "the project's $flag overrides the packager's flags"; fi
done
link=$work/packager/CMakeFiles/zlvsbase11.dir/link.txt
if [ -f "$link" ] && grep -qF -- '-Wl,-z,now' "$link"; then fail "the project's -Wl,-z,now overrides the packager's -z,lazy"; fi
echo "   a packager's -fno-stack-protector, -D_FORTIFY_SOURCE=1 and -z,lazy stand alone"
# _FORTIFY_SOURCE goes with optimisation, whatever the build type is called
# (Debian's tooling builds type None with -O2 in its flags).
for flags in "-O2 -g:with" "-g:without"; do
  env -u CFLAGS -u CPPFLAGS -u LDFLAGS CXXFLAGS="${flags%:*}" cmake -S . -B "$work/none-${flags##*:}" \
    -DCMAKE_BUILD_TYPE=None -DZLV_BUILD_TESTS=OFF -DZLV_BUILD_BENCH=OFF -DZLV_BUILD_FUZZ=OFF -DZLV_BUILD_TOOLS=OFF \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
  compile=$(grep -m1 '"command".*src/core/' "$work/none-${flags##*:}/compile_commands.json")
  if grep -qF -- " -D_FORTIFY_SOURCE=2" <<<"$compile"; then fortified=with; else fortified=without; fi
  [ "$fortified" = "${flags##*:}" ] || fail "a build of type None with '${flags%:*}' is $fortified _FORTIFY_SOURCE"
done
echo "   a build of type None is fortified with -O2 in its flags, and not without -O"

echo "== release check passed (the last step took $((SECONDS - last)) s, all $SECONDS s)"
