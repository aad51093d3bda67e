// SPDX-License-Identifier: MIT
// Floating-point text to double, with "." as the decimal point whatever
// the process locale and whatever the C library: the words for
// not-a-number and the infinities; then short plain decimals from one pass
// over the text (one exact operation, or one multiplication by a power of
// five); then every other spelling as glibc's strtod reads it in the C
// locale (leading blanks, a sign, "inf" and "infinity", "nan" and
// "nan(...)" with glibc's payload, hexadecimal, trailing text), the digits
// themselves through fast_float (decimal) and our own reader
// (hexadecimal), both exact and blind to the locale. Every road gives the
// bits glibc's strtod gives, on every target.
#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstring>

#include <fast_float.h>

#include "platform/platform.h"
#include "scan/number_text.h"
#include "scan/scan.h"
#include "zlvsbase11.h"

namespace {

double fromBits(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whole-text, case-insensitive comparison with a lower-case word.
bool isWord(const char *text, const char *word) {
    for (; *word; ++text, ++word)
        if (lowerAscii(*text) != *word) return false;
    return *text == 0;
}

// Whether text begins with the lower-case word, in any case.
bool startsWithWord(const char *text, const char *word) {
    for (; *word; ++text, ++word)
        if (lowerAscii(*text) != *word) return false;
    return true;
}

// White space as strtod skips it in the C locale.
inline bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isLetter(char c) { return lowerAscii(c) >= 'a' && lowerAscii(c) <= 'z'; }
inline int hexDigitValue(char c) {
    if (isDigit(c)) return c - '0';
    char l = lowerAscii(c);
    return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

// The not-a-number of the word "nan": sign clear, every exponent and
// fraction bit set.
constexpr uint64_t kNotANumberBits = 0x7FFFFFFFFFFFFFFF;
// The quiet not-a-number strtod gives for other spellings of "nan", and the
// fraction bits below its quiet bit, where a "nan(...)" payload goes.
constexpr uint64_t kQuietNanBits = 0x7FF8000000000000;
constexpr uint64_t kPayloadMask = (uint64_t{1} << 51) - 1;
constexpr uint64_t kSignBit = uint64_t{1} << 63;
constexpr uint64_t kInfinityBits = 0x7FF0000000000000;

// Texts up to this length go through the one-pass exact reading first.
constexpr size_t kShortText = 16;

// The payload of "nan(chars)" as glibc reads it: chars (letters, digits and
// '_') that are one whole unsigned number in C's notation (0x hexadecimal,
// a leading 0 octal, else decimal; past 2^64 - 1 it stays there) give that
// number's low 51 bits; anything else, or no closing parenthesis, none.
uint64_t nanPayload(const char *open) {
    if (*open != '(') return 0;
    const char *first = open + 1, *last = first;
    while (isDigit(*last) || isLetter(*last) || *last == '_') ++last;
    if (*last != ')' || first == last) return 0;
    unsigned base = 10;
    const char *p = first;
    if (p[0] == '0' && lowerAscii(p[1]) == 'x' && hexDigitValue(p[2]) >= 0) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
    }
    uint64_t value = 0;
    bool saturated = false;
    for (; p < last; ++p) {
        int digit = hexDigitValue(*p);
        if (digit < 0 || static_cast<unsigned>(digit) >= base) return 0;  // not one whole number
        if (value > (UINT64_MAX - static_cast<unsigned>(digit)) / base) saturated = true;
        value = value * base + static_cast<unsigned>(digit);
    }
    return (saturated ? UINT64_MAX : value) & kPayloadMask;
}

// The exponent at p, when p is its letter (e or p, in either case), as
// strtod reads it: the letter, one optional sign and at least one digit,
// else 0 (the number ends before the letter). Its value stops growing once
// it reaches cap.
int64_t writtenExponent(const char *p, const char *end, char letter, int64_t cap) {
    if (p == end || lowerAscii(*p) != letter) return 0;
    ++p;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    int64_t written = 0;
    for (; p < end && isDigit(*p); ++p)
        if (written < cap) written = written * 10 + (*p - '0');
    return negative ? -written : written;
}

// The binary exponent of a hexadecimal number stops growing here: beyond
// anything the digits of a text in memory could move back (4 bits a digit).
constexpr int64_t kBinaryExponentCap = int64_t{1} << 56;

// The hexadecimal number at p (after its "0x": a digit, or a point and a
// digit) as strtod reads it, rounded once to the nearest double, ties to
// even, subnormals included: its digits and one point, then a binary
// exponent only where a digit follows the 'p' and its one optional sign
// ("0x1p+-2" is 1, the text ending at the 'p'). Beyond the doubles it is the
// infinity or the zero that strtod gives.
double unsignedHex(const char *p, const char *end) {
    // The first 16 digits from the first one that is not zero (at least 61
    // significant bits, more than the 54 that decide the rounding), whether
    // any digit after them is not zero, and the power of two of the last
    // digit kept.
    uint64_t digits = 0;
    int kept = 0;
    bool sticky = false;
    int64_t exponent = 0;
    bool point = false;
    for (; p < end; ++p) {
        if (*p == '.' && !point) {
            point = true;
            continue;
        }
        const int digit = hexDigitValue(*p);
        if (digit < 0) break;
        if (kept < 16 && (digits != 0 || digit != 0)) {
            digits = digits << 4 | static_cast<unsigned>(digit);
            ++kept;
            if (point) exponent -= 4;
        } else if (kept == 16) {
            sticky |= digit != 0;
            if (!point) exponent += 4;
        } else if (point) {
            exponent -= 4;  // a leading zero after the point
        }
    }
    exponent += writtenExponent(p, end, 'p', kBinaryExponentCap);
    if (digits == 0) return 0.0;

    // The number is m x 2^(top - 63), m with its top bit set: a normal
    // double keeps 53 bits of it, a subnormal fewer (none at all below half
    // the smallest one), the bits below decide the rounding.
    const int shiftedOut = std::countl_zero(digits);
    const uint64_t m = digits << shiftedOut;
    const int64_t top = exponent + 63 - shiftedOut;
    if (top > 1023) return fromBits(kInfinityBits);
    if (top < -1075) return 0.0;
    const int keep = top >= -1022 ? 53 : static_cast<int>(top + 1075);  // 0 to 53
    const int drop = 64 - keep;                                         // 11 to 64
    const uint64_t high = drop == 64 ? 0 : m >> drop;
    const bool half = (m >> (drop - 1)) & 1;
    const bool below = (m & ((uint64_t{1} << (drop - 1)) - 1)) != 0 || sticky;
    const uint64_t rounded = high + (half && (below || (high & 1)) ? 1 : 0);
    if (top < -1022) return fromBits(rounded);  // a carry into bit 52 gives the smallest normal
    // A carry out of the 53 bits moves the number to the next power of two.
    const bool carried = rounded >> 53 != 0;
    const int64_t biased = top + 1023 + (carried ? 1 : 0);
    if (biased > 2046) return fromBits(kInfinityBits);
    const uint64_t fraction = (carried ? rounded >> 1 : rounded) & ((uint64_t{1} << 52) - 1);
    return fromBits(static_cast<uint64_t>(biased) << 52 | fraction);
}

// Whether floating-point operations on doubles keep more precision than a
// double holds, so that one operation may round twice (the x87).
constexpr bool kExcessPrecision = FLT_EVAL_METHOD != 0;

// The decimal number at p (a digit, or a point and a digit) as w x 10^q
// with w of at most 19 digits after its leading zeros, rounded by
// decimalToDouble; false when it has more digits, or when decimalToDouble
// declines.
bool shortDecimalValue(const char *p, const char *end, double &value) {
    uint64_t w = 0;
    int significant = 0;
    int64_t q = 0;
    auto take = [&w, &significant](char c) {
        if (w == 0 && c == '0') return true;  // a leading zero
        if (++significant > 19) return false;
        w = w * 10 + static_cast<unsigned>(c - '0');
        return true;
    };
    for (; p < end && isDigit(*p); ++p)
        if (!take(*p)) return false;
    if (p < end && *p == '.') {
        for (++p; p < end && isDigit(*p); ++p, --q)
            if (!take(*p)) return false;
    }
    q += writtenExponent(p, end, 'e', zlv::kExponentCap);
    if (w == 0) {
        value = 0.0;
        return true;
    }
    return q >= -zlv::kExponentCap && q <= zlv::kExponentCap &&
           zlv::decimalToDouble(w, static_cast<int32_t>(q), false, value);
}

// The decimal number at p (a digit, or a point and a digit) as strtod reads
// it in the C locale: fast_float rounds it exactly, to the infinity or the
// zero strtod gives beyond the doubles, and never looks at the locale.
double unsignedDecimal(const char *p, const char *end) {
    double value = 0;
    // With excess precision, fast_float's one multiplication for a mantissa
    // of up to 2^53 and a power of ten of up to 22 can round twice; the
    // integer reader answers every such text first.
    if (kExcessPrecision && shortDecimalValue(p, end, value)) return value;
    fast_float::from_chars(p, end, value);
    return value;
}

}  // namespace

namespace zlv {

// atof in the C locale, as glibc reads text, on every target.
double atofC(const char *text, const char *end) {
    const char *p = text;
    while (isCSpace(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    double value;
    if (startsWithWord(p, "inf")) {
        value = fromBits(kInfinityBits);
    } else if (startsWithWord(p, "nan")) {
        value = fromBits(kQuietNanBits | nanPayload(p + 3));
    } else if (p[0] == '0' && lowerAscii(p[1]) == 'x' &&
               (hexDigitValue(p[2]) >= 0 || (p[2] == '.' && hexDigitValue(p[3]) >= 0))) {
        value = unsignedHex(p + 2, end);
    } else if (isDigit(*p) || (*p == '.' && isDigit(p[1]))) {
        value = unsignedDecimal(p, end);
    } else {
        return 0.0;  // no number: no sign either
    }
    return negative ? -value : value;
}

double atofC(const char *text) { return atofC(text, text + std::strlen(text)); }

double inexactShapeValue(const char *text, const NumberShape &shape) {
    double value;
    if (shape.digits != 0 && shape.significant <= 19 &&
        decimalToDouble(shape.mantissa, shape.exponent - shape.fracDigits, shape.sign < 0, value))
        return value;
    if (shape.digits == 0) return atofC(text, shape.end);
    value = unsignedDecimal(shape.unsignedAt, shape.end);
    return shape.sign < 0 ? -value : value;
}

}  // namespace zlv

double zlv::readDouble(const char *text) {
    size_t length = std::strlen(text);
    if (length == 3 || length == 4) {
        if (isWord(text, "nan")) return fromBits(kNotANumberBits);
        if (isWord(text, "+inf") || isWord(text, "inf")) return fromBits(kInfinityBits);
        if (isWord(text, "-inf")) return fromBits(kSignBit | kInfinityBits);
    }
    // A short plain decimal is read in one pass and mostly one exact
    // operation; a longer text is mostly digits, which fast_float reads
    // faster than that pass does.
    if (length <= kShortText) {
        zlv::NumberShape shape;
        if (zlv::scanNumberFast<true>(text, shape)) return zlv::shapeValue(text, shape);
    }
    return zlv::atofC(text, text + length);
}

double zlv::readWideDouble(const char16_t *text) {
    // No copy, no number: the same not-a-number as the word "nan".
    return zlv::readAsNarrow(text, nullptr, zlv::kSiteNarrowCopy, fromBits(kNotANumberBits), zlv::readDouble);
}
