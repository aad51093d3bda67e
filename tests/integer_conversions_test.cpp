// SPDX-License-Identifier: MIT
// Conversions from the boolean and the integers: text at every capacity
// around its length, wide text, range tests at both ends of every target,
// widening and rounding to floating point.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <random>

#include "convert/number_format.h"
#include "number_cases.h"

using namespace zlv;
using namespace numcases;

namespace {

// T has to be spelled out at each call, because a bare literal such as -128 deduces int and would
// give four bytes where a tinyint source has one. The same helper builds the expected results, so
// source and result widths are both fixed by the template argument.
template <typename T>
std::string src(T value) {
    return bytesOf(value);
}
// Taking a uint8_t instead of a bool keeps bytes such as 200 intact; a C++ bool parameter would
// turn any nonzero value into 1 before the handler saw it.
std::string boolean(uint8_t byte) { return bytesOf(byte); }

// ---- Decimal text -----------------------------------------------------------

// The text of every integer agrees with printf's "%" PRId64, at the powers
// of ten where the digit count changes and on random values of every width.
TEST(IntegerText, MatchesPrintf) {
    // INT64_MIN is listed here because it has no positive counterpart in int64_t, so the value and
    // negation pairs built below can't produce it.
    std::vector<int64_t> values = {0, INT64_MIN, INT64_MAX, INT64_MIN + 1};
    // p is unsigned so that the last step, from 10^18 to 10^19, still fits and ends the loop. The
    // largest value made is 9 * 10^18, just below INT64_MAX (about 9.22 * 10^18), so both the cast
    // and the negation stay in range.
    for (uint64_t p = 1; p <= 1000000000000000000; p *= 10)
        for (uint64_t v : {p - 1, p, p + 1, 9 * p})
            values.insert(values.end(), {static_cast<int64_t>(v), -static_cast<int64_t>(v)});
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 rng(42);
    // The shift by 0 to 63 bits spreads the values over all digit counts; unshifted, nearly all of
    // them would have 18 or 19 digits. Even rounds are negated, so both signs get short and long
    // texts.
    for (int i = 0; i < 100000; ++i)
        values.push_back(static_cast<int64_t>(rng() >> (rng() % 64)) * (i % 2 ? 1 : -1));
    for (int64_t v : values) {
        // The longest text, that of INT64_MIN, has 20 characters. The extra byte in got is for the
        // terminator that the test adds itself.
        char want[32], got[kMaxIntegerText + 1];
        std::snprintf(want, sizeof want, "%" PRId64, v);
        // formatInteger returns the number of characters it wrote, which is also the index where
        // the terminator belongs.
        got[formatInteger(v, got)] = 0;
        // The assertion ends the test at the first mismatch, so a broken formatter doesn't report
        // a hundred thousand values.
        ASSERT_STREQ(got, want);
    }
}

TEST(IntegerText, EachSourceKind) {
    // A row holds the name, handler, source bytes, capacity in bytes, expected status, stored
    // bytes and reported length. Several capacities are an exact fit, with one byte for the
    // terminator: -128 needs 4 + 1 = 5, -32768 needs 7 and the smallest bigint needs 21.
    numcases::checkAll({
        // A boolean byte is an unsigned number, not tested for 0 or 1.
        {"boolean 200", booleanToText, boolean(200), 4, ST_OK, narrow("200"), 3},
        {"boolean 255", booleanToText, boolean(255), 8, ST_OK, narrow("255"), 3},
        {"tinyint -128", tinyintToText, src<int8_t>(-128), 5, ST_OK, narrow("-128"), 4},
        {"tinyint -1", tinyintToText, src<int8_t>(-1), 5, ST_OK, narrow("-1"), 2},
        {"smallint -32768", smallintToText, src<int16_t>(-32768), 7, ST_OK, narrow("-32768"), 6},
        {"smallint 0", smallintToText, src<int16_t>(0), 2, ST_OK, narrow("0"), 1},
        {"integer 2147483647", integerToText, src<int32_t>(INT32_MAX), 16, ST_OK, narrow("2147483647"), 10},
        {"bigint min", bigintToText, src<int64_t>(INT64_MIN), 21, ST_OK, narrow("-9223372036854775808"), 20},
        {"bigint max", bigintToText, src<int64_t>(INT64_MAX), 20, ST_OK, narrow("9223372036854775807"), 19},
        {"bigint -1", bigintToText, src<int64_t>(-1), 64, ST_OK, narrow("-1"), 2},
    });
}

// From no room at all to more than enough: the text is cut to cap - 1
// characters (nothing at cap 0), and the length is handed back only when
// the whole text fitted.
TEST(IntegerText, EveryCapacityAroundTheLength) {
    // Holds only the whole text; the status, stored bytes and length expected at each capacity are
    // worked out from it in the loop.
    struct Source {
        ConvHandler handler;
        std::string value;
        std::string text;
    };
    // The list lives until the loop ends, so the reference stays valid. The texts range from a
    // single character to the 20 of the smallest bigint.
    for (const Source &s :
         {Source{integerToText, src<int32_t>(INT32_MIN), "-2147483648"},
          Source{bigintToText, src<int64_t>(INT64_MIN), "-9223372036854775808"},
          Source{smallintToText, src<int16_t>(0), "0"}, Source{tinyintToText, src<int8_t>(-5), "-5"}}) {
        uint32_t len = static_cast<uint32_t>(s.text.size());
        // For "-5", len is 2 and cap runs from 0 to 4: nothing, an empty text, "-", then "-5"
        // twice, first as an exact fit and then with a byte to spare.
        for (uint32_t cap = 0; cap <= len + 2; ++cap) {
            // Strictly greater, because the terminator takes a byte too: at cap == len the last
            // character is lost.
            bool fits = cap > len;
            // Cap 0 must be tested first. The subtraction is unsigned, so cap - 1 would wrap to
            // 4294967295 and substr would return the whole text.
            std::string stored = cap == 0 ? kNothing : narrow(s.text.substr(0, fits ? len : cap - 1));
            numcases::check({s.text.c_str(), s.handler, s.value, cap, fits ? ST_OK : ST_RIGHT_TRUNC, stored,
                             fits ? len : kNone});
        }
    }
}

// Wide text is storeWideText's: its status, its cut and its outLen (the
// whole wide text's bytes with the terminator).
TEST(IntegerText, WideText) {
    // Capacities and lengths count bytes, two per character. The 11 characters of -2147483648 need
    // 22 bytes plus 2 for the terminator, 24 in all. At 23 and at 22 only ten characters and the
    // terminator fit, since an odd last byte can't hold half a character. With 2 or 3 bytes there
    // is room for the terminator alone, and with 1 not even for that.
    numcases::checkAll({
        {"integer min", integerToWideText, src<int32_t>(INT32_MIN), 24, ST_OK, wide("-2147483648"), 24},
        {"integer min cut", integerToWideText, src<int32_t>(INT32_MIN), 23, ST_RIGHT_TRUNC,
         wide("-214748364"), kNone},
        {"integer min cut", integerToWideText, src<int32_t>(INT32_MIN), 22, ST_RIGHT_TRUNC,
         wide("-214748364"), kNone},
        {"integer min, 2 bytes", integerToWideText, src<int32_t>(INT32_MIN), 2, ST_RIGHT_TRUNC, wide(""),
         kNone},
        {"integer min, 1 byte", integerToWideText, src<int32_t>(INT32_MIN), 1, ST_RIGHT_TRUNC, kNothing,
         kNone},
        {"integer min, no room", integerToWideText, src<int32_t>(INT32_MIN), 0, ST_RIGHT_TRUNC, kNothing,
         kNone},
        {"boolean 200", booleanToWideText, boolean(200), 8, ST_OK, wide("200"), 8},
        {"tinyint -128", tinyintToWideText, src<int8_t>(-128), 10, ST_OK, wide("-128"), 10},
        {"smallint 12345, odd room", smallintToWideText, src<int16_t>(12345), 13, ST_OK, wide("12345"), 12},
        {"bigint min", bigintToWideText, src<int64_t>(INT64_MIN), 42, ST_OK, wide("-9223372036854775808"),
         42},
        {"bigint 7", bigintToWideText, src<int64_t>(7), 3, ST_RIGHT_TRUNC, wide(""), kNone},
    });
}

// ---- Range tests ----------------------------------------------------------------

// Only 0 and 1 become a boolean; the source is read as an unsigned number of
// its own width, so -1 and a value whose low byte is 1 fail.
TEST(IntegerRange, Boolean) {
    const std::string one = bytesOf<uint8_t>(1), zero = bytesOf<uint8_t>(0);
    // The failing values are picked to catch a comparison made after cutting the source down: 257
    // is 0x0101, 65537 is 0x10001 and 2^32+1 has 1 in its low four bytes, so each would pass for
    // 1. In the same way -32768 and the smallest bigint have a low byte of 0 and would pass for
    // false.
    numcases::checkAll({
        {"tinyint 1", tinyintToBoolean, src<int8_t>(1), 1, ST_OK, one, 1},
        {"tinyint 0", tinyintToBoolean, src<int8_t>(0), 1, ST_OK, zero, 1},
        {"tinyint -1", tinyintToBoolean, src<int8_t>(-1), 1, ST_RANGE, kNothing, kNone},
        {"tinyint 2", tinyintToBoolean, src<int8_t>(2), 1, ST_RANGE, kNothing, kNone},
        {"smallint 1", smallintToBoolean, src<int16_t>(1), 1, ST_OK, one, 1},
        {"smallint 257", smallintToBoolean, src<int16_t>(257), 1, ST_RANGE, kNothing, kNone},
        {"smallint -32768", smallintToBoolean, src<int16_t>(-32768), 1, ST_RANGE, kNothing, kNone},
        {"integer 0", integerToBoolean, src<int32_t>(0), 1, ST_OK, zero, 1},
        {"integer 65537", integerToBoolean, src<int32_t>(65537), 1, ST_RANGE, kNothing, kNone},
        {"integer -1", integerToBoolean, src<int32_t>(-1), 1, ST_RANGE, kNothing, kNone},
        {"bigint 1", bigintToBoolean, src<int64_t>(1), 1, ST_OK, one, 1},
        {"bigint 2^32+1", bigintToBoolean, src<int64_t>(0x100000001), 1, ST_RANGE, kNothing, kNone},
        {"bigint min", bigintToBoolean, src<int64_t>(INT64_MIN), 1, ST_RANGE, kNothing, kNone},
    });
}

// Both ends of every narrowing, and values whose low bytes alone would fit.
TEST(IntegerRange, Narrowing) {
    // 256, 65536 and 2^32 are all zero in the bytes the target keeps, and the largest bigint ends
    // in 0xFFFF, which is -1 as a smallint. Only a test of the full source value rejects them. A
    // failing row also expects that no bytes are stored and no length is reported.
    numcases::checkAll({
        {"smallint -128", smallintToTinyint, src<int16_t>(-128), 1, ST_OK, src<int8_t>(-128), 1},
        {"smallint 127", smallintToTinyint, src<int16_t>(127), 1, ST_OK, src<int8_t>(127), 1},
        {"smallint -129", smallintToTinyint, src<int16_t>(-129), 1, ST_RANGE, kNothing, kNone},
        {"smallint 128", smallintToTinyint, src<int16_t>(128), 1, ST_RANGE, kNothing, kNone},
        {"smallint 256", smallintToTinyint, src<int16_t>(256), 1, ST_RANGE, kNothing, kNone},
        {"integer -128", integerToTinyint, src<int32_t>(-128), 1, ST_OK, src<int8_t>(-128), 1},
        {"integer 127", integerToTinyint, src<int32_t>(127), 1, ST_OK, src<int8_t>(127), 1},
        {"integer -129", integerToTinyint, src<int32_t>(-129), 1, ST_RANGE, kNothing, kNone},
        {"integer 128", integerToTinyint, src<int32_t>(128), 1, ST_RANGE, kNothing, kNone},
        {"integer -32768", integerToSmallint, src<int32_t>(-32768), 2, ST_OK, src<int16_t>(-32768), 2},
        {"integer 32767", integerToSmallint, src<int32_t>(32767), 2, ST_OK, src<int16_t>(32767), 2},
        {"integer -32769", integerToSmallint, src<int32_t>(-32769), 2, ST_RANGE, kNothing, kNone},
        {"integer 32768", integerToSmallint, src<int32_t>(32768), 2, ST_RANGE, kNothing, kNone},
        {"integer 65536", integerToSmallint, src<int32_t>(65536), 2, ST_RANGE, kNothing, kNone},
        {"bigint -128", bigintToTinyint, src<int64_t>(-128), 1, ST_OK, src<int8_t>(-128), 1},
        {"bigint 127", bigintToTinyint, src<int64_t>(127), 1, ST_OK, src<int8_t>(127), 1},
        {"bigint -129", bigintToTinyint, src<int64_t>(-129), 1, ST_RANGE, kNothing, kNone},
        {"bigint min", bigintToTinyint, src<int64_t>(INT64_MIN), 1, ST_RANGE, kNothing, kNone},
        {"bigint -32768", bigintToSmallint, src<int64_t>(-32768), 2, ST_OK, src<int16_t>(-32768), 2},
        {"bigint 32767", bigintToSmallint, src<int64_t>(32767), 2, ST_OK, src<int16_t>(32767), 2},
        {"bigint 32768", bigintToSmallint, src<int64_t>(32768), 2, ST_RANGE, kNothing, kNone},
        {"bigint max", bigintToSmallint, src<int64_t>(INT64_MAX), 2, ST_RANGE, kNothing, kNone},
        {"bigint -2^31", bigintToInteger, src<int64_t>(INT32_MIN), 4, ST_OK, src<int32_t>(INT32_MIN), 4},
        {"bigint 2^31-1", bigintToInteger, src<int64_t>(INT32_MAX), 4, ST_OK, src<int32_t>(INT32_MAX), 4},
        {"bigint 2^31", bigintToInteger, src<int64_t>(2147483648), 4, ST_RANGE, kNothing, kNone},
        {"bigint -2^31-1", bigintToInteger, src<int64_t>(-2147483649), 4, ST_RANGE, kNothing, kNone},
        {"bigint 2^32", bigintToInteger, src<int64_t>(0x100000000), 4, ST_RANGE, kNothing, kNone},
    });
}

// ---- Widening and floating point --------------------------------------------------

TEST(IntegerWidening, SignAndZeroExtension) {
    // The values show the wrong extension at once: 200 is 0xC8 and would become -56 if
    // sign-extended, while a tinyint -1 is 0xFF and would become 255 if zero-extended. The
    // floating point results here are exact, since a float holds 24 significant bits and a double
    // 53.
    numcases::checkAll({
        // The boolean byte is zero-extended: 200 stays 200.
        {"boolean 200", booleanToSmallint, boolean(200), 2, ST_OK, src<int16_t>(200), 2},
        {"boolean 200", booleanToInteger, boolean(200), 4, ST_OK, src<int32_t>(200), 4},
        {"boolean 200", booleanToBigint, boolean(200), 8, ST_OK, src<int64_t>(200), 8},
        {"boolean 200", booleanToReal, boolean(200), 4, ST_OK, src<float>(200), 4},
        {"boolean 200", booleanToDouble, boolean(200), 8, ST_OK, src<double>(200), 8},
        {"tinyint -1", tinyintToSmallint, src<int8_t>(-1), 2, ST_OK, src<int16_t>(-1), 2},
        {"tinyint -128", tinyintToInteger, src<int8_t>(-128), 4, ST_OK, src<int32_t>(-128), 4},
        {"tinyint -1", tinyintToBigint, src<int8_t>(-1), 8, ST_OK, src<int64_t>(-1), 8},
        {"tinyint -128", tinyintToReal, src<int8_t>(-128), 4, ST_OK, src<float>(-128), 4},
        {"tinyint 127", tinyintToDouble, src<int8_t>(127), 8, ST_OK, src<double>(127), 8},
        {"smallint -32768", smallintToInteger, src<int16_t>(-32768), 4, ST_OK, src<int32_t>(-32768), 4},
        {"smallint -2", smallintToBigint, src<int16_t>(-2), 8, ST_OK, src<int64_t>(-2), 8},
        {"smallint -32768", smallintToReal, src<int16_t>(-32768), 4, ST_OK, src<float>(-32768), 4},
        {"smallint 32767", smallintToDouble, src<int16_t>(32767), 8, ST_OK, src<double>(32767), 8},
        {"integer min", integerToBigint, src<int32_t>(INT32_MIN), 8, ST_OK, src<int64_t>(INT32_MIN), 8},
        {"integer min", integerToDouble, src<int32_t>(INT32_MIN), 8, ST_OK, src<double>(-2147483648.0), 8},
    });
}

// Integer to real and bigint to real or double round to nearest, ties to
// even.
TEST(IntegerWidening, RoundingToFloatingPoint) {
    // 2^24+1 lies midway between the floats 16777216 and 16777218 and goes down to the even
    // significand; 2^24+3 lies midway between 16777218 and 16777220 and goes up. Both are needed,
    // because truncation would get the first right and the second wrong. 2^53+1 and 2^53+3 do the
    // same for double. The largest integers round up to 2^31 and 2^63, which lie outside their
    // source types.
    numcases::checkAll({
        {"2^24+1", integerToReal, src<int32_t>(16777217), 4, ST_OK, src<float>(16777216.0f), 4},
        {"2^24+3", integerToReal, src<int32_t>(16777219), 4, ST_OK, src<float>(16777220.0f), 4},
        {"2^31-1", integerToReal, src<int32_t>(INT32_MAX), 4, ST_OK, src<float>(2147483648.0f), 4},
        {"-2^24-1", integerToReal, src<int32_t>(-16777217), 4, ST_OK, src<float>(-16777216.0f), 4},
        {"2^24+1", bigintToReal, src<int64_t>(16777217), 4, ST_OK, src<float>(16777216.0f), 4},
        {"2^63-1", bigintToReal, src<int64_t>(INT64_MAX), 4, ST_OK, src<float>(0x1p63f), 4},
        {"2^53+1", bigintToDouble, src<int64_t>(9007199254740993), 8, ST_OK, src<double>(0x1p53), 8},
        {"2^53+3", bigintToDouble, src<int64_t>(9007199254740995), 8, ST_OK, src<double>(0x1p53 + 4), 8},
        {"-2^53-1", bigintToDouble, src<int64_t>(-9007199254740993), 8, ST_OK, src<double>(-0x1p53), 8},
        {"2^63-1", bigintToDouble, src<int64_t>(INT64_MAX), 8, ST_OK, src<double>(0x1p63), 8},
        {"min", bigintToDouble, src<int64_t>(INT64_MIN), 8, ST_OK, src<double>(-0x1p63), 8},
    });
}

// ---- Through the front ends ---------------------------------------------------------

// The text handlers ignore the offset: the same bigint read twice with the
// returned offset gives the whole text both times.
TEST(IntegerFrontEnds, PiecewiseReadGivesTheWholeTextEachTime) {
    ValueRecord record = testutil::valueRecord<int64_t>(TYPE_BIGINT, -1234567890123);
    // Declared outside the loop so that the second call receives whatever the first one left in
    // it.
    int32_t offset = 0;
    for (int call = 0; call < 2; ++call) {
        // Text and length are fresh in each round, so the second call can't pass on results left
        // by the first.
        char text[32];
        uint32_t length = 0;
        ASSERT_EQ(sb_zdbcConvert(&record, TYPE_CHAR, text, sizeof text, &length, &offset, 2, '-', nullptr),
                  ST_OK);
        EXPECT_STREQ(text, "-1234567890123");
        // The minus sign and 13 digits, without the terminator.
        EXPECT_EQ(length, 14u);
        // A handler that counted the 14 characters as consumed would leave a nonzero offset here.
        EXPECT_EQ(offset, 0);
    }
}

TEST(IntegerFrontEnds, RecordsAndRangeFailures) {
    // Text into a record: the length is the text's, terminator not counted.
    char text[8] = {};
    // The record starts with length 0 and the room is passed to the call instead, as sizeof text.
    // The text needs 7 of the 8 bytes.
    ValueRecord dst = testutil::pointerRecord(TYPE_VARCHAR, text, 0);
    ValueRecord src = testutil::valueRecord<int16_t>(TYPE_SMALLINT, -32768);
    // The destination comes first here and the source second, whereas sb_zdbcConvert takes the
    // source record as its first argument.
    ASSERT_EQ(sb_zsqlConvert(&dst, &src, TYPE_VARCHAR, sizeof text, 2, '-', nullptr), ST_OK);
    EXPECT_STREQ(text, "-32768");
    EXPECT_EQ(dst.length, 6u);
    EXPECT_EQ(dst.truncated, 0);

    // A range failure leaves the destination record as it was.
    ValueRecord tiny{};
    // The type and the length of 99 are markers that differ from what a conversion to integer
    // would set, so a record touched before the range test shows up below.
    tiny.type = TYPE_CHAR;
    tiny.length = 99;
    // 2^31, one more than the largest integer.
    ValueRecord big = testutil::valueRecord<int64_t>(TYPE_BIGINT, 2147483648);
    EXPECT_EQ(sb_zsqlConvert(&tiny, &big, TYPE_INTEGER, 16, 2, '-', nullptr), ST_RANGE);
    EXPECT_EQ(tiny.type, TYPE_CHAR);
    EXPECT_EQ(tiny.length, 99u);

    // A boolean byte of 200 goes to a tinyint unchanged (the raw copy).
    ValueRecord boolean = testutil::valueRecord<uint8_t>(TYPE_BOOLEAN, 200);
    // Zeroed first, so the 200 found in its data can only come from the conversion.
    ValueRecord out{};
    ASSERT_EQ(sb_zsqlConvert(&out, &boolean, TYPE_TINYINT, 16, 2, '-', nullptr), ST_OK);
    // The cast makes the comparison one of unsigned bytes; as a signed byte the same bits, 0xC8,
    // read as -56. A range test would have refused 200, which is above the tinyint maximum of 127.
    EXPECT_EQ(static_cast<uint8_t>(out.data[0]), 200);
}

}  // namespace
