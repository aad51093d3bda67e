// SPDX-License-Identifier: MIT
// Narrow text to the boolean, the integers and the floating kinds: tables of
// texts with their statuses and values, the quick number forms held against
// the number grammar, and integer texts against strtoll.
#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>

#include "convert/text_reading.h"
#include "reference/reference_walks.h"
#include "scan/scan.h"
#include "support/scan_sweeps.h"
#include "support/text_conversions.h"

using texttest::Call;

namespace {

template <typename T>
std::string bytesOf(T value) {
    return std::string(reinterpret_cast<const char *>(&value), sizeof value);
}

Call convert(const std::string &text, int32_t target, uint32_t cap = 8) {
    return texttest::convertFixed(testutil::textRecord(text), target, cap);
}

// ---- Boolean -------------------------------------------------------------------

struct BooleanCase {
    std::string text;
    int32_t status;
    int value;  // -1: nothing stored
};

const BooleanCase kBooleanCases[] = {
    {"TRUE", ST_OK, 1},
    {"True", ST_OK, 1},
    {"tRuE", ST_OK, 1},
    {"FALSE", ST_OK, 0},
    {"false", ST_OK, 0},
    {"1", ST_OK, 1},
    {"0", ST_OK, 0},
    {"-0", ST_OK, 0},
    {"0.5", ST_TRUNCATED, 0},
    {"1.0", ST_TRUNCATED, 1},
    {"1e5", ST_OK, 1},  // the integer part alone counts
    {"2", ST_RANGE, -1},
    {"-1", ST_RANGE, -1},
    {"99999999999999999999", ST_RANGE, -1},  // not wrapped to a small value
    {"18446744073709551617", ST_RANGE, -1},  // 2^64 + 1 would wrap to 1
    {"yes", ST_SYNTAX, -1},
    {"true ", ST_SYNTAX, -1},
    {" true", ST_SYNTAX, -1},
    {"truex", ST_SYNTAX, -1},
    {"tru", ST_SYNTAX, -1},
    {"", ST_SYNTAX, -1},
    {"+", ST_OK, 0},
};

TEST(TextToBoolean, Table) {
    for (const BooleanCase &c : kBooleanCases) {
        SCOPED_TRACE(c.text);
        Call expected{c.status, c.value < 0 ? "" : std::string(1, static_cast<char>(c.value)),
                      c.value < 0 ? texttest::kNoLength : 1, c.value < 0 ? -1 : 0};
        EXPECT_EQ(convert(c.text, TYPE_BOOLEAN, 1), expected);
    }
}

// ---- Integers ------------------------------------------------------------------

// The status and value as a 64-bit integer; each narrower target answers
// ST_RANGE where the value lies outside its range.
struct IntegerCase {
    std::string text;
    int32_t status;
    int64_t value;
};

const IntegerCase kIntegerCases[] = {
    {"127", ST_OK, 127},
    {"-128", ST_OK, -128},
    {"128", ST_OK, 128},
    {"-129", ST_OK, -129},
    {"32767", ST_OK, 32767},
    {"-32768", ST_OK, -32768},
    {"32768", ST_OK, 32768},
    {"-32769", ST_OK, -32769},
    {"2147483647", ST_OK, 2147483647},
    {"-2147483648", ST_OK, INT32_MIN},
    {"2147483648", ST_OK, 2147483648},
    {"-2147483649", ST_OK, -2147483649},
    {"9223372036854775807", ST_OK, INT64_MAX},
    {"-9223372036854775808", ST_OK, INT64_MIN},
    {"+42", ST_OK, 42},
    {"  42", ST_OK, 42},
    {"\t\n 42", ST_OK, 42},
    {"00000000000000000000000000042", ST_OK, 42},  // leading zeros beyond 19 digits
    {"-00000000000000000000009223372036854775808", ST_OK, INT64_MIN},
    {"1e3", ST_OK, 1},
    {"5e-3", ST_OK, 5},
    {"12.", ST_OK, 12},
    {"12.50", ST_TRUNCATED, 12},
    {"12.00", ST_TRUNCATED, 12},
    {"-3.5", ST_TRUNCATED, -3},
    {"-0.5", ST_TRUNCATED, 0},
    {".5", ST_TRUNCATED, 0},
    {"7.5e2", ST_TRUNCATED, 7},
    {"9223372036854775807.9", ST_TRUNCATED, INT64_MAX},
    {"+", ST_OK, 0},
    {"-", ST_OK, 0},
    {".", ST_OK, 0},
    {"1e+", ST_OK, 1},
    // Beyond 64 bits, whatever the target: never wrapped, never saturated.
    {"9223372036854775808", ST_RANGE, 0},
    {"-9223372036854775809", ST_RANGE, 0},
    {"18446744073709551616", ST_RANGE, 0},
    {"18446744073709551658", ST_RANGE, 0},  // 2^64 + 42 would wrap to 42
    {"99999999999999999999.5", ST_RANGE, 0},
    {"  -99999999999999999999999999999", ST_RANGE, 0},
    // The grammar's verdicts pass through.
    {"1e400", ST_RANGE, 0},
    {"1e999x", ST_RANGE, 0},
    {"42 ", ST_SYNTAX, 0},
    {"", ST_SYNTAX, 0},
    {"abc", ST_SYNTAX, 0},
    {"0x10", ST_SYNTAX, 0},
    {"1,5", ST_SYNTAX, 0},
    {"1.2.3", ST_SYNTAX, 0},
    {"1e", ST_SYNTAX, 0},
    {"1e-5x", ST_SYNTAX, 0},
    {"\r42", ST_SYNTAX, 0},
    {"--1", ST_SYNTAX, 0},
    {"12:", ST_SYNTAX, 0},  // the neighbours of the digits, ':' and '/', are none
    {"1/2", ST_SYNTAX, 0},
};

struct IntegerTarget {
    int32_t type;
    uint32_t width;
    int64_t min, max;
};

const IntegerTarget kIntegerTargets[] = {
    {TYPE_TINYINT, 1, INT8_MIN, INT8_MAX},
    {TYPE_SMALLINT, 2, INT16_MIN, INT16_MAX},
    {TYPE_INTEGER, 4, INT32_MIN, INT32_MAX},
    {TYPE_BIGINT, 8, INT64_MIN, INT64_MAX},
};

// A value in memory as an integer of width bytes, in the machine's order.
std::string integerBytes(int64_t value, uint32_t width) {
    switch (width) {
        case 1:
            return testutil::nativeBytes(static_cast<int8_t>(value));
        case 2:
            return testutil::nativeBytes(static_cast<int16_t>(value));
        case 4:
            return testutil::nativeBytes(static_cast<int32_t>(value));
        default:
            return testutil::nativeBytes(value);
    }
}

TEST(TextToIntegers, Table) {
    for (const IntegerCase &c : kIntegerCases) {
        for (const IntegerTarget &t : kIntegerTargets) {
            SCOPED_TRACE("\"" + c.text + "\" to type " + std::to_string(t.type));
            bool success =
                (c.status == ST_OK || c.status == ST_TRUNCATED) && c.value >= t.min && c.value <= t.max;
            Call expected{success ? c.status : (c.status == ST_SYNTAX ? ST_SYNTAX : ST_RANGE), "",
                          texttest::kNoLength, -1};
            if (success) {
                expected.bytes = integerBytes(c.value, t.width);
                expected.outLen = t.width;
                expected.offset = 0;
            }
            EXPECT_EQ(convert(c.text, t.type), expected);
        }
    }
}

// Integer texts built to the grammar, against strtoll: the value, the
// 64-bit range, the dropped fraction, and each target's range.
TEST(TextToIntegers, AgreeWithStrtoll) {
    std::mt19937_64 rng(20240307);
    auto pick = [&](const char *chars) { return chars[rng() % std::strlen(chars)]; };
    for (long i = 0, draws = testutil::sweepDraws(200000); i < draws; ++i) {
        std::string text;
        if (rng() % 8 == 0) text += pick(" \t\n");
        bool sign = rng() % 3 == 0;
        if (sign) text += pick("+-");
        int digits = static_cast<int>(rng() % 22);
        if (!sign && digits == 0) digits = 1;  // the grammar needs a sign, a digit or a point
        if (rng() % 5 == 0) text += std::string(rng() % 4, '0');
        for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + rng() % 10);
        bool fraction = false;
        if (rng() % 4 == 0) {
            text += '.';
            int fracDigits = static_cast<int>(rng() % 3);
            fraction = fracDigits > 0;
            for (int d = 0; d < fracDigits; ++d) text += static_cast<char>('0' + rng() % 10);
        }
        if (rng() % 6 == 0) {
            text += 'e';
            text += std::to_string(static_cast<int>(rng() % 40) - 20);
        }
        errno = 0;
        long long value = std::strtoll(text.c_str(), nullptr, 10);
        bool outside = errno == ERANGE;
        for (const IntegerTarget &t : kIntegerTargets) {
            SCOPED_TRACE("\"" + text + "\" to type " + std::to_string(t.type));
            Call call = convert(text, t.type);
            if (outside || value < t.min || value > t.max) {
                ASSERT_EQ(call.status, ST_RANGE);
                continue;
            }
            ASSERT_EQ(call.status, fraction ? ST_TRUNCATED : ST_OK);
            ASSERT_EQ(call.bytes, integerBytes(value, t.width));
        }
    }
}

