// SPDX-License-Identifier: MIT
// Binary values as hexadecimal text, narrow and wide, piece by piece through
// sb_zdbcConvert: every call's status, text, length and offset, into
// exact-size guarded buffers, over sources that sit in exact-size blocks so
// that a read outside them is caught by the address sanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "convert/handlers.h"
#include "convert/hex_text.h"
#include "support/buffers.h"
#include "support/cpu_levels.h"
#include "support/test_platform.h"

using testutil::GuardedBuffer;

namespace {

constexpr uint32_t kUnset = 0xDEADu;
constexpr int32_t OK = ST_OK, TRUNCATED = ST_TRUNCATED, NO_DATA = ST_NO_DATA;

struct Piece {
    int32_t status;
    std::string text;  // what the piece leaves at the destination (narrow; widened for wide targets)
    uint32_t outLen;
    int32_t offset;
};

std::string z(const char *text) { return std::string(text) + '\0'; }
using testutil::wideBytes;

// Reads the value piece by piece, starting at offset start, and compares
// every call with the expected pieces. A failed call writes nothing, and
// neither the length nor the offset is handed back.
void expectPieces(const std::vector<unsigned char> &value, int32_t target, uint32_t cap,
                  const std::vector<Piece> &pieces, int32_t start = 0) {
    // Exactly the value's bytes on the heap (a block of its own also when
    // the value is empty).
    std::unique_ptr<unsigned char[]> exact(new unsigned char[value.size()]);
    std::copy(value.begin(), value.end(), exact.get());
    ValueRecord src =
        testutil::pointerRecord(TYPE_VARBINARY, exact.get(), static_cast<uint32_t>(value.size()));
    bool wide = target == TYPE_WCHAR || target == TYPE_WVARCHAR || target == TYPE_LONGWVARCHAR;
    int32_t offset = start;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece &p = pieces[i];
        SCOPED_TRACE("piece " + std::to_string(i) + " cap " + std::to_string(cap));
        GuardedBuffer buffer(cap);
        uint32_t length = kUnset;
        int32_t before = offset;
        int32_t status = sb_zdbcConvert(&src, target, cap ? buffer.data() : nullptr, cap, &length, &offset,
                                        DATEFMT_YMD, '-', nullptr);
        ASSERT_EQ(status, p.status);
        EXPECT_TRUE(buffer.guardIntact());
        std::string written = wide ? wideBytes(p.text) : p.text;
        ASSERT_LE(written.size(), cap);
        EXPECT_EQ(buffer.bytes(cap), written + std::string(cap - written.size(), '\xEE'));
        if (status == ST_OK || status == ST_TRUNCATED) {
            EXPECT_EQ(length, p.outLen);
            EXPECT_EQ(offset, p.offset);
        } else {
            EXPECT_EQ(length, kUnset);
            EXPECT_EQ(offset, before);
        }
    }
}

const std::vector<unsigned char> kThree = {0x01, 0xAB, 0xFF};

TEST(BinaryHexText, NarrowPieces) {
    struct Case {
        uint32_t cap;
        std::vector<Piece> pieces;
    };
    // clang-format off
    const Case cases[] = {
        // cap  pieces {status, text, outLen, offset} ...
        {20, {{OK,        z("0x01ABFF"), 8, 3}, {NO_DATA, "", 0, 0}}},
        {9,  {{OK,        z("0x01ABFF"), 8, 3}, {NO_DATA, "", 0, 0}}},
        {8,  {{TRUNCATED, z("0x01AB"),   8, 2}, {OK,        z("0xFF"), 4, 3}, {NO_DATA, "", 0, 0}}},
        {7,  {{TRUNCATED, z("0x01AB"),   8, 2}, {OK,        z("0xFF"), 4, 3}, {NO_DATA, "", 0, 0}}},
        {6,  {{TRUNCATED, z("0x01"),     8, 1}, {TRUNCATED, z("0xAB"), 6, 2}, {OK, z("0xFF"), 4, 3},
              {NO_DATA, "", 0, 0}}},
        // "0x" and no digits: the offset does not move.
        {4,  {{TRUNCATED, z("0x"),       8, 0}, {TRUNCATED, z("0x"),   8, 0}}},
        {3,  {{TRUNCATED, z("0x"),       8, 0}}},
        // No room for any text: nothing written, the whole length reported.
        {2,  {{TRUNCATED, "",            8, 0}, {TRUNCATED, "",        8, 0}}},
        {1,  {{TRUNCATED, "",            8, 0}}},
        {0,  {{TRUNCATED, "",            8, 0}}},
    };
    // clang-format on
    for (const Case &c : cases) expectPieces(kThree, TYPE_CHAR, c.cap, c.pieces);
}

