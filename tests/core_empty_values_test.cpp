// SPDX-License-Identifier: MIT
// Records at the edge of what a caller may hand over: a text or binary
// record whose length is 0 (the type's fixed length, 0 for these types) is
// the empty value in every conversion, whatever its pointer points at.
// Nothing behind the pointer is read, not even a terminator: each case runs
// once on a pointer to text that would convert, and once on a pointer to a
// block of no bytes, where any read is a fault the sanitizers and Valgrind
// report.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/buffers.h"

namespace {

using testutil::GuardedBuffer;

constexpr uint32_t kUnset = 0xDEAD;

struct EmptyCase {
    int32_t source, target;
    int32_t status;
    std::string bytes;  // at the destination
    uint32_t outLen;    // handed back; kUnset: nothing is, on a failure
};

TEST(EmptyValues, ALengthOfZeroReadsAsTheEmptyValue) {
    const char narrow[] = "12";
    const char16_t wide[] = u"12";
    const std::unique_ptr<unsigned char[]> noBytes(new unsigned char[0]);
    const EmptyCase cases[] = {
        // source         target          status     bytes                       outLen
        {TYPE_VARCHAR, TYPE_CHAR, ST_OK, std::string(1, '\0'), 1},    // narrow copy
        {TYPE_CHAR, TYPE_WCHAR, ST_OK, std::string(2, '\0'), 2},      // narrow to wide
        {TYPE_WVARCHAR, TYPE_WCHAR, ST_OK, std::string(2, '\0'), 2},  // wide copy
        {TYPE_WCHAR, TYPE_VARCHAR, ST_OK, std::string(1, '\0'), 1},   // wide to narrow
        {TYPE_CHAR, TYPE_BINARY, ST_OK, "", 0},                       // hexadecimal decoding
        {TYPE_WCHAR, TYPE_VARBINARY, ST_OK, "", 0},                   // the same from wide text
        {TYPE_VARBINARY, TYPE_BINARY, ST_OK, "", 0},                  // binary copy
        {TYPE_BINARY, TYPE_CHAR, ST_OK, std::string("0x\0", 3), 2},   // binary as text
        {TYPE_VARCHAR, TYPE_INTEGER, ST_SYNTAX, "", kUnset},          // the empty text is no number
        {TYPE_WVARCHAR, TYPE_INTEGER, ST_SYNTAX, "", kUnset},         // nor in wide text
        {TYPE_WCHAR, TYPE_DATE, ST_SYNTAX, "", kUnset},               // nor a date
    };
    for (const EmptyCase &c : cases) {
        bool isWide = c.source == TYPE_WCHAR || c.source == TYPE_WVARCHAR;
        const void *text = isWide ? static_cast<const void *>(wide) : narrow;
        for (const void *pointee : {text, static_cast<const void *>(noBytes.get())}) {
            SCOPED_TRACE("type " + std::to_string(c.source) + " to " + std::to_string(c.target) +
                         (pointee == text ? ", pointing at text" : ", pointing at no bytes"));
            ValueRecord src = testutil::pointerRecord(c.source, pointee, 0);
            for (int front = 0; front < 2; ++front) {
                GuardedBuffer buffer(16);
                uint32_t length = kUnset;
                int32_t offset = 0;
                int32_t status;
                if (front == 0) {
                    status = sb_zdbcConvert(&src, c.target, buffer.data(), 16, &length, &offset, DATEFMT_YMD,
                                            '-', nullptr);
                    EXPECT_EQ(offset, 0);  // an empty value stays at its start
                } else {
                    ValueRecord dst{};
                    dst.length = kUnset;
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
}

// An empty wide value of length 0 and without a pointer converts to every
// target as the empty wide text does: the library reads a constant of its
// own in its place, which must hold a whole zero unit, suitably aligned
// (the sanitizer build checks both). A long type's length 0 stands for its
// 16 bytes, which a missing pointer cannot give.
TEST(EmptyValues, WideValueWithoutAPointerToEveryTarget) {
    struct Case {
        int32_t target;
        int32_t status;
        std::string bytes;  // at the destination
        uint32_t outLen;
    };
    const std::string nothing;
    const std::string zeroUnit(2, '\0');
    const Case cases[] = {
        {TYPE_CHAR, ST_OK, std::string(1, '\0'), 1},
        {TYPE_VARCHAR, ST_OK, std::string(1, '\0'), 1},
        {TYPE_LONGVARCHAR, ST_OK, std::string(1, '\0'), 1},
        {TYPE_WCHAR, ST_OK, zeroUnit, 2},
        {TYPE_WVARCHAR, ST_OK, zeroUnit, 2},
        {TYPE_LONGWVARCHAR, ST_OK, zeroUnit, 2},
        {TYPE_BINARY, ST_OK, nothing, 0},
        {TYPE_VARBINARY, ST_OK, nothing, 0},
        {TYPE_LONGVARBINARY, ST_OK, nothing, 0},
        {TYPE_BOOLEAN, ST_SYNTAX, nothing, 0},
        {TYPE_TINYINT, ST_SYNTAX, nothing, 0},
        {TYPE_SMALLINT, ST_SYNTAX, nothing, 0},
        {TYPE_INTEGER, ST_SYNTAX, nothing, 0},
        {TYPE_BIGINT, ST_SYNTAX, nothing, 0},
        {TYPE_REAL, ST_SYNTAX, nothing, 0},
        {TYPE_FLOAT, ST_SYNTAX, nothing, 0},
        {TYPE_DOUBLE, ST_SYNTAX, nothing, 0},
        {TYPE_DATE, ST_SYNTAX, nothing, 0},
        {TYPE_TIME, ST_SYNTAX, nothing, 0},
        {TYPE_TIMESTAMP, ST_SYNTAX, nothing, 0},
    };
    for (int32_t source : {TYPE_WCHAR, TYPE_WVARCHAR, TYPE_LONGWVARCHAR}) {
        ValueRecord src = testutil::pointerRecord(source, nullptr, 0);
        for (const Case &c : cases) {
            SCOPED_TRACE("source " + std::to_string(source) + ", target " + std::to_string(c.target));
            bool empty = source != TYPE_LONGWVARCHAR;
            int32_t status = empty ? c.status : ST_BAD_ARG;
            bool success = status == ST_OK || status == ST_TRUNCATED;
            {
                GuardedBuffer buffer(16);
                uint32_t length = 0xDEAD;
                int32_t offset = 0;
                EXPECT_EQ(sb_zdbcConvert(&src, c.target, buffer.data(), 16, &length, &offset, DATEFMT_YMD,
                                         '-', nullptr),
                          status);
                EXPECT_EQ(offset, 0);
                EXPECT_EQ(length, success ? c.outLen : 0xDEADu);
                EXPECT_EQ(buffer.bytes(c.bytes.size()),
                          success ? c.bytes : std::string(c.bytes.size(), '\xEE'));
                EXPECT_TRUE(buffer.guardIntact());
            }
            GuardedBuffer buffer(16);
            ValueRecord dst{};
            testutil::storePointer(dst, buffer.data());  // a fixed-size target overwrites it
            EXPECT_EQ(sb_zsqlConvert(&dst, &src, c.target, 16, DATEFMT_YMD, '-', nullptr), status);
            if (success) {
                EXPECT_EQ(dst.type, c.target);
                EXPECT_EQ(dst.length, c.outLen);
                EXPECT_EQ(buffer.bytes(c.bytes.size()), c.bytes);
            }
        }
    }
}

}  // namespace
