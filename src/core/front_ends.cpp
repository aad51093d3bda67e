// SPDX-License-Identifier: MIT
// The two conversion front ends and storeWideText.
#include <cstring>

#include "core/handlers.h"
#include "core/tables.h"
#include "platform/platform.h"

namespace zlv {
namespace {

// The value of a source whose declared length holds no character: the empty
// text (of either width) and the empty binary value. A wide reader reads it
// as one zero unit, so it is a char16_t.
constexpr char16_t kEmptyValue[1] = {0};

// The route of a pair of type codes, or null when the pair has no
// conversion.
const Route *routeOf(int32_t sourceType, int32_t targetType) {
    if (static_cast<uint32_t>(sourceType) >= kTypeCount || static_cast<uint32_t>(targetType) >= kTypeCount)
        return nullptr;
    const Route *route = &routeTable.rows[sourceType][targetType];
    return route->code != 0 ? route : nullptr;
}

// The parts of the context both front ends fill alike.
void fillContext(ConvContext *ctx, const Route &route, const ValueRecord *srcRecord, uint32_t dstCap,
                 int32_t dateFormat, char dateSep, void *memCtx) {
    ctx->src = valueIn(srcRecord, route.sourceInRecord);
    ctx->srcLen = srcRecord->length != 0 ? srcRecord->length : route.sourceFixedLength;
    // An empty text or binary value (only their types have a fixed length
    // of 0) needs no bytes: it may come without a pointer, and whatever its
    // pointer points at is not read, not even for a terminator.
    if (ctx->srcLen == 0) ctx->src = kEmptyValue;
    ctx->dstCap = dstCap;
    ctx->outLen = dstCap;
    ctx->offset = 0;
    ctx->dateFormat = dateFormat;
    ctx->dateSep = dateSep;
    ctx->memCtx = memCtx;
}

// A source must have its value, and a value kept in the record no more bytes
// than the record holds. A destination must be there unless nothing is to be
// written into it: a text or binary target with a capacity of 0 (a length
// query). Every other target needs its full width.
bool argumentsUsable(const ConvContext &ctx, const Route &route) {
    if (!ctx.src) return false;
    if (route.sourceInRecord && ctx.srcLen > sizeof ValueRecord{}.data) return false;
    return ctx.dst || (ctx.dstCap == 0 && !route.targetInRecord);
}

}  // namespace

int32_t storeWideText(ConvContext *ctx) {
    // The narrow text widens one byte to one unit, so it is written straight
    // into the destination; no wide copy is needed.
    const char *text = static_cast<const char *>(ctx->src);
    size_t length = std::strlen(text);
    uint64_t whole = 2 * static_cast<uint64_t>(length) + 2;
    ctx->outLen = whole > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(whole);
    uint32_t room = ctx->dstCap / 2;
    auto *dst = static_cast<char16_t *>(ctx->dst);
    if (length + 1 <= room) {
        widenBytes(dst, text, length);
        dst[length] = 0;
        return ST_OK;
    }
    if (room >= 1) {
        widenBytes(dst, text, room - 1);
        dst[room - 1] = 0;
    }
    return ST_RIGHT_TRUNC;
}

}  // namespace zlv

using namespace zlv;

extern "C" int32_t sb_zsqlConvert(ValueRecord *dstRecord, const ValueRecord *srcRecord, int32_t targetType,
                                  uint32_t dstCap, int32_t dateFormat, char dateSep, void *memCtx) {
    if (!dstRecord || !srcRecord) return ST_BAD_ARG;
    const Route *route = routeOf(srcRecord->type, targetType);
    if (!route) return ST_NO_CONV;

    ConvContext ctx;
    fillContext(&ctx, *route, srcRecord, dstCap, dateFormat, dateSep, memCtx);
    ctx.dst = valueIn(dstRecord, route->targetInRecord);
    if (!argumentsUsable(ctx, *route)) return ST_BAD_ARG;
    // A target that lies in the record has its 16 data bytes and no more
    // (see Route::roomIsTheRecord).
    if (route->roomIsTheRecord && dstCap > sizeof dstRecord->data) ctx.dstCap = sizeof dstRecord->data;

    int32_t status = route->handler(&ctx);
    if (isSuccess(status)) {
        dstRecord->type = targetType;
        dstRecord->length = route->targetInRecord ? 0 : ctx.outLen;
        dstRecord->truncated = status == ST_TRUNCATED ? 1 : 0;
    }
    return status;
}

extern "C" int32_t sb_zdbcConvert(const ValueRecord *srcRecord, int32_t targetType, void *dst,
                                  uint32_t dstCap, uint32_t *lengthOut, int32_t *offsetInOut,
                                  int32_t dateFormat, char dateSep, void *memCtx) {
    if (!srcRecord) return ST_BAD_ARG;
    const Route *route = routeOf(srcRecord->type, targetType);
    if (!route) return ST_NO_CONV;

    ConvContext ctx;
    fillContext(&ctx, *route, srcRecord, dstCap, dateFormat, dateSep, memCtx);
    ctx.dst = dst;
    if (!argumentsUsable(ctx, *route)) return ST_BAD_ARG;
    if (offsetInOut && *offsetInOut > 0) ctx.offset = *offsetInOut;

    int32_t status = route->handler(&ctx);
    if (isSuccess(status)) {
        if (lengthOut) *lengthOut = ctx.outLen;
        if (offsetInOut) *offsetInOut = ctx.offset;
    }
    return status;
}
