// SPDX-License-Identifier: MIT
// Conversions from dates, times and timestamps: the text handlers' cut
// rules at the capacities around each text's length, narrow and wide, the
// conversions between the three kinds, and time to timestamp across local
// midnight on a clock that stands still.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "convert/handlers.h"
#include "platform/platform.h"
#include "support/buffers.h"
#include "support/c_library.h"
#include "support/routes.h"
#include "support/test_platform.h"

using testutil::GuardedBuffer;
using namespace zlv;

namespace {

constexpr uint32_t kUnset = 0xDEADu;

uint32_t packDate(int32_t year, uint16_t month, uint16_t day) {
    DateRecord d{year, month, day};
    uint32_t packed = 0;
    EXPECT_EQ(base_packDate(&d, &packed), 0);
    return packed;
}

uint32_t packTime(uint16_t hour, uint16_t minute, uint16_t second, uint16_t fraction) {
    TimeRecord t{hour, minute, second, fraction};
    uint32_t packed = 0;
    EXPECT_EQ(base_packTime(&t, &packed), 0);
    return packed;
}

// A source value: up to 16 bytes and the srcLen that goes with them.
struct Source {
    unsigned char bytes[16];
    uint32_t length;
};

template <typename T>
Source sourceOf(const T &value, uint32_t length = sizeof(T)) {
    static_assert(sizeof(T) <= 16);
    Source s{};
    std::memcpy(s.bytes, &value, sizeof value);
    s.length = length;
    return s;
}

Source packedDate(int32_t y, uint16_t m, uint16_t d) { return sourceOf(packDate(y, m, d)); }
Source packedTime(uint16_t h, uint16_t mi, uint16_t s, uint16_t f = 0) {
    return sourceOf(packTime(h, mi, s, f));
}
Source packedStamp(int32_t y, uint16_t m, uint16_t d, uint16_t h, uint16_t mi, uint16_t s, uint16_t f = 0) {
    const uint32_t both[2] = {packDate(y, m, d), packTime(h, mi, s, f)};
    return sourceOf(both);
}

// A context as a front end fills it, outLen marked so that a handler that
// leaves it alone shows.
ConvContext contextFor(const void *src, uint32_t srcLen, void *dst, uint32_t cap, int32_t order = DATEFMT_YMD,
                       char sep = '-') {
    ConvContext ctx{};
    ctx.src = src;
    ctx.srcLen = srcLen;
    ctx.dst = dst;
    ctx.dstCap = cap;
    ctx.outLen = kUnset;
    ctx.dateFormat = order;
    ctx.dateSep = sep;
    return ctx;
}

// What a caller of sb_zdbcConvert sees when it converts the source from the
// source type to the target type that reach handler, into a guarded
// destination of exactly cap bytes.
struct Outcome {
    int32_t status;
    uint32_t length;      // handed back; kUnset when none is (a failure)
    std::string written;  // the destination's bytes
};

Outcome run(ConvHandler handler, const Source &src, uint32_t cap, int32_t order = DATEFMT_YMD,
            char sep = '-') {
    auto [sourceType, targetType] = testutil::typesRunning(handler);
    EXPECT_NE(sourceType, 0);
    ValueRecord record = testutil::valueRecord(sourceType, src.bytes);
    record.length = src.length;
    GuardedBuffer buffer(cap);
    uint32_t length = kUnset;
    int32_t offset = 7;
    int32_t status = sb_zdbcConvert(&record, targetType, cap == 0 ? nullptr : buffer.data(), cap, &length,
                                    &offset, order, sep, nullptr);
    EXPECT_EQ(offset, 7);  // none of these conversions reads or moves it
    EXPECT_TRUE(buffer.guardIntact());
    return {status, length, buffer.bytes(cap)};
}

// What a destination of cap bytes holds after text (a terminator included
// where the case needs one) was written at its start.
std::string held(const std::string &text, uint32_t cap) {
    std::string bytes(cap, '\xEE');
    return bytes.replace(0, text.size(), text);
}
std::string heldWide(const std::string &text, uint32_t cap) { return held(testutil::wideBytes(text), cap); }
std::string z(const char *text) { return std::string(text) + '\0'; }

struct TextCase {
    const char *name;
    Source src;
    int32_t order;
    char sep;
    uint32_t cap;
    int32_t status;
    std::string written;  // the text at the start of the destination, "" = nothing
    uint32_t length;      // handed back; NONE: none is (a failure)
};
constexpr uint32_t NONE = kUnset;

void expectCases(ConvHandler handler, bool wide, const std::vector<TextCase> &cases) {
    for (const TextCase &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " cap " + std::to_string(c.cap));
        Outcome r = run(handler, c.src, c.cap, c.order, c.sep);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.length, c.length);
        EXPECT_EQ(r.written, wide ? heldWide(c.written, c.cap) : held(c.written, c.cap));
    }
}

const Source kDate = packedDate(2024, 3, 7);
const Source kTime = packedTime(23, 59, 59);
const Source kStamp = packedStamp(2024, 3, 7, 10, 20, 30);
const Source kStampFraction = packedStamp(2024, 3, 7, 10, 20, 30, 5);
constexpr int32_t MDY = DATEFMT_MDY, YMD = DATEFMT_YMD, DMY = DATEFMT_DMY;
constexpr int32_t OK = ST_OK, TRUNCATED = ST_TRUNCATED, RIGHT_TRUNC = ST_RIGHT_TRUNC;

// ---- Narrow text -----------------------------------------------------------------

