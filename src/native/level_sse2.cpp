// SPDX-License-Identifier: MIT
// The SSE2 level of the rewriter: the block compares in 16-byte vectors, and
// the fast walk built on them.
#include "platform/compiler.h"

#if ZLV_X86_VECTORS
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "native/fast_walk.h"

namespace zlv::native {
namespace {

// Sixteen bytes at a time.
struct Sse2Compares : ComparesOnly {
    template <ByteSet Set>
    ZLV_TARGET_SSE2 static uint64_t matches(const char *at) {
        uint64_t bits = 0;
        for (size_t i = 0; i < kBlock; i += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + i));
            __m128i hit = _mm_setzero_si128();
            for (int k = 0; k < Set.count; ++k)
                hit = _mm_or_si128(
                    hit,
                    _mm_cmpeq_epi8(block, _mm_load_si128(static_cast<const __m128i *>(splat(Set.byte(k))))));
            bits |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(hit))) << i;
        }
        return bits;
    }
};

}  // namespace

ZLV_TARGET_SSE2 WalkResult walkSse2(const char *text, char *buffer, uint64_t size) {
    return walkBlocks<Sse2Compares>(text, buffer, size);
}

}  // namespace zlv::native

#endif  // ZLV_X86_VECTORS
