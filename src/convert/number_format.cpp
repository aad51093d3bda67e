// SPDX-License-Identifier: MIT
// Integer and floating-point text.
//
// Floating-point values are rounded to 7 or 15 significant digits with one
// 64 by 128-bit multiplication by a power of ten from a table, which gives
// the digits and at least 64 correct bits of the part below them. Only
// when those bits lie within a hair of one half (a tie, or a value too close
// to one to tell) does the rounding go to the exact path, which does it
// in integer arithmetic of up to 1280 bits; it is also the path of anything
// the fast one does not expect. Neither path looks at the locale.
#include "convert/number_format.h"

#include <array>
#include <bit>
#include <cstring>

#include "convert/text_output.h"
#include "platform/compiler.h"
#include "zlvsbase11.h"

namespace zlv {
namespace {

// ---- Powers of ten ----------------------------------------------------------
//
// Entry q - kMinPower holds 10^q as hi * 2^64 + lo times 2^exp2, with the
// top bit of hi set. The 128 bits are the leading bits of 10^q, truncated, so
// an entry never exceeds 10^q and falls short of it by less than 2^-126 of
// its value. The fast path asks for 10^(P-1-k), k the value's decimal
// exponent: q runs over every scale a double needs at 15 digits (k from
// -324 to 308) and a real at 7 (k from -45 to 38). At 7 digits it would
// fall short for doubles from 1E+307 on (k of 307 and 308), which
// formatReal never sees; a scale outside the table sends a value to the
// exact path.
//
// The entries are made at compile time from 1 by repeated multiplication and
// division by ten in 256-bit arithmetic, truncating at each step; 340 steps
// lose less than 2^-246 of the value, far below the 128 bits kept.

constexpr int kMinPower = -300;
constexpr int kMaxPower = 345;

struct PowerOfTen {
    uint64_t hi;
    uint64_t lo;
    int32_t exp2;
};

// A wide number: w[4] is the most significant limb.
struct Wide {
    uint64_t w[5];
};

constexpr int bitLength(const Wide &v) {
    for (int i = 4; i >= 0; --i)
        if (v.w[i]) return 64 * i + static_cast<int>(std::bit_width(v.w[i]));
    return 0;
}

constexpr void shiftRight(Wide &v, int bits) {
    for (; bits >= 64; bits -= 64) {
        for (int i = 0; i < 4; ++i) v.w[i] = v.w[i + 1];
        v.w[4] = 0;
    }
    if (bits == 0) return;
    for (int i = 0; i < 4; ++i) v.w[i] = (v.w[i] >> bits) | (v.w[i + 1] << (64 - bits));
    v.w[4] >>= bits;
}

// Brings v (with its power of two exp2) to exactly 256 significant bits.
constexpr void normalize(Wide &v, int &exp2) {
    int excess = bitLength(v) - 256;
    shiftRight(v, excess);
    exp2 += excess;
}

constexpr void multiplyByTen(Wide &v) {
    uint64_t carry = 0;
    for (auto &limb : v.w) {
        const Product128 product = multiplyFull64(limb, 10);
        limb = product.lo + carry;
        carry = product.hi + (limb < carry);
    }
}

constexpr void divideByTen(Wide &v) {
    // Long division in 32-bit digits: the remainder (below 10) and the next
    // digit always fit 64 bits.
    uint64_t remainder = 0;
    for (int i = 4; i >= 0; --i) {
        const uint64_t high = remainder << 32 | v.w[i] >> 32;
        const uint64_t low = (high % 10) << 32 | (v.w[i] & 0xFFFFFFFF);
        v.w[i] = (high / 10) << 32 | low / 10;
        remainder = low % 10;
    }
}

constexpr PowerOfTen leadingBits(const Wide &v, int exp2) { return {v.w[3], v.w[2], exp2 + 128}; }

constexpr auto kPowers = [] {
    std::array<PowerOfTen, kMaxPower - kMinPower + 1> table{};
    const Wide one{{0, 0, 0, uint64_t{1} << 63, 0}};  // 2^255 * 2^-255
    Wide up = one;
    int upExp = -255;
    table[-kMinPower] = leadingBits(up, upExp);
    for (int q = 1; q <= kMaxPower; ++q) {
        multiplyByTen(up);
        normalize(up, upExp);
        table[static_cast<size_t>(q - kMinPower)] = leadingBits(up, upExp);
    }
    Wide down = one;
    int downExp = -255;
    for (int q = -1; q >= kMinPower; --q) {
        // Room below the 256 bits first, so the quotient keeps them all.
        for (int i = 0; i < 4; ++i) down.w[4 - i] = down.w[3 - i];
        down.w[0] = 0;
        downExp -= 64;
        divideByTen(down);
        normalize(down, downExp);
        table[static_cast<size_t>(q - kMinPower)] = leadingBits(down, downExp);
    }
    return table;
}();

constexpr const PowerOfTen &power(int q) { return kPowers[static_cast<size_t>(q - kMinPower)]; }
static_assert(power(0).hi == uint64_t{1} << 63 && power(0).lo == 0 && power(0).exp2 == -127);
static_assert(power(1).hi == uint64_t{10} << 60 && power(1).lo == 0 && power(1).exp2 == -124);
static_assert(power(19).hi == 10000000000000000000u && power(19).lo == 0 && power(19).exp2 == -64);
static_assert(power(-1).hi == 0xCCCCCCCCCCCCCCCC && power(-1).lo == 0xCCCCCCCCCCCCCCCC &&
              power(-1).exp2 == -131);

// ---- Rounding to P significant digits --------------------------------------

// The fast path for a positive finite value. Writes x = m * 2^e with m
// normalized to 64 bits, guesses the decimal exponent k, and computes
// y = x * 10^(P-1-k) as an integer part and 64 fraction bits. The computed y
// never exceeds the true one and falls short by less than 2^-63, so the
// integer part is right or one short with a fraction just below one, and the
// rounding is certain unless the fraction lies near one half. Answers false
// where the exact path must decide.
template <int P>
bool roundFast(double x, Rounded *out) {
    constexpr uint64_t kLow = kPowersOfTen[P - 1], kHigh = kPowersOfTen[P];
    constexpr uint64_t kHalf = uint64_t{1} << 63, kNearHalf = uint64_t{1} << 10;
    uint64_t bits = std::bit_cast<uint64_t>(x);
    int biased = static_cast<int>(bits >> 52);
    uint64_t m = bits & ((uint64_t{1} << 52) - 1);
    int e = -1074;
    if (biased != 0) {
        m |= uint64_t{1} << 52;
        e = biased - 1075;
    }
    int shift = std::countl_zero(m);
    m <<= shift;
    e -= shift;
    // x lies in [2^(e+63), 2^(e+64)), so its decimal exponent is
    // floor((e + 63) * log10(2)) or one more; the product below is that
    // floor for every binary exponent a double has.
    int k = ((e + 63) * 315653) >> 20;
    for (int attempt = 0;; ++attempt) {
        int q = P - 1 - k;
        if (q < kMinPower || q > kMaxPower) return false;
        const PowerOfTen &p = power(q);
        int r = -(e + p.exp2) - 128;  // y's binary point lies r bits into hi
        if (r < 1 || r > 63) return false;
        const Product128 low = multiplyFull64(m, p.lo);
        const Product128 high = multiplyFull64(m, p.hi);
        uint64_t mid = low.hi + high.lo;
        uint64_t top = high.hi + (mid < high.lo);
        uint64_t whole = top >> r;
        uint64_t fraction = (top << (64 - r)) | (mid >> r);
        if (whole >= kHigh) {  // the exponent is one more than guessed
            if (attempt == 0) {
                ++k;
                continue;
            }
            return false;
        }
        if (whole + 1 < kLow) return false;
        if (fraction - (kHalf - kNearHalf) <= 2 * kNearHalf) return false;
        uint64_t digits = whole + (fraction > kHalf);
        if (digits == kHigh) {  // rounded up to the next power of ten
            digits = kLow;
            ++k;
        }
        if (digits < kLow) return false;
        *out = {digits, k};
        return true;
    }
}

// ---- The exact path ----------------------------------------------------------
//
// A nonnegative integer of up to 1280 bits, enough for m * 10^(P - k) with
// a 53-bit m, up to 17 digits P and every decimal exponent k a double has
// (10^341 < 2^1133), and for m * 10 * 2^971, the largest double's mantissa
// moved into place.
struct Exact {
    static constexpr size_t kLimbs = 40;
    uint32_t limb[kLimbs] = {};  // limb[0] is the least significant
    size_t used = 0;             // limbs below this one may be nonzero

