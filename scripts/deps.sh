#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the build and the tests need, when it is missing. Safe to
# run again; does nothing on a machine that has everything.
set -euo pipefail

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
# The release checks (scripts/release_check.sh) need the ABI tools, Doxygen,
# the manual tools, and what builds and checks the Debian packages
# (dpkg-buildpackage, debhelper, lintian); the Valgrind step
# (scripts/valgrind.sh) needs valgrind. fast_float (its headers) is needed
# to build the library. Packages named as arguments are installed too when
# missing (scripts/libcxx.sh asks for libc++).
for pkg in cmake g++ clang clang-format make libfast-float-dev libgtest-dev libbenchmark-dev libclang-rt-14-dev llvm \
  locales pkg-config abigail-tools doxygen groff-base man-db dpkg-dev build-essential debhelper lintian file \
  valgrind "$@"; do
  have_pkg "$pkg" || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi

# A locale whose decimal point is a comma, for the tests that prove the
# process locale does not change a number. Skipped quietly if it cannot be
# made; the tests then say so.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 2>/dev/null || echo "note: could not create de_DE.UTF-8"
fi
