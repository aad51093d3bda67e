// SPDX-License-Identifier: MIT
// Conversions from dates, times and timestamps: to narrow and wide text
// through the formatters, and between the three kinds.
//
// The text handlers format into working space on the stack and then copy
// what fits. The kind-to-kind handlers take their source packed whatever
// srcLen says (a PackedDate or PackedTime in four bytes, a timestamp as the
// PackedDate then the PackedTime) and write four or eight bytes whatever
// dstCap says.
#include <cstring>
#include <ctime>

#include "convert/datetime_format.h"
#include "core/handlers.h"
#include "platform/platform.h"

namespace zlv {
namespace {

// Text handlers ---------------------------------------------------------------

// The shortest narrow timestamp text that is cut rather than refused: one
// with a fraction or with a year of five or more digits.
constexpr uint32_t kCuttableTimestampLength = 20;

// Puts the length characters of text and a terminator at dst when they fit
// in dstCap bytes and says so; otherwise puts the first dstCap - 1
// characters and a terminator (nothing when dstCap is 0).
bool putNarrowText(ConvContext *ctx, const char *text, uint32_t length) {
    auto *dst = static_cast<char *>(ctx->dst);
    if (length < ctx->dstCap) {
        std::memcpy(dst, text, length + 1);
        return true;
    }
    if (ctx->dstCap > 0) {
        std::memcpy(dst, text, ctx->dstCap - 1);
        dst[ctx->dstCap - 1] = 0;
    }
    return false;
}

char *narrowDestination(ConvContext *ctx) { return static_cast<char *>(ctx->dst); }

// Puts the empty text at dst (nothing when dstCap is 0).
void putEmptyText(ConvContext *ctx) {
    if (ctx->dstCap > 0) static_cast<char *>(ctx->dst)[0] = 0;
}

// Hands the working text to storeWideText. A date or time whose reported
// length exceeds dstCap is first cut to dstCap characters, and the result is
// then ST_RIGHT_TRUNC whatever storeWideText says. (reported is at most one
// more than the text's length, so the cut falls inside the text.)
int32_t storeWorkingText(ConvContext *ctx, char *text, bool precut, uint32_t reported) {
    bool cut = precut && reported > ctx->dstCap;
    if (cut) text[ctx->dstCap] = 0;
    ctx->src = text;
    int32_t status = storeWideText(ctx);
    return cut && status == ST_OK ? ST_RIGHT_TRUNC : status;
}

// Kind-to-kind handlers ------------------------------------------------------

uint32_t packedAt(const void *src, size_t byteOffset) {
    uint32_t value;
    std::memcpy(&value, static_cast<const unsigned char *>(src) + byteOffset, sizeof value);
    return value;
}

int32_t putPacked(ConvContext *ctx, uint32_t value) {
    std::memcpy(ctx->dst, &value, sizeof value);
    ctx->outLen = sizeof value;
    return ST_OK;
}

int32_t putPackedTimestamp(ConvContext *ctx, uint32_t date, uint32_t time) {
    const uint32_t stamp[2] = {date, time};
    std::memcpy(ctx->dst, stamp, sizeof stamp);
    ctx->outLen = sizeof stamp;
    return ST_OK;
}

}  // namespace

// ---- Narrow text: codes 170, 174, 178 ---------------------------------------
// outLen is what the formatter reported, also when the text was cut. A
// destination with room for the longest text takes the formatter's output
// directly: the formatter writes nothing on failure and, on success,
// exactly the text and its terminator.

int32_t dateToText(ConvContext *ctx) {
    if (ctx->dstCap >= kDateTextRoom)
        return formatDate(ctx->src, ctx->srcLen, ctx->dateFormat, ctx->dateSep, narrowDestination(ctx),
                          &ctx->outLen);
    char text[kDateTextRoom];
    int32_t status = formatDate(ctx->src, ctx->srcLen, ctx->dateFormat, ctx->dateSep, text, &ctx->outLen);
    if (status != ST_OK) return status;
    return putNarrowText(ctx, text, ctx->outLen - 1) ? ST_OK : ST_RIGHT_TRUNC;
}

int32_t timeToText(ConvContext *ctx) {
    if (ctx->dstCap >= kTimeTextRoom)
        return formatTime(ctx->src, ctx->srcLen, narrowDestination(ctx), &ctx->outLen);
    char text[kTimeTextRoom];
    int32_t status = formatTime(ctx->src, ctx->srcLen, text, &ctx->outLen);
    if (status != ST_OK) return status;
    return putNarrowText(ctx, text, ctx->outLen) ? ST_OK : ST_RIGHT_TRUNC;
}

// A timestamp text of 20 characters or more that does not fit is cut and
// counts as delivered in part (ST_TRUNCATED); a shorter one is refused, the
// destination holding the empty text.
int32_t timestampToText(ConvContext *ctx) {
    if (ctx->dstCap >= kTimestampTextRoom)
        return formatTimestamp(ctx->src, ctx->srcLen, ctx->dateFormat, ctx->dateSep, narrowDestination(ctx),
                               &ctx->outLen);
    char text[kTimestampTextRoom];
    int32_t status =
        formatTimestamp(ctx->src, ctx->srcLen, ctx->dateFormat, ctx->dateSep, text, &ctx->outLen);
    if (status != ST_OK) return status;
    uint32_t length = ctx->outLen;
    if (length < ctx->dstCap || length >= kCuttableTimestampLength)
        return putNarrowText(ctx, text, length) ? ST_OK : ST_TRUNCATED;
    putEmptyText(ctx);
    return ST_RIGHT_TRUNC;
}

// ---- Wide text: codes 171, 175, 179 -------------------------------------------
// outLen is the byte length of the wide text storeWideText was given.

int32_t dateToWideText(ConvContext *ctx) {
    char text[kDateTextRoom];
    int32_t status = formatDate(ctx->src, ctx->srcLen, ctx->dateFormat, ctx->dateSep, text, &ctx->outLen);
    if (status != ST_OK) return status;
    return storeWorkingText(ctx, text, true, ctx->outLen);
}

int32_t timeToWideText(ConvContext *ctx) {
    char text[kTimeTextRoom];
    int32_t status = formatTime(ctx->src, ctx->srcLen, text, &ctx->outLen);
    if (status != ST_OK) return status;
    return storeWorkingText(ctx, text, true, ctx->outLen);
}

int32_t timestampToWideText(ConvContext *ctx) {
    char text[kTimestampTextRoom];
    int32_t status = formatTimestamp(ctx->src, ctx->srcLen, ctx->dateFormat, ctx->dateSep, text, nullptr);
    if (status != ST_OK) return status;
    return storeWorkingText(ctx, text, false, 0);
}

// ---- Between the three kinds: codes 172, 173, 176, 177, 180, 181, 182 ---------

int32_t dateToDate(ConvContext *ctx) { return putPacked(ctx, packedAt(ctx->src, 0)); }

// The date at the start of its day: a PackedTime of 0 is 00:00:00.
int32_t dateToTimestamp(ConvContext *ctx) { return putPackedTimestamp(ctx, packedAt(ctx->src, 0), 0); }

int32_t timeToTime(ConvContext *ctx) { return putPacked(ctx, packedAt(ctx->src, 0)); }

// Today's local date, read from the clock once, with the given time. A date
// the packed form cannot hold (or a clock local time cannot break down) is
// ST_BAD_ARG, and nothing is written.
int32_t timeToTimestamp(ConvContext *ctx) {
    std::tm now{};
    if (!plat_localTime(plat_currentTime(), &now)) return ST_BAD_ARG;
    int64_t year = static_cast<int64_t>(now.tm_year) + 1900;
    if (year < INT32_MIN || year > INT32_MAX) return ST_BAD_ARG;
    DateRecord today;
    today.year = static_cast<int32_t>(year);
    today.month = static_cast<uint16_t>(now.tm_mon + 1);
    today.day = static_cast<uint16_t>(now.tm_mday);
    uint32_t packedToday;
    if (base_packDate(&today, &packedToday) != 0) return ST_BAD_ARG;
    return putPackedTimestamp(ctx, packedToday, packedAt(ctx->src, 0));
}

int32_t timestampToDate(ConvContext *ctx) { return putPacked(ctx, packedAt(ctx->src, 0)); }

int32_t timestampToTime(ConvContext *ctx) { return putPacked(ctx, packedAt(ctx->src, 4)); }

int32_t timestampToTimestamp(ConvContext *ctx) {
    return putPackedTimestamp(ctx, packedAt(ctx->src, 0), packedAt(ctx->src, 4));
}

}  // namespace zlv
