#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the cross builds need, when it is missing: Debian's cross
# compilers for i686, aarch64 and s390x Linux and for Windows x64
# (MinGW-w64, the posix thread model for std::thread), qemu-user to run the
# Linux binaries of other architectures, and wine to run the Windows ones.
# With target names as arguments, only what those targets need.
set -euo pipefail

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(i686 aarch64 s390x mingw64)

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
want() { for pkg in "$@"; do have_pkg "$pkg" || need+=("$pkg"); done; }
for target in "${targets[@]}"; do
  case $target in
    i686) want g++-i686-linux-gnu ;;
    aarch64) want g++-aarch64-linux-gnu qemu-user ;;
    s390x) want g++-s390x-linux-gnu qemu-user ;;
    mingw64) want g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 ;;
    *) echo "unknown target: $target (i686, aarch64, s390x, mingw64)" >&2; exit 2 ;;
  esac
done
# GoogleTest's sources, built with each cross compiler; fast_float's
# headers, the same for every target.
want googletest cmake libfast-float-dev

if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
