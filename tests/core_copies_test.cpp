// SPDX-License-Identifier: MIT
// Same-kind copies through sb_zdbcConvert: every piece of a piecewise read,
// with its status, length and offset, into exact-size guarded buffers.
#include <gtest/gtest.h>

#include <cstring>

#include "api/front_ends.h"
#include "support/buffers.h"
#include "support/guard_pages.h"
#include "support/text_conversions.h"

using testutil::GuardedBuffer;

namespace {

struct Piece {
    int32_t status;
    std::string bytes;  // what the piece leaves at the destination
    uint32_t outLen;
    int32_t offset;
};

// Reads the record piece by piece with the given capacity and compares every
// call with the expected pieces; the last expected piece is usually
// ST_NO_DATA (nothing written, length and offset untouched).
void expectPieces(const ValueRecord &src, int32_t target, uint32_t cap, const std::vector<Piece> &pieces) {
    int32_t offset = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece &p = pieces[i];
        GuardedBuffer buffer(cap);
        uint32_t length = 0xDEAD;
        int32_t before = offset;
        int32_t status = sb_zdbcConvert(&src, target, buffer.data(), cap, &length, &offset, 2, '-', nullptr);
        SCOPED_TRACE("piece " + std::to_string(i) + " cap " + std::to_string(cap));
        ASSERT_EQ(status, p.status);
        EXPECT_TRUE(buffer.guardIntact());
        EXPECT_EQ(buffer.bytes(p.bytes.size()), p.bytes);
        if (status == ST_OK || status == ST_TRUNCATED) {
            EXPECT_EQ(length, p.outLen);
            EXPECT_EQ(offset, p.offset);
        } else {
            EXPECT_EQ(length, 0xDEADu);
            EXPECT_EQ(offset, before);
        }
    }
}

std::string S(const char *bytes, size_t n) { return std::string(bytes, n); }
// The first n units of a text (its terminator included) as wide text lies
// in memory.
std::string W(const char *text, size_t n) { return testutil::wideBytes(std::string(text, n)); }

TEST(CopyNarrowText, TenCharactersInFiveByteBuffers) {
    std::string text = "0123456789";
    ValueRecord src = testutil::textRecord(text);
    expectPieces(src, TYPE_CHAR, 5,
                 {{ST_TRUNCATED, S("0123\0", 5), 11, 4},
                  {ST_TRUNCATED, S("4567\0", 5), 7, 8},
                  {ST_OK, S("89\0", 3), 3, 10},
                  {ST_NO_DATA, S("\xEE\xEE\xEE\xEE\xEE", 5), 0, 0}});
}

TEST(CopyNarrowText, WholeTextInOneCall) {
    std::string text = "0123456789";
    ValueRecord src = testutil::textRecord(text, TYPE_CHAR);
    for (uint32_t cap : {11u, 12u})
        expectPieces(src, TYPE_LONGVARCHAR, cap, {{ST_OK, text + '\0', 11, 10}, {ST_NO_DATA, "", 0, 0}});
}

TEST(CopyNarrowText, EmptyTextNeverEnds) {
    std::string text;
    ValueRecord src = testutil::textRecord(text);
    expectPieces(src, TYPE_CHAR, 4, {{ST_OK, S("\0", 1), 1, 0}, {ST_OK, S("\0", 1), 1, 0}});
}

TEST(CopyNarrowText, OneByteBufferDeliversByteByByte) {
    std::string text = "ab";
    ValueRecord src = testutil::textRecord(text);
    expectPieces(
        src, TYPE_CHAR, 1,
        {{ST_OK, "a", 2, 1}, {ST_OK, "b", 2, 2}, {ST_OK, S("\0", 1), 2, 3}, {ST_NO_DATA, "\xEE", 0, 0}});
}