    explicit Exact(uint64_t value) : used(2) {
        limb[0] = static_cast<uint32_t>(value);
        limb[1] = static_cast<uint32_t>(value >> 32);
    }

    void multiply(uint32_t factor) {
        uint64_t carry = 0;
        for (size_t i = 0; i < used; ++i) {
            const uint64_t v = uint64_t{limb[i]} * factor + carry;
            limb[i] = static_cast<uint32_t>(v);
            carry = v >> 32;
        }
        if (carry) limb[used++] = static_cast<uint32_t>(carry);
    }

    // Whether the division left a remainder.
    bool divide(uint32_t divisor) {
        uint64_t remainder = 0;
        for (size_t i = used; i-- > 0;) {
            const uint64_t v = remainder << 32 | limb[i];
            limb[i] = static_cast<uint32_t>(v / divisor);
            remainder = v % divisor;
        }
        return remainder != 0;
    }

    void multiplyByPowerOfTen(int n) {
        for (; n >= 9; n -= 9) multiply(1000000000);
        if (n > 0) multiply(static_cast<uint32_t>(kPowersOfTen[static_cast<size_t>(n)]));
    }

    bool divideByPowerOfTen(int n) {
        bool inexact = false;
        for (; n >= 9; n -= 9) inexact |= divide(1000000000);
        if (n > 0) inexact |= divide(static_cast<uint32_t>(kPowersOfTen[static_cast<size_t>(n)]));
        return inexact;
    }

