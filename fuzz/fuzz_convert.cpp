// SPDX-License-Identifier: MIT
// Both conversion front ends over every pair of type codes (known and
// unknown), with the source bytes, the record length, the room, the offset,
// the date format and separator, and a failing allocation taken from the
// input, all within what a caller may do: text ends within its length, a
// fixed-size target has its full width, an unpacked date says so by its
// length.
//
// Every source and destination is a heap block of exactly its size (the
// records too), so a read or write past one is caught. Beyond that a run
// checks:
//   - the status is one the library can return, ST_NO_CONV exactly when the
//     types have no conversion, ST_NO_DATA never on a first read;
//   - on a failure nothing is written back (length, offset, the
//     destination record's fields), on a success the record is completed;
//   - ST_NO_MEMORY exactly when an allocation failed; no block is kept;
//   - the source record and its bytes are never written;
//   - conversions to text give what the snprintf oracles give;
//   - numbers read from text equal what strtod and strtoll read;
//   - wide text converts as the same text in narrow form does;
//   - the two front ends agree with each other.
#include <locale.h>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "support.h"
#include "support/test_platform.h"
#include "text_oracles.h"
#include "zlvsbase11.h"

namespace {

using fuzz::Block;

// Known codes first; the rest have no conversion.
constexpr int32_t kTypes[] = {TYPE_CHAR,
                              TYPE_VARCHAR,
                              TYPE_WCHAR,
                              TYPE_WVARCHAR,
                              TYPE_BINARY,
                              TYPE_VARBINARY,
                              TYPE_BOOLEAN,
                              TYPE_TINYINT,
                              TYPE_SMALLINT,
                              TYPE_INTEGER,
                              TYPE_BIGINT,
                              TYPE_REAL,
                              TYPE_FLOAT,
                              TYPE_DOUBLE,
                              TYPE_DATE,
                              TYPE_TIME,
                              TYPE_TIMESTAMP,
                              TYPE_LONGVARCHAR,
                              TYPE_LONGWVARCHAR,
                              TYPE_LONGVARBINARY,
                              0,
                              15,
                              19,
                              23,
                              24,
                              25,
                              26,
                              27,
                              -1,
                              INT32_MIN};
constexpr size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

constexpr int32_t kDateFormats[] = {DATEFMT_MDY, DATEFMT_YMD, DATEFMT_DMY, DATEFMT_YMD, 0, 4, -1, INT32_MIN};

// Stamped into fields the library must not write back.
constexpr uint32_t kUntouchedLength = 0xDEADBEEF;
constexpr int32_t kUntouchedType = 0x5EED;
constexpr int32_t kUntouchedFlag = 0x77;

bool isPointerType(int32_t t) {
    return oracle::isNarrowTextType(t) || oracle::isWideTextType(t) || oracle::isBinaryType(t);
}
bool isFixedType(int32_t t) { return t >= TYPE_BOOLEAN && t <= TYPE_TIMESTAMP && t != 15; }
bool isLongType(int32_t t) {
    return t == TYPE_LONGVARCHAR || t == TYPE_LONGWVARCHAR || t == TYPE_LONGVARBINARY;
}

// The bytes a fixed-size target takes: dates and times are unpacked (8
// bytes, 16 for a timestamp) when the room is exactly that, else packed.
uint32_t targetWidth(int32_t target, uint32_t cap) {
    if ((target == TYPE_DATE || target == TYPE_TIME) && cap == 8) return 8;
    if (target == TYPE_TIMESTAMP && cap == 16) return 16;
    return sb_zsqlTypeLength(target);
}

bool legalStatus(int32_t s) {
    switch (s) {
        case ST_OK:
        case ST_TRUNCATED:
        case ST_NO_DATA:
        case ST_BAD_DATETIME:
        case ST_NO_MEMORY:
        case ST_BAD_HEX:
        case ST_SYNTAX:
        case ST_BAD_ARG:
        case ST_RANGE:
        case ST_RIGHT_TRUNC:
        case ST_NO_CONV:
            return true;
        default:
            return false;
    }
}

bool isSuccess(int32_t s) { return s == ST_OK || s == ST_TRUNCATED; }

// A source record in an exact-size block, with its value bytes in another
// when the type keeps a pointer.
struct Source {
    std::unique_ptr<Block> record{new Block(sizeof(ValueRecord), 0)};
    std::unique_ptr<Block> bytes;
    ValueRecord *get() { return reinterpret_cast<ValueRecord *>(record->data()); }
    std::string snapshot() const { return record->contents() + (bytes ? bytes->contents() : std::string()); }
};

void pointTo(ValueRecord *r, const void *p) { std::memcpy(r->data, &p, sizeof p); }

// Builds the source from the input. lengthMode (its low two bits): 0 the
// exact length, 1 a length of 0 (the type's fixed length), 2 the unpacked
// length of a date, time or timestamp, 3 for a text or binary type an empty
// value without a pointer, for a value in the record any length from 0 to
// 23 (the high bits), past the 16 bytes the record holds included.
void buildSource(Source *s, int32_t type, uint8_t lengthMode, const std::string &raw) {
    ValueRecord *r = s->get();
    r->type = type;
    r->truncated = 0;
    if (isPointerType(type)) {
        if (lengthMode % 4 == 3 && sb_zsqlTypeLength(type) == 0) {
            r->length = 0;
            pointTo(r, nullptr);
            return;
        }
        std::string value = raw;
        bool wide = oracle::isWideTextType(type);
        if (wide && value.size() % 2) value.pop_back();
        // An empty long binary value cannot say its length: 0 stands for 16.
        bool fixedLength = isLongType(type) && (lengthMode % 4 == 1 || value.empty());
        if (fixedLength) value.resize(16, 'x');  // a long type of length 0 holds 16 bytes
        if (!oracle::isBinaryType(type)) {
            // Text ends within its length.
            if (fixedLength) {
                value[15] = 0;
                if (wide) value[14] = 0;
            } else {
                value += std::string(wide ? 2 : 1, '\0');
            }
        }
        s->bytes.reset(new Block(value.size()));
        if (!value.empty()) std::memcpy(s->bytes->data(), value.data(), value.size());
        r->length = fixedLength ? 0 : static_cast<uint32_t>(value.size());
        pointTo(r, s->bytes->data());
        return;
    }
    std::string value = raw.substr(0, 16);
    value.resize(16, '\0');
    std::memcpy(r->data, value.data(), 16);
    r->length = 0;
    if (lengthMode % 4 == 2) {
        if (type == TYPE_DATE || type == TYPE_TIME) r->length = 8;
        if (type == TYPE_TIMESTAMP) r->length = 16;
    }
    if (lengthMode % 4 == 3) r->length = (lengthMode >> 2) % 24;
}

struct Call {
    int32_t target;
    uint32_t cap;
    int32_t dateFormat;
    char dateSep;
    bool nullForQuery;  // a text or binary target of room 0 gets no buffer
};

// What one front end did.
struct Result {
    int32_t status;
    std::string dst;  // the destination bytes afterwards
    bool wroteBack;   // length/offset or record fields changed
    uint32_t outLen;  // zdbc: the length handed back; zsql: the record's length
    int32_t offset;   // zdbc only
    ValueRecord record;
};

// The destination block for sb_zdbcConvert.
size_t zdbcRoom(const Call &c, int32_t sourceType) {
    if (isPointerType(c.target)) return c.cap;
    if (sb_getConvCode(c.target, sourceType) == 4) return c.cap;  // the raw copy checks the room itself
    return isFixedType(c.target) ? targetWidth(c.target, c.cap) : 16;
}

Result runZdbc(const ValueRecord *src, const Call &c, bool withLength, bool withOffset, int32_t offsetIn) {
    Block dst(zdbcRoom(c, src->type));
    void *p = c.cap == 0 && c.nullForQuery && isPointerType(c.target) ? nullptr : dst.data();
    uint32_t length = kUntouchedLength;
    int32_t offset = offsetIn;
    Result r{};
    r.status = sb_zdbcConvert(src, c.target, p, c.cap, withLength ? &length : nullptr,
                              withOffset ? &offset : nullptr, c.dateFormat, c.dateSep,
                              reinterpret_cast<void *>(0x1234));
    r.dst = dst.contents();
    r.wroteBack = length != kUntouchedLength || offset != offsetIn;
    r.outLen = length;
    r.offset = offset;
    return r;
}

Result runZsql(const ValueRecord *src, const Call &c) {
    Block recordBlock(sizeof(ValueRecord));
    auto *dstRecord = reinterpret_cast<ValueRecord *>(recordBlock.data());
    dstRecord->type = kUntouchedType;
    dstRecord->length = kUntouchedLength;
    dstRecord->truncated = kUntouchedFlag;
    std::unique_ptr<Block> buffer;
    if (isPointerType(c.target)) {
        buffer.reset(new Block(c.cap));
        pointTo(dstRecord, c.cap == 0 && c.nullForQuery ? nullptr : buffer->data());
    }
    Result r{};
    r.status = sb_zsqlConvert(dstRecord, src, c.target, c.cap, c.dateFormat, c.dateSep,
                              reinterpret_cast<void *>(0x1234));
    std::memcpy(&r.record, dstRecord, sizeof r.record);
    r.dst = buffer ? buffer->contents() : recordBlock.contents().substr(12, 16);
    r.wroteBack = dstRecord->type != kUntouchedType || dstRecord->length != kUntouchedLength ||
                  dstRecord->truncated != kUntouchedFlag;
    r.outLen = dstRecord->length;
    return r;
}

// ---- Values read from text ------------------------------------------------------

std::string narrowTextOf(const ValueRecord *src) {
    const unsigned char *p = oracle::pointerOf(*src);
    return p ? reinterpret_cast<const char *>(p) : "";
}

// A number read from narrow text: the integer kinds take the leading
// integer as strtoll does (skipped where that overflows), the floating
// kinds the value strtod gives.
void checkValueFromText(const ValueRecord *src, const Call &c, const Result &r) {
    if (!isSuccess(r.status) || !oracle::isNarrowTextType(src->type)) return;
    std::string text = narrowTextOf(src);
    const char *what = text.c_str();
    int64_t whole = 0;
    bool wholeKnown = false;
    if (c.target >= TYPE_BOOLEAN && c.target <= TYPE_BIGINT) {
        errno = 0;
        whole = testutil::cStrtoll(what, nullptr, 10);
        wholeKnown = errno == 0;
    }
    auto stored = [&](auto v) {
        std::memcpy(&v, r.dst.data(), sizeof v);
        return v;
    };
    switch (c.target) {
        case TYPE_BOOLEAN:
            if (text.size() == 4 && strncasecmp(what, "true", 4) == 0) whole = 1, wholeKnown = true;
            if (text.size() == 5 && strncasecmp(what, "false", 5) == 0) whole = 0, wholeKnown = true;
            if (wholeKnown)
                FUZZ_CHECK(stored(uint8_t{}) == whole, "boolean from %s", fuzz::hex(text).c_str());
            break;
        case TYPE_TINYINT:
            if (wholeKnown) FUZZ_CHECK(stored(int8_t{}) == whole, "tinyint from %s", fuzz::hex(text).c_str());
            break;
        case TYPE_SMALLINT:
            if (wholeKnown)
                FUZZ_CHECK(stored(int16_t{}) == whole, "smallint from %s", fuzz::hex(text).c_str());
            break;
        case TYPE_INTEGER:
            if (wholeKnown)
                FUZZ_CHECK(stored(int32_t{}) == whole, "integer from %s", fuzz::hex(text).c_str());
            break;
        case TYPE_BIGINT:
            if (wholeKnown) FUZZ_CHECK(stored(int64_t{}) == whole, "bigint from %s", fuzz::hex(text).c_str());
            break;
        case TYPE_REAL: {
            float want = static_cast<float>(testutil::cStrtod(what));
            float got = stored(float{});
            FUZZ_CHECK(std::memcmp(&want, &got, 4) == 0, "real from %s: %.9g, want %.9g",
                       fuzz::hex(text).c_str(), got, want);
            break;
        }
        case TYPE_FLOAT:
        case TYPE_DOUBLE: {
            double want = testutil::cStrtod(what);
            double got = stored(double{});
            FUZZ_CHECK(std::memcmp(&want, &got, 8) == 0, "double from %s: %.17g, want %.17g",
                       fuzz::hex(text).c_str(), got, want);
            break;
        }
        default:
            break;
    }
}

// ---- Checks ------------------------------------------------------------------------

void checkAgainstOracle(const ValueRecord *src, const Call &c, const Result &r, int32_t offsetIn, bool zdbc) {
    if (!isPointerType(src->type) && src->length > 16) return;  // refused before any conversion
    oracle::Expected e;
    if (!oracle::expectText(*src, c.target, c.cap, zdbc ? offsetIn : 0, c.dateFormat, c.dateSep, &e)) return;
    FUZZ_CHECK(r.status == e.status, "type %d to %d, room %u: status %d, oracle %d", src->type, c.target,
               c.cap, r.status, e.status);
    bool query = c.cap == 0 && c.nullForQuery;
    if (e.bytesKnown && !query) {
        FUZZ_CHECK(r.dst.substr(0, e.bytes.size()) == e.bytes, "type %d to %d, room %u\n  got  %s\n  want %s",
                   src->type, c.target, c.cap, fuzz::hex(r.dst).c_str(), fuzz::hex(e.bytes).c_str());
        // Nothing beyond the text. (A zero date separator ends the text
        // early; the bytes after that terminator are not looked at.)
        std::string beyond = r.dst.substr(e.bytes.size());
        bool endsEarly = c.dateSep == 0 && (src->type == TYPE_DATE || src->type == TYPE_TIMESTAMP);
        FUZZ_CHECK(endsEarly || beyond == std::string(beyond.size(), '\xBE'),
                   "type %d to %d, room %u: written past the text: %s", src->type, c.target, c.cap,
                   fuzz::hex(r.dst).c_str());
    }
    if (!isSuccess(r.status)) return;
    if (e.outLenKnown)
        FUZZ_CHECK(r.outLen == e.outLen, "type %d to %d, room %u: length %u, oracle %u", src->type, c.target,
                   c.cap, r.outLen, e.outLen);
    if (zdbc) FUZZ_CHECK(r.offset == e.offset, "offset %d, oracle %d", r.offset, e.offset);
}

// Wide text of any length converts to every kind but text exactly as its
// narrow form does: one byte a unit, '?' for a unit above 0xFF.
void checkWideAsNarrow(const ValueRecord *src, const Call &c, const Result &r) {
    if (!oracle::isWideTextType(src->type) || src->length == 0) return;
    if (oracle::isNarrowTextType(c.target) || oracle::isWideTextType(c.target)) return;
    const unsigned char *p = oracle::pointerOf(*src);
    std::string narrow;
    for (uint32_t i = 0; i + 1 < src->length; i += 2) {
        char16_t unit;
        std::memcpy(&unit, p + i, 2);
        if (unit == 0) break;
        narrow += unit <= 0xFF ? static_cast<char>(unit) : '?';
    }
    if (2 * (narrow.size() + 1) != src->length) return;
    Source n;
    buildSource(&n, TYPE_VARCHAR, 0, narrow);
    Result nr = runZdbc(n.get(), c, true, true, 0);
    FUZZ_CHECK(nr.status == r.status, "wide %s to %d: status %d, narrow %d", fuzz::hex(narrow).c_str(),
               c.target, r.status, nr.status);
    FUZZ_CHECK(nr.dst == r.dst, "wide %s to %d: bytes %s, narrow %s", fuzz::hex(narrow).c_str(), c.target,
               fuzz::hex(r.dst).c_str(), fuzz::hex(nr.dst).c_str());
    if (isSuccess(r.status))
        FUZZ_CHECK(nr.outLen == r.outLen && nr.offset == r.offset,
                   "wide %s to %d: length %u offset %d, narrow %u %d", fuzz::hex(narrow).c_str(), c.target,
                   r.outLen, r.offset, nr.outLen, nr.offset);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Time to timestamp takes today's date: keep the clock still so that
    // the two front ends see the same day.
    testplat::setClock(1709806830);  // 2024-03-07 10:20:30 UTC
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    uint8_t flags = in.byte();
    int32_t sourceType = kTypes[in.byte() % kTypeCount];
    Call c{};
    c.target = kTypes[in.byte() % kTypeCount];
    uint16_t capChoice = in.u16();
    c.cap = capChoice & 0x8000 ? capChoice % 600 : capChoice % 40;
    c.dateFormat = kDateFormats[in.byte() % 8];
    c.dateSep = static_cast<char>(in.byte());
    c.nullForQuery = flags & 0x04;
    uint8_t offsetMode = in.byte();
    uint8_t lengthMode = in.byte();
    std::string raw = in.rest();

    Source s;
    buildSource(&s, sourceType, lengthMode, raw);
    ValueRecord *src = s.get();
    uint32_t srcLen = oracle::sourceLength(*src);
    int32_t offsetIn = 0;
    switch (offsetMode % 4) {
        case 1:
            offsetIn = -5;
            break;
        case 2:
            offsetIn = static_cast<int32_t>((offsetMode >> 2) % (srcLen + 3));
            break;
        case 3:
            offsetIn = static_cast<int32_t>(offsetMode >> 2) * 0x2000000;
            break;
        default:
            break;
    }
    // Text read as text of the other width goes from the offset to its
    // terminator: a caller hands back the offsets a read gave, which lie on
    // or before the terminator, or one unit behind it after a piece of one
    // unit.
    const bool wideSource = oracle::isWideTextType(sourceType);
    if (offsetIn > 0 &&
        (wideSource ? oracle::isNarrowTextType(c.target)
                    : oracle::isNarrowTextType(sourceType) && oracle::isWideTextType(c.target))) {
        const uint32_t unit = wideSource ? 2 : 1;
        // (The empty value has no bytes, and no offset above 0 reads any.)
        const unsigned char *text = s.bytes ? static_cast<const unsigned char *>(s.bytes->data()) : nullptr;
        uint32_t end = 0;  // bytes before the terminator
        while (text && (text[end] != 0 || (unit == 2 && text[end + 1] != 0))) end += unit;
        const uint32_t most = text ? end + 2 * unit : 1;
        offsetIn = static_cast<int32_t>(static_cast<uint32_t>(offsetIn) % most);
    }
    uint8_t code = sb_getConvCode(c.target, sourceType);
    const bool oversized = !isPointerType(sourceType) && src->length > 16;
    int mode = flags & 3;  // 0 zdbc, 1 zsql, 2 and 3 both, compared
    long failAt = (flags >> 3) & 3;
    bool withLength = !(flags & 0x20), withOffset = !(flags & 0x40);
    std::string before = s.snapshot();

    testplat::reset();
    testplat::setClock(1709806830);
    long blocksBefore = testplat::liveBlocks();

    auto common = [&](const Result &r, const char *front, long allocationsBefore, long failAt) {
        FUZZ_CHECK(legalStatus(r.status), "%s: status %d", front, r.status);
        FUZZ_CHECK(code == 0 || r.status != ST_NO_CONV, "%s: code %u answered ST_NO_CONV", front, code);
        // A value in the record cannot be longer than the record's 16 bytes.
        if (code != 0 && oversized)
            FUZZ_CHECK(r.status == ST_BAD_ARG, "%s: a source of length %u gave %d", front, src->length,
                       r.status);
        if (code == 0)
            FUZZ_CHECK(r.status == ST_NO_CONV, "%s: types %d, %d have no conversion but gave %d", front,
                       sourceType, c.target, r.status);
        if (!isSuccess(r.status))
            FUZZ_CHECK(!r.wroteBack, "%s: status %d but a result was written back", front, r.status);
        bool allocationFailed = failAt != 0 && testplat::allocationCount() - allocationsBefore >= failAt;
        if (allocationFailed)
            FUZZ_CHECK(r.status == ST_NO_MEMORY, "%s: types %d to %d: allocation %ld failed but status %d",
                       front, sourceType, c.target, failAt, r.status);
        else
            FUZZ_CHECK(r.status != ST_NO_MEMORY, "%s: ST_NO_MEMORY with no failed allocation", front);
        FUZZ_CHECK(testplat::liveBlocks() == blocksBefore, "%s: types %d to %d kept %ld blocks", front,
                   sourceType, c.target, testplat::liveBlocks() - blocksBefore);
        FUZZ_CHECK(s.snapshot() == before, "%s: the source was written", front);
        return allocationFailed;
    };

    Result z{}, q{};
    bool zFailedAlloc = false, qFailedAlloc = false;
    if (mode != 1) {
        long n = testplat::allocationCount();
        testplat::failAllocation(failAt);
        z = runZdbc(src, c, withLength, withOffset, offsetIn);
        testplat::failAllocation(0);
        zFailedAlloc = common(z, "sb_zdbcConvert", n, failAt);
        int32_t effectiveOffset = withOffset && offsetIn > 0 ? offsetIn : 0;
        if (effectiveOffset == 0) FUZZ_CHECK(z.status != ST_NO_DATA, "ST_NO_DATA on a first read");
        if (!zFailedAlloc && withLength && withOffset) {
            checkAgainstOracle(src, c, z, offsetIn, true);
            if (offsetIn == 0) checkWideAsNarrow(src, c, z);
            checkValueFromText(src, c, z);
        }
    }
    if (mode != 0) {
        long n = testplat::allocationCount();
        long qFailAt = mode == 1 ? failAt : 0;
        testplat::failAllocation(qFailAt);
        q = runZsql(src, c);
        testplat::failAllocation(0);
        qFailedAlloc = common(q, "sb_zsqlConvert", n, qFailAt);
        FUZZ_CHECK(q.status != ST_NO_DATA, "ST_NO_DATA from sb_zsqlConvert");
        if (isSuccess(q.status)) {
            FUZZ_CHECK(q.record.type == c.target, "record type %d", q.record.type);
            FUZZ_CHECK(q.record.truncated == (q.status == ST_TRUNCATED ? 1 : 0), "truncated %d",
                       q.record.truncated);
            if (isFixedType(c.target))
                FUZZ_CHECK(q.record.length == 0, "fixed-size result of length %u", q.record.length);
        }
        if (!qFailedAlloc) {
            checkAgainstOracle(src, c, q, 0, false);
            checkValueFromText(src, c, q);
        }
    }
    // The two front ends run the same conversion from the start; they
    // differ only in the raw copy into a record, which holds 16 bytes.
    bool rawIntoRecord = code == 4 && !isPointerType(c.target) && c.cap > 16;
    if (mode >= 2 && !zFailedAlloc && !qFailedAlloc && withLength && (!withOffset || offsetIn <= 0) &&
        !rawIntoRecord) {
        FUZZ_CHECK(z.status == q.status, "types %d to %d room %u: zdbc %d, zsql %d", sourceType, c.target,
                   c.cap, z.status, q.status);
        size_t n = isPointerType(c.target) ? c.cap : (code == 4 ? srcLen : targetWidth(c.target, c.cap));
        if (n > z.dst.size()) n = z.dst.size();
        if (!(c.cap == 0 && c.nullForQuery))
            FUZZ_CHECK(z.dst.substr(0, n) == q.dst.substr(0, n), "types %d to %d room %u: zdbc %s, zsql %s",
                       sourceType, c.target, c.cap, fuzz::hex(z.dst).c_str(), fuzz::hex(q.dst).c_str());
        if (isSuccess(z.status) && !isFixedType(c.target))
            FUZZ_CHECK(z.outLen == q.record.length, "lengths: zdbc %u, zsql %u", z.outLen, q.record.length);
    }
    return 0;
}