TEST(CopyNarrowText, ZeroCapacityIsALengthQuery) {
    std::string text = "abcdef";
    ValueRecord src = testutil::textRecord(text);
    expectPieces(src, TYPE_CHAR, 0, {{ST_TRUNCATED, "", 7, 0}, {ST_TRUNCATED, "", 7, 0}});
    // Part way through a read the query reports what remains.
    uint32_t length = 0;
    int32_t offset = 4;
    EXPECT_EQ(sb_zdbcConvert(&src, TYPE_CHAR, nullptr, 0, &length, &offset, 2, '-', nullptr), ST_TRUNCATED);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(offset, 4);
    offset = 6;
    EXPECT_EQ(sb_zdbcConvert(&src, TYPE_CHAR, nullptr, 0, &length, &offset, 2, '-', nullptr), ST_NO_DATA);
}

TEST(CopyNarrowText, OffsetPastTheValueFindsNoData) {
    std::string text = "abc";
    ValueRecord src = testutil::textRecord(text);
    for (int32_t start : {4, 5, 1000, INT32_MAX}) {
        char buffer[8];
        int32_t offset = start;
        EXPECT_EQ(sb_zdbcConvert(&src, TYPE_CHAR, buffer, 1, nullptr, &offset, 2, '-', nullptr), ST_NO_DATA);
        EXPECT_EQ(sb_zdbcConvert(&src, TYPE_CHAR, buffer, 8, nullptr, &offset, 2, '-', nullptr), ST_NO_DATA);
    }
}

TEST(CopyNarrowText, StopsAtAnEarlyTerminatorAndPadsWithZeros) {
    const char bytes[] = "ab\0cd";  // srcLen 6 claims more than the text holds
    ValueRecord src = testutil::pointerRecord(TYPE_VARCHAR, bytes, 6);
    expectPieces(src, TYPE_CHAR, 5, {{ST_TRUNCATED, S("ab\0\0\0", 5), 6, 4}});
}

