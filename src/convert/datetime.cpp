// SPDX-License-Identifier: MIT
// Conversions from dates, times and timestamps: to narrow and wide text
// through the formatters, and between the three kinds.
//
// The narrow text handlers format straight into a destination with room
// for the longest text, and otherwise into working space on the stack,
// from which they copy what fits; the wide ones always format aside and
// hand the text to storeWideText. The kind-to-kind handlers read their source as the formatters
// do: the unpacked record when srcLen is its size (8 bytes for a date or a
// time, 16 for a timestamp), checked and packed; otherwise the packed form
// as it lies (a PackedDate or PackedTime in four bytes, a timestamp as the
// PackedDate then the PackedTime). They write four or eight bytes whatever
// dstCap says.
#include <ctime>

#include "convert/datetime_format.h"
#include "convert/handlers.h"
#include "convert/text_output.h"
#include "core/text_pieces.h"
#include "platform/platform.h"

namespace zlv {
namespace {

// Text handlers ---------------------------------------------------------------

// The shortest narrow timestamp text that is cut rather than refused: one
// with a fraction or with a year of five or more digits.
constexpr uint32_t kCuttableTimestampLength = 20;

// The cut rule on a formatter's text, of at most kRoom - 1 characters.
template <uint32_t kRoom>
bool putNarrowText(ConvContext *ctx, const char *text, uint32_t length) {
    return storeCutText<kRoom - 1>(static_cast<char *>(ctx->dst), ctx->dstCap, text, length);
}

char *narrowDestination(ConvContext *ctx) { return static_cast<char *>(ctx->dst); }

// Hands the working text to storeWideText. A date or time whose reported
// length exceeds dstCap is first cut to dstCap characters, and the result is
// then ST_RIGHT_TRUNC whatever storeWideText says. (reported is at most one
// more than the text's length, so the cut falls inside the text.)
int32_t storeWorkingText(ConvContext *ctx, char *text, bool precut, uint32_t reported) {
    bool cut = precut && reported > ctx->dstCap;
    if (cut) text[ctx->dstCap] = 0;
    int32_t status = storeWideFrom(ctx, text);
    return cut && status == ST_OK ? ST_RIGHT_TRUNC : status;
}

// Kind-to-kind handlers ------------------------------------------------------

// The packed half at byteOffset (0 or 4) of a source.
uint32_t packedAt(const void *src, size_t byteOffset) {
    return loadValue<uint32_t>(static_cast<const unsigned char *>(src) + byteOffset);
}

// A source of the kind-to-kind handlers as packed halves (the half a kind
// has not is 0), or the status that refuses it.
struct PackedSource {
    int32_t status;  // ST_OK, or ST_BAD_DATETIME (the halves are then not used)
    uint32_t date;
    uint32_t time;
};

// An unpacked record whose fields are out of range, or that the packed form
// cannot hold (a year past 8388607, a fraction past 32767), is refused.
PackedSource dateSource(const ConvContext *ctx) {
    if (!isUnpacked<DateRecord>(ctx->srcLen)) return {ST_OK, packedAt(ctx->src, 0), 0};
    DateRecord record = loadValue<DateRecord>(ctx->src);
    PackedSource packed{ST_OK, 0, 0};
    if (base_packDate(&record, &packed.date) != 0) packed.status = ST_BAD_DATETIME;
    return packed;
}

PackedSource timeSource(const ConvContext *ctx) {
    if (!isUnpacked<TimeRecord>(ctx->srcLen)) return {ST_OK, 0, packedAt(ctx->src, 0)};
    TimeRecord record = loadValue<TimeRecord>(ctx->src);
    PackedSource packed{ST_OK, 0, 0};
    if (base_packTime(&record, &packed.time) != 0) packed.status = ST_BAD_DATETIME;
    return packed;
}

// An unpacked timestamp is checked whole, its date and then its time, as
// the formatter checks it; only the halves the target keeps must have a
// packed form.
PackedSource timestampSource(const ConvContext *ctx, bool keepsDate, bool keepsTime) {
    if (!isUnpacked<TimestampRecord>(ctx->srcLen))
        return {ST_OK, packedAt(ctx->src, 0), packedAt(ctx->src, 4)};
    TimestampRecord record = loadValue<TimestampRecord>(ctx->src);
    PackedSource packed{ST_BAD_DATETIME, 0, 0};
    if (!dateInRange(record.date) || !timeInRange(record.time)) return packed;
    if (keepsDate && base_packDate(&record.date, &packed.date) != 0) return packed;
    if (keepsTime && base_packTime(&record.time, &packed.time) != 0) return packed;
    packed.status = ST_OK;
    return packed;
}

// The target's four or eight bytes; a refused source writes nothing.
int32_t storePackedDate(ConvContext *ctx, const PackedSource &s) {
    return s.status == ST_OK ? storeValue(ctx, s.date) : s.status;
}
int32_t storePackedTime(ConvContext *ctx, const PackedSource &s) {
    return s.status == ST_OK ? storeValue(ctx, s.time) : s.status;
}
int32_t storePackedTimestamp(ConvContext *ctx, const PackedSource &s) {
    if (s.status != ST_OK) return s.status;
    const uint32_t stamp[2] = {s.date, s.time};
    return storeValue(ctx, stamp);
}

}  // namespace

// ---- Narrow text: codes 170, 174, 178 ---------------------------------------
// outLen is what the formatter reported, also when the text was cut. A
// destination with room for the longest text takes the formatter's output
// directly: the formatter writes nothing on failure and, on success,
// exactly the text and its terminator. A separator byte of 0 is the
// exception: the formatter writes every field, each ending in that 0, so
// the text is formatted aside and only its first field and the terminator
// reach the destination.

int32_t dateToText(ConvContext *ctx) {
    if (ctx->dstCap >= kDateTextRoom && ctx->dateSep != 0)
        return formatDate(ctx->src, ctx->srcLen, ctx->dateFormat, ctx->dateSep, narrowDestination(ctx),
                          &ctx->outLen);
    char text[kDateTextRoom];
    int32_t status = formatDate(ctx->src, ctx->srcLen, ctx->dateFormat, ctx->dateSep, text, &ctx->outLen);
    if (status != ST_OK) return status;
    return putNarrowText<kDateTextRoom>(ctx, text, ctx->outLen - 1) ? ST_OK : ST_RIGHT_TRUNC;
}

int32_t timeToText(ConvContext *ctx) {
    if (ctx->dstCap >= kTimeTextRoom)
        return formatTime(ctx->src, ctx->srcLen, narrowDestination(ctx), &ctx->outLen);
    char text[kTimeTextRoom];
    int32_t status = formatTime(ctx->src, ctx->srcLen, text, &ctx->outLen);
    if (status != ST_OK) return status;
    return putNarrowText<kTimeTextRoom>(ctx, text, ctx->outLen) ? ST_OK : ST_RIGHT_TRUNC;
}

// A timestamp text of 20 characters or more that does not fit is cut and
// counts as delivered in part (ST_TRUNCATED); a shorter one is refused, the
// destination holding the empty text.
int32_t timestampToText(ConvContext *ctx) {
    if (ctx->dstCap >= kTimestampTextRoom && ctx->dateSep != 0)
        return formatTimestamp(ctx->src, ctx->srcLen, ctx->dateFormat, ctx->dateSep, narrowDestination(ctx),
                               &ctx->outLen);
    char text[kTimestampTextRoom];
    int32_t status =
        formatTimestamp(ctx->src, ctx->srcLen, ctx->dateFormat, ctx->dateSep, text, &ctx->outLen);
    if (status != ST_OK) return status;
    uint32_t length = ctx->outLen;
    if (length < ctx->dstCap || length >= kCuttableTimestampLength)
        return putNarrowText<kTimestampTextRoom>(ctx, text, length) ? ST_OK : ST_TRUNCATED;
    putNarrowText<kTimestampTextRoom>(ctx, "", 0);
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
// A status other than ST_OK from reading the source returns at once, with
// nothing written.

int32_t dateToDate(ConvContext *ctx) { return storePackedDate(ctx, dateSource(ctx)); }

// The date at the start of its day: a PackedTime of 0 is 00:00:00.
int32_t dateToTimestamp(ConvContext *ctx) { return storePackedTimestamp(ctx, dateSource(ctx)); }

int32_t timeToTime(ConvContext *ctx) { return storePackedTime(ctx, timeSource(ctx)); }

// Today's local date, read from the clock once, with the given time. A date
// the packed form cannot hold (or a clock local time cannot break down) is
// ST_BAD_ARG, and nothing is written. The source is read first.
int32_t timeToTimestamp(ConvContext *ctx) {
    PackedSource source = timeSource(ctx);
    if (source.status != ST_OK) return source.status;
    std::tm now{};
    if (!plat_localTime(plat_currentTime(), &now)) return ST_BAD_ARG;
    int64_t year = static_cast<int64_t>(now.tm_year) + 1900;
    if (year < INT32_MIN || year > INT32_MAX) return ST_BAD_ARG;
    DateRecord today;
    today.year = static_cast<int32_t>(year);
    today.month = static_cast<uint16_t>(now.tm_mon + 1);
    today.day = static_cast<uint16_t>(now.tm_mday);
    if (base_packDate(&today, &source.date) != 0) return ST_BAD_ARG;
    return storePackedTimestamp(ctx, source);
}

int32_t timestampToDate(ConvContext *ctx) { return storePackedDate(ctx, timestampSource(ctx, true, false)); }

int32_t timestampToTime(ConvContext *ctx) { return storePackedTime(ctx, timestampSource(ctx, false, true)); }

int32_t timestampToTimestamp(ConvContext *ctx) {
    return storePackedTimestamp(ctx, timestampSource(ctx, true, true));
}

}  // namespace zlv
