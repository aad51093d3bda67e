// SPDX-License-Identifier: MIT
// The library with the platform layer it ships with: its own heap and the
// real clock, where every other test links the test platform. Time to
// timestamp takes today's local date; the conversions that need memory get
// it and give it back (the leak checker of the sanitizer build watches).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "support/buffers.h"

namespace {

// Today's local date, packed.
uint32_t packedToday() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return static_cast<uint32_t>(local.tm_year + 1900) << 9 | static_cast<uint32_t>(local.tm_mon + 1) << 5 |
           static_cast<uint32_t>(local.tm_mday);
}

TEST(ShippedPlatform, TimeToTimestampTakesTodaysLocalDate) {
    const uint32_t time = 10u << 27 | 20u << 21 | 30u << 15 | 5;
    ValueRecord src = testutil::valueRecord(TYPE_TIME, time);
    for (int front = 0; front < 2; ++front) {
        SCOPED_TRACE(front == 0 ? "sb_zsqlConvert" : "sb_zdbcConvert");
        uint32_t before = packedToday();
        uint32_t stamp[2] = {0, 0};
        ValueRecord dst{};
        int32_t status;
        if (front == 0) {
            status = sb_zsqlConvert(&dst, &src, TYPE_TIMESTAMP, 8, DATEFMT_YMD, '-', nullptr);
            std::memcpy(stamp, dst.data, sizeof stamp);
        } else {
            uint32_t length = 0;
            status =
                sb_zdbcConvert(&src, TYPE_TIMESTAMP, stamp, 8, &length, nullptr, DATEFMT_YMD, '-', nullptr);
            EXPECT_EQ(length, 8u);
        }
        uint32_t after = packedToday();
        ASSERT_EQ(status, ST_OK);
        EXPECT_TRUE(stamp[0] == before || stamp[0] == after)
            << "date half " << stamp[0] << ", today " << before << " or " << after;
        EXPECT_EQ(stamp[1], time);
    }
}

// Each of these takes a block from the heap (the long wide texts a copy,
// the wide results a working text) and must give the right answer with it.
TEST(ShippedPlatform, ConversionsThatAllocate) {
    std::u16string digits(300, u'1');
    EXPECT_EQ(sb_wcsToDouble(digits.c_str()), std::strtod(std::string(300, '1').c_str(), nullptr));

    std::u16string longInteger = std::u16string(200, u'0') + u"42";
    ValueRecord wide = testutil::wideRecord(longInteger);
    int32_t value = 0;
    ASSERT_EQ(sb_zdbcConvert(&wide, TYPE_INTEGER, &value, 4, nullptr, nullptr, DATEFMT_YMD, '-', nullptr),
              ST_OK);
    EXPECT_EQ(value, 42);

    double half = 1.5;
    ValueRecord number = testutil::valueRecord(TYPE_DOUBLE, half);
    char16_t text[16] = {};
    ASSERT_EQ(
        sb_zdbcConvert(&number, TYPE_WCHAR, text, sizeof text, nullptr, nullptr, DATEFMT_YMD, '-', nullptr),
        ST_OK);
    EXPECT_EQ(std::u16string(text), u"1.5");

    const unsigned char bytes[2] = {0xAB, 0x01};
    ValueRecord binary = testutil::pointerRecord(TYPE_VARBINARY, bytes, 2);
    ASSERT_EQ(
        sb_zdbcConvert(&binary, TYPE_WCHAR, text, sizeof text, nullptr, nullptr, DATEFMT_YMD, '-', nullptr),
        ST_OK);
    EXPECT_EQ(std::u16string(text), u"0xAB01");
}

}  // namespace
