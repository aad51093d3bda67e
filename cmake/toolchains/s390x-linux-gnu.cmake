# SPDX-License-Identifier: MIT
# Cross build for s390x (big-endian) Linux with Debian's s390x-linux-gnu tool chain.
set(ZLV_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
# qemu-user runs the programs, with the cross tool chain's libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/${ZLV_TRIPLE})
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
