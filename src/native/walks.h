// SPDX-License-Identifier: MIT
// What every walk of the rewriter's table shares: the output it writes and
// the result it returns; the fast walk compiled for each vector level (one
// level_*.cpp each), which the entry (native.cpp) chooses from; and the
// finishing of the output, which every walk's result goes through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/compiler.h"
#include "platform/cpu.h"
#include "platform/short_copy.h"
#include "zlvsbase11.h"

namespace zlv::native {

// The smaller of a count of bytes in memory and a count of the output's (64
// bits wide), as the first's type: the smaller is at most the first, so it
// fits. Where size_t has 64 bits the two types are one and the conversion
// changes nothing; written once here, it is made only where it narrows.
template <typename Count>
constexpr Count smallerOf(Count inMemory, uint64_t output) {
    static_assert(std::is_unsigned_v<Count>);
    return output < inMemory ? static_cast<Count>(output) : inMemory;
}

// The output: every byte produced is counted, and stored when its position
// lies inside the buffer. The count is 64 bits wide; it never passes the
// input length plus two.
struct Output {
    char *buffer;
    uint64_t size;
    uint64_t count;

    void put(char byte) {
        if (count < size) buffer[count] = byte;
        ++count;
    }
    // n bytes of a room of kMost (n at most kMost): a block of the fast
    // walk's run, or the held bytes.
    template <size_t kMost>
    void put(const char *bytes, size_t n) {
        if (count < size) copyShort<kMost>(buffer + count, bytes, smallerOf(n, size - count));
        count += n;
    }
};

// What a walk returns: ST_OK when the scan stopped (the buffer then holds
// the output, with its count beside the status) or ST_BAD_ESCAPE. The two
// come back in registers, as a pair of integers. No walk moves past the
// terminating zero: end rows do not advance.
struct WalkResult {
    int32_t status;
    uint64_t count;  // the bytes produced, when the status is ST_OK
};

// A walk takes the buffer and its size as they came, in registers rather
// than as an Output in memory, whose halves the caller would store one by one
// and the walk load at once.
using Walk = WalkResult (*)(const char *, char *, uint64_t);

// The fast walk with each level's block compares, each compiled for its
// level (level_scalar.cpp, level_sse2.cpp, level_avx2.cpp,
// level_avx512.cpp).
WalkResult walkScalar(const char *text, char *buffer, uint64_t size);
#if ZLV_X86_VECTORS
ZLV_TARGET_SSE2 WalkResult walkSse2(const char *text, char *buffer, uint64_t size);
ZLV_TARGET_AVX2 WalkResult walkAvx2(const char *text, char *buffer, uint64_t size);
ZLV_TARGET_AVX512 WalkResult walkAvx512(const char *text, char *buffer, uint64_t size);
#endif

// The walk compiled for each level.
#if ZLV_X86_VECTORS
inline constexpr LevelEntries<Walk> kWalks = {walkScalar, walkSse2, walkAvx2, walkAvx512};
#else
inline constexpr LevelEntries<Walk> kWalks = {walkScalar};
#endif

// Checks the arguments, runs walk, and finishes the output: a zero byte
// after it, or in the buffer's last byte when the output filled the buffer
// (the reported length then counts the bytes kept before that zero).
// Arguments and results as for sb_zdbcNative.
inline int32_t rewriteBy(Walk walk, const char *text, char *buffer, uint64_t bufferSize,
                         uint64_t *lengthOut) {
    // A buffer of no bytes cannot even hold the terminator: a caller's
    // mistake, not an empty result.
    if (text == nullptr || buffer == nullptr || bufferSize == 0) return ST_BAD_ARG;
    const auto [status, count] = walk(text, buffer, bufferSize);
    if (status != ST_OK) return status;
    uint64_t reported;
    if (count < bufferSize) {
        buffer[count] = 0;
        reported = count + 1;
    } else {
        buffer[bufferSize - 1] = 0;
        reported = bufferSize - 1;
    }
    if (lengthOut != nullptr) *lengthOut = reported;
    return ST_OK;
}

}  // namespace zlv::native