TEST(BinaryHexText, WidePieces) {
    struct Case {
        uint32_t cap;
        std::vector<Piece> pieces;
    };
    // clang-format off
    const Case cases[] = {
        // cap  pieces {status, text, outLen, offset} ...
        {40, {{OK,        z("0x01ABFF"), 18, 3}, {NO_DATA, "", 0, 0}}},
        {19, {{OK,        z("0x01ABFF"), 18, 3}, {NO_DATA, "", 0, 0}}},
        {18, {{OK,        z("0x01ABFF"), 18, 3}, {NO_DATA, "", 0, 0}}},
        {17, {{TRUNCATED, z("0x01AB"),   14, 2}, {OK,        z("0xFF"), 10, 3}, {NO_DATA, "", 0, 0}}},
        {14, {{TRUNCATED, z("0x01AB"),   14, 2}, {OK,        z("0xFF"), 10, 3}, {NO_DATA, "", 0, 0}}},
        {10, {{TRUNCATED, z("0x01"),     10, 1}, {TRUNCATED, z("0xAB"), 10, 2}, {OK, z("0xFF"), 10, 3},
              {NO_DATA, "", 0, 0}}},
        // Three or four units hold "0x" and no digits.
        {9,  {{TRUNCATED, z("0x"),       6,  0}, {TRUNCATED, z("0x"),   6,  0}}},
        {6,  {{TRUNCATED, z("0x"),       6,  0}}},
        // Fewer than three units: nothing written; the length a piece with
        // all of the rest would need.
        {5,  {{TRUNCATED, "",            18, 0}, {TRUNCATED, "",        18, 0}}},
        {1,  {{TRUNCATED, "",            18, 0}}},
        {0,  {{TRUNCATED, "",            18, 0}}},
    };
    // clang-format on
    for (const Case &c : cases) expectPieces(kThree, TYPE_WVARCHAR, c.cap, c.pieces);
}

// An empty value is the text "0x" on every call at offset 0.
TEST(BinaryHexText, EmptyValue) {
    expectPieces({}, TYPE_CHAR, 3, {{OK, z("0x"), 2, 0}, {OK, z("0x"), 2, 0}});
    expectPieces({}, TYPE_CHAR, 2, {{TRUNCATED, "", 2, 0}});
    expectPieces({}, TYPE_WCHAR, 6, {{OK, z("0x"), 6, 0}, {OK, z("0x"), 6, 0}});
    expectPieces({}, TYPE_WCHAR, 5, {{TRUNCATED, "", 6, 0}});
}

// An offset past the value finds nothing: no read before or past the
// source, nothing written, whatever the capacity.
TEST(BinaryHexText, OffsetPastTheValueFindsNoData) {
    for (int32_t target : {TYPE_CHAR, TYPE_WCHAR})
        for (int32_t start : {4, 5, 1000, INT32_MAX})
            for (uint32_t cap : {0u, 2u, 5u, 7u, 100u})
                expectPieces(kThree, target, cap, {{NO_DATA, "", 0, 0}}, start);
    expectPieces({}, TYPE_CHAR, 10, {{NO_DATA, "", 0, 0}}, 1);
}

// A negative offset given to the handler itself (the front end raises one
// to 0) reads nothing either.
TEST(BinaryHexText, NegativeOffsetAtTheHandler) {
    for (zlv::ConvHandler handler : {zlv::binaryToText, zlv::binaryToWideText}) {
        GuardedBuffer buffer(40);
        zlv::ConvContext ctx{};
        ctx.src = kThree.data();
        ctx.srcLen = 3;
        ctx.dst = buffer.data();
        ctx.dstCap = 40;
        ctx.outLen = kUnset;
        ctx.offset = -1;
        EXPECT_EQ(handler(&ctx), ST_NO_DATA);
        EXPECT_EQ(ctx.outLen, kUnset);
        EXPECT_EQ(buffer.bytes(40), std::string(40, '\xEE'));
    }
}

