// SPDX-License-Identifier: MIT
// Narrow text to dates, times and timestamps: the room chooses the unpacked
// record or the packed form; a time the packed form cannot hold is refused
// there and kept whole in the record.
#include <gtest/gtest.h>

#include "support/text_conversions.h"

using texttest::Call;

namespace {

// The object representation in the machine's own byte order, so expected bytes match what a
// conversion stores on either endianness. Padding inside T would be compared too.
template <typename T>
std::string bytesOf(const T &value) {
    return std::string(reinterpret_cast<const char *>(&value), sizeof value);
}

// Day takes the low 5 bits, month the next 4, year the rest: 2024-03-07 gives 1036288 + 96 + 7 =
// 1036391. The fields are joined by OR without masking, so a value too wide for its field would
// spill into the next one.
uint32_t packDate(int32_t year, uint32_t month, uint32_t day) {
    return static_cast<uint32_t>(year) << 9 | month << 5 | day;
}
// The fraction has 15 bits, so 32767 is the largest that fits. With 32768 its top bit would land
// on the lowest bit of the second and turn 10:20:30 into 10:20:31, which is why the table expects
// a refusal there.
uint32_t packTime(uint32_t hour, uint32_t minute, uint32_t second, uint32_t fraction) {
    return hour << 27 | minute << 21 | second << 15 | fraction;
}

// Offset 0 is the value convertInto passes in by default, so a fixed-size result must leave it at
// that.
Call stored(const std::string &bytes) { return {ST_OK, bytes, static_cast<uint32_t>(bytes.size()), 0}; }
// Matches what convertFixed reports on a failure: no bytes kept, the length still at its preset
// marker, and the offset replaced by -1.
Call failed(int32_t status) { return {status, "", texttest::kNoLength, -1}; }

struct DatetimeCase {
    const char *text;
    int32_t target;
    // Passed as dstCap, where it selects the form and does not limit the bytes: cap 0 still
    // expects a 4-byte date, and cap 4 an 8-byte timestamp. The real destination is always 16
    // bytes.
    uint32_t cap;
    Call expected;
};

const DateRecord kDate{2024, 3, 7};
const TimeRecord kTime{10, 20, 30, 0};
// Date word first, then time word. The fraction holds the digits read as an integer, not scaled:
// ".5" gives 5 and ".25" gives 25.
const uint32_t kStampPacked[2] = {packDate(2024, 3, 7), packTime(10, 20, 30, 5)};
const TimestampRecord kStamp{{2024, 3, 7}, {10, 20, 30, 5}};

// These rows are built at run time from the constants above, which must therefore stay defined
// before them. The day is checked against 31 whatever the month, so 2021-02-31 is stored while
// 2024-03-32 is refused.
const DatetimeCase kCases[] = {
    // Dates: the record at exactly 8 bytes of room, else packed.
    {"2024-03-07", TYPE_DATE, 8, stored(bytesOf(kDate))},
    {"2024-03-07", TYPE_DATE, 4, stored(bytesOf(packDate(2024, 3, 7)))},
    {"2024-03-07", TYPE_DATE, 16, stored(bytesOf(packDate(2024, 3, 7)))},
    {"2024-03-07", TYPE_DATE, 0, stored(bytesOf(packDate(2024, 3, 7)))},
    {"date '2024-3-7'", TYPE_DATE, 8, stored(bytesOf(kDate))},
    {"DATE '2024-03-07'", TYPE_DATE, 4, stored(bytesOf(packDate(2024, 3, 7)))},
    {"2024-03-07xyz", TYPE_DATE, 4, stored(bytesOf(packDate(2024, 3, 7)))},
    {"9999-12-31", TYPE_DATE, 4, stored(bytesOf(packDate(9999, 12, 31)))},
    {"2021-02-31", TYPE_DATE, 4, stored(bytesOf(packDate(2021, 2, 31)))},
    {"0001-01-01", TYPE_DATE, 4, stored(bytesOf(packDate(1, 1, 1)))},
    {"2024-13-01", TYPE_DATE, 4, failed(ST_BAD_DATETIME)},
    {"0000-01-01", TYPE_DATE, 8, failed(ST_BAD_DATETIME)},
    {"2024/03/07", TYPE_DATE, 4, failed(ST_SYNTAX)},
    {"", TYPE_DATE, 4, failed(ST_SYNTAX)},
    // Times.
    {"10:20:30", TYPE_TIME, 8, stored(bytesOf(kTime))},
    {"10:20:30", TYPE_TIME, 4, stored(bytesOf(packTime(10, 20, 30, 0)))},
    {"10:20:30", TYPE_TIME, 16, stored(bytesOf(packTime(10, 20, 30, 0)))},
    {"time '23:59:59.25'", TYPE_TIME, 4, stored(bytesOf(packTime(23, 59, 59, 25)))},
    {"10:20:30.32767", TYPE_TIME, 4, stored(bytesOf(packTime(10, 20, 30, 32767)))},
    {"10:20:30.32768", TYPE_TIME, 4, failed(ST_BAD_DATETIME)},  // no packed form
    {"10:20:30.32768", TYPE_TIME, 8, stored(bytesOf(TimeRecord{10, 20, 30, 32768}))},
    {"10:20:30.65535", TYPE_TIME, 8, stored(bytesOf(TimeRecord{10, 20, 30, 65535}))},
    {"10:20:30.123456", TYPE_TIME, 4, failed(ST_BAD_DATETIME)},  // 123456 mod 65536 = 57920
    {"10:20:30.123456", TYPE_TIME, 8, stored(bytesOf(TimeRecord{10, 20, 30, 57920}))},
    {"10:20:60", TYPE_TIME, 8, failed(ST_BAD_DATETIME)},
    {"24:00:00", TYPE_TIME, 4, failed(ST_BAD_DATETIME)},
    {"10:20 ", TYPE_TIME, 4, failed(ST_SYNTAX)},
    {"10:20\x01", TYPE_TIME, 4, failed(ST_SYNTAX)},  // a control byte is no end of text
    // Timestamps: the record at exactly 16 bytes, else the packed pair.
    {"2024-03-07 10:20:30.5", TYPE_TIMESTAMP, 16, stored(bytesOf(kStamp))},
    {"2024-03-07 10:20:30.5", TYPE_TIMESTAMP, 8, stored(bytesOf(kStampPacked))},
    {"2024-03-07 10:20:30.5", TYPE_TIMESTAMP, 4, stored(bytesOf(kStampPacked))},
    {"'2024-03-07' '10:20:30.5'", TYPE_TIMESTAMP, 8, stored(bytesOf(kStampPacked))},
    {"2024-03-07 10:20:30.40000", TYPE_TIMESTAMP, 8, failed(ST_BAD_DATETIME)},
    {"2024-03-07 10:20:30.40000", TYPE_TIMESTAMP, 16,
     stored(bytesOf(TimestampRecord{{2024, 3, 7}, {10, 20, 30, 40000}}))},
    {"2024-03-07", TYPE_TIMESTAMP, 8, failed(ST_SYNTAX)},
    {"2024-03-07T10:20:30", TYPE_TIMESTAMP, 8, failed(ST_SYNTAX)},
    {"2024-03-32 10:20:30", TYPE_TIMESTAMP, 16, failed(ST_BAD_DATETIME)},
};

TEST(TextToDatetime, Table) {
    for (const DatetimeCase &c : kCases) {
        SCOPED_TRACE(std::string(c.text) + " to type " + std::to_string(c.target) + " cap " +
                     std::to_string(c.cap));
        EXPECT_EQ(texttest::convertFixed(testutil::textRecord(c.text), c.target, c.cap), c.expected);
    }
}

// Through the record front end a date keeps length 0 whichever form it
// took, and a refused time leaves the record as it was.
TEST(TextToDatetime, RecordFrontEnd) {
    std::string text = "2024-03-07";
    ValueRecord src = testutil::textRecord(text);
    ValueRecord dst{};
    // Room 8 asks for the unpacked date, which is why the data is compared with kDate below.
    ASSERT_EQ(sb_zsqlConvert(&dst, &src, TYPE_DATE, 8, 2, '-', nullptr), ST_OK);
    EXPECT_EQ(dst.type, TYPE_DATE);
    EXPECT_EQ(dst.length, 0u);
    EXPECT_EQ(std::memcmp(dst.data, &kDate, sizeof kDate), 0);

    // 50000 exceeds the packed limit of 32767, and the room of 4 passed below asks for the packed
    // form.
    std::string late = "10:20:30.50000";
    ValueRecord lateSrc = testutil::textRecord(late);
    // Type, length and data all get values the conversion would not leave behind, so even a
    // partial store shows up in the comparison of the whole record.
    ValueRecord before{};
    before.type = TYPE_INTEGER;
    before.length = 77;
    std::memset(before.data, 0x5A, sizeof before.data);
    ValueRecord after = before;
    EXPECT_EQ(sb_zsqlConvert(&after, &lateSrc, TYPE_TIME, 4, 2, '-', nullptr), ST_BAD_DATETIME);
    EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0);
}

}  // namespace
