// SPDX-License-Identifier: MIT
// The heap and the clock of the shipped library. Tests link their own
// version of this file (a heap that counts blocks and fails on demand, a
// clock that stands still).
#include <cstdlib>
#include <ctime>

#include "platform/platform.h"

namespace zlv {

void *plat_alloc(uint32_t size, void *, int32_t, int32_t, const char *, int32_t) {
    return std::malloc(size ? size : 1);
}

void plat_free(void *block, void *) { std::free(block); }

// time_t is a 64-bit integer (services.cpp holds it to that): no conversion.
int64_t plat_currentTime() { return std::time(nullptr); }

}  // namespace zlv
