// SPDX-License-Identifier: MIT
// The scalar level of the rewriter: the block compares in 64-bit words,
// which every architecture runs, and the fast walk built on them.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "native/fast_walk.h"

namespace zlv::native {
namespace {

// Eight bytes at a time in a 64-bit word, on any machine.
struct ScalarCompares : ComparesOnly {
    // A run's first block goes byte by byte (short runs cost less so), and so
    // does all of it where words would be compared with more bytes than this.
    static constexpr bool kScansFirst = true;
    static constexpr int kMostCompares = 3;
    static constexpr uint64_t kOnes = 0x0101010101010101u;
    static constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    static constexpr uint64_t kHigh = 0x8080808080808080u;

    // at[0] in the low byte whatever the machine's byte order.
    static uint64_t word(const char *at) {
        uint64_t w;
        std::memcpy(&w, at, sizeof w);
        if constexpr (std::endian::native == std::endian::big)  // a byte swap, which compilers see as one
            w = (w >> 56) | (w >> 40 & 0xFF00) | (w >> 24 & 0xFF0000) | (w >> 8 & 0xFF000000) |
                (w << 8 & 0xFF00000000) | (w << 24 & 0xFF0000000000) | (w << 40 & 0xFF000000000000) |
                (w << 56);
        return w;
    }
    // The high bit of each zero byte of w, and no other bit: adding 0x7F to
    // the low seven bits of a byte sets its high bit unless they are all
    // zero, and cannot carry into the next byte.
    static uint64_t zeroBytes(uint64_t w) { return ~(((w & kLow7) + kLow7) | w) & kHigh; }
    // The high bits of the eight bytes as bits 0 to 7: the product moves the
    // high bit of byte i to bit 56 + i, and no two of its terms share a bit.
    static uint64_t highBits(uint64_t h) { return ((h >> 7) * 0x0102040810204080u) >> 56; }

    template <ByteSet Set>
    static uint64_t matches(const char *at) {
        uint64_t bits = 0;
        for (size_t i = 0; i < kBlock; i += 8) {
            const uint64_t w = word(at + i);
            uint64_t hit = 0;
            for (int k = 0; k < Set.count; ++k) hit |= zeroBytes(w ^ (kOnes * Set.byte(k)));
            bits |= highBits(hit) << i;
        }
        return bits;
    }
};

}  // namespace

WalkResult walkScalar(const char *text, char *buffer, uint64_t size) {
    return walkBlocks<ScalarCompares>(text, buffer, size);
}

}  // namespace zlv::native
