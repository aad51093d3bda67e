// SPDX-License-Identifier: MIT
// The two conversion front ends and storeWideText.
#include <cstring>

#include "core/handlers.h"
#include "core/tables.h"
#include "platform/platform.h"

namespace zlv {
namespace {

constexpr uint8_t kRawCopy = 4;

bool isFixedSizeType(int32_t type) { return type >= TYPE_BOOLEAN && type <= TYPE_TIMESTAMP; }

bool isTextOrBinary(int32_t cls) { return cls == CLASS_CHAR || cls == CLASS_WCHAR || cls == CLASS_BINARY; }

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
    ctx->src = valueOfClass(srcRecord, route.sourceClass);
    ctx->srcLen = srcRecord->length != 0 ? srcRecord->length : route.sourceFixedLength;
    // An empty text or binary value needs no bytes: it may come without a
    // pointer.
    static const unsigned char kNoBytes[2] = {0, 0};
    if (!ctx->src && ctx->srcLen == 0) ctx->src = kNoBytes;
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
    if (!isPointerClass(route.sourceClass) && ctx.srcLen > sizeof ValueRecord{}.data) return false;
    return ctx.dst || (ctx.dstCap == 0 && isTextOrBinary(route.targetClass));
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
    ctx.dst = valueOfClass(dstRecord, route->targetClass);
    if (!argumentsUsable(ctx, *route)) return ST_BAD_ARG;
    // A target that lies in the record has its 16 data bytes and no more.
    // Every handler but the raw copy writes such a target at its own fixed
    // width; the raw copy writes as many bytes as the source has, so it must
    // not believe a larger room than the record holds.
    if (route->code == kRawCopy && !isTextOrBinary(route->targetClass) && dstCap > sizeof dstRecord->data)
        ctx.dstCap = sizeof dstRecord->data;

    int32_t status = route->handler(&ctx);
    if (isSuccess(status)) {
        dstRecord->type = targetType;
        dstRecord->length = isFixedSizeType(targetType) ? 0 : ctx.outLen;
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
