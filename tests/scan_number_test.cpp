// SPDX-License-Identifier: MIT
// The number scanner: one table of cases (status, sign, digit counts,
// exponent), results stored only on ST_OK, counts that do not wrap, and
// proof that the hand-written path agrees with the table walk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "reference/reference_walks.h"
#include "scan/scan.h"
#include "support/c_library.h"
#include "support/guard_pages.h"
#include "support/scan_sweeps.h"

namespace {

// Checks the number scanners in two ways: against a fixed table of expected results, and against
// each other on generated text. The table runs once for each scanner through a common function
// pointer type, with a small wrapper bringing the variant that also yields a double into the same
// shape. The comparison tests need no expected values, because one helper scans the same text by
// both paths and reports any disagreement. The last test turns to memory reads and also drives the
// date, time and timestamp scanners. The tests share nothing but the constant table, so they can
// run in any order.
struct NumberCase {
    const char *text;
    int32_t status;
    int16_t sign;
    uint16_t intDigits, fracDigits;
    int16_t exponent;
};

// Rows are grouped by status: accepted, malformed, then exponent out of range. The number fields
// of a failing row are placeholders that the test doesn't compare. Neighbouring rows pin the
// edges: 308 passes and 309 fails, -307 passes and -308 fails. Blanks may lead but not trail, and
// "1e-" passes with exponent 0 while "1e" is a syntax error.
const NumberCase kNumberCases[] = {
    {"12.50", ST_OK, 1, 2, 2, 0},
    {"-0.5e-3", ST_OK, -1, 1, 1, -3},
    {"  \t\n7", ST_OK, 1, 1, 0, 0},
    {"+", ST_OK, 1, 0, 0, 0},
    {"-", ST_OK, -1, 0, 0, 0},
    {".", ST_OK, 1, 0, 0, 0},
    {"5.", ST_OK, 1, 1, 0, 0},
    {".5", ST_OK, 1, 0, 1, 0},
    {"1e-", ST_OK, 1, 1, 0, 0},
    {"1e+", ST_OK, 1, 1, 0, 0},
    {"+e5", ST_OK, 1, 0, 0, 5},  // digits are required nowhere
    {".e-5", ST_OK, 1, 0, 0, -5},
    {"007", ST_OK, 1, 3, 0, 0},  // leading zeros count
    {"1.000", ST_OK, 1, 1, 3, 0},
    {"-1.5E+10", ST_OK, -1, 1, 1, 10},
    {"1e308", ST_OK, 1, 1, 0, 308},
    {"1e-307", ST_OK, 1, 1, 0, -307},
    {"100e308", ST_OK, 1, 3, 0, 308},  // the exponent as written
    {"1e0000000000000000000308", ST_OK, 1, 1, 0, 308},
    {"123456789012345678901234567890", ST_OK, 1, 30, 0, 0},

    {"", ST_SYNTAX, 0, 0, 0, 0},
    {" ", ST_SYNTAX, 0, 0, 0, 0},
    {"1e", ST_SYNTAX, 0, 0, 0, 0},
    {"1.5e", ST_SYNTAX, 0, 0, 0, 0},
    {"1 ", ST_SYNTAX, 0, 0, 0, 0},
    {"1e5 ", ST_SYNTAX, 0, 0, 0, 0},
    {"1,5", ST_SYNTAX, 0, 0, 0, 0},
    {"0x10", ST_SYNTAX, 0, 0, 0, 0},
    {"1.2.3", ST_SYNTAX, 0, 0, 0, 0},
    {"\r1", ST_SYNTAX, 0, 0, 0, 0},
    {"--1", ST_SYNTAX, 0, 0, 0, 0},
    {"+-1", ST_SYNTAX, 0, 0, 0, 0},
    {"- 1", ST_SYNTAX, 0, 0, 0, 0},
    {"1-", ST_SYNTAX, 0, 0, 0, 0},
    {"e5", ST_SYNTAX, 0, 0, 0, 0},
    {"1e-5x", ST_SYNTAX, 0, 0, 0, 0},
    {"1\x01", ST_SYNTAX, 0, 0, 0, 0},  // a control byte, not the terminator
    {"1.5e+-3", ST_SYNTAX, 0, 0, 0, 0},
    {"nan", ST_SYNTAX, 0, 0, 0, 0},
    {"inf", ST_SYNTAX, 0, 0, 0, 0},
    {"-inf", ST_SYNTAX, 0, 0, 0, 0},

    {"1e309", ST_RANGE, 0, 0, 0, 0},
    {"1e-308", ST_RANGE, 0, 0, 0, 0},
    {"1e65536", ST_RANGE, 0, 0, 0, 0},
    {"1e99999", ST_RANGE, 0, 0, 0, 0},
    {"1e65844", ST_RANGE, 0, 0, 0, 0},       // 308 modulo 65536
    {"1e-65843", ST_RANGE, 0, 0, 0, 0},      // -307 modulo 65536
    {"1e4294967604", ST_RANGE, 0, 0, 0, 0},  // 308 modulo 2^32
    {"1e99999999999999999999999999999999999999", ST_RANGE, 0, 0, 0, 0},
    {"1e999x", ST_RANGE, 0, 0, 0, 0},   // the range test comes first
    {"1e-999x", ST_RANGE, 0, 0, 0, 0},  // ... on the exponent without its sign
};

using NumberScanner = int32_t (*)(const char *, int16_t *, uint16_t *, uint16_t *, int16_t *);

int32_t scanNumberThroughValue(const char *text, int16_t *sign, uint16_t *intDigits, uint16_t *fracDigits,
                               int16_t *exponent) {
    // A marker that must survive a failed scan. It is inspected only when the status is not ST_OK,
    // so a text that really means -7 could not trip the check.
    double value = -7.0;
    int32_t status = zlv::scanNumberValue(text, sign, intDigits, fracDigits, exponent, &value);
    // ADD_FAILURE doesn't return, so the status still reaches the table test and is compared there
    // too.
    if (status != ST_OK && value != -7.0) ADD_FAILURE() << "a value was stored for \"" << text << "\"";
    return status;
}

class ScanNumberCases : public testing::TestWithParam<NumberScanner> {};

TEST_P(ScanNumberCases, Table) {
    NumberScanner scan = GetParam();
    for (const NumberCase &c : kNumberCases) {
        SCOPED_TRACE("text \"" + std::string(c.text) + "\"");
        // In ordinary memory and against an unreadable page on either side.
        testutil::inEveryPlacement(std::string(c.text), [&](const char *text) {
            // No row expects 77 in any field, so a 77 left afterwards proves that nothing was
            // stored, and a missing store on success shows up as well.
            int16_t sign = 77, exponent = 77;
            uint16_t intDigits = 77, fracDigits = 77;
            // A failed ASSERT leaves only this lambda, not the test body, so the loop over the
            // table isn't ended by it.
            ASSERT_EQ(scan(text, &sign, &intDigits, &fracDigits, &exponent), c.status);
            if (c.status == ST_OK) {
                EXPECT_EQ(sign, c.sign);
                EXPECT_EQ(intDigits, c.intDigits);
                EXPECT_EQ(fracDigits, c.fracDigits);
                EXPECT_EQ(exponent, c.exponent);
            } else {  // nothing stored
                EXPECT_EQ(sign, 77);
                EXPECT_EQ(intDigits, 77);
                EXPECT_EQ(fracDigits, 77);
                EXPECT_EQ(exponent, 77);
            }
            // Every output pointer may be null, and leaving the results out must not change the
            // status.
            EXPECT_EQ(scan(text, nullptr, nullptr, nullptr, nullptr), c.status);
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Scanners, ScanNumberCases,
                         testing::Values(&zlv::scanNumber, &zlv::scanNumberByTable, &scanNumberThroughValue));

// A count of 65536 digits or more stops at 65535: a wrapped count would
// make a long text look short (or have no fraction) to its callers.
TEST(ScanNumber, DigitCountsDoNotWrap) {
    // The lengths are chosen so that a 16-bit wrap would be visible: 65536 digits would become 0,
    // 70000 would become 4464 and 65537 would become 1. The row with 65535 digits is the largest
    // count that is still exact.
    struct Case {
        std::string text;
        uint16_t intDigits, fracDigits;
    } cases[] = {
        {std::string(65535, '1'), 65535, 0},
        {std::string(65536, '1'), 65535, 0},
        {std::string(70000, '9') + "." + std::string(65536, '0'), 65535, 65535},
        {"-." + std::string(65537, '0') + "e-5", 0, 65535},
    };
    for (NumberScanner scan : {&zlv::scanNumber, &zlv::scanNumberByTable}) {
        for (const Case &c : cases) {
            uint16_t intDigits = 77, fracDigits = 77;
            ASSERT_EQ(scan(c.text.c_str(), nullptr, &intDigits, &fracDigits, nullptr), ST_OK);
            EXPECT_EQ(intDigits, c.intDigits) << c.text.size();
            EXPECT_EQ(fracDigits, c.fracDigits) << c.text.size();
        }
    }
}

// ---- The hand-written path against the table walk ------------------------------

void expectSameNumber(const std::string &text) {
    // Both sides start from the same value, so when both scanners reject a text and store nothing
    // the outputs still match, while a store by only one of them counts as a difference.
    int16_t signA = 77, signB = 77, expA = 77, expB = 77;
    uint16_t intA = 77, intB = 77, fracA = 77, fracB = 77;
    int32_t sa = zlv::scanNumber(text.c_str(), &signA, &intA, &fracA, &expA);
    int32_t sb = zlv::scanNumberByTable(text.c_str(), &signB, &intB, &fracB, &expB);
    if (sa != sb || signA != signB || intA != intB || fracA != fracB || expA != expB)
        testutil::reportDifference("scanNumber", text);
}

TEST(ScanNumber, FastPathMatchesTableOnShortTexts) {
    // The alphabet has 11 characters, with 0 and 7 for the digits and x for a character that fits
    // nowhere. The length limit keeps the run affordable: there are 161051 texts of length 5 but
    // over 214 million of length 8.
    testutil::everyText("07+-.eE \t\nx", testutil::exhaustiveSweeps() ? 8 : 5, expectSameNumber);
}

TEST(ScanNumber, FastPathMatchesTableOnRandomTexts) {
    // With a fixed seed and plain remainders instead of a library distribution, every run produces
    // the same texts, so a failure can be repeated.
    std::mt19937 rng(1307);
    // Repeated characters raise their odds: 0 and 9 each fill four of the 28 places and the point
    // two.
    const char pieces[] = "0123456789000999+-..eE \t\n\rx,";
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        size_t length = rng() % 24;
        // Subtracting 1 keeps the array's terminating zero from being drawn, which would cut the
        // text short.
        for (size_t k = 0; k < length; ++k) text += pieces[rng() % (sizeof pieces - 1)];
        expectSameNumber(text);
        // Stops at the first recorded failure instead of flooding the log with up to 200000
        // reports.
        if (HasFailure()) return;
    }
}

// Every prefix of some well-formed texts, each in a block of exactly its
// size: under the address sanitizer any read past a terminator fails.
TEST(ScanBounds, NoScannerReadsPastTheTerminator) {
    const char *texts[] = {"timestamp '2021-03-07 10:20:30.125'",
                           "@ \"2021-3-7\"",
                           " '1:02:03.4.5'",
                           "  -12.5e-3",
                           "+.5E+7",
                           "0x1.8p3",
                           "infinity",
                           "nan(12)",
                           "-inf",
                           "1e999x"};
    for (const char *text : texts) {
        size_t length = std::strlen(text);
        // Runs from the empty text up to and including the full one.
        for (size_t n = 0; n <= length; ++n) {
            // A std::string could hide an overrun in its spare capacity, whereas this block ends
            // right at the terminator.
            std::unique_ptr<char[]> block(new char[n + 1]);
            std::memcpy(block.get(), text, n);
            block[n] = 0;
            const char *t = block.get();
            DateRecord d;
            TimeRecord tm;
            double value;
            // The statuses are ignored on purpose, since many prefixes are malformed and only the
            // reads matter here.
            zlv::scanDate(t, &d, nullptr);
            zlv::scanDateByTable(t, &d, nullptr);
            zlv::scanTime(t, &tm);
            zlv::scanTimeByTable(t, &tm);
            zlv::scanTimestamp(t, &d, &tm);
            zlv::scanNumber(t, nullptr, nullptr, nullptr, nullptr);
            zlv::scanNumberByTable(t, nullptr, nullptr, nullptr, nullptr);
            zlv::scanNumberValue(t, nullptr, nullptr, nullptr, nullptr, &value);
            // Compares only whether both results are NaN, not their values.
            EXPECT_EQ(std::isnan(sb_ascToDouble(t)), std::isnan(testutil::cStrtod(t)));
        }
    }
}

}  // namespace