// ---- Floating point --------------------------------------------------------------

// The value read as a double; a real stores it rounded to single.
struct FloatCase {
    std::string text;
    int32_t realStatus;
    int32_t doubleStatus;
    double value;
};

const FloatCase kFloatCases[] = {
    {"1.5", ST_OK, ST_OK, 1.5},
    {"123456", ST_OK, ST_OK, 123456.0},
    {"1234567", ST_TRUNCATED, ST_OK, 1234567.0},
    {"0.000001", ST_TRUNCATED, ST_OK, 0.000001},
    {"000001", ST_OK, ST_OK, 1.0},
    {"1.00000", ST_OK, ST_OK, 1.0},
    {"1.000000", ST_TRUNCATED, ST_OK, 1.0},
    {"1e38", ST_OK, ST_OK, 1e38},
    {"1e-37", ST_OK, ST_OK, 1e-37},
    {"1e39", ST_RANGE, ST_OK, 1e39},
    {"1e-38", ST_RANGE, ST_OK, 1e-38},
    {"0.001e-36", ST_OK, ST_OK, 1e-39},  // the window looks at the exponent as written
    {"3.4028235e38", ST_TRUNCATED, ST_OK, 3.4028235e38},
    {"3.4028236e38", ST_RANGE, ST_OK, 3.4028236e38},  // would round to an infinity
    {"9e38", ST_RANGE, ST_OK, 9e38},
    {"123456789012345", ST_TRUNCATED, ST_OK, 123456789012345.0},
    {"1234567890123456", ST_TRUNCATED, ST_TRUNCATED, 1234567890123456.0},
    {"12345678901234.5", ST_TRUNCATED, ST_OK, 12345678901234.5},
    {"1e308", ST_RANGE, ST_OK, 1e308},
    {"1e309", ST_RANGE, ST_RANGE, 0},
    {"1e-308", ST_RANGE, ST_RANGE, 0},
    {"1e-307", ST_RANGE, ST_OK, 1e-307},
    {"100e308", ST_RANGE, ST_RANGE, 0},  // would read as an infinity
    {"1.7976931348623157e308", ST_RANGE, ST_TRUNCATED, DBL_MAX},
    {"1.7976931348623159e308", ST_RANGE, ST_RANGE, 0},
    {"0.0000000000000000494e-307", ST_RANGE, ST_TRUNCATED, 4.94e-324},
    {"-0", ST_OK, ST_OK, -0.0},
    {"-2.5e-3", ST_OK, ST_OK, -2.5e-3},
    {"  1.5", ST_OK, ST_OK, 1.5},
    {"\t-7E+2", ST_OK, ST_OK, -700.0},
    {"+.5", ST_OK, ST_OK, 0.5},
    {"5.", ST_OK, ST_OK, 5.0},
    {".", ST_OK, ST_OK, 0.0},
    {"+", ST_OK, ST_OK, 0.0},
    {"1e+", ST_OK, ST_OK, 1.0},
    {"1e-", ST_OK, ST_OK, 1.0},
    {"1.5 ", ST_SYNTAX, ST_SYNTAX, 0},
    {"nan", ST_SYNTAX, ST_SYNTAX, 0},
    {"inf", ST_SYNTAX, ST_SYNTAX, 0},
    {"0x1p3", ST_SYNTAX, ST_SYNTAX, 0},
    {"1,5", ST_SYNTAX, ST_SYNTAX, 0},
    {"", ST_SYNTAX, ST_SYNTAX, 0},
    {"1e999x", ST_RANGE, ST_RANGE, 0},
};

