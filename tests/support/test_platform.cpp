// SPDX-License-Identifier: MIT
// The heap and the clock of the tests: blocks are counted, allocations fail
// on demand, and the clock can be set.
#include "support/test_platform.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/platform.h"

namespace {

std::atomic<long> live{0};
std::atomic<long> count{0};
std::atomic<long> failAt{0};  // allocation number that fails; 0 = none
std::atomic<bool> failAll{false};
std::atomic<bool> fixedClock{false};
std::atomic<int64_t> clockValue{0};
std::atomic<long> mismatches{0};
std::atomic<int> fillByte{-1};
std::mutex lastMutex;
testplat::AllocationRecord last{};

// Each block carries the memCtx it was obtained with in a header in front of
// it, so that its release can be checked; the block itself ends exactly at
// its size, where the sanitizers watch.
constexpr size_t kHeader = 16;

}  // namespace

namespace testplat {

void reset() {
    count = 0;
    failAt = 0;
    failAll = false;
    fixedClock = false;
    fillByte = -1;
}

void fillNewBlocks(int byte) { fillByte = byte; }
void failAllocation(long n) { failAt = n == 0 ? 0 : count.load() + n; }
void failAllAllocations(bool on) { failAll = on; }
long liveBlocks() { return live.load(); }
long allocationCount() { return count.load(); }
void setClock(int64_t t) {
    clockValue = t;
    fixedClock = true;
}
void useRealClock() { fixedClock = false; }

AllocationRecord lastAllocation() {
    std::lock_guard<std::mutex> lock(lastMutex);
    return last;
}

long memCtxMismatches() { return mismatches.load(); }

}  // namespace testplat

namespace zlv {

void *plat_alloc(uint32_t size, void *memCtx, int32_t mode, int32_t reserved, const char *file,
                 int32_t line) {
    {
        std::lock_guard<std::mutex> lock(lastMutex);
        last = testplat::AllocationRecord{size, memCtx, mode, reserved, file, line};
    }
    long n = ++count;
    if (failAll || n == failAt) return nullptr;
    auto *raw = static_cast<unsigned char *>(std::malloc(kHeader + size));
    if (!raw) return nullptr;
    std::memcpy(raw, &memCtx, sizeof memCtx);
    if (int fill = fillByte.load(); fill >= 0) std::memset(raw + kHeader, fill, size);
    ++live;
    return raw + kHeader;
}

void plat_free(void *block, void *memCtx) {
    if (!block) return;
    unsigned char *raw = static_cast<unsigned char *>(block) - kHeader;
    void *obtainedWith;
    std::memcpy(&obtainedWith, raw, sizeof obtainedWith);
    if (obtainedWith != memCtx) ++mismatches;
    --live;
    std::free(raw);
}

int64_t plat_currentTime() {
    return fixedClock ? clockValue.load() : static_cast<int64_t>(std::time(nullptr));
}

}  // namespace zlv
