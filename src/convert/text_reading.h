// SPDX-License-Identifier: MIT
// What the narrow-text and wide-text conversions share: the delivery of text
// piece by piece into text of the other width, the decoding of hexadecimal
// text into bytes, and the quick form of integer reading (declared here so
// that the tests can hold it against the number grammar).
#pragma once

#include <cstdint>
#include <cstring>

#include "core/conv.h"

namespace zlv {

// ---- Text of one width delivered as text of the other ---------------------
//
// One piece is delivered by the rules of copyNarrowText, counted in
// characters (one narrow byte or one wide unit each), so that narrow text
// read as wide and wide text read as narrow come in the same pieces as the
// copies would give on the converted text:
//   - the text has length characters with its terminator (the source's
//     length); offset characters were delivered by earlier calls; the
//     destination holds room characters;
//   - room 0 is a length query: nothing is written, the offset stays, the
//     remaining characters are reported, ST_TRUNCATED (ST_NO_DATA when only
//     the terminator remains after a first piece);
//   - room 1 delivers the next character alone, without a terminator, and
//     reports 2;
//   - otherwise the piece is what fits before a terminator; ST_TRUNCATED when
//     more remains; the remaining characters (terminator included) are
//     reported.
// Only the characters of the piece and the one after them are read and
// converted, so a long text read in small pieces costs in proportion to its
// length. The text ends at length - 1 or at the first zero character such a
// call meets, whichever comes first: a text shorter than its length says is
// delivered up to its zero (and never read beyond it when the offsets handed
// back are passed in again), and the reports made before that zero was met
// count by the length. Nothing beyond length characters is ever read.
struct TextPiece {
    int32_t status;      // ST_OK, ST_TRUNCATED, or ST_NO_DATA / ST_RANGE (nothing else set)
    uint32_t offset;     // characters delivered before and by this call
    uint32_t remaining;  // characters remaining when the call began, with the terminator
};

inline const char *findZero(const char *text, uint32_t count) {
    return static_cast<const char *>(std::memchr(text, 0, count));
}
inline const char16_t *findZero(const char16_t *text, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        if (text[i] == 0) return text + i;
    return nullptr;
}

// convert(dst, src, count) writes count converted characters. The caller
// hands its offset back as a signed 32-bit number: maxOffset is the most
// characters it can count, and a piece never takes the read past it
// (ST_TRUNCATED when it was shortened so, ST_RANGE when nothing more fits).
template <typename SrcUnit, typename DstUnit, typename Convert>
TextPiece deliverTextPiece(const SrcUnit *text, uint32_t length, uint32_t offset, DstUnit *dst, uint32_t room,
                           Convert convert, uint32_t maxOffset) {
    static const SrcUnit kEmpty[1] = {0};
    if (length == 0) {
        text = kEmpty;
        length = 1;
    }
    if (offset >= length) return {ST_NO_DATA, 0, 0};
    // A zero just before the offset: the text ended there, at a piece of one
    // character that delivered its terminator.
    if (offset > 0 && text[offset - 1] == 0) return {ST_NO_DATA, 0, 0};

    uint32_t end = length - 1;  // where the terminator stands
    uint32_t look = room == 0 ? 1 : room;
    uint32_t ahead = end - offset < look ? end - offset : look;
    if (const SrcUnit *zero = findZero(text + offset, ahead)) end = static_cast<uint32_t>(zero - text);
    uint32_t remaining = end + 1 - offset;

    if (room == 0) {
        if (offset > 0 && remaining <= 1) return {ST_NO_DATA, 0, 0};
        return {ST_TRUNCATED, offset, remaining};
    }
    uint32_t piece = room == 1 ? 1 : (remaining >= room ? room - 1 : remaining - 1);
    if (offset > 0 && piece == 0) return {ST_NO_DATA, 0, 0};
    bool shortened = piece > maxOffset - offset;
    if (shortened) {
        piece = maxOffset - offset;
        if (piece == 0) return {ST_RANGE, 0, 0};
    }
    if (room == 1) {
        if (offset == end)
            dst[0] = 0;
        else
            convert(dst, text + offset, 1);
        return {ST_OK, offset + 1, 2};
    }
    convert(dst, text + offset, piece);
    dst[piece] = 0;
    return {remaining > room || shortened ? ST_TRUNCATED : ST_OK, offset + piece, remaining};
}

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
int32_t decodeHexText(ConvContext *ctx, const Unit *text, uint32_t chars) {
    uint32_t offset = static_cast<uint32_t>(ctx->offset);
    if (offset == 0) {
        const Unit *zero = findZero(text, chars);
        if (zero) chars = static_cast<uint32_t>(zero - text);
        if (chars % 2 != 0) return ST_BAD_HEX;
    }
    // The character at i, 0 at and beyond the end.
    auto at = [&](uint64_t i) -> uint32_t { return i < chars ? unitCode(text[i]) : 0; };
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

// The common shape of integer text in one pass: an optional sign and 1 to 19
// digits, then the end of the text, with a value inside the signed 64-bit
// range; false for any other text, which then goes through the number
// grammar. The grammar accepts every text taken here, without fraction
// digits.
bool readPlainInteger(const char *text, int64_t *value);

}  // namespace zlv
