// SPDX-License-Identifier: MIT
// Piecewise retrieval of long narrow text and binary values in 4 KiB
// pieces, beside memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "zlvsbase11.h"

namespace {

constexpr uint32_t kPiece = 4096;

ValueRecord record(int32_t type, const void *bytes, uint32_t length) {
    ValueRecord r{};
    r.type = type;
    r.length = length;
    std::memcpy(r.data, &bytes, sizeof bytes);
    return r;
}

void BM_MemcpyPieces(benchmark::State &state) {
    size_t size = static_cast<size_t>(state.range(0));
    std::vector<char> src(size, 'x'), dst(kPiece);
    for (auto _ : state) {
        for (size_t at = 0; at < size; at += kPiece) {
            std::memcpy(dst.data(), src.data() + at, std::min<size_t>(kPiece, size - at));
            benchmark::DoNotOptimize(dst.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_NarrowTextPieces(benchmark::State &state) {
    size_t size = static_cast<size_t>(state.range(0));
    std::vector<char> text(size + 1, 'x');
    text[size] = 0;
    ValueRecord src = record(TYPE_LONGVARCHAR, text.data(), static_cast<uint32_t>(size + 1));
    std::vector<char> dst(kPiece);
    for (auto _ : state) {
        int32_t offset = 0, status;
        size_t delivered = 0;
        uint32_t length;
        while ((status = sb_zdbcConvert(&src, TYPE_CHAR, dst.data(), kPiece, &length, &offset, 2, '-',
                                        nullptr)) == ST_TRUNCATED)
            delivered += kPiece - 1;
        if (status != ST_OK || static_cast<size_t>(offset) != size) state.SkipWithError("wrong result");
        benchmark::DoNotOptimize(delivered);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_BinaryPieces(benchmark::State &state) {
    size_t size = static_cast<size_t>(state.range(0));
    std::vector<unsigned char> bytes(size, 0x5A);
    ValueRecord src = record(TYPE_LONGVARBINARY, bytes.data(), static_cast<uint32_t>(size));
    std::vector<unsigned char> dst(kPiece);
    for (auto _ : state) {
        int32_t offset = 0, status;
        uint32_t length;
        while ((status = sb_zdbcConvert(&src, TYPE_BINARY, dst.data(), kPiece, &length, &offset, 2, '-',
                                        nullptr)) == ST_TRUNCATED) {
        }
        if (status != ST_OK || static_cast<size_t>(offset) != size) state.SkipWithError("wrong result");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

constexpr int64_t kMiB = 1 << 20;
BENCHMARK(BM_MemcpyPieces)->Arg(kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NarrowTextPieces)->Arg(kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BinaryPieces)->Arg(kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMicrosecond);

}  // namespace
