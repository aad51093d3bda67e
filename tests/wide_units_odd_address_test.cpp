// SPDX-License-Identifier: MIT
// Wide text at an odd address: every reader of wide units (the wide source
// of each conversion, sb_wcsToDouble) and every writer of them (each
// conversion into wide text) gives at an odd address exactly what it gives
// at an even one, and the sanitizer build, which stops at a misaligned load
// or store, finds none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/buffers.h"
#include "support/text_conversions.h"

using texttest::Call;

namespace {

// Bytes at an even address (an aligned block) or at an odd one (the same
// block, one byte on), with guard bytes behind them.
class Placed {
public:
    // size bytes of fill, to be written.
    Placed(size_t size, bool odd) : block_(size + 1 + kGuard, kFill), at_(odd ? 1 : 0), size_(size) {}
    // A copy of these bytes.
    Placed(const std::string &bytes, bool odd) : Placed(bytes.size(), odd) {
        std::copy(bytes.begin(), bytes.end(), data());
    }
    unsigned char *data() { return block_.data() + at_; }
    std::string bytes() const {
        return std::string(reinterpret_cast<const char *>(block_.data()) + at_, size_);
    }
    bool guardIntact() const {
        for (size_t i = at_ + size_; i < block_.size(); ++i)
            if (block_[i] != kFill) return false;
        return true;
    }

private:
    static constexpr size_t kGuard = 32;
    static constexpr unsigned char kFill = 0xEE;
    std::vector<unsigned char> block_;
    size_t at_;
    size_t size_;
};

bool isSuccess(int32_t status) { return status == ST_OK || status == ST_TRUNCATED; }

// A read piece by piece into a destination of cap bytes (at most maxCalls
// calls), through sb_zdbcConvert and for the first piece sb_zsqlConvert,
// with the source's bytes and the destination each at an even or an odd
// address. src is a record whose pointer is replaced by the placed copy of
// srcBytes when srcBytes is given.
std::vector<Call> readAt(ValueRecord src, const std::string *srcBytes, bool oddSource, int32_t target,
                         uint32_t cap, bool oddDestination, size_t maxCalls) {
    std::vector<Call> calls;
    Placed source(srcBytes ? *srcBytes : std::string(), oddSource);
    if (srcBytes) testutil::storePointer(src, source.data());
    int32_t offset = 0;
    while (calls.size() < maxCalls) {
        Placed dst(cap, oddDestination);
        uint32_t length = texttest::kNoLength;
        int32_t status =
            sb_zdbcConvert(&src, target, dst.data(), cap, &length, &offset, DATEFMT_YMD, '-', nullptr);
        EXPECT_TRUE(dst.guardIntact());
        calls.push_back({status, dst.bytes(), length, isSuccess(status) ? offset : -1});
        if (!isSuccess(status)) break;
    }
    Placed first(cap, oddDestination);
    // A target kept in the record is written there, not at the buffer.
    const bool inRecord = target != TYPE_CHAR && target != TYPE_WCHAR && target != TYPE_BINARY;
    ValueRecord record{};
    if (!inRecord) testutil::storePointer(record, first.data());
    int32_t status = sb_zsqlConvert(&record, &src, target, cap, DATEFMT_YMD, '-', nullptr);
    EXPECT_TRUE(first.guardIntact());
    std::string bytes = first.bytes();
    if (inRecord) bytes += std::string(reinterpret_cast<const char *>(record.data), 16);
    calls.push_back({status, bytes, isSuccess(status) ? record.length : texttest::kNoLength, 0});
    return calls;
}

// ---- Readers: wide sources --------------------------------------------------

struct SourceCase {
    std::u16string text;
    int32_t target;
    uint32_t cap;
};

const std::u16string kLong = std::u16string(100, u'0') + u"42";  // narrowed into a block

const SourceCase kSourceCases[] = {
    {u"abcdefgh", TYPE_CHAR, 4},       // code 22, in pieces
    {u"abcdefgh", TYPE_CHAR, 1},       //   one byte a call
    {u"abcdefgh", TYPE_CHAR, 0},       //   a length query
    {kLong, TYPE_CHAR, 64},            //   pieces long enough for the vector search
    {u"abcdefgh", TYPE_WCHAR, 6},      // code 2, in pieces
    {kLong, TYPE_WCHAR, 130},          //   long pieces
    {u"true", TYPE_BOOLEAN, 1},        // codes 23 to 37: the narrow form on the stack
    {u"-42", TYPE_TINYINT, 1},         //
    {u"-4242", TYPE_SMALLINT, 2},      //
    {u"42", TYPE_INTEGER, 4},          //
    {kLong, TYPE_INTEGER, 4},          //   ... and in a block
    {u"-9000000000", TYPE_BIGINT, 8},  //
    {u"1.5", TYPE_REAL, 4},            //
    {u"2.25e300", TYPE_DOUBLE, 8},     //
    {u"2024-03-07", TYPE_DATE, 4},     //
    {u"10:20:30", TYPE_TIME, 8},       //
    {u"2024-03-07 10:20:30.5", TYPE_TIMESTAMP, 16},
    {u"0x0A1B2C3D", TYPE_BINARY, 2},  // code 38, in pieces
    {u"0A1B", TYPE_BINARY, 16},       //
};

TEST(WideUnitsAtAnOddAddress, EveryWideSourceReadsTheSame) {
    for (const SourceCase &c : kSourceCases) {
        SCOPED_TRACE("target " + std::to_string(c.target) + " cap " + std::to_string(c.cap) + " text of " +
                     std::to_string(c.text.size()));
        const std::string bytes = testutil::wideTextBytes(c.text);
        ValueRecord src = testutil::wideRecord(c.text);
        std::vector<Call> even = readAt(src, &bytes, false, c.target, c.cap, false, 12);
        ASSERT_TRUE(isSuccess(even.front().status)) << even.front().status;
        EXPECT_EQ(readAt(src, &bytes, true, c.target, c.cap, false, 12), even);
        if (c.target == TYPE_WCHAR) {
            EXPECT_EQ(readAt(src, &bytes, true, c.target, c.cap, true, 12), even);
            EXPECT_EQ(readAt(src, &bytes, false, c.target, c.cap, true, 12), even);
        }
    }
}

TEST(WideUnitsAtAnOddAddress, WideTextReadAsADouble) {
    for (const std::u16string &text : {std::u16string(u"-1.25e-3"), std::u16string(200, u' ') + u"6.5"}) {
        SCOPED_TRACE(text.size());
        const std::string bytes = testutil::wideTextBytes(text);
        Placed even(bytes, false), odd(bytes, true);
        double atEven = sb_wcsToDouble(reinterpret_cast<const char16_t *>(even.data()));
        double atOdd = sb_wcsToDouble(reinterpret_cast<const char16_t *>(odd.data()));
        EXPECT_EQ(atOdd, atEven);
        EXPECT_NE(atEven, 0.0);
    }
}

// ---- Writers: wide destinations ---------------------------------------------

struct TargetCase {
    const char *what;
    ValueRecord src;
    uint32_t cap;
};

TEST(WideUnitsAtAnOddAddress, EveryWideResultWritesTheSame) {
    static const std::string narrow = "abcdefgh";
    static const unsigned char binary[5] = {0x01, 0xAB, 0xFF, 0x00, 0x7F};
    uint32_t date = 2024u << 9 | 3u << 5 | 7u;
    uint32_t time = 10u << 27 | 20u << 21 | 30u << 15 | 5u;
    uint32_t stamp[2] = {date, time};
    const TargetCase cases[] = {
        {"narrow text (code 5), in pieces", testutil::textRecord(narrow), 6},
        {"narrow text, whole", testutil::textRecord(narrow), 64},
        {"narrow text, a unit a call", testutil::textRecord(narrow), 2},
        {"boolean", testutil::valueRecord<uint8_t>(TYPE_BOOLEAN, 1), 16},
        {"tinyint", testutil::valueRecord<int8_t>(TYPE_TINYINT, -7), 16},
        {"smallint", testutil::valueRecord<int16_t>(TYPE_SMALLINT, -3210), 16},
        {"integer", testutil::valueRecord<int32_t>(TYPE_INTEGER, 42), 16},
        {"integer, cut", testutil::valueRecord<int32_t>(TYPE_INTEGER, 123456), 6},
        {"bigint", testutil::valueRecord<int64_t>(TYPE_BIGINT, -9000000000), 64},
        {"real", testutil::valueRecord<float>(TYPE_REAL, 1.5f), 32},
        {"double", testutil::valueRecord<double>(TYPE_DOUBLE, -2.5e-300), 64},
        {"double, cut", testutil::valueRecord<double>(TYPE_DOUBLE, 0.125), 8},
        {"date", testutil::valueRecord<uint32_t>(TYPE_DATE, date), 32},
        {"time", testutil::valueRecord<uint32_t>(TYPE_TIME, time), 32},
        {"timestamp", testutil::valueRecord(TYPE_TIMESTAMP, stamp), 64},
        {"binary (code 184), in pieces", testutil::pointerRecord(TYPE_VARBINARY, binary, 5), 14},
        {"binary, whole", testutil::pointerRecord(TYPE_VARBINARY, binary, 5), 64},
    };
    for (const TargetCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Call> even = readAt(c.src, nullptr, false, TYPE_WCHAR, c.cap, false, 12);
        ASSERT_TRUE(isSuccess(even.front().status) || even.front().status == ST_RIGHT_TRUNC)
            << even.front().status;
        EXPECT_EQ(readAt(c.src, nullptr, false, TYPE_WCHAR, c.cap, true, 12), even);
    }
}

}  // namespace
