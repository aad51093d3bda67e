// SPDX-License-Identifier: MIT
// The two front ends: argument checks, dispatch and what they write back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/front_ends.h"
#include "convert/handlers.h"
#include "core/conv.h"
#include "core/text_pieces.h"
#include "support/buffers.h"

using testutil::GuardedBuffer;

namespace {

// The front ends and the general way they share, which the tests of their
// own paths take for the reference, alike.
TEST(FrontEnds, MissingRecordsAreBadArguments) {
    // A valid integer source, so that the missing record is the one reason left for each refusal.
    ValueRecord src = testutil::valueRecord<int32_t>(TYPE_INTEGER, 5);
    ValueRecord dst{};
    // Both functions share a signature, so one loop holds the public entry and the general way to
    // the same answers. A check added to one and not the other fails here.
    for (auto zsql : {sb_zsqlConvert, zlv::zsqlConvertGeneral}) {
        EXPECT_EQ(zsql(nullptr, &src, TYPE_INTEGER, 4, DATEFMT_YMD, '-', nullptr), ST_BAD_ARG);
        EXPECT_EQ(zsql(&dst, nullptr, TYPE_INTEGER, 4, DATEFMT_YMD, '-', nullptr), ST_BAD_ARG);
        EXPECT_EQ(zsql(nullptr, nullptr, TYPE_INTEGER, 4, DATEFMT_YMD, '-', nullptr), ST_BAD_ARG);
    }
    for (auto zdbc : {sb_zdbcConvert, zlv::zdbcConvertGeneral}) {
        // 99 is a marker: a refusal must leave the caller's length as it was, and a stray write of
        // zero would show.
        uint32_t length = 99;
        EXPECT_EQ(zdbc(nullptr, TYPE_INTEGER, &dst, 4, &length, nullptr, 2, '-', nullptr), ST_BAD_ARG);
        EXPECT_EQ(length, 99u);
    }
}

TEST(FrontEnds, TypesWithoutConversionFromBothFrontEnds) {
    // Each code is tried first as the source and then as the target, since the lookup takes both
    // and either one alone must be enough to refuse the pair.
    for (int32_t odd : {24, 15, 19, -3}) {
        ValueRecord src = testutil::valueRecord<int32_t>(odd, 5);
        ValueRecord dst{};
        // The marker is set once and checked after both SQL calls, so neither refusal may have
        // written the type back.
        dst.type = 1234;
        char buffer[16];
        EXPECT_EQ(sb_zsqlConvert(&dst, &src, TYPE_INTEGER, 4, 2, '-', nullptr), ST_NO_CONV);
        EXPECT_EQ(sb_zdbcConvert(&src, TYPE_INTEGER, buffer, 4, nullptr, nullptr, 2, '-', nullptr),
                  ST_NO_CONV);
        ValueRecord good = testutil::valueRecord<int32_t>(TYPE_INTEGER, 5);
        EXPECT_EQ(sb_zsqlConvert(&dst, &good, odd, 4, 2, '-', nullptr), ST_NO_CONV);
        EXPECT_EQ(sb_zdbcConvert(&good, odd, buffer, 4, nullptr, nullptr, 2, '-', nullptr), ST_NO_CONV);
        EXPECT_EQ(dst.type, 1234);
    }
}

// A null buffer passes only as a length query, which takes a text target together with a capacity
// of 0.
TEST(FrontEnds, MissingBuffersAreBadArgumentsUnlessNothingIsWritten) {
    std::string text = "abc";
    ValueRecord src = testutil::textRecord(text);
    uint32_t length = 0;
    EXPECT_EQ(sb_zdbcConvert(&src, TYPE_CHAR, nullptr, 4, &length, nullptr, 2, '-', nullptr), ST_BAD_ARG);
    // Zero capacity does not excuse the null buffer here: an integer target has a fixed size, so
    // there is no length to ask for.
    EXPECT_EQ(sb_zdbcConvert(&src, TYPE_INTEGER, nullptr, 0, &length, nullptr, 2, '-', nullptr), ST_BAD_ARG);
    // A length query: no buffer, no room.
    EXPECT_EQ(sb_zdbcConvert(&src, TYPE_CHAR, nullptr, 0, &length, nullptr, 2, '-', nullptr), ST_TRUNCATED);
    // Three characters and the terminator. A caller can allocate this many bytes and call again.
    EXPECT_EQ(length, 4u);

    // The source claims 4 bytes but has no address, which is a bad argument even though the
    // destination is fine.
    ValueRecord noText = testutil::pointerRecord(TYPE_VARCHAR, nullptr, 4);
    char buffer[8];
    EXPECT_EQ(sb_zdbcConvert(&noText, TYPE_CHAR, buffer, 8, &length, nullptr, 2, '-', nullptr), ST_BAD_ARG);
    // sb_zsqlConvert takes no buffer argument: for a text target the output address is the pointer
    // inside the destination record, so a null there counts as a missing buffer.
    ValueRecord dst = testutil::pointerRecord(TYPE_VARCHAR, nullptr, 0);
    EXPECT_EQ(sb_zsqlConvert(&dst, &src, TYPE_CHAR, 8, 2, '-', nullptr), ST_BAD_ARG);
}

TEST(SqlConvert, CompletesTheDestinationRecord) {
    std::string text = "hello";
    ValueRecord src = testutil::textRecord(text);
    // "hello" needs 6 bytes with its terminator: 10 leaves room to spare, 6 fits exactly, and 4
    // keeps "hel" and a terminator.
    for (uint32_t cap : {10u, 6u, 4u}) {
        GuardedBuffer buffer(cap);
        // The record starts with another type and length 0, so the values checked below must have
        // been written by the call.
        ValueRecord dst = testutil::pointerRecord(TYPE_VARBINARY, buffer.data(), 0);
        int32_t status = sb_zsqlConvert(&dst, &src, TYPE_CHAR, cap, 2, '-', nullptr);
        bool fits = cap >= 6;
        EXPECT_EQ(status, fits ? ST_OK : ST_TRUNCATED) << cap;
        EXPECT_EQ(dst.type, TYPE_CHAR);
        // The length is that of the whole text even when it was cut: at capacity 4 it is still 6,
        // and the truncated flag tells the two cases apart.
        EXPECT_EQ(dst.length, 6u);
        EXPECT_EQ(dst.truncated, fits ? 0 : 1);
        EXPECT_STREQ(buffer.chars(), fits ? "hello" : "hel");
        EXPECT_TRUE(buffer.guardIntact());
    }
}

TEST(SqlConvert, FixedSizeTargetsCarryLengthZeroAndFailuresWriteNothingBack) {
    ValueRecord src = testutil::valueRecord<int64_t>(TYPE_BIGINT, -7);
    ValueRecord dst{};
    // A stale length, so that the 0 expected below proves the field was written and not just left
    // from the initializer.
    dst.length = 99;
    ASSERT_EQ(sb_zsqlConvert(&dst, &src, TYPE_BIGINT, 8, 2, '-', nullptr), ST_OK);
    EXPECT_EQ(dst.type, TYPE_BIGINT);
    EXPECT_EQ(dst.length, 0u);
    int64_t value;
    std::memcpy(&value, dst.data, 8);
    EXPECT_EQ(value, -7);

    // The raw copy refuses a room smaller than the value: nothing written back.
    ValueRecord before = dst;
    // Both records get the same marker type after the copy. A failing call that stored
    // TYPE_BIGINT, or touched another field, would make the comparison of the whole records
    // differ.
    before.type = 555;
    dst.type = 555;
    EXPECT_EQ(sb_zsqlConvert(&dst, &src, TYPE_BIGINT, 4, 2, '-', nullptr), ST_RIGHT_TRUNC);
    EXPECT_EQ(0, std::memcmp(&dst, &before, sizeof dst));
}

TEST(SqlConvert, ATargetInTheRecordNeverPassesItsDataBytes) {
    // A binary value longer than the record's data claims more room than the
    // record has; the copy is refused rather than run past the record.
    unsigned char bytes[40] = {};
    ValueRecord src = testutil::pointerRecord(TYPE_VARBINARY, bytes, sizeof bytes);
    // The guard follows the record directly, so bytes that run past the record's end land in it
    // and show.
    struct {
        ValueRecord record;
        unsigned char guard[32];
    } dst{};
    std::memset(dst.guard, 0xA5, sizeof dst.guard);
    EXPECT_EQ(sb_zsqlConvert(&dst.record, &src, TYPE_INTEGER, 1000, 2, '-', nullptr), ST_RIGHT_TRUNC);
    for (unsigned char g : dst.guard) EXPECT_EQ(g, 0xA5);
}

TEST(SqlConvert, LongTextSetsTheWholeLength) {
    // 70000 characters and a terminator make 70001, more than 16 bits can hold. A length narrowed
    // on the way would come back as 70001 - 65536 = 4465.
    std::string text(70000, 'x');
    ValueRecord src = testutil::textRecord(text, TYPE_LONGVARCHAR);
    std::vector<char> buffer(80000);
    ValueRecord dst = testutil::pointerRecord(TYPE_LONGVARCHAR, buffer.data(), 0);
    ASSERT_EQ(sb_zsqlConvert(&dst, &src, TYPE_LONGVARCHAR, 80000, 2, '-', nullptr), ST_OK);
    EXPECT_EQ(dst.length, 70001u);
}

TEST(ZdbcConvert, NegativeOffsetReadsFromTheStart) {
    std::string text = "abcdef";
    ValueRecord src = testutil::textRecord(text);
    char buffer[4];
    uint32_t length = 0;
    // A negative offset counts as 0. Capacity 4 then takes "abc" and a terminator, the offset
    // moves to 3, where the next call would go on, and the length is 7 for all six characters and
    // the terminator.
    int32_t offset = -5;
    EXPECT_EQ(sb_zdbcConvert(&src, TYPE_CHAR, buffer, 4, &length, &offset, 2, '-', nullptr), ST_TRUNCATED);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(offset, 3);
    EXPECT_EQ(length, 7u);
}

TEST(ZdbcConvert, IntegerOfLengthZeroToBinaryTakesItsFixedLength) {
    // Four different bytes, so a short or reordered copy cannot pass by chance.
    ValueRecord src = testutil::valueRecord<int32_t>(TYPE_INTEGER, 0x04030201);
    GuardedBuffer buffer(100);
    uint32_t length = 0;
    ASSERT_EQ(sb_zdbcConvert(&src, TYPE_BINARY, buffer.data(), 100, &length, nullptr, 2, '-', nullptr),
              ST_OK);
    EXPECT_EQ(length, 4u);
    // The fifth byte must still hold the buffer's fill: the copy stops after the integer's 4 bytes
    // although 100 were offered.
    EXPECT_EQ(buffer.bytes(5), testutil::nativeBytes(int32_t{0x04030201}) + "\xEE");
}

TEST(ZdbcConvert, FailuresLeaveLengthAndOffsetAlone) {
    std::string text = "ab";
    ValueRecord src = testutil::textRecord(text);
    char buffer[8];
    uint32_t length = 0;
    int32_t offset = 0;
    ASSERT_EQ(sb_zdbcConvert(&src, TYPE_CHAR, buffer, 8, &length, &offset, 2, '-', nullptr), ST_OK);
    length = 1234;
    // Offset 2 is the end of "ab", so nothing is left to read and the call answers ST_NO_DATA.
    // Both outputs are set by hand first, so that the values checked below cannot come from the
    // successful call above.
    offset = 2;
    EXPECT_EQ(sb_zdbcConvert(&src, TYPE_CHAR, buffer, 8, &length, &offset, 2, '-', nullptr), ST_NO_DATA);
    EXPECT_EQ(length, 1234u);
    EXPECT_EQ(offset, 2);
}

// One store of a narrow text as UTF-16 into cap bytes. Capacities and lengths are in bytes, not
// characters.
struct WideCase {
    const char *text;
    uint32_t cap;
    int32_t status;
    const char16_t *stored;  // null: nothing written
    // The bytes the whole text needs with its two-byte terminator, whatever the capacity: "abc"
    // gives (3 + 1) * 2 = 8 even when it is cut.
    uint32_t outLen;
};

TEST(StoreWideText, FitsCutsAndWritesNothingIntoOneByte) {
    // An odd byte is never used: capacity 7 holds three units, so "ab" and the terminator, just as
    // 6 does. Capacity 1 cannot hold even the terminator. The last row checks that bytes above
    // 0x7F widen as unsigned: sign extension would turn 0xE9 into 0xFFE9.
    const WideCase cases[] = {
        {"abc", 8, ST_OK, u"abc", 8},
        {"abc", 9, ST_OK, u"abc", 8},
        {"abc", 7, ST_RIGHT_TRUNC, u"ab", 8},
        {"abc", 6, ST_RIGHT_TRUNC, u"ab", 8},
        {"abc", 2, ST_RIGHT_TRUNC, u"", 8},
        {"abc", 1, ST_RIGHT_TRUNC, nullptr, 8},
        {"abc", 0, ST_RIGHT_TRUNC, nullptr, 8},
        {"", 2, ST_OK, u"", 2},
        {"\xE9\xFF", 6, ST_OK, u"\u00E9\u00FF", 6},
    };
    for (const WideCase &c : cases) {
        GuardedBuffer buffer(c.cap);
        zlv::ConvContext ctx{};
        // srcLen stays 0, so the end of the text has to be found by its terminator.
        ctx.src = c.text;
        ctx.dst = buffer.data();
        ctx.dstCap = c.cap;
        EXPECT_EQ(zlv::storeWideText(&ctx), c.status) << c.text << " into " << c.cap;
        EXPECT_EQ(ctx.outLen, c.outLen);
        EXPECT_TRUE(buffer.guardIntact());
        if (c.stored) {
            std::u16string expected(c.stored);
            // The extra unit takes in the terminator, so an empty result still compares two bytes.
            EXPECT_EQ(0, std::memcmp(buffer.data(), expected.c_str(), 2 * (expected.size() + 1)));
        } else {
            for (uint32_t i = 0; i < c.cap; ++i) EXPECT_EQ(buffer.data()[i], 0xEE);
        }
    }
}
}  // namespace

