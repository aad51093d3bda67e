// SPDX-License-Identifier: MIT
// The writers of integer text for each level (number_format.h): the plain
// one everywhere, and at AVX-512 one in which no branch depends on the
// text's length, so that a column of values of every length costs what a
// column of values of one length does.
//
// The vector writer cuts the magnitude into blocks of at most eight digits
// (two for 32 bits: the top two digits and eight; three for 64: four, eight
// and eight) and lays the blocks' digits out in a fixed number of places,
// zeros in front: 10 places for 32 bits, 20 for 64. A digit takes a 64-bit
// lane of its own. For the digit of place j of a block x of k digits (j = 0
// the first),
//
//     digit = floor(10 * frac(x / 10^(k - j)))
//
// and the fraction comes from one 52-bit multiply: the low 52 bits of
// x * ceil(2^52 / 10^(k - j)) stand for it, a little above; the high bits
// of that times 10 are the digit. The excess is below x / 2^52 and, for
// x < 10^8, keeps every digit exact but the first of an eight-digit block,
// which the excess can push over (99999999 would give 0): that one is the
// high bits of x * ceil(2^52 / 10^7), the quotient floor(x / 10^7), whose
// excess stays far below the 10^-7 that separates it from the next. The
// tests hold every place to std::to_chars.
//
// One byte permute then gathers the digits from the place the text begins
// (places - digits) on, a zero byte after them, and the text goes out with
// one masked store of the digits and the terminator, at out + sign after
// a "-" at out[0] (which the text overwrites when there is no sign). The
// store writes no byte past the terminator; its mask comes from the same
// table as the permute's indices, whose entries past the terminator have
// their top bit set (the permute reads only the low bits).
#include "convert/number_format.h"
#include "platform/compiler.h"

#if ZLV_X86_VECTORS
#include <immintrin.h>
#endif

