# SPDX-License-Identifier: MIT
# Cross build for aarch64 Linux with Debian's aarch64-linux-gnu tool chain.
set(ZLV_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
# qemu-user runs the programs, with the cross tool chain's libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${ZLV_TRIPLE})
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