TEST(DatetimeNarrowText, DatesInEveryOrderAndTheirCuts) {
    const Source bigYear = packedDate(12345, 3, 7);
    const Source longYear = sourceOf(DateRecord{INT32_MAX, 12, 31});
    // clang-format off
    expectCases(dateToText, false, {
        // name       source                   order sep    cap status       written                      length
        {"mdy",       kDate,                   MDY, '/',    11, OK,          z("03/07/2024"),             11},
        {"ymd",       kDate,                   YMD, '-',    11, OK,          z("2024-03-07"),             11},
        {"dmy",       kDate,                   DMY, '.',    11, OK,          z("07.03.2024"),             11},
        {"room",      kDate,                   YMD, '-',    12, OK,          z("2024-03-07"),             11},
        {"cut",       kDate,                   YMD, '-',    10, RIGHT_TRUNC, z("2024-03-0"),              NONE},
        {"one",       kDate,                   MDY, '/',    1,  RIGHT_TRUNC, z(""),                       NONE},
        {"none",      kDate,                   MDY, '/',    0,  RIGHT_TRUNC, "",                          NONE},
        {"year 5",    packedDate(5, 1, 2),     YMD, '-',    11, OK,          z("0005-01-02"),             11},
        {"31 feb",    packedDate(2023, 2, 31), DMY, '.',    11, OK,          z("31.02.2023"),             11},
        {"5 digits",  bigYear,                 MDY, '/',    12, OK,          z("03/07/12345"),            12},
        {"5 cut",     bigYear,                 MDY, '/',    11, RIGHT_TRUNC, z("03/07/1234"),             NONE},
        {"10 digits", longYear,                YMD, '-',    17, OK,          z("2147483647-12-31"),       17},
        {"10 cut",    longYear,                YMD, '-',    16, RIGHT_TRUNC, z("2147483647-12-3"),        NONE},
        {"sep 0xFF",  kDate,                   YMD, '\xFF', 11, OK,          z("2024\xFF" "03\xFF" "07"), 11},
        {"sep 0",     kDate,                   MDY, '\0',   3,  OK,          z("03"),                     3},
        {"sep 0 cut", kDate,                   YMD, '\0',   3,  RIGHT_TRUNC, z("20"),                     NONE},
        {"sep 0 17",  kDate,                   YMD, '\0',   17, OK,          z("2024"),                   5},
        {"sep 0 40",  kDate,                   DMY, '\0',   40, OK,          z("07"),                     3},
    });
    // clang-format on
}

TEST(DatetimeNarrowText, TimesAndTheirCuts) {
    // clang-format off
    expectCases(timeToText, false, {
        // name      source                                order sep cap status   written        length
        {"fits",     kTime,                                0, 0, 9,  OK,          z("23:59:59"), 8},
        {"room",     kTime,                                0, 0, 30, OK,          z("23:59:59"), 8},
        {"cut",      kTime,                                0, 0, 8,  RIGHT_TRUNC, z("23:59:5"),  NONE},
        {"one",      kTime,                                0, 0, 1,  RIGHT_TRUNC, z(""),         NONE},
        {"none",     kTime,                                0, 0, 0,  RIGHT_TRUNC, "",            NONE},
        {"midnight", packedTime(0, 0, 0),                  0, 0, 9,  OK,          z("00:00:00"), 8},
        {"fraction", packedTime(10, 20, 30, 5),            0, 0, 9,  OK,          z("10:20:30"), 8},
        {"unpacked", sourceOf(TimeRecord{1, 2, 3, 65535}), 0, 0, 9,  OK,          z("01:02:03"), 8},
    });
    // clang-format on
}

