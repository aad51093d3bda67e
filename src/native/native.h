// SPDX-License-Identifier: MIT
// The escape-clause rewriter behind sb_zdbcNative.
#pragma once

#include <cstdint>

#include "platform/cpu.h"
#include "zlvsbase11.h"

namespace zlv {

// The rewrite that sb_zdbcNative runs: the state table walked with a
// precomputed row for every state and byte, and runs of bytes that a state
// copies into itself moved in blocks of 64, compared with the bytes that can
// stop them by the widest vectors the CPU has. Arguments and results as for
// sb_zdbcNative.
int32_t nativeRewrite(const char *text, char *buffer, uint64_t bufferSize, uint64_t *lengthOut);

#if defined(ZLV_REFERENCE_WALKS)
// nativeRewrite with the block compares of the given level (at most the
// CPU's: a higher level is taken as cpuLevel()), so that the tests can run
// every level the machine has. Every level gives the same results. Built
// with ZLV_REFERENCE_WALKS only, as the plain walk below.
int32_t nativeRewriteWith(CpuLevel level, const char *text, char *buffer, uint64_t bufferSize,
                          uint64_t *lengthOut);

// The same rewrite by the plain walk: for every byte the rows of the current
// state are tried one by one in table order. It gives the same status, the
// same bytes and the same length as nativeRewrite for every input; it is
// kept as the reference the fast walk is tested against and measured beside,
// and built only with ZLV_REFERENCE_WALKS (the tests and benchmarks), never
// into the shipped library.
int32_t nativeRewritePlain(const char *text, char *buffer, uint64_t bufferSize, uint64_t *lengthOut);
#endif

}  // namespace zlv
