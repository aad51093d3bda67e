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

#include "core/handlers.h"

namespace zlv {
namespace {

// Copies piece bytes of text as a bounded string copy: up to the first zero
// byte, the rest of the piece filled with zero bytes.
void copyTextPiece(unsigned char *dst, const unsigned char *src, size_t piece) {
    const void *zero = std::memchr(src, 0, piece);
    size_t text = zero ? static_cast<size_t>(static_cast<const unsigned char *>(zero) - src) : piece;
    std::memcpy(dst, src, text);
    std::memset(dst + text, 0, piece - text);
}

// The same in two-byte units; the bytes are read and written as bytes, so
// neither side needs to be aligned.
void copyWidePiece(unsigned char *dst, const unsigned char *src, size_t units) {
    size_t text = 0;
    while (text < units && (src[2 * text] | src[2 * text + 1]) != 0) ++text;
    std::memcpy(dst, src, 2 * text);
    std::memset(dst + 2 * text, 0, 2 * (units - text));
}

const unsigned char kEmptyText[2] = {0, 0};

// The offset handed back is a signed 32-bit number, so a piecewise read
// reaches at most INT32_MAX bytes into a value: a piece is shortened so that
// the offset stays within that (to whole units: step is 1 or 2), and a call
// that can then deliver nothing more reports ST_RANGE.
constexpr uint32_t kMaxOffset = INT32_MAX;

bool shortenForOffset(uint32_t offset, uint32_t *piece, uint32_t step) {
    uint32_t left = (kMaxOffset - offset) / step * step;
    if (*piece <= left) return false;
    *piece = left;
    return true;
}

}  // namespace

// Narrow text, code 1. Beyond the usual protocol:
//   - a source of length 0 reads as the empty text;
//   - an offset at or past srcLen finds nothing left: ST_NO_DATA;
//   - a capacity of 0 is a length query: nothing is written, the offset
//     stays, outLen is the bytes remaining and the status ST_TRUNCATED
//     (ST_NO_DATA when only the terminator remains after a first piece).
int32_t copyNarrowText(ConvContext *ctx) {
    const auto *src = static_cast<const unsigned char *>(ctx->src);
    uint32_t srcLen = ctx->srcLen;
    if (srcLen == 0) {
        src = kEmptyText;
        srcLen = 1;
    }
    uint32_t offset = static_cast<uint32_t>(ctx->offset);
    if (offset >= srcLen) return ST_NO_DATA;
    uint32_t remaining = srcLen - offset;
    uint32_t cap = ctx->dstCap;

    if (cap == 0) {
        if (offset > 0 && remaining <= 1) return ST_NO_DATA;
        ctx->outLen = remaining;
        return ST_TRUNCATED;
    }

    uint32_t piece = cap == 1 ? 1 : (remaining >= cap ? cap - 1 : remaining - 1);
    if (offset > 0 && piece == 0) return ST_NO_DATA;
    bool shortened = shortenForOffset(offset, &piece, 1);
    if (shortened && piece == 0) return ST_RANGE;

    auto *dst = static_cast<unsigned char *>(ctx->dst);
    copyTextPiece(dst, src + offset, piece);
    ctx->offset = static_cast<int32_t>(offset + piece);
    if (cap == 1) {
        ctx->outLen = 2;
        return ST_OK;
    }
    dst[piece] = 0;
    ctx->outLen = remaining;
    return remaining > cap || shortened ? ST_TRUNCATED : ST_OK;
}

// Wide text, code 2: copyNarrowText in two-byte units. An odd capacity is
// used as the even capacity below it, so that pieces stay whole units; a
// capacity below 2 is a length query as above.
int32_t copyWideText(ConvContext *ctx) {
    const auto *src = static_cast<const unsigned char *>(ctx->src);
    uint32_t srcLen = ctx->srcLen;
    if (srcLen < 2) {
        src = kEmptyText;
        srcLen = 2;
    }
    uint32_t offset = static_cast<uint32_t>(ctx->offset);
    if (offset >= srcLen - 1) return ST_NO_DATA;
    uint32_t remaining = srcLen - offset;
    uint32_t cap = ctx->dstCap & ~1u;

    if (cap == 0) {
        if (offset > 0 && remaining <= 2) return ST_NO_DATA;
        ctx->outLen = remaining;
        return ST_TRUNCATED;
    }

    uint32_t piece = cap == 2 ? 2 : (remaining >= cap ? cap - 2 : remaining - 2);
    if (offset > 0 && piece == 0) return ST_NO_DATA;
    bool shortened = shortenForOffset(offset, &piece, 2);
    if (shortened && piece == 0) return ST_RANGE;

    auto *dst = static_cast<unsigned char *>(ctx->dst);
    uint32_t units = piece / 2;
    copyWidePiece(dst, src + 2 * (offset / 2), units);
    ctx->offset = static_cast<int32_t>(offset + piece);
    if (cap == 2) {
        ctx->outLen = 4;
        return ST_OK;
    }
    dst[2 * units] = 0;
    dst[2 * units + 1] = 0;
    ctx->outLen = remaining;
    return remaining > cap || shortened ? ST_TRUNCATED : ST_OK;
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
    if (shortenForOffset(offset, &piece, 1)) {
        if (piece == 0) return ST_RANGE;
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
