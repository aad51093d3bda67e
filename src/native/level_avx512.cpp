// SPDX-License-Identifier: MIT
// The AVX-512 level of the rewriter: the block compares in one 64-byte
// vector, the class tables looked up by byte permutes, masked moves, and the
// fast walk built on them.
#include "platform/compiler.h"

#if ZLV_X86_VECTORS
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "native/fast_walk.h"

namespace zlv::native {
namespace {

// A whole block at a time.
struct Avx512Compares {
    static constexpr bool kLooksUp = true;  // classifies by the class tables where a state has them
    static constexpr bool kScansFirst = false;
    template <ByteSet Set>
    ZLV_TARGET_AVX512 static uint64_t matches(const char *at) {
        const __m512i block = _mm512_loadu_si512(at);
        uint64_t bits = 0;
        for (int k = 0; k < Set.count; ++k)
            bits |= _mm512_cmpeq_epi8_mask(block, _mm512_load_si512(splat(Set.byte(k))));
        return bits;
    }
    // The classes of the 64 bytes from at in the table t (128 entries).
    ZLV_TARGET_AVX512 static __m512i classes(const char *at, const uint8_t *t) {
        const __m512i block = _mm512_loadu_si512(at);
        return _mm512_permutex2var_epi8(_mm512_load_si512(t), block, _mm512_load_si512(t + 64));
    }
    // The stops of state S by its class tables, which need the two bytes
    // after the block too. A block where no byte stops the run or opens a
    // condition (blanks, most words) has none, whatever follows: the bytes
    // after it are looked up only when some byte does.
    template <int S>
    ZLV_TARGET_AVX512 static uint64_t stops(const char *at) {
        constexpr const ClassTables &t = kClassTables.state[S];
        static_assert(t.usable);
        const __m512i block = _mm512_loadu_si512(at);
        __m512i hit =
            _mm512_maskz_permutex2var_epi8(~_mm512_movepi8_mask(block), _mm512_load_si512(t.at[0].data()),
                                           block, _mm512_load_si512(t.at[0].data() + 64));
        if (_mm512_test_epi8_mask(hit, hit) == 0) return 0;
        if constexpr (t.ahead == 1)
            hit = _mm512_and_si512(hit, classes(at + 1, t.at[1].data()));
        else if constexpr (t.ahead == 2)
            hit = _mm512_ternarylogic_epi32(hit, classes(at + 1, t.at[1].data()),
                                            classes(at + 2, t.at[2].data()),
                                            0x80);  // a & b & c
        return _mm512_test_epi8_mask(hit, hit);
    }
    // Copies n bytes, at most a block, reading and writing no other byte.
    ZLV_TARGET_AVX512 static void move(char *dst, const char *src, size_t n) {
        if (n == kBlock) {
            _mm512_storeu_si512(dst, _mm512_loadu_si512(src));
        } else {
            const __mmask64 bytes = (uint64_t{1} << n) - 1;  // n is below 64 here
            _mm512_mask_storeu_epi8(dst, bytes, _mm512_maskz_loadu_epi8(bytes, src));
        }
    }
};

}  // namespace

ZLV_TARGET_AVX512 WalkResult walkAvx512(const char *text, char *buffer, uint64_t size) {
    return walkBlocks<Avx512Compares>(text, buffer, size);
}

}  // namespace zlv::native

#endif  // ZLV_X86_VECTORS
