// SPDX-License-Identifier: MIT
// Text delivery: text piece by piece, the one routine behind the text
// copies (codes 1 and 2) and text read as text of the other width (codes 5
// and 22); and storeWideText, the one way into a wide destination for the
// conversions that write text (numbers, dates and times, binary as
// hexadecimal digits).
//
// Each piecewise code picks the unit of its source and of its destination
// and where its text ends (ZeroInside); the arithmetic of
// the pieces, the offset and the ends of a read is written once, here.
// A read keeps one number between calls, the offset: how far into the
// source the next piece begins. In the caller's terms it counts bytes of
// the source (two for a wide unit); here it counts units.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/conv.h"
#include "platform/compiler.h"
#include "platform/platform.h"
#include "platform/text_units.h"

namespace zlv {

// Where a read finds the end of its text.
enum class ZeroInside {
    // The copy rule of codes 1 and 2: the declared length. Each piece is a
    // bounded string copy (its units up to the first zero, then zeros to the
    // end of the piece) and the next piece begins behind it, so the units
    // after a zero inside the length are still delivered. A VARCHAR
    // "a\0b\0" (length 4) read into 3 bytes gives "a" (zero-filled), then
    // "b"; "ab\0cd" (length 6) into 5 bytes gives "ab", then "d".
    kFillsPiece,
    // Codes 5 and 22: the first zero unit at or after the offset is the
    // terminator, wherever the length says the text ends, as for every other
    // reader of text: the pieces, statuses and offsets are the terminator's.
    // The length tells the empty value (0) from a text, and stands for what
    // remains as long as the text does not prove it wrong (see
    // kLookAhead); a record that sb_zsqlConvert cut short (its length the
    // whole text's, its buffer holding the first piece) reads as the piece
    // it holds.
    kEndsText,
};

// How far behind its piece a read across widths looks for the terminator,
// in units of the source. A call converts its piece while it searches for
// the zero, and goes on searching, converting nothing, for kLookAhead units
// more: a terminator found there gives the exact count of what remains. One
// not found, where the record's length ends beyond those units, leaves the
// length to stand for what remains (the record is trusted as the text's end
// until the text proves it wrong); where the length ends within them, the
// record has proven short, and the search goes on to the terminator. So
// every length reported is exact for a terminator within kLookAhead units
// behind the piece, and for every record whose length is right, at the
// cost of searching that much more on each call; a record whose length
// reaches further past its terminator reports its own count until the read
// comes within kLookAhead units of that terminator, and one whose length
// stops further short of it reports its own count until the window reaches
// that length (and from then on, each call searches to the terminator).
// Of 256, 1024 and 4096 units, 256: measured on whole reads of 1 and 16 MiB
// in 4 KiB pieces, 1024 took 12 to 15 % longer and 4096 up to twice as
// long, where 256 already falls short of a plain vector loop over the same
// pieces.
inline constexpr uint32_t kLookAhead = 256;

// What one call delivered, in units of the source.
struct TextPiece {
    int32_t status;      // ST_OK or ST_TRUNCATED; ST_NO_DATA or ST_RANGE with nothing else set
    uint32_t offset;     // units delivered by earlier calls and by this one
    uint64_t remaining;  // units that remained when the call began, the terminator included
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
        // Unit by unit: the hexadecimal decoding's measure of its text.
        const unsigned char *p = text, *end = text + sizeof(Unit) * static_cast<size_t>(count);
        while (p != end && unitAt<Unit>(p, 0) != 0) p += sizeof(Unit);
        return static_cast<uint32_t>(static_cast<size_t>(p - text) / sizeof(Unit));
    }
}

// How many units from src a search for the zero may cover: up to the end
// of the address space, and at most 2^32 - 1 (lengths that long saturate).
template <typename SrcUnit>
inline size_t searchable(const unsigned char *src) {
    const size_t toTheEnd = (UINTPTR_MAX - reinterpret_cast<uintptr_t>(src)) / sizeof(SrcUnit);
    return toTheEnd < UINT32_MAX ? toTheEnd : UINT32_MAX;
}

