// SPDX-License-Identifier: MIT
// Conversions from wide text. Each makes the wide text narrow, one byte a
// unit with the library's own character set (a unit without a one-byte form
// becomes '?', which no grammar accepts), and converts it exactly as the
// narrow-text conversion of the same target does; the process locale plays
// no part. Wide text to narrow text and to binary is read piece by piece
// straight from the wide source, so that only the piece delivered is
// converted.
#include "convert/handlers.h"
#include "convert/text_reading.h"
#include "core/text_pieces.h"
#include "platform/platform.h"

namespace zlv {
namespace {

const char16_t *sourceText(const ConvContext *ctx) { return static_cast<const char16_t *>(ctx->src); }

// Runs a narrow-text handler on the narrow form of the whole wide text,
// found by its terminator (readAsNarrow, platform.h). ST_NO_MEMORY (nothing
// written) when a long text finds no block.
int32_t narrowThen(ConvContext *ctx, ConvHandler handler) {
    return readAsNarrow(sourceText(ctx), ctx->memCtx, kSiteWideSourceText, int32_t{ST_NO_MEMORY},
                        [ctx, handler](const char *narrow) { return runOnText(ctx, handler, narrow); });
}

}  // namespace

// Code 22: the pieces the narrow copy gives of the text narrowed, narrowed
// straight into the destination; the text ends at its terminating unit,
// whatever the record's length says (a length below 2 is the empty text).
// The caller's offset counts bytes of the wide source, two a character;
// outLen counts the bytes of narrow text that remain, terminator included,
// as the narrow copy reports them.
int32_t wideTextToText(ConvContext *ctx) { return deliverText<char16_t, char, ZeroInside::kEndsText>(ctx); }

int32_t wideTextToBoolean(ConvContext *ctx) { return narrowThen(ctx, textToBoolean); }
int32_t wideTextToTinyint(ConvContext *ctx) { return narrowThen(ctx, textToTinyint); }
int32_t wideTextToSmallint(ConvContext *ctx) { return narrowThen(ctx, textToSmallint); }
int32_t wideTextToInteger(ConvContext *ctx) { return narrowThen(ctx, textToInteger); }
int32_t wideTextToBigint(ConvContext *ctx) { return narrowThen(ctx, textToBigint); }
int32_t wideTextToReal(ConvContext *ctx) { return narrowThen(ctx, textToReal); }
int32_t wideTextToDouble(ConvContext *ctx) { return narrowThen(ctx, textToDouble); }
int32_t wideTextToDate(ConvContext *ctx) { return narrowThen(ctx, textToDate); }
int32_t wideTextToTime(ConvContext *ctx) { return narrowThen(ctx, textToTime); }
int32_t wideTextToTimestamp(ConvContext *ctx) { return narrowThen(ctx, textToTimestamp); }

// Code 38: the hexadecimal decoding of code 21 on the wide units themselves,
// which needs no narrow copy. The text has srcLen / 2 - 1 characters before
// its terminator, as its narrow form would.
int32_t wideTextToBinary(ConvContext *ctx) {
    uint32_t narrowLength = ctx->srcLen / 2;
    return decodeHexText<char16_t>(ctx, ctx->src, narrowLength == 0 ? 0 : narrowLength - 1);
}

}  // namespace zlv