// Texts of 20 characters or more are cut (ST_TRUNCATED); shorter ones that
// do not fit leave the empty text (ST_RIGHT_TRUNC).
TEST(DatetimeNarrowText, TimestampsAndTheirTwoCutRules) {
    const Source unpacked = sourceOf(TimestampRecord{{2024, 3, 7}, {10, 20, 30, 0}});
    const Source frac123 = packedStamp(2024, 3, 7, 10, 20, 30, 123);
    const Source fracMax = sourceOf(TimestampRecord{{2024, 3, 7}, {10, 20, 30, 65535}});
    const Source bigYear = packedStamp(12345, 3, 7, 10, 20, 30);
    const Source longest = sourceOf(TimestampRecord{{INT32_MAX, 12, 31}, {23, 59, 59, 65535}});
    // clang-format off
    expectCases(timestampToText, false, {
        // name         source          order sep  cap status       written                               length
        {"ymd",         kStamp,         YMD, '-',  20, OK,          z("2024-03-07 10:20:30"),             19},
        {"19 room",     kStamp,         YMD, '-',  40, OK,          z("2024-03-07 10:20:30"),             19},
        {"19 in 19",    kStamp,         YMD, '-',  19, RIGHT_TRUNC, z(""),                                NONE},
        {"19 in 5",     kStamp,         YMD, '-',  5,  RIGHT_TRUNC, z(""),                                NONE},
        {"19 in 1",     kStamp,         YMD, '-',  1,  RIGHT_TRUNC, z(""),                                NONE},
        {"19 in 0",     kStamp,         YMD, '-',  0,  RIGHT_TRUNC, "",                                   NONE},
        {"unpacked",    unpacked,       MDY, '/',  20, OK,          z("03/07/2024 10:20:30"),             19},
        {"frac",        kStampFraction, YMD, '-',  23, OK,          z("2024-03-07 10:20:30.05"),          22},
        {"frac 22",     kStampFraction, YMD, '-',  22, TRUNCATED,   z("2024-03-07 10:20:30.0"),           22},
        {"frac 20",     kStampFraction, YMD, '-',  20, TRUNCATED,   z("2024-03-07 10:20:30"),             22},
        {"frac 5",      kStampFraction, YMD, '-',  5,  TRUNCATED,   z("2024"),                            22},
        {"frac 1",      kStampFraction, YMD, '-',  1,  TRUNCATED,   z(""),                                22},
        {"frac 0",      kStampFraction, YMD, '-',  0,  TRUNCATED,   "",                                   22},
        {"mdy frac",    kStampFraction, MDY, '/',  23, OK,          z("03/07/2024 10:20:30.05"),          22},
        {"dmy frac",    kStampFraction, DMY, '.',  23, OK,          z("07.03.2024 10:20:30.05"),          22},
        {"frac 123",    frac123,        YMD, '-',  24, OK,          z("2024-03-07 10:20:30.123"),         23},
        {"frac max",    fracMax,        YMD, '-',  26, OK,          z("2024-03-07 10:20:30.65535"),       25},
        {"year 20",     bigYear,        YMD, '-',  21, OK,          z("12345-03-07 10:20:30"),            20},
        {"year 20 cut", bigYear,        YMD, '-',  20, TRUNCATED,   z("12345-03-07 10:20:3"),             20},
        {"longest",     longest,        DMY, '.',  32, OK,          z("31.12.2147483647 23:59:59.65535"), 31},
        {"longest cut", longest,        DMY, '.',  31, TRUNCATED,   z("31.12.2147483647 23:59:59.6553"),  31},
        {"sep 0",       kStampFraction, YMD, '\0', 5,  OK,          z("2024"),                            4},
        {"sep 0 32",    kStampFraction, YMD, '\0', 32, OK,          z("2024"),                            4},
        {"sep 0 40",    kStampFraction, MDY, '\0', 40, OK,          z("03"),                              2},
    });
    // clang-format on
}

// ---- Wide text -------------------------------------------------------------------

// The latest date a record holds, the longest date text: 16 characters.
const Source kMax = sourceOf(DateRecord{INT32_MAX, 12, 31});

// A date whose reported length (with the terminator) exceeds dstCap is cut
// to dstCap characters before it is widened, and refused: the destination
// holds what fits.
TEST(DatetimeWideText, DatesAreCutToTheCapacityFirst) {
    // clang-format off
    expectCases(dateToWideText, true, {
        // name      source order sep    cap status       written                      length
        {"fits",     kDate, YMD, '-',    22, OK,          z("2024-03-07"),             22},
        {"room",     kDate, MDY, '/',    40, OK,          z("03/07/2024"),             22},
        {"odd",      kDate, DMY, '.',    23, OK,          z("07.03.2024"),             22},
        {"21",       kDate, YMD, '-',    21, RIGHT_TRUNC, z("2024-03-0"),              NONE},
        {"11",       kDate, YMD, '-',    11, RIGHT_TRUNC, z("2024"),                   NONE},
        {"10",       kDate, YMD, '-',    10, RIGHT_TRUNC, z("2024"),                   NONE},
        {"9",        kDate, YMD, '-',    9,  RIGHT_TRUNC, z("202"),                    NONE},
        {"8",        kDate, YMD, '-',    8,  RIGHT_TRUNC, z("202"),                    NONE},
        {"2",        kDate, YMD, '-',    2,  RIGHT_TRUNC, z(""),                       NONE},
        {"1",        kDate, YMD, '-',    1,  RIGHT_TRUNC, "",                          NONE},
        {"0",        kDate, YMD, '-',    0,  RIGHT_TRUNC, "",                          NONE},
        {"sep 0xFF", kDate, YMD, '\xFF', 22, OK,          z("2024\xFF" "03\xFF" "07"), 22},
        {"sep 0",    kDate, DMY, '\0',   22, OK,          z("07"),                     6},
        // The longest date: cut at dstCap only below its 17 bytes.
        {"max 34",   kMax,  YMD, '-',    34, OK,          z("2147483647-12-31"),       34},
        {"max 17",   kMax,  YMD, '-',    17, RIGHT_TRUNC, z("2147483"),                NONE},
        {"max 16",   kMax,  YMD, '-',    16, RIGHT_TRUNC, z("2147483"),                NONE},
    });
    // clang-format on
}

// A time is cut first only when dstCap is below its 8 characters.
TEST(DatetimeWideText, TimesAreCutFirstBelowEightBytes) {
    // clang-format off
    expectCases(timeToWideText, true, {
        // name  source order sep cap status   written        length
        {"fits", kTime, 0, 0, 18, OK,          z("23:59:59"), 18},
        {"17",   kTime, 0, 0, 17, RIGHT_TRUNC, z("23:59:5"),  NONE},
        {"8",    kTime, 0, 0, 8,  RIGHT_TRUNC, z("23:"),      NONE},
        {"7",    kTime, 0, 0, 7,  RIGHT_TRUNC, z("23"),       NONE},
        {"6",    kTime, 0, 0, 6,  RIGHT_TRUNC, z("23"),       NONE},
        {"0",    kTime, 0, 0, 0,  RIGHT_TRUNC, "",            NONE},
    });
    // clang-format on
}

