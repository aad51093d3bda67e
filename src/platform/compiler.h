// SPDX-License-Identifier: MIT
// What the library takes from its compiler beyond standard C++20, each
// under a name of its own with a plain fallback, so that the code builds
// the same on 32- and 64-bit targets, with GCC, Clang and MSVC alike:
//
//   ZLV_ALWAYS_INLINE, ZLV_NOINLINE   inlining, where the hot paths need a shape
//   ZLV_ASSUME                        a fact the optimizer is told and cannot see
//   ZLV_INTERNAL                      data another of the library's files defines
//   ZLV_NO_SANITIZE_READS             reads the sanitizers must not check
//   ZLV_INLINE_UNCHECKED_READS,       the same for a function that is inlined where
//   ZLV_ALWAYS_INLINE_UNCHECKED_READS   no sanitizer checks
//   ZLV_X86_VECTORS, ZLV_TARGET_*     functions compiled for one vector level
//   multiplyFull64                    the 64 x 64 -> 128-bit product
//
// Every attribute and extension of the compiler the library uses is defined
// here and nowhere else. The intrinsics of the vector levels are the CPU's
// and are written where they are used (the text units, the rewriter), as is
// the asking of the CPU what it runs (cpu.cpp) and the choice between the C
// libraries' local-time calls (services.cpp).
#pragma once

#include <cstdint>
#include <type_traits>

#if defined(_MSC_VER) && !defined(__clang__) && (defined(_M_X64) || defined(_M_ARM64))
#include <intrin.h>
#endif

// Inlining hints: a function the optimizer must (or must not) inline for
// the hot paths to keep their shape.
#if defined(__GNUC__) || defined(__clang__)
#define ZLV_ALWAYS_INLINE inline __attribute__((always_inline))
#define ZLV_NOINLINE __attribute__((noinline))
#elif defined(_MSC_VER)
#define ZLV_ALWAYS_INLINE __forceinline
#define ZLV_NOINLINE __declspec(noinline)
#else
#define ZLV_ALWAYS_INLINE inline
#define ZLV_NOINLINE
#endif

// ZLV_ASSUME(condition): the condition holds here, by what the code before
// guarantees in a way the compiler cannot follow (a record's documented
// range, say). The optimizer drops the paths on which it would fail, and
// with them the warnings it would give about them. Nothing checks it at run
// time, so it must be a fact the tests hold, and free of side effects.
#if defined(__GNUC__) || defined(__clang__)
#define ZLV_ASSUME(condition) ((condition) ? static_cast<void>(0) : __builtin_unreachable())
#elif defined(_MSC_VER)
#define ZLV_ASSUME(condition) __assume(condition)
#else
#define ZLV_ASSUME(condition) static_cast<void>(0)
#endif

// A declaration of data that another of the library's files defines, and
// that no one outside the library sees: the compiler may then reach it
// directly rather than through the global offset table of a shared library.
#if (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#define ZLV_INTERNAL __attribute__((visibility("hidden")))
#else
#define ZLV_INTERNAL
#endif

// A function whose memory reads the address and thread sanitizers must not
// check: the searches for a text's zero in platform/text_units.cpp (zeroIn
// and the vector loads it is built from) and the rewriter's block compares
// (native/), which load whole vectors that may hold bytes beyond the
// caller's text. Such a load cannot fault, since it lies in a page that
// holds a byte of the text (an aligned vector never crosses a page), and
// nothing it finds beyond the text decides anything; but the sanitizers,
// which check each load's every byte, would report it.
#if defined(__clang__)
#define ZLV_NO_SANITIZE_READS __attribute__((no_sanitize("address", "thread")))
#elif defined(__GNUC__)
#define ZLV_NO_SANITIZE_READS __attribute__((no_sanitize_address, no_sanitize_thread))
#else
#define ZLV_NO_SANITIZE_READS
#endif

