// SPDX-License-Identifier: MIT
// The hexadecimal digits of hex_text.h for each level.
//
// The plain writer looks each byte's two digits up in a table of 256 digit
// pairs. The vector forms split a block of source bytes into its high and
// low halves (nibbles), turn each half into its digit, and interleave the
// two so that a byte's high digit comes first; a block is 16 bytes (SSE2)
// or 32 (AVX2, AVX-512) of source and twice that of digits. A count that is
// not a whole number of blocks ends with one more block that overlaps the
// ones before and ends with the last byte, so that nothing is read or
// written past the count; counts shorter than a block take the plain path,
// at AVX-512 a block read and written through masks.
#include "convert/hex_text.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/compiler.h"

#if ZLV_X86_VECTORS
#include <immintrin.h>
#endif

namespace zlv {
namespace {

// ---- The plain writer -----------------------------------------------------------

// The two digits of byte b as one 16-bit value whose bytes in memory are the
// first digit then the second, so that a byte's digits are one two-byte
// store.
struct HexPairs {
    uint16_t pair[256];
};
constexpr HexPairs makeHexPairs() {
    constexpr char digits[] = "0123456789ABCDEF";
    HexPairs pairs{};
    for (int b = 0; b < 256; ++b) {
        uint16_t first = static_cast<unsigned char>(digits[b >> 4]);
        uint16_t second = static_cast<unsigned char>(digits[b & 0xF]);
        pairs.pair[b] = std::endian::native == std::endian::little
                            ? static_cast<uint16_t>(first | second << 8)
                            : static_cast<uint16_t>(first << 8 | second);
    }
    return pairs;
}
constexpr HexPairs kHexPairs = makeHexPairs();

// The digits of four bytes as eight characters in memory order, on a
// little-endian machine.
uint64_t fourPairs(const unsigned char *src) {
    return uint64_t{kHexPairs.pair[src[0]]} | uint64_t{kHexPairs.pair[src[1]]} << 16 |
           uint64_t{kHexPairs.pair[src[2]]} << 32 | uint64_t{kHexPairs.pair[src[3]]} << 48;
}

// On a little-endian machine eight bytes' digits go out as two eight-byte
// stores.
void hexDigitsPlain(char *dst, const unsigned char *src, size_t count) {
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= count; i += 8) {
            uint64_t first = fourPairs(src + i), second = fourPairs(src + i + 4);
            std::memcpy(dst + 2 * i, &first, sizeof first);
            std::memcpy(dst + 2 * i + 8, &second, sizeof second);
        }
    }
    for (; i < count; ++i) std::memcpy(dst + 2 * i, &kHexPairs.pair[src[i]], 2);
}

#if ZLV_X86_VECTORS
// ---- The body every vector level shares ---------------------------------------------
//
// V gives kBlock (source bytes a block), digits(dst, src), which writes the
// 2 * kBlock digits of a block, and tail(dst, src, count) for a count below
// kBlock.
template <class V>
ZLV_ALWAYS_INLINE void hexDigitsIn(char *dst, const unsigned char *src, size_t count) {
    constexpr size_t n = V::kBlock;
    if (count < n) return V::tail(dst, src, count);
    size_t i = 0;
    for (; i + n <= count; i += n) V::digits(dst + 2 * i, src + i);
    if (i < count) V::digits(dst + 2 * (count - n), src + count - n);
}

// ---- SSE2: 16 bytes a block, without a byte shuffle -------------------------------------
//
// A half's digit is '0' + half, and 7 more ('A' - '9' - 1) above 9.

struct Sse2Hex {
    static constexpr size_t kBlock = 16;

    ZLV_TARGET_SSE2 static __m128i digitOf(__m128i halves) {
        const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(halves, _mm_set1_epi8(9)), _mm_set1_epi8(7));
        return _mm_add_epi8(_mm_add_epi8(halves, _mm_set1_epi8('0')), letters);
    }
    ZLV_TARGET_SSE2 static void digits(char *dst, const unsigned char *src) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
        const __m128i low = _mm_set1_epi8(0x0F);
        const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), low);
        const __m128i first = digitOf(high), second = digitOf(_mm_and_si128(bytes, low));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_unpacklo_epi8(first, second));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 16), _mm_unpackhi_epi8(first, second));
    }
    static void tail(char *dst, const unsigned char *src, size_t count) { hexDigitsPlain(dst, src, count); }
};

