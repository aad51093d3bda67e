// SPDX-License-Identifier: MIT
// The guard-page layouts the text readers' tables run in: the bytes are
// where they should be, and the byte just outside them cannot be read, or
// every placement against an unreadable page would prove nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "support/guard_pages.h"

namespace {

using testutil::PageEdge;
using testutil::PageEdgeBytes;

// Where pages cannot be protected the tables read their texts in ordinary
// memory only; this test is where that shows.
TEST(GuardPages, AvailableHere) {
    std::string why;
    if (!testutil::pageEdgesAvailable(&why))
        GTEST_SKIP() << why << "; texts are read in ordinary memory only";
}

unsigned char readByte(const unsigned char *at) { return *static_cast<const volatile unsigned char *>(at); }

TEST(GuardPages, BytesSitAgainstAFaultingPage) {
    std::string why;
    if (!testutil::pageEdgesAvailable(&why)) GTEST_SKIP() << why;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (size_t size : {size_t{1}, size_t{7}, size_t{5000}}) {
        std::string bytes(size, 'x');
        bytes.back() = 'y';
        for (PageEdge edge : {PageEdge::kAfterUnreadablePage, PageEdge::kBeforeUnreadablePage}) {
            SCOPED_TRACE(std::to_string(size) + " bytes " + testutil::pageEdgeName(edge));
            PageEdgeBytes placed(bytes.data(), size, edge);
            ASSERT_TRUE(placed.ok()) << placed.whyNot();
            EXPECT_EQ(std::memcmp(placed.data(), bytes.data(), size), 0);
            const auto *first = static_cast<const unsigned char *>(placed.data());
            const unsigned char *outside = edge == PageEdge::kAfterUnreadablePage ? first - 1 : first + size;
#if GTEST_HAS_DEATH_TEST
            EXPECT_DEATH(readByte(outside), "");
#else
            (void)outside;
            GTEST_SKIP() << "no death tests here: the fault outside the bytes is not checked";
#endif
        }
    }
}

TEST(GuardPages, WideTextEndsAtThePageEnd) {
    std::string why;
    if (!testutil::pageEdgesAvailable(&why)) GTEST_SKIP() << why;
    PageEdgeBytes placed = PageEdgeBytes::wideText(u"ab", PageEdge::kBeforeUnreadablePage);
    ASSERT_TRUE(placed.ok()) << placed.whyNot();
    EXPECT_EQ(std::u16string(placed.units()), u"ab");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(placed.units() + 3) % 4096, 0u);
}

TEST(GuardPages, UntouchedPagesAreZeroAndWritable) {
    testutil::UntouchedPages pages(size_t{1} << 30);
    if (!pages.ok()) GTEST_SKIP() << pages.whyNot();
    unsigned char *last = pages.bytes() + pages.size() - 1;
    EXPECT_EQ(*last, 0);
    *last = 7;
    EXPECT_EQ(*last, 7);
}

}  // namespace
