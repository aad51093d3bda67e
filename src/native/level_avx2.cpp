// SPDX-License-Identifier: MIT
// The AVX2 level of the rewriter: the block compares in 32-byte vectors, and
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

// Thirty-two bytes at a time, in aligned loads (see fast_walk.h).
struct Avx2Compares : ComparesOnly {
    static constexpr size_t kLoad = 32;
    // The bytes of v equal to one of Set's, as bits.
    template <ByteSet Set>
    ZLV_TARGET_AVX2 static uint64_t bits(__m256i v) {
        __m256i hit = _mm256_setzero_si256();
        for (int k = 0; k < Set.count; ++k)
            hit = _mm256_or_si256(
                hit,
                _mm256_cmpeq_epi8(v, _mm256_load_si256(static_cast<const __m256i *>(splat(Set.byte(k))))));
        return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hit)));
    }
    // Every vector is loaded once and compared with each set.
    template <ByteSet... Sets>
    ZLV_INLINE_UNCHECKED_READS ZLV_TARGET_AVX2 static std::array<uint64_t, sizeof...(Sets)> matches(
        const char *at, size_t from) {
        std::array<uint64_t, sizeof...(Sets)> bits{};
        for (size_t i = 0; i < kBlock; i += kLoad) {
            const __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i *>(at + i));
            // The zeros are compared once, for every set that holds the
            // terminator; behind the first from `from` on no vector is
            // loaded.
            const uint64_t zeros = Avx2Compares::bits<ByteSet::zero()>(v);
            size_t set = 0;
            ((bits[set++] |= (Avx2Compares::bits<Sets.withoutZero()>(v) | (Sets.has(0) ? zeros : 0)) << i),
             ...);
            if (i == 0 ? zeros >> from != 0 : zeros != 0) break;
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
