// SPDX-License-Identifier: MIT
// Integer text held to std::to_chars: each level's writer (the plain one and,
// where the machine runs it, the vector one) on every length and sign
// boundary and on random values of every length, into a room of exactly
// the text and its terminator between guard bytes; and both front ends on
// the same values at every capacity from none to more than enough, where a
// text that does not fit is cut and nothing past the bytes written may
// change.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "convert/number_format.h"
#include "support/buffers.h"
#include "support/cpu_levels.h"
#include "support/scan_sweeps.h"

namespace {

using zlv::CpuLevel;

using testutil::levelName;
using testutil::machineLevels;

template <typename T>
std::string oracle(T value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Every value where the digit count or the sign changes, within T: 0, ±1,
// ±(10^k - 1), ±10^k, ±(10^k + 1), and the ends of the range.
template <typename T>
std::vector<T> boundaries() {
    std::vector<T> values = {0, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                             static_cast<T>(std::numeric_limits<T>::min() + 1),
                             static_cast<T>(std::numeric_limits<T>::max() - 1)};
    const uint64_t most = static_cast<uint64_t>(std::numeric_limits<T>::max());
    for (uint64_t p = 1; p <= most; p *= 10) {
        for (uint64_t v : {p - 1, p, p + 1})
            if (v <= most) {
                values.push_back(static_cast<T>(v));
                if (std::is_signed_v<T>) values.push_back(static_cast<T>(0 - v));
            }
        if (p > most / 10) break;
    }
    return values;
}

// count values of every digit count, each count as likely, random signs.
template <typename T>
std::vector<T> randomValues(long count, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<T> values;
    const int bits = std::numeric_limits<T>::digits;  // without the sign
    for (long i = 0; i < count; ++i) {
        uint64_t magnitude = rng() >> (64 - 1 - rng() % bits);  // 1 to `bits` bits
        T v = static_cast<T>(magnitude & static_cast<uint64_t>(std::numeric_limits<T>::max()));
        values.push_back(std::is_signed_v<T> && (rng() & 1) ? static_cast<T>(-v) : v);
    }
    return values;
}

template <typename T>
std::vector<T> testValues(uint64_t seed) {
    std::vector<T> values = boundaries<T>();
    for (T v : randomValues<T>(testutil::sweepDraws(20000), seed)) values.push_back(v);
    return values;
}

// Writes value with the writer of its width at level into a room of
// exactly its text and terminator, with guard bytes on both sides.
template <typename T>
void checkWriter(CpuLevel level, T value) {
    constexpr size_t kGuard = 32;
    const std::string want = oracle(value);
    auto text = zlv::measureInteger(value);
    ASSERT_EQ(text.length, want.size()) << want;
    using Magnitude = decltype(text.magnitude);
    std::vector<unsigned char> block(kGuard + want.size() + 1 + kGuard, 0xA5);
    char *room = reinterpret_cast<char *>(block.data() + kGuard);
    ASSERT_EQ(zlv::integerWriterOf<Magnitude>(level)(room, text.magnitude, text.sign, text.length), ST_OK);
    ASSERT_EQ(std::string(room, want.size() + 1), want + '\0');
    for (size_t i = 0; i < kGuard; ++i) {
        ASSERT_EQ(block[i], 0xA5) << want << ": a byte written before the room";
        ASSERT_EQ(block[block.size() - 1 - i], 0xA5) << want << ": a byte written past the room";
    }
}

template <typename T>
void checkEveryLevel(uint64_t seed) {
    const std::vector<T> values = testValues<T>(seed);
    for (CpuLevel level : machineLevels()) {
        SCOPED_TRACE(levelName(level));
        for (T v : values) checkWriter(level, v);
    }
}

TEST(IntegerWriters, EachLevelMatchesToCharsIntoAnExactRoom) {
    checkEveryLevel<int64_t>(1);
    checkEveryLevel<int32_t>(2);
    checkEveryLevel<int16_t>(3);
    checkEveryLevel<int8_t>(4);
    checkEveryLevel<uint8_t>(5);
}

// The front ends, with the type of each width, at every capacity from 0 to
// two past the text's room and at a large one: the text when it fits, cut
// to cap - 1 characters and a terminator when it does not (nothing at cap
// 0), and the bytes past what was written left as they were.
template <typename T>
void checkFrontEnds(int32_t type, uint64_t seed) {
    std::vector<T> values = boundaries<T>();
    for (T v : randomValues<T>(testutil::sweepDraws(2000), seed)) values.push_back(v);
    for (T v : values) {
        const std::string want = oracle(v);
        const uint32_t len = static_cast<uint32_t>(want.size());
        ValueRecord src = testutil::valueRecord(type, v);
        for (uint32_t cap = 0; cap <= len + 3; cap = cap == len + 2 ? 64 : cap + 1) {
            SCOPED_TRACE(want + ", capacity " + std::to_string(cap));
            const bool fits = len < cap;
            const std::string stored = cap == 0 ? "" : want.substr(0, fits ? len : cap - 1) + '\0';

            testutil::GuardedBuffer zdbc(cap);
            uint32_t length = 0xDEAD;
            int32_t offset = -3;
            ASSERT_EQ(sb_zdbcConvert(&src, TYPE_VARCHAR, zdbc.data(), cap, &length, &offset, DATEFMT_YMD, '-',
                                     nullptr),
                      fits ? ST_OK : ST_RIGHT_TRUNC);
            EXPECT_EQ(length, fits ? len : 0xDEADu);
            EXPECT_EQ(offset, fits ? 0 : -3);
            EXPECT_EQ(zdbc.bytes(stored.size()), stored);
            EXPECT_EQ(zdbc.bytes(cap).substr(stored.size()), std::string(cap - stored.size(), '\xEE'));
            EXPECT_TRUE(zdbc.guardIntact());

            testutil::GuardedBuffer zsql(cap);
            ValueRecord dst = testutil::pointerRecord(TYPE_CHAR, zsql.data(), 0);
            ASSERT_EQ(sb_zsqlConvert(&dst, &src, TYPE_VARCHAR, cap, DATEFMT_YMD, '-', nullptr),
                      fits ? ST_OK : ST_RIGHT_TRUNC);
            EXPECT_EQ(dst.type, fits ? TYPE_VARCHAR : TYPE_CHAR);
            EXPECT_EQ(dst.length, fits ? len : 0u);
            EXPECT_EQ(zsql.bytes(stored.size()), stored);
            EXPECT_EQ(zsql.bytes(cap).substr(stored.size()), std::string(cap - stored.size(), '\xEE'));
            EXPECT_TRUE(zsql.guardIntact());
        }
    }
}

TEST(IntegerWriters, FrontEndsAtEveryCapacity) {
    checkFrontEnds<int64_t>(TYPE_BIGINT, 11);
    checkFrontEnds<int32_t>(TYPE_INTEGER, 12);
    checkFrontEnds<int16_t>(TYPE_SMALLINT, 13);
    checkFrontEnds<int8_t>(TYPE_TINYINT, 14);
    checkFrontEnds<uint8_t>(TYPE_BOOLEAN, 15);
}

}  // namespace
