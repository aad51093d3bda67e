// SPDX-License-Identifier: MIT
// Large zero-filled mappings whose pages cost nothing until touched, for
// the tests of values longer than the piecewise offset can count: mmap on
// POSIX systems, VirtualAlloc on Windows.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace testutil {

// size bytes of zeros, read-only or writable; null when the system refuses.
inline void *mapZeroPages(size_t size, bool writable) {
#if defined(_WIN32)
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, writable ? PAGE_READWRITE : PAGE_READONLY);
#else
    void *p = mmap(nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
#endif
}

inline void unmapPages(void *pages, size_t size) {
#if defined(_WIN32)
    (void)size;
    VirtualFree(pages, 0, MEM_RELEASE);
#else
    munmap(pages, size);
#endif
}

}  // namespace testutil
