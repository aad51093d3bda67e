// SPDX-License-Identifier: MIT
// A decimal w x 10^q (w of up to 19 digits) rounded to the nearest double
// by one 64 x 128-bit multiplication with a truncated power of five, for
// the powers where that is cheaper than the general reader. The answer is
// given only when the product's error bound proves the rounding; when the
// true value may lie too near a halfway point the caller's general reader
// decides.
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/compiler.h"
#include "scan/number_text.h"

namespace zlv {

namespace {

// ---- Powers of five ---------------------------------------------------------
//
// For each q in kMinPower..kMaxPower: T (hi:lo, 2^127 <= T < 2^128) and e
// with T x 2^e <= 5^q < (T + 1) x 2^e. T is 5^q itself, shifted, where 5^q
// fits 128 bits (0 <= q <= 55: exact); the top 128 bits of 5^q for larger q;
// and floor(2^k / 5^-q) for negative q, k = 127 + bit length of 5^-q.
// Computed at compile time from the integers themselves.
constexpr int kMinPower = -80;
constexpr int kMaxPower = 80;

struct PowerOfFive {
    uint64_t hi, lo;
    int32_t exp2;
    bool exact;
};

// Unsigned integers of up to 384 bits, for building the table.
struct Big {
    static constexpr int kLimbs = 12;
    uint32_t limb[kLimbs] = {};

    constexpr void mulSmall(uint32_t factor) {
        uint64_t carry = 0;
        for (uint32_t &l : limb) {
            uint64_t v = uint64_t{l} * factor + carry;
            l = static_cast<uint32_t>(v);
            carry = v >> 32;
        }
    }
    constexpr int bitLength() const {
        for (int i = kLimbs - 1; i >= 0; --i)
            if (limb[i]) return i * 32 + static_cast<int>(std::bit_width(limb[i]));
        return 0;
    }
    constexpr bool bit(int i) const { return (limb[i / 32] >> (i % 32)) & 1; }
    constexpr void shiftLeftOne(bool low) {
        for (int i = kLimbs - 1; i > 0; --i) limb[i] = limb[i] << 1 | limb[i - 1] >> 31;
        limb[0] = limb[0] << 1 | (low ? 1 : 0);
    }
    constexpr bool atLeast(const Big &other) const {
        for (int i = kLimbs - 1; i >= 0; --i)
            if (limb[i] != other.limb[i]) return limb[i] > other.limb[i];
        return true;
    }
    constexpr void subtract(const Big &other) {
        int64_t borrow = 0;
        for (int i = 0; i < kLimbs; ++i) {
            int64_t v = int64_t{limb[i]} - other.limb[i] - borrow;
            borrow = v < 0;
            limb[i] = static_cast<uint32_t>(v + (borrow ? int64_t{1} << 32 : 0));
        }
    }
};

constexpr PowerOfFive powerOfFive(int q) {
    Big five;
    five.limb[0] = 1;
    for (int i = 0; i < (q < 0 ? -q : q); ++i) five.mulSmall(5);
    int b = five.bitLength();
    uint64_t hi = 0, lo = 0;
    auto push = [&hi, &lo](bool bit) {
        hi = hi << 1 | lo >> 63;
        lo = lo << 1 | (bit ? 1 : 0);
    };
    if (q >= 0) {
        // The top 128 bits of 5^q, zeros below it where it is shorter.
        for (int i = b - 1; i >= b - 128; --i) push(i >= 0 && five.bit(i));
        return {hi, lo, b - 128, b <= 128};
    }
    // floor(2^(127 + b) / 5^-q) by long division; the quotient has 128 bits.
    Big rem;
    for (int i = 127 + b; i >= 0; --i) {
        rem.shiftLeftOne(i == 127 + b);
        bool bit = rem.atLeast(five);
        if (bit) rem.subtract(five);
        push(bit);
    }
    return {hi, lo, -(127 + b), false};
}

struct PowerTable {
    PowerOfFive entry[kMaxPower - kMinPower + 1];
};

constexpr PowerTable makePowerTable() {
    PowerTable t{};
    for (int q = kMinPower; q <= kMaxPower; ++q) t.entry[q - kMinPower] = powerOfFive(q);
    return t;
}

constexpr PowerTable kPowers = makePowerTable();
static_assert(kPowers.entry[0 - kMinPower].hi == uint64_t{1} << 63 && kPowers.entry[0 - kMinPower].lo == 0);
static_assert(kPowers.entry[1 - kMinPower].hi == uint64_t{5} << 61 && kPowers.entry[1 - kMinPower].exact);
static_assert(kPowers.entry[55 - kMinPower].exact && !kPowers.entry[56 - kMinPower].exact);
// 1/5 = 0.0011 0011 ... in binary: T = 0xCCCC...CCCC, 2^-130.
static_assert(kPowers.entry[-1 - kMinPower].hi == 0xCCCCCCCCCCCCCCCC &&
              kPowers.entry[-1 - kMinPower].lo == 0xCCCCCCCCCCCCCCCC &&
              kPowers.entry[-1 - kMinPower].exp2 == -130);

}  // namespace

bool decimalToDouble(uint64_t w, int32_t q, bool negative, double &value) {
    if (w == 0 || q < kMinPower || q > kMaxPower) return false;
    const PowerOfFive &t = kPowers.entry[q - kMinPower];
    int lz = std::countl_zero(w);
    uint64_t wn = w << lz;

    // P = wn x T, 192 bits in p2:p1:p0, 2^190 <= P < 2^192. The value is
    // P x 2^(exp2 + q - lz), with T's error making the true P lie in
    // [P, P + 2^64) unless T is exact.
    const Product128 low = multiplyFull64(wn, t.lo);
    const Product128 high = multiplyFull64(wn, t.hi);
    uint64_t p0 = low.lo;
    uint64_t p1 = low.hi + high.lo;
    uint64_t p2 = high.hi + (p1 < low.hi);

    // The 53 bits from the top one are the mantissa; below them lie
    // tailBits bits, of which the top ones are in p2.
    int shift = p2 >> 63 ? 11 : 10;
    int tailBits = 128 + shift;
    uint64_t mantissa = p2 >> shift;
    uint64_t tailTop = p2 & ((uint64_t{1} << shift) - 1);
    uint64_t halfTop = uint64_t{1} << (shift - 1);

    bool up;
    if (tailTop != halfTop || p1 != 0 || p0 != 0) {
        bool aboveHalf = tailTop > halfTop || (tailTop == halfTop && (p1 | p0) != 0);
        if (aboveHalf) {
            // Also when the true P carries into the mantissa: it then rounds
            // down to the same mantissa + 1.
            up = true;
        } else if (t.exact || tailTop + 1 < halfTop || (tailTop + 1 == halfTop && p1 < UINT64_MAX - 1)) {
            // Below half by more than the error bound: tail + 2^64 <= half.
            up = false;
        } else {
            return false;
        }
    } else if (t.exact) {
        up = mantissa & 1;  // an exact tie: to even
    } else {
        return false;
    }

    mantissa += up;
    if (mantissa == uint64_t{1} << 53) {
        mantissa >>= 1;
        ++tailBits;
    }
    int biased = tailBits + t.exp2 + q - lz + 52 + 1023;
    if (biased < 1 || biased > 2046) return false;  // not a normal double
    uint64_t bits = static_cast<uint64_t>(biased) << 52 | (mantissa & ((uint64_t{1} << 52) - 1)) |
                    (negative ? uint64_t{1} << 63 : 0);
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

}  // namespace zlv
