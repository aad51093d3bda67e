// SPDX-License-Identifier: MIT
// The AVX-512 level of the rewriter: the block compares in one 64-byte
// vector, the class tables looked up by byte permutes, masked moves, and the
// fast walk built on them.
#include "platform/compiler.h"

#if ZLV_X86_VECTORS
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "native/fast_walk.h"

namespace zlv::native {
namespace {

// The byte permutes that take byte i + 1 and byte i + 2 of a vector to byte
// i, and the first byte of a second vector to the places past the end.
struct Shifts {
    alignas(64) std::array<uint8_t, kBlock> by1{}, by2{};
};

constexpr Shifts makeShifts() {
    Shifts shifts;
    for (size_t i = 0; i < kBlock; ++i) {
        shifts.by1[i] = static_cast<uint8_t>(i + 1 < kBlock ? i + 1 : kBlock);
        shifts.by2[i] = static_cast<uint8_t>(i + 2 < kBlock ? i + 2 : kBlock);
    }
    return shifts;
}

inline constexpr Shifts kShifts = makeShifts();

// A whole block at a time, in one load (see fast_walk.h).
struct Avx512Compares {
    static constexpr bool kHoldsSplats = true;
    static constexpr bool kFromTheRun = true;
    static constexpr bool kLooksUp = true;  // classifies by the class tables where a state has them
    static constexpr bool kScansFirst = false;
    static constexpr size_t kLoad = 64;
    // The bytes of block equal to one of Set's, as bits.
    template <ByteSet Set>
    ZLV_TARGET_AVX512 static uint64_t bits(__m512i block) {
        uint64_t bits = 0;
        for (int k = 0; k < Set.count; ++k)
            bits |= _mm512_cmpeq_epi8_mask(block, _mm512_load_si512(splat(Set.byte(k))));
        return bits;
    }
    template <ByteSet... Sets>
    ZLV_INLINE_UNCHECKED_READS ZLV_TARGET_AVX512 static std::array<uint64_t, sizeof...(Sets)> matches(
        const char *at, size_t) {
        const __m512i block = _mm512_loadu_si512(at);
        return {bits<Sets>(block)...};
    }
    // The classes of the 64 bytes of block in the table t (128 entries).
    ZLV_TARGET_AVX512 static __m512i classes(__m512i block, const uint8_t *t) {
        return _mm512_permutex2var_epi8(_mm512_load_si512(t), block, _mm512_load_si512(t + 64));
    }
    // The classes of the bytes `by` places on from each, as shift says, and
    // every class in the places whose bytes lie in the next block.
    ZLV_TARGET_AVX512 static __m512i classesOn(__m512i block, const uint8_t *t, const uint8_t *shift) {
        return _mm512_permutex2var_epi8(classes(block, t), _mm512_load_si512(shift), _mm512_set1_epi8(-1));
    }
    // The stops of state S by its class tables, which need the one or two
    // bytes after each place. They are read where they lie in the block's
    // page, which holds a byte of the statement and can so be read; in the
    // last block of a page they are the next page's, and there every class
    // of them is taken (the walk then looks at the bytes themselves). A
    // block where no byte stops the run or opens a condition (blanks, most
    // words) has none, whatever follows: the classes of the bytes after are
    // looked up only when some byte does.
    template <int S>
    ZLV_INLINE_UNCHECKED_READS ZLV_TARGET_AVX512 static uint64_t stops(const char *at) {
        constexpr const ClassTables &t = kClassTables.state[S];
        static_assert(t.usable);
        const __m512i block = _mm512_loadu_si512(at);
        __m512i hit =
            _mm512_maskz_permutex2var_epi8(~_mm512_movepi8_mask(block), _mm512_load_si512(t.at[0].data()),
                                           block, _mm512_load_si512(t.at[0].data() + 64));
        if (_mm512_test_epi8_mask(hit, hit) == 0) return 0;
        const bool pageGoesOn = (reinterpret_cast<uintptr_t>(at) & (kPageUnit - 1)) <= kPageUnit - kBlock - 2;
        if constexpr (t.ahead == 1) {
            hit = _mm512_and_si512(hit, pageGoesOn ? classes(_mm512_loadu_si512(at + 1), t.at[1].data())
                                                   : classesOn(block, t.at[1].data(), kShifts.by1.data()));
        } else if constexpr (t.ahead == 2) {
            const __m512i next = pageGoesOn ? classes(_mm512_loadu_si512(at + 1), t.at[1].data())
                                            : classesOn(block, t.at[1].data(), kShifts.by1.data());
            const __m512i after = pageGoesOn ? classes(_mm512_loadu_si512(at + 2), t.at[2].data())
                                             : classesOn(block, t.at[2].data(), kShifts.by2.data());
            hit = _mm512_ternarylogic_epi32(hit, next, after, 0x80);  // a & b & c
        }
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
