// SPDX-License-Identifier: MIT
// What the benchmarks of long values share: a whole value read piece by
// piece through sb_zdbcConvert, and the same pieces made by a peer loop.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zlvsbase11.h"

namespace benchpieces {

// Every piece of src as target, into dst of cap bytes, each offset handed
// back; the last call's status, and the offset it left.
struct Read {
    int32_t status;
    int32_t offset;
};

inline Read readAll(const ValueRecord &src, int32_t target, void *dst, uint32_t cap) {
    Read r{ST_OK, 0};
    uint32_t length = 0;
    while ((r.status = sb_zdbcConvert(&src, target, dst, cap, &length, &r.offset, DATEFMT_YMD, '-',
                                      nullptr)) == ST_TRUNCATED) {
    }
    return r;
}

// The peer's pieces: units units of src at a time through move(dst, from,
// n) into dst, each ended by a zero unit.
template <typename SrcUnit, typename DstUnit, typename Move>
void peerPieces(const SrcUnit *src, size_t size, std::vector<DstUnit> &dst, size_t units, Move move) {
    for (size_t at = 0; at < size; at += units) {
        size_t n = std::min(units, size - at);
        move(dst.data(), src + at, n);
        dst[n] = 0;
        benchmark::DoNotOptimize(dst.data());
    }
}

}  // namespace benchpieces