Call floatingExpectation(int32_t status, const std::string &bytes) {
    bool success = status == ST_OK || status == ST_TRUNCATED;
    return {status, success ? bytes : "", success ? static_cast<uint32_t>(bytes.size()) : texttest::kNoLength,
            success ? 0 : -1};
}

TEST(TextToFloating, Table) {
    for (const FloatCase &c : kFloatCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(convert(c.text, TYPE_REAL),
                  floatingExpectation(c.realStatus, bytesOf(static_cast<float>(c.value))));
        EXPECT_EQ(convert(c.text, TYPE_DOUBLE), floatingExpectation(c.doubleStatus, bytesOf(c.value)));
        EXPECT_EQ(convert(c.text, TYPE_FLOAT), floatingExpectation(c.doubleStatus, bytesOf(c.value)));
    }
}

TEST(TextToFloating, LargestRealReadsAsItself) {
    EXPECT_EQ(convert("3.4028235e38", TYPE_REAL), floatingExpectation(ST_TRUNCATED, bytesOf(FLT_MAX)));
    EXPECT_EQ(convert("-3.4028235E+38", TYPE_REAL), floatingExpectation(ST_TRUNCATED, bytesOf(-FLT_MAX)));
}

// Every digit counts, however many there are: 65536 fraction digits are
// more than either target keeps.
TEST(TextToFloating, VeryLongTextsAreTruncated) {
    std::string text = "0." + std::string(65535, '0') + "1";
    EXPECT_EQ(convert(text, TYPE_DOUBLE), floatingExpectation(ST_TRUNCATED, bytesOf(0.0)));
    EXPECT_EQ(convert(text, TYPE_REAL), floatingExpectation(ST_TRUNCATED, bytesOf(0.0f)));
    EXPECT_EQ(convert("1." + std::string(65536, '0'), TYPE_INTEGER).status, ST_TRUNCATED);
    std::string big = std::string(65540, '0') + "1";
    EXPECT_EQ(convert(big, TYPE_DOUBLE), floatingExpectation(ST_TRUNCATED, bytesOf(1.0)));
}

