// The heap and the clock of the tests: blocks are counted, allocations fail
// on demand, and the clock can be set.
#include "support/test_platform.h"

#include <atomic>
#include <cstdlib>
#include <ctime>

#include "platform/platform.h"

namespace {

std::atomic<long> live{0};
std::atomic<long> count{0};
std::atomic<long> failAt{0};  // allocation number that fails; 0 = none
std::atomic<bool> failAll{false};
std::atomic<bool> fixedClock{false};
std::atomic<int64_t> clockValue{0};

}  // namespace

namespace testplat {

void reset() {
    count = 0;
    failAt = 0;
    failAll = false;
    fixedClock = false;
}

void failAllocation(long n) { failAt = n == 0 ? 0 : count.load() + n; }
void failAllAllocations(bool on) { failAll = on; }
long liveBlocks() { return live.load(); }
long allocationCount() { return count.load(); }
void setClock(int64_t t) {
    clockValue = t;
    fixedClock = true;
}
void useRealClock() { fixedClock = false; }

}  // namespace testplat

namespace zlv {

void *plat_alloc(uint32_t size, void *, int32_t, int32_t, const char *, int32_t) {
    long n = ++count;
    if (failAll || n == failAt) return nullptr;
    void *block = std::malloc(size ? size : 1);
    if (block) ++live;
    return block;
}

void plat_free(void *block, void *) {
    if (!block) return;
    --live;
    std::free(block);
}

int64_t plat_currentTime() {
    return fixedClock ? clockValue.load() : static_cast<int64_t>(std::time(nullptr));
}

}  // namespace zlv