// A timestamp is not cut first, and a wide timestamp that does not fit is
// ST_RIGHT_TRUNC whatever its length.
TEST(DatetimeWideText, TimestampsAreNeverTruncatedSuccessfully) {
    // clang-format off
    expectCases(timestampToWideText, true, {
        // name     source          order sep cap status       written                      length
        {"19",      kStamp,         YMD, '-', 40, OK,          z("2024-03-07 10:20:30"),    40},
        {"19 cut",  kStamp,         YMD, '-', 39, RIGHT_TRUNC, z("2024-03-07 10:20:3"),     NONE},
        {"22",      kStampFraction, DMY, '.', 46, OK,          z("07.03.2024 10:20:30.05"), 46},
        {"22 cut",  kStampFraction, YMD, '-', 45, RIGHT_TRUNC, z("2024-03-07 10:20:30.0"),  NONE},
        {"22 in 8", kStampFraction, YMD, '-', 8,  RIGHT_TRUNC, z("202"),                    NONE},
        {"22 in 0", kStampFraction, YMD, '-', 0,  RIGHT_TRUNC, "",                          NONE},
    });
    // clang-format on
}

// ---- Failures write nothing ---------------------------------------------------------

TEST(DatetimeText, FailuresLeaveDestinationAndLengthAlone) {
    const Source badMonth = sourceOf(DateRecord{2024, 13, 7});
    const Source badHour = sourceOf(TimeRecord{24, 0, 0, 0});
    const Source badStampTime = sourceOf(TimestampRecord{{2024, 3, 7}, {0, 60, 0, 0}});
    struct Case {
        ConvHandler handler;
        Source src;
        int32_t order;
        int32_t status;
    };
    const Case cases[] = {
        {dateToText, badMonth, 0, ST_BAD_DATETIME},
        {dateToWideText, badMonth, 4, ST_BAD_DATETIME},
        {dateToText, kDate, 0, ST_BAD_ARG},
        {dateToWideText, kDate, 4, ST_BAD_ARG},
        {dateToText, sourceOf(uint32_t{0}), DATEFMT_YMD, ST_BAD_DATETIME},
        {timeToText, badHour, DATEFMT_YMD, ST_BAD_DATETIME},
        {timeToWideText, badHour, DATEFMT_YMD, ST_BAD_DATETIME},
        {timestampToText, badStampTime, 0, ST_BAD_DATETIME},
        {timestampToWideText, badStampTime, DATEFMT_YMD, ST_BAD_DATETIME},
        {timestampToText, kStamp, 0, ST_BAD_ARG},
        {timestampToWideText, kStamp, 4, ST_BAD_ARG},
    };
    for (const Case &c : cases) {
        for (uint32_t cap : {0u, 1u, 64u}) {
            Outcome r = run(c.handler, c.src, cap, c.order);
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.length, kUnset);
            EXPECT_EQ(r.written, std::string(cap, '\xEE'));
        }
    }
}

// ---- Through the front ends -------------------------------------------------------

TEST(DatetimeText, FrontEndsWriteBackOnlySuccesses) {
    ValueRecord stamp = testutil::valueRecord(TYPE_TIMESTAMP, kStampFraction.bytes);
    // A cut timestamp of 22 characters is a success: the record is complete.
    GuardedBuffer cut(20);
    ValueRecord dst = testutil::pointerRecord(TYPE_VARBINARY, cut.data(), 0);
    ASSERT_EQ(sb_zsqlConvert(&dst, &stamp, TYPE_VARCHAR, 20, DATEFMT_YMD, '-', nullptr), ST_TRUNCATED);
    EXPECT_EQ(dst.type, TYPE_VARCHAR);
    EXPECT_EQ(dst.length, 22u);
    EXPECT_EQ(dst.truncated, 1);
    EXPECT_EQ(cut.bytes(20), z("2024-03-07 10:20:30"));
    EXPECT_TRUE(cut.guardIntact());

    // A date that does not fit is not: the caller's length stays.
    ValueRecord date = testutil::valueRecord(TYPE_DATE, kDate.bytes);
    GuardedBuffer small(10);
    uint32_t length = kUnset;
    int32_t offset = 7;
    EXPECT_EQ(sb_zdbcConvert(&date, TYPE_CHAR, small.data(), 10, &length, &offset, DATEFMT_YMD, '-', nullptr),
              ST_RIGHT_TRUNC);
    EXPECT_EQ(length, kUnset);
    EXPECT_EQ(small.bytes(10), z("2024-03-0"));
    GuardedBuffer room(11);
    EXPECT_EQ(sb_zdbcConvert(&date, TYPE_CHAR, room.data(), 11, &length, &offset, DATEFMT_YMD, '-', nullptr),
              ST_OK);
    EXPECT_EQ(length, 11u);
    EXPECT_EQ(offset, 7);  // handed back unchanged

    // The unpacked record (length 8) and the wide target.
    DateRecord record{2024, 3, 7};
    ValueRecord unpacked = testutil::valueRecord(TYPE_DATE, record);
    unpacked.length = 8;
    GuardedBuffer wide(22);
    ASSERT_EQ(sb_zdbcConvert(&unpacked, TYPE_WVARCHAR, wide.data(), 22, &length, nullptr, DATEFMT_DMY, '.',
                             nullptr),
              ST_OK);
    EXPECT_EQ(length, 22u);
    EXPECT_EQ(wide.bytes(22), heldWide(z("07.03.2024"), 22));
}

// ---- Between the three kinds ------------------------------------------------------