// The index of the first zero unit among the count at src (count when there
// is none), with the units before it, at most limit of them, converted into
// dst across widths (a wide unit without a one-byte form becomes
// kNoNarrowForm), in one pass; with limit 0 it only searches. Nothing
// behind the zero is read in any way a program can see.
template <typename SrcUnit, typename DstUnit>
inline size_t convertToZero(unsigned char *dst, const unsigned char *src, size_t count, size_t limit) {
    static_assert(sizeof(SrcUnit) != sizeof(DstUnit), "within a width the copy rule applies");
    if constexpr (sizeof(SrcUnit) == 1)
        return textUnits().widenToZero(dst, reinterpret_cast<const char *>(src), count, limit);
    else
        return textUnits().narrowToZero(reinterpret_cast<char *>(dst), src, count, limit);
}

// One unit of the source at src in the destination's width, across widths.
template <typename SrcUnit, typename DstUnit>
inline void convertUnit(unsigned char *dst, const unsigned char *src) {
    if constexpr (sizeof(SrcUnit) == 1)
        putUnit(dst, 0, widenByte(static_cast<char>(*src)));
    else
        *dst = static_cast<unsigned char>(narrowUnit(unitAt(src, 0)));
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

// The arithmetic of one call, once the units that remain from the offset
// (the terminator included, at least 1) are known; room is at least 1. The
// piece is the units delivered before the terminator that follows them:
// room 1 takes the next unit alone (without a terminator), otherwise what
// fits before a terminator. A call past the start that would deliver
// nothing has reached the end (ST_NO_DATA); a piece that would take the
// offset past what it can count (most more units) is shortened to end
// there, ST_TRUNCATED, and a call that can then deliver nothing gives
// ST_RANGE.
struct PiecePlan {
    int32_t status;
    uint32_t units;
};

inline PiecePlan planPiece(uint32_t offset, uint64_t remaining, uint32_t room, uint32_t most) {
    uint64_t piece = room == 1 ? 1 : (remaining >= room ? room - 1 : remaining - 1);
    if (offset > 0 && piece == 0) return {ST_NO_DATA, 0};
    if (piece > most) return most == 0 ? PiecePlan{ST_RANGE, 0} : PiecePlan{ST_TRUNCATED, most};
    int32_t status = room > 1 && remaining > room ? ST_TRUNCATED : ST_OK;
    return {status, static_cast<uint32_t>(piece)};
}

// A length query (room 0): nothing is written and the offset stays; the
// units remaining are reported, ST_TRUNCATED, or ST_NO_DATA when only the
// terminator remains after a first piece.
inline TextPiece lengthQuery(uint32_t offset, uint64_t remaining) {
    if (offset > 0 && remaining <= 1) return {ST_NO_DATA, 0, 0};
    return {ST_TRUNCATED, offset, remaining};
}

// The next piece of a text at text, offset units of which earlier calls
// delivered, into room units at dst, under the rule of ZeroInside. The
// offset handed back must stay a signed 32-bit count of source bytes
// (offsetRoom, conv.h), so a read reaches at most INT32_MAX /
// sizeof(SrcUnit) units.
//
//   - length 0 is the empty text; within a width the text has length units
//     (its terminator included) and an offset at or past them finds nothing
//     left (ST_NO_DATA);
//   - room 0 is a length query (lengthQuery);
//   - room 1 delivers the next unit alone, without a terminator, ST_OK, and
//     reports 2;
//   - otherwise the piece is what fits before a terminator; ST_TRUNCATED
//     when more remains; the units remaining are reported (planPiece).
//
// Within a width nothing beyond length units is read. Across widths the
// piece is converted while the zero is searched, in one pass that goes on
// behind the piece for kLookAhead units to count what remains, and to the
// terminator only where the record's length has proven short; room 1 reads
// the unit at the offset alone. An offset at or past the length is sound
// only if the text runs on past its record's length: the text is searched
// from its start up to the offset, and a zero there means the read is over
// (ST_NO_DATA, nothing behind the zero read). Given the offsets handed
// back, no unit behind the terminator is ever read; an offset right behind
// it (after a piece of one unit delivered it) finds nothing left.
//
// It is inlined into each caller (the handlers and the front ends' paths),
// so that its result stays in registers: returned from a call, the status
// and offset went back through two 4-byte stores to the stack that the
// caller read as one 8-byte load, which waits for both stores.
template <typename SrcUnit, typename DstUnit, ZeroInside rule>
ZLV_ALWAYS_INLINE TextPiece nextTextPiece(const unsigned char *text, uint32_t length, uint32_t offset,
                                          unsigned char *dst, uint32_t room) {
    constexpr uint32_t kSrcBytes = sizeof(SrcUnit);
    static constexpr SrcUnit kEmpty[1] = {0};
    if (length == 0) {
        if (offset > 0) return {ST_NO_DATA, 0, 0};
        text = reinterpret_cast<const unsigned char *>(kEmpty);
        length = 1;
    }
    const unsigned char *from = text + kSrcBytes * static_cast<size_t>(offset);
    const uint32_t most = offsetRoom<kSrcBytes>(offset);
    if constexpr (rule == ZeroInside::kFillsPiece) {
        static_assert(sizeof(SrcUnit) == sizeof(DstUnit), "the copy rule holds within a width");
        if (offset >= length) return {ST_NO_DATA, 0, 0};
        const uint32_t remaining = length - offset;
        if (room == 0) return lengthQuery(offset, remaining);
        PiecePlan plan = planPiece(offset, remaining, room, most);
        if (!isSuccess(plan.status)) return {plan.status, 0, 0};
        if (room == 1) {
            std::memcpy(dst, from, kSrcBytes);
            return {ST_OK, offset + 1, 2};
        }
        uint32_t units = pieces::copyToZero<SrcUnit>(dst, from, plan.units);
        pieces::zeroUnits<DstUnit>(dst + sizeof(DstUnit) * units, plan.units - units + 1);
        return {plan.status, offset + plan.units, remaining};
    } else {
        static_assert(sizeof(SrcUnit) != sizeof(DstUnit), "the terminator rule holds across widths");
        if (offset >= length) {
            // Past the record's length: a zero before the offset ended the
            // text there.
            const size_t before =
                offset < pieces::searchable<SrcUnit>(text) ? offset : pieces::searchable<SrcUnit>(text);
            if (pieces::convertToZero<SrcUnit, DstUnit>(dst, text, before, 0) < before)
                return {ST_NO_DATA, 0, 0};
        } else if (offset > 0 && unitAt<SrcUnit>(text, offset - 1) == 0) {
            // A piece of one unit delivered the terminator just before.
            return {ST_NO_DATA, 0, 0};
        }
        if (room == 1) {
            if (most == 0) return {ST_RANGE, 0, 0};
            pieces::convertUnit<SrcUnit, DstUnit>(dst, from);
            return {ST_OK, offset + 1, 2};
        }
        // The piece is the units before the zero, as many as fit before a
        // terminator and keep the offset in range: converted while the zero
        // is searched, kLookAhead units on (the window).
        const size_t limit = room < 2 ? 0 : (room - 1 < most ? room - 1 : most);
        const size_t searchable = pieces::searchable<SrcUnit>(from);
        const size_t window = limit + kLookAhead < searchable ? limit + kLookAhead : searchable;
        size_t zero = pieces::convertToZero<SrcUnit, DstUnit>(dst, from, window, limit);
        uint64_t remaining;
        if (zero < window) {
            remaining = uint64_t{zero} + 1;
        } else if (uint64_t{offset} + window < length) {
            remaining = length - offset;  // the record's count, not yet disproved
        } else {
            zero += pieces::convertToZero<SrcUnit, DstUnit>(dst, from + kSrcBytes * window,
                                                            searchable - window, 0);
            remaining = uint64_t{zero} + 1;
        }
        if (room == 0) return lengthQuery(offset, remaining);
        PiecePlan plan = planPiece(offset, remaining, room, most);
        if (!isSuccess(plan.status)) return {plan.status, 0, 0};
        pieces::zeroUnits<DstUnit>(dst + sizeof(DstUnit) * plan.units, 1);
        return {plan.status, offset + plan.units, remaining};
    }
}

// A handler's piece: ctx->src holds ctx->srcLen bytes of text in SrcUnit
// (a byte of a wide source beyond its last whole unit is not part of it),
// ctx->offset counts bytes of the source, ctx->dst takes ctx->dstCap bytes
// of text in DstUnit (an odd byte of a wide destination stays unused).
// outLen is the bytes that remained when the call began, in the
// destination's width, terminator included (UINT32_MAX beyond that, which
// only narrow text of 2 GiB and more read as wide text reaches: a wide
// copy's length is a 32-bit count of bytes, and wide text read as narrow
// would need 8 GiB).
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
