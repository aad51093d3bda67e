// SPDX-License-Identifier: MIT
// The date, time and timestamp formatters against glibc's snprintf with the
// same format strings, over generated records (years of 1 to 10 digits,
// fractions 0 to 65535, all three orders, ordinary and odd separators), and
// the choice between packed and unpacked sources.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "convert/datetime_format.h"
#include "platform/platform.h"
#include "support/buffers.h"

using testutil::GuardedBuffer;
using namespace zlv;

namespace {

// ---- The oracle: snprintf with the format strings of each order -------------

const char *dateFormatString(int32_t order) {
    return order == DATEFMT_YMD ? "%04d%c%02hu%c%02hu" : "%02hu%c%02hu%c%04d";
}

std::string oracleDate(const DateRecord &d, int32_t order, char sep) {
    char text[64];
    int n;
    if (order == DATEFMT_YMD)
        n = std::snprintf(text, sizeof text, dateFormatString(order), d.year, sep, d.month, sep, d.day);
    else if (order == DATEFMT_MDY)
        n = std::snprintf(text, sizeof text, dateFormatString(order), d.month, sep, d.day, sep, d.year);
    else
        n = std::snprintf(text, sizeof text, dateFormatString(order), d.day, sep, d.month, sep, d.year);
    return std::string(text, static_cast<size_t>(n));
}

std::string oracleTime(const TimeRecord &t) {
    char text[32];
    int n = std::snprintf(text, sizeof text, "%02hu:%02hu:%02hu", t.hour, t.minute, t.second);
    return std::string(text, static_cast<size_t>(n));
}

// The date and time first, then "%s.%02hu" of that text and the fraction.
// For separators other than the zero byte.
std::string oracleTimestamp(const TimestampRecord &s, int32_t order, char sep) {
    char first[64], text[80];
    const DateRecord &d = s.date;
    const TimeRecord &t = s.time;
    if (order == DATEFMT_YMD)
        std::snprintf(first, sizeof first, "%04d%c%02hu%c%02hu %02hu:%02hu:%02hu", d.year, sep, d.month, sep,
                      d.day, t.hour, t.minute, t.second);
    else
        std::snprintf(first, sizeof first, "%02hu%c%02hu%c%04d %02hu:%02hu:%02hu",
                      order == DATEFMT_MDY ? d.month : d.day, sep, order == DATEFMT_MDY ? d.day : d.month,
                      sep, d.year, t.hour, t.minute, t.second);
    if (t.fraction == 0) return first;
    int n = std::snprintf(text, sizeof text, "%s.%02hu", first, t.fraction);
    return std::string(text, static_cast<size_t>(n));
}

// ---- Generated records -------------------------------------------------------

class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    // A year of 1 to 10 digits, each digit count equally likely.
    int32_t year() {
        int digits = pick(1, 10);
        int64_t low = 1;
        for (int i = 1; i < digits; ++i) low *= 10;
        int64_t high = std::min<int64_t>(low * 10 - 1, INT32_MAX);
        return static_cast<int32_t>(std::uniform_int_distribution<int64_t>(low, high)(rng_));
    }
    // A fraction of 1 to 5 digits, or 0, with the edges of each width.
    uint16_t fraction() {
        static const uint16_t edges[] = {0, 1, 9, 10, 99, 100, 999, 1000, 9999, 10000, 32767, 32768, 65535};
        if (pick(0, 1) == 0) return edges[pick(0, sizeof edges / sizeof edges[0] - 1)];
        return static_cast<uint16_t>(pick(0, 65535));
    }
    DateRecord date() {
        return DateRecord{year(), static_cast<uint16_t>(pick(1, 12)), static_cast<uint16_t>(pick(1, 31))};
    }
    TimeRecord time() {
        return TimeRecord{static_cast<uint16_t>(pick(0, 23)), static_cast<uint16_t>(pick(0, 59)),
                          static_cast<uint16_t>(pick(0, 59)), fraction()};
    }
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

private:
    std::mt19937 rng_;
};

const int32_t kOrders[] = {DATEFMT_MDY, DATEFMT_YMD, DATEFMT_DMY};
const char kSeparators[] = {'-', '/', '.', ' ', ':', 'x', '\x7F', '\x80', '\xFF', '\x01'};