// The copies and halves read the source as packed whatever srcLen says,
// unless it is the size of the source's unpacked record (8 bytes for a date
// or a time, 16 for a timestamp: DatetimeKindsFromRecords), and write four
// or eight bytes whatever dstCap says.
TEST(DatetimeKinds, CopiesAndHalvesOfPackedValues) {
    const uint32_t d = packDate(2024, 3, 7), t = packTime(10, 20, 30, 5);
    const uint32_t stamp[2] = {d, t};
    auto bytesOf = [](std::initializer_list<uint32_t> values) {
        std::string bytes;
        for (uint32_t v : values) bytes.append(reinterpret_cast<const char *>(&v), 4);
        return bytes;
    };
    struct Case {
        const char *name;
        ConvHandler handler;
        std::string expected;
        uint32_t unpackedLength;  // the srcLen that makes the source an unpacked record
    };
    const Case cases[] = {
        {"date to date", dateToDate, bytesOf({d}), 8},
        {"date to timestamp", dateToTimestamp, bytesOf({d, 0}), 8},
        {"time to time", timeToTime, bytesOf({d}), 8},  // the first four bytes, as they are
        {"timestamp to date", timestampToDate, bytesOf({d}), 16},
        {"timestamp to time", timestampToTime, bytesOf({t}), 16},
        {"timestamp to timestamp", timestampToTimestamp, bytesOf({d, t}), 16},
    };
    for (const Case &c : cases) {
        for (uint32_t srcLen : {0u, 4u, 8u, 16u}) {
            if (srcLen == c.unpackedLength) continue;
            for (uint32_t cap : {0u, 4u, 8u, 16u}) {
                SCOPED_TRACE(std::string(c.name) + " srcLen " + std::to_string(srcLen) + " cap " +
                             std::to_string(cap));
                Source src = sourceOf(stamp, srcLen);
                GuardedBuffer buffer(c.expected.size());
                ConvContext ctx = contextFor(src.bytes, srcLen, buffer.data(), cap);
                ASSERT_EQ(c.handler(&ctx), ST_OK);
                EXPECT_EQ(ctx.outLen, c.expected.size());
                EXPECT_EQ(buffer.bytes(c.expected.size()), c.expected);
                EXPECT_TRUE(buffer.guardIntact());
            }
        }
    }
}

TEST(DatetimeKinds, HalvesOfATimestampThroughSqlConvert) {
    ValueRecord stamp = testutil::valueRecord(TYPE_TIMESTAMP, kStampFraction.bytes);
    struct Case {
        int32_t target;
        size_t from, size;  // the bytes of the source that land in the target
    };
    for (Case c : {Case{TYPE_DATE, 0, 4}, Case{TYPE_TIME, 4, 4}, Case{TYPE_TIMESTAMP, 0, 8}}) {
        ValueRecord dst{};
        std::memset(dst.data, 0xEE, sizeof dst.data);
        ASSERT_EQ(sb_zsqlConvert(&dst, &stamp, c.target, 16, DATEFMT_YMD, '-', nullptr), ST_OK);
        EXPECT_EQ(dst.type, c.target);
        EXPECT_EQ(dst.length, 0u);
        EXPECT_EQ(std::memcmp(dst.data, kStampFraction.bytes + c.from, c.size), 0);
        EXPECT_EQ(dst.data[c.size], 0xEE);
    }
}

// Time to timestamp takes today's date from the clock in the local time
// zone. The zone here is five hours behind UTC all year.
class DatetimeNow : public ::testing::Test {
protected:
    void SetUp() override {
        const char *tz = std::getenv("TZ");
        hadZone_ = tz != nullptr;
        if (hadZone_) savedZone_ = tz;
        testutil::setEnvironment("TZ", "EST5");
        tzset();
    }
    void TearDown() override {
        if (hadZone_)
            testutil::setEnvironment("TZ", savedZone_.c_str());
        else
            testutil::unsetEnvironment("TZ");
        tzset();
        testplat::useRealClock();
    }

    // Time to timestamp at calendar time now, through sb_zdbcConvert:
    // *length is what it hands back (kUnset: nothing).
    int32_t convertAt(int64_t now, uint32_t time, unsigned char (&dst)[12], uint32_t *length) {
        testplat::setClock(now);
        std::memset(dst, 0xEE, sizeof dst);
        ValueRecord src = testutil::valueRecord(TYPE_TIME, time);
        *length = kUnset;
        return sb_zdbcConvert(&src, TYPE_TIMESTAMP, dst, sizeof dst, length, nullptr, DATEFMT_YMD, '-',
                              nullptr);
    }

private:
    bool hadZone_ = false;
    std::string savedZone_;
};

constexpr int64_t kUtcMidnight = 1709856000;                 // 2024-03-08 00:00:00 UTC
constexpr int64_t kLocalMidnight = kUtcMidnight + 5 * 3600;  // 2024-03-08 00:00:00 in EST5

TEST_F(DatetimeNow, DateHalfChangesAtLocalMidnight) {
    const uint32_t time = packTime(10, 20, 30, 5);
    struct Case {
        int64_t now;
        uint32_t date;
    };
    const Case cases[] = {
        {kUtcMidnight - 1, packDate(2024, 3, 7)},  // UTC midnight passes unnoticed
        {kUtcMidnight, packDate(2024, 3, 7)},     {kLocalMidnight - 1, packDate(2024, 3, 7)},
        {kLocalMidnight, packDate(2024, 3, 8)},   {kLocalMidnight + 86399, packDate(2024, 3, 8)},
    };
    for (const Case &c : cases) {
        unsigned char dst[12];
        uint32_t length = 0;
        ASSERT_EQ(convertAt(c.now, time, dst, &length), ST_OK) << c.now;
        EXPECT_EQ(length, 8u);
        uint32_t halves[2];
        std::memcpy(halves, dst, 8);
        EXPECT_EQ(halves[0], c.date) << c.now;
        EXPECT_EQ(halves[1], time) << c.now;
        EXPECT_EQ(dst[8], 0xEE);
    }
}

