// SPDX-License-Identifier: MIT
// What the number scanner and the text-to-double reader share: the shape
// of a number text as one quick pass finds it, and the readings of a shape
// that need no general reader: one exact floating-point operation, or one
// multiplication by a truncated power of five.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "zlvsbase11.h"

namespace zlv {

// What a scan of a number text found. The digit counts stop at 65535
// rather than wrap, so that a text of 65536 digits cannot look like a text
// of none to a caller that compares them with the digits a target keeps;
// the exponent stops growing once it is far outside any window a caller
// tests.
struct NumberShape {
    int16_t sign = 1;
    uint16_t intDigits = 0;
    uint16_t fracDigits = 0;
    int16_t expSign = 1;
    int32_t exponent = 0;
    int32_t syntax = ST_OK;
    // Filled by scanNumberFast only: how many digits there are before and
    // after the decimal point together, and how many of them follow the
    // leading zeros; when asked for, those digits read as one integer
    // (exact while at most 19 follow the leading zeros); where the number
    // starts after its blanks and sign, and the text's terminator.
    size_t digits = 0;
    size_t significant = 0;
    uint64_t mantissa = 0;
    const char *unsignedAt = nullptr;
    const char *end = nullptr;
};

// Once the exponent has left the window it stops growing, so no number of
// further digits can bring it back (nor overflow it).
constexpr int32_t kExponentCap = 100000;
inline int32_t addExponentDigit(int32_t exponent, int digit) {
    return exponent >= kExponentCap ? exponent : exponent * 10 + digit;
}

inline bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

inline uint16_t clampDigitCount(size_t count) {
    return static_cast<uint16_t>(count < UINT16_MAX ? count : UINT16_MAX);
}

// The number grammar's common path without the table: blanks, a sign,
// digits, a fraction and an exponent, each optional, then the end of the
// text. On true, shape is what the table walk finds for the text (which it
// accepts); on false the text is left to the table walk. Inline, so that
// the shape stays in registers; the mantissa only when WithMantissa.
template <bool WithMantissa>
inline bool scanNumberFast(const char *text, NumberShape &n) {
    const char *p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
    if (!isDecimalDigit(*p) && *p != '-' && *p != '+' && *p != '.') return false;
    if (*p == '-') {
        n.sign = -1;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    n.unsignedAt = p;
    uint64_t mantissa = 0;
    const char *digits = p;
    while (*p == '0') ++p;
    const char *significant = p;
    for (; isDecimalDigit(*p); ++p)
        if (WithMantissa) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    size_t count = static_cast<size_t>(p - digits);
    size_t significantCount = static_cast<size_t>(p - significant);
    n.intDigits = clampDigitCount(count);
    if (*p == '.') {
        digits = ++p;
        if (significantCount == 0)
            while (*p == '0') ++p;
        significant = p;
        for (; isDecimalDigit(*p); ++p)
            if (WithMantissa) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        n.fracDigits = clampDigitCount(static_cast<size_t>(p - digits));
        count += static_cast<size_t>(p - digits);
        significantCount += static_cast<size_t>(p - significant);
    }
    n.mantissa = mantissa;
    n.digits = count;
    n.significant = significantCount;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '-') {
            n.expSign = -1;
            ++p;
        } else if (*p == '+') {
            ++p;
        } else if (!isDecimalDigit(*p)) {
            return false;
        }
        while (isDecimalDigit(*p)) n.exponent = addExponentDigit(n.exponent, *p++ - '0');
        n.exponent *= n.expSign;
    }
    n.end = p;
    return *p == 0;
}

// The value of a shape from scanNumberFast<true> when that value is exactly
// one correctly rounded multiplication or division (at most 19 significant
// digits, a mantissa of at most 2^53, a power of ten of at most 22), as
// strtod gives it; false when the shape needs the general reader.
inline bool exactDecimalValue(const NumberShape &n, double &value) {
#if FLT_EVAL_METHOD == 0
    // Powers of ten that a double holds exactly.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr uint64_t kMaxExactMantissa = uint64_t{1} << 53;
    if (n.digits == 0 || n.significant > 19 || n.mantissa > kMaxExactMantissa) return false;
    int32_t power = n.exponent - n.fracDigits;
    if (power < -22 || power > 22) return false;
    double m = static_cast<double>(n.mantissa);
    value = power >= 0 ? m * kPowers[power] : m / kPowers[-power];
    if (n.sign < 0) value = -value;
    return true;
#else
    // Without strict double evaluation one operation may round twice.
    (void)n;
    (void)value;
    return false;
#endif
}

// w x 10^q, negated when negative, rounded to the nearest double, for w of
// at most 19 digits, as strtod gives it; false when q lies outside the
// powers it holds or when the value lies too near a halfway point to tell.
bool decimalToDouble(uint64_t w, int32_t q, bool negative, double &value);

// atof in the C locale, whatever the process locale; end, where given, is
// the text's terminator.
double atofC(const char *text);
double atofC(const char *text, const char *end);

// What atofC gives for a text that scanNumberFast<true> took with shape
// when exactDecimalValue could not give it, reached without a second look
// at the text where the shape allows.
double inexactShapeValue(const char *text, const NumberShape &shape);

// What atofC gives for a text that scanNumberFast<true> took with shape.
inline double shapeValue(const char *text, const NumberShape &shape) {
    double value;
    return exactDecimalValue(shape, value) ? value : inexactShapeValue(text, shape);
}

}  // namespace zlv
