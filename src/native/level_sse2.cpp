// SPDX-License-Identifier: MIT
// The SSE2 level of the rewriter: the block compares in 16-byte vectors, and
// the fast walk built on them.
#include "platform/compiler.h"

#if ZLV_X86_VECTORS
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "native/fast_walk.h"

namespace zlv::native {
namespace {

// Sixteen bytes at a time, in aligned loads (see fast_walk.h).
struct Sse2Compares : ComparesOnly {
    static constexpr size_t kLoad = 16;
    // The bytes of v equal to one of Set's, as bits.
    template <ByteSet Set>
    ZLV_TARGET_SSE2 static uint64_t bits(__m128i v) {
        __m128i hit = _mm_setzero_si128();
        for (int k = 0; k < Set.count; ++k)
            hit = _mm_or_si128(
                hit, _mm_cmpeq_epi8(v, _mm_load_si128(static_cast<const __m128i *>(splat(Set.byte(k))))));
        return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(hit)));
    }
    // Every vector is loaded once and compared with each set.
    template <ByteSet... Sets>
    ZLV_INLINE_UNCHECKED_READS ZLV_TARGET_SSE2 static std::array<uint64_t, sizeof...(Sets)> matches(
        const char *at, size_t from) {
        std::array<uint64_t, sizeof...(Sets)> bits{};
        for (size_t i = 0; i < kBlock; i += kLoad) {
            const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i *>(at + i));
            // The zeros are compared once, for every set that holds the
            // terminator; behind the first from `from` on no vector is
            // loaded.
            const uint64_t zeros = Sse2Compares::bits<ByteSet::zero()>(v);
            size_t set = 0;
            ((bits[set++] |= (Sse2Compares::bits<Sets.withoutZero()>(v) | (Sets.has(0) ? zeros : 0)) << i),
             ...);
            if (i == 0 ? zeros >> from != 0 : zeros != 0) break;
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