// Time is 64 bits wide on every target: the clock past 2038 gives its own
// date, never one wrapped back to 1901 by a 32-bit time_t.
TEST_F(DatetimeNow, DatesPast2038) {
    struct Case {
        int64_t now;
        uint32_t date;
    };
    const Case cases[] = {
        {int64_t{INT32_MAX} + 1, packDate(2038, 1, 18)},       // 2038-01-19 03:14:08 UTC
        {4102444800 + 5 * 3600, packDate(2100, 1, 1)},         // local midnight
        {32503680000 + 5 * 3600 - 1, packDate(2999, 12, 31)},  // the last second of 2999
    };
    for (const Case &c : cases) {
        unsigned char dst[12];
        uint32_t outLen = 0;
        ASSERT_EQ(convertAt(c.now, 0, dst, &outLen), ST_OK) << c.now;
        uint32_t date;
        std::memcpy(&date, dst, 4);
        EXPECT_EQ(date, c.date) << c.now;
    }
}

// A date the packed form cannot hold, or a clock local time cannot break
// down, is refused and nothing is written.
TEST_F(DatetimeNow, UnpackableTodayIsABadArgument) {
    const int64_t beyondPackedYears = (int64_t{kMaxPackedYear} + 1 - 1970) * 31556952;
    for (int64_t now : {beyondPackedYears, INT64_MAX, INT64_MIN}) {
        unsigned char dst[12];
        uint32_t length = 0;
        EXPECT_EQ(convertAt(now, 0, dst, &length), ST_BAD_ARG) << now;
        EXPECT_EQ(length, kUnset);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(dst), sizeof dst), std::string(sizeof dst, '\xEE'));
    }
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
constexpr int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}
static_assert(daysFromCivil(2024, 3, 8) * 86400 == kUtcMidnight);

// Year 1 and year 8388607 (the largest the packed form holds) are the first
// and the last the clock may stand in: their outermost days pack, the
// moments beyond them do not. The packed dates are spelt out from the
// documented layout, not computed by the library's own packing.
TEST_F(DatetimeNow, PackedYearBoundsThroughTheClock) {
    if (sizeof(std::time_t) < 8)
        GTEST_SKIP() << "time_t has 32 bits here: the clock cannot reach those years";
    constexpr int64_t kLastYear = 8388607;
    auto packed = [](int64_t year, uint32_t month, uint32_t day) {
        return static_cast<uint32_t>(year) << 9 | month << 5 | day;
    };
    const int64_t firstDay = daysFromCivil(1, 1, 1) * 86400 + 5 * 3600;  // local midnights
    const int64_t lastDay = daysFromCivil(kLastYear, 12, 31) * 86400 + 5 * 3600;
    const uint32_t time = packTime(10, 20, 30, 5);
    struct Case {
        int64_t now;
        int32_t status;
        uint32_t date;
    };
    const Case cases[] = {
        {firstDay - 86400, ST_BAD_ARG, 0},  // year 0
        {firstDay - 1, ST_BAD_ARG, 0},
        {firstDay, ST_OK, packed(1, 1, 1)},
        {lastDay - 1, ST_OK, packed(kLastYear, 12, 30)},
        {lastDay, ST_OK, packed(kLastYear, 12, 31)},
        {lastDay + 86399, ST_OK, packed(kLastYear, 12, 31)},
        {lastDay + 86400, ST_BAD_ARG, 0},
        {lastDay + 2 * 86400, ST_BAD_ARG, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.now);
        unsigned char dst[12];
        uint32_t outLen = 0;
        ASSERT_EQ(convertAt(c.now, time, dst, &outLen), c.status);
        if (c.status != ST_OK) {
            EXPECT_EQ(outLen, kUnset);
            EXPECT_EQ(std::string(reinterpret_cast<char *>(dst), sizeof dst),
                      std::string(sizeof dst, '\xEE'));
            continue;
        }
        uint32_t halves[2];
        std::memcpy(halves, dst, 8);
        EXPECT_EQ(halves[0], c.date);
        EXPECT_EQ(halves[1], time);
    }
}

