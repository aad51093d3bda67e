// SPDX-License-Identifier: MIT
// Conversions from narrow text: into wide text piece by piece; into the
// boolean, the integers and the floating kinds through the number grammar;
// into dates, times and timestamps through their grammars; and hexadecimal
// text into bytes.
//
// Every value delivered is one of a text its grammar accepts. The integer
// and floating conversions read the usual shapes and their value in one
// pass that takes no text the grammar would refuse, and hand every other
// text to the grammar first; the date and time conversions scan the text
// into a record by their grammars. The text is read up to its terminator,
// into wide text too; only the conversion to binary reads the source's
// length (and never beyond it), and the one to wide text only to tell the
// empty value (length 0) from a text.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "convert/handlers.h"
#include "convert/text_reading.h"
#include "core/text_pieces.h"
#include "platform/compiler.h"
#include "platform/platform.h"
#include "scan/scan.h"

namespace zlv {
namespace {

static_assert(sizeof(DateRecord) == 8 && sizeof(TimeRecord) == 8 && sizeof(TimestampRecord) == 16 &&
              offsetof(TimestampRecord, time) == 8);

const char *sourceText(const ConvContext *ctx) { return static_cast<const char *>(ctx->src); }

// ---- Integers ----------------------------------------------------------------

// Number text as a signed 64-bit integer. ST_OK, or ST_TRUNCATED when
// fraction digits were dropped; ST_SYNTAX or ST_RANGE (from the grammar, or
// an integer part beyond 64 bits) with nothing stored.
// The value comes back with the status, in registers: a plain decimal
// integer is read inline, and only other texts go through the grammar, out
// of line (its out-parameters would put a stack canary in every caller).
struct IntegerRead {
    int32_t status;
    int64_t value;
};

ZLV_NOINLINE IntegerRead readIntegerByGrammar(const char *text) {
    IntegerRead r{ST_OK, 0};
    uint16_t fracDigits = 0;
    r.status = scanNumber(text, nullptr, nullptr, &fracDigits, nullptr);
    if (r.status != ST_OK) return r;
    if (!readDecimalInteger<IntegerSpan::kLeadingPart>(text, &r.value)) return {ST_RANGE, 0};
    r.status = fracDigits != 0 ? ST_TRUNCATED : ST_OK;
    return r;
}

inline IntegerRead readInteger(const char *text) {
    int64_t value = 0;
    if (readDecimalInteger<IntegerSpan::kWholeText>(text, &value)) return {ST_OK, value};
    return readIntegerByGrammar(text);
}

template <typename T>
int32_t textToIntegerOf(ConvContext *ctx) {
    IntegerRead read = readInteger(sourceText(ctx));
    if (!isSuccess(read.status)) return read.status;
    if (read.value < std::numeric_limits<T>::min() || read.value > std::numeric_limits<T>::max())
        return ST_RANGE;
    return storeValue(ctx, static_cast<T>(read.value), read.status);
}

// The whole text equals word (lower case), letters compared in either case.
bool equalsWord(const char *text, const char *word) {
    for (; *word; ++text, ++word)
        if ((static_cast<unsigned char>(*text) | 0x20) != static_cast<unsigned char>(*word)) return false;
    return *text == 0;
}

// ---- Floating point -------------------------------------------------------

// Number text as a double: the grammar's verdict, the digits before and
// after the point (every digit counts; the counts stop at 65535, more than
// any target keeps), the exponent as written, and the value sb_ascToDouble
// gives for the text.
struct FloatingText {
    int32_t status;
    uint32_t digits;
    int16_t exponent;
    double value;
};

FloatingText readFloating(const char *text) {
    FloatingText f{ST_OK, 0, 0, 0.0};
    uint16_t intDigits = 0, fracDigits = 0;
    f.status = scanNumberValue(text, nullptr, &intDigits, &fracDigits, &f.exponent, &f.value);
    f.digits = static_cast<uint32_t>(intDigits) + fracDigits;
    return f;
}

// What each floating target keeps: more digits than this are a truncation.
constexpr uint32_t kRealDigits = 6;
constexpr uint32_t kDoubleDigits = 15;
// The exponents a real accepts as written.
constexpr int32_t kRealMinExponent = -37;
constexpr int32_t kRealMaxExponent = 38;

// ---- Dates and times --------------------------------------------------------
// The unpacked record when the room is exactly its size, else the packed
// form. A record the packing refuses (a time whose fraction the packed form
// cannot hold) is not stored as another value: ST_BAD_DATETIME.
//
// The records are written field by field, as the scanner wrote them, so
// that no wide read of freshly written narrow fields stalls the store.

static_assert(offsetof(DateRecord, month) == 4 && offsetof(DateRecord, day) == 6);
static_assert(offsetof(TimeRecord, minute) == 2 && offsetof(TimeRecord, second) == 4 &&
              offsetof(TimeRecord, fraction) == 6);

void writeRecord(unsigned char *dst, const DateRecord &date) {
    std::memcpy(dst, &date.year, 4);
    std::memcpy(dst + 4, &date.month, 2);
    std::memcpy(dst + 6, &date.day, 2);
}

void writeRecord(unsigned char *dst, const TimeRecord &time) {
    std::memcpy(dst, &time.hour, 2);
    std::memcpy(dst + 2, &time.minute, 2);
    std::memcpy(dst + 4, &time.second, 2);
    std::memcpy(dst + 6, &time.fraction, 2);
}

// A timestamp's time is copied whole behind its date's fields: measured,
// that is faster here than field by field.
void writeRecord(unsigned char *dst, const TimestampRecord &stamp) {
    writeRecord(dst, stamp.date);
    std::memcpy(dst + sizeof stamp.date, &stamp.time, sizeof stamp.time);
}

// The packed forms: a PackedDate, a PackedTime, and a timestamp as the
// PackedDate then the PackedTime. False when the packing refuses a field.
bool pack(const DateRecord &date, uint32_t &packed) { return base_packDate(&date, &packed) == 0; }
bool pack(const TimeRecord &time, uint32_t &packed) { return base_packTime(&time, &packed) == 0; }
bool pack(const TimestampRecord &stamp, uint32_t (&packed)[2]) {
    return pack(stamp.date, packed[0]) && pack(stamp.time, packed[1]);
}

template <typename Record, typename Packed>
int32_t storeScanned(ConvContext *ctx, const Record &record) {
    if (ctx->dstCap == sizeof record) {
        writeRecord(static_cast<unsigned char *>(ctx->dst), record);
        ctx->outLen = sizeof record;
        return ST_OK;
    }
    Packed packed{};
    if (!pack(record, packed)) return ST_BAD_DATETIME;
    return storeValue(ctx, packed);
}

}  // namespace

// ---- The handlers -----------------------------------------------------------

// Code 5: the pieces the wide copy gives of the text widened, one unit a
// character, widened straight into the destination; the text ends at its
// terminator, whatever the record's length says (a length of 0 is the empty
// text). The caller's offset counts narrow characters and outLen the bytes
// of wide text that remain, terminator included (UINT32_MAX for 4 GiB and
// more).
int32_t textToWideText(ConvContext *ctx) { return deliverText<char, char16_t, ZeroInside::kEndsText>(ctx); }

// Code 6: the words true and false in any case, or a number whose integer
// part is 0 or 1 (fraction digits give ST_TRUNCATED).
int32_t textToBoolean(ConvContext *ctx) {
    const char *text = sourceText(ctx);
    if (equalsWord(text, "true")) return storeValue(ctx, uint8_t{1});
    if (equalsWord(text, "false")) return storeValue(ctx, uint8_t{0});
    IntegerRead read = readInteger(text);
    if (!isSuccess(read.status)) return read.status;
    if (read.value != 0 && read.value != 1) return ST_RANGE;
    return storeValue(ctx, static_cast<uint8_t>(read.value), read.status);
}

// Codes 7, 9, 11 and 13: the integer part in the target's range, else
// ST_RANGE with nothing stored; ST_TRUNCATED when fraction digits were given.
int32_t textToTinyint(ConvContext *ctx) { return textToIntegerOf<int8_t>(ctx); }
int32_t textToSmallint(ConvContext *ctx) { return textToIntegerOf<int16_t>(ctx); }
int32_t textToInteger(ConvContext *ctx) { return textToIntegerOf<int32_t>(ctx); }
int32_t textToBigint(ConvContext *ctx) { return textToIntegerOf<int64_t>(ctx); }

// Code 15. The written exponent must lie in -37 to 38; the value is read as
// a double and rounded to single. A value too large for any single (it would
// round to an infinity) is ST_RANGE rather than an infinity.
int32_t textToReal(ConvContext *ctx) {
    FloatingText f = readFloating(sourceText(ctx));
    if (f.status != ST_OK) return f.status;
    if (f.exponent < kRealMinExponent || f.exponent > kRealMaxExponent) return ST_RANGE;
    float value = static_cast<float>(f.value);
    if (std::isinf(value)) return ST_RANGE;
    return storeValue(ctx, value, f.digits > kRealDigits ? ST_TRUNCATED : ST_OK);
}

// Code 16. A value beyond the double range (it reads as an infinity) is
// ST_RANGE rather than an infinity.
int32_t textToDouble(ConvContext *ctx) {
    FloatingText f = readFloating(sourceText(ctx));
    if (f.status != ST_OK) return f.status;
    if (std::isinf(f.value)) return ST_RANGE;
    return storeValue(ctx, f.value, f.digits > kDoubleDigits ? ST_TRUNCATED : ST_OK);
}

// Codes 18 to 20. What follows the part the scanner reads is not examined.
// The packing of a date accepts every date the scanner accepts (a four-digit
// year, month 1 to 12, day 1 to 31), so its verdict changes nothing there; it
// is heeded all the same, so that no refused record is ever stored.
int32_t textToDate(ConvContext *ctx) {
    DateRecord date;
    int32_t status = scanDate(sourceText(ctx), &date, nullptr);
    return status == ST_OK ? storeScanned<DateRecord, uint32_t>(ctx, date) : status;
}

int32_t textToTime(ConvContext *ctx) {
    TimeRecord time;
    int32_t status = scanTime(sourceText(ctx), &time);
    return status == ST_OK ? storeScanned<TimeRecord, uint32_t>(ctx, time) : status;
}

int32_t textToTimestamp(ConvContext *ctx) {
    TimestampRecord stamp;
    int32_t status = scanTimestamp(sourceText(ctx), &stamp.date, &stamp.time);
    return status == ST_OK ? storeScanned<TimestampRecord, uint32_t[2]>(ctx, stamp) : status;
}

// Code 21: the text has srcLen - 1 characters before its terminator.
int32_t textToBinary(ConvContext *ctx) {
    return decodeHexText<char>(ctx, ctx->src, ctx->srcLen == 0 ? 0 : ctx->srcLen - 1);
}

}  // namespace zlv
