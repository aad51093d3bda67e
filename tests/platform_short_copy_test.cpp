// SPDX-License-Identifier: MIT
// copyShort for every count up to its bound, for bounds that compile each
// set of moves (below 4, exactly 4 and 8, between them, the hold buffer's
// 20, the formatters' 32, a block's 64): the destination holds the source's
// bytes and its guards are intact, and the source is a heap block of the
// exact count, so that the sanitizers catch a read past it.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/short_copy.h"
#include "support/buffers.h"

namespace {

// 64 bytes, no two alike, so that a byte copied to the wrong place shows.
std::string distinctBytes() {
    std::string bytes;
    for (int i = 0; i < 64; ++i) bytes += static_cast<char>(0x11 + 37 * i);
    return bytes;
}

template <size_t kMost>
void copiesEveryCount() {
    const std::string pattern = distinctBytes();
    for (size_t n = 0; n <= kMost; ++n) {
        SCOPED_TRACE("bound " + std::to_string(kMost) + ", " + std::to_string(n) + " bytes");
        const std::vector<char> src(pattern.begin(), pattern.begin() + static_cast<std::ptrdiff_t>(n));
        testutil::GuardedBuffer dst(n);
        zlv::copyShort<kMost>(dst.chars(), src.data(), n);
        EXPECT_EQ(dst.bytes(n), std::string(src.begin(), src.end()));
        EXPECT_TRUE(dst.guardIntact());
    }
}

template <size_t... kMost>
void copiesEveryCountOf(std::index_sequence<kMost...>) {
    (copiesEveryCount<kMost>(), ...);
}

TEST(ShortCopy, EveryCountUpToItsBound) { copiesEveryCountOf(std::index_sequence<3, 4, 7, 8, 20, 32, 64>{}); }

}  // namespace
