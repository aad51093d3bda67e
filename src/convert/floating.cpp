// SPDX-License-Identifier: MIT
// Conversions from floating point: text through formatReal and
// formatDouble, wide text through a scratch block and storeWideText, the
// integer kinds through the range each accepts the value's floor in, and
// the other floating kind.
//
// The handlers read only src, dst and dstCap, set outLen on every path and
// never touch offset. A fixed-size target receives its full width; on
// ST_RANGE nothing is written and outLen is still that width.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "convert/handlers.h"
#include "convert/number_format.h"
#include "core/text_pieces.h"
#include "platform/platform.h"

namespace zlv {
namespace {

// ---- Text ---------------------------------------------------------------------

// The formatter writes into a scratch block of dstCap / 2 bytes, whose text
// storeWideText then widens; the wide text always fits, so outLen is twice
// the scratch text's length plus 2 and the status is the formatter's. The
// block holds no more than the longest text and its terminator: a larger
// room changes nothing the formatter writes or answers, and a double into a
// gigabyte of wide room takes 23 bytes, not half a gigabyte.
//
// Below 2 bytes there is no room even for a terminator: the status is
// ST_RIGHT_TRUNC, as the formatter answers for no room, and nothing is
// written or allocated. A failure hands no length back, so none is worked
// out.
template <typename T>
int32_t toWideText(ConvContext *ctx, T value, int32_t (*format)(T, char *, uint32_t, uint32_t *),
                   AllocSite site) {
    uint32_t room = ctx->dstCap / 2;
    if (room == 0) return ST_RIGHT_TRUNC;
    constexpr uint32_t kLongest = sizeof(T) == sizeof(float) ? kMaxRealText : kMaxDoubleText;
    const uint32_t size = room < kLongest + 1 ? room : kLongest + 1;
    char *scratch = static_cast<char *>(plat_alloc(size, nullptr, 2, 0, kAllocSite, site));
    if (!scratch) return ST_NO_MEMORY;
    int32_t status = format(value, scratch, size, &ctx->outLen);
    storeWideFrom(ctx, scratch);  // the scratch text fits: ST_OK
    plat_free(scratch, nullptr);
    return status;
}

// ---- Integers -------------------------------------------------------------------

// The range of floor(x) each integer target accepts, as exact doubles: the
// lower bound and one past the upper bound, so that floor(x) <= upper reads
// floor(x) < end. A finite x is accepted when lower <= x < end; a positive
// fraction above the upper bound still truncates into range (127.9 gives the
// tinyint 127), a negative value below the lower bound fails even where its
// truncation would fit (-128.5 fails for a tinyint). Infinities fail.
//
// A NaN passes the range test (no comparison with it holds) and gives the most
// negative integer of the conversion width, cut to the target: 0 for the
// boolean (64-bit), the tinyint and the smallint (32-bit), INT32_MIN and
// INT64_MIN. It is produced here explicitly, never by casting the NaN.
template <typename Target>
struct FloorRange;
template <>
struct FloorRange<uint8_t> {  // the boolean
    static constexpr double lower = 0, end = 2;
    static constexpr uint8_t nan = 0;
};
template <>
struct FloorRange<int8_t> {
    static constexpr double lower = -128, end = 128;
    static constexpr int8_t nan = 0;
};
template <>
struct FloorRange<int16_t> {
    static constexpr double lower = -32768, end = 32768;
    static constexpr int16_t nan = 0;
};
template <>
struct FloorRange<int32_t> {
    static constexpr double lower = -2147483648.0, end = 2147483648.0;
    static constexpr int32_t nan = INT32_MIN;
};
template <>
struct FloorRange<int64_t> {
    static constexpr double lower = -0x1p63, end = 0x1p63;
    static constexpr int64_t nan = INT64_MIN;
};

// Stores x rounded toward zero, or toward minus infinity when keepFloor is
// set (double to bigint). Inside the range both lie within the target's
// range, so the casts below are always defined.
template <typename Target, bool keepFloor = false>
int32_t toInteger(ConvContext *ctx, double x) {
    using R = FloorRange<Target>;
    if (std::isnan(x)) return storeValue(ctx, R::nan);
    double f = std::floor(x);
    if (f < R::lower || f >= R::end) return outOfRange<Target>(ctx);
    return storeValue(ctx, static_cast<Target>(static_cast<int64_t>(keepFloor ? f : x)));
}

float realSource(const ConvContext *ctx) { return loadValue<float>(ctx->src); }
double doubleSource(const ConvContext *ctx) { return loadValue<double>(ctx->src); }
// A real as a double, which holds every real exactly.
double realAsDouble(const ConvContext *ctx) { return static_cast<double>(realSource(ctx)); }

}  // namespace

int32_t realToText(ConvContext *ctx) {
    return formatReal(realSource(ctx), static_cast<char *>(ctx->dst), ctx->dstCap, &ctx->outLen);
}
int32_t realToWideText(ConvContext *ctx) {
    return toWideText(ctx, realSource(ctx), formatReal, kSiteRealText);
}
int32_t realToBoolean(ConvContext *ctx) { return toInteger<uint8_t>(ctx, realAsDouble(ctx)); }
int32_t realToTinyint(ConvContext *ctx) { return toInteger<int8_t>(ctx, realAsDouble(ctx)); }
int32_t realToSmallint(ConvContext *ctx) { return toInteger<int16_t>(ctx, realAsDouble(ctx)); }
int32_t realToInteger(ConvContext *ctx) { return toInteger<int32_t>(ctx, realAsDouble(ctx)); }
int32_t realToBigint(ConvContext *ctx) { return toInteger<int64_t>(ctx, realAsDouble(ctx)); }
int32_t realToDouble(ConvContext *ctx) { return storeValue(ctx, realAsDouble(ctx)); }

int32_t doubleToText(ConvContext *ctx) {
    return formatDouble(doubleSource(ctx), static_cast<char *>(ctx->dst), ctx->dstCap, &ctx->outLen);
}
int32_t doubleToWideText(ConvContext *ctx) {
    return toWideText(ctx, doubleSource(ctx), formatDouble, kSiteDoubleText);
}
int32_t doubleToBoolean(ConvContext *ctx) { return toInteger<uint8_t>(ctx, doubleSource(ctx)); }
int32_t doubleToTinyint(ConvContext *ctx) { return toInteger<int8_t>(ctx, doubleSource(ctx)); }
int32_t doubleToSmallint(ConvContext *ctx) { return toInteger<int16_t>(ctx, doubleSource(ctx)); }
int32_t doubleToInteger(ConvContext *ctx) { return toInteger<int32_t>(ctx, doubleSource(ctx)); }
int32_t doubleToBigint(ConvContext *ctx) { return toInteger<int64_t, true>(ctx, doubleSource(ctx)); }

// Above the largest finite real in magnitude (infinities included) the value
// has no real; below the smallest it becomes a subnormal or zero. A NaN
// passes and stays a NaN.
int32_t doubleToReal(ConvContext *ctx) {
    double x = doubleSource(ctx);
    if (std::fabs(x) > static_cast<double>(FLT_MAX)) return outOfRange<float>(ctx);
    return storeValue(ctx, static_cast<float>(x));
}

}  // namespace zlv
