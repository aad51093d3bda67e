// SPDX-License-Identifier: MIT
// storeWideText (text_pieces.h).
#include <cstdint>
#include <cstring>

#include "core/text_pieces.h"
#include "platform/platform.h"

namespace zlv {

int32_t storeWideText(ConvContext *ctx) {
    // The narrow text widens one byte to one unit, so it is written straight
    // into the destination; no wide copy is needed.
    const char *text = static_cast<const char *>(ctx->src);
    size_t length = std::strlen(text);
    uint64_t whole = 2 * uint64_t{length} + 2;
    // (No text the conversions hand over is that long: theirs are a number's
    // or a date's, or a piece of hexadecimal text that fits the room.)
    ctx->outLen = whole > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(whole);
    uint32_t room = ctx->dstCap / 2;
    if (length + 1 <= room) {
        widenBytes(ctx->dst, text, length);
        putUnit(ctx->dst, length, 0);
        return ST_OK;
    }
    if (room >= 1) {
        widenBytes(ctx->dst, text, room - 1);
        putUnit(ctx->dst, room - 1, 0);
    }
    return ST_RIGHT_TRUNC;
}

}  // namespace zlv