// Every byte value against "%.2X", and every capacity up to past the whole
// text: the pieces, each beginning with "0x", put the value back together,
// and each reports what remained (narrow) or its own length (wide).
TEST(BinaryHexText, AllByteValuesAtEveryCapacity) {
    std::vector<unsigned char> value(256);
    std::string digits;
    for (int b = 0; b < 256; ++b) {
        value[b] = static_cast<unsigned char>(b);
        char pair[3];
        std::snprintf(pair, sizeof pair, "%.2X", b);
        digits += pair;
    }
    ValueRecord src = testutil::pointerRecord(TYPE_LONGVARBINARY, value.data(), 256);
    for (int32_t target : {TYPE_VARCHAR, TYPE_WVARCHAR}) {
        bool wide = target == TYPE_WVARCHAR;
        for (uint32_t cap = wide ? 10 : 5; cap <= (wide ? 1040u : 520u); ++cap) {
            SCOPED_TRACE(std::to_string(cap) + (wide ? " wide" : " narrow"));
            uint32_t chars = wide ? cap / 2 : cap;
            uint32_t room = (chars - 3) / 2;
            std::string joined;
            int32_t offset = 0, status;
            do {
                GuardedBuffer buffer(cap);
                uint32_t length = 0;
                uint32_t remaining = 256 - static_cast<uint32_t>(offset);
                status = sb_zdbcConvert(&src, target, buffer.data(), cap, &length, &offset, 2, '-', nullptr);
                ASSERT_TRUE(buffer.guardIntact());
                uint32_t n = std::min(room, remaining);
                ASSERT_EQ(status, n == remaining ? ST_OK : ST_TRUNCATED);
                ASSERT_EQ(length, wide ? 4 * n + 6 : 2 * remaining + 2);
                std::string text;
                for (uint32_t i = 0; i < 3 + 2 * n; ++i) {
                    char16_t unit = buffer.data()[i];
                    if (wide) std::memcpy(&unit, buffer.data() + 2 * i, 2);
                    ASSERT_LE(unit, 0x7F);
                    text += static_cast<char>(unit);
                }
                ASSERT_EQ(text.substr(0, 2), "0x");
                ASSERT_EQ(text.back(), '\0');
                joined += text.substr(2, 2 * n);
            } while (status == ST_TRUNCATED);
            EXPECT_EQ(offset, 256);
            EXPECT_EQ(joined, digits);
            EXPECT_EQ(sb_zdbcConvert(&src, target, nullptr, 0, nullptr, &offset, 2, '-', nullptr),
                      ST_NO_DATA);
        }
    }
}

// Each level's digit writer (every level the machine runs, the plain one
// included) against "%.2X": sources at every byte offset of a 64-byte line,
// each in a heap block of exactly its bytes, every count from none past
// several blocks (16 and 32 bytes) and a few long ones, written at varied
// destination offsets between guard bytes.
TEST(BinaryHexText, EachLevelMatchesPrintfAtEveryAlignment) {
    constexpr size_t kGuard = 32, kLine = 64;
    std::mt19937 rng(7);
    std::vector<unsigned char> bytes(kLine + 5000);
    for (unsigned char &b : bytes) b = static_cast<unsigned char>(rng());
    std::string digits;
    for (unsigned char b : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%.2X", b);
        digits += pair;
    }
    std::vector<size_t> counts;
    for (size_t n = 0; n <= 200; ++n) counts.push_back(n);
    for (size_t n : {1000, 2046, 4096, 4999}) counts.push_back(n);
    for (zlv::CpuLevel level : testutil::machineLevels()) {
        SCOPED_TRACE(testutil::levelName(level));
        const zlv::HexDigitsWriter write = zlv::hexDigitsOf(level);
        for (size_t from = 0; from < kLine; ++from) {
            for (size_t count : counts) {
                if (from + count > bytes.size()) continue;
                std::unique_ptr<unsigned char[]> source(new unsigned char[from + count]);
                std::memcpy(source.get(), bytes.data(), from + count);
                const size_t at = kGuard + (from * 7 + count) % kLine;
                std::vector<char> out(at + 2 * count + kGuard, '\x5A');
                write(out.data() + at, source.get() + from, count);
                ASSERT_EQ(std::string(out.data() + at, 2 * count), digits.substr(2 * from, 2 * count))
                    << "from " << from << ", count " << count;
                ASSERT_EQ(std::string(out.data(), at), std::string(at, '\x5A')) << "written before";
                ASSERT_EQ(std::string(out.data() + at + 2 * count, kGuard), std::string(kGuard, '\x5A'))
                    << "written past, from " << from << ", count " << count;
            }
        }
    }
}