// The formatter's text: what lies before the terminator, which must come
// right after length characters; nothing may be written past the room.
std::string textOf(GuardedBuffer &out, size_t length) {
    EXPECT_TRUE(out.guardIntact());
    EXPECT_EQ(out.chars()[length], '\0');
    return std::string(out.chars(), length);
}

TEST(DatetimeFormat, DatesMatchSnprintf) {
    Generator gen(20240307);
    for (int i = 0; i < 20000; ++i) {
        DateRecord d = gen.date();
        int32_t order = kOrders[i % 3];
        char sep = kSeparators[i % sizeof kSeparators];
        GuardedBuffer out(kDateTextRoom);
        uint32_t reported = 0;
        ASSERT_EQ(formatDate(&d, sizeof d, order, sep, out.chars(), &reported), ST_OK);
        std::string expected = oracleDate(d, order, sep);
        ASSERT_EQ(reported, expected.size() + 1) << expected;
        ASSERT_EQ(textOf(out, expected.size()), expected);
    }
}

TEST(DatetimeFormat, TimesMatchSnprintf) {
    Generator gen(102030);
    for (int i = 0; i < 5000; ++i) {
        TimeRecord t = gen.time();
        GuardedBuffer out(kTimeTextRoom);
        uint32_t reported = 0;
        ASSERT_EQ(formatTime(&t, sizeof t, out.chars(), &reported), ST_OK);
        std::string expected = oracleTime(t);
        ASSERT_EQ(reported, 8u);
        ASSERT_EQ(textOf(out, 8), expected);
    }
}

TEST(DatetimeFormat, TimestampsMatchSnprintf) {
    Generator gen(65535);
    for (int i = 0; i < 30000; ++i) {
        TimestampRecord s{gen.date(), gen.time()};
        int32_t order = kOrders[i % 3];
        char sep = kSeparators[(i / 3) % sizeof kSeparators];
        GuardedBuffer out(kTimestampTextRoom);
        uint32_t reported = 0;
        ASSERT_EQ(formatTimestamp(&s, sizeof s, order, sep, out.chars(), &reported), ST_OK);
        std::string expected = oracleTimestamp(s, order, sep);
        ASSERT_EQ(reported, expected.size()) << expected;
        ASSERT_EQ(textOf(out, expected.size()), expected);
    }
}

// Packed sources hold years up to 8388607 and fractions up to 32767.
TEST(DatetimeFormat, PackedSourcesMatchSnprintf) {
    Generator gen(8388607);
    for (int i = 0; i < 10000; ++i) {
        DateRecord d = gen.date();
        d.year = d.year % kMaxPackedYear + 1;
        TimeRecord t = gen.time();
        t.fraction = static_cast<uint16_t>(t.fraction % (kMaxPackedFraction + 1));
        uint32_t packed[2];
        ASSERT_EQ(base_packDate(&d, &packed[0]), 0);
        ASSERT_EQ(base_packTime(&t, &packed[1]), 0);
        int32_t order = kOrders[i % 3];
        char sep = kSeparators[i % sizeof kSeparators];

        char text[kTimestampTextRoom];
        uint32_t reported = 0;
        ASSERT_EQ(formatDate(&packed[0], 4, order, sep, text, &reported), ST_OK);
        EXPECT_EQ(std::string(text), oracleDate(d, order, sep));
        ASSERT_EQ(formatTime(&packed[1], 4, text, &reported), ST_OK);
        EXPECT_EQ(std::string(text), oracleTime(t));
        ASSERT_EQ(formatTimestamp(packed, 8, order, sep, text, &reported), ST_OK);
        EXPECT_EQ(std::string(text), oracleTimestamp(TimestampRecord{d, t}, order, sep));
    }
}

// The longest texts fill the room each formatter names, and no more.
TEST(DatetimeFormat, LongestTextsFillTheirRoom) {
    TimestampRecord s{{INT32_MAX, 12, 31}, {23, 59, 59, 65535}};
    GuardedBuffer date(kDateTextRoom), stamp(kTimestampTextRoom);
    uint32_t reported = 0;
    ASSERT_EQ(formatDate(&s.date, 8, DATEFMT_DMY, '.', date.chars(), &reported), ST_OK);
    EXPECT_EQ(reported, 17u);
    EXPECT_EQ(textOf(date, 16), "31.12.2147483647");
    ASSERT_EQ(formatTimestamp(&s, 16, DATEFMT_YMD, '-', stamp.chars(), &reported), ST_OK);
    EXPECT_EQ(reported, 31u);
    EXPECT_EQ(textOf(stamp, 31), "2147483647-12-31 23:59:59.65535");
}

