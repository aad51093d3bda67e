// SPDX-License-Identifier: MIT
// What the conversions that write text share: decimal digits written from
// one table of digit pairs, and the one rule by which a text that does not
// fit its destination is cut. Numbers, dates and times all write their text
// through these.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/compiler.h"
#include "platform/short_copy.h"

namespace zlv {

// ---- Digits -----------------------------------------------------------------

// "00" "01" ... "99": the two digits of v at kDigitPairs[2 * v].
inline constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// kPowersOfTen[i] = 10^i for i = 0 to 19.
inline constexpr std::array<uint64_t, 20> kPowersOfTen = [] {
    std::array<uint64_t, 20> powers{};
    uint64_t p = 1;
    for (auto &power : powers) {
        power = p;
        p *= 10;
    }
    return powers;
}();

// Decimal digits of u, 1 to 20: the bit width times log10(2) is the count
// or one less. u | 1 has as many digits as u and is never 0.
inline uint32_t digitCount(uint64_t u) {
    u |= 1;
    uint32_t t = static_cast<uint32_t>(std::bit_width(u) * 1233) >> 12;
    return t - (u < kPowersOfTen[t]) + 1;
}

// The same for 32 bits, with one addition: for u of bit width w + 1 and d
// digits at 2^w, kDigitSteps[w] is d * 2^32, plus 2^32 - 10^d when 10^d,
// the one count the width can pass, lies within it; the carry into the
// high half adds that digit.
inline constexpr std::array<uint64_t, 32> kDigitSteps = [] {
    std::array<uint64_t, 32> steps{};
    for (uint32_t w = 0; w < 32; ++w) {
        size_t d = 1;
        while (d < 10 && kPowersOfTen[d] <= uint64_t{1} << w) ++d;
        const uint64_t next = kPowersOfTen[d];
        steps[w] = uint64_t{d} << 32 | (next < uint64_t{1} << (w + 1) ? (uint64_t{1} << 32) - next : 0);
    }
    return steps;
}();
inline uint32_t digitCount(uint32_t u) {
    u |= 1;
    return static_cast<uint32_t>((u + kDigitSteps[static_cast<size_t>(std::bit_width(u)) - 1]) >> 32);
}

// The two digits of v < 100 at `at`.
inline void writePair(char *at, uint32_t v) { std::memcpy(at, &kDigitPairs[2 * v], 2); }

// Exactly four or eight digits of v (below 10^4 or 10^8) at `at`; the halves
// are independent, so their divisions overlap.
inline void writeFour(char *at, uint32_t v) {
    writePair(at, v / 100);
    writePair(at + 2, v % 100);
}
inline void writeEight(char *at, uint32_t v) {
    writeFour(at, v / 10000);
    writeFour(at + 4, v % 10000);
}

// Writes the decimal digits of u, without leading zeros, ending just before
// end: blocks of eight, then of four, two and one. A 32-bit u is written
// with 32-bit arithmetic.
template <typename Unsigned>
ZLV_ALWAYS_INLINE void writeDigits(char *end, Unsigned u) {
    static_assert(std::is_same_v<Unsigned, uint32_t> || std::is_same_v<Unsigned, uint64_t>);
    if constexpr (sizeof u == 8) {
        while (u >= 100000000) {
            uint64_t high = u / 100000000;
            end -= 8;
            writeEight(end, static_cast<uint32_t>(u - high * 100000000));
            u = high;
        }
    } else if (u >= 100000000) {  // at most 10 digits
        uint32_t high = u / 100000000;
        end -= 8;
        writeEight(end, u - high * 100000000);
        u = high;
    }
    uint32_t v = static_cast<uint32_t>(u);
    if (v >= 10000) {
        end -= 4;
        writeFour(end, v % 10000);
        v /= 10000;
    }
    if (v >= 100) {
        end -= 2;
        writePair(end, v % 100);
        v /= 100;
    }
    if (v >= 10)
        writePair(end - 2, v);
    else
        end[-1] = static_cast<char>('0' + v);
}

// u in decimal with at least minDigits digits, zeros in front ("%0Nu"), at
// p; returns the end of the digits.
inline char *putDecimal(char *p, uint64_t u, uint32_t minDigits) {
    uint32_t count = digitCount(u);
    uint32_t zeros = count < minDigits ? minDigits - count : 0;
    std::memset(p, '0', zeros);
    p += zeros + count;
    writeDigits(p, u);
    return p;
}

// ---- The cut rule -------------------------------------------------------------

// Stores text of len characters at dst, a room of cap bytes, ended by a
// zero byte: the whole text when it fits with its terminator (len < cap),
// else its first cap - 1 characters; nothing at all when cap is 0. Says
// whether the whole text fitted. kMaxLen is the longest text the caller
// can have: the formatters' texts are short enough for copyShort.
template <uint32_t kMaxLen>
inline bool storeCutText(char *dst, uint32_t cap, const char *text, uint32_t len) {
    if (cap == 0) return false;
    bool fits = len < cap;
    uint32_t copied = fits ? len : cap - 1;
    copyShort<kMaxLen>(dst, text, copied);
    dst[copied] = 0;
    return fits;
}

}  // namespace zlv
