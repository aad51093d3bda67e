// SPDX-License-Identifier: MIT
// What the narrow-text and wide-text conversions share: the decoding of
// hexadecimal text into bytes, and the quick form of integer reading
// (declared here so that the tests can hold it against the number grammar).
#pragma once

#include <cstdint>
#include <cstring>

#include "core/conv.h"
#include "core/text_pieces.h"

namespace zlv {

// ---- Hexadecimal text to bytes --------------------------------------------
//
// Two characters a byte, the first the high half, digits 0-9, A-F, a-f; a
// leading "0x" or "0X" is skipped. The text has chars characters before its
// terminator (the source's length less one). Read piece by piece: ctx->offset
// counts the bytes delivered by earlier calls, each call decodes the next
// bytes that fit and adds them to the offset; outLen is the bytes this call
// delivered. Once everything was delivered, a further call gives ST_NO_DATA.
//
//   - An odd number of characters gives ST_BAD_HEX with nothing written; so
//     does a character that is not a hexadecimal digit, the bytes before its
//     pair already written.
//   - ST_TRUNCATED when the bytes did not all fit, else ST_OK. A capacity of 0
//     delivers nothing: ST_TRUNCATED (outLen 0) while bytes remain.
//   - A text shorter than chars says (a zero character before the end) is
//     decoded up to its zero: the first call of a read (offset 0) measures the
//     text up to its zero, and later calls stop at a zero they meet, reporting
//     what they decoded. Neither reads beyond the zero (given the offsets
//     handed back) nor beyond chars characters.
//   - A character without a narrow form is no hexadecimal digit.
inline constexpr uint8_t kNotHex = 0xFF;

struct HexDigits {
    uint8_t value[256];
};
inline constexpr HexDigits kHexDigits = [] {
    HexDigits t{};
    for (int c = 0; c < 256; ++c) t.value[c] = kNotHex;
    for (int c = 0; c < 10; ++c) t.value['0' + c] = static_cast<uint8_t>(c);
    for (int c = 0; c < 6; ++c) {
        t.value['A' + c] = static_cast<uint8_t>(10 + c);
        t.value['a' + c] = static_cast<uint8_t>(10 + c);
    }
    return t;
}();

inline uint32_t unitCode(char c) { return static_cast<unsigned char>(c); }
inline uint32_t unitCode(char16_t c) { return c; }
inline uint8_t hexValue(uint32_t code) { return code < 256 ? kHexDigits.value[code] : kNotHex; }

template <typename Unit>
int32_t decodeHexText(ConvContext *ctx, const void *text, uint32_t chars) {
    uint32_t offset = static_cast<uint32_t>(ctx->offset);
    if (offset == 0) {
        chars = pieces::zeroWithin<Unit>(static_cast<const unsigned char *>(text), chars);
        if (chars % 2 != 0) return ST_BAD_HEX;
    }
    // The character at i, 0 at and beyond the end (an index below chars
    // fits in 32 bits).
    auto at = [&](uint64_t i) -> uint32_t {
        return i < chars ? unitCode(unitAt<Unit>(text, static_cast<uint32_t>(i))) : 0;
    };
    uint32_t skip = chars >= 2 && at(0) == '0' && (at(1) | 0x20) == 'x' ? 2 : 0;
    // A later call on text of an odd length counts its lone last character
    // as a byte, which then fails to decode.
    uint32_t total = static_cast<uint32_t>((static_cast<uint64_t>(chars) - skip + 1) / 2);
    if (offset > total) return ST_NO_DATA;
    uint32_t remaining = total - offset;
    if (offset > 0 && remaining == 0) return ST_NO_DATA;

    uint32_t count = remaining;
    int32_t status = ST_OK;
    if (ctx->dstCap < remaining) {
        count = ctx->dstCap;
        status = ST_TRUNCATED;
    }
    auto *dst = static_cast<unsigned char *>(ctx->dst);
    uint64_t pos = skip + 2 * static_cast<uint64_t>(offset);
    uint32_t done = 0;
    for (; done < count; ++done, pos += 2) {
        uint32_t high = at(pos);
        if (high == 0) break;
        uint8_t h = hexValue(high), l = hexValue(at(pos + 1));
        if ((h | l) > 15) return ST_BAD_HEX;  // kNotHex in either half
        dst[done] = static_cast<unsigned char>(h << 4 | l);
    }
    // The text ended early (within the piece, or right after it).
    if (done < count || (status == ST_TRUNCATED && at(pos) == 0)) {
        if (done == 0 && offset > 0) return ST_NO_DATA;
        status = ST_OK;
    }
    ctx->offset = static_cast<int32_t>(offset + done);
    ctx->outLen = done;
    return status;
}

// ---- Numbers --------------------------------------------------------------

// How much of its text an integer read spans: one sign, then decimal digits.
//   kWholeText    no blanks before the sign, at least one digit, and the
//                 end of the text right after the digits: the common shape,
//                 read in one pass before the number grammar is asked (which
//                 accepts every text taken so, without fraction digits);
//                 false for any other text, which then goes through the
//                 grammar.
//   kLeadingPart  text the grammar accepted: the blanks it lets stand
//                 before a number, then the digits up to the first other
//                 character (a decimal point and an exponent are not part
//                 of the value; no digit reads as 0).
// Either way false when the value lies outside the signed 64-bit range.
enum class IntegerSpan { kWholeText, kLeadingPart };

template <IntegerSpan take>
inline bool readDecimalInteger(const char *text, int64_t *value) {
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    if constexpr (take == IntegerSpan::kLeadingPart)
        while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
    bool negative = *p == '-';
    if (negative || *p == '+') ++p;
    const unsigned char *digits = p;
    while (*p == '0') ++p;
    const unsigned char *significant = p;
    uint64_t magnitude = 0;
    // The sum wraps beyond 19 significant digits, and such texts are refused
    // below; 19 digits stay below 2^64.
    for (unsigned digit; (digit = static_cast<unsigned>(*p) - '0') < 10; ++p)
        magnitude = magnitude * 10 + digit;
    if (take == IntegerSpan::kWholeText && (*p != 0 || p == digits)) return false;
    uint64_t limit = static_cast<uint64_t>(INT64_MAX) + (negative ? 1 : 0);
    if (p - significant > 19 || magnitude > limit) return false;
    *value = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
    return true;
}

}  // namespace zlv