// srcLen alone chooses the form: 8 bytes (16 for a timestamp) are the
// unpacked record, any other length the packed value in the first bytes.
// The source bytes below read sensibly both ways: the record's year field is
// the PackedDate of 2024-03-07, and its month and day fields (bytes 4 to 7)
// form the PackedTime 00:00:12 with fraction 5.
TEST(DatetimeFormat, SourceLengthChoosesPackedOrUnpacked) {
    DateRecord when{2024, 3, 7};
    uint32_t packedDate = 0;
    ASSERT_EQ(base_packDate(&when, &packedDate), 0);
    TimestampRecord src{{static_cast<int32_t>(packedDate), 5, 6}, {10, 20, 30, 0}};
    TimeRecord clock{10, 20, 30, 0};

    // Read as packed, the first four bytes of a record are one uint32_t in
    // the machine's byte order: two 16-bit fields side by side.
    auto packedTimeText = [](const void *at, bool withFraction) {
        uint32_t w;
        std::memcpy(&w, at, 4);
        char text[32];
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", w >> 27, w >> 21 & 0x3F, w >> 15 & 0x3F);
        std::string out = text;
        if (withFraction && (w & 0x7FFF) != 0) {
            std::snprintf(text, sizeof text, ".%02u", w & 0x7FFF);
            out += text;
        }
        return out;
    };
    const std::string packedTime = packedTimeText(&clock, false);
    const std::string packedStamp = "2024-03-07 " + packedTimeText(&src.date.month, true);

    struct Case {
        uint32_t srcLen;
        const char *date;
        std::string time;
        std::string timestamp;
    };
    // clang-format off
    const Case cases[] = {
        // srcLen date        time        timestamp
        {0,  "2024-03-07",    packedTime, packedStamp},
        {4,  "2024-03-07",    packedTime, packedStamp},
        {7,  "2024-03-07",    packedTime, packedStamp},
        {8,  "1036391-05-06", "10:20:30", packedStamp},
        {9,  "2024-03-07",    packedTime, packedStamp},
        {15, "2024-03-07",    packedTime, packedStamp},
        {16, "2024-03-07",    packedTime, "1036391-05-06 10:20:30"},
        {17, "2024-03-07",    packedTime, packedStamp},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE("srcLen " + std::to_string(c.srcLen));
        char text[kTimestampTextRoom];
        ASSERT_EQ(formatDate(&src, c.srcLen, DATEFMT_YMD, '-', text, nullptr), ST_OK);
        EXPECT_STREQ(text, c.date);
        ASSERT_EQ(formatTime(&clock, c.srcLen, text, nullptr), ST_OK);
        EXPECT_EQ(text, c.time);
        ASSERT_EQ(formatTimestamp(&src, c.srcLen, DATEFMT_YMD, '-', text, nullptr), ST_OK);
        EXPECT_EQ(text, c.timestamp);
    }
}

// A zero separator ends the text at the first date field; the reported
// length is the shortened text's, and no fraction follows.
TEST(DatetimeFormat, ZeroSeparatorEndsTheText) {
    TimestampRecord s{{2024, 3, 7}, {10, 20, 30, 5}};
    struct Case {
        int32_t order;
        const char *text;
    };
    for (Case c : {Case{DATEFMT_MDY, "03"}, Case{DATEFMT_YMD, "2024"}, Case{DATEFMT_DMY, "07"}}) {
        char text[kTimestampTextRoom];
        uint32_t reported = 0;
        ASSERT_EQ(formatDate(&s.date, 8, c.order, '\0', text, &reported), ST_OK);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(reported, std::strlen(c.text) + 1);
        ASSERT_EQ(formatTimestamp(&s, 16, c.order, '\0', text, &reported), ST_OK);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(reported, std::strlen(c.text));
    }
}

