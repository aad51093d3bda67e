// SPDX-License-Identifier: MIT
// A short copy as two moves of one fixed size that may overlap: what the
// formatters' short texts and the rewriter's runs are copied with, in place
// of a call to memcpy for a length the compiler cannot see.
#pragma once

#include <cstddef>
#include <cstring>

namespace zlv {

// Copies n bytes from src to dst, n at most kMost (itself at most 64: a
// longer n would lose its middle). The first and the last k bytes go by two
// moves of k bytes, for the widest k of 32, 16, 8 and 4 that n reaches (the
// two overlap unless n is 2k); one, two or three bytes go by three single
// stores, of the first, middle and last byte. Only the moves kMost can need
// are compiled.
template <size_t kMost>
inline void copyShort(char *dst, const char *src, size_t n) {
    static_assert(kMost <= 64, "a copy this long needs memcpy");
    if (kMost >= 32 && n >= 32) {
        std::memcpy(dst, src, 32);
        std::memcpy(dst + n - 32, src + n - 32, 32);
    } else if (kMost >= 16 && n >= 16) {
        std::memcpy(dst, src, 16);
        std::memcpy(dst + n - 16, src + n - 16, 16);
    } else if (kMost >= 8 && n >= 8) {
        std::memcpy(dst, src, 8);
        std::memcpy(dst + n - 8, src + n - 8, 8);
    } else if (kMost >= 4 && n >= 4) {
        std::memcpy(dst, src, 4);
        std::memcpy(dst + n - 4, src + n - 4, 4);
    } else if (n != 0) {
        dst[0] = src[0];
        dst[n / 2] = src[n / 2];
        dst[n - 1] = src[n - 1];
    }
}

}  // namespace zlv