// Local time by whole 400-year cycles (the path for moments a C library
// cannot break down itself) gives what the C library gives wherever the
// latter can answer: at the ends of years and of the C library's own range,
// across every era the packed date holds, in a zone of a fixed offset and,
// in one with summer time by a weekday rule, at its changes, in the years
// where every C library keeps that rule (glibc applies 1970's change dates
// to the years before 1970 and overflows its arithmetic for them past the
// year 5,800,000; Windows follows the older rules of this zone before 2007).
TEST_F(DatetimeNow, LocalTimeByCyclesAgreesWithTheCLibrary) {
    std::vector<int64_t> moments;
    for (int64_t year : {1, 2, 399, 400, 401, 1600, 1969, 1970, 2024, 2038, 2369, 2370, 2769, 2770, 2999,
                         3000, 3001, 100000, 8388607}) {
        const int64_t days[] = {daysFromCivil(year, 1, 1),  daysFromCivil(year, 3, 8),
                                daysFromCivil(year, 3, 14), daysFromCivil(year, 11, 1),
                                daysFromCivil(year, 11, 7), daysFromCivil(year, 12, 31)};
        for (int64_t day : days)
            for (int64_t second : {0, 5 * 3600 - 1, 5 * 3600, 6 * 3600, 7 * 3600 - 1, 86399})
                moments.push_back(day * 86400 + second);
    }
    uint64_t state = 0x9E3779B97F4A7C15u;
    const int64_t span = (daysFromCivil(8388608, 1, 1) - daysFromCivil(1, 1, 1)) * 86400;
    for (int i = 0; i < 2000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        moments.push_back(daysFromCivil(1, 1, 1) * 86400 + static_cast<int64_t>(state >> 1) % span);
    }
    auto compare = [&](const char *zone, int64_t from, int64_t until) {
        SCOPED_TRACE(zone);
        testutil::setEnvironment("TZ", zone);
        tzset();
        int compared = 0;
        for (int64_t moment : moments) {
            if (moment < from || moment >= until) continue;
            SCOPED_TRACE(moment);
            const std::time_t t = moment;
            std::tm expected{};
#if defined(_WIN32)
            if (localtime_s(&expected, &t) != 0) continue;
#else
            if (!localtime_r(&t, &expected)) continue;
#endif
            std::tm got{};
            ASSERT_TRUE(localTimeByCycles(moment, &got));
            EXPECT_EQ(got.tm_year, expected.tm_year);
            EXPECT_EQ(got.tm_mon, expected.tm_mon);
            EXPECT_EQ(got.tm_mday, expected.tm_mday);
            EXPECT_EQ(got.tm_hour, expected.tm_hour);
            EXPECT_EQ(got.tm_min, expected.tm_min);
            EXPECT_EQ(got.tm_sec, expected.tm_sec);
            EXPECT_EQ(got.tm_isdst, expected.tm_isdst);
            ++compared;
        }
        EXPECT_GT(compared, 100);
    };
    compare("EST5", INT64_MIN, INT64_MAX);
    compare("EST5EDT,M3.2.0,M11.1.0", daysFromCivil(2007, 1, 1) * 86400,
            daysFromCivil(5000000, 1, 1) * 86400);
    // A year beyond an int is refused, never wrapped, and no broken-down
    // time of the moment moved by cycles is left behind: the record comes
    // back all zeros, whatever it held before.
    const unsigned char zeros[sizeof(std::tm)] = {};
    for (int64_t moment : {INT64_MAX, INT64_MIN}) {
        SCOPED_TRACE(moment);
        std::tm out;
        std::memset(&out, 0x5A, sizeof out);
        EXPECT_FALSE(localTimeByCycles(moment, &out));
        EXPECT_EQ(std::memcmp(&out, zeros, sizeof out), 0);
        std::memset(&out, 0x5A, sizeof out);
        EXPECT_FALSE(plat_localTime(moment, &out));
        EXPECT_EQ(std::memcmp(&out, zeros, sizeof out), 0);
    }
}

TEST_F(DatetimeNow, ThroughSqlConvert) {
    testplat::setClock(kLocalMidnight);
    ValueRecord time = testutil::valueRecord(TYPE_TIME, packTime(23, 59, 59, 0));
    ValueRecord dst{};
    ASSERT_EQ(sb_zsqlConvert(&dst, &time, TYPE_TIMESTAMP, 16, DATEFMT_YMD, '-', nullptr), ST_OK);
    EXPECT_EQ(dst.type, TYPE_TIMESTAMP);
    EXPECT_EQ(dst.length, 0u);
    const uint32_t expected[2] = {packDate(2024, 3, 8), packTime(23, 59, 59, 0)};
    EXPECT_EQ(std::memcmp(dst.data, expected, 8), 0);
}

// An unpacked record (srcLen 8 for a date or a time, 16 for a timestamp)
// converts to another kind as the formatters read it: its fields checked,
// then packed; ST_BAD_DATETIME, with nothing handed back, when a field is
// out of range or the packed form cannot hold the part the target keeps. A
// packed source is copied as it lies, unchecked. Through both front ends,
// on a clock that stands at local midnight.
class DatetimeKindsFromRecords : public DatetimeNow {};

