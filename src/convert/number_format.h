// SPDX-License-Identifier: MIT
// Decimal text of integers and floating-point values. The text is the same
// whatever the process locale says: ASCII digits, "-" before a negative
// value, "." as the decimal point, no grouping, so that the library reads
// back what it writes.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/conv.h"

namespace zlv {

// ---- Fixed-size values at a context's src and dst --------------------------
// Values lie in native byte order, possibly unaligned.

template <typename T>
T loadValue(const void *src) {
    T value;
    std::memcpy(&value, src, sizeof value);
    return value;
}

// Stores the target's full width; outLen is the width.
template <typename T>
int32_t storeValue(ConvContext *ctx, T value) {
    std::memcpy(ctx->dst, &value, sizeof value);
    ctx->outLen = sizeof value;
    return ST_OK;
}

// Nothing is written; outLen is still the target's width.
template <typename T>
int32_t outOfRange(ConvContext *ctx) {
    ctx->outLen = sizeof(T);
    return ST_RANGE;
}

// ---- Text --------------------------------------------------------------------

// Longest integer text: -9223372036854775808.
inline constexpr uint32_t kMaxIntegerText = 20;
// Longest floating-point texts: -1.23456789012345E-308 and -0.0001234567.
inline constexpr uint32_t kMaxDoubleText = 22;
inline constexpr uint32_t kMaxRealText = 13;

// Writes the decimal text of value at out, without a terminator, and returns
// its length. out must hold kMaxIntegerText bytes.
uint32_t formatInteger(int64_t value, char *out);

// Write value into dst, a room of n bytes, as printf's "%.7G" (formatReal:
// the value widened to double) and "%.15G" (formatDouble) write it in the C
// locale: 7 or 15 significant digits, rounded to nearest with ties to even;
// fixed notation for decimal exponents from -4 to 6 (or 14), else exponent
// notation; trailing fraction zeros dropped, and the point with them. The
// exponent is "E", its sign and three digits for a double (1E+020, 1.5E-005)
// and two digits for a real (1E+20, 1.5E-05).
//
// Infinities and NaN are written "INF", "-INF", "NAN" and "-NAN" (the sign
// is the value's sign bit), and zeros "0" and "-0".
//
// Status, with len the length of the whole text:
//   text with an E:    ST_RIGHT_TRUNC when len >= n, else ST_OK;
//   text without an E: ST_RIGHT_TRUNC when the characters before the point
//                      (all of them without a point; a sign counts) do not
//                      leave room for a terminator, ST_TRUNCATED when only
//                      fraction digits are lost (len >= n), else ST_OK.
// Unless ST_OK, dst holds the first n - 1 characters and a terminator;
// nothing is written when n is 0. len is stored through lenOut when it is
// not null, also when the text was cut.
int32_t formatReal(float value, char *dst, uint32_t n, uint32_t *lenOut);
int32_t formatDouble(double value, char *dst, uint32_t n, uint32_t *lenOut);

}  // namespace zlv
