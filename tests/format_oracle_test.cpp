// SPDX-License-Identifier: MIT
// Every conversion to text, through both front ends, against the snprintf
// oracles of fuzz/text_oracles.h: integers, booleans, reals and doubles,
// dates, times and timestamps (packed and unpacked, every date format and a
// few separators) and binary values as hexadecimal, into narrow and wide
// text of every room from 0 to a little past the whole text, each an
// exact-size guarded buffer. The sweep runs again in a locale whose decimal
// point is a comma: the texts must not change.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "../fuzz/text_oracles.h"
#include "support/buffers.h"
#include "support/c_library.h"

namespace {

using testutil::GuardedBuffer;

// Builds a list of source values, converts each to text at every small capacity, and compares the
// outcome with an oracle that computes the expected text separately. sources makes the list, sweep
// chooses targets, date formats, capacities and offsets, and checkBothFrontEnds runs one
// combination through sb_zdbcConvert and, from offset 0, through sb_zsqlConvert. A binary record
// points into the bytes string of its own Source, so sweep sets that pointer only once the list is
// complete and no longer moves. The checks stop at the first failing combination.
struct Source {
    ValueRecord record;
    std::string bytes;  // binary values: the bytes the record points at
    std::string name;
};

// A cut text counts as success here: it still reports a length and an offset, which the checks
// below compare, whereas after other statuses those must be untouched.
bool isSuccess(int32_t status) { return status == ST_OK || status == ST_TRUNCATED; }

// Makes a source whose value lies in the record itself. The length tells the date and time layouts
// apart: the packed ones below leave it 0, the unpacked records pass 8 or 16. The raw bytes go
// into the name so that a failure message identifies the exact value, NaN patterns included.
template <typename T>
Source fixed(int32_t type, const T &value, uint32_t length = 0) {
    Source s{testutil::valueRecord(type, value), {}, {}};
    s.record.length = length;
    s.name = "type " + std::to_string(type) + " bytes " + oracle::hexDigits(s.record.data, sizeof value);
    return s;
}

// Day in the low 5 bits, month in the next 4, year from bit 9 up: 2024-03-07 gives 1036288 + 96 +
// 7 = 1036391. Nothing is range checked, which lets the list hold month 13 or day 0 on purpose; a
// value too wide for its field would spill into the next one.
uint32_t packDate(int32_t y, unsigned m, unsigned d) { return static_cast<uint32_t>(y) << 9 | m << 5 | d; }
// Fraction in the low 15 bits, seconds from bit 15, minutes from bit 21, hours from bit 27. Hour
// 24 and minute or second 60 still fit their fields, so invalid times can be packed; a fraction
// may go up to 32767.
uint32_t packTime(unsigned h, unsigned m, unsigned s, unsigned f) { return h << 27 | m << 21 | s << 15 | f; }

std::vector<Source> sources() {
    std::vector<Source> out;
    // The fixed seed gives the same list on every run. The draws are taken in sequence, so adding
    // one changes every random source after it.
    std::mt19937_64 rng(7);
    for (uint8_t b : {0, 1, 2, 9, 10, 99, 100, 200, 255}) out.push_back(fixed(TYPE_BOOLEAN, b));
    for (int8_t v : {-128, -100, -10, -9, -1, 0, 1, 9, 10, 99, 100, 127})
        out.push_back(fixed(TYPE_TINYINT, v));
    for (int16_t v : {-32768, -32767, -10000, -1, 0, 1, 9999, 10000, 32767})
        out.push_back(fixed(TYPE_SMALLINT, v));
    for (int32_t v : {INT32_MIN, INT32_MIN + 1, -1000000000, -1, 0, 1, 999999999, 1000000000, INT32_MAX})
        out.push_back(fixed(TYPE_INTEGER, v));
    for (int64_t v :
         {INT64_MIN, INT64_MIN + 1, int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{INT32_MAX} + 1, INT64_MAX})
        out.push_back(fixed(TYPE_BIGINT, v));
    for (int i = 0; i < 40; ++i) {
        uint64_t r = rng();
        out.push_back(fixed(TYPE_SMALLINT, static_cast<int16_t>(r)));
        out.push_back(fixed(TYPE_INTEGER, static_cast<int32_t>(r)));
        // The signed shift by 0 to 59 bits varies the magnitude; without it nearly all random
        // bigints would have 18 or 19 digits.
        out.push_back(fixed(TYPE_BIGINT, static_cast<int64_t>(r) >> (r % 60)));
    }

    // Many of these sit where a form changes. As a real 12345678.0 has one digit too many for
    // fixed notation, while a double keeps it until 1234567890123456.0; 0.0001 is still fixed and
    // 0.00001 is not. Each is also narrowed to a real, where 5e-324 becomes zero.
    const double specials[] = {0.0,
                               -0.0,
                               1.0,
                               -1.0,
                               0.1,
                               0.5,
                               1.5,
                               -1.5,
                               123.456,
                               12345.6,
                               0.0001,
                               0.00001,
                               1e20,
                               1e-20,
                               1234567.0,
                               12345678.0,
                               123456789012345.0,
                               1234567890123456.0,
                               1e15,
                               1e16,
                               1e300,
                               -1e-300,
                               9.999999e6,
                               9.9999995e6,
                               999999.95,
                               5e-324,
                               2.2250738585072014e-308,
                               1.7976931348623157e308,
                               3.4028234663852886e38,
                               1.17549435e-38,
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(),
                               -std::numeric_limits<double>::quiet_NaN()};
    for (double d : specials) {
        out.push_back(fixed(TYPE_DOUBLE, d));
        out.push_back(fixed(TYPE_REAL, static_cast<float>(d)));
    }
    for (int i = 0; i < 120; ++i) {
        // Raw bits reach every exponent, and NaN patterns too, but seldom a number of ordinary
        // size, hence the scaled values below.
        uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        out.push_back(fixed(i % 2 ? TYPE_FLOAT : TYPE_DOUBLE, d));
        uint32_t fbits = static_cast<uint32_t>(bits >> 17);
        float f;
        std::memcpy(&f, &fbits, sizeof f);
        out.push_back(fixed(TYPE_REAL, f));
        // Values of ordinary size, where the fixed and exponent forms meet.
        double scaled = std::ldexp(static_cast<double>(bits >> 11), -53) *
                        std::pow(10.0, static_cast<int>(bits % 24) - 8);
        // The top 53 bits become a fraction in [0, 1), multiplied by a power of ten from 10^-8 to
        // 10^15.
        out.push_back(fixed(TYPE_DOUBLE, scaled));
        out.push_back(fixed(TYPE_REAL, static_cast<float>(scaled)));
    }

    // Besides valid dates these hold months 0 and 13, day 0 and a word with all bits set. No
    // result is written here, since the oracle decides which are refused.
    for (uint32_t p : {packDate(2024, 3, 7), packDate(1, 1, 1), packDate(5, 12, 31), packDate(12345, 2, 31),
                       packDate(8388607, 9, 9), packDate(0, 1, 1), packDate(2024, 0, 7),
                       packDate(2024, 13, 7), packDate(2024, 3, 0), uint32_t{0xFFFFFFFF}})
        out.push_back(fixed(TYPE_DATE, p));
    // The unpacked form takes a full 32-bit year, so INT32_MAX can be tried, which the 23 bits of
    // a packed year cannot hold.
    out.push_back(fixed(TYPE_DATE, DateRecord{INT32_MAX, 12, 31}, 8));
    out.push_back(fixed(TYPE_DATE, DateRecord{-5, 1, 1}, 8));
    out.push_back(fixed(TYPE_DATE, DateRecord{2024, 3, 32}, 8));
    for (uint32_t p : {packTime(23, 59, 59, 0), packTime(0, 0, 0, 0), packTime(10, 20, 30, 32767),
                       packTime(24, 0, 0, 0), packTime(10, 60, 0, 0), packTime(10, 0, 60, 0)})
        out.push_back(fixed(TYPE_TIME, p));
    out.push_back(fixed(TYPE_TIME, TimeRecord{9, 8, 7, 65535}, 8));
    out.push_back(fixed(TYPE_TIME, TimeRecord{9, 8, 70, 0}, 8));
    for (unsigned fraction : {0u, 5u, 123u, 32767u}) {
        // A packed timestamp is two words, the date first and then the time.
        uint32_t stamp[2] = {packDate(2024, 3, 7), packTime(10, 20, 30, fraction)};
        out.push_back(fixed(TYPE_TIMESTAMP, stamp));
    }
    uint32_t badStamp[2] = {packDate(2024, 3, 7), packTime(25, 0, 0, 0)};
    out.push_back(fixed(TYPE_TIMESTAMP, badStamp));
    out.push_back(fixed(TYPE_TIMESTAMP, TimestampRecord{{123456789, 1, 2}, {3, 4, 5, 65535}}, 16));
    out.push_back(fixed(TYPE_TIMESTAMP, TimestampRecord{{5, 1, 2}, {3, 4, 5, 0}}, 16));
    for (int i = 0; i < 30; ++i) {
        uint64_t r = rng();
        // Each part is reduced to its usual range, but the day goes to 31 in any month, so a date
        // like February 31 can turn up.
        uint32_t stamp[2] = {
            packDate(static_cast<int32_t>(r % 10000), 1 + (r >> 20) % 12, 1 + (r >> 24) % 31),
            packTime((r >> 30) % 24, (r >> 35) % 60, (r >> 41) % 60, (r >> 47) % 1000)};
        out.push_back(fixed(TYPE_DATE, stamp[0]));
        out.push_back(fixed(TYPE_TIME, stamp[1]));
        out.push_back(fixed(TYPE_TIMESTAMP, stamp));
    }

    for (size_t n : {0, 1, 2, 3, 7, 20}) {
        Source s;
        for (size_t i = 0; i < n; ++i) s.bytes += static_cast<char>(rng());
        s.name = "binary " + oracle::hexDigits(reinterpret_cast<const unsigned char *>(s.bytes.data()), n);
        // The record is left unset: moving a Source or growing the vector can move the characters
        // of a short string, and a pointer taken now would go stale.
        out.push_back(std::move(s));
    }
    return out;
}

// Binary sources point at their own bytes, which must not move once the
// record is made.
void pointBinary(Source &s) {
    // The name's prefix is what marks a binary source, because its record has no type until this
    // function has run.
    if (!s.name.starts_with("binary")) return;
    s.record = testutil::pointerRecord(TYPE_VARBINARY, s.bytes.data(), static_cast<uint32_t>(s.bytes.size()));
}

struct Format {
    int32_t code;
    char sep;
};
// Sweep takes entry 1 for sources without a date, so the order matters. The last separator lies
// outside ASCII and is negative where char is signed, which would show if it were widened with its
// sign.
constexpr Format kFormats[] = {{DATEFMT_MDY, '/'}, {DATEFMT_YMD, '-'}, {DATEFMT_DMY, '.'},
                               {0, '-'},           {4, '-'},           {DATEFMT_YMD, '\xE9'}};

// One conversion through sb_zdbcConvert at an offset and, from the start,
// through sb_zsqlConvert, against the oracle.
void checkBothFrontEnds(const Source &s, int32_t target, uint32_t cap, Format f, int32_t offset) {
    SCOPED_TRACE(s.name + " to type " + std::to_string(target) + ", room " + std::to_string(cap) +
                 ", format " + std::to_string(f.code) + ", offset " + std::to_string(offset));
    oracle::Expected e;
    // This assertion, like the others here, leaves only this function, which is why sweep asks
    // HasFailure after its calls.
    ASSERT_TRUE(oracle::expectText(s.record, target, cap, offset, f.code, f.sep, &e));
    {
        GuardedBuffer buffer(cap);
        uint32_t length = 0xDEAD;
        // The call updates the offset in place, so it gets a copy and the original stays for
        // comparison.
        int32_t off = offset;
        int32_t status =
            sb_zdbcConvert(&s.record, target, buffer.data(), cap, &length, &off, f.code, f.sep, nullptr);
        ASSERT_EQ(status, e.status) << "sb_zdbcConvert";
        ASSERT_TRUE(buffer.guardIntact());
        if (e.bytesKnown) {
            EXPECT_EQ(buffer.bytes(e.bytes.size()), e.bytes) << "sb_zdbcConvert";
        }
        if (isSuccess(status)) {
            if (e.outLenKnown) {
                EXPECT_EQ(length, e.outLen) << "sb_zdbcConvert";
            }
            EXPECT_EQ(off, e.offset);
        } else {
            // A failed conversion must leave the caller's length and offset as they were; 0xDEAD
            // was put there to reveal a write.
            EXPECT_EQ(length, 0xDEADu);
            EXPECT_EQ(off, offset);
        }
    }
    // The second front end takes no offset, so it can only be compared from the start.
    if (offset != 0) return;
    GuardedBuffer buffer(cap);
    ValueRecord dst{};
    // Marker values that no success would leave, 9 being neither of the flag's values 0 and 1, so
    // the failure branch can tell an untouched record from a rewritten one.
    dst.type = -7;
    dst.length = 0xDEAD;
    dst.truncated = 9;
    testutil::storePointer(dst, buffer.data());
    int32_t status = sb_zsqlConvert(&dst, &s.record, target, cap, f.code, f.sep, nullptr);
    ASSERT_EQ(status, e.status) << "sb_zsqlConvert";
    ASSERT_TRUE(buffer.guardIntact());
    if (e.bytesKnown) {
        EXPECT_EQ(buffer.bytes(e.bytes.size()), e.bytes) << "sb_zsqlConvert";
    }
    if (isSuccess(status)) {
        EXPECT_EQ(dst.type, target);
        if (e.outLenKnown) {
            EXPECT_EQ(dst.length, e.outLen);
        }
        EXPECT_EQ(dst.truncated, status == ST_TRUNCATED ? 1 : 0);
    } else {
        EXPECT_EQ(dst.type, -7);
        EXPECT_EQ(dst.length, 0xDEADu);
        EXPECT_EQ(dst.truncated, 9);
    }
}

// Every source into every text type, every room up to a little past its
// whole text, every date format for the kinds that take one.
void sweep(size_t everyNth) {
    std::vector<Source> all = sources();
    const int32_t narrowTargets[] = {TYPE_CHAR, TYPE_VARCHAR, TYPE_LONGVARCHAR};
    const int32_t wideTargets[] = {TYPE_WCHAR, TYPE_WVARCHAR, TYPE_LONGWVARCHAR};
    for (size_t i = 0; i < all.size(); i += everyNth) {
        Source &s = all[i];
        // Has to come before the type is read below, since a binary record gets its type here.
        pointBinary(s);
        bool dated = s.record.type == TYPE_DATE || s.record.type == TYPE_TIMESTAMP;
        for (size_t fi = 0; fi < (dated ? std::size(kFormats) : 1); ++fi) {
            Format f = kFormats[dated ? fi : 1];
            for (int wide = 0; wide < 2; ++wide) {
                // The index spreads the three types of each width over the sources instead of
                // trying all of them on each: source 4 goes to TYPE_VARCHAR and TYPE_WVARCHAR.
                int32_t target = (wide ? wideTargets : narrowTargets)[i % 3];
                oracle::Expected whole;
                // Asks the oracle for the text with ample room, to learn its size in bytes.
                // Capacities then run from 0 to 4 bytes beyond it, crossing every cut as well as
                // the exact fit.
                oracle::expectText(s.record, target, 4096, 0, f.code, f.sep, &whole);
                uint32_t top = static_cast<uint32_t>(whole.bytes.size()) + 4;
                for (uint32_t cap = 0; cap <= top; ++cap) {
                    checkBothFrontEnds(s, target, cap, f, 0);
                    if (::testing::Test::HasFailure()) return;
                }
                // Binary values as text go on from where a piece ended.
                if (s.name.starts_with("binary"))
                    for (int32_t offset = 1; offset <= static_cast<int32_t>(s.bytes.size()); ++offset)
                        for (uint32_t cap : {5u, 7u, 12u, 64u}) checkBothFrontEnds(s, target, cap, f, offset);
                // The loop over offsets does not stop by itself, so its failures are caught here.
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
}

TEST(FormatOracle, EveryConversionToText) { sweep(1); }

TEST(FormatOracle, TextDoesNotFollowTheProcessLocale) {
    if (!testutil::kCommaLocaleOracles) GTEST_SKIP() << testutil::kNoCommaLocaleOracles;
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale (scripts/deps.sh makes one)";
    // Takes every third source, a lighter run than the full sweep. A failing comparison makes
    // sweep return normally, so the line below still restores the locale for later tests.
    sweep(3);
    std::setlocale(LC_ALL, "C");
}

}  // namespace
