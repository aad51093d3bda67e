// SPDX-License-Identifier: MIT
// The conversion core: the conversion classes, the context every handler
// works on, the handler type and the helpers every conversion family
// shares. With tables.h (the type codes and the matrix), copies.h (the
// same-kind copies, codes 1 to 4) and text_pieces.h (text delivered piece
// by piece, and into a wide destination) it is what the conversion
// families (convert/) and the front ends (api/) build on. It reaches down
// to platform/ only and calls nothing above it.
#pragma once

#include <cstdint>
#include <cstring>

#include "zlvsbase11.h"

namespace zlv {

// Conversion classes index the conversion matrix. Classes 4, 6, 8, 10 and 13
// are held by no type code; type 24 maps to class 19, outside the matrix.
enum ConvClass : int32_t {
    CLASS_CHAR = 0,
    CLASS_WCHAR = 1,
    CLASS_BOOLEAN = 2,
    CLASS_TINYINT = 3,
    CLASS_UTINYINT = 4,
    CLASS_SMALLINT = 5,
    CLASS_USMALLINT = 6,
    CLASS_INTEGER = 7,
    CLASS_UINTEGER = 8,
    CLASS_BIGINT = 9,
    CLASS_UBIGINT = 10,
    CLASS_REAL = 11,
    CLASS_DOUBLE = 12,
    CLASS_RESERVED = 13,
    CLASS_DATE = 14,
    CLASS_TIME = 15,
    CLASS_TIMESTAMP = 16,
    CLASS_BINARY = 17,
    CLASS_COUNT = 18,
};

// Everything a handler reads and writes. It lives for one call in the front
// end's frame. A handler may change any field; the front ends read back only
// outLen and offset.
struct ConvContext {
    const void *src;     // first byte of the source value
    uint32_t srcLen;     // source length in bytes (text: terminator included)
    void *dst;           // first byte of the destination
    uint32_t dstCap;     // room at dst in bytes
    uint32_t outLen;     // result length; starts as dstCap
    int32_t offset;      // piecewise position in the source, never negative
    int32_t dateFormat;  // DATEFMT_* for text results
    char dateSep;        // separator between date fields in text results
    void *memCtx;        // handed to plat_alloc/plat_free unchanged
};

using ConvHandler = int32_t (*)(ConvContext *ctx);

// Runs handler on the context with ctx->src at text (a text the caller made
// of the source: a narrow copy, a formatted scratch text) and gives
// ctx->src back afterwards, so that the context never points at a text
// that is gone.
inline int32_t runOnText(ConvContext *ctx, ConvHandler handler, const void *text) {
    const void *src = ctx->src;
    ctx->src = text;
    int32_t status = handler(ctx);
    ctx->src = src;
    return status;
}

// ---- Fixed-size values at a context's src and dst --------------------------
// Values lie in native byte order, possibly unaligned.

template <typename T>
T loadValue(const void *src) {
    T value;
    std::memcpy(&value, src, sizeof value);
    return value;
}

// Stores the target's full width (a value, a record or an array of them)
// and sets outLen to it; returns status.
template <typename T>
int32_t storeValue(ConvContext *ctx, const T &value, int32_t status = ST_OK) {
    std::memcpy(ctx->dst, &value, sizeof value);
    ctx->outLen = sizeof value;
    return status;
}

// Nothing is written; outLen is still the target's width.
template <typename T>
int32_t outOfRange(ConvContext *ctx) {
    ctx->outLen = sizeof(T);
    return ST_RANGE;
}

// ---- The piecewise offset -----------------------------------------------------
// The offset handed back is a signed 32-bit count of the source's bytes, so
// a piecewise read reaches at most INT32_MAX bytes into a value. A piece
// that would take it further is shortened to end there, and a call that
// can then deliver nothing while the value goes on reports ST_RANGE, rather
// than an offset that wraps back to the start.

// How many more units of kUnitBytes bytes a read that stands offset units
// into its source may deliver; 0 once it stands at the limit, which no
// offset a read hands back passes.
template <uint32_t kUnitBytes = 1>
constexpr uint32_t offsetRoom(uint32_t offset) {
    return static_cast<uint32_t>(INT32_MAX) / kUnitBytes - offset;
}

// Status helper.
constexpr bool isSuccess(int32_t status) { return status == ST_OK || status == ST_TRUNCATED; }

}  // namespace zlv
