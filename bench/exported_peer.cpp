// SPDX-License-Identifier: MIT
// The peer of the raw copy through the shipped library (exported_calls.cpp):
// one exported function of sb_zdbcConvert's signature in a shared library of
// its own, built with the library's flags, that only copies a 4-byte value
// into the caller's buffer and hands back what the raw copy hands back (the
// length, and a negative offset as 0): no dispatch, no checks.
#include <cstring>

#include "zlvsbase11.h"

extern "C" __attribute__((visibility("default"))) int32_t zlvBenchCopyFour(const ValueRecord *src, int32_t,
                                                                           void *dst, uint32_t,
                                                                           uint32_t *lengthOut,
                                                                           int32_t *offsetInOut, int32_t,
                                                                           char, void *) {
    std::memcpy(dst, src->data, 4);
    if (lengthOut) *lengthOut = 4;
    if (offsetInOut && *offsetInOut < 0) *offsetInOut = 0;
    return ST_OK;
}
