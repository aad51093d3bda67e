# SPDX-License-Identifier: MIT
# Cross build for s390x Linux with Debian's s390x-linux-gnu tool chain
# (scripts/cross_deps.sh installs it).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ZLV_TRIPLE s390x-linux-gnu)
set(CMAKE_C_COMPILER ${ZLV_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZLV_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${ZLV_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# qemu-user runs the programs, with the cross tool chain's libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/${ZLV_TRIPLE})