namespace {

TEST(FrontEnds, AValueInTheRecordIsNeverReadPastItsDataBytes) {
    ValueRecord src = testutil::valueRecord<int32_t>(TYPE_INTEGER, 7);
    src.length = 40;  // more than the record holds
    // 64 bytes are more than the 40 claimed, so the refusal must come from the source's length and
    // not from a lack of room.
    GuardedBuffer buffer(64);
    EXPECT_EQ(sb_zdbcConvert(&src, TYPE_BINARY, buffer.data(), 64, nullptr, nullptr, 2, '-', nullptr),
              ST_BAD_ARG);
    ValueRecord dst = testutil::pointerRecord(TYPE_BINARY, buffer.data(), 0);
    EXPECT_EQ(sb_zsqlConvert(&dst, &src, TYPE_BINARY, 64, 2, '-', nullptr), ST_BAD_ARG);
    src.length = 16;  // an unpacked timestamp's width still reads
    EXPECT_EQ(sb_zdbcConvert(&src, TYPE_BINARY, buffer.data(), 64, nullptr, nullptr, 2, '-', nullptr), ST_OK);
}

TEST(FrontEnds, AnEmptyValueNeedsNoPointer) {
    // A null pointer is accepted as long as the length is 0. Binary output is then empty, while a
    // text target still gets its terminator.
    ValueRecord src = testutil::pointerRecord(TYPE_BINARY, nullptr, 0);
    GuardedBuffer buffer(8);
    uint32_t length = 99;
    EXPECT_EQ(sb_zdbcConvert(&src, TYPE_BINARY, buffer.data(), 8, &length, nullptr, 2, '-', nullptr), ST_OK);
    EXPECT_EQ(length, 0u);
    ValueRecord text = testutil::pointerRecord(TYPE_VARCHAR, nullptr, 0);
    EXPECT_EQ(sb_zdbcConvert(&text, TYPE_CHAR, buffer.data(), 8, &length, nullptr, 2, '-', nullptr), ST_OK);
    EXPECT_EQ(buffer.data()[0], 0);
    src.length = 3;  // bytes claimed but none given
    EXPECT_EQ(sb_zdbcConvert(&src, TYPE_BINARY, buffer.data(), 8, &length, nullptr, 2, '-', nullptr),
              ST_BAD_ARG);
}
}  // namespace

