// SPDX-License-Identifier: MIT
// The 64 x 64 -> 128-bit multiply behind both number paths: the compiler's
// form where it has one and the four-multiply fallback, both held to a
// schoolbook product in 16-bit digits, on the carries between the columns
// and on random operands. The fallback runs here on every target, whatever
// form the number paths use.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "platform/compiler.h"
#include "support/scan_sweeps.h"

namespace {

using zlv::Product128;

// a x b by hand: four 16-bit digits each, sixteen partial products summed
// into eight 16-bit columns.
Product128 schoolbook(uint64_t a, uint64_t b) {
    uint64_t column[8] = {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) column[i + j] += (a >> (16 * i) & 0xFFFF) * (b >> (16 * j) & 0xFFFF);
    uint64_t carry = 0, digit[8];
    for (int k = 0; k < 8; ++k) {
        uint64_t v = column[k] + carry;
        digit[k] = v & 0xFFFF;
        carry = v >> 16;
    }
    Product128 p{0, 0};
    for (int k = 0; k < 4; ++k) p.lo |= digit[k] << (16 * k);
    for (int k = 0; k < 4; ++k) p.hi |= digit[k + 4] << (16 * k);
    return p;
}

// Also in constant evaluation, where the power tables are built.
static_assert(zlv::multiplyFull64Portable(UINT64_MAX, UINT64_MAX).hi == UINT64_MAX - 1);
static_assert(zlv::multiplyFull64Portable(UINT64_MAX, UINT64_MAX).lo == 1);
static_assert(zlv::multiplyFull64(uint64_t{1} << 32, uint64_t{1} << 32).hi == 1);

TEST(Multiply128, CarriesBetweenTheColumns) {
    const uint64_t kMax = UINT64_MAX, kLow = 0xFFFFFFFF, kHigh = 0xFFFFFFFF00000000;
    struct Case {
        uint64_t a, b;
        Product128 product;
    };
    const Case cases[] = {
        {0, kMax, {0, 0}},
        {1, kMax, {0, kMax}},
        {kMax, kMax, {kMax - 1, 1}},
        {kMax, 2, {1, kMax - 1}},
        {uint64_t{1} << 32, uint64_t{1} << 32, {1, 0}},
        {kLow, kLow, {0, 0xFFFFFFFE00000001}},
        {kHigh, kHigh, {0xFFFFFFFE00000001, 0}},
        {kLow, kHigh, {0xFFFFFFFE, 0x100000000}},        // the middle terms alone
        {kMax, kLow, {0xFFFFFFFE, 0xFFFFFFFF00000001}},  // both middle terms carry
        {0x8000000000000000, 0x8000000000000000, {0x4000000000000000, 0}},
        {0x123456789ABCDEF0, 0x0FEDCBA987654321, {0x0121FA00AD77D742, 0x2236D88FE5618CF0}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(schoolbook(c.a, c.b), c.product) << std::hex << c.a << " x " << c.b;
        EXPECT_EQ(zlv::multiplyFull64Portable(c.a, c.b), c.product) << std::hex << c.a << " x " << c.b;
        EXPECT_EQ(zlv::multiplyFull64(c.a, c.b), c.product) << std::hex << c.a << " x " << c.b;
    }
}

TEST(Multiply128, RandomOperandsOfEveryWidth) {
    std::mt19937_64 rng(0x128);
    for (long i = 0, draws = testutil::sweepDraws(400000); i < draws; ++i) {
        // Operands of random bit widths, so that short ones come too.
        uint64_t a = rng() >> (rng() % 64), b = rng() >> (rng() % 64);
        Product128 want = schoolbook(a, b);
        ASSERT_EQ(zlv::multiplyFull64Portable(a, b), want) << std::hex << a << " x " << b;
        ASSERT_EQ(zlv::multiplyFull64(a, b), want) << std::hex << a << " x " << b;
    }
}

}  // namespace
