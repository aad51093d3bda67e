// SPDX-License-Identifier: MIT
// The escape-clause rewriter behind sb_zdbcNative.
#pragma once

#include <cstdint>

#include "zlvsbase11.h"

namespace zlv {

// The rewrite that sb_zdbcNative runs: the state table walked with a
// precomputed row for every state and byte, and runs of bytes that a state
// copies into itself moved in blocks of 64, compared with the bytes that can
// stop them by the widest vectors the CPU has. Arguments and results as for
// sb_zdbcNative.
int32_t nativeRewrite(const char *text, char *buffer, uint64_t bufferSize, uint64_t *lengthOut);

}  // namespace zlv
