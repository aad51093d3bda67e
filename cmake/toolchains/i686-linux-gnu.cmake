# SPDX-License-Identifier: MIT
# Cross build for i686 Linux with Debian's i686-linux-gnu tool chain
# (scripts/cross_deps.sh installs it).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZLV_TRIPLE i686-linux-gnu)
set(CMAKE_C_COMPILER ${ZLV_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZLV_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${ZLV_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# The x86-64 kernel runs i386 programs itself: only the loader and the
# libraries of the cross tool chain are needed (qemu-i386 spins on threads).
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/${ZLV_TRIPLE}/lib/ld-linux.so.2 --library-path /usr/${ZLV_TRIPLE}/lib)