    void shiftLeft(int bits) {
        const size_t whole = static_cast<size_t>(bits / 32);
        const int part = bits % 32;
        for (size_t i = used + whole + 1; i-- > 0;) {
            const uint64_t high = i >= whole && i - whole < used ? limb[i - whole] : 0;
            const uint64_t low = i >= whole + 1 && i - whole - 1 < used ? limb[i - whole - 1] : 0;
            limb[i] = static_cast<uint32_t>((high << part | low >> (32 - part)) & 0xFFFFFFFF);
        }
        used += whole + 1;
    }

    // Whether a bit shifted out was set.
    bool shiftRight(int bits) {
        const size_t whole = static_cast<size_t>(bits / 32);
        const int part = bits % 32;
        bool inexact = false;
        for (size_t i = 0; i < whole && i < used; ++i) inexact |= limb[i] != 0;
        if (whole < used) inexact |= (limb[whole] & ((uint32_t{1} << part) - 1)) != 0;
        for (size_t i = 0; i < used; ++i) {
            const uint64_t low = i + whole < used ? limb[i + whole] : 0;
            const uint64_t high = i + whole + 1 < used ? limb[i + whole + 1] : 0;
            limb[i] = static_cast<uint32_t>((low | high << 32) >> part);
        }
        return inexact;
    }

