# SPDX-License-Identifier: MIT
# Cross build for aarch64 Linux with Debian's aarch64-linux-gnu tool chain
# (scripts/cross_deps.sh installs it).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZLV_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${ZLV_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZLV_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${ZLV_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# qemu-user runs the programs, with the cross tool chain's libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${ZLV_TRIPLE})
