// SPDX-License-Identifier: MIT
// Wide text converts as its narrow form does: one table of texts walked
// through every target from narrow and from wide text; wide text read piece
// by piece as narrow text; long texts and the memory they take.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <random>
#include <set>

#include "support/c_library.h"
#include "support/test_platform.h"
#include "support/text_conversions.h"

using texttest::bytes;
using texttest::Call;
using texttest::readPieces;

namespace {

constexpr uint32_t kNone = texttest::kNoLength;

// The narrow form of wide text: one byte a unit, '?' for a unit above 0xFF.
std::string narrowForm(const std::u16string &wide) {
    std::string out;
    for (char16_t unit : wide) out += unit <= 0xFF ? static_cast<char>(unit) : '?';
    return out;
}

// ---- One table, both widths --------------------------------------------------

const std::u16string kTexts[] = {
    // The boolean words and numbers.
    u"true", u"FALSE", u"True", u"1", u"0", u"0.5", u"1.0", u"2", u"-1", u"yes", u"true ",
    // Integers at the edges of each width, and what the grammar allows.
    u"127", u"-128", u"128", u"-129", u"32767", u"-32769", u"2147483647", u"-2147483649",
    u"9223372036854775807", u"-9223372036854775808", u"9223372036854775808", u"18446744073709551616", u"  42",
    u"\t\n42", u"42 ", u"1e3", u"12.50", u"-3.5", u"1e400", u"+", u"-", u".", u"", u"abc", u"0x10",
    // Floating texts: digit counts, exponent windows, values too large.
    u"123456", u"1234567", u"0.000001", u"1e38", u"1e-37", u"1e39", u"1e-38", u"3.4028236e38",
    u"123456789012345", u"1234567890123456", u"1e308", u"1e309", u"100e308", u"-0", u"4.9e-324", u"+.5e-3",
    // Dates, times and timestamps.
    u"2024-03-07", u"'2024-03-07'", u"date '2024-3-7'", u"2024-13-01", u"2024-03-07xyz", u"10:20:30",
    u"10:20", u"10:20:30.32767", u"10:20:30.32768", u"10:20:60", u"2024-03-07 10:20:30.5",
    u"2024-03-07 10:20:30.99999", u"2024-03-07",
    // Hexadecimal.
    u"0A1b", u"0x0A1B", u"ABC", u"0G", u"A1B2C3",
    // Characters of the upper half, and units without a narrow form.
    u"\u00E9", u"1\u00B2", u"1\u20AC", u"\u4E00", u"2024-03-07\u4E00", u"10:20:30.5\uFFFF", u"0A\u0130B",
    // Long texts: the exact bounds of the short form and well beyond it.
    std::u16string(77, u'0') + u"42", std::u16string(78, u'0') + u"42", std::u16string(200, u'0') + u"42",
    std::u16string(100, u' ') + u"7", u"2024-03-07" + std::u16string(100, u'x'),
    u"10:20:30." + std::u16string(90, u'9'), u"1." + std::u16string(100, u'0'),
    u"0." + std::u16string(100, u'0') + u"1e5", std::u16string(300, u'7'), std::u16string(120, u'\u4E00')};

struct Target {
    int32_t type;
    std::vector<uint32_t> caps;
};

const Target kTargets[] = {
    {TYPE_BOOLEAN, {1}},     {TYPE_TINYINT, {1}},     {TYPE_SMALLINT, {2}},         {TYPE_INTEGER, {4}},
    {TYPE_BIGINT, {8}},      {TYPE_REAL, {4}},        {TYPE_DOUBLE, {8}},           {TYPE_FLOAT, {8}},
    {TYPE_DATE, {4, 8, 16}}, {TYPE_TIME, {4, 8, 16}}, {TYPE_TIMESTAMP, {4, 8, 16}},
};

// Status, bytes and outLen of every conversion, and of every piece of the
// binary target.
TEST(WideTextEquivalence, EveryTextToEveryTarget) {
    for (const std::u16string &wide : kTexts) {
        std::string narrow = narrowForm(wide);
        ValueRecord narrowSrc = testutil::textRecord(narrow);
        ValueRecord wideSrc = testutil::wideRecord(wide);
        SCOPED_TRACE("text \"" + narrow + "\"");
        for (const Target &target : kTargets) {
            for (uint32_t cap : target.caps) {
                SCOPED_TRACE("target " + std::to_string(target.type) + " cap " + std::to_string(cap));
                EXPECT_EQ(texttest::convertFixed(wideSrc, target.type, cap),
                          texttest::convertFixed(narrowSrc, target.type, cap));
            }
        }
        for (uint32_t cap : {0u, 1u, 2u, 64u}) {
            SCOPED_TRACE("binary cap " + std::to_string(cap));
            EXPECT_EQ(readPieces(wideSrc, TYPE_VARBINARY, cap, cap, 8),
                      readPieces(narrowSrc, TYPE_VARBINARY, cap, cap, 8));
        }
    }
}

// The table must exercise every outcome, or the comparison proves little.
TEST(WideTextEquivalence, TableReachesEveryStatus) {
    std::set<int32_t> seen;
    for (const std::u16string &wide : kTexts) {
        ValueRecord src = testutil::wideRecord(wide);
        for (const Target &target : kTargets)
            for (uint32_t cap : target.caps)
                seen.insert(texttest::convertFixed(src, target.type, cap).status);
        seen.insert(texttest::convertInto(src, TYPE_BINARY, 2, 2).status);
    }
    EXPECT_EQ(seen,
              (std::set<int32_t>{ST_OK, ST_TRUNCATED, ST_SYNTAX, ST_RANGE, ST_BAD_DATETIME, ST_BAD_HEX}));
}

// A few results in full, so that agreement is not agreement on a wrong value.
TEST(WideTextEquivalence, KnownResults) {
    auto convert = [](const std::u16string &text, int32_t target, uint32_t cap) {
        return texttest::convertFixed(testutil::wideRecord(text), target, cap);
    };
    EXPECT_EQ(convert(u"true", TYPE_BOOLEAN, 1), (Call{ST_OK, "\x01", 1, 0}));
    int64_t twelve = 12;
    EXPECT_EQ(convert(u"12.5", TYPE_BIGINT, 8),
              (Call{ST_TRUNCATED, bytes(reinterpret_cast<char *>(&twelve), 8), 8, 0}));
    for (int32_t target :
         {TYPE_BOOLEAN, TYPE_TINYINT, TYPE_SMALLINT, TYPE_INTEGER, TYPE_BIGINT, TYPE_REAL, TYPE_DOUBLE})
        EXPECT_EQ(convert(u"abc", target, 8).status, ST_SYNTAX) << target;
    TimeRecord time{10, 20, 30, 0};
    EXPECT_EQ(convert(u"10:20:30", TYPE_TIME, 8),
              (Call{ST_OK, bytes(reinterpret_cast<char *>(&time), 8), 8, 0}));
    uint32_t packed = 10u << 27 | 20u << 21 | 30u << 15;
    EXPECT_EQ(convert(u"10:20:30", TYPE_TIME, 4),
              (Call{ST_OK, bytes(reinterpret_cast<char *>(&packed), 4), 4, 0}));
    EXPECT_EQ(convert(u"10:20:60", TYPE_TIME, 8).status, ST_BAD_DATETIME);
    int32_t fortyTwo = 42;
    EXPECT_EQ(convert(std::u16string(200, u'0') + u"42", TYPE_INTEGER, 4),
              (Call{ST_OK, bytes(reinterpret_cast<char *>(&fortyTwo), 4), 4, 0}));
    EXPECT_EQ(convert(u"4\u0132", TYPE_INTEGER, 4).status, ST_SYNTAX);  // U+0132 is not '2'
}

// The process locale changes no result: a comma locale reads the same
// numbers, and a multibyte locale narrows the same way.
TEST(WideTextEquivalence, LocaleChangesNothing) {
    std::string before = std::setlocale(LC_ALL, nullptr);
    std::vector<Call> inC;
    auto runAll = [](std::vector<Call> &out) {
        for (const std::u16string &wide : kTexts)
            for (int32_t target : {TYPE_DOUBLE, TYPE_REAL, TYPE_INTEGER, TYPE_DATE})
                out.push_back(texttest::convertFixed(testutil::wideRecord(wide), target, 8));
    };
    runAll(inC);
    if (!testutil::enterCommaLocale()) GTEST_SKIP() << testutil::kNoCommaLocale;
    std::vector<Call> inGerman;
    runAll(inGerman);
    double value = 0;
    Call half = texttest::convertFixed(testutil::textRecord("1.5"), TYPE_DOUBLE, 8);
    std::memcpy(&value, half.bytes.data(), 8);
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(inGerman, inC);
    EXPECT_EQ(half.status, ST_OK);
    EXPECT_EQ(value, 1.5);
}

// ---- Bounded narrowing: memory -------------------------------------------------

TEST(WideTextNarrowing, ShortTextsTakeNoMemory) {
    testplat::reset();
    std::u16string longest = std::u16string(77, u'0') + u"42";  // 79 characters
    for (const std::u16string &text : {std::u16string(u"42"), longest}) {
        Call call = texttest::convertFixed(testutil::wideRecord(text), TYPE_INTEGER, 4);
        EXPECT_EQ(call.status, ST_OK);
    }
    EXPECT_EQ(testplat::allocationCount(), 0);
}

TEST(WideTextNarrowing, LongTextTakesOneBlockAndReturnsIt) {
    testplat::reset();
    std::u16string text = std::u16string(78, u'0') + u"42";  // 80 characters
    for (int32_t target : {TYPE_BOOLEAN, TYPE_TINYINT, TYPE_SMALLINT, TYPE_INTEGER, TYPE_BIGINT, TYPE_REAL,
                           TYPE_DOUBLE, TYPE_DATE, TYPE_TIME, TYPE_TIMESTAMP}) {
        long before = testplat::allocationCount();
        texttest::convertFixed(testutil::wideRecord(text), target, 8);
        EXPECT_EQ(testplat::allocationCount(), before + 1) << target;
        EXPECT_EQ(testplat::liveBlocks(), 0) << target;
    }
}

TEST(WideTextNarrowing, NoMemoryStoresNothing) {
    testplat::reset();
    std::u16string text = std::u16string(300, u'0') + u"42";
    for (int32_t target : {TYPE_BOOLEAN, TYPE_TINYINT, TYPE_SMALLINT, TYPE_INTEGER, TYPE_BIGINT, TYPE_REAL,
                           TYPE_DOUBLE, TYPE_DATE, TYPE_TIME, TYPE_TIMESTAMP}) {
        testplat::failAllocation(1);
        Call call = texttest::convertFixed(testutil::wideRecord(text), target, 8);
        EXPECT_EQ(call.status, ST_NO_MEMORY) << target;
        EXPECT_EQ(testplat::liveBlocks(), 0) << target;
    }
    testplat::reset();
}

TEST(WideTextNarrowing, PiecewiseTargetsTakeNoMemory) {
    testplat::reset();
    std::u16string text(5000, u'A');
    ValueRecord src = testutil::wideRecord(text);
    readPieces(src, TYPE_CHAR, 100, 100, 100);
    readPieces(src, TYPE_BINARY, 100, 100, 100);
    EXPECT_EQ(testplat::allocationCount(), 0);
}

// ---- Wide text to narrow text, piece by piece -------------------------------------

// Texts given narrow are widened one unit a byte; the offsets handed back
// count bytes of the wide source.
const texttest::PieceCase kNarrowPieceCases[] = {
    {"eight characters in four bytes",
     bytes("abcdefgh", 9),
     0,
     4,
     {{ST_TRUNCATED, bytes("abc\0", 4), 9, 6},
      {ST_TRUNCATED, bytes("def\0", 4), 6, 12},
      {ST_OK, bytes("gh\0\xEE", 4), 3, 16},
      {ST_NO_DATA, "\xEE\xEE\xEE\xEE", kNone, -1}}},
    {"the whole text in one call",
     bytes("abc", 4),
     0,
     4,
     {{ST_OK, bytes("abc\0", 4), 4, 6}, {ST_NO_DATA, "\xEE\xEE\xEE\xEE", kNone, -1}}},
    {"one byte a call, the terminator last",
     bytes("ab", 3),
     0,
     1,
     {{ST_OK, "a", 2, 2},
      {ST_OK, "b", 2, 4},
      {ST_OK, bytes("\0", 1), 2, 6},
      {ST_NO_DATA, "\xEE", kNone, -1}}},
    {"capacity 0 is a length query",
     bytes("abc", 4),
     0,
     0,
     {{ST_TRUNCATED, "", 4, 0}, {ST_TRUNCATED, "", 4, 0}}},
    {"the empty text never ends",
     bytes("", 1),
     0,
     2,
     {{ST_OK, bytes("\0\xEE", 2), 1, 0}, {ST_OK, bytes("\0\xEE", 2), 1, 0}}},
    // The terminating unit ends the text, wherever the length says it
    // ends, and every length reported counts from the offset to it.
    {"an early terminator ends the text",
     bytes("ab\0cd", 6),
     0,
     2,
     {{ST_TRUNCATED, bytes("a\0", 2), 3, 2},
      {ST_OK, bytes("b\0", 2), 2, 4},
      {ST_NO_DATA, "\xEE\xEE", kNone, -1}}},
    {"zeros behind the terminator up to the length",
     bytes("abc\0\0\0\0\0\0\0\0", 11),
     0,
     2,
     {{ST_TRUNCATED, bytes("a\0", 2), 4, 2},
      {ST_TRUNCATED, bytes("b\0", 2), 3, 4},
      {ST_OK, bytes("c\0", 2), 2, 6},
      {ST_NO_DATA, "\xEE\xEE", kNone, -1}}},
    {"an early terminator met by single bytes",
     bytes("a\0cd", 5),
     0,
     1,
     {{ST_OK, "a", 2, 2}, {ST_OK, bytes("\0", 1), 2, 4}, {ST_NO_DATA, "\xEE", kNone, -1}}},
    {"a length query before an early terminator",
     bytes("ab\0cd", 6),
     0,
     0,
     {{ST_TRUNCATED, "", 3, 0}, {ST_TRUNCATED, "", 3, 0}}},
    // A length that stops before the terminator: the text goes on to it.
    {"a short length, the text whole",
     bytes("abcdef", 7),
     4,
     16,
     {{ST_OK, bytes("abcdef\0", 7) + std::string(9, '\xEE'), 7, 12},
      {ST_NO_DATA, std::string(16, '\xEE'), kNone, -1}}},
    {"a short length, pieces beyond it",
     bytes("abcdef", 7),
     4,
     4,
     {{ST_TRUNCATED, bytes("abc\0", 4), 7, 6},
      {ST_OK, bytes("def\0", 4), 4, 12},
      {ST_NO_DATA, std::string(4, '\xEE'), kNone, -1}}},
    {"a length of one unit, the text whole",
     bytes("abc", 4),
     1,
     8,
     {{ST_OK, bytes("abc\0", 4) + std::string(4, '\xEE'), 4, 6},
      {ST_NO_DATA, std::string(8, '\xEE'), kNone, -1}}},
};

TEST(WideTextToText, PiecesTable) { texttest::expectPieceTable(kNarrowPieceCases, TYPE_VARCHAR, true); }

// How far a read looks behind its piece for the terminator, whether the
// record's length stands for what remains, and offsets past the length.
TEST(WideTextToText, LookAheadTable) { texttest::expectLookAheadTable(texttest::kLookAheadCases, true); }

// Units up to 0xFF keep their value as a byte; every unit above it, on
// either side of the boundary, becomes '?'.
TEST(WideTextToText, UnitsAroundTheNarrowRange) {
    struct Case {
        std::u16string text;
        std::string narrow;
    };
    const Case cases[] = {
        {{0x00FE, 0x00FF, 0x0100}, "\xFE\xFF?"},
        {{0x0001, 0x007F, 0x0080}, "\x01\x7F\x80"},
        {{0x4E00, 0x0100, u'A'}, "??A"},
        {{0xFFFF, 0xD83D, 0xDE00, 0x01FF}, "????"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(texttest::hexBytes(c.narrow));
        uint32_t n = static_cast<uint32_t>(c.narrow.size());
        EXPECT_EQ(
            texttest::convertInto(testutil::wideRecord(c.text), TYPE_CHAR, 16, 16),
            (Call{ST_OK, c.narrow + '\0' + std::string(15 - n, '\xEE'), n + 1, static_cast<int32_t>(2 * n)}));
    }
}

// The pieces are those the narrow copy gives on the narrowed text, with the
// offset counted in wide bytes, for every capacity; units above 0xFF arrive
// as '?'.
TEST(WideTextToText, AgreesWithTheNarrowCopyOfTheNarrowedText) {
    std::mt19937 rng(11);
    for (size_t length : {0, 1, 2, 3, 5, 17, 64, 257}) {
        std::u16string wide;
        for (size_t i = 0; i < length; ++i)
            wide += static_cast<char16_t>(rng() % 4 == 0 ? 0x100 + rng() % 0xFF00 : 1 + rng() % 255);
        std::string narrow = narrowForm(wide);
        ValueRecord wideSrc = testutil::wideRecord(wide);
        ValueRecord narrowSrc = testutil::textRecord(narrow);
        for (uint32_t cap = 0; cap <= length + 3; ++cap) {
            SCOPED_TRACE("length " + std::to_string(length) + " cap " + std::to_string(cap));
            std::vector<Call> expected = readPieces(narrowSrc, TYPE_CHAR, cap, cap, 2 * length + 4);
            for (Call &call : expected)
                if (call.offset > 0) call.offset *= 2;
            EXPECT_EQ(readPieces(wideSrc, TYPE_CHAR, cap, cap, 2 * length + 4), expected);
        }
    }
}

// Given the offsets it hands back, neither piecewise conversion reads beyond
// the terminating unit, however much more the length claims.
TEST(WideTextToText, ReadsNothingBeyondAnEarlyTerminator) {
    const std::u16string content = u"0a1b2c3d4e";
    std::unique_ptr<char16_t[]> block(new char16_t[content.size() + 1]);
    std::memcpy(block.get(), content.c_str(), 2 * (content.size() + 1));
    ValueRecord src = testutil::pointerRecord(TYPE_WVARCHAR, block.get(), 2000);
    for (uint32_t cap : {0u, 1u, 2u, 3u, 11u, 64u, 5000u}) {
        SCOPED_TRACE(cap);
        std::vector<Call> calls = readPieces(src, TYPE_CHAR, cap, cap, 40);
        if (cap > 0) {
            EXPECT_EQ(calls.back().status, ST_NO_DATA);
        }
        readPieces(src, TYPE_BINARY, cap, cap, 40);
    }
}

TEST(WideTextToText, LongTextArrivesWhole) {
    std::u16string text;
    for (size_t i = 0; i < 100000; ++i) text += static_cast<char16_t>(i % 3 ? u'a' + i % 26 : 0x4E00);
    ValueRecord src = testutil::wideRecord(text);
    int32_t status, offset;
    EXPECT_EQ(texttest::readWhole<char>(src, TYPE_CHAR, &status, &offset), narrowForm(text));
    EXPECT_EQ(status, ST_OK);
    EXPECT_EQ(offset, 200000);
}

}  // namespace