// ---- AVX2: 32 bytes a block, the digits looked up by a byte shuffle -----------------------
//
// The shuffle and the interleave work within each 128-bit half, so the
// interleaved digits come as bytes 0-7 and 16-23, then 8-15 and 24-31; a
// permute of the halves puts them in order.

struct Avx2Hex {
    static constexpr size_t kBlock = 32;

    ZLV_TARGET_AVX2 static void digits(char *dst, const unsigned char *src) {
        const __m256i table =
            _mm256_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F',
                             '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src));
        const __m256i low = _mm256_set1_epi8(0x0F);
        const __m256i first = _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), low));
        const __m256i second = _mm256_shuffle_epi8(table, _mm256_and_si256(bytes, low));
        const __m256i a = _mm256_unpacklo_epi8(first, second), b = _mm256_unpackhi_epi8(first, second);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), _mm256_permute2x128_si256(a, b, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + 32), _mm256_permute2x128_si256(a, b, 0x31));
    }
    static void tail(char *dst, const unsigned char *src, size_t count) { hexDigitsPlain(dst, src, count); }
};

// ---- AVX-512: 32 bytes a block, each widened to the 16 bits of its digits -------------------
//
// A byte b widened to a 16-bit lane becomes b >> 4 in the lane's low byte
// and b & 15 in its high byte (the low byte comes first in memory), and one
// byte shuffle turns those halves into digits. A short count goes through
// the same steps with a masked load and a masked store.

// The 16 digits in each 128-bit lane, as the byte shuffle looks them up.
struct alignas(64) LaneDigits {
    char digit[64];
};
constexpr LaneDigits kDigitsPerLane = [] {
    LaneDigits digits{};
    for (size_t i = 0; i < 64; ++i) digits.digit[i] = "0123456789ABCDEF"[i % 16];
    return digits;
}();

struct Avx512Hex {
    static constexpr size_t kBlock = 32;

    ZLV_TARGET_AVX512 static __m512i digitsOf(__m256i bytes) {
        const __m512i table = _mm512_load_si512(kDigitsPerLane.digit);
        const __m512i lanes = _mm512_cvtepu8_epi16(bytes);
        // high half, or low half moved up and kept to its four bits
        const __m512i halves = _mm512_ternarylogic_epi64(
            _mm512_srli_epi16(lanes, 4), _mm512_slli_epi16(lanes, 8), _mm512_set1_epi16(0x0F00), 0xF8);
        return _mm512_shuffle_epi8(table, halves);
    }
    ZLV_TARGET_AVX512 static void digits(char *dst, const unsigned char *src) {
        _mm512_storeu_si512(dst, digitsOf(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(src))));
    }
    ZLV_TARGET_AVX512 static void tail(char *dst, const unsigned char *src, size_t count) {
        const __mmask32 bytes = _bzhi_u32(~0u, static_cast<unsigned>(count));
        const __mmask64 chars = (__mmask64{1} << (2 * count)) - 1;  // count is below 32
        _mm512_mask_storeu_epi8(dst, chars, digitsOf(_mm256_maskz_loadu_epi8(bytes, src)));
    }
};

// Each level's writer, compiled for that level.
ZLV_TARGET_SSE2 void hexDigitsSse2(char *d, const unsigned char *s, size_t n) {
    hexDigitsIn<Sse2Hex>(d, s, n);
}
ZLV_TARGET_AVX2 void hexDigitsAvx2(char *d, const unsigned char *s, size_t n) {
    hexDigitsIn<Avx2Hex>(d, s, n);
}
ZLV_TARGET_AVX512 void hexDigitsAvx512(char *d, const unsigned char *s, size_t n) {
    hexDigitsIn<Avx512Hex>(d, s, n);
}
#endif

}  // namespace

HexDigitsWriter hexDigitsOf(CpuLevel level) {
#if ZLV_X86_VECTORS
    static constexpr LevelEntries<HexDigitsWriter> kWriters = {hexDigitsPlain, hexDigitsSse2, hexDigitsAvx2,
                                                               hexDigitsAvx512};
#else
    static constexpr LevelEntries<HexDigitsWriter> kWriters = {hexDigitsPlain};
#endif
    return kWriters.at(level);
}

}  // namespace zlv
