# SPDX-License-Identifier: MIT
# Cross build for i686 Linux with Debian's i686-linux-gnu tool chain.
set(ZLV_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
# The x86-64 kernel runs i386 programs itself: only the loader and the
# libraries of the cross tool chain are needed (qemu-i386 spins on threads).
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/${ZLV_TRIPLE}/lib/ld-linux.so.2 --library-path /usr/${ZLV_TRIPLE}/lib)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
