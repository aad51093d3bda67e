// SPDX-License-Identifier: MIT
// Every conversion that takes memory names its allocation site, passes the
// memCtx it should, and gives each block back with the memCtx it was
// obtained with.
#include <gtest/gtest.h>

#include <cstring>

#include "support/buffers.h"
#include "support/test_platform.h"

namespace {

// Runs conversions to wide text and from long wide text, then compares the last allocation the
// test platform recorded with the expected site, memCtx or size. The fixture supplies a memCtx and
// compares the counts of live blocks and memCtx mismatches around each test. Only the last
// allocation is looked at, so each check must directly follow its conversion.
struct SiteCase {
    const char *what;
    int32_t mode;
    int32_t line;
    bool contextMemCtx;  // the conversion's memCtx, else 0
};

void expectSite(const SiteCase &c, void *memCtx) {
    testplat::AllocationRecord a = testplat::lastAllocation();
    SCOPED_TRACE(c.what);
    EXPECT_STREQ(a.file, "vazev");
    EXPECT_EQ(a.mode, c.mode);
    EXPECT_EQ(a.reserved, 0);
    // The line is matched exactly, so a conversion that passes another number fails here.
    EXPECT_EQ(a.line, c.line);
    // The null case matters as much as the other: the caller did pass a memCtx, and this
    // allocation must not carry it.
    EXPECT_EQ(a.memCtx, c.contextMemCtx ? memCtx : nullptr);
}

class AllocSites : public ::testing::Test {
protected:
    void SetUp() override {
        testplat::reset();
        // Both counts are compared with their values at the start, not with zero, so blocks
        // already live before the test do not fail it.
        live = testplat::liveBlocks();
        mismatches = testplat::memCtxMismatches();
    }
    // Runs after an ASSERT has ended the test body early too, so a block leaked on that path is
    // still noticed.
    void TearDown() override {
        EXPECT_EQ(testplat::liveBlocks(), live);
        EXPECT_EQ(testplat::memCtxMismatches(), mismatches);
    }
    long live = 0, mismatches = 0;
    // Only the address of engine is used, as a non-null memCtx that can be told from nullptr.
    int engine = 0;
    void *memCtx = &engine;
};

TEST_F(AllocSites, FloatingPointToWideText) {
    char16_t out[32];
    ValueRecord real = testutil::valueRecord<float>(TYPE_REAL, 1.5f);
    ASSERT_EQ(sb_zdbcConvert(&real, TYPE_WCHAR, out, sizeof out, nullptr, nullptr, 2, '-', memCtx), ST_OK);
    expectSite({"real", 2, 3752, false}, memCtx);
    ValueRecord dbl = testutil::valueRecord<double>(TYPE_DOUBLE, 2.5);
    ASSERT_EQ(sb_zdbcConvert(&dbl, TYPE_WCHAR, out, sizeof out, nullptr, nullptr, 2, '-', memCtx), ST_OK);
    expectSite({"double", 2, 4093, false}, memCtx);
}

TEST_F(AllocSites, BinaryToWideText) {
    const unsigned char bytes[3] = {1, 2, 3};
    ValueRecord src = testutil::pointerRecord(TYPE_VARBINARY, bytes, 3);
    char16_t out[16];
    ASSERT_EQ(sb_zdbcConvert(&src, TYPE_WCHAR, out, sizeof out, nullptr, nullptr, 2, '-', memCtx), ST_OK);
    // Unlike the two floating-point sites, this one expects mode 1 and the caller's memCtx.
    expectSite({"binary", 1, 4884, true}, memCtx);
}

// The scratch text of a wide result takes a block of the size the text can
// need, however large the room: a double into a gigabyte of wide room takes
// 23 bytes. The destination is far smaller than the room it claims, with
// guard bytes behind it: only the text is written.
TEST_F(AllocSites, ScratchBlocksAreSizedByTheirText) {
    const unsigned char bytes[4] = {0x01, 0xAB, 0xFF, 0x00};
    struct Case {
        const char *what;
        ValueRecord src;
        // The room claimed to the call, in bytes; the real destination is the 64-byte buffer
        // below.
        uint32_t cap;
        // The expected block size in bytes: one per character plus a terminator, limited by the
        // units that fit the room. The longest double text has 22 characters, so 23; a room of 8
        // bytes holds 4 units, so 4. Three binary bytes take 2 + 6 + 1 = 9.
        uint32_t block;
        std::u16string text;
    };
    const uint32_t kGiB = 1u << 30;
    const Case cases[] = {
        {"double, a gigabyte of room", testutil::valueRecord<double>(TYPE_DOUBLE, 1.5), kGiB, 23, u"1.5"},
        {"double, its longest text", testutil::valueRecord<double>(TYPE_DOUBLE, -1.23456789012345e-308), kGiB,
         23, u"-1.23456789012345E-308"},
        {"double, room for less than its text", testutil::valueRecord<double>(TYPE_DOUBLE, 0.125), 8, 4,
         u"0.1"},
        {"double, room for its longest text and no more", testutil::valueRecord<double>(TYPE_DOUBLE, 2.0), 46,
         23, u"2"},
        {"real, a gigabyte of room", testutil::valueRecord<float>(TYPE_REAL, 1.5f), kGiB, 14, u"1.5"},
        {"real, room for less than its text", testutil::valueRecord<float>(TYPE_REAL, 0.25f), 6, 3, u"0."},
        {"binary, a gigabyte of room", testutil::pointerRecord(TYPE_VARBINARY, bytes, 3), kGiB, 9,
         u"0x01ABFF"},
        {"binary, a piece of two bytes", testutil::pointerRecord(TYPE_VARBINARY, bytes, 4), 14, 7, u"0x01AB"},
        {"binary, no bytes", testutil::pointerRecord(TYPE_VARBINARY, bytes, 0), kGiB, 3, u"0x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The longest text here needs 22 units and a terminator, 46 bytes, so every expected
        // result fits in 64.
        testutil::GuardedBuffer out(64);
        uint32_t length = 0;
        int32_t status =
            sb_zdbcConvert(&c.src, TYPE_WCHAR, out.data(), c.cap, &length, nullptr, 2, '-', memCtx);
        // Either status will do, because some cases cut the text short; the text and length checks
        // below tell what arrived.
        EXPECT_TRUE(status == ST_OK || status == ST_TRUNCATED) << status;
        EXPECT_EQ(testplat::lastAllocation().size, c.block);
        EXPECT_EQ(out.bytes(2 * c.text.size() + 2), testutil::wideTextBytes(c.text));
        // The length counts the piece delivered with its terminator: "0.1" gives 2 * 3 + 2 = 8.
        EXPECT_EQ(length, 2 * c.text.size() + 2);
        EXPECT_TRUE(out.guardIntact());
    }
}

TEST_F(AllocSites, LongWideTextToANumber) {
    // The leading spaces make the text 202 units long without changing its value, so the test
    // reaches the allocation for long text and still expects 42.
    std::u16string text(200, u' ');
    text += u"42";
    ValueRecord src = testutil::wideRecord(text);
    int32_t value = 0;
    ASSERT_EQ(sb_zdbcConvert(&src, TYPE_INTEGER, &value, 4, nullptr, nullptr, 2, '-', memCtx), ST_OK);
    EXPECT_EQ(value, 42);
    expectSite({"long wide text", 2, 1685, true}, memCtx);
}

TEST_F(AllocSites, LongWideTextReadAsADouble) {
    std::u16string text(300, u' ');
    text += u"1.25";
    EXPECT_EQ(sb_wcsToDouble(text.c_str()), 1.25);
    // sb_wcsToDouble takes no memCtx argument, so the block must be obtained with a null one.
    expectSite({"wide text to double", 2, 812, false}, memCtx);
}

}  // namespace
