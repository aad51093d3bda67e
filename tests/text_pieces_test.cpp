// SPDX-License-Identifier: MIT
// Narrow text read piece by piece as wide text, and hexadecimal text read
// piece by piece as bytes: every call's status, destination bytes, length and
// offset, into exact-size guarded buffers.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "support/guard_pages.h"
#include "support/test_platform.h"
#include "support/text_conversions.h"

using texttest::bytes;
using texttest::Call;
using texttest::readPieces;
using texttest::W;

namespace {

constexpr uint32_t kNone = texttest::kNoLength;

// A narrow text record whose bytes lie in a block of exactly their size, so
// that the sanitizer build catches any read beyond them; srcLen may claim
// more or fewer bytes than the block holds.
struct TightText {
    explicit TightText(const std::string &content, int64_t srcLen = -1)
        : block(new char[content.size()]),
          record(testutil::pointerRecord(
              TYPE_VARCHAR, block.get(),
              srcLen < 0 ? static_cast<uint32_t>(content.size()) : static_cast<uint32_t>(srcLen))) {
        std::memcpy(block.get(), content.data(), content.size());
    }
    std::unique_ptr<char[]> block;
    ValueRecord record;
};

// ---- Narrow text to wide text ---------------------------------------------

const std::string kFill2 = "\xEE\xEE";

const texttest::PieceCase kWidePieceCases[] = {
    {"three characters in six bytes",
     bytes("abc", 4),
     0,
     6,
     {{ST_TRUNCATED, W("ab", 3), 8, 2},
      {ST_OK, W("c", 2) + kFill2, 4, 3},
      {ST_NO_DATA, "\xEE\xEE\xEE\xEE\xEE\xEE", kNone, -1}}},
    {"an odd capacity uses whole units",
     bytes("abc", 4),
     0,
     7,
     {{ST_TRUNCATED, W("ab", 3) + "\xEE", 8, 2},
      {ST_OK, W("c", 2) + kFill2 + "\xEE", 4, 3},
      {ST_NO_DATA, std::string(7, '\xEE'), kNone, -1}}},
    {"the whole text in one call",
     bytes("abc", 4),
     0,
     8,
     {{ST_OK, W("abc", 4), 8, 3}, {ST_NO_DATA, std::string(8, '\xEE'), kNone, -1}}},
    {"one unit a call, the terminator last",
     bytes("ab", 3),
     0,
     2,
     {{ST_OK, W("a", 1), 4, 1},
      {ST_OK, W("b", 1), 4, 2},
      {ST_OK, W("", 1), 4, 3},
      {ST_NO_DATA, kFill2, kNone, -1}}},
    {"capacity 0 is a length query",
     bytes("abc", 4),
     0,
     0,
     {{ST_TRUNCATED, "", 8, 0}, {ST_TRUNCATED, "", 8, 0}}},
    {"capacity 1 is a length query",
     bytes("abc", 4),
     0,
     1,
     {{ST_TRUNCATED, "\xEE", 8, 0}, {ST_TRUNCATED, "\xEE", 8, 0}}},
    {"the empty text never ends",
     bytes("", 1),
     0,
     4,
     {{ST_OK, W("", 1) + kFill2, 2, 0}, {ST_OK, W("", 1) + kFill2, 2, 0}}},
    {"Latin-1 characters keep their codes",
     bytes("\xE9\xFF", 3),
     0,
     6,
     {{ST_OK, W("\xE9\xFF", 3), 6, 2}, {ST_NO_DATA, std::string(6, '\xEE'), kNone, -1}}},
    // The terminator ends the text, wherever the length says it ends, and
    // every length reported counts from the offset to the terminator.
    {"an early terminator ends the text",
     bytes("ab\0cd", 6),
     0,
     4,
     {{ST_TRUNCATED, W("a", 2), 6, 1},
      {ST_OK, W("b", 2), 4, 2},
      {ST_NO_DATA, "\xEE\xEE\xEE\xEE", kNone, -1}}},
    {"zeros behind the terminator up to the length",
     bytes("abc\0\0\0\0\0\0\0\0", 11),
     0,
     4,
     {{ST_TRUNCATED, W("a", 2), 8, 1},
      {ST_TRUNCATED, W("b", 2), 6, 2},
      {ST_OK, W("c", 2), 4, 3},
      {ST_NO_DATA, "\xEE\xEE\xEE\xEE", kNone, -1}}},
    {"an early terminator met by single units",
     bytes("a\0cd", 5),
     0,
     2,
     {{ST_OK, W("a", 1), 4, 1}, {ST_OK, W("", 1), 4, 2}, {ST_NO_DATA, kFill2, kNone, -1}}},
    {"an early terminator in the first unit, met by a single unit",
     bytes("\0bc", 4),
     0,
     2,
     {{ST_OK, W("", 1), 4, 1}, {ST_NO_DATA, kFill2, kNone, -1}}},
    {"a length query before an early terminator",
     bytes("a\0cd", 5),
     0,
     0,
     {{ST_TRUNCATED, "", 4, 0}, {ST_TRUNCATED, "", 4, 0}}},
    {"a length query on a terminator in the first unit",
     bytes("\0abc", 5),
     0,
     0,
     {{ST_TRUNCATED, "", 2, 0}, {ST_TRUNCATED, "", 2, 0}}},
    {"an early terminator within the first piece",
     bytes("ab\0cd", 6),
     0,
     16,
     {{ST_OK, W("ab", 3) + std::string(10, '\xEE'), 6, 2}, {ST_NO_DATA, std::string(16, '\xEE'), kNone, -1}}},
    // A length that stops before the terminator: the text goes on to it.
    {"a short length, the text whole",
     bytes("abcdef", 7),
     4,
     16,
     {{ST_OK, W("abcdef", 7) + kFill2, 14, 6}, {ST_NO_DATA, std::string(16, '\xEE'), kNone, -1}}},
    {"a short length, pieces beyond it",
     bytes("abcdef", 7),
     4,
     10,
     {{ST_TRUNCATED, W("abcd", 5), 14, 4},
      {ST_OK, W("ef", 3) + std::string(4, '\xEE'), 6, 6},
      {ST_NO_DATA, std::string(10, '\xEE'), kNone, -1}}},
    {"a length of one byte, the text whole",
     bytes("abc", 4),
     1,
     8,
     {{ST_OK, W("abc", 4), 8, 3}, {ST_NO_DATA, std::string(8, '\xEE'), kNone, -1}}},
    {"a length of 2 GiB and more, the text short",
     bytes("abc", 4),
     0xFFFFFFFFu,
     6,
     {{ST_TRUNCATED, W("ab", 3), 8, 2},
      {ST_OK, W("c", 2) + kFill2, 4, 3},
      {ST_NO_DATA, std::string(6, '\xEE'), kNone, -1}}},
    {"a length query on a length of 2 GiB and more",
     bytes("ab", 3),
     0xFFFFFFFFu,
     1,
     {{ST_TRUNCATED, "\xEE", 6, 0}, {ST_TRUNCATED, "\xEE", 6, 0}}},
    {"a length query without a destination on a length of 2 GiB and more",
     bytes("ab", 3),
     0xFFFFFFFFu,
     0,
     {{ST_TRUNCATED, "", 6, 0}, {ST_TRUNCATED, "", 6, 0}}},
};

TEST(TextToWideText, PiecesTable) { texttest::expectPieceTable(kWidePieceCases, TYPE_WVARCHAR, false); }

// The pieces are those the wide copy gives on the widened text, with the
// offset counted in characters, for every capacity.
TEST(TextToWideText, AgreesWithTheWideCopyOfTheWidenedText) {
    std::mt19937 rng(7);
    for (size_t length : {0, 1, 2, 3, 5, 17, 64, 257}) {
        std::string text;
        for (size_t i = 0; i < length; ++i) text += static_cast<char>(1 + rng() % 255);
        std::u16string wide = testutil::widen(text);
        ValueRecord narrowSrc = testutil::textRecord(text);
        ValueRecord wideSrc = testutil::wideRecord(wide);
        for (uint32_t cap = 0; cap <= 2 * length + 6; ++cap) {
            SCOPED_TRACE("length " + std::to_string(length) + " cap " + std::to_string(cap));
            std::vector<Call> expected = readPieces(wideSrc, TYPE_WCHAR, cap, cap, 3 * length + 4);
            for (Call &call : expected)
                if (call.offset > 0) call.offset /= 2;
            EXPECT_EQ(readPieces(narrowSrc, TYPE_WCHAR, cap, cap, 3 * length + 4), expected);
        }
    }
}

// Given the offsets it hands back, the conversion reads nothing beyond the
// terminator, however much more the length claims, with any capacity.
TEST(TextToWideText, ReadsNothingBeyondAnEarlyTerminator) {
    TightText text(bytes("abcdefghij", 11), 1000);
    for (uint32_t cap : {0u, 2u, 3u, 4u, 8u, 22u, 64u, 5000u}) {
        SCOPED_TRACE(cap);
        std::vector<Call> calls = readPieces(text.record, TYPE_WCHAR, cap, cap, 40);
        if (cap >= 2) {
            EXPECT_EQ(calls.back().status, ST_NO_DATA);
        }
    }
}

// How far a read looks behind its piece for the terminator, whether the
// record's length stands for what remains, and offsets past the length.
TEST(TextToWideText, LookAheadTable) { texttest::expectLookAheadTable(texttest::kLookAheadCases, false); }

// ---- Length queries between pieces ---------------------------------------------

// A read of "abc" in pieces of the given capacities, each into a
// destination of exactly that size; a capacity of 0 (a wide target: below
// 2) asks for the length that remains, in the target's width and with the
// terminator, and ST_NO_DATA once the last piece was delivered.
struct QueryCase {
    const char *name;
    int32_t source, target;
    std::vector<uint32_t> caps;
    std::vector<Call> calls;
    std::string text = bytes("abc", 4);  // the source's characters, terminator included
};

TEST(TextPieces, LengthQueriesBetweenPieces) {
    const std::string e = "\xEE";
    const Call noData{ST_NO_DATA, "", kNone, -1};
    const QueryCase cases[] = {
        {"narrow to wide, whole",
         TYPE_VARCHAR,
         TYPE_WCHAR,
         {8, 0, 0},
         {{ST_OK, testutil::wideTextBytes(u"abc"), 8, 3}, noData, noData}},
        {"narrow to wide, in pieces",
         TYPE_VARCHAR,
         TYPE_WCHAR,
         {4, 0, 1, 4, 0, 4, 0},
         {{ST_TRUNCATED, testutil::wideTextBytes(u"a"), 8, 1},
          {ST_TRUNCATED, "", 6, 1},
          {ST_TRUNCATED, e, 6, 1},
          {ST_TRUNCATED, testutil::wideTextBytes(u"b"), 6, 2},
          {ST_TRUNCATED, "", 4, 2},
          {ST_OK, testutil::wideTextBytes(u"c"), 4, 3},
          noData}},
        {"narrow to narrow",
         TYPE_VARCHAR,
         TYPE_CHAR,
         {2, 0, 8, 0},
         {{ST_TRUNCATED, bytes("a\0", 2), 4, 1},
          {ST_TRUNCATED, "", 3, 1},
          {ST_OK, bytes("bc\0", 3) + e + e + e + e + e, 3, 3},
          noData}},
        {"wide to narrow",
         TYPE_WVARCHAR,
         TYPE_CHAR,
         {2, 0, 4, 0},
         {{ST_TRUNCATED, bytes("a\0", 2), 4, 2},
          {ST_TRUNCATED, "", 3, 2},
          {ST_OK, bytes("bc\0", 3) + e, 3, 6},
          noData}},
        {"wide to wide",
         TYPE_WVARCHAR,
         TYPE_WCHAR,
         {4, 0, 1, 6, 0},
         {{ST_TRUNCATED, testutil::wideTextBytes(u"a"), 8, 2},
          {ST_TRUNCATED, "", 6, 2},
          {ST_TRUNCATED, e, 6, 2},
          {ST_OK, testutil::wideTextBytes(u"bc"), 6, 6},
          noData}},
        // A query at the offset the last piece handed back, with only the
        // terminator left: the read is over.
        {"narrow to wide, a query after the whole text",
         TYPE_VARCHAR,
         TYPE_WCHAR,
         {8, 0},
         {{ST_OK, testutil::wideTextBytes(u"a") + e + e + e + e, 4, 1}, noData},
         bytes("a", 2)},
        {"narrow to narrow, a query after the whole text",
         TYPE_VARCHAR,
         TYPE_CHAR,
         {4, 0},
         {{ST_OK, bytes("a\0", 2) + e + e, 2, 1}, noData},
         bytes("a", 2)},
        {"narrow to wide, a query after an early terminator",
         TYPE_VARCHAR,
         TYPE_WCHAR,
         {4, 4, 0},
         {{ST_TRUNCATED, testutil::wideTextBytes(u"a"), 6, 1},
          {ST_OK, testutil::wideTextBytes(u"b"), 4, 2},
          noData},
         bytes("ab\0cd", 6)},
        {"wide to narrow, a query after an early terminator",
         TYPE_WVARCHAR,
         TYPE_CHAR,
         {2, 2, 0},
         {{ST_TRUNCATED, bytes("a\0", 2), 3, 2}, {ST_OK, bytes("b\0", 2), 2, 4}, noData},
         bytes("ab\0cd", 6)},
    };
    for (const QueryCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string wide = testutil::widen(c.text);
        ValueRecord src =
            c.source == TYPE_WVARCHAR
                ? testutil::pointerRecord(c.source, wide.data(), 2 * static_cast<uint32_t>(wide.size()))
                : testutil::pointerRecord(c.source, c.text.data(), static_cast<uint32_t>(c.text.size()));
        ASSERT_EQ(c.caps.size(), c.calls.size());
        int32_t offset = 0;
        for (size_t i = 0; i < c.caps.size(); ++i) {
            SCOPED_TRACE("call " + std::to_string(i) + ", capacity " + std::to_string(c.caps[i]));
            Call call = texttest::convertInto(src, c.target, c.caps[i], c.caps[i], offset);
            EXPECT_EQ(call, c.calls[i]);
            if (call.status == ST_OK || call.status == ST_TRUNCATED) offset = call.offset;
        }
    }
}

// A record that sb_zsqlConvert cut short keeps the whole text's length
// while its buffer holds the first piece; read as text of the other width,
// piece by piece and through the record front end, it is the text it holds
// and every length counts that text, whether the buffer lies in ordinary
// memory or right against an unreadable page.
TEST(TextAcrossWidths, TruncatedRecordsReadBackInPieces) {
    const std::string text = "The quick brown fox";
    struct Case {
        const char *name;
        bool wide;         // the text is wide, read as narrow
        uint32_t cutCap;   // the room of the conversion that cut it
        uint32_t readCap;  // the pieces it is read in
        std::vector<Call> calls;
    };
    const Call noData{ST_NO_DATA, "", kNone, -1};
    const Case cases[] = {
        {"narrow, read as wide",
         false,
         8,
         6,
         {{ST_TRUNCATED, W("Th", 3), 16, 2},
          {ST_TRUNCATED, W("e ", 3), 12, 4},
          {ST_TRUNCATED, W("qu", 3), 8, 6},
          {ST_OK, W("i", 2) + "\xEE\xEE", 4, 7},
          {ST_NO_DATA, std::string(6, '\xEE'), kNone, -1}}},
        {"wide, read as narrow",
         true,
         16,
         3,
         {{ST_TRUNCATED, bytes("Th\0", 3), 8, 4},
          {ST_TRUNCATED, bytes("e \0", 3), 6, 8},
          {ST_TRUNCATED, bytes("qu\0", 3), 4, 12},
          {ST_OK, bytes("i\0\xEE", 3), 2, 14},
          {ST_NO_DATA, "\xEE\xEE\xEE", kNone, -1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string wide = testutil::widen(text);
        ValueRecord whole = c.wide ? testutil::wideRecord(wide) : testutil::textRecord(text);
        testutil::GuardedBuffer cut(c.cutCap);
        ValueRecord record{};
        testutil::storePointer(record, cut.data());
        ASSERT_EQ(sb_zsqlConvert(&record, &whole, whole.type, c.cutCap, DATEFMT_YMD, '-', nullptr),
                  ST_TRUNCATED);
        ASSERT_EQ(record.length, c.wide ? 40u : 20u);
        ASSERT_EQ(record.truncated, 1);
        const int32_t target = c.wide ? TYPE_CHAR : TYPE_WCHAR;
        auto check = [&](const void *held) {
            testutil::storePointer(record, held);
            EXPECT_EQ(readPieces(record, target, c.readCap, c.readCap, c.calls.size()), c.calls);
            EXPECT_EQ(texttest::firstPieceInRecord(record, target, c.readCap),
                      texttest::asFirstPieceInRecord(c.calls.front()));
        };
        if (c.wide) {
            std::u16string held(reinterpret_cast<const char16_t *>(cut.data()), c.cutCap / 2 - 1);
            ASSERT_EQ(held, u"The qui");
            testutil::inEveryPlacement(held, check);
        } else {
            std::string held(cut.chars());
            ASSERT_EQ(held, "The qui");
            testutil::inEveryPlacement(held, check);
        }
    }
}

TEST(TextToWideText, AllocatesNothing) {
    testplat::reset();
    std::string text(10000, 'x');
    ValueRecord src = testutil::textRecord(text);
    readPieces(src, TYPE_WCHAR, 4096, 4096);
    EXPECT_EQ(testplat::allocationCount(), 0);
}

// A long text read in pieces arrives whole and in order.
TEST(TextToWideText, LongTextArrivesWhole) {
    std::string text;
    for (size_t i = 0; i < 100000; ++i) text += static_cast<char>('a' + i % 26);
    ValueRecord src = testutil::textRecord(text);
    int32_t status, offset;
    EXPECT_EQ(texttest::readWhole<char16_t>(src, TYPE_WCHAR, &status, &offset), testutil::widen(text));
    EXPECT_EQ(status, ST_OK);
    EXPECT_EQ(offset, 100000);
}

// ---- Hexadecimal text to binary -----------------------------------------------

const texttest::PieceCase kHexCases[] = {
    {"digits in either case",
     bytes("0A1b", 5),
     0,
     4,
     {{ST_OK, "\x0A\x1B\xEE\xEE", 2, 2}, {ST_NO_DATA, "\xEE\xEE\xEE\xEE", kNone, -1}}},
    {"a 0x prefix",
     bytes("0x0A1B", 7),
     0,
     2,
     {{ST_OK, "\x0A\x1B", 2, 2}, {ST_NO_DATA, "\xEE\xEE", kNone, -1}}},
    {"a 0X prefix",
     bytes("0X0a1b", 7),
     0,
     2,
     {{ST_OK, "\x0A\x1B", 2, 2}, {ST_NO_DATA, "\xEE\xEE", kNone, -1}}},
    {"the prefix alone", bytes("0x", 3), 0, 2, {{ST_OK, "\xEE\xEE", 0, 0}, {ST_OK, "\xEE\xEE", 0, 0}}},
    {"the empty text", bytes("", 1), 0, 2, {{ST_OK, "\xEE\xEE", 0, 0}, {ST_OK, "\xEE\xEE", 0, 0}}},
    {"an odd length", bytes("ABC", 4), 0, 4, {{ST_BAD_HEX, "\xEE\xEE\xEE\xEE", kNone, -1}}},
    {"an odd length after the prefix", bytes("0x1", 4), 0, 4, {{ST_BAD_HEX, "\xEE\xEE\xEE\xEE", kNone, -1}}},
    {"a character that is no digit", bytes("0G", 3), 0, 4, {{ST_BAD_HEX, "\xEE\xEE\xEE\xEE", kNone, -1}}},
    {"a bad pair after good ones", bytes("0A0g", 5), 0, 4, {{ST_BAD_HEX, "\x0A\xEE\xEE\xEE", kNone, -1}}},
    {"a bad second half", bytes("A:", 3), 0, 4, {{ST_BAD_HEX, "\xEE\xEE\xEE\xEE", kNone, -1}}},
    {"pieces of two bytes",
     bytes("A1B2C3", 7),
     0,
     2,
     {{ST_TRUNCATED, "\xA1\xB2", 2, 2}, {ST_OK, "\xC3\xEE", 1, 3}, {ST_NO_DATA, "\xEE\xEE", kNone, -1}}},
    {"pieces after a prefix",
     bytes("0xA1B2C3D4", 11),
     0,
     2,
     {{ST_TRUNCATED, "\xA1\xB2", 2, 2}, {ST_OK, "\xC3\xD4", 2, 4}, {ST_NO_DATA, "\xEE\xEE", kNone, -1}}},
    {"a bad pair in a later piece",
     bytes("A1B2ZZ", 7),
     0,
     2,
     {{ST_TRUNCATED, "\xA1\xB2", 2, 2}, {ST_BAD_HEX, "\xEE\xEE", kNone, -1}}},
    {"capacity 0 delivers nothing",
     bytes("A1B2", 5),
     0,
     0,
     {{ST_TRUNCATED, "", 0, 0}, {ST_TRUNCATED, "", 0, 0}}},
    // The length and the terminator disagree: the text ends at its zero.
    {"an early terminator, odd length claimed",
     bytes("A1B2\0C3D4", 10),
     0,
     4,
     {{ST_OK, "\xA1\xB2\xEE\xEE", 2, 2}, {ST_NO_DATA, "\xEE\xEE\xEE\xEE", kNone, -1}}},
    {"an early terminator met in a later piece",
     bytes("A1B2\0C3D4", 10),
     0,
     1,
     {{ST_TRUNCATED, "\xA1", 1, 1}, {ST_OK, "\xB2", 1, 2}, {ST_NO_DATA, "\xEE", kNone, -1}}},
    // A length of 2 GiB or more, the text ending early: the later pieces
    // go on up to its zero.
    {"an early terminator in a text that claims 2 GiB",
     bytes("A1B2C3", 7),
     0x80000000u,
     1,
     {{ST_TRUNCATED, "\xA1", 1, 1},
      {ST_TRUNCATED, "\xB2", 1, 2},
      {ST_OK, "\xC3", 1, 3},
      {ST_NO_DATA, "\xEE", kNone, -1}}},
    {"an early terminator after an odd count",
     bytes("A1B\0C3D4", 9),
     0,
     4,
     {{ST_BAD_HEX, "\xEE\xEE\xEE\xEE", kNone, -1}}},
    {"a short length cuts the text",
     bytes("A1B2C3", 7),
     5,
     8,
     {{ST_OK, "\xA1\xB2\xEE\xEE\xEE\xEE\xEE\xEE", 2, 2}, {ST_NO_DATA, std::string(8, '\xEE'), kNone, -1}}},
    {"a short odd length", bytes("A1B2C3", 7), 4, 8, {{ST_BAD_HEX, std::string(8, '\xEE'), kNone, -1}}},
    {"a single byte ends too",
     bytes("AB", 3),
     0,
     4,
     {{ST_OK, "\xAB\xEE\xEE\xEE", 1, 1}, {ST_NO_DATA, "\xEE\xEE\xEE\xEE", kNone, -1}}},
};

TEST(TextToBinary, PiecesTable) { texttest::expectPieceTable(kHexCases, TYPE_VARBINARY, false); }

// Wide hexadecimal text decodes exactly as its narrow form does, piece by
// piece, its length and terminator read the same way.
TEST(WideTextToBinary, PiecesAsNarrowText) { texttest::expectPieceTable(kHexCases, TYPE_BINARY, true); }

// Every byte value, read in pieces of every size, arrives whole and in order.
TEST(TextToBinary, EveryByteInPiecesOfEverySize) {
    std::string hex = "0x";
    std::string expected;
    static const char digits[] = "0123456789abcdef";
    for (int b = 0; b < 256; ++b) {
        hex += digits[b >> 4];
        hex += (b % 2 ? "0123456789ABCDEF" : digits)[b & 15];
        expected += static_cast<char>(b);
    }
    ValueRecord src = testutil::textRecord(hex);
    for (uint32_t cap = 1; cap <= 300; cap += cap < 20 ? 1 : 37) {
        SCOPED_TRACE(cap);
        std::vector<Call> calls = readPieces(src, TYPE_BINARY, cap, cap, 300);
        ASSERT_EQ(calls.back().status, ST_NO_DATA);
        std::string got;
        for (size_t i = 0; i + 1 < calls.size(); ++i) got += calls[i].bytes.substr(0, calls[i].outLen);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(calls[calls.size() - 2].status, ST_OK);
        EXPECT_EQ(calls[calls.size() - 2].offset, 256);
    }
}

TEST(TextToBinary, ReadsNothingBeyondTheTerminatorOrTheLength) {
    TightText early(bytes("A1B2C3", 7), 1000);  // the length claims more
    TightText shorter("A1B2C3", 5);             // no terminator within the length
    for (uint32_t cap : {0u, 1u, 2u, 3u, 100u}) {
        SCOPED_TRACE(cap);
        std::vector<Call> calls = readPieces(early.record, TYPE_BINARY, cap, cap, 10);
        if (cap > 0) {
            EXPECT_EQ(calls.back().status, ST_NO_DATA);
        }
        calls = readPieces(shorter.record, TYPE_BINARY, cap, cap, 10);
        if (cap > 0) {
            EXPECT_EQ(calls.back().status, ST_NO_DATA);
        }
    }
}

// Hexadecimal text resumed at an offset a read could hand back, or past
// it: a text of an odd length fails at any offset, and past the end, or in
// the empty value (length 0, no pointer) at any offset above 0, there is
// nothing left. Nothing is written, and neither length nor offset is
// handed back.
TEST(TextToBinary, ResumedAtAnOffset) {
    struct Case {
        const char *name;
        std::string text;  // terminator included
        int32_t offset;
        uint32_t cap;
        Call expected;
    };
    const std::string e4(4, '\xEE');
    const Case cases[] = {
        {"an odd length, resumed", bytes("ABC", 4), 1, 4, {ST_BAD_HEX, e4, kNone, -1}},
        {"resumed in the middle", bytes("0A0B", 5), 1, 4, {ST_OK, bytes("\x0B\xEE\xEE\xEE", 4), 1, 2}},
        {"resumed at the end", bytes("0A0B", 5), 2, 4, {ST_NO_DATA, e4, kNone, -1}},
        {"resumed past the end", bytes("0A0B", 5), 5, 4, {ST_NO_DATA, e4, kNone, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string wide = testutil::widen(c.text);
        const uint32_t length = static_cast<uint32_t>(c.text.size());
        ValueRecord narrow = testutil::pointerRecord(TYPE_VARCHAR, c.text.data(), length);
        ValueRecord wideSrc = testutil::pointerRecord(TYPE_WVARCHAR, wide.data(), 2 * length);
        EXPECT_EQ(texttest::convertInto(narrow, TYPE_BINARY, c.cap, c.cap, c.offset), c.expected);
        EXPECT_EQ(texttest::convertInto(wideSrc, TYPE_BINARY, c.cap, c.cap, c.offset), c.expected);
    }
    for (int32_t type : {TYPE_VARCHAR, TYPE_WVARCHAR}) {
        ValueRecord empty = testutil::pointerRecord(type, nullptr, 0);
        for (int32_t offset : {1, 2, 17, 4095, 1 << 30})
            for (uint32_t cap : {0u, 16u}) {
                SCOPED_TRACE("the empty value at " + std::to_string(offset) + ", cap " + std::to_string(cap));
                EXPECT_EQ(texttest::convertInto(empty, TYPE_BINARY, cap, cap, offset),
                          (Call{ST_NO_DATA, std::string(cap, '\xEE'), kNone, -1}));
            }
    }
}

// Through the record front end the first piece arrives, marked truncated.
TEST(TextToBinary, FirstPieceThroughTheRecordFrontEnd) {
    std::string hex = "A1B2C3";
    ValueRecord src = testutil::textRecord(hex);
    unsigned char out[2];
    ValueRecord dst{};
    testutil::storePointer(dst, out);
    ASSERT_EQ(sb_zsqlConvert(&dst, &src, TYPE_VARBINARY, 2, 2, '-', nullptr), ST_TRUNCATED);
    EXPECT_EQ(dst.length, 2u);
    EXPECT_EQ(dst.truncated, 1);
    EXPECT_EQ(out[0], 0xA1);
    EXPECT_EQ(out[1], 0xB2);
}

}  // namespace
