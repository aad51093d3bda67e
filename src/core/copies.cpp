// SPDX-License-Identifier: MIT
// Same-kind copies: narrow text, wide text and binary values piece by piece,
// and the raw copy of fixed-size values.
//
// A piecewise read keeps one number between calls, the offset: the bytes of
// the source already delivered. Each call delivers what fits from there,
// reports the bytes that remained when it began (text) or the whole length
// (binary), and says through its status whether more remains.
#include <cstdint>
#include <cstring>

#include "core/copies.h"
#include "core/text_pieces.h"

namespace zlv {

// Narrow text, code 1, and wide text, code 2, by the copy rule (see
// text_pieces.h: a zero inside the declared length fills the rest of its
// piece with zeros, and the read goes on behind it). Beyond the usual
// protocol:
//   - a source of length 0 (wide: below 2) reads as the empty text;
//   - an offset at or past the terminator finds nothing left: ST_NO_DATA;
//   - a capacity of 0 (wide: below 2) is a length query: nothing is
//     written, the offset stays, outLen is the bytes remaining and the
//     status ST_TRUNCATED (ST_NO_DATA when only the terminator remains
//     after a first piece);
//   - wide text counts in whole units: an odd capacity is used as the even
//     one below it, and an odd byte at the end of the source is no part of
//     its text.
int32_t copyNarrowText(ConvContext *ctx) { return deliverText<char, char, ZeroInside::kFillsPiece>(ctx); }
int32_t copyWideText(ConvContext *ctx) {
    return deliverText<char16_t, char16_t, ZeroInside::kFillsPiece>(ctx);
}

// Binary, code 3. An offset past srcLen finds nothing left: ST_NO_DATA.
int32_t copyBinary(ConvContext *ctx) {
    uint32_t offset = static_cast<uint32_t>(ctx->offset);
    if (offset > ctx->srcLen) return ST_NO_DATA;
    uint32_t remaining = ctx->srcLen - offset;
    uint32_t piece = remaining;
    int32_t status = ST_OK;
    if (ctx->dstCap < remaining) {
        piece = ctx->dstCap;
        status = ST_TRUNCATED;
    }
    if (offset > 0 && piece == 0) return ST_NO_DATA;
    // A piece ends where the offset can count no further (offsetRoom).
    if (const uint32_t most = offsetRoom(offset); piece > most) {
        if (most == 0) return ST_RANGE;
        piece = most;
        status = ST_TRUNCATED;
    }
    if (piece > 0) std::memcpy(ctx->dst, static_cast<const unsigned char *>(ctx->src) + offset, piece);
    ctx->offset = static_cast<int32_t>(offset + piece);
    ctx->outLen = ctx->srcLen;
    return status;
}

// Raw copy, code 4: the value's bytes as they lie, in one piece or not at
// all. Bytes of a wider target beyond srcLen keep what they held.
int32_t copyFixed(ConvContext *ctx) {
    ctx->outLen = ctx->srcLen;
    if (ctx->srcLen > ctx->dstCap) return ST_RIGHT_TRUNC;
    if (ctx->srcLen > 0) std::memcpy(ctx->dst, ctx->src, ctx->srcLen);
    return ST_OK;
}

}  // namespace zlv
