// SPDX-License-Identifier: MIT
// Floating-point text to double, with "." as the decimal point whatever
// the process locale and whatever the C library: the words for
// not-a-number and the infinities; then short plain decimals from one pass
// over the text (one exact operation, or one multiplication by a power of
// five); then every other spelling as glibc's strtod reads it in the C
// locale (leading blanks, a sign, "inf" and "infinity", "nan" and
// "nan(...)" with glibc's payload, hexadecimal, trailing text), the digits
// themselves through std::from_chars, which is exact and ignores the
// locale. Every road gives the bits glibc's strtod gives, on every target.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>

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

// Whether the number of decimal (or, with hex, hexadecimal) text that
// from_chars found out of range lies above 1 (it overflowed) rather than
// below (it underflowed): where its first significant digit stands, moved
// by the exponent. Out of range means hundreds of places either way.
bool aboveOne(const char *p, const char *end, bool hex) {
    int64_t place = 0;  // the power of the radix of the first significant digit, plus one
    bool seen = false;
    auto isDigitOf = [hex](char c) { return hex ? hexDigitValue(c) >= 0 : isDigit(c); };
    for (; p < end && isDigitOf(*p); ++p) {
        if (*p != '0') seen = true;
        if (seen) ++place;
    }
    if (p < end && *p == '.') {
        for (++p; p < end && isDigitOf(*p); ++p) {
            if (*p != '0') seen = true;
            if (!seen) --place;
        }
    }
    int64_t exponent = 0;
    if (p < end && lowerAscii(*p) == (hex ? 'p' : 'e')) {
        ++p;
        bool negative = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+')) ++p;
        for (; p < end && isDigit(*p); ++p)
            if (exponent < 1000000000) exponent = exponent * 10 + (*p - '0');
        if (negative) exponent = -exponent;
    }
    // A hexadecimal digit holds 4 bits; the exponent counts bits.
    return (hex ? 4 * place : place) + exponent > 0;
}

// Where the hexadecimal number at p (after its "0x") ends as strtod reads
// it: its digits and point, and a binary exponent only when a digit follows
// the 'p' and its one optional sign. from_chars is told no more, since some
// of its versions read on through a second sign ("0x1p+-2" as 0x1p-2, where
// strtod stops at the 'p' and gives 1).
const char *hexNumberEnd(const char *p, const char *end) {
    bool point = false;
    for (; p < end && (hexDigitValue(*p) >= 0 || (*p == '.' && !point)); ++p) point |= *p == '.';
    if (p == end || lowerAscii(*p) != 'p') return p;
    const char *q = p + 1;
    if (q < end && (*q == '+' || *q == '-')) ++q;
    if (q == end || !isDigit(*q)) return p;
    while (q < end && isDigit(*q)) ++q;
    return q;
}

// The digits of a number without its sign, decimal or (hex) hexadecimal
// after the "0x", as strtod rounds them: from_chars reads them; a value
// beyond the doubles is the infinity or the zero strtod gives.
double unsignedValue(const char *p, const char *end, bool hex) {
    if (hex) end = hexNumberEnd(p, end);
    double value = 0;
    auto [ptr, ec] =
        std::from_chars(p, end, value, hex ? std::chars_format::hex : std::chars_format::general);
    if (ec == std::errc::result_out_of_range) return fromBits(aboveOne(p, ptr, hex) ? kInfinityBits : 0);
    return ec == std::errc{} ? value : 0.0;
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
        value = unsignedValue(p + 2, end, true);
    } else if (isDigit(*p) || (*p == '.' && isDigit(p[1]))) {
        value = unsignedValue(p, end, false);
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
    if (shape.digits != 0) {
        auto [ptr, ec] = std::from_chars(shape.unsignedAt, shape.end, value, std::chars_format::general);
        if (ec == std::errc{} && ptr == shape.end) return shape.sign < 0 ? -value : value;
    }
    return atofC(text, shape.end);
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
    // operation; a longer text is mostly digits, which from_chars reads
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
