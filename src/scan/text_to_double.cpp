// SPDX-License-Identifier: MIT
// Floating-point text to double, with "." as the decimal point whatever
// the process locale: the words for not-a-number and the infinities; then
// short plain decimals from one pass over the text (one exact operation, or
// one multiplication by a power of five); other plain decimal text through
// std::from_chars; and every other spelling strtod knows through strtod in
// the C locale. Every road gives strtod's bits in the C locale.
#include <locale.h>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "scan/number_text.h"
#include "zlvsbase11.h"

namespace {

double fromBits(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Whole-text, case-insensitive comparison with a lower-case word.
bool isWord(const char *text, const char *word) {
    for (; *word; ++text, ++word) {
        char c = *text >= 'A' && *text <= 'Z' ? static_cast<char>(*text - 'A' + 'a') : *text;
        if (c != *word) return false;
    }
    return *text == 0;
}

// The C locale as an object of its own, made on first use and never changed.
// (glibc hands out its built-in C locale here; nothing is allocated.)
locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

double strtodC(const char *text) {
    locale_t c = cLocale();
    // Only if the C locale could not be had at all: the process locale.
    return c ? strtod_l(text, nullptr, c) : std::strtod(text, nullptr);
}

// White space as strtod skips it in the C locale.
inline bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The not-a-number of the word "nan": sign clear, every exponent and
// fraction bit set.
constexpr uint64_t kNotANumberBits = 0x7FFFFFFFFFFFFFFF;

// Texts up to this length go through the one-pass exact reading first.
constexpr size_t kShortText = 16;

// A wide text of up to this many units (terminator included) is narrowed on
// the stack; a longer one is copied to the heap.
constexpr size_t kStackUnits = 128;

}  // namespace

namespace zlv {

// atof in the C locale. std::from_chars is exact and ignores the locale but
// takes neither leading white space nor a '+', and it stops short of what
// strtod reads in hexadecimal text and gives no value out of range; so it
// takes a text only when a digit (or a full stop and a digit) follows the
// blanks and the sign and it reads the text to its end. Everything else
// goes to strtod in the C locale, which gives the same bits on the texts
// from_chars takes.
double atofC(const char *text, const char *end) {
    const char *p = text;
    while (isCSpace(*p)) ++p;
    bool negative = *p == '-';
    const char *q = p + (*p == '-' || *p == '+');
    if (isDigit(*q) || (*q == '.' && isDigit(q[1]))) {
        double value;
        auto [ptr, ec] = std::from_chars(q, end, value, std::chars_format::general);
        if (ec == std::errc{} && ptr == end) return negative ? -value : value;
    }
    return strtodC(text);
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

extern "C" double sb_ascToDouble(const char *text) {
    size_t length = std::strlen(text);
    if (length == 3 || length == 4) {
        if (isWord(text, "nan")) return fromBits(kNotANumberBits);
        if (isWord(text, "+inf") || isWord(text, "inf")) return fromBits(0x7FF0000000000000);
        if (isWord(text, "-inf")) return fromBits(0xFFF0000000000000);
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

extern "C" double sb_wcsToDouble(const char16_t *text) {
    char narrow[kStackUnits];
    for (size_t i = 0; i < kStackUnits; ++i) {
        narrow[i] = zlv::narrowUnit(text[i]);
        if (text[i] == 0) return sb_ascToDouble(narrow);
    }
    char *copy = zlv::plat_wideToNarrowDup(text, 1);
    // No copy, no number: the same not-a-number as the word "nan".
    if (!copy) return fromBits(kNotANumberBits);
    double value = sb_ascToDouble(copy);
    zlv::plat_free(copy, nullptr);
    return value;
}