namespace {

// Tells which types keep an address in the record instead of the value itself. It tests two ranges
// of codes, so it depends on the numeric order of the TYPE_ constants.
bool isPointerType(int32_t type) {
    return (type >= TYPE_CHAR && type <= TYPE_VARBINARY) ||
           (type >= TYPE_LONGVARCHAR && type <= TYPE_LONGVARBINARY);
}

// Every type code from -1 to 28, known or not, and the codes on either side
// of the first one the front ends' lookup holds no row for (32) and far past
// it, as source and as target, through both front ends: a pair the matrix
// has no conversion for gives ST_NO_CONV and touches nothing; every other
// pair reaches its handler. Run under the sanitizer build, no lookup may
// fall outside the tables.
TEST(FrontEnds, EveryTypeCodePairFromBothFrontEnds) {
    // 30 codes in a row and 7 outlying ones make 37, so 37 * 37 = 1369 pairs go through each front
    // end. The two extremes catch index arithmetic done before the range check.
    std::vector<int32_t> codes;
    for (int32_t code = -1; code <= 28; ++code) codes.push_back(code);
    for (int32_t code : {31, 32, 33, 63, 64, INT32_MAX, INT32_MIN}) codes.push_back(code);
    alignas(8) static const char narrow[] = "12";
    alignas(8) static const char16_t wide[] = u"12";
    alignas(8) static const unsigned char binary[2] = {1, 2};
    // The packed forms of 2024-03-07 and 10:20:30. The year sits above bit 9, the month above bit
    // 5 and the day below it; the hour starts at bit 27, the minute at 21 and the second at 15.
    const uint32_t packed[2] = {2024u << 9 | 3u << 5 | 7, 10u << 27 | 20u << 21 | 30u << 15};
    for (int32_t source : codes) {
        ValueRecord src{};
        src.type = source;
        // Wide and binary types are picked out before isPointerType, whose ranges would otherwise
        // give those inside them the narrow text. A time takes the second packed word, a date the
        // first and a timestamp both. What remains, unknown codes included, gets a first byte of
        // 1.
        if (source == TYPE_WCHAR || source == TYPE_WVARCHAR || source == TYPE_LONGWVARCHAR)
            src = testutil::pointerRecord(source, wide, sizeof wide);
        else if (source == TYPE_BINARY || source == TYPE_VARBINARY || source == TYPE_LONGVARBINARY)
            src = testutil::pointerRecord(source, binary, sizeof binary);
        else if (isPointerType(source))
            src = testutil::pointerRecord(source, narrow, sizeof narrow);
        else if (source >= TYPE_DATE && source <= TYPE_TIMESTAMP)
            std::memcpy(src.data, source == TYPE_TIME ? packed + 1 : packed,
                        source == TYPE_TIMESTAMP ? 8 : 4);
        else
            src.data[0] = 1;
        for (int32_t target : codes) {
            SCOPED_TRACE("source " + std::to_string(source) + ", target " + std::to_string(target));
            // The target comes first in this call. The expectation is read from the matrix itself,
            // so the test proves that the front ends agree with it, not that its entries are
            // right.
            bool converts = sb_getConvCode(target, source) != 0;

            alignas(8) unsigned char out[64];
            std::memset(out, 0xEE, sizeof out);
            uint32_t length = 0xDEAD;
            int32_t offset = 0;
            int32_t status =
                sb_zdbcConvert(&src, target, out, sizeof out, &length, &offset, DATEFMT_YMD, '-', nullptr);
            // Comparing two truth values catches both mistakes: a refused pair that converts, and
            // a convertible pair that is refused. Other failures, such as a syntax error, are
            // allowed for convertible pairs.
            EXPECT_EQ(status == ST_NO_CONV, !converts) << "sb_zdbcConvert: " << status;
            if (!converts) {
                EXPECT_EQ(length, 0xDEADu);
                EXPECT_EQ(offset, 0);
                EXPECT_EQ(out[0], 0xEE);
            }

            // Filled again, because the first front end may have written to it.
            std::memset(out, 0xEE, sizeof out);
            ValueRecord dst{};
            dst.type = 555;
            // Pointer types need somewhere to write; the other targets are stored in the record.
            // The snapshot is taken after this, so that it includes the address.
            if (isPointerType(target)) testutil::storePointer(dst, out);
            ValueRecord before = dst;
            status = sb_zsqlConvert(&dst, &src, target, sizeof out, DATEFMT_YMD, '-', nullptr);
            EXPECT_EQ(status == ST_NO_CONV, !converts) << "sb_zsqlConvert: " << status;
            if (!converts) {
                EXPECT_EQ(std::memcmp(&dst, &before, sizeof dst), 0);
                EXPECT_EQ(out[0], 0xEE);
            }
        }
    }
}

// Handlers that run on text of their own (a wide source narrowed on the
// stack or in a block, a number, date or hexadecimal text made before it is
// widened) point the context's source at it for a while: each gives the
// source back before it returns, so that the context never points at a
// text that is gone.
TEST(HandlerContexts, TheSourceIsGivenBack) {
    // With their terminators these are 3 and 103 units, hence the source lengths 6 and 206 in the
    // table below: one short text and one long one for the same handler.
    const std::u16string shortWide = u"42", longWide = std::u16string(100, u' ') + u"42";
    const int32_t integer = -7;
    const double number = 2.5;
    const unsigned char bytes[3] = {1, 2, 3};
    const uint32_t date = 2024u << 9 | 3u << 5 | 7u;
    const uint32_t stamp[2] = {date, 10u << 27};
    struct Case {
        const char *what;
        zlv::ConvHandler handler;
        const void *src;
        uint32_t srcLen;
    };
    const Case cases[] = {
        {"short wide text to integer", zlv::wideTextToInteger, shortWide.c_str(), 6},
        {"long wide text to integer", zlv::wideTextToInteger, longWide.c_str(), 2 * 103},
        {"wide text to date", zlv::wideTextToDate, shortWide.c_str(), 6},
        {"integer to wide text", zlv::integerToWideText, &integer, 4},
        {"double to wide text", zlv::doubleToWideText, &number, 8},
        {"binary to wide text", zlv::binaryToWideText, bytes, 3},
        {"date to wide text", zlv::dateToWideText, &date, 4},
        {"time to wide text", zlv::timeToWideText, &stamp[1], 4},
        {"timestamp to wide text", zlv::timestampToWideText, stamp, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GuardedBuffer buffer(64);
        // The handlers are called directly, since the context lives inside the front ends and its
        // source could not be inspected through them.
        zlv::ConvContext ctx{};
        ctx.src = c.src;
        ctx.srcLen = c.srcLen;
        ctx.dst = buffer.data();
        ctx.dstCap = 64;
        ctx.outLen = 64;
        ctx.dateFormat = DATEFMT_YMD;
        ctx.dateSep = '-';
        int32_t status = c.handler(&ctx);
        // "42" is no date, so that row may end in ST_SYNTAX. Accepting it matters: the source has
        // to be given back on the failing path too.
        EXPECT_TRUE(status == ST_OK || status == ST_SYNTAX) << status;
        // This compares addresses, not contents: a copy holding the same text would still be the
        // wrong source.
        EXPECT_EQ(ctx.src, c.src);
        EXPECT_TRUE(buffer.guardIntact());
    }
}

}  // namespace
