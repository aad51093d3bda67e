// SPDX-License-Identifier: MIT
// The AVX2 level of the rewriter: the block compares in 32-byte vectors, and
// the fast walk built on them.
#include "platform/compiler.h"

#if ZLV_X86_VECTORS
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "native/fast_walk.h"

namespace zlv::native {
namespace {

// Thirty-two bytes at a time.
struct Avx2Compares : ComparesOnly {
    template <ByteSet Set>
    ZLV_TARGET_AVX2 static uint64_t matches(const char *at) {
        uint64_t bits = 0;
        for (size_t i = 0; i < kBlock; i += 32) {
            const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + i));
            __m256i hit = _mm256_setzero_si256();
            for (int k = 0; k < Set.count; ++k)
                hit = _mm256_or_si256(
                    hit, _mm256_cmpeq_epi8(
                             block, _mm256_load_si256(static_cast<const __m256i *>(splat(Set.byte(k))))));
            bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hit))) << i;
        }
        return bits;
    }
};

}  // namespace

ZLV_TARGET_AVX2 WalkResult walkAvx2(const char *text, char *buffer, uint64_t size) {
    return walkBlocks<Avx2Compares>(text, buffer, size);
}

}  // namespace zlv::native

#endif  // ZLV_X86_VECTORS
