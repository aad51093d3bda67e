// SPDX-License-Identifier: MIT
// Text delivery: text piece by piece, the one routine behind the text
// copies (codes 1 and 2) and text read as text of the other width (codes 5
// and 22); and storeWideText, the one way into a wide destination for the
// conversions that write text (numbers, dates and times, binary as
// hexadecimal digits).
//
// Each piecewise code picks the unit of its source and of its destination
// and what a zero unit inside the declared length means; the arithmetic of
// the pieces, the offset and the ends of a read is written once, here.
// A read keeps one number between calls, the offset: how far into the
// source the next piece begins. In the caller's terms it counts bytes of
// the source (two for a wide unit); here it counts units.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/conv.h"
#include "platform/platform.h"
#include "platform/text_units.h"

namespace zlv {

// What a zero unit that stands inside the declared length, before its last
// unit, does to a read.
enum class ZeroInside {
    // The copy rule of codes 1 and 2. The read goes by the declared length
    // alone: each piece is a bounded string copy (its units up to the first
    // zero, then zeros to the end of the piece) and the next piece begins
    // behind it, so the units after a zero are still delivered. A VARCHAR
    // "a\0b\0" (length 4) read into 3 bytes gives "a" (zero-filled), then
    // "b"; "ab\0cd" (length 6) into 5 bytes gives "ab", then "d".
    kFillsPiece,
    // Codes 5 and 22: the first zero unit a call meets ends the text, as its
    // terminator would. Nothing behind it is delivered; the lengths reported
    // by calls that had not yet met it count by the declared length.
    kEndsText,
};

// What one call delivered, in units of the source.
struct TextPiece {
    int32_t status;      // ST_OK or ST_TRUNCATED; ST_NO_DATA or ST_RANGE with nothing else set
    uint32_t offset;     // units delivered by earlier calls and by this one
    uint32_t remaining;  // units that remained when the call began, the terminator included
};

// ---- Into a wide destination ---------------------------------------------------

// ctx->src is zero-terminated narrow text, written at ctx->dst as wide text
// within ctx->dstCap bytes. Sets outLen to the whole wide text's bytes with
// its terminator. Allocates nothing; returns ST_OK, or ST_RIGHT_TRUNC when
// the text was cut to fit (its first room - 1 units and a zero unit, room
// being dstCap / 2; nothing when room is 0).
int32_t storeWideText(ConvContext *ctx);

// storeWideText on a handler's own narrow text (a scratch text it formatted
// on its stack or in a block), ctx->src given back afterwards.
inline int32_t storeWideFrom(ConvContext *ctx, const char *text) {
    return runOnText(ctx, storeWideText, text);
}

// ---- Piece by piece ---------------------------------------------------------------

namespace pieces {

// The index of the first zero unit among the first count, or count.
template <typename Unit>
inline uint32_t zeroWithin(const unsigned char *text, uint32_t count) {
    if constexpr (sizeof(Unit) == 1) {
        const void *zero = std::memchr(text, 0, count);
        return zero ? static_cast<uint32_t>(static_cast<const unsigned char *>(zero) - text) : count;
    } else {
        // Unit by unit, for the short looks: a piece of one unit or a length
        // query across widths, and the hexadecimal decoding's measure of its
        // text. Longer pieces across widths find their end while they
        // convert (convertToZero).
        const unsigned char *p = text, *end = text + sizeof(Unit) * static_cast<size_t>(count);
        while (p != end && unitAt<Unit>(p, 0) != 0) p += sizeof(Unit);
        return static_cast<uint32_t>(static_cast<size_t>(p - text) / sizeof(Unit));
    }
}

// count units of the source at dst in the destination's width: moved as
// they are within a width, one narrow byte to one wide unit across widths
// (a wide unit without a one-byte form becomes kNoNarrowForm).
template <typename SrcUnit, typename DstUnit>
inline void convertUnits(unsigned char *dst, const unsigned char *src, uint32_t count) {
    if constexpr (sizeof(SrcUnit) == sizeof(DstUnit))
        std::memcpy(dst, src, sizeof(SrcUnit) * static_cast<size_t>(count));
    else if constexpr (sizeof(SrcUnit) == 1)
        textUnits().widen(dst, reinterpret_cast<const char *>(src), count);
    else
        textUnits().narrow(reinterpret_cast<char *>(dst), src, count);
}

// The index of the first zero unit among the count at src (or count) with
// the units before it, at most limit of them, converted into dst across
// widths; nothing behind the zero is read in any way a program can see.
template <typename SrcUnit, typename DstUnit>
inline uint32_t convertToZero(unsigned char *dst, const unsigned char *src, uint32_t count, uint32_t limit) {
    static_assert(sizeof(SrcUnit) != sizeof(DstUnit), "within a width the copy rule applies");
    if constexpr (sizeof(SrcUnit) == 1)
        return static_cast<uint32_t>(
            textUnits().widenToZero(dst, reinterpret_cast<const char *>(src), count, limit));
    else
        return static_cast<uint32_t>(
            textUnits().narrowToZero(reinterpret_cast<char *>(dst), src, count, limit));
}

template <typename DstUnit>
inline void zeroUnits(unsigned char *dst, uint32_t count) {
    std::memset(dst, 0, sizeof(DstUnit) * static_cast<size_t>(count));
}

// A piece under the copy rule: its units up to the first zero (the rest of
// it then zeros), within a width. Returns where that zero stands, or count.
template <typename Unit>
inline uint32_t copyToZero(unsigned char *dst, const unsigned char *src, uint32_t count) {
    if constexpr (sizeof(Unit) == 1) {
        uint32_t units = zeroWithin<Unit>(src, count);
        std::memcpy(dst, src, units);
        return units;
    } else {
        // Wide units are searched and copied in one pass, which may copy
        // units past the zero too; the zeros written after overwrite them.
        return static_cast<uint32_t>(textUnits().copyToZero(dst, src, count));
    }
}

}  // namespace pieces

// The next piece of a text of length units (its terminator included) at
// text, offset units of which earlier calls delivered, into room units at
// dst. The offset handed back must stay a signed 32-bit count of source
// bytes (offsetRoom, conv.h), so a read reaches at most
// INT32_MAX / sizeof(SrcUnit) units.
//
//   - length 0 is the empty text; an offset at or past length finds nothing
//     left (ST_NO_DATA);
//   - room 0 is a length query: nothing is written, the offset stays, the
//     units remaining are reported, ST_TRUNCATED (ST_NO_DATA when only the
//     terminator remains after a first piece);
//   - room 1 delivers the next unit alone, without a terminator, ST_OK, and
//     reports 2;
//   - otherwise the piece is what fits before a terminator; ST_TRUNCATED
//     when more remains; the units remaining are reported. A call with an
//     offset above 0 and nothing but the terminator left gives ST_NO_DATA;
//   - a piece that would take the offset past what it can count is
//     shortened to end there (ST_TRUNCATED), and a call that can then
//     deliver nothing gives ST_RANGE.
//
// Under kEndsText only the units of the piece and the one after them are
// looked at, so a long text read in small pieces costs in proportion to its
// length, and no unit behind the first zero is ever read when the offsets
// handed back are passed in again. Nothing beyond length units is read.
template <typename SrcUnit, typename DstUnit, ZeroInside rule>
TextPiece nextTextPiece(const unsigned char *text, uint32_t length, uint32_t offset, unsigned char *dst,
                        uint32_t room) {
    constexpr uint32_t kSrcBytes = sizeof(SrcUnit);
    static constexpr SrcUnit kEmpty[1] = {0};
    if (length == 0) {
        text = reinterpret_cast<const unsigned char *>(kEmpty);
        length = 1;
    }
    if (offset >= length) return {ST_NO_DATA, 0, 0};
    uint32_t end = length - 1;  // where the terminator stands
    bool converted = false;     // the piece's units are in dst already
    if constexpr (rule == ZeroInside::kEndsText) {
        // A zero just before the offset: the text ended there, at a piece of
        // one unit that delivered its terminator.
        if (offset > 0 && unitAt<SrcUnit>(text, offset - 1) == 0) return {ST_NO_DATA, 0, 0};
        uint32_t look = room == 0 ? 1 : room;
        uint32_t ahead = end - offset < look ? end - offset : look;
        uint32_t zero;
        if constexpr (sizeof(SrcUnit) != sizeof(DstUnit)) {
            // Across widths, a piece of two units or more is converted while
            // its end is searched: the units before the zero, as many as the
            // piece below takes (room - 1, or what keeps the offset in
            // range), which is then exactly what is written.
            if (room >= 2) {
                uint32_t limit = offsetRoom<kSrcBytes>(offset);
                if (limit > room - 1) limit = room - 1;
                zero = pieces::convertToZero<SrcUnit, DstUnit>(dst, text + sizeof(SrcUnit) * offset, ahead,
                                                               limit);
                converted = true;
            } else {
                zero = pieces::zeroWithin<SrcUnit>(text + sizeof(SrcUnit) * offset, ahead);
            }
        } else {
            zero = pieces::zeroWithin<SrcUnit>(text + sizeof(SrcUnit) * offset, ahead);
        }
        if (zero < ahead) end = offset + zero;
    }
    uint32_t remaining = end + 1 - offset;

    if (room == 0) {
        if (offset > 0 && remaining <= 1) return {ST_NO_DATA, 0, 0};
        return {ST_TRUNCATED, offset, remaining};
    }
    uint32_t piece = room == 1 ? 1 : (remaining >= room ? room - 1 : remaining - 1);
    if (offset > 0 && piece == 0) return {ST_NO_DATA, 0, 0};
    const uint32_t most = offsetRoom<kSrcBytes>(offset);
    bool shortened = piece > most;
    if (shortened) {
        piece = most;
        if (piece == 0) return {ST_RANGE, 0, 0};
    }

    const unsigned char *from = text + sizeof(SrcUnit) * offset;
    if (room == 1) {
        // The unit as it stands; under kEndsText the end of the text is its
        // terminator, whatever the unit there holds.
        if (rule == ZeroInside::kEndsText && offset == end)
            pieces::zeroUnits<DstUnit>(dst, 1);
        else
            pieces::convertUnits<SrcUnit, DstUnit>(dst, from, 1);
        return {ST_OK, offset + 1, 2};
    }
    if constexpr (rule == ZeroInside::kFillsPiece) {
        static_assert(sizeof(SrcUnit) == sizeof(DstUnit), "the copy rule holds within a width");
        uint32_t units = pieces::copyToZero<SrcUnit>(dst, from, piece);
        if (units < piece) pieces::zeroUnits<DstUnit>(dst + sizeof(DstUnit) * units, piece - units);
    } else if (!converted) {
        pieces::convertUnits<SrcUnit, DstUnit>(dst, from, piece);
    }
    pieces::zeroUnits<DstUnit>(dst + sizeof(DstUnit) * piece, 1);
    return {remaining > room || shortened ? ST_TRUNCATED : ST_OK, offset + piece, remaining};
}

// A handler's piece: ctx->src holds ctx->srcLen bytes of text in SrcUnit
// (a byte of a wide source beyond its last whole unit is not part of it),
// ctx->offset counts bytes of the source, ctx->dst takes ctx->dstCap bytes
// of text in DstUnit (an odd byte of a wide destination stays unused).
// outLen is the bytes that remained when the call began, in the
// destination's width, terminator included (UINT32_MAX beyond that).
template <typename SrcUnit, typename DstUnit, ZeroInside rule>
int32_t deliverText(ConvContext *ctx) {
    constexpr uint32_t kSrc = sizeof(SrcUnit), kDst = sizeof(DstUnit);
    TextPiece piece =
        nextTextPiece<SrcUnit, DstUnit, rule>(static_cast<const unsigned char *>(ctx->src),
                                              ctx->srcLen / kSrc, static_cast<uint32_t>(ctx->offset) / kSrc,
                                              static_cast<unsigned char *>(ctx->dst), ctx->dstCap / kDst);
    if (!isSuccess(piece.status)) return piece.status;
    uint64_t bytes = uint64_t{kDst} * piece.remaining;
    ctx->outLen = bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
    ctx->offset = static_cast<int32_t>(kSrc * piece.offset);
    return piece.status;
}

}  // namespace zlv