TEST_F(DatetimeKindsFromRecords, CheckedAndPackedThroughBothFrontEnds) {
    testplat::setClock(kLocalMidnight);
    const uint32_t today = packDate(2024, 3, 8);
    const uint32_t d = packDate(2024, 3, 7), t = packTime(10, 20, 30, 5);
    const TimeRecord time{10, 20, 30, 5};
    const DateRecord date{2024, 3, 7};
    struct Case {
        const char *name;
        int32_t source;
        Source src;
        int32_t target;
        int32_t status;
        std::vector<uint32_t> packed;  // the target's bytes on a success
    };
    constexpr int32_t BAD = ST_BAD_DATETIME;
    // clang-format off
    const Case cases[] = {
        // name                     source          record or packed bytes                                     target          status  packed
        {"date to timestamp",       TYPE_DATE,      sourceOf(date),                                            TYPE_TIMESTAMP, OK,     {d, 0}},
        {"date to date",            TYPE_DATE,      sourceOf(date),                                            TYPE_DATE,      OK,     {d}},
        {"31 february",             TYPE_DATE,      sourceOf(DateRecord{2023, 2, 31}),                         TYPE_DATE,      OK,     {packDate(2023, 2, 31)}},
        {"month 13",                TYPE_DATE,      sourceOf(DateRecord{2024, 13, 7}),                         TYPE_DATE,      BAD,    {}},
        {"day 0",                   TYPE_DATE,      sourceOf(DateRecord{2024, 3, 0}),                          TYPE_TIMESTAMP, BAD,    {}},
        {"year 0",                  TYPE_DATE,      sourceOf(DateRecord{0, 1, 1}),                             TYPE_DATE,      BAD,    {}},
        {"year past packing",       TYPE_DATE,      sourceOf(DateRecord{kMaxPackedYear + 1, 1, 1}),            TYPE_TIMESTAMP, BAD,    {}},
        {"time to time",            TYPE_TIME,      sourceOf(time),                                            TYPE_TIME,      OK,     {t}},
        {"time to timestamp",       TYPE_TIME,      sourceOf(time),                                            TYPE_TIMESTAMP, OK,     {today, t}},
        {"hour 24",                 TYPE_TIME,      sourceOf(TimeRecord{24, 0, 0, 0}),                         TYPE_TIME,      BAD,    {}},
        {"second 60 to timestamp",  TYPE_TIME,      sourceOf(TimeRecord{10, 20, 60, 0}),                       TYPE_TIMESTAMP, BAD,    {}},
        {"fraction past packing",   TYPE_TIME,      sourceOf(TimeRecord{10, 20, 30, 40000}),                   TYPE_TIME,      BAD,    {}},
        {"timestamp to date",       TYPE_TIMESTAMP, sourceOf(TimestampRecord{date, time}),                     TYPE_DATE,      OK,     {d}},
        {"timestamp to time",       TYPE_TIMESTAMP, sourceOf(TimestampRecord{date, time}),                     TYPE_TIME,      OK,     {t}},
        {"timestamp to timestamp",  TYPE_TIMESTAMP, sourceOf(TimestampRecord{date, time}),                     TYPE_TIMESTAMP, OK,     {d, t}},
        {"bad time, date half",     TYPE_TIMESTAMP, sourceOf(TimestampRecord{date, {10, 60, 0, 0}}),           TYPE_DATE,      BAD,    {}},
        {"bad date, time half",     TYPE_TIMESTAMP, sourceOf(TimestampRecord{{2024, 0, 7}, time}),             TYPE_TIME,      BAD,    {}},
        {"big fraction, date half", TYPE_TIMESTAMP, sourceOf(TimestampRecord{date, {10, 20, 30, 40000}}),      TYPE_DATE,      OK,     {d}},
        {"big fraction, time half", TYPE_TIMESTAMP, sourceOf(TimestampRecord{date, {10, 20, 30, 40000}}),      TYPE_TIME,      BAD,    {}},
        {"big fraction, whole",     TYPE_TIMESTAMP, sourceOf(TimestampRecord{date, {10, 20, 30, 40000}}),      TYPE_TIMESTAMP, BAD,    {}},
        {"big year, time half",     TYPE_TIMESTAMP, sourceOf(TimestampRecord{{kMaxPackedYear + 1, 1, 1}, time}), TYPE_TIME,    OK,     {t}},
        {"big year, date half",     TYPE_TIMESTAMP, sourceOf(TimestampRecord{{kMaxPackedYear + 1, 1, 1}, {}}), TYPE_DATE,      BAD,    {}},
        {"big year, whole",         TYPE_TIMESTAMP, sourceOf(TimestampRecord{{kMaxPackedYear + 1, 1, 1}, {}}), TYPE_TIMESTAMP, BAD,    {}},
        {"packed, unchecked",       TYPE_DATE,      sourceOf(uint32_t{0xFFFFFFFF}),                            TYPE_TIMESTAMP, OK,     {0xFFFFFFFF, 0}},
        {"packed timestamp",        TYPE_TIMESTAMP, sourceOf(std::array<uint32_t, 2>{0, 0xFFFFFFFF}),          TYPE_TIME,      OK,     {0xFFFFFFFF}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ValueRecord src = testutil::valueRecord(c.source, c.src.bytes);
        src.length = c.src.length;
        std::string want;
        for (uint32_t v : c.packed) want.append(reinterpret_cast<const char *>(&v), sizeof v);

        GuardedBuffer buffer(16);
        uint32_t length = kUnset;
        int32_t offset = 7;
        EXPECT_EQ(
            sb_zdbcConvert(&src, c.target, buffer.data(), 16, &length, &offset, DATEFMT_YMD, '-', nullptr),
            c.status);
        EXPECT_EQ(length, c.status == OK ? want.size() : kUnset);
        EXPECT_EQ(offset, 7);
        EXPECT_EQ(buffer.bytes(16), held(want, 16));
        EXPECT_TRUE(buffer.guardIntact());

        ValueRecord dst;
        std::memset(&dst, 0xEE, sizeof dst);
        ValueRecord before = dst;
        EXPECT_EQ(sb_zsqlConvert(&dst, &src, c.target, 16, DATEFMT_YMD, '-', nullptr), c.status);
        if (c.status == OK) {
            EXPECT_EQ(dst.type, c.target);
            EXPECT_EQ(dst.length, 0u);
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(dst.data), 16), held(want, 16));
        } else {
            EXPECT_EQ(std::memcmp(&dst, &before, sizeof dst), 0) << "the record was written";
        }
    }
}

}  // namespace