// ---- The quick integer form agrees with the number grammar --------------------

// Random texts over the grammar's characters: wherever the quick form takes a
// text, the table walk accepts it without fraction digits, and strtoll reads
// the same value.
TEST(TextQuickInteger, AgreesWithTheTableWalk) {
    std::mt19937_64 rng(99);
    const char alphabet[] = "0123456789999+-.eE \tx";
    long taken = 0;
    for (int i = 0; i < 500000; ++i) {
        std::string text;
        size_t length = rng() % 12;
        for (size_t k = 0; k < length; ++k) text += alphabet[rng() % (sizeof alphabet - 1)];
        if (i % 2)
            text = std::to_string(static_cast<int64_t>(rng())).substr(0, 1 + rng() % 20) + text.substr(0, 3);
        int64_t value = 0;
        if (!zlv::readDecimalInteger<zlv::IntegerSpan::kWholeText>(text.c_str(), &value)) continue;
        ++taken;
        SCOPED_TRACE("\"" + text + "\"");
        uint16_t fracDigits = 99;
        ASSERT_EQ(zlv::scanNumberByTable(text.c_str(), nullptr, nullptr, &fracDigits, nullptr), ST_OK);
        ASSERT_EQ(fracDigits, 0);
        ASSERT_EQ(value, std::strtoll(text.c_str(), nullptr, 10));
    }
    EXPECT_GT(taken, 100000);  // the quick form took a fair share
}

}  // namespace
