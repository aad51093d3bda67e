// The two conversion front ends and storeWideText.
#include <cstring>

#include "core/handlers.h"
#include "platform/platform.h"

namespace zlv {
namespace {

constexpr uint8_t kRawCopy = 4;

bool isFixedSizeType(int32_t type) { return type >= TYPE_BOOLEAN && type <= TYPE_TIMESTAMP; }

// A text or binary target may go without a buffer only when nothing is to
// be written into it (a capacity of 0: a length query). Every other target
// lies in the record or needs its full width.
bool destinationUsable(const void *dst, uint32_t dstCap, int32_t targetType) {
    if (dst) return true;
    int32_t cls = -1;
    typeClass(targetType, &cls);
    return dstCap == 0 && (cls == CLASS_CHAR || cls == CLASS_WCHAR || cls == CLASS_BINARY);
}

bool targetInRecord(int32_t targetType) {
    int32_t cls = -1;
    typeClass(targetType, &cls);
    return cls != CLASS_CHAR && cls != CLASS_WCHAR && cls != CLASS_BINARY;
}

uint32_t sourceLength(const ValueRecord *record) {
    return record->length != 0 ? record->length : sb_zsqlTypeLength(record->type);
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
    uint8_t code = sb_getConvCode(targetType, srcRecord->type);
    if (code == 0) return ST_NO_CONV;

    ConvContext ctx;
    ctx.src = valueAddress(srcRecord->type, srcRecord);
    ctx.srcLen = sourceLength(srcRecord);
    ctx.dst = valueAddress(targetType, dstRecord);
    ctx.dstCap = dstCap;
    // A target that lies in the record has its 16 data bytes and no more.
    // Every handler but the raw copy writes such a target at its own fixed
    // width; the raw copy writes as many bytes as the source has, so it must
    // not believe a larger room than the record holds.
    if (code == kRawCopy && targetInRecord(targetType) && dstCap > sizeof dstRecord->data)
        ctx.dstCap = sizeof dstRecord->data;
    ctx.outLen = dstCap;
    ctx.offset = 0;
    ctx.dateFormat = dateFormat;
    ctx.dateSep = dateSep;
    ctx.memCtx = memCtx;
    if (!ctx.src || !destinationUsable(ctx.dst, dstCap, targetType)) return ST_BAD_ARG;

    int32_t status = convHandlers[code - 1](&ctx);
    if (isSuccess(status)) {
        dstRecord->type = targetType;
        dstRecord->length = isFixedSizeType(targetType) ? 0 : ctx.outLen;
        dstRecord->truncated = status == ST_TRUNCATED ? 1 : 0;
    }
    return status;
}

extern "C" int32_t sb_zdbcConvert(const ValueRecord *srcRecord, int32_t targetType, void *dst, uint32_t dstCap,
                                  uint32_t *lengthOut, int32_t *offsetInOut, int32_t dateFormat, char dateSep,
                                  void *memCtx) {
    if (!srcRecord) return ST_BAD_ARG;
    uint8_t code = sb_getConvCode(targetType, srcRecord->type);
    if (code == 0) return ST_NO_CONV;
    ConvContext ctx;
    ctx.src = valueAddress(srcRecord->type, srcRecord);
    ctx.srcLen = sourceLength(srcRecord);
    ctx.dst = dst;
    ctx.dstCap = dstCap;
    ctx.outLen = dstCap;
    ctx.offset = offsetInOut && *offsetInOut > 0 ? *offsetInOut : 0;
    ctx.dateFormat = dateFormat;
    ctx.dateSep = dateSep;
    ctx.memCtx = memCtx;
    if (!ctx.src || !destinationUsable(dst, dstCap, targetType)) return ST_BAD_ARG;

    int32_t status = convHandlers[code - 1](&ctx);
    if (isSuccess(status)) {
        if (lengthOut) *lengthOut = ctx.outLen;
        if (offsetInOut) *offsetInOut = ctx.offset;
    }
    return status;
}
