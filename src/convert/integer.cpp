// SPDX-License-Identifier: MIT
// Conversions from the boolean and the integers: decimal text, wide text,
// the other integer kinds (range-checked where the target is narrower, or is
// the boolean) and floating point.
//
// The handlers read only src, dst and dstCap, set outLen on every path and
// never touch offset, so a piecewise read gets the whole result every time.
// A fixed-size target receives its full width; on ST_RANGE nothing is
// written and outLen is still that width.
#include <limits>
#include <type_traits>

#include "convert/handlers.h"
#include "convert/number_format.h"
#include "convert/text_output.h"
#include "core/text_pieces.h"

namespace zlv {
namespace {

// Decimal text, cut to dstCap - 1 characters when it does not fit;
// outLen is the whole text's length, terminator not counted.
template <typename Int>
int32_t toText(ConvContext *ctx, Int value) {
    char *dst = static_cast<char *>(ctx->dst);
    auto text = measureInteger(value);
    ctx->outLen = text.length;
    if (text.length < ctx->dstCap) {  // the text fits: written in place
        putInteger(dst, text);
        return ST_OK;
    }
    char cut[kMaxIntegerText + 1];
    putInteger(cut, text);
    storeCutText<kMaxIntegerText>(dst, ctx->dstCap, cut, text.length);
    return ST_RIGHT_TRUNC;
}

// The same text as wide text: the status, the cut and outLen are
// storeWideText's.
int32_t toWideText(ConvContext *ctx, int64_t value) {
    char text[kMaxIntegerText + 1];
    formatInteger(value, text);
    return storeWideFrom(ctx, text);
}

// Only 0 and 1, the source read as an unsigned number of its own width, so
// every negative value fails.
template <typename Source>
int32_t toBoolean(ConvContext *ctx) {
    using Unsigned = std::make_unsigned_t<Source>;
    Unsigned value = static_cast<Unsigned>(loadValue<Source>(ctx->src));
    if (value > 1) return outOfRange<uint8_t>(ctx);
    return storeValue(ctx, static_cast<uint8_t>(value));
}

template <typename Source, typename Target>
int32_t narrow(ConvContext *ctx) {
    Source value = loadValue<Source>(ctx->src);
    if (value < std::numeric_limits<Target>::min() || value > std::numeric_limits<Target>::max())
        return outOfRange<Target>(ctx);
    return storeValue(ctx, static_cast<Target>(value));
}

// Widening (sign-extended, or zero-extended from the boolean's unsigned
// byte) and conversion to floating point, rounded to nearest, ties to even.
template <typename Source, typename Target>
int32_t convert(ConvContext *ctx) {
    return storeValue(ctx, static_cast<Target>(loadValue<Source>(ctx->src)));
}

}  // namespace

// The boolean byte is read as an unsigned number, 0 to 255.
int32_t booleanToText(ConvContext *ctx) { return toText(ctx, loadValue<uint8_t>(ctx->src)); }
int32_t booleanToWideText(ConvContext *ctx) { return toWideText(ctx, loadValue<uint8_t>(ctx->src)); }
int32_t booleanToSmallint(ConvContext *ctx) { return convert<uint8_t, int16_t>(ctx); }
int32_t booleanToInteger(ConvContext *ctx) { return convert<uint8_t, int32_t>(ctx); }
int32_t booleanToBigint(ConvContext *ctx) { return convert<uint8_t, int64_t>(ctx); }
int32_t booleanToReal(ConvContext *ctx) { return convert<uint8_t, float>(ctx); }
int32_t booleanToDouble(ConvContext *ctx) { return convert<uint8_t, double>(ctx); }

int32_t tinyintToText(ConvContext *ctx) { return toText(ctx, loadValue<int8_t>(ctx->src)); }
int32_t tinyintToWideText(ConvContext *ctx) { return toWideText(ctx, loadValue<int8_t>(ctx->src)); }
int32_t tinyintToBoolean(ConvContext *ctx) { return toBoolean<int8_t>(ctx); }
int32_t tinyintToSmallint(ConvContext *ctx) { return convert<int8_t, int16_t>(ctx); }
int32_t tinyintToInteger(ConvContext *ctx) { return convert<int8_t, int32_t>(ctx); }
int32_t tinyintToBigint(ConvContext *ctx) { return convert<int8_t, int64_t>(ctx); }
int32_t tinyintToReal(ConvContext *ctx) { return convert<int8_t, float>(ctx); }
int32_t tinyintToDouble(ConvContext *ctx) { return convert<int8_t, double>(ctx); }

int32_t smallintToText(ConvContext *ctx) { return toText(ctx, loadValue<int16_t>(ctx->src)); }
int32_t smallintToWideText(ConvContext *ctx) { return toWideText(ctx, loadValue<int16_t>(ctx->src)); }
int32_t smallintToBoolean(ConvContext *ctx) { return toBoolean<int16_t>(ctx); }
int32_t smallintToTinyint(ConvContext *ctx) { return narrow<int16_t, int8_t>(ctx); }
int32_t smallintToInteger(ConvContext *ctx) { return convert<int16_t, int32_t>(ctx); }
int32_t smallintToBigint(ConvContext *ctx) { return convert<int16_t, int64_t>(ctx); }
int32_t smallintToReal(ConvContext *ctx) { return convert<int16_t, float>(ctx); }
int32_t smallintToDouble(ConvContext *ctx) { return convert<int16_t, double>(ctx); }

int32_t integerToText(ConvContext *ctx) { return toText(ctx, loadValue<int32_t>(ctx->src)); }
int32_t integerToWideText(ConvContext *ctx) { return toWideText(ctx, loadValue<int32_t>(ctx->src)); }
int32_t integerToBoolean(ConvContext *ctx) { return toBoolean<int32_t>(ctx); }
int32_t integerToTinyint(ConvContext *ctx) { return narrow<int32_t, int8_t>(ctx); }
int32_t integerToSmallint(ConvContext *ctx) { return narrow<int32_t, int16_t>(ctx); }
int32_t integerToBigint(ConvContext *ctx) { return convert<int32_t, int64_t>(ctx); }
int32_t integerToReal(ConvContext *ctx) { return convert<int32_t, float>(ctx); }
int32_t integerToDouble(ConvContext *ctx) { return convert<int32_t, double>(ctx); }

int32_t bigintToText(ConvContext *ctx) { return toText(ctx, loadValue<int64_t>(ctx->src)); }
int32_t bigintToWideText(ConvContext *ctx) { return toWideText(ctx, loadValue<int64_t>(ctx->src)); }
int32_t bigintToBoolean(ConvContext *ctx) { return toBoolean<int64_t>(ctx); }
int32_t bigintToTinyint(ConvContext *ctx) { return narrow<int64_t, int8_t>(ctx); }
int32_t bigintToSmallint(ConvContext *ctx) { return narrow<int64_t, int16_t>(ctx); }
int32_t bigintToInteger(ConvContext *ctx) { return narrow<int64_t, int32_t>(ctx); }
int32_t bigintToReal(ConvContext *ctx) { return convert<int64_t, float>(ctx); }
int32_t bigintToDouble(ConvContext *ctx) { return convert<int64_t, double>(ctx); }

}  // namespace zlv