// Field ranges come before the format code (a time has none); on failure
// nothing is written, neither text nor length.
TEST(DatetimeFormat, ChecksFieldsThenFormatAndWritesNothingOnFailure) {
    constexpr int32_t OK = ST_OK, BAD = ST_BAD_DATETIME, ARG = ST_BAD_ARG;
    const DateRecord day{2024, 3, 7};
    const TimeRecord tick{10, 20, 30, 0};
    struct Case {
        TimestampRecord s;
        int32_t order;
        int32_t date, time, stamp;  // status of each formatter
    };
    // clang-format off
    const Case cases[] = {
        // record                       order        date time stamp
        {{{2024, 2, 31}, tick},         DATEFMT_YMD, OK,  OK,  OK},  // the day is not checked against the month
        {{{1, 1, 1}, {0, 0, 0, 65535}}, DATEFMT_MDY, OK,  OK,  OK},
        {{{0, 3, 7}, tick},             DATEFMT_YMD, BAD, OK,  BAD},
        {{{-1, 3, 7}, tick},            DATEFMT_YMD, BAD, OK,  BAD},
        {{{INT32_MIN, 3, 7}, tick},     DATEFMT_YMD, BAD, OK,  BAD},
        {{{2024, 0, 7}, tick},          DATEFMT_YMD, BAD, OK,  BAD},
        {{{2024, 13, 7}, tick},         DATEFMT_YMD, BAD, OK,  BAD},
        {{{2024, 3, 0}, tick},          DATEFMT_YMD, BAD, OK,  BAD},
        {{{2024, 3, 32}, tick},         DATEFMT_YMD, BAD, OK,  BAD},
        {{day, {24, 0, 0, 0}},          DATEFMT_YMD, OK,  BAD, BAD},
        {{day, {0, 60, 0, 0}},          DATEFMT_YMD, OK,  BAD, BAD},
        {{day, {0, 0, 60, 0}},          DATEFMT_YMD, OK,  BAD, BAD},
        {{day, tick},                   0,           ARG, OK,  ARG},
        {{day, tick},                   4,           ARG, OK,  ARG},
        {{day, tick},                   -1,          ARG, OK,  ARG},
        {{{2024, 13, 7}, tick},         0,           BAD, OK,  BAD},
        {{day, {24, 0, 0, 0}},          4,           ARG, BAD, BAD},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(oracleTimestamp(c.s, DATEFMT_YMD, '-') + " order " + std::to_string(c.order));
        GuardedBuffer date(kDateTextRoom), time(kTimeTextRoom), stamp(kTimestampTextRoom);
        uint32_t lengths[3] = {0xDEAD, 0xDEAD, 0xDEAD};
        EXPECT_EQ(formatDate(&c.s.date, 8, c.order, '-', date.chars(), &lengths[0]), c.date);
        EXPECT_EQ(formatTime(&c.s.time, 8, time.chars(), &lengths[1]), c.time);
        EXPECT_EQ(formatTimestamp(&c.s, 16, c.order, '-', stamp.chars(), &lengths[2]), c.stamp);
        const int32_t statuses[3] = {c.date, c.time, c.stamp};
        GuardedBuffer *outs[3] = {&date, &time, &stamp};
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(outs[i]->guardIntact());
            if (statuses[i] == ST_OK) continue;
            EXPECT_EQ(lengths[i], 0xDEADu);
            EXPECT_EQ(outs[i]->bytes(outs[i]->cap()), std::string(outs[i]->cap(), '\xEE'));
        }
    }
}

// Packed values whose fields fall outside the ranges are refused as well.
TEST(DatetimeFormat, PackedFieldsOutOfRange) {
    const uint32_t dates[] = {0, 2024u << 9 | 0u << 5 | 7, 2024u << 9 | 13u << 5 | 7,
                              2024u << 9 | 3u << 5 | 0};
    for (uint32_t packed : dates) {
        char text[kDateTextRoom];
        EXPECT_EQ(formatDate(&packed, 4, DATEFMT_YMD, '-', text, nullptr), ST_BAD_DATETIME) << packed;
    }
    const uint32_t times[] = {24u << 27, 31u << 27, 60u << 21, 63u << 15, 0xFFFFFFFFu};
    for (uint32_t packed : times) {
        char text[kTimeTextRoom];
        EXPECT_EQ(formatTime(&packed, 4, text, nullptr), ST_BAD_DATETIME) << packed;
        const uint32_t stamp[2] = {2024u << 9 | 3u << 5 | 7, packed};
        char stampText[kTimestampTextRoom];
        EXPECT_EQ(formatTimestamp(stamp, 8, DATEFMT_YMD, '-', stampText, nullptr), ST_BAD_DATETIME) << packed;
    }
}

}  // namespace
