# SPDX-License-Identifier: MIT
# Cross build for Windows x64 with Debian's MinGW-w64 tool chain, the posix
# thread model (std::thread); wine runs the programs. The C and C++ run-time
# libraries are linked in statically, so that the DLL and the programs need
# nothing beside them. (scripts/cross_deps.sh installs the tool chain and wine.)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZLV_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZLV_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZLV_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZLV_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZLV_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# fast_float's headers, from the build machine (see linux-gnu-cross.cmake).
set(ZLV_FAST_FLOAT_DIR /usr/include/fast_float CACHE PATH "Folder of fast_float.h")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
