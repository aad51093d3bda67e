// SPDX-License-Identifier: MIT
// Same-kind copies through sb_zdbcConvert: every piece of a piecewise read,
// with its status, length and offset, into exact-size guarded buffers.
#include <gtest/gtest.h>

#include <cstring>

#include "support/buffers.h"
#include "support/pages.h"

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
#endif
constexpr const char *kNoLargeMappings = "a value of more than 2 GiB does not fit a 32-bit address space";

class LargeMapping {
public:
    static constexpr size_t kSize = 0x90000000u;
    explicit LargeMapping(bool writable) : map_(testutil::mapZeroPages(kSize, writable)) {}
    ~LargeMapping() {
        if (ok()) testutil::unmapPages(map_, kSize);
    }
    LargeMapping(const LargeMapping &) = delete;
    LargeMapping &operator=(const LargeMapping &) = delete;
    bool ok() const { return map_ != nullptr; }
    unsigned char *bytes() const { return static_cast<unsigned char *>(map_); }

private:
    void *map_;
};

// A value longer than the offset can count: the read goes up to INT32_MAX
// bytes and then says so, rather than wrapping to the start. The value's
// pages are mapped but only the last few are ever touched.
TEST(CopyPieces, OffsetNeverPassesItsSigned32BitRange) {
#if !defined(ZLV_LARGE_MAPPINGS)
    GTEST_SKIP() << kNoLargeMappings;
#else
    LargeMapping map(false);
    if (!map.ok()) GTEST_SKIP() << "cannot map " << LargeMapping::kSize << " bytes";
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
    LargeMapping map(true);
    if (!map.ok()) GTEST_SKIP() << "cannot map " << LargeMapping::kSize << " bytes";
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

}  // namespace