// The copies go by the record's length: a zero inside it fills the rest of
// its piece with zeros, and the next piece goes on behind it. (Text read
// across widths ends at such a zero instead: text_pieces_test and
// wide_text_test.)
TEST(CopyText, AZeroInsideTheLengthFillsItsPieceAndTheReadGoesOn) {
    struct Case {
        const char *what;
        int32_t type;
        std::string bytes;  // the value, as long as its record says
        uint32_t cap;
        std::vector<Piece> pieces;
    };
    const std::u16string wideZero = std::u16string(u"a\0b\0", 4), wideTwo = std::u16string(u"ab\0cd\0", 6);
    const std::string wideZeroBytes(reinterpret_cast<const char *>(wideZero.data()), 8);
    const std::string wideTwoBytes(reinterpret_cast<const char *>(wideTwo.data()), 12);
    const Case cases[] = {
        {"a\\0b\\0 in 3 bytes",
         TYPE_VARCHAR,
         S("a\0b\0", 4),
         3,
         {{ST_TRUNCATED, S("a\0\0", 3), 4, 2},
          {ST_OK, S("b\0", 2), 2, 3},
          {ST_NO_DATA, "\xEE\xEE\xEE", 0, 0}}},
        {"ab\\0cd in 5 bytes",
         TYPE_VARCHAR,
         S("ab\0cd\0", 6),
         5,
         {{ST_TRUNCATED, S("ab\0\0\0", 5), 6, 4}, {ST_OK, S("d\0", 2), 2, 5}, {ST_NO_DATA, "", 0, 0}}},
        {"wide a\\0b\\0 in 6 bytes",
         TYPE_WVARCHAR,
         wideZeroBytes,
         6,
         {{ST_TRUNCATED, W("a\0\0", 3), 8, 4}, {ST_OK, W("b\0", 2), 4, 6}, {ST_NO_DATA, "", 0, 0}}},
        {"wide ab\\0cd in 10 bytes",
         TYPE_WVARCHAR,
         wideTwoBytes,
         10,
         {{ST_TRUNCATED, W("ab\0\0\0", 5), 12, 8}, {ST_OK, W("d\0", 2), 4, 10}, {ST_NO_DATA, "", 0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ValueRecord src =
            testutil::pointerRecord(c.type, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        expectPieces(src, c.type == TYPE_VARCHAR ? TYPE_CHAR : TYPE_WCHAR, c.cap, c.pieces);
    }
}

TEST(CopyWideText, ThreeCharactersInSixBytes) {
    std::u16string text = u"abc";
    ValueRecord src = testutil::wideRecord(text);
    expectPieces(src, TYPE_WCHAR, 6,
                 {{ST_TRUNCATED, W("ab", 3), 8, 4}, {ST_OK, W("c", 2), 4, 6}, {ST_NO_DATA, "", 0, 0}});
}

TEST(CopyWideText, TwoByteBufferDeliversUnitByUnit) {
    std::u16string text = u"ab";
    ValueRecord src = testutil::wideRecord(text);
    expectPieces(src, TYPE_WCHAR, 2,
                 {{ST_OK, W("a", 1), 4, 2},
                  {ST_OK, W("b", 1), 4, 4},
                  {ST_OK, W("", 1), 4, 6},
                  {ST_NO_DATA, "", 0, 0}});
}

TEST(CopyWideText, OddCapacityUsesWholeUnits) {
    std::u16string text = u"abcd";
    ValueRecord src = testutil::wideRecord(text);
    // 7 bytes hold three units: two characters and a terminator.
    expectPieces(src, TYPE_WCHAR, 7,
                 {{ST_TRUNCATED, W("ab", 3) + "\xEE", 10, 4},
                  {ST_OK, W("cd", 3) + "\xEE", 6, 8},
                  {ST_NO_DATA, "", 0, 0}});
}

TEST(CopyWideText, CapacityBelowTwoIsALengthQuery) {
    std::u16string text = u"abc";
    ValueRecord src = testutil::wideRecord(text);
    for (uint32_t cap : {0u, 1u}) expectPieces(src, TYPE_WCHAR, cap, {{ST_TRUNCATED, "", 8, 0}});
}

TEST(CopyBinary, TenBytesInFourByteBuffers) {
    const unsigned char bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ValueRecord src = testutil::pointerRecord(TYPE_VARBINARY, bytes, 10);
    expectPieces(src, TYPE_BINARY, 4,
                 {{ST_TRUNCATED, S("\0\1\2\3", 4), 10, 4},
                  {ST_TRUNCATED, S("\4\5\6\7", 4), 10, 8},
                  {ST_OK, S("\x08\x09\xEE\xEE", 4), 10, 10},
                  {ST_NO_DATA, "", 0, 0}});
}

TEST(CopyBinary, ZeroCapacityAndOffsetsPastTheEnd) {
    const unsigned char bytes[3] = {7, 8, 9};
    ValueRecord src = testutil::pointerRecord(TYPE_VARBINARY, bytes, 3);
    expectPieces(src, TYPE_BINARY, 0, {{ST_TRUNCATED, "", 3, 0}});
    int32_t offset = 1;
    EXPECT_EQ(sb_zdbcConvert(&src, TYPE_BINARY, nullptr, 0, nullptr, &offset, 2, '-', nullptr), ST_NO_DATA);
    offset = 4;
    unsigned char buffer[8];
    EXPECT_EQ(sb_zdbcConvert(&src, TYPE_BINARY, buffer, 8, nullptr, &offset, 2, '-', nullptr), ST_NO_DATA);
}

TEST(CopyBinary, SqlConvertDeliversTheFirstPiece) {
    const unsigned char bytes[6] = {1, 2, 3, 4, 5, 6};
    ValueRecord src = testutil::pointerRecord(TYPE_VARBINARY, bytes, 6);
    GuardedBuffer buffer(4);
    ValueRecord dst = testutil::pointerRecord(TYPE_BINARY, buffer.data(), 0);
    ASSERT_EQ(sb_zsqlConvert(&dst, &src, TYPE_BINARY, 4, 2, '-', nullptr), ST_TRUNCATED);
    EXPECT_EQ(dst.length, 6u);
    EXPECT_EQ(dst.truncated, 1);
    EXPECT_EQ(buffer.bytes(4), S("\1\2\3\4", 4));
    EXPECT_TRUE(buffer.guardIntact());
}

TEST(CopyFixed, WholeValueOrNothing) {
    ValueRecord src = testutil::valueRecord<int64_t>(TYPE_BIGINT, 0x0807060504030201);
    struct Case {
        uint32_t cap;
        int32_t status;
    };
    for (Case c : {Case{4, ST_RIGHT_TRUNC}, Case{7, ST_RIGHT_TRUNC}, Case{8, ST_OK}, Case{12, ST_OK}}) {
        GuardedBuffer buffer(c.cap);
        uint32_t length = 0;
        EXPECT_EQ(
            sb_zdbcConvert(&src, TYPE_VARBINARY, buffer.data(), c.cap, &length, nullptr, 2, '-', nullptr),
            c.status);
        EXPECT_TRUE(buffer.guardIntact());
        if (c.status == ST_OK) {
            EXPECT_EQ(length, 8u);
            EXPECT_EQ(buffer.bytes(8), testutil::nativeBytes(int64_t{0x0807060504030201}));
        } else {
            EXPECT_EQ(buffer.data()[0], 0xEE);
        }
    }
}

// The raw copy moves bytes as they lie in memory: a short binary value
// fills the first bytes of a wider target (its low bytes on a little-endian
// machine, its high bytes on a big-endian one) and leaves the rest.
TEST(CopyFixed, ShortBinaryFillsTheFirstBytesOfAWiderTarget) {
    const unsigned char bytes[2] = {0x34, 0x12};
    ValueRecord src = testutil::pointerRecord(TYPE_BINARY, bytes, 2);
    unsigned char value[4] = {0x7F, 0x7F, 0x7F, 0x7F};
    ASSERT_EQ(sb_zdbcConvert(&src, TYPE_INTEGER, value, 4, nullptr, nullptr, 2, '-', nullptr), ST_OK);
    const unsigned char expected[4] = {0x34, 0x12, 0x7F, 0x7F};
    EXPECT_EQ(std::memcmp(value, expected, 4), 0);
}

// 0x90000000 bytes, more than a signed 32-bit offset reaches, mapped without
// reserving memory: only the pages a test touches are ever backed. A 32-bit
// target holds no object that large (its objects end at 2 GiB), so the
// tests that need one skip there.
#if SIZE_MAX > UINT32_MAX
#define ZLV_LARGE_MAPPINGS 1
#else
constexpr const char *kNoLargeMappings = "a value of more than 2 GiB does not fit a 32-bit address space";
#endif

class LargeMapping : public testutil::UntouchedPages {
public:
    static constexpr size_t kSize = 0x90000000u;
    LargeMapping() : UntouchedPages(kSize) {}
};

// A value longer than the offset can count: the read goes up to INT32_MAX
// bytes and then says so, rather than wrapping to the start. The value's
// pages are mapped but only the last few are ever touched.
TEST(CopyPieces, OffsetNeverPassesItsSigned32BitRange) {
#if !defined(ZLV_LARGE_MAPPINGS)
    GTEST_SKIP() << kNoLargeMappings;
#else
    LargeMapping map;
    if (!map.ok()) GTEST_SKIP() << map.whyNot();
    const size_t size = LargeMapping::kSize;
    const unsigned char *bytes = map.bytes();
    for (int32_t type : {TYPE_LONGVARBINARY, TYPE_LONGVARCHAR}) {
        ValueRecord src = testutil::pointerRecord(type, bytes, static_cast<uint32_t>(size));
        int32_t target = type == TYPE_LONGVARBINARY ? TYPE_BINARY : TYPE_CHAR;
        std::vector<unsigned char> buffer(4096);
        int32_t offset = INT32_MAX - 100;
        uint32_t length = 0;
        EXPECT_EQ(sb_zdbcConvert(&src, target, buffer.data(), 4096, &length, &offset, 2, '-', nullptr),
                  ST_TRUNCATED);
        EXPECT_EQ(offset, INT32_MAX);
        EXPECT_EQ(sb_zdbcConvert(&src, target, buffer.data(), 4096, &length, &offset, 2, '-', nullptr),
                  ST_RANGE);
        EXPECT_EQ(offset, INT32_MAX);
    }
    // Hexadecimal text of the same value stops there too.
    ValueRecord binary = testutil::pointerRecord(TYPE_LONGVARBINARY, bytes, static_cast<uint32_t>(size));
    for (int32_t target : {TYPE_CHAR, TYPE_WCHAR}) {
        std::vector<unsigned char> buffer(4096);
        int32_t offset = INT32_MAX - 100;
        uint32_t length = 0;
        EXPECT_EQ(sb_zdbcConvert(&binary, target, buffer.data(), 4096, &length, &offset, 2, '-', nullptr),
                  ST_TRUNCATED);
        EXPECT_EQ(offset, INT32_MAX);
        EXPECT_EQ(sb_zdbcConvert(&binary, target, buffer.data(), 4096, &length, &offset, 2, '-', nullptr),
                  ST_RANGE);
    }
#endif
}

// Text read across widths near the same limit: code 5 counts its offset in
// characters, code 22 in bytes of the wide source.
TEST(CopyPieces, CrossWidthTextStopsAtTheOffsetLimitToo) {
#if !defined(ZLV_LARGE_MAPPINGS)
    GTEST_SKIP() << kNoLargeMappings;
#else
    LargeMapping map;
    if (!map.ok()) GTEST_SKIP() << map.whyNot();
    const size_t size = LargeMapping::kSize;
    unsigned char *bytes = map.bytes();
    const size_t narrowAt = INT32_MAX, wideAt = 2 * size_t{INT32_MAX / 2};
    std::memset(bytes + narrowAt - 200, 'x', 400);

    std::vector<unsigned char> buffer(64);
    uint32_t length = 0;
    ValueRecord narrow = testutil::pointerRecord(TYPE_LONGVARCHAR, bytes, static_cast<uint32_t>(size));
    int32_t offset = INT32_MAX - 20;
    EXPECT_EQ(sb_zdbcConvert(&narrow, TYPE_WCHAR, buffer.data(), 64, &length, &offset, 2, '-', nullptr),
              ST_TRUNCATED);
    EXPECT_EQ(offset, INT32_MAX);
    EXPECT_EQ(sb_zdbcConvert(&narrow, TYPE_WCHAR, buffer.data(), 64, &length, &offset, 2, '-', nullptr),
              ST_RANGE);

    // The same pages as wide text: units of 'y' around the limit.
    const char16_t y = u'y';
    for (size_t i = wideAt - 200; i < wideAt + 200; i += 2) std::memcpy(bytes + i, &y, 2);
    ValueRecord wide = testutil::pointerRecord(TYPE_LONGWVARCHAR, bytes, static_cast<uint32_t>(size));
    offset = static_cast<int32_t>(wideAt - 40);
    EXPECT_EQ(sb_zdbcConvert(&wide, TYPE_CHAR, buffer.data(), 64, &length, &offset, 2, '-', nullptr),
              ST_TRUNCATED);
    EXPECT_EQ(offset, static_cast<int32_t>(wideAt));
    EXPECT_EQ(buffer[0], 'y');
    EXPECT_EQ(sb_zdbcConvert(&wide, TYPE_CHAR, buffer.data(), 64, &length, &offset, 2, '-', nullptr),
              ST_RANGE);
#endif
}

using texttest::Call;

// Values that must arrive byte for byte, in every piece: an exact fit, units
// whose high byte is set, the empty wide text in a one-unit room.
TEST(SameKindCopies, ValuesArriveWhole) {
    const unsigned char four[4] = {0x01, 0xFE, 0x00, 0x7F};
    const std::u16string high = {0x4E00, 0x0100, u'A'};
    const std::u16string empty;
    auto noData = [](uint32_t cap) {
        return Call{ST_NO_DATA, std::string(cap, '\xEE'), texttest::kNoLength, -1};
    };
    struct Case {
        const char *name;
        ValueRecord src;
        int32_t target;
        uint32_t cap;
        std::vector<Call> calls;  // each piece into exactly cap bytes
    };
    const Case cases[] = {
        {"binary, an exact fit",
         testutil::pointerRecord(TYPE_VARBINARY, four, 4),
         TYPE_BINARY,
         4,
         {{ST_OK, S(reinterpret_cast<const char *>(four), 4), 4, 4}, noData(4)}},
        {"binary, one byte short",
         testutil::pointerRecord(TYPE_VARBINARY, four, 4),
         TYPE_BINARY,
         3,
         {{ST_TRUNCATED, S(reinterpret_cast<const char *>(four), 3), 4, 3},
          {ST_OK, S("\x7F\xEE\xEE", 3), 4, 4},
          noData(3)}},
        {"wide units above 0xFF, whole",
         testutil::wideRecord(high),
         TYPE_WCHAR,
         8,
         {{ST_OK, testutil::wideTextBytes(high), 8, 6}, noData(8)}},
        {"wide units above 0xFF, a unit a piece",
         testutil::wideRecord(high),
         TYPE_WCHAR,
         4,
         {{ST_TRUNCATED, testutil::wideTextBytes(high.substr(0, 1)), 8, 2},
          {ST_TRUNCATED, testutil::wideTextBytes(high.substr(1, 1)), 6, 4},
          {ST_OK, testutil::wideTextBytes(high.substr(2, 1)), 4, 6},
          noData(4)}},
        {"the empty wide text in one unit",
         testutil::wideRecord(empty),
         TYPE_WCHAR,
         2,
         {{ST_OK, testutil::wideTextBytes(empty), 4, 2}, noData(2)}},
        // Length 0 and no pointer: the terminator comes from the library.
        {"the empty narrow text of length 0 in one byte",
         testutil::pointerRecord(TYPE_VARCHAR, nullptr, 0),
         TYPE_CHAR,
         1,
         {{ST_OK, S("\0", 1), 2, 1}, noData(1)}},
        {"the empty wide text of length 0 in one unit",
         testutil::pointerRecord(TYPE_WVARCHAR, nullptr, 0),
         TYPE_WCHAR,
         2,
         {{ST_OK, testutil::wideTextBytes(empty), 4, 2}, noData(2)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texttest::readPieces(c.src, c.target, c.cap, c.cap, c.calls.size()), c.calls);
    }
}

// Reads around the offset limit of INT32_MAX in values of 2 GiB and more,
// whose pages are mapped but never touched except for a few bytes near the
// limit (the window each case writes first).
TEST(CopyPieces, OffsetLimitInValuesOfTwoGigabytes) {
#if !defined(ZLV_LARGE_MAPPINGS)
    GTEST_SKIP() << kNoLargeMappings;
#else
    LargeMapping pages;
    if (!pages.ok()) GTEST_SKIP() << pages.whyNot();
    const uint32_t kTwoGiB = 0x80000000u;
    const std::u16string ys(8, u'y');
    const std::string ysBytes = testutil::wideTextBytes(ys).substr(0, 16);
    const char hex[] = "\xAB\xCD\xEF";
    struct Case {
        const char *name;
        int32_t type;
        uint32_t length;
        size_t at;           // where the window goes
        std::string window;  // the bytes written there first
        int32_t target;
        int32_t offset;
        Call expected;      // into cap bytes
        uint32_t cap = 64;  // dstCap, and the size of the destination
    };
    const std::string fill(64, '\xEE');
    auto held = [&fill](const std::string &bytes) { return bytes + fill.substr(bytes.size()); };
    const Case cases[] = {
        {"wide text: the last whole unit before the limit", TYPE_LONGWVARCHAR, LargeMapping::kSize,
         INT32_MAX - 5, ysBytes, TYPE_WCHAR, INT32_MAX - 5,
         Call{ST_TRUNCATED, held(testutil::wideTextBytes(u"yy")), LargeMapping::kSize - (INT32_MAX - 5),
              INT32_MAX - 1}},
        {"wide text at the limit", TYPE_LONGWVARCHAR, LargeMapping::kSize, INT32_MAX - 5, ysBytes, TYPE_WCHAR,
         INT32_MAX - 1, Call{ST_RANGE, fill, texttest::kNoLength, -1}},
        {"narrow text ending at 2 GiB, read as wide", TYPE_LONGVARCHAR, kTwoGiB, INT32_MAX - 6,
         std::string("zzzzzz\0", 7), TYPE_WCHAR, INT32_MAX - 5,
         Call{ST_OK, held(testutil::wideTextBytes(u"zzzzz")), 12, INT32_MAX}},
        // A piece that cannot move the offset writes nothing, in either
        // direction across widths.
        {"narrow text past 2 GiB, read as wide at the limit", TYPE_LONGVARCHAR, LargeMapping::kSize,
         INT32_MAX, "zz", TYPE_WCHAR, INT32_MAX, Call{ST_RANGE, fill, texttest::kNoLength, -1}},
        {"wide text past 2 GiB, read as narrow at the limit", TYPE_LONGWVARCHAR, LargeMapping::kSize,
         INT32_MAX - 5, ysBytes, TYPE_CHAR, INT32_MAX - 1, Call{ST_RANGE, fill, texttest::kNoLength, -1}},
        {"binary ending exactly at the limit", TYPE_LONGVARBINARY, INT32_MAX, INT32_MAX - 4,
         std::string("\x01\xFE\x00\x7F", 4), TYPE_BINARY, INT32_MAX - 4,
         Call{ST_OK, held(std::string("\x01\xFE\x00\x7F", 4)), INT32_MAX, INT32_MAX}},
        {"binary as hexadecimal text, up to the limit", TYPE_LONGVARBINARY, kTwoGiB, INT32_MAX - 2,
         std::string(hex, 3), TYPE_CHAR, INT32_MAX - 2,
         Call{ST_TRUNCATED, held(S("0xABCD\0", 7)), 8, INT32_MAX}},
        {"binary as hexadecimal text at the limit", TYPE_LONGVARBINARY, kTwoGiB, INT32_MAX - 2,
         std::string(hex, 3), TYPE_CHAR, INT32_MAX, Call{ST_RANGE, fill, texttest::kNoLength, -1}},
        // Room for "0x", the digits of one byte and the terminator: the
        // smallest destination that would take a byte is refused there too.
        {"binary as hexadecimal text at the limit, room for one byte", TYPE_LONGVARBINARY, kTwoGiB,
         INT32_MAX - 2, std::string(hex, 3), TYPE_CHAR, INT32_MAX,
         Call{ST_RANGE, fill.substr(0, 5), texttest::kNoLength, -1}, 5},
        {"binary as wide hexadecimal text at the limit, room for one byte", TYPE_LONGVARBINARY, kTwoGiB,
         INT32_MAX - 2, std::string(hex, 3), TYPE_WCHAR, INT32_MAX,
         Call{ST_RANGE, fill.substr(0, 10), texttest::kNoLength, -1}, 10},
        // Room for "0x" and no digit: a length query, also at the limit.
        {"binary as hexadecimal text at the limit, room for the prefix", TYPE_LONGVARBINARY, kTwoGiB,
         INT32_MAX - 2, std::string(hex, 3), TYPE_CHAR, INT32_MAX,
         Call{ST_TRUNCATED, S("0x\0", 3), 4, INT32_MAX}, 3},
        {"binary as hexadecimal text at the limit, room for the prefix and a digit", TYPE_LONGVARBINARY,
         kTwoGiB, INT32_MAX - 2, std::string(hex, 3), TYPE_CHAR, INT32_MAX,
         Call{ST_TRUNCATED, S("0x\0\xEE", 4), 4, INT32_MAX}, 4},
        // The length of the whole text saturates, with nothing read.
        {"binary of 2 GiB as hexadecimal text, no room", TYPE_LONGVARBINARY, kTwoGiB, 0, "", TYPE_CHAR, 0,
         Call{ST_TRUNCATED, fill.substr(0, 2), UINT32_MAX, 0}, 2},
        {"binary of 1 GiB as wide hexadecimal text, no room", TYPE_LONGVARBINARY, 1u << 30, 0, "", TYPE_WCHAR,
         0, Call{ST_TRUNCATED, fill.substr(0, 4), UINT32_MAX, 0}, 4},
        // A text of 2^31 + 16 bytes read near the limit with room for all of
        // its rest: the piece ends at the limit, and the next call can go no
        // further. Across widths the rest is counted up to the terminator.
        {"narrow text past 2 GiB, a piece up to the limit", TYPE_LONGVARCHAR, kTwoGiB + 16, INT32_MAX - 5,
         S("tuvwxyz0123456789ABCD\0", 22), TYPE_CHAR, INT32_MAX - 4,
         Call{ST_TRUNCATED, held(S("uvwx\0", 5)), 21, INT32_MAX}},
        {"narrow text past 2 GiB, at the limit", TYPE_LONGVARCHAR, kTwoGiB + 16, INT32_MAX - 5,
         S("tuvwxyz0123456789ABCD\0", 22), TYPE_CHAR, INT32_MAX,
         Call{ST_RANGE, fill, texttest::kNoLength, -1}},
        {"narrow text past 2 GiB as wide, a piece up to the limit", TYPE_LONGVARCHAR, kTwoGiB + 16,
         INT32_MAX - 5, S("tuvwxyz0123456789ABCD\0", 22), TYPE_WCHAR, INT32_MAX - 4,
         Call{ST_TRUNCATED, held(testutil::wideTextBytes(u"uvwx")), 42, INT32_MAX}},
        {"narrow text past 2 GiB as wide, at the limit", TYPE_LONGVARCHAR, kTwoGiB + 16, INT32_MAX - 5,
         S("tuvwxyz0123456789ABCD\0", 22), TYPE_WCHAR, INT32_MAX,
         Call{ST_RANGE, fill, texttest::kNoLength, -1}},
        {"narrow text past 2 GiB as wide, one unit at the limit", TYPE_LONGVARCHAR, kTwoGiB + 16,
         INT32_MAX - 5, S("tuvwxyz0123456789ABCD\0", 22), TYPE_WCHAR, INT32_MAX,
         Call{ST_RANGE, fill.substr(0, 2), texttest::kNoLength, -1}, 2},
        {"narrow text past 2 GiB as wide, one unit before the limit", TYPE_LONGVARCHAR, kTwoGiB + 16,
         INT32_MAX - 5, S("tuvwxyz0123456789ABCD\0", 22), TYPE_WCHAR, INT32_MAX - 1,
         Call{ST_OK, testutil::wideBytes("x"), 4, INT32_MAX}, 2},
        {"wide text past 2 GiB as narrow, one byte at the limit", TYPE_LONGWVARCHAR, LargeMapping::kSize,
         INT32_MAX - 5, ysBytes, TYPE_CHAR, INT32_MAX - 1,
         Call{ST_RANGE, fill.substr(0, 1), texttest::kNoLength, -1}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::memcpy(pages.bytes() + c.at, c.window.data(), c.window.size());
        ValueRecord src = testutil::pointerRecord(c.type, pages.bytes(), c.length);
        EXPECT_EQ(texttest::convertInto(src, c.target, c.cap, c.cap, c.offset), c.expected);
        // The general way (a context and the handler) gives the same.
        testutil::GuardedBuffer buffer(c.cap, texttest::kFill);
        uint32_t length = texttest::kNoLength;
        int32_t offset = c.offset;
        int32_t status = zlv::zdbcConvertGeneral(&src, c.target, c.cap ? buffer.data() : nullptr, c.cap,
                                                 &length, &offset, DATEFMT_YMD, '-', nullptr);
        EXPECT_TRUE(buffer.guardIntact());
        EXPECT_EQ((Call{status, buffer.bytes(c.cap), length, c.expected.offset < 0 ? -1 : offset}),
                  c.expected);
    }
#endif
}

}  // namespace