// A small function on a hot path whose reads the sanitizers must not check:
// the rewriter's block compares, which load whole vectors that may hold
// bytes beyond the statement. A function inlined into a checked one is
// checked with it, so where a sanitizer checks reads it is kept out of line
// (and unchecked); everywhere else it is inlined: always
// (ZLV_ALWAYS_INLINE_UNCHECKED_READS), or, for a function marked for a
// vector level, as a plain inline function, which the optimizer inlines once
// its caller is code of that level (ZLV_INLINE_UNCHECKED_READS).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZLV_SANITIZER_CHECKS_READS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZLV_SANITIZER_CHECKS_READS 1
#endif
#endif
#if defined(ZLV_SANITIZER_CHECKS_READS)
#define ZLV_INLINE_UNCHECKED_READS ZLV_NOINLINE ZLV_NO_SANITIZE_READS
#define ZLV_ALWAYS_INLINE_UNCHECKED_READS ZLV_NOINLINE ZLV_NO_SANITIZE_READS
#else
#define ZLV_INLINE_UNCHECKED_READS inline
#define ZLV_ALWAYS_INLINE_UNCHECKED_READS ZLV_ALWAYS_INLINE
#endif

// Functions compiled for one vector level of x86 (platform/cpu.h says how
// they are chosen): ZLV_X86_VECTORS is 1 where the compiler marks them (x86
// with a GNU-style compiler) and 0 elsewhere, where no mark is defined and
// only plain code is built.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ZLV_X86_VECTORS 1
#define ZLV_TARGET_SSE2 __attribute__((target("sse2")))
#define ZLV_TARGET_AVX2 __attribute__((target("avx2,bmi,bmi2")))
#define ZLV_TARGET_AVX512 \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512ifma,avx2,bmi,bmi2")))
#else
#define ZLV_X86_VECTORS 0
#endif

namespace zlv {

// An unsigned 128-bit product, in two halves.
struct Product128 {
    uint64_t hi;
    uint64_t lo;
    friend constexpr bool operator==(const Product128 &, const Product128 &) = default;
};

// a x b with four 32 x 32-bit multiplications: the schoolbook product of the
// halves, the middle terms added with their carries. Works everywhere and in
// constant evaluation; the fast form below uses it where the compiler offers
// nothing better, and the tests hold the two equal.
constexpr Product128 multiplyFull64Portable(uint64_t a, uint64_t b) {
    const uint64_t aLo = a & 0xFFFFFFFF, aHi = a >> 32;
    const uint64_t bLo = b & 0xFFFFFFFF, bHi = b >> 32;
    const uint64_t lolo = aLo * bLo;
    const uint64_t hilo = aHi * bLo;
    const uint64_t lohi = aLo * bHi;
    const uint64_t hihi = aHi * bHi;
    // The middle column: at most (2^32 - 1) * 3 < 2^34 above the 32 bits.
    const uint64_t middle = (lolo >> 32) + (hilo & 0xFFFFFFFF) + (lohi & 0xFFFFFFFF);
    return {hihi + (hilo >> 32) + (lohi >> 32) + (middle >> 32), (middle << 32) | (lolo & 0xFFFFFFFF)};
}

// a x b, 64 x 64 -> 128 bits: the compiler's 128-bit integer or multiply-high
// instruction where it has one, the four-multiply form otherwise.
// Defining ZLV_PORTABLE_MULTIPLY forces the four-multiply form, so that a
// 64-bit build can run every number path on it too.
constexpr Product128 multiplyFull64(uint64_t a, uint64_t b) {
#if defined(ZLV_PORTABLE_MULTIPLY)
    return multiplyFull64Portable(a, b);
#elif defined(__SIZEOF_INT128__)
    __extension__ using Wide = unsigned __int128;
    const Wide p = static_cast<Wide>(a) * b;
    return {static_cast<uint64_t>(p >> 64), static_cast<uint64_t>(p)};
#elif defined(_MSC_VER) && !defined(__clang__) && (defined(_M_X64) || defined(_M_ARM64))
    if (std::is_constant_evaluated()) return multiplyFull64Portable(a, b);
    return {__umulh(a, b), a * b};
#else
    return multiplyFull64Portable(a, b);
#endif
}

}  // namespace zlv
