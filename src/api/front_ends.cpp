// SPDX-License-Identifier: MIT
// The front ends' two ways (front_ends.h): the general way, and the paths
// of the conversions an engine runs most.
//
// The exports look the pair of types up in the path index and jump, with
// the arguments their caller passed in registers as they came, to the
// entry of its Path; a pair without one goes the general way, which takes
// every argument. The entries do the work themselves when the call is an
// ordinary one: the value, the destination and the results stay in
// registers, with no context in memory and no handler call. Every other
// call (another conversion, a missing pointer, an unusual length, a text
// that must be cut) goes the general way: the route looked up in the route
// table, a context filled, the handler called, the results written back.
// Both ways give the same bytes, lengths, offsets and statuses.
#include "api/front_ends.h"

#include <array>
#include <cstring>
#include <utility>

#include "api/routes.h"
#include "convert/number_format.h"
#include "core/conv.h"
#include "core/tables.h"
#include "core/text_pieces.h"
#include "platform/compiler.h"

namespace zlv {
namespace {

// The value of a source whose declared length holds no character: the empty
// text (of either width) and the empty binary value. A wide reader reads it
// as one zero unit, so it is a char16_t.
constexpr char16_t kEmptyValue[1] = {0};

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

// ---- The general way ------------------------------------------------------------

ZLV_NOINLINE int32_t zsqlThroughHandler(ValueRecord *dstRecord, const ValueRecord *srcRecord,
                                        int32_t targetType, uint32_t dstCap, int32_t dateFormat, char dateSep,
                                        void *memCtx) {
    const Route &route = routeTable.rows[srcRecord->type][targetType];
    if (route.code == 0) return ST_NO_CONV;

    ConvContext ctx;
    fillContext(&ctx, route, srcRecord, dstCap, dateFormat, dateSep, memCtx);
    ctx.dst = valueIn(dstRecord, route.targetInRecord);
    if (!argumentsUsable(ctx, route)) return ST_BAD_ARG;
    // A target that lies in the record has its 16 data bytes and no more
    // (see Route::roomIsTheRecord).
    if (route.roomIsTheRecord && dstCap > sizeof dstRecord->data) ctx.dstCap = sizeof dstRecord->data;

    int32_t status = route.handler(&ctx);
    if (isSuccess(status)) {
        dstRecord->type = targetType;
        dstRecord->length = route.targetInRecord ? 0 : ctx.outLen;
        dstRecord->truncated = status == ST_TRUNCATED ? 1 : 0;
    }
    return status;
}

ZLV_NOINLINE int32_t zdbcThroughHandler(const ValueRecord *srcRecord, int32_t targetType, void *dst,
                                        uint32_t dstCap, uint32_t *lengthOut, int32_t *offsetInOut,
                                        int32_t dateFormat, char dateSep, void *memCtx) {
    const Route &route = routeTable.rows[srcRecord->type][targetType];
    if (route.code == 0) return ST_NO_CONV;

    ConvContext ctx;
    fillContext(&ctx, route, srcRecord, dstCap, dateFormat, dateSep, memCtx);
    ctx.dst = dst;
    if (!argumentsUsable(ctx, route)) return ST_BAD_ARG;
    if (offsetInOut && *offsetInOut > 0) ctx.offset = *offsetInOut;

    int32_t status = route.handler(&ctx);
    if (isSuccess(status)) {
        if (lengthOut) *lengthOut = ctx.outLen;
        if (offsetInOut) *offsetInOut = ctx.offset;
    }
    return status;
}

int32_t zsqlConvertGeneral(ValueRecord *dstRecord, const ValueRecord *srcRecord, int32_t targetType,
                           uint32_t dstCap, int32_t dateFormat, char dateSep, void *memCtx) {
    if (!dstRecord || !srcRecord) return ST_BAD_ARG;
    if (!typesListed(srcRecord->type, targetType)) return ST_NO_CONV;
    return zsqlThroughHandler(dstRecord, srcRecord, targetType, dstCap, dateFormat, dateSep, memCtx);
}

int32_t zdbcConvertGeneral(const ValueRecord *srcRecord, int32_t targetType, void *dst, uint32_t dstCap,
                           uint32_t *lengthOut, int32_t *offsetInOut, int32_t dateFormat, char dateSep,
                           void *memCtx) {
    if (!srcRecord) return ST_BAD_ARG;
    if (!typesListed(srcRecord->type, targetType)) return ST_NO_CONV;
    return zdbcThroughHandler(srcRecord, targetType, dst, dstCap, lengthOut, offsetInOut, dateFormat, dateSep,
                              memCtx);
}

// ---- The front ends' own paths ---------------------------------------------------
//
// Each path takes the source record, the destination (the target's record
// bytes or the caller's buffer), its room and the incoming offset, and
// either declines the call (false: the general way takes it, and finds
// whatever makes it unusual) or does all of it and says what the handler
// would have: the status and, on success, outLen and the offset. One test
// decides, made of everything the general way would check for this
// conversion; nothing is written before it passes.

namespace {

struct Outcome {
    int32_t status;
    uint32_t outLen;
    int32_t offset;
};

// A value kept in the record is at most its 16 data bytes long.
constexpr uint32_t kRecordBytes = sizeof ValueRecord{}.data;

// The raw copy of a kWidth-byte value: the record's length is 0 (the
// type's width) or that width, and the room holds it.
template <uint32_t kWidth>
ZLV_ALWAYS_INLINE bool rawCopy(const ValueRecord *src, void *dst, uint32_t dstCap, int32_t offset,
                               Outcome &out) {
    static_assert((kWidth & (kWidth - 1)) == 0, "a length of 0 or the width is one mask test");
    if (((src->length & ~kWidth) != 0) | (dstCap < kWidth) | (dst == nullptr)) return false;
    std::memcpy(dst, src->data, kWidth);
    out = {ST_OK, kWidth, offset};
    return true;
}

// An integer as narrow text: the paths of codes 52, 39, 62, 85 and 108 take
// a call when the text fits the room with its terminator. Their entries
// complete the results first and write the text last, by a jump to the
// machine's writer (putInteger), so that they keep nothing across a call.
template <Path kPath>
constexpr bool kIntegerTextPath =
    kPath == Path::kBooleanText || kPath == Path::kTinyintText || kPath == Path::kSmallintText ||
    kPath == Path::kIntegerText || kPath == Path::kBigintText;

template <Path kPath>
ZLV_ALWAYS_INLINE auto integerOf(const ValueRecord *src) {
    const unsigned char *value = src->data;
    if constexpr (kPath == Path::kBooleanText) return measureInteger(loadValue<uint8_t>(value));
    if constexpr (kPath == Path::kTinyintText) return measureInteger(loadValue<int8_t>(value));
    if constexpr (kPath == Path::kSmallintText) return measureInteger(loadValue<int16_t>(value));
    if constexpr (kPath == Path::kIntegerText) return measureInteger(loadValue<int32_t>(value));
    if constexpr (kPath == Path::kBigintText) return measureInteger(loadValue<int64_t>(value));
}

template <typename Magnitude>
ZLV_ALWAYS_INLINE bool integerFits(const ValueRecord *src, const void *dst, uint32_t dstCap,
                                   const IntegerText<Magnitude> &text) {
    return (src->length <= kRecordBytes) & (dst != nullptr) & (text.length < dstCap);
}

// A real or a double as narrow text: the formatter writes into the
// destination and cuts the text itself.
template <typename T>
ZLV_ALWAYS_INLINE bool floatingText(const ValueRecord *src, void *dst, uint32_t dstCap, int32_t offset,
                                    Outcome &out) {
    if ((src->length > kRecordBytes) | (dst == nullptr)) return false;
    T value = loadValue<T>(src->data);
    FormattedText text;
    if constexpr (sizeof(T) == 4)
        text = formatRealText(value, static_cast<char *>(dst), dstCap);
    else
        text = formatDoubleText(value, static_cast<char *>(dst), dstCap);
    out = {text.status, text.length, offset};
    return true;
}

// The next piece of a text that has its bytes (an empty value of length 0
// goes the general way, which reads no pointer for it), in the units of
// each side as deliverText counts them for the handler.
template <typename SrcUnit, typename DstUnit, ZeroInside rule>
ZLV_ALWAYS_INLINE bool textPiece(const ValueRecord *src, void *dst, uint32_t dstCap, int32_t offset,
                                 Outcome &out) {
    constexpr uint32_t kSrc = sizeof(SrcUnit), kDst = sizeof(DstUnit);
    const void *text = valueIn(src, false);
    uint32_t length = src->length != 0 ? src->length : typeTable[src->type].fixedLength;
    if ((text == nullptr) | (dst == nullptr) | (length == 0)) return false;
    TextPiece piece = nextTextPiece<SrcUnit, DstUnit, rule>(
        static_cast<const unsigned char *>(text), length / kSrc, static_cast<uint32_t>(offset) / kSrc,
        static_cast<unsigned char *>(dst), dstCap / kDst);
    uint64_t bytes = uint64_t{kDst} * piece.remaining;  // saturates as deliverText's does
    out = {piece.status, bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes),
           static_cast<int32_t>(kSrc * piece.offset)};
    return true;
}

template <Path kPath>
ZLV_ALWAYS_INLINE bool runPath(const ValueRecord *src, void *dst, uint32_t dstCap, int32_t offset,
                               Outcome &out) {
    if constexpr (kPath == Path::kCopy1) return rawCopy<1>(src, dst, dstCap, offset, out);
    if constexpr (kPath == Path::kCopy2) return rawCopy<2>(src, dst, dstCap, offset, out);
    if constexpr (kPath == Path::kCopy4) return rawCopy<4>(src, dst, dstCap, offset, out);
    if constexpr (kPath == Path::kCopy8) return rawCopy<8>(src, dst, dstCap, offset, out);
    if constexpr (kPath == Path::kRealText) return floatingText<float>(src, dst, dstCap, offset, out);
    if constexpr (kPath == Path::kDoubleText) return floatingText<double>(src, dst, dstCap, offset, out);
    if constexpr (kPath == Path::kNarrowText)
        return textPiece<char, char, ZeroInside::kFillsPiece>(src, dst, dstCap, offset, out);
    if constexpr (kPath == Path::kWideText)
        return textPiece<char16_t, char16_t, ZeroInside::kFillsPiece>(src, dst, dstCap, offset, out);
    if constexpr (kPath == Path::kNarrowAsWide)
        return textPiece<char, char16_t, ZeroInside::kEndsText>(src, dst, dstCap, offset, out);
    if constexpr (kPath == Path::kWideAsNarrow)
        return textPiece<char16_t, char, ZeroInside::kEndsText>(src, dst, dstCap, offset, out);
}

// ---- The entries ---------------------------------------------------------------------
//
// One for each path and front end, with the front end's own arguments, so
// that the front end reaches it by a jump and it returns to the caller.

// A call a path declines goes to the handler with the date fields and
// memCtx left at these: the paths' handlers read none of them (see Path),
// so a path needs none of those arguments (some of which a caller passes on
// the stack, and the compiler would load on entry to have them at hand).
ZLV_NOINLINE int32_t zsqlDeclined(ValueRecord *dstRecord, const ValueRecord *srcRecord, int32_t targetType,
                                  uint32_t dstCap) {
    return zsqlThroughHandler(dstRecord, srcRecord, targetType, dstCap, DATEFMT_YMD, '-', nullptr);
}

template <Path kPath>
int32_t zsqlEntry(ValueRecord *dstRecord, const ValueRecord *srcRecord, int32_t targetType, uint32_t dstCap) {
    constexpr bool inRecord = pathInfo(kPath).targetInRecord;
    void *dst = valueIn(dstRecord, inRecord);
    // A target in the record has the record's data bytes for room, and
    // every copy fits them.
    static_assert(!inRecord || kRecordBytes >= 8);
    if constexpr (kIntegerTextPath<kPath>) {
        auto text = integerOf<kPath>(srcRecord);
        if (!integerFits(srcRecord, dst, dstCap, text))
            return zsqlDeclined(dstRecord, srcRecord, targetType, dstCap);
        dstRecord->type = targetType;
        dstRecord->length = text.length;
        dstRecord->truncated = 0;
        return putInteger(static_cast<char *>(dst), text);
    } else {
        Outcome out;
        if (!runPath<kPath>(srcRecord, dst, dstCap, 0, out))
            return zsqlDeclined(dstRecord, srcRecord, targetType, dstCap);
        if (isSuccess(out.status)) {
            dstRecord->type = targetType;
            dstRecord->length = inRecord ? 0 : out.outLen;
            dstRecord->truncated = out.status == ST_TRUNCATED ? 1 : 0;
        }
        return out.status;
    }
}

ZLV_NOINLINE int32_t zdbcDeclined(const ValueRecord *srcRecord, int32_t targetType, void *dst,
                                  uint32_t dstCap, uint32_t *lengthOut, int32_t *offsetInOut) {
    return zdbcThroughHandler(srcRecord, targetType, dst, dstCap, lengthOut, offsetInOut, DATEFMT_YMD, '-',
                              nullptr);
}

// A path that does not move the offset hands back the one it was given (a
// negative one as 0), and stores it only when that changes it, so that
// consecutive calls on one offset do not wait for each other's store.
template <Path kPath>
int32_t zdbcEntry(const ValueRecord *srcRecord, int32_t targetType, void *dst, uint32_t dstCap,
                  uint32_t *lengthOut, int32_t *offsetInOut) {
    if constexpr (kIntegerTextPath<kPath>) {
        auto text = integerOf<kPath>(srcRecord);
        if (!integerFits(srcRecord, dst, dstCap, text))
            return zdbcDeclined(srcRecord, targetType, dst, dstCap, lengthOut, offsetInOut);
        if (lengthOut) *lengthOut = text.length;
        if (offsetInOut && *offsetInOut < 0) *offsetInOut = 0;
        return putInteger(static_cast<char *>(dst), text);
    } else {
        int32_t offset = pathInfo(kPath).movesOffset && offsetInOut && *offsetInOut > 0 ? *offsetInOut : 0;
        Outcome out;
        if (!runPath<kPath>(srcRecord, dst, dstCap, offset, out))
            return zdbcDeclined(srcRecord, targetType, dst, dstCap, lengthOut, offsetInOut);
        if (isSuccess(out.status)) {
            if (lengthOut) *lengthOut = out.outLen;
            if (offsetInOut) {
                if constexpr (pathInfo(kPath).movesOffset)
                    *offsetInOut = out.offset;
                else if (*offsetInOut < 0)
                    *offsetInOut = 0;
            }
        }
        return out.status;
    }
}

// The tables of the entries, indexed by Path (front_ends.h).
template <size_t... I>
constexpr std::array<ZsqlEntry, kPathCount> zsqlEntriesFor(std::index_sequence<I...>) {
    return {nullptr, zsqlEntry<static_cast<Path>(I + 1)>...};
}
template <size_t... I>
constexpr std::array<ZdbcEntry, kPathCount> zdbcEntriesFor(std::index_sequence<I...>) {
    return {nullptr, zdbcEntry<static_cast<Path>(I + 1)>...};
}
static_assert(static_cast<size_t>(Path::kGeneral) == 0);

}  // namespace

constexpr std::array<ZsqlEntry, kPathCount> zsqlEntries =
    zsqlEntriesFor(std::make_index_sequence<kPathCount - 1>());
constexpr std::array<ZdbcEntry, kPathCount> zdbcEntries =
    zdbcEntriesFor(std::make_index_sequence<kPathCount - 1>());

}  // namespace zlv
