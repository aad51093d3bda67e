// SPDX-License-Identifier: MIT
// Decimal text of integers and floating-point values. The text is the same
// whatever the process locale says: ASCII digits, "-" before a negative
// value, "." as the decimal point, no grouping, so that the library reads
// back what it writes.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "convert/text_output.h"
#include "platform/cpu.h"
#include "zlvsbase11.h"

namespace zlv {

// ---- Text --------------------------------------------------------------------

// Longest integer text: -9223372036854775808.
inline constexpr uint32_t kMaxIntegerText = 20;
// Longest floating-point texts: -1.23456789012345E-308 and -0.0001234567.
inline constexpr uint32_t kMaxDoubleText = 22;
inline constexpr uint32_t kMaxRealText = 13;

// The decimal text of an integer: a "-" before a negative value, then the
// digits of its magnitude. Measured first, so that a caller can see whether
// it fits before anything is written. The magnitude of an integer narrower
// than 64 bits has 32 bits, and is written with 32-bit arithmetic.
template <typename Magnitude>
struct IntegerText {
    Magnitude magnitude;
    uint32_t sign;    // 1 for a negative value
    uint32_t length;  // characters, the sign included
};

template <typename Int>
inline auto measureInteger(Int value) {
    static_assert(std::is_integral_v<Int> && sizeof(Int) <= 8 && (std::is_signed_v<Int> || sizeof(Int) < 4));
    using Magnitude = std::conditional_t<sizeof(Int) < 8, uint32_t, uint64_t>;
    using Signed = std::make_signed_t<Magnitude>;
    Signed v = value;
    Magnitude magnitude = v < 0 ? Magnitude{0} - static_cast<Magnitude>(v) : static_cast<Magnitude>(v);
    uint32_t sign = v < 0 ? 1u : 0u;
    return IntegerText<Magnitude>{magnitude, sign, sign + digitCount(magnitude)};
}

// Writes the text at out, without a terminator: exactly text.length bytes.
template <typename Magnitude>
ZLV_ALWAYS_INLINE void writeInteger(char *out, const IntegerText<Magnitude> &text) {
    *out = '-';  // a digit takes its place when there is no sign
    writeDigits(out + text.length, text.magnitude);
}

// A writer of an integer's text and its terminator at out: exactly
// length + 1 bytes, nothing before or behind them. Each returns ST_OK, so
// that a caller whose last act is the write can end in a jump to it.
template <typename Magnitude>
using IntegerWriter = int32_t (*)(char *out, Magnitude magnitude, uint32_t sign, uint32_t length);

// The plain writer: writeInteger's digits, branching on their count.
template <typename Magnitude>
int32_t putIntegerPlain(char *out, Magnitude magnitude, uint32_t sign, uint32_t length) {
    writeInteger(out, IntegerText<Magnitude>{magnitude, sign, length});
    out[length] = 0;
    return ST_OK;
}

// The writer of a level (integer_text.cpp): at AVX-512 one that makes every
// digit at once in vectors and stores the text with one masked store, so
// that nothing in it depends on the text's length; below it (and where this
// build has no vector code) the plain writer. A level above the machine's
// is taken as cpuLevel(), so that the tests can ask for any.
template <typename Magnitude>
IntegerWriter<Magnitude> integerWriterOf(CpuLevel level);
template <>
IntegerWriter<uint32_t> integerWriterOf<uint32_t>(CpuLevel level);
template <>
IntegerWriter<uint64_t> integerWriterOf<uint64_t>(CpuLevel level);

// The machine's writer of each width: at first a resolver, which looks the
// writer up for cpuLevel(), keeps it here and writes with it; from then on
// that writer, reached with one load and a jump. Any number of threads may
// make the first calls at once: each keeps the same writer.
template <typename Magnitude>
int32_t putIntegerResolving(char *out, Magnitude magnitude, uint32_t sign, uint32_t length);

template <typename Magnitude>
inline constinit std::atomic<IntegerWriter<Magnitude>> machineIntegerWriter{putIntegerResolving<Magnitude>};

template <typename Magnitude>
int32_t putIntegerResolving(char *out, Magnitude magnitude, uint32_t sign, uint32_t length) {
    const IntegerWriter<Magnitude> writer = integerWriterOf<Magnitude>(cpuLevel());
    machineIntegerWriter<Magnitude>.store(writer, std::memory_order_relaxed);
    return writer(out, magnitude, sign, length);
}

// Writes the text and its terminator at out with the machine's writer:
// exactly text.length + 1 bytes. Returns ST_OK.
template <typename Magnitude>
ZLV_ALWAYS_INLINE int32_t putInteger(char *out, const IntegerText<Magnitude> &text) {
    const IntegerWriter<Magnitude> writer = machineIntegerWriter<Magnitude>.load(std::memory_order_relaxed);
    return writer(out, text.magnitude, text.sign, text.length);
}

// Writes the decimal text of value and its terminator at out and returns
// the text's length, the terminator not counted. out must hold
// kMaxIntegerText + 1 bytes.
inline uint32_t formatInteger(int64_t value, char *out) {
    auto text = measureInteger(value);
    putInteger(out, text);
    return text.length;
}

// A value rounded to P significant digits: digits * 10^(exp10 - (P - 1)),
// with 10^(P-1) <= digits < 10^P.
struct Rounded {
    uint64_t digits;
    int exp10;
};

// x, positive and finite, rounded to precision significant digits (1 to
// 17) as printf rounds it, to nearest with ties to even, in exact integer
// arithmetic: the formatters' path for the values their fast rounding
// cannot settle (ties, and values too near one to tell).
Rounded roundExactly(double x, int precision);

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

// The same, with the status and len handed back together (in registers, so
// that a caller keeps no length of its own in memory).
struct FormattedText {
    int32_t status;
    uint32_t length;
};
FormattedText formatRealText(float value, char *dst, uint32_t n);
FormattedText formatDoubleText(double value, char *dst, uint32_t n);

}  // namespace zlv
