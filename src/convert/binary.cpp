// SPDX-License-Identifier: MIT
// Conversions from binary: the value as "0x" and two upper-case hexadecimal
// digits a byte, narrow or wide, piece by piece.
//
// Every piece is a text of its own: "0x", the digits of as many source
// bytes as fit, a terminator. The offset counts the source bytes delivered
// so far; the caller hands it back for the next piece.
//
//   call                          status        offset     outLen (narrow / wide)
//   offset past the value, or     ST_NO_DATA    unchanged  unchanged
//     nothing left after a piece
//   room for fewer than 3 chars   ST_TRUNCATED  unchanged  2r + 2 / 4r + 6
//   rest fits (r <= room)         ST_OK         + r        2r + 2 / 4r + 6
//   rest does not fit             ST_TRUNCATED  + room     2r + 2 / 4 room + 6
//
// where r is what remains of the value at the start of the call and room is
// (characters the destination holds - 3) / 2 source bytes. The narrow outLen
// is the whole text still to deliver (prefix, no terminator); the wide one
// is the bytes of this piece's wide text with its terminator. A destination
// too small for any text writes nothing and reports the length a piece with
// all of the rest would need (a length query). An empty value gives "0x".
#include "convert/handlers.h"
#include "convert/hex_text.h"
#include "core/text_pieces.h"
#include "platform/platform.h"

namespace zlv {
namespace {

// The heap's mode for the wide handler's working text.
constexpr int32_t kHexTextMode = 1;

// Writes "0x", the digits of count bytes and a terminator: 3 + 2 * count
// bytes at dst.
void putHexText(char *dst, const unsigned char *src, uint32_t count) {
    dst[0] = '0';
    dst[1] = 'x';
    hexDigits()(dst + 2, src, count);
    dst[2 + 2 * static_cast<size_t>(count)] = 0;
}

uint32_t saturate(uint64_t length) {
    return length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length);
}

// kNothing: no piece to deliver, the status says why (ST_NO_DATA, ST_RANGE).
enum class PieceKind { kNothing, kNoRoom, kPiece };

struct HexPiece {
    PieceKind kind;
    uint32_t from;       // first source byte of the value still to deliver
    uint32_t remaining;  // source bytes from there to the end
    uint32_t count;      // source bytes this piece formats
    int32_t status;      // ST_OK when the piece ends the value, else ST_TRUNCATED
};

// The next piece for a destination that holds chars characters with the
// terminator.
HexPiece planPiece(const ConvContext *ctx, uint32_t chars) {
    HexPiece piece{PieceKind::kNothing, 0, 0, 0, ST_NO_DATA};
    // An offset outside the value (only a caller that made one up has it)
    // finds nothing to read.
    if (ctx->offset < 0 || static_cast<uint32_t>(ctx->offset) > ctx->srcLen) return piece;
    piece.from = static_cast<uint32_t>(ctx->offset);
    piece.remaining = ctx->srcLen - piece.from;
    if (piece.from != 0 && piece.remaining == 0) return piece;
    if (chars < 3) {
        piece.kind = PieceKind::kNoRoom;
        piece.status = ST_TRUNCATED;
        return piece;
    }
    piece.kind = PieceKind::kPiece;
    uint32_t room = (chars - 3) / 2;
    // A piece never takes the offset past what it can count, and a read
    // that has come that far while bytes remain can go no further
    // (offsetRoom: ST_RANGE, like the copies).
    // (From the limit on, bytes remain: the test above took the end.)
    const uint32_t most = offsetRoom(piece.from);
    if (most == 0 && room > 0) {
        piece.kind = PieceKind::kNothing;
        piece.status = ST_RANGE;
        return piece;
    }
    if (room > most) room = most;
    piece.count = piece.remaining <= room ? piece.remaining : room;
    piece.status = piece.count == piece.remaining ? ST_OK : ST_TRUNCATED;
    return piece;
}

}  // namespace

// Code 183: formatted straight into the destination.
int32_t binaryToText(ConvContext *ctx) {
    HexPiece piece = planPiece(ctx, ctx->dstCap);
    if (piece.kind == PieceKind::kNothing) return piece.status;
    ctx->outLen = saturate(2 * static_cast<uint64_t>(piece.remaining) + 2);
    if (piece.kind == PieceKind::kNoRoom) return ST_TRUNCATED;
    putHexText(static_cast<char *>(ctx->dst), static_cast<const unsigned char *>(ctx->src) + piece.from,
               piece.count);
    ctx->offset = static_cast<int32_t>(piece.from + piece.count);
    return piece.status;
}

// Code 184: the narrow text of the piece is built in a block of its own
// size (3 + 2 * count bytes, never more than the destination holds
// characters), and widened into the destination by storeWideText.
int32_t binaryToWideText(ConvContext *ctx) {
    uint32_t units = ctx->dstCap / 2;
    HexPiece piece = planPiece(ctx, units);
    if (piece.kind == PieceKind::kNothing) return piece.status;
    if (piece.kind == PieceKind::kNoRoom) {
        ctx->outLen = saturate(4 * static_cast<uint64_t>(piece.remaining) + 6);
        return ST_TRUNCATED;
    }
    const uint32_t size = 3 + 2 * piece.count;
    auto *text =
        static_cast<char *>(plat_alloc(size, ctx->memCtx, kHexTextMode, 0, kAllocSite, kSiteHexText));
    if (!text) return ST_NO_MEMORY;
    putHexText(text, static_cast<const unsigned char *>(ctx->src) + piece.from, piece.count);
    storeWideFrom(ctx, text);  // the text fits the destination: ST_OK
    plat_free(text, ctx->memCtx);
    ctx->offset = static_cast<int32_t>(piece.from + piece.count);
    return piece.status;
}

}  // namespace zlv