TEST(BinaryHexText, SqlConvertDeliversTheFirstPiece) {
    ValueRecord src = testutil::pointerRecord(TYPE_BINARY, kThree.data(), 3);
    GuardedBuffer buffer(7);
    ValueRecord dst = testutil::pointerRecord(TYPE_VARBINARY, buffer.data(), 0);
    ASSERT_EQ(sb_zsqlConvert(&dst, &src, TYPE_VARCHAR, 7, DATEFMT_YMD, '-', nullptr), ST_TRUNCATED);
    EXPECT_EQ(dst.type, TYPE_VARCHAR);
    EXPECT_EQ(dst.length, 8u);
    EXPECT_EQ(dst.truncated, 1);
    EXPECT_EQ(buffer.bytes(7), z("0x01AB"));
    EXPECT_TRUE(buffer.guardIntact());
}

// The wide handler's working text comes from the heap and goes back to it;
// without a block the call fails and changes nothing. The narrow handler
// formats in place and allocates nothing.
class BinaryHexMemory : public ::testing::Test {
protected:
    void SetUp() override { testplat::reset(); }
    void TearDown() override { testplat::reset(); }
};

TEST_F(BinaryHexMemory, WideTextWithoutABlock) {
    ValueRecord src = testutil::pointerRecord(TYPE_VARBINARY, kThree.data(), 3);
    long live = testplat::liveBlocks();
    for (int32_t start : {0, 1}) {
        testplat::failAllocation(1);
        GuardedBuffer buffer(14);
        uint32_t length = kUnset;
        int32_t offset = start;
        long asked = testplat::allocationCount();
        EXPECT_EQ(sb_zdbcConvert(&src, TYPE_WCHAR, buffer.data(), 14, &length, &offset, 2, '-', nullptr),
                  ST_NO_MEMORY);
        EXPECT_EQ(testplat::allocationCount(), asked + 1);
        EXPECT_EQ(testplat::liveBlocks(), live);
        EXPECT_EQ(length, kUnset);
        EXPECT_EQ(offset, start);
        EXPECT_EQ(buffer.bytes(14), std::string(14, '\xEE'));
        EXPECT_TRUE(buffer.guardIntact());
    }
    // The same call with a heap that works.
    GuardedBuffer buffer(14);
    uint32_t length = 0;
    int32_t offset = 1;
    EXPECT_EQ(sb_zdbcConvert(&src, TYPE_WCHAR, buffer.data(), 14, &length, &offset, 2, '-', nullptr), ST_OK);
    EXPECT_EQ(buffer.bytes(14), wideBytes(z("0xABFF")));
    EXPECT_EQ(testplat::liveBlocks(), live);
}

TEST_F(BinaryHexMemory, OneBlockForEachWidePieceNoneForNarrow) {
    ValueRecord src = testutil::pointerRecord(TYPE_VARBINARY, kThree.data(), 3);
    char buffer[40];
    long live = testplat::liveBlocks();
    long asked = testplat::allocationCount();
    EXPECT_EQ(sb_zdbcConvert(&src, TYPE_CHAR, buffer, 40, nullptr, nullptr, 2, '-', nullptr), ST_OK);
    EXPECT_EQ(testplat::allocationCount(), asked);
    // A destination too small for any text, or a read past the end, needs no block.
    int32_t offset = 3;
    EXPECT_EQ(sb_zdbcConvert(&src, TYPE_WCHAR, buffer, 5, nullptr, nullptr, 2, '-', nullptr), ST_TRUNCATED);
    EXPECT_EQ(sb_zdbcConvert(&src, TYPE_WCHAR, buffer, 40, nullptr, &offset, 2, '-', nullptr), ST_NO_DATA);
    EXPECT_EQ(testplat::allocationCount(), asked);
    EXPECT_EQ(sb_zdbcConvert(&src, TYPE_WCHAR, buffer, 40, nullptr, nullptr, 2, '-', nullptr), ST_OK);
    EXPECT_EQ(testplat::allocationCount(), asked + 1);
    EXPECT_EQ(testplat::liveBlocks(), live);
}

}  // namespace
