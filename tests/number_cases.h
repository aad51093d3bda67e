// SPDX-License-Identifier: MIT
// Tables of handler cases for the integer and floating-point families: the
// conversion that runs one handler, on a source value into a guarded
// destination of a given capacity, through sb_zdbcConvert as a caller runs
// it, with the status, the bytes left at the destination and the length
// handed back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "convert/handlers.h"
#include "support/buffers.h"
#include "support/routes.h"

namespace numcases {

// The bytes of a value in native order.
template <typename T>
std::string bytesOf(T value) {
    return std::string(reinterpret_cast<const char *>(&value), sizeof value);
}

// Narrow text with its terminator; wide text (UTF-16, native order) with
// its terminator.
inline std::string narrow(const std::string &text) { return text + '\0'; }
inline std::string wide(const std::string &text) {
    std::string out;
    for (char c : text + '\0') out += bytesOf(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

// Nothing written at the destination.
inline const std::string kNothing;

// What the length a caller passes is left holding when a failure hands
// nothing back.
inline constexpr uint32_t kNone = 0xDEADu;

struct Case {
    const char *what;
    zlv::ConvHandler handler;
    std::string source;  // the source value's bytes
    uint32_t cap;
    int32_t status;
    std::string stored;  // what the destination starts with; the rest is untouched
    uint32_t length;     // handed back; kNone on a failure, when none is
};

constexpr unsigned char kFill = 0xEE;
constexpr int32_t kOffset = 7;  // none of these conversions may move it

inline void check(const Case &c) {
    SCOPED_TRACE(std::string(c.what) + ", capacity " + std::to_string(c.cap));
    auto [sourceType, targetType] = testutil::typesRunning(c.handler);
    ASSERT_NE(sourceType, 0);
    ASSERT_LE(c.source.size(), 16u);
    ValueRecord src{};
    src.type = sourceType;
    src.length = static_cast<uint32_t>(c.source.size());
    std::memcpy(src.data, c.source.data(), c.source.size());
    testutil::GuardedBuffer dst(c.cap, kFill);
    uint32_t length = kNone;
    int32_t offset = kOffset;
    EXPECT_EQ(
        sb_zdbcConvert(&src, targetType, dst.data(), c.cap, &length, &offset, DATEFMT_YMD, '-', nullptr),
        c.status);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(offset, kOffset);
    ASSERT_LE(c.stored.size(), c.cap);
    EXPECT_EQ(dst.bytes(c.stored.size()), c.stored);
    EXPECT_EQ(dst.bytes(c.cap).substr(c.stored.size()),
              std::string(c.cap - c.stored.size(), static_cast<char>(kFill)));
    EXPECT_TRUE(dst.guardIntact());
}

inline void checkAll(const std::vector<Case> &cases) {
    for (const Case &c : cases) check(c);
}

}  // namespace numcases