namespace zlv {
namespace {

#if ZLV_X86_VECTORS
// ceil(2^52 / d).
constexpr uint64_t fractionOf(uint64_t d) { return ((uint64_t{1} << 52) + d - 1) / d; }

// The multipliers of the places of a block of k digits: ceil(2^52 /
// 10^(k - j)) for place j, for k of eight and of four (the lanes past the
// fourth give zeros). Place 0 of an eight-digit block takes kFirstOfEight
// instead.
struct alignas(64) Multipliers {
    uint64_t place[8];
};
constexpr Multipliers multipliersOf(uint32_t k) {
    Multipliers m{};
    for (uint32_t j = 0; j < k; ++j) m.place[j] = fractionOf(kPowersOfTen[k - j]);
    return m;
}
constexpr Multipliers kEightPlaces = [] {
    Multipliers m = multipliersOf(8);
    m.place[0] = 0;
    return m;
}();
constexpr Multipliers kFourPlaces = multipliersOf(4);
constexpr uint64_t kFirstOfEight = fractionOf(10000000);

// The vectors of constants the writers use, read from memory rather than
// made from a register on every call.
struct alignas(64) Lanes {
    uint64_t lane[8];
};
constexpr Lanes kAsciiZero = {{'0', '0', '0', '0', '0', '0', '0', '0'}};
constexpr Lanes kTen = {{10, 10, 10, 10, 10, 10, 10, 10}};
constexpr Lanes kFirstLane = {{kFirstOfEight, 0, 0, 0, 0, 0, 0, 0}};

// The permute's index of the byte that holds each place, with the
// terminator's place (a zero byte) after them and, past it, a zero byte
// with the top bit set: the bytes the store leaves alone. Entry k is place
// k; the writer loads the entries from its first place on.
constexpr uint8_t kPast = 0x80;
struct PlaceIndex {
    uint8_t of[64];
};

// 32 bits: the digits of the low eight places in the first byte of the
// lanes of one vector, the top two places in bytes 1 and 2 of lane 0, a
// zero in byte 3.
constexpr PlaceIndex kPlaces32 = [] {
    PlaceIndex index{};
    for (uint32_t k = 0; k < 64; ++k)
        index.of[k] = static_cast<uint8_t>(k < 2 ? k + 1 : k < 10 ? 8 * (k - 2) : k == 10 ? 3 : kPast | 3);
    return index;
}();

// 64 bits: in the first vector the digits of the last eight places (the
// first byte of its lanes) and of the top four (the second byte of lanes 0
// to 3), a zero in byte 2 of lane 0; in the second (indices from 64 on) the
// middle eight.
constexpr PlaceIndex kPlaces64 = [] {
    PlaceIndex index{};
    for (uint32_t k = 0; k < 64; ++k)
        index.of[k] = static_cast<uint8_t>(k < 4     ? 8 * k + 1
                                           : k < 12  ? 64 + 8 * (k - 4)
                                           : k < 20  ? 8 * (k - 12)
                                           : k == 20 ? 2
                                                     : kPast | 2);
    return index;
}();

// The digits of a block x as ASCII, each in the first byte of a lane, the
// first digit in lane 0: eight digits of x < 10^8 with kEightPlaces, four
// of x < 10^4 with kFourPlaces.
ZLV_TARGET_AVX512 __m512i blockDigits(uint64_t x, const Multipliers &places) {
    const __m512i block = _mm512_set1_epi64(static_cast<long long>(x));
    const __m512i fractions =
        _mm512_madd52lo_epu64(_mm512_setzero_si512(), block, _mm512_load_si512(places.place));
    return _mm512_madd52hi_epu64(_mm512_load_si512(kAsciiZero.lane), fractions, _mm512_load_si512(kTen.lane));
}
ZLV_TARGET_AVX512 __m512i eightDigits(uint64_t x) {
    const __m512i block = _mm512_set1_epi64(static_cast<long long>(x));
    return _mm512_mask_madd52hi_epu64(blockDigits(x, kEightPlaces), 1, block,
                                      _mm512_load_si512(kFirstLane.lane));
}

// The indices from a text's first place on, and the mask of the bytes the
// store writes: those of the digits and the terminator. The vectors'
// bytes from byte kBytes on are zeros, and outside the mask.
template <uint32_t kBytes>
ZLV_TARGET_AVX512 __m512i placeIndex(const PlaceIndex &index, uint32_t first, __mmask64 &store) {
    constexpr __mmask64 kLoaded = (__mmask64{1} << kBytes) - 1;
    const __m512i entries = _mm512_maskz_loadu_epi8(kLoaded, index.of + first);
    store = _mm512_mask_testn_epi8_mask(kLoaded, entries, _mm512_set1_epi8(static_cast<char>(kPast)));
    return entries;
}

ZLV_TARGET_AVX512 int32_t putInteger32Avx512(char *out, uint32_t magnitude, uint32_t sign, uint32_t length) {
    const uint32_t top = magnitude / 100000000;  // below 43
    __m512i places = eightDigits(magnitude - top * 100000000);
    uint16_t topDigits;
    std::memcpy(&topDigits, &kDigitPairs[2 * top], 2);
    places = _mm512_or_si512(places, _mm512_maskz_set1_epi64(1, static_cast<long long>(topDigits) << 8));
    __mmask64 store;
    const __m512i index = placeIndex<16>(kPlaces32, 10 - (length - sign), store);
    out[0] = '-';
    _mm512_mask_storeu_epi8(out + sign, store, _mm512_maskz_permutexvar_epi8(~__mmask64{0}, index, places));
    return ST_OK;
}

ZLV_TARGET_AVX512 int32_t putInteger64Avx512(char *out, uint64_t magnitude, uint32_t sign, uint32_t length) {
    const uint64_t top = magnitude / 10000000000000000;  // below 1845
    const uint64_t upper = magnitude / 100000000;
    __m512i low = eightDigits(magnitude - upper * 100000000);
    const __m512i middle = eightDigits(upper - top * 100000000);
    low = _mm512_or_si512(low, _mm512_maskz_slli_epi64(0xFF, blockDigits(top, kFourPlaces), 8));
    __mmask64 store;
    const __m512i index = placeIndex<32>(kPlaces64, 20 - (length - sign), store);
    out[0] = '-';
    _mm512_mask_storeu_epi8(out + sign, store, _mm512_permutex2var_epi8(low, index, middle));
    return ST_OK;
}

constexpr IntegerWriter<uint32_t> kAvx512Writer32 = putInteger32Avx512;
constexpr IntegerWriter<uint64_t> kAvx512Writer64 = putInteger64Avx512;
#else
constexpr IntegerWriter<uint32_t> kAvx512Writer32 = nullptr;
constexpr IntegerWriter<uint64_t> kAvx512Writer64 = nullptr;
#endif

}  // namespace

namespace {

// The level's writer: its vector one (none off x86) or the plain one.
template <typename Magnitude>
IntegerWriter<Magnitude> writerAt(CpuLevel level, IntegerWriter<Magnitude> avx512) {
    const LevelEntries<IntegerWriter<Magnitude>> writers = {putIntegerPlain<Magnitude>, nullptr, nullptr,
                                                            avx512};
    return writers.at(level);
}

}  // namespace

template <>
IntegerWriter<uint32_t> integerWriterOf<uint32_t>(CpuLevel level) {
    return writerAt<uint32_t>(level, kAvx512Writer32);
}

template <>
IntegerWriter<uint64_t> integerWriterOf<uint64_t>(CpuLevel level) {
    return writerAt<uint64_t>(level, kAvx512Writer64);
}

}  // namespace zlv