    uint64_t low64() const { return uint64_t{limb[1]} << 32 | limb[0]; }
};

// ---- Text -------------------------------------------------------------------

// A formatted number before it is delivered: the text, its length, whether
// it holds an E, and how many characters stand before the decimal point
// (all of them when there is no point).
//
// The digits are laid out in a scratch area of the same record, so that
// the formatter keeps no array of its own in its frame (the stack
// protector guards every frame that has one).
struct NumberText {
    char chars[48];  // the longest text is 22; the rest is room for the copies
    char digits[32];
    uint32_t len;
    uint32_t wholeChars;
    bool hasExponent;
};

void setWord(NumberText *t, bool negative, const char *word) {
    char *p = t->chars;
    if (negative) *p++ = '-';
    size_t n = std::strlen(word);
    std::memcpy(p, word, n);
    t->len = t->wholeChars = static_cast<uint32_t>(p + n - t->chars);
    t->hasExponent = false;
}

// Lays out a value of P significant digits as %G does, with expDigits
// exponent digits.
template <int P, int expDigits>
void layOut(NumberText *t, bool negative, Rounded r) {
    // Trailing zeros go first, in blocks of 8, 4, 2 and 1 (at most P - 1
    // of them: the leading digit is not 0). Both roundings give P digits;
    // the compiler, told so, knows that the digits written below start
    // within t->digits. Without it, some flags (-D_FORTIFY_SOURCE with
    // UBSan's checks that abort) let it follow a digits of 0 through all
    // four blocks to significant == 0 and a write before the array.
    constexpr uint64_t kLow = kPowersOfTen[P - 1], kHigh = kPowersOfTen[P];
    ZLV_ASSUME(r.digits >= kLow && r.digits < kHigh);
    uint64_t d = r.digits;
    int significant = P;
    if (P > 8 && d % 100000000 == 0) d /= 100000000, significant -= 8;
    if (d % 10000 == 0) d /= 10000, significant -= 4;
    if (d % 100 == 0) d /= 100, significant -= 2;
    if (d % 10 == 0) d /= 10, significant -= 1;
    // The significant digits, then zeros (whole digits of fixed text). The
    // copies below move 16 bytes whatever they need, so that no copy has a
    // variable length; what they bring in beyond the text is overwritten or
    // lies past its end.
    char *digits = t->digits;
    std::memset(digits, '0', sizeof t->digits);
    writeDigits(digits + significant, d);

    char *p = t->chars;
    if (negative) *p++ = '-';
    int x = r.exp10;
    t->hasExponent = x < -4 || x >= P;
    if (t->hasExponent) {
        *p++ = digits[0];
        if (significant > 1) {
            *p++ = '.';
            std::memcpy(p, digits + 1, 16);
            p += significant - 1;
        }
        *p++ = 'E';
        *p++ = x < 0 ? '-' : '+';
        uint32_t magnitude = static_cast<uint32_t>(x < 0 ? -x : x);
        if (expDigits == 3) *p++ = static_cast<char>('0' + magnitude / 100);
        writePair(p, magnitude % 100);
        p += 2;
        t->wholeChars = 0;  // not used for exponent text
    } else if (x >= 0) {
        std::memcpy(p, digits, 16);
        p += x + 1;
        t->wholeChars = static_cast<uint32_t>(p - t->chars);
        if (significant > x + 1) {
            *p++ = '.';
            std::memcpy(p, digits + x + 1, 16);
            p += significant - (x + 1);
        }
    } else {
        *p++ = '0';
        t->wholeChars = static_cast<uint32_t>(p - t->chars);
        *p++ = '.';
        std::memcpy(p, "000", 3);
        p += -x - 1;
        std::memcpy(p, digits, 16);
        p += significant;
    }
    t->len = static_cast<uint32_t>(p - t->chars);
}

template <int P, int expDigits>
void formatFloating(NumberText *t, double value) {
    uint64_t bits = std::bit_cast<uint64_t>(value);
    bool negative = bits >> 63;
    double magnitude = std::bit_cast<double>(bits & ~(uint64_t{1} << 63));
    if ((bits >> 52 & 0x7FF) == 0x7FF) {
        setWord(t, negative, (bits & ((uint64_t{1} << 52) - 1)) ? "NAN" : "INF");
        return;
    }
    if (magnitude == 0) {
        setWord(t, negative, "0");
        return;
    }
    Rounded r;
    if (!roundFast<P>(magnitude, &r)) r = roundExactly(magnitude, P);
    layOut<P, expDigits>(t, negative, r);
}

static_assert(kMaxRealText <= kMaxDoubleText);

FormattedText deliver(const NumberText &t, char *dst, uint32_t n) {
    int32_t status;
    if (t.hasExponent)
        status = t.len >= n ? ST_RIGHT_TRUNC : ST_OK;
    else
        status = t.wholeChars >= n ? ST_RIGHT_TRUNC : t.len >= n ? ST_TRUNCATED : ST_OK;
    storeCutText<kMaxDoubleText>(dst, n, t.chars, t.len);
    return {status, t.len};
}

int32_t withLength(FormattedText text, uint32_t *lenOut) {
    if (lenOut) *lenOut = text.length;
    return text.status;
}

}  // namespace

// x = m * 2^e rounded in integer arithmetic: y = x * 10^(P-1-k) is
// computed as floor(10 y), its last digit and whether anything lay below
// it, which settles the rounding exactly.
ZLV_NOINLINE Rounded roundExactly(double x, int precision) {
    const uint64_t low = kPowersOfTen[static_cast<size_t>(precision - 1)];
    const uint64_t high = kPowersOfTen[static_cast<size_t>(precision)];
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    const int biased = static_cast<int>(bits >> 52);
    uint64_t m = bits & ((uint64_t{1} << 52) - 1);
    int e = -1074;
    if (biased != 0) {
        m |= uint64_t{1} << 52;
        e = biased - 1075;
    }
    // As in the fast path: the decimal exponent, or one less.
    int k = ((e + static_cast<int>(std::bit_width(m)) - 1) * 315653) >> 20;
    for (;;) {
        const int scale = precision - 1 - k;
        Exact y(m);
        y.multiplyByPowerOfTen(scale >= 0 ? scale + 1 : 1);  // one digit more than kept
        if (e > 0) y.shiftLeft(e);
        bool below = e < 0 && y.shiftRight(-e);
        if (scale < 0) below |= y.divideByPowerOfTen(-scale);
        const uint64_t tenY = y.low64();  // below 10^(precision + 2)
        const uint64_t whole = tenY / 10;
        const uint64_t last = tenY % 10;
        if (whole >= high) {  // the exponent is k + 1
            ++k;
            continue;
        }
        const bool up = last > 5 || (last == 5 && (below || (whole & 1)));
        Rounded rounded{whole + (up ? 1 : 0), k};
        if (rounded.digits == high) {
            rounded.digits = low;
            ++rounded.exp10;
        }
        return rounded;
    }
}

FormattedText formatRealText(float value, char *dst, uint32_t n) {
    NumberText t;
    formatFloating<7, 2>(&t, static_cast<double>(value));
    return deliver(t, dst, n);
}

FormattedText formatDoubleText(double value, char *dst, uint32_t n) {
    NumberText t;
    formatFloating<15, 3>(&t, value);
    return deliver(t, dst, n);
}

int32_t formatReal(float value, char *dst, uint32_t n, uint32_t *lenOut) {
    return withLength(formatRealText(value, dst, n), lenOut);
}

int32_t formatDouble(double value, char *dst, uint32_t n, uint32_t *lenOut) {
    return withLength(formatDoubleText(value, dst, n), lenOut);
}

}  // namespace zlv
