// SPDX-License-Identifier: MIT
// The raw copy of a 4-byte integer into a buffer as a program that links the
// shipped shared library makes it: sb_zdbcConvert called through the PLT,
// beside an exported function of the same signature in a shared library of
// its own that only copies (exported_peer.cpp), called the same way, in the
// same run. Both check what they delivered.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "zlvsbase11.h"

extern "C" int32_t zlvBenchCopyFour(const ValueRecord *src, int32_t targetType, void *dst, uint32_t dstCap,
                                    uint32_t *lengthOut, int32_t *offsetInOut, int32_t dateFormat,
                                    char dateSep, void *memCtx);

namespace {

constexpr size_t kCalls = 4096;

struct Integers {
    std::vector<ValueRecord> records;
    uint64_t sum = 0;
};

Integers integers() {
    Integers n;
    std::mt19937 rng(17);
    for (size_t i = 0; i < kCalls; ++i) {
        ValueRecord r{};
        r.type = TYPE_INTEGER;
        uint32_t v = rng();
        std::memcpy(r.data, &v, 4);
        n.records.push_back(r);
        n.sum += v;
    }
    return n;
}

template <typename Call>
void rawCopies(benchmark::State &state, Call call) {
    const Integers n = integers();
    std::vector<uint32_t> out(kCalls);
    uint32_t length = 0;
    int32_t offset = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < kCalls; ++i) {
            int32_t status =
                call(&n.records[i], TYPE_INTEGER, &out[i], 4, &length, &offset, DATEFMT_YMD, '-', nullptr);
            benchmark::DoNotOptimize(status);
        }
        benchmark::ClobberMemory();
    }
    uint64_t sum = 0;
    for (uint32_t v : out) sum += v;
    if (sum != n.sum || length != 4 || offset != 0) state.SkipWithError("wrong bytes");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCalls));
}

// Each call is a direct call, which the linker sends through the PLT.
void BM_RawCopy_ZdbcExported(benchmark::State &s) {
    rawCopies(s, [](auto... arguments) { return sb_zdbcConvert(arguments...); });
}
void BM_RawCopy_ExportedPeer(benchmark::State &s) {
    rawCopies(s, [](auto... arguments) { return zlvBenchCopyFour(arguments...); });
}
BENCHMARK(BM_RawCopy_ZdbcExported)->Arg(4);
BENCHMARK(BM_RawCopy_ExportedPeer)->Arg(4);

}  // namespace
