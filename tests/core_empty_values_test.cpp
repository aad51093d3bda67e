// SPDX-License-Identifier: MIT
// Records at the edge of what a caller may hand over, which only a few
// paths look at: a text or binary record whose length is 0 (the type's
// fixed length, 0 for these types) reads as the empty value in every
// conversion that goes by the length, whatever its pointer points at.
#include <gtest/gtest.h>

#include <string>

#include "support/buffers.h"

namespace {

using testutil::GuardedBuffer;

struct EmptyCase {
    int32_t source, target;
    int32_t status;
    std::string bytes;  // at the destination
    uint32_t outLen;
};

TEST(EmptyValues, ALengthOfZeroReadsAsTheEmptyValue) {
    const char narrow[] = "abc";
    const char16_t wide[] = u"abc";
    const EmptyCase cases[] = {
        // source         target            status  bytes                       outLen
        {TYPE_VARCHAR, TYPE_CHAR, ST_OK, std::string(1, '\0'), 1},    // narrow copy
        {TYPE_CHAR, TYPE_WCHAR, ST_OK, std::string(2, '\0'), 2},      // narrow to wide
        {TYPE_WVARCHAR, TYPE_WCHAR, ST_OK, std::string(2, '\0'), 2},  // wide copy
        {TYPE_WCHAR, TYPE_VARCHAR, ST_OK, std::string(1, '\0'), 1},   // wide to narrow
        {TYPE_CHAR, TYPE_BINARY, ST_OK, "", 0},                       // hexadecimal decoding
        {TYPE_WCHAR, TYPE_VARBINARY, ST_OK, "", 0},                   // the same from wide text
        {TYPE_VARBINARY, TYPE_BINARY, ST_OK, "", 0},                  // binary copy
        {TYPE_BINARY, TYPE_CHAR, ST_OK, std::string("0x\0", 3), 2},   // binary as text
    };
    for (const EmptyCase &c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.source) + " to " + std::to_string(c.target));
        bool isWide = c.source == TYPE_WCHAR || c.source == TYPE_WVARCHAR;
        ValueRecord src =
            testutil::pointerRecord(c.source, isWide ? static_cast<const void *>(wide) : narrow, 0);
        for (int front = 0; front < 2; ++front) {
            GuardedBuffer buffer(16);
            uint32_t length = 0xDEAD;
            int32_t offset = 0;
            int32_t status;
            if (front == 0) {
                status = sb_zdbcConvert(&src, c.target, buffer.data(), 16, &length, &offset, DATEFMT_YMD, '-',
                                        nullptr);
                EXPECT_EQ(offset, 0);  // an empty value stays at its start
            } else {
                ValueRecord dst{};
                testutil::storePointer(dst, buffer.data());
                status = sb_zsqlConvert(&dst, &src, c.target, 16, DATEFMT_YMD, '-', nullptr);
                length = dst.length;
            }
            EXPECT_EQ(status, c.status);
            EXPECT_EQ(buffer.bytes(c.bytes.size()), c.bytes);
            EXPECT_EQ(buffer.bytes(16).substr(c.bytes.size()), std::string(16 - c.bytes.size(), '\xEE'));
            EXPECT_EQ(length, c.outLen);
            EXPECT_TRUE(buffer.guardIntact());
        }
    }
}

}  // namespace
