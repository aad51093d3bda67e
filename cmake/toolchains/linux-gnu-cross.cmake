# SPDX-License-Identifier: MIT
# What the Linux cross tool chain files share: Debian's ${ZLV_TRIPLE}-gcc
# and -g++ (scripts/cross_deps.sh installs them), with the target's headers
# and libraries under /usr/${ZLV_TRIPLE}. Each file sets ZLV_TRIPLE, the
# processor and the emulator that runs the programs, then includes this one.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ZLV_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZLV_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${ZLV_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# fast_float is header-only and the same for every target; Debian installs
# it for the build machine alone, where this compiler does not look.
set(ZLV_FAST_FLOAT_DIR /usr/include/fast_float CACHE PATH "Folder of fast_float.h")
