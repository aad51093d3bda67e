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
// quotient x / 10^7, taken in a general register and put into its lane,
// whose multiplier is 0. The tests hold every place to std::to_chars.
//
// One byte permute then gathers the digits from the place the text begins
// (places - digits) on, a zero byte after them, and the text goes out with
// one masked store of the digits and the terminator, at out + sign after
// a "-" at out[0] (which the text overwrites when there is no sign). The
// store writes no byte past the terminator; its mask comes from the same
// table as the permute's indices, whose entries past the terminator have
// their top bit set (the permute reads only the low bits), so that one
// load of 64 entries gives both.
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
// fourth give zeros). Place 0 of an eight-digit block has 0, and its digit
// comes from a general register.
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

// The vectors of constants the writers use, read from memory rather than
// made from a register on every call.
struct alignas(64) Lanes {
    uint64_t lane[8];
};
constexpr Lanes kAsciiZero = {{'0', '0', '0', '0', '0', '0', '0', '0'}};
constexpr Lanes kTen = {{10, 10, 10, 10, 10, 10, 10, 10}};

// The permute's index of the byte that holds each place, with the
// terminator's place (a zero byte) after them and, past it, a zero byte
// with the top bit set: the bytes the store leaves alone. Entry k is place
// k; the writer loads 64 entries from its first place on, so the table
// runs that far past the last place.
constexpr uint8_t kPast = 0x80;
struct PlaceIndex {
    uint8_t of[128];
};

// 32 bits: the digits of the low eight places in the first byte of the
// lanes of one vector, the top two places in bytes 1 and 2 of lane 0, a
// zero in byte 3.
constexpr PlaceIndex kPlaces32 = [] {
    PlaceIndex index{};
    for (uint32_t k = 0; k < 128; ++k)
        index.of[k] = static_cast<uint8_t>(k < 2 ? k + 1 : k < 10 ? 8 * (k - 2) : k == 10 ? 3 : kPast | 3);
    return index;
}();

// 64 bits: in the first vector the digits of the last eight places (the
// first byte of its lanes) and of the top four (the second byte of lanes 0
// to 3), a zero in byte 2 of lane 0; in the second (indices from 64 on) the
// middle eight.
constexpr PlaceIndex kPlaces64 = [] {
    PlaceIndex index{};
    for (uint32_t k = 0; k < 128; ++k)
        index.of[k] = static_cast<uint8_t>(k < 4     ? 8 * k + 1
                                           : k < 12  ? 64 + 8 * (k - 4)
                                           : k < 20  ? 8 * (k - 12)
                                           : k == 20 ? 2
                                                     : kPast | 2);
    return index;
}();

// The digits of a block x as ASCII, each in the first byte of a lane, the
// first digit in lane 0: four digits of x < 10^4 with kFourPlaces; of eight
// (x < 10^8, kEightPlaces) all but the first, whose lane holds '0'.
ZLV_TARGET_AVX512 __m512i blockDigits(uint64_t x, const Multipliers &places) {
    const __m512i block = _mm512_set1_epi64(static_cast<long long>(x));
    const __m512i fractions =
        _mm512_madd52lo_epu64(_mm512_setzero_si512(), block, _mm512_load_si512(places.place));
    return _mm512_madd52hi_epu64(_mm512_load_si512(kAsciiZero.lane), fractions, _mm512_load_si512(kTen.lane));
}

// bytes ORed into lane 0 of digits ('0' | d is '0' + d for a digit d).
ZLV_TARGET_AVX512 __m512i withFirstLane(__m512i digits, uint64_t bytes) {
    return _mm512_or_si512(digits, _mm512_maskz_set1_epi64(1, static_cast<long long>(bytes)));
}

// The indices from a text's first place on, and the mask of the bytes the
// store writes: those of the digits and the terminator.
ZLV_TARGET_AVX512 __m512i placeIndex(const PlaceIndex &index, uint32_t first, __mmask64 &store) {
    const __m512i entries = _mm512_loadu_si512(index.of + first);
    store = _mm512_testn_epi8_mask(entries, _mm512_set1_epi8(static_cast<char>(kPast)));
    return entries;
}

ZLV_TARGET_AVX512 int32_t putInteger32Avx512(char *out, uint32_t magnitude, uint32_t sign, uint32_t length) {
    const uint32_t top = magnitude / 100000000;  // below 43
    const uint32_t low = magnitude - top * 100000000;
    uint16_t topDigits;
    std::memcpy(&topDigits, &kDigitPairs[2 * top], 2);
    const __m512i places =
        withFirstLane(blockDigits(low, kEightPlaces), low / 10000000 | uint64_t{topDigits} << 8);
    __mmask64 store;
    const __m512i index = placeIndex(kPlaces32, 10 - (length - sign), store);
    out[0] = '-';
    _mm512_mask_storeu_epi8(out + sign, store, _mm512_permutex2var_epi8(places, index, places));
    return ST_OK;
}

ZLV_TARGET_AVX512 int32_t putInteger64Avx512(char *out, uint64_t magnitude, uint32_t sign, uint32_t length) {
    const uint64_t top = magnitude / 10000000000000000;  // below 1845
    const uint64_t upper = magnitude / 100000000;
    const uint64_t low = magnitude - upper * 100000000, middle = upper - top * 100000000;
    const __m512i topPlaces = _mm512_maskz_slli_epi64(0xFF, blockDigits(top, kFourPlaces), 8);
    const __m512i lowPlaces =
        withFirstLane(_mm512_or_si512(blockDigits(low, kEightPlaces), topPlaces), low / 10000000);
    const __m512i middlePlaces = withFirstLane(blockDigits(middle, kEightPlaces), middle / 10000000);
    __mmask64 store;
    const __m512i index = placeIndex(kPlaces64, 20 - (length - sign), store);
    out[0] = '-';
    _mm512_mask_storeu_epi8(out + sign, store, _mm512_permutex2var_epi8(lowPlaces, index, middlePlaces));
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
