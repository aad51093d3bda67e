// SPDX-License-Identifier: MIT
// Conversions from floating point: text and its cuts through the handlers,
// wide text through the scratch block, the floor windows of the integer
// targets at their exact bounds, NaN and infinities, double to real, and
// numbers written under a locale whose decimal point is a comma.
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>

#include "convert/number_format.h"
#include "number_cases.h"
#include "support/c_library.h"
#include "support/test_platform.h"

using namespace zlv;
using namespace numcases;

namespace {

// Runs the floating point conversion handlers over tables of cases and compares what they store
// and report. A row gives a label, a handler, the source value as raw bytes, the destination
// capacity, and the expected status, stored bytes and length; numcases::check runs one row and
// checkAll a whole table. Rows that fail still say what was stored, since a cut text leaves its
// prefix behind while a range failure writes nothing. The wide text tests also watch the
// allocation counters of testplat, which have to be reset before each measurement. Two tests leave
// the tables: one fills a ConvContext by hand, the other goes through sb_zsqlConvert.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The parameter type fixes the source's width: real hands bytesOf a float and dbl a double, so
// dbl(FLT_MAX) widens the value before taking its bytes. A row must pair each handler with the
// helper of its own source type.
std::string real(float value) { return bytesOf(value); }
std::string dbl(double value) { return bytesOf(value); }

// ---- Text ---------------------------------------------------------------------

TEST(FloatingText, FitRules) {
    // The capacity counts the terminator. 123.456 in 4 bytes keeps "123": the whole part is
    // complete, so only fraction digits go and the status is ST_TRUNCATED with the full length 7.
    // 12345.6 in 5 bytes has room for four of its five whole digits, which would read as another
    // number, so it fails with ST_RIGHT_TRUNC and no length, though "1234" is stored. Exponent
    // text has no harmless cut: losing the last digit of "1E+20" changes the magnitude.
    numcases::checkAll({
        // Only fraction digits lost: a success.
        {"123.456", doubleToText, dbl(123.456), 4, ST_TRUNCATED, narrow("123"), 7},
        {"123.456", doubleToText, dbl(123.456), 8, ST_OK, narrow("123.456"), 7},
        // Whole digits lost, the sign counting among them.
        {"12345.6", doubleToText, dbl(12345.6), 5, ST_RIGHT_TRUNC, narrow("1234"), kNone},
        {"-1.5", doubleToText, dbl(-1.5), 2, ST_RIGHT_TRUNC, narrow("-"), kNone},
        {"-1.5", doubleToText, dbl(-1.5), 3, ST_TRUNCATED, narrow("-1"), 4},
        // Exponent text is whole or fails.
        {"double 1e20", doubleToText, dbl(1e20), 7, ST_OK, narrow("1E+020"), 6},
        {"real 1e20", realToText, real(1e20f), 6, ST_OK, narrow("1E+20"), 5},
        {"real 1e20", realToText, real(1e20f), 5, ST_RIGHT_TRUNC, narrow("1E+2"), kNone},
        {"real 1.5e-5", realToText, real(1.5e-5f), 64, ST_OK, narrow("1.5E-05"), 7},
        // Where the notation changes.
        {"real 12345678", realToText, real(12345678.0f), 13, ST_OK, narrow("1.234568E+07"), 12},
        {"real 1234567", realToText, real(1234567.0f), 8, ST_OK, narrow("1234567"), 7},
        {"real 0.0001", realToText, real(0.0001f), 7, ST_OK, narrow("0.0001"), 6},
        {"real 0.00001", realToText, real(0.00001f), 6, ST_OK, narrow("1E-05"), 5},
        {"double 0.00001", doubleToText, dbl(0.00001), 7, ST_OK, narrow("1E-005"), 6},
        {"double 1e-300", doubleToText, dbl(1e-300), 7, ST_OK, narrow("1E-300"), 6},
        {"double 2^53", doubleToText, dbl(0x1p53), 32, ST_OK, narrow("9.00719925474099E+015"), 21},
        {"double 1/3", doubleToText, dbl(1.0 / 3), 32, ST_OK, narrow("0.333333333333333"), 17},
        // Zeros, infinities and NaN: the words are whole numbers for the
        // fit rules.
        {"-0", doubleToText, dbl(-0.0), 3, ST_OK, narrow("-0"), 2},
        {"inf", doubleToText, dbl(kInf), 4, ST_OK, narrow("INF"), 3},
        {"-inf", realToText, real(-HUGE_VALF), 4, ST_RIGHT_TRUNC, narrow("-IN"), kNone},
        {"nan", doubleToText, dbl(kNaN), 8, ST_OK, narrow("NAN"), 3},
        {"-nan", realToText, real(-std::numeric_limits<float>::quiet_NaN()), 8, ST_OK, narrow("-NAN"), 4},
        {"nothing", doubleToText, dbl(1.0), 0, ST_RIGHT_TRUNC, kNothing, kNone},
    });
}

// Walks "-123.456", 8 characters of which 4 are the sign and whole digits, through each capacity
// from 0 to 10. Capacity 5 is the first that holds "-123" and a terminator, so failure turns into
// ST_TRUNCATED there; capacity 9 is the first that holds everything.
TEST(FloatingText, EveryCapacityAroundTheLength) {
    // What one capacity should give. The length is not a field because it follows from the status:
    // none on ST_RIGHT_TRUNC, otherwise the full 8, however much was cut.
    struct Step {
        uint32_t cap;
        int32_t status;
        std::string stored;
    };
    // Capacities 0 and 1 both fail but differ in what they store: at 0 no byte may be touched, at
    // 1 the single byte takes the terminator.
    for (const Step &s : {Step{0, ST_RIGHT_TRUNC, kNothing}, Step{1, ST_RIGHT_TRUNC, narrow("")},
                          Step{2, ST_RIGHT_TRUNC, narrow("-")}, Step{3, ST_RIGHT_TRUNC, narrow("-1")},
                          Step{4, ST_RIGHT_TRUNC, narrow("-12")}, Step{5, ST_TRUNCATED, narrow("-123")},
                          Step{6, ST_TRUNCATED, narrow("-123.")}, Step{7, ST_TRUNCATED, narrow("-123.4")},
                          Step{8, ST_TRUNCATED, narrow("-123.45")}, Step{9, ST_OK, narrow("-123.456")},
                          Step{10, ST_OK, narrow("-123.456")}})
        numcases::check({"-123.456", doubleToText, dbl(-123.456), s.cap, s.status, s.stored,
                         s.status == ST_RIGHT_TRUNC ? kNone : 8});
}

// ---- Wide text ------------------------------------------------------------------

// The formatter works in dstCap / 2 bytes, so the wide text always fits;
// outLen is the wide text's bytes with the terminator and the status is the
// formatter's. The scratch block is always given back.
TEST(FloatingWideText, ScratchBlock) {
    // An odd capacity wastes its last byte: 8 and 9 both give the formatter 4 bytes, hence "123"
    // and a terminator, which widen to 4 units of 2 bytes, length 8. At 15 it gets 7 bytes, so
    // "123.45" comes out as 14; 16 is the first capacity that holds the whole text. Unlike the
    // narrow rows, the length here describes the text actually stored, not the uncut one.
    const std::vector<Case> cases = {
        {"123.456", doubleToWideText, dbl(123.456), 8, ST_TRUNCATED, wide("123"), 8},
        {"123.456", doubleToWideText, dbl(123.456), 9, ST_TRUNCATED, wide("123"), 8},
        {"123.456", doubleToWideText, dbl(123.456), 15, ST_TRUNCATED, wide("123.45"), 14},
        {"123.456", doubleToWideText, dbl(123.456), 16, ST_OK, wide("123.456"), 16},
        {"12345.6", doubleToWideText, dbl(12345.6), 8, ST_RIGHT_TRUNC, wide("123"), kNone},
        {"double 1e20", doubleToWideText, dbl(1e20), 14, ST_OK, wide("1E+020"), 14},
        {"real 1e20", realToWideText, real(1e20f), 10, ST_RIGHT_TRUNC, wide("1E+2"), kNone},
        {"real 1e20", realToWideText, real(1e20f), 12, ST_OK, wide("1E+20"), 12},
        {"real 0.25", realToWideText, real(0.25f), 2, ST_RIGHT_TRUNC, wide(""), kNone},
    };
    for (const Case &c : cases) {
        // Resetting for each row makes the count of one allocation belong to that row alone. The
        // live count is read after the reset and before the conversion, so an equal count
        // afterwards shows the block was returned, on the failing rows as well.
        testplat::reset();
        long live = testplat::liveBlocks();
        numcases::check(c);
        EXPECT_EQ(testplat::allocationCount(), 1);
        EXPECT_EQ(testplat::liveBlocks(), live);
    }
}

// Below 2 bytes there is no room for a terminator: nothing is written and
// nothing allocated, and the conversion fails.
TEST(FloatingWideText, NoRoomForATerminator) {
    // One reset covers all three rows, so the final count of zero holds for them together: the
    // capacity has to be tested before the scratch block is requested.
    testplat::reset();
    numcases::checkAll({
        {"123.456", doubleToWideText, dbl(123.456), 1, ST_RIGHT_TRUNC, kNothing, kNone},
        {"123.456", doubleToWideText, dbl(123.456), 0, ST_RIGHT_TRUNC, kNothing, kNone},
        {"real 1e20", realToWideText, real(1e20f), 1, ST_RIGHT_TRUNC, kNothing, kNone},
    });
    EXPECT_EQ(testplat::allocationCount(), 0);
}

// Without a scratch block: ST_NO_MEMORY, nothing written or handed back, no
// block kept.
TEST(FloatingWideText, NoMemory) {
    // The source has to match the handler's width, hence the choice between real and dbl. The
    // capacity of 32 is ample for "1.5", which takes 8 bytes as wide text, so lack of room cannot
    // be what makes the conversion fail.
    for (ConvHandler handler : {realToWideText, doubleToWideText}) {
        testplat::reset();
        long live = testplat::liveBlocks();
        // The failure is set up after the reset and right before the conversion. A wide conversion
        // makes a single allocation, as ScratchBlock checks, so failing the first one is enough.
        testplat::failAllocation(1);
        numcases::check({"failing heap", handler, handler == realToWideText ? real(1.5f) : dbl(1.5), 32,
                         ST_NO_MEMORY, kNothing, kNone});
        EXPECT_EQ(testplat::liveBlocks(), live);
    }
    // The loop resets before each handler but not after the last, so this keeps the failing heap
    // setup from reaching later tests.
    testplat::reset();
}

// ---- Integer targets --------------------------------------------------------------

const std::string kFalse = bytesOf<uint8_t>(0), kTrue = bytesOf<uint8_t>(1);

// The window applies to floor(x): a positive fraction above the upper bound
// still truncates into range, a negative value below the lower bound fails.
TEST(FloatingToInteger, WindowsAtTheirBounds) {
    // The floor decides whether a value is accepted, not the truncated result. 127.9 floors to 127
    // and passes; -128.5 floors to -129 and fails, although truncation would give a valid -128. In
    // the same way -0.5 and even -1e-300 floor to -1 and fail as booleans, while -0.0 passes. Just
    // below 2^63 doubles are 1024 apart and floats 2^39 apart, so the largest accepted values are
    // 2^63 - 1024 and 2^63 - 2^39, written here as INT64_MAX minus one less than the spacing.
    numcases::checkAll({
        {"real 1.99", realToBoolean, real(1.99f), 1, ST_OK, kTrue, 1},
        {"real -0.0", realToBoolean, real(-0.0f), 1, ST_OK, kFalse, 1},
        {"real -0.5", realToBoolean, real(-0.5f), 1, ST_RANGE, kNothing, kNone},
        {"real 2.0", realToBoolean, real(2.0f), 1, ST_RANGE, kNothing, kNone},
        {"double 0.5", doubleToBoolean, dbl(0.5), 1, ST_OK, kFalse, 1},
        {"double 1.999", doubleToBoolean, dbl(1.999), 1, ST_OK, kTrue, 1},
        {"double -1e-300", doubleToBoolean, dbl(-1e-300), 1, ST_RANGE, kNothing, kNone},

        {"double 127.9", doubleToTinyint, dbl(127.9), 1, ST_OK, bytesOf<int8_t>(127), 1},
        {"double -128.0", doubleToTinyint, dbl(-128.0), 1, ST_OK, bytesOf<int8_t>(-128), 1},
        {"double -128.5", doubleToTinyint, dbl(-128.5), 1, ST_RANGE, kNothing, kNone},
        {"double 128.0", doubleToTinyint, dbl(128.0), 1, ST_RANGE, kNothing, kNone},
        {"real -127.5", realToTinyint, real(-127.5f), 1, ST_OK, bytesOf<int8_t>(-127), 1},
        {"real 127.9", realToTinyint, real(127.9f), 1, ST_OK, bytesOf<int8_t>(127), 1},
        {"real -128.5", realToTinyint, real(-128.5f), 1, ST_RANGE, kNothing, kNone},

        {"double 32767.99", doubleToSmallint, dbl(32767.99), 2, ST_OK, bytesOf<int16_t>(32767), 2},
        {"double -32768.0", doubleToSmallint, dbl(-32768.0), 2, ST_OK, bytesOf<int16_t>(-32768), 2},
        {"double -32768.01", doubleToSmallint, dbl(-32768.01), 2, ST_RANGE, kNothing, kNone},
        {"real 32768.0", realToSmallint, real(32768.0f), 2, ST_RANGE, kNothing, kNone},
        {"real -32768.0", realToSmallint, real(-32768.0f), 2, ST_OK, bytesOf<int16_t>(-32768), 2},

        {"double 2147483647.9", doubleToInteger, dbl(2147483647.9), 4, ST_OK, bytesOf<int32_t>(INT32_MAX), 4},
        {"double 2147483648.0", doubleToInteger, dbl(2147483648.0), 4, ST_RANGE, kNothing, kNone},
        {"double -2147483648.0", doubleToInteger, dbl(-2147483648.0), 4, ST_OK, bytesOf<int32_t>(INT32_MIN),
         4},
        {"double -2147483648.5", doubleToInteger, dbl(-2147483648.5), 4, ST_RANGE, kNothing, kNone},
        {"double -2.5", doubleToInteger, dbl(-2.5), 4, ST_OK, bytesOf<int32_t>(-2), 4},
        {"real 2^31", realToInteger, real(0x1p31f), 4, ST_RANGE, kNothing, kNone},
        {"real -2^31", realToInteger, real(-0x1p31f), 4, ST_OK, bytesOf<int32_t>(INT32_MIN), 4},

        // 9223372036854775807.0 is the same double as 2^63.
        {"double 2^63", doubleToBigint, dbl(9223372036854775807.0), 8, ST_RANGE, kNothing, kNone},
        {"real 2^63", realToBigint, real(0x1p63f), 8, ST_RANGE, kNothing, kNone},
        {"double -2^63", doubleToBigint, dbl(-0x1p63), 8, ST_OK, bytesOf<int64_t>(INT64_MIN), 8},
        {"real -2^63", realToBigint, real(-0x1p63f), 8, ST_OK, bytesOf<int64_t>(INT64_MIN), 8},
        {"double below 2^63", doubleToBigint, dbl(std::nextafter(0x1p63, 0)), 8, ST_OK,
         bytesOf<int64_t>(INT64_MAX - 1023), 8},
        {"real below 2^63", realToBigint, real(std::nextafter(0x1p63f, 0.0f)), 8, ST_OK,
         bytesOf<int64_t>(INT64_MAX - 0x7FFFFFFFFF), 8},
        // Double to bigint alone keeps the floor; the others truncate.
        {"double -2.5", doubleToBigint, dbl(-2.5), 8, ST_OK, bytesOf<int64_t>(-3), 8},
        {"double 2.5", doubleToBigint, dbl(2.5), 8, ST_OK, bytesOf<int64_t>(2), 8},
        {"real -2.5", realToBigint, real(-2.5f), 8, ST_OK, bytesOf<int64_t>(-2), 8},
    });
}

// A NaN passes every window and gives the most negative integer of the
// conversion width cut to the target; an infinity fails every window.
TEST(FloatingToInteger, NaNAndInfinities) {
    // An integer target with its two handlers, the bytes a NaN must leave, and the width in bytes,
    // which is also the length reported on success.
    struct Target {
        ConvHandler fromReal, fromDouble;
        std::string nanResult;
        uint32_t width;
    };
    const float realNaN = std::numeric_limits<float>::quiet_NaN();
    // The most negative integer has only its top bit set, so its low one or two bytes are zero:
    // that is why the boolean, tinyint and smallint results are 0. INT32_MIN for the integer
    // target shows a 32-bit conversion, since the low half of INT64_MIN would be 0.
    for (const Target &t : {Target{realToBoolean, doubleToBoolean, bytesOf<uint8_t>(0), 1},
                            Target{realToTinyint, doubleToTinyint, bytesOf<int8_t>(0), 1},
                            Target{realToSmallint, doubleToSmallint, bytesOf<int16_t>(0), 2},
                            Target{realToInteger, doubleToInteger, bytesOf<int32_t>(INT32_MIN), 4},
                            Target{realToBigint, doubleToBigint, bytesOf<int64_t>(INT64_MIN), 8}}) {
        // A capacity of 8 suits the widest target, so the same rows serve all five. The negated
        // NaNs show that the sign bit makes no difference, and 1e300 that a finite value out of
        // range is refused just like an infinity.
        numcases::checkAll({
            {"real NaN", t.fromReal, real(realNaN), 8, ST_OK, t.nanResult, t.width},
            {"real -NaN", t.fromReal, real(-realNaN), 8, ST_OK, t.nanResult, t.width},
            {"double NaN", t.fromDouble, dbl(kNaN), 8, ST_OK, t.nanResult, t.width},
            {"real inf", t.fromReal, real(HUGE_VALF), 8, ST_RANGE, kNothing, kNone},
            {"real -inf", t.fromReal, real(-HUGE_VALF), 8, ST_RANGE, kNothing, kNone},
            {"double inf", t.fromDouble, dbl(kInf), 8, ST_RANGE, kNothing, kNone},
            {"double -inf", t.fromDouble, dbl(-kInf), 8, ST_RANGE, kNothing, kNone},
            {"double 1e300", t.fromDouble, dbl(1e300), 8, ST_RANGE, kNothing, kNone},
        });
    }
}

// ---- Between the floating kinds -------------------------------------------------

TEST(FloatingToFloating, RealAndDouble) {
    // Going down to real, the range is checked on the double before rounding: the next double
    // above FLT_MAX would round back to FLT_MAX, yet it fails. Values too small for a real are no
    // error; 1e-50 becomes 0. Around 1, reals are 2^-23 apart, so 1 + 2^-24 is a tie and goes to
    // the even neighbour 1, 1 + 3 * 2^-24 goes up to 1 + 2^-22, and an extra 2^-50 breaks the
    // first tie upwards.
    numcases::checkAll({
        {"real max", realToDouble, real(FLT_MAX), 8, ST_OK, dbl(FLT_MAX), 8},
        {"real tiny", realToDouble, real(FLT_TRUE_MIN), 8, ST_OK, dbl(FLT_TRUE_MIN), 8},
        {"3.5e38", doubleToReal, dbl(3.5e38), 4, ST_RANGE, kNothing, kNone},
        {"-3.5e38", doubleToReal, dbl(-3.5e38), 4, ST_RANGE, kNothing, kNone},
        {"inf", doubleToReal, dbl(kInf), 4, ST_RANGE, kNothing, kNone},
        {"real max", doubleToReal, dbl(FLT_MAX), 4, ST_OK, real(FLT_MAX), 4},
        {"-real max", doubleToReal, dbl(-FLT_MAX), 4, ST_OK, real(-FLT_MAX), 4},
        {"just above real max", doubleToReal, dbl(std::nextafter(static_cast<double>(FLT_MAX), kInf)), 4,
         ST_RANGE, kNothing, kNone},
        {"1e-50", doubleToReal, dbl(1e-50), 4, ST_OK, real(0.0f), 4},
        {"subnormal", doubleToReal, dbl(0x1p-140), 4, ST_OK, real(0x1p-140f), 4},
        // Nearest, ties to even.
        {"1 + 2^-24", doubleToReal, dbl(1 + 0x1p-24), 4, ST_OK, real(1.0f), 4},
        {"1 + 3 * 2^-24", doubleToReal, dbl(1 + 0x3p-24), 4, ST_OK, real(1 + 0x1p-22f), 4},
        {"1 + 2^-24 + 2^-50", doubleToReal, dbl(1 + 0x1p-24 + 0x1p-50), 4, ST_OK, real(1 + 0x1p-23f), 4},
    });
}

// Done without a table because a row compares exact bytes, which would also pin the NaN's sign and
// payload; isnan asks only for the kind of value.
TEST(FloatingToFloating, NaNStaysNaN) {
    double nan = kNaN;
    // Starts as an ordinary number, so the isnan check can pass only if the handler wrote to it.
    float out = 0;
    ConvContext ctx{};
    ctx.src = &nan;
    ctx.dst = &out;
    ctx.dstCap = 4;
    EXPECT_EQ(doubleToReal(&ctx), ST_OK);
    EXPECT_TRUE(std::isnan(out));
    EXPECT_EQ(ctx.outLen, 4u);
}

// ---- Through the front ends -------------------------------------------------------

TEST(FloatingFrontEnds, TruncatedTextMarksTheRecord) {
    // Room for exactly "123" and its terminator, the smallest capacity at which 123.456 is a
    // success.
    char text[4] = {};
    ValueRecord dst = testutil::pointerRecord(TYPE_VARCHAR, text, 0);
    ValueRecord src = testutil::valueRecord<double>(TYPE_DOUBLE, 123.456);
    ASSERT_EQ(sb_zsqlConvert(&dst, &src, TYPE_VARCHAR, sizeof text, 2, '-', nullptr), ST_TRUNCATED);
    EXPECT_STREQ(text, "123");
    // The length is that of the whole text, so after a truncation it exceeds the 3 characters
    // stored; a reader has to look at the truncated flag before using it as a size.
    EXPECT_EQ(dst.length, 7u);
    EXPECT_EQ(dst.truncated, 1);

    // TYPE_FLOAT is a double too.
    ValueRecord flt = testutil::valueRecord<double>(TYPE_FLOAT, -2.5);
    ValueRecord big{};
    ASSERT_EQ(sb_zsqlConvert(&big, &flt, TYPE_BIGINT, 16, 2, '-', nullptr), ST_OK);
    int64_t value;
    std::memcpy(&value, big.data, sizeof value);
    // The floor, not the truncated -2, proves the source went through the double to bigint
    // handler: the real handler truncates.
    EXPECT_EQ(value, -3);
}

// ---- Locale ---------------------------------------------------------------------------

// The process locale never changes a number: under a locale whose decimal
// point is a comma the text still has a point (and no grouping), so that
// the library reads back what it writes.
class FloatingCommaLocale : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so the rows are never compared under
    // a locale that would prove nothing.
    void SetUp() override {
        if (!testutil::enterCommaLocale()) GTEST_SKIP() << testutil::kNoCommaLocale;
        char probe[8];
        // Entering the locale does not show what its decimal point is, so the C library itself is
        // asked: printf must write 1.5 as "1,5".
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        if (std::string(probe) != "1,5") GTEST_SKIP() << "de_DE.UTF-8 does not use a decimal comma here";
    }
    // The locale belongs to the whole process. googletest calls TearDown after a skipped SetUp
    // too, so later tests are back in the "C" locale either way.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// Covers fixed, exponent and wide text, and adds integers because a locale can also group digits:
// -1234567 must stay 8 characters long.
TEST_F(FloatingCommaLocale, NumbersKeepTheirPoint) {
    numcases::checkAll({
        {"double", doubleToText, dbl(-1234.5), 16, ST_OK, narrow("-1234.5"), 7},
        {"double exponent", doubleToText, dbl(1.5e100), 16, ST_OK, narrow("1.5E+100"), 8},
        {"real", realToText, real(0.25f), 16, ST_OK, narrow("0.25"), 4},
        {"wide", doubleToWideText, dbl(2.5), 16, ST_OK, wide("2.5"), 8},
        {"integer", integerToText, bytesOf<int32_t>(-1234567), 16, ST_OK, narrow("-1234567"), 8},
        {"bigint", bigintToText, bytesOf<int64_t>(INT64_MIN), 32, ST_OK, narrow("-9223372036854775808"), 20},
    });
}

}  // namespace
