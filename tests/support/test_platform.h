// SPDX-License-Identifier: MIT
// Controls of the test platform that the tests link in place of the shipped
// heap and clock. Every control is thread-safe.
#pragma once

#include <cstdint>

namespace testplat {

// Back to a working heap and the real clock; counters to zero.
void reset();

// The n-th allocation from now fails (1 = the next one); 0 = none fails.
void failAllocation(long n);
// Every allocation fails while on.
void failAllAllocations(bool on);

// Every new block starts filled with this byte (0 to 255), as a block that
// held other data before would; -1 (the default) leaves it as malloc gives it.
void fillNewBlocks(int byte);

// Blocks obtained and not yet released.
long liveBlocks();
// Allocations asked for since the last reset (failed ones included).
long allocationCount();

// What the last allocation asked for.
struct AllocationRecord {
    uint32_t size;
    void *memCtx;
    int32_t mode;
    int32_t reserved;
    const char *file;
    int32_t line;
};
AllocationRecord lastAllocation();

// Releases whose memCtx differed from the one the block was obtained with.
long memCtxMismatches();

// The clock stands at t (seconds since 1970 UTC) until useRealClock().
void setClock(int64_t t);
void useRealClock();

}  // namespace testplat
