// SPDX-License-Identifier: MIT
// Tables of handler cases for the integer and floating-point families: one
// handler run on a source value into a guarded destination of a given
// capacity, with the status, the bytes left at the destination and outLen.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/handlers.h"
#include "support/buffers.h"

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

struct Case {
    const char *what;
    zlv::ConvHandler handler;
    std::string source;  // the source value's bytes
    uint32_t cap;
    int32_t status;
    std::string stored;  // what the destination starts with; the rest is untouched
    uint32_t outLen;
};

constexpr unsigned char kFill = 0xEE;
constexpr int32_t kOffset = 7;  // none of these handlers may move it

inline void check(const Case &c) {
    SCOPED_TRACE(std::string(c.what) + ", capacity " + std::to_string(c.cap));
    testutil::GuardedBuffer dst(c.cap, kFill);
    alignas(8) unsigned char source[16] = {};
    std::memcpy(source, c.source.data(), c.source.size());
    zlv::ConvContext ctx{};
    ctx.src = source;
    ctx.srcLen = static_cast<uint32_t>(c.source.size());
    ctx.dst = dst.data();
    ctx.dstCap = c.cap;
    ctx.outLen = c.cap;
    ctx.offset = kOffset;
    ctx.dateFormat = DATEFMT_YMD;
    ctx.dateSep = '-';
    EXPECT_EQ(c.handler(&ctx), c.status);
    EXPECT_EQ(ctx.outLen, c.outLen);
    EXPECT_EQ(ctx.offset, kOffset);
    EXPECT_EQ(ctx.src, source);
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
