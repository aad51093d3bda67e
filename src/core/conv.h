// SPDX-License-Identifier: MIT
// The conversion context, the handler type and the helpers every conversion
// family shares. Internal to the library.
#pragma once

#include <cstdint>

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

// The one way into a wide destination: ctx->src is zero-terminated narrow
// text, written at ctx->dst as wide text within ctx->dstCap bytes.
// Sets outLen to the whole wide text's bytes with its terminator. Allocates
// nothing; returns ST_OK, or ST_RIGHT_TRUNC when the text was cut to fit.
int32_t storeWideText(ConvContext *ctx);

// storeWideText on a handler's own narrow text (a scratch text it formatted
// on its stack or in a block); ctx->src is given back afterwards, so that
// the context never points at the scratch text once it is gone.
inline int32_t storeWideFrom(ConvContext *ctx, const char *text) {
    const void *src = ctx->src;
    ctx->src = text;
    int32_t status = storeWideText(ctx);
    ctx->src = src;
    return status;
}

// Status helper.
constexpr bool isSuccess(int32_t status) { return status == ST_OK || status == ST_TRUNCATED; }

}  // namespace zlv
