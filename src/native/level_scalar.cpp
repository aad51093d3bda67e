// SPDX-License-Identifier: MIT
// The scalar level of the rewriter: the block compares in 64-bit words,
// which every architecture runs, and the fast walk built on them.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "native/fast_walk.h"

namespace zlv::native {
namespace {

// Eight bytes at a time in a 64-bit word, on any machine; the words of a
// block lie at multiples of eight, as the block does (see fast_walk.h).
struct ScalarCompares : ComparesOnly {
    // A run's first block goes byte by byte (short runs cost less so), and so
    // does all of it where words would be compared with more bytes than this
    // (the terminator among them).
    static constexpr bool kScansFirst = true;
    static constexpr int kMostCompares = 5;
    static constexpr bool kHoldsSplats = false;  // its constants are the instructions' own
    static constexpr size_t kLoad = 8;
    static constexpr uint64_t kOnes = 0x0101010101010101u;
    static constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    static constexpr uint64_t kHigh = 0x8080808080808080u;

    // at[0] in the low byte whatever the machine's byte order.
    ZLV_ALWAYS_INLINE_UNCHECKED_READS static uint64_t word(const char *at) {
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
    // The high bits of the eight bytes as bits 0 to 7: the product moves
    // the high bit of byte i to bit 56 + i, and no two of its terms share a
    // bit.
    static uint64_t highBits(uint64_t h) { return ((h >> 7) * 0x0102040810204080u) >> 56; }
    // The same by shifts: after the first, byte i's bit is bit 8i, which the
    // three folds move down by 7i, and every other bit they bring to bits 0
    // to 7 is zero. Each of those bits so comes from its own byte alone:
    // Valgrind, which follows shifts and ors bit by bit (a product it takes
    // as a whole), sees that in the terminator's word the bytes behind it
    // decide none of them.
    static uint64_t highBitsByteByByte(uint64_t h) {
        h >>= 7;
        h |= h >> 7;
        h |= h >> 14;
        h |= h >> 28;
        return h & 0xFF;
    }

    // The high bits of the bytes of w that equal one of Set's.
    template <ByteSet Set>
    static uint64_t hits(uint64_t w) {
        uint64_t hit = 0;
        for (int k = 0; k < Set.count; ++k) hit |= zeroBytes(w ^ (kOnes * Set.byte(k)));
        return hit;
    }
    // The bytes of each set in the words up to the first that holds a zero
    // from byte `from` on, which is the last loaded. Most blocks of a long
    // run hold no byte of any set: a first look, which goes on to the first
    // word that holds one, finds them.
    template <ByteSet... Sets>
    ZLV_ALWAYS_INLINE_UNCHECKED_READS static std::array<uint64_t, sizeof...(Sets)> matches(const char *at,
                                                                                           size_t from) {
        constexpr uint64_t kAll = ~uint64_t{0};
        for (size_t i = 0;; i += kLoad) {
            if (i == kBlock) return {};
            if (((hits<Sets>(word(at + i)) | ...) & kAll << (i == 0 ? 8 * from : 0)) != 0) break;
        }
        std::array<uint64_t, sizeof...(Sets)> bits{};
        for (size_t i = 0; i < kBlock; i += kLoad) {
            const uint64_t w = word(at + i);
            size_t set = 0;
            if ((zeroBytes(w) & kAll << (i == 0 ? 8 * from : 0)) == 0) {
                ((bits[set++] |= highBits(hits<Sets>(w)) << i), ...);
                continue;
            }
            // The last word loaded: behind the terminator (or behind a zero
            // before the run) there is no load.
            ((bits[set++] |= highBitsByteByByte(hits<Sets>(w)) << i), ...);
            break;
        }
        return bits;
    }
};

}  // namespace

WalkResult walkScalar(const char *text, char *buffer, uint64_t size) {
    return walkBlocks<ScalarCompares>(text, buffer, size);
}

}  // namespace zlv::native
