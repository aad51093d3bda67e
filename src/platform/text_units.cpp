// SPDX-License-Identifier: MIT
// The bulk text operations of text_units.h, for each level.
//
// Every vector form walks the units in blocks of its level's width and ends
// with one more block that overlaps the ones before and ends with the last
// unit, so that it reads and writes nothing past the count; counts shorter
// than a block go through the plain loop. A block holds 32 (SSE2) or 64
// (AVX2, AVX-512) units, and its zero units are found as a mask with one bit
// a unit, bit i for unit i. The wide copy's second block begins where its
// destination is aligned to the vectors (secondBlock); measured, that paid
// for the copy and not for narrowing or widening, whose blocks go on from
// the first.
//
// The conversions that stop at the first zero (narrowToZero, widenToZero)
// search each stretch of their units for the zero in aligned vectors
// (zeroIn), which may load bytes outside the units, and then convert only
// the units before the zero with the forms above.
#include "platform/text_units.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/compiler.h"
#include "platform/platform.h"

#if ZLV_X86_VECTORS
#include <immintrin.h>
#endif

namespace zlv {
namespace {

// ---- The plain loops ------------------------------------------------------------

size_t copyToZeroPlain(unsigned char *dst, const unsigned char *src, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        char16_t unit = unitAt(src, i);
        if (unit == 0) return i;
        putUnit(dst, i, unit);
    }
    return count;
}

void narrowPlain(char *dst, const unsigned char *src, size_t count) {
    for (size_t i = 0; i < count; ++i) dst[i] = narrowUnit(unitAt(src, i));
}

void widenPlain(unsigned char *dst, const char *src, size_t count) {
    for (size_t i = 0; i < count; ++i) putUnit(dst, i, widenByte(src[i]));
}

// The first zero unit among count, unit by unit.
size_t zeroUnitPlain(const unsigned char *src, size_t count) {
    size_t i = 0;
    while (i < count && unitAt(src, i) != 0) ++i;
    return i;
}

// The first zero byte among count, or count.
size_t zeroBytePlain(const char *src, size_t count) {
    const void *zero = std::memchr(src, 0, count);
    return zero ? static_cast<size_t>(static_cast<const char *>(zero) - src) : count;
}

size_t narrowToZeroPlain(char *dst, const unsigned char *src, size_t count, size_t limit) {
    const size_t zero = zeroUnitPlain(src, count);
    narrowPlain(dst, src, zero < limit ? zero : limit);
    return zero;
}

size_t widenToZeroPlain(unsigned char *dst, const char *src, size_t count, size_t limit) {
    const size_t zero = zeroBytePlain(src, count);
    widenPlain(dst, src, zero < limit ? zero : limit);
    return zero;
}

constexpr TextUnits kPlainUnits = {copyToZeroPlain, narrowPlain, widenPlain, narrowToZeroPlain,
                                   widenToZeroPlain};

// ---- The bodies every vector level shares -----------------------------------------
//
// V gives kBlock (units a block), kStore (bytes a store writes) and three
// block operations: copy(dst, src), which copies a block and returns the
// mask of its zero units; narrow(dst, src) and widen(dst, src).

// The unit of the lowest bit of a block's zero mask.
ZLV_ALWAYS_INLINE size_t firstZero(size_t block, uint64_t zeros) {
    return block + static_cast<size_t>(std::countr_zero(zeros));
}

// Where the second block begins, for a destination at dst of units of
// kUnit bytes: at the first unit whose address is a multiple of the level's
// vector (kStore bytes), so that from there on no store straddles two cache
// lines; the second block then overlaps the first, which leaves the same
// units there. One block on from the first when dst is aligned already or
// not aligned to its units. The blocks after go a block apart.
template <class V, size_t kUnit>
ZLV_ALWAYS_INLINE size_t secondBlock(const void *dst) {
    constexpr size_t a = V::kStore;
    static_assert((a & (a - 1)) == 0 && a / kUnit <= V::kBlock);
    const size_t skip = (a - (reinterpret_cast<uintptr_t>(dst) & (a - 1))) & (a - 1);
    return skip != 0 && skip % kUnit == 0 ? skip / kUnit : V::kBlock;
}

template <class V>
ZLV_ALWAYS_INLINE size_t copyToZeroIn(unsigned char *dst, const unsigned char *src, size_t count) {
    constexpr size_t n = V::kBlock;
    if (count < n) return copyToZeroPlain(dst, src, count);
    const size_t second = secondBlock<V, 2>(dst);
    size_t i = 0;
    for (; i + n <= count; i = i == 0 ? second : i + n)
        if (uint64_t zeros = V::copy(dst + 2 * i, src + 2 * i)) return firstZero(i, zeros);
    if (i == count) return count;
    const size_t last = count - n;
    uint64_t zeros = V::copy(dst + 2 * last, src + 2 * last);
    return zeros ? firstZero(last, zeros) : count;
}

template <class V>
ZLV_ALWAYS_INLINE void narrowIn(char *dst, const unsigned char *src, size_t count) {
    constexpr size_t n = V::kBlock;
    if (count < n) return narrowPlain(dst, src, count);
    size_t i = 0;
    for (; i + n <= count; i += n) V::narrow(dst + i, src + 2 * i);
    if (i < count) V::narrow(dst + count - n, src + 2 * (count - n));
}

template <class V>
ZLV_ALWAYS_INLINE void widenIn(unsigned char *dst, const char *src, size_t count) {
    constexpr size_t n = V::kBlock;
    if (count < n) return widenPlain(dst, src, count);
    size_t i = 0;
    for (; i + n <= count; i += n) V::widen(dst + 2 * i, src + i);
    if (i < count) V::widen(dst + 2 * (count - n), src + count - n);
}

// Text read to its first zero goes in stretches: each is searched for a
// zero, then the units of it before the zero are converted while they are
// still in the first-level cache. Measured on texts far larger than the
// caches, stretches of 2 to 4 KiB of source kept the reads from memory
// flowing best (short ones pay for the calls, long ones are read twice from
// memory). search(src, n) is the level's search for a zero unit or byte
// (zeroIn).
constexpr size_t kWideStretch = 2048;    // units
constexpr size_t kNarrowStretch = 1024;  // bytes

template <class V>
ZLV_ALWAYS_INLINE size_t narrowToZeroIn(char *dst, const unsigned char *src, size_t count, size_t limit,
                                        size_t (*search)(const unsigned char *, size_t)) {
    for (size_t i = 0; i < count; i += kWideStretch) {
        const size_t n = count - i < kWideStretch ? count - i : kWideStretch;
        const size_t zero = search(src + 2 * i, n);
        if (i < limit) narrowIn<V>(dst + i, src + 2 * i, zero < limit - i ? zero : limit - i);
        if (zero < n) return i + zero;
    }
    return count;
}

template <class V>
ZLV_ALWAYS_INLINE size_t widenToZeroIn(unsigned char *dst, const char *src, size_t count, size_t limit,
                                       size_t (*search)(const unsigned char *, size_t)) {
    for (size_t i = 0; i < count; i += kNarrowStretch) {
        const size_t n = count - i < kNarrowStretch ? count - i : kNarrowStretch;
        const size_t zero = search(reinterpret_cast<const unsigned char *>(src) + i, n);
        if (i < limit) widenIn<V>(dst + 2 * i, src + i, zero < limit - i ? zero : limit - i);
        if (zero < n) return i + zero;
    }
    return count;
}

// The search for the first zero among count units of Z::kUnit bytes (one
// or two) at src, in aligned vectors of Z::kVector bytes. Z::zerosAt(p)
// loads the vector at p (aligned) and returns its zero units as a mask, a
// bit for every Z::kBytesPerBit bytes (a zero unit's lowest bit that of its
// first byte).
//
// It reads bytes outside the count units, and behind the first zero, and
// that is safe and cannot be seen:
//   - every load is of a whole vector at an address that is a multiple of
//     its size, so it lies within one page; and every vector it loads holds
//     at least one byte of a unit that is to be examined: the first vector
//     holds src, and each next one is loaded only when no unit before it
//     was zero and units remain. A page that holds a unit the caller handed
//     over is readable, so no load can fault;
//   - the bits of the bytes before src and after the count units are
//     cleared before anything is decided, and of the rest only the lowest
//     set bit counts: what lies behind the first zero (bytes the caller
//     may not own, or that another thread may be writing) changes neither
//     the index returned nor which vectors are loaded;
//   - wide units stand at even addresses (a caller hands over wide text
//     aligned to its units; the callers here take the plain search when one
//     does not), so a vector holds whole units.
// The sanitizers check every byte of each load, and would report the bytes
// a load holds beyond the units, so the search is compiled without them
// (ZLV_NO_SANITIZE_READS). Valgrind takes such loads as they are (partial
// loads), and the bytes it marks undefined are among those whose bits are
// cleared or lie above the lowest bit that counts.
template <class Z>
ZLV_NO_SANITIZE_READS ZLV_ALWAYS_INLINE size_t zeroIn(const unsigned char *src, size_t count) {
    constexpr size_t kBytes = Z::kVector, kPer = Z::kBytesPerBit, kBits = kBytes / kPer;
    static_assert(kBits <= 64, "a vector's mask fits in 64 bits");
    if (count == 0) return 0;
    const uintptr_t address = reinterpret_cast<uintptr_t>(src);
    const size_t head = address & (kBytes - 1);  // bytes of the first vector before src
    const auto *vector = reinterpret_cast<const unsigned char *>(address - head);
    const size_t total = head + Z::kUnit * count;       // bytes from the first vector to the end of the units
    const size_t last = (total - 1) / kBytes * kBytes;  // where the last vector begins
    uint64_t zeros = Z::zerosAt(vector) & (~uint64_t{0} << (head / kPer));
    size_t done = 0;  // bytes of the vectors before this one
    // countr_zero is 64 (not below kBits) for a vector without a zero.
    for (; done != last; done += kBytes, zeros = Z::zerosAt(vector + done)) {
        const size_t bit = static_cast<size_t>(std::countr_zero(zeros));
        if (bit < kBits) return (done + kPer * bit - head) / Z::kUnit;
    }
    const size_t tail = total - last;  // bytes of the units in the last vector
    if (tail < kBytes) zeros &= (uint64_t{1} << (tail / kPer)) - 1;
    const size_t bit = static_cast<size_t>(std::countr_zero(zeros));
    return bit < kBits ? (done + kPer * bit - head) / Z::kUnit : count;
}

#if ZLV_X86_VECTORS
// ---- SSE2: 32 units a block, in four 16-byte vectors ---------------------------------

struct Sse2Units {
    static constexpr size_t kStore = 16;  // bytes a store writes
    static constexpr size_t kBlock = 32;

    // The zero units of four vectors of eight units as 32 bits: a zero unit
    // compares as 0xFFFF, which the signed pack keeps as one byte 0xFF.
    ZLV_TARGET_SSE2 static uint64_t zerosOf(__m128i a, __m128i b, __m128i c, __m128i d) {
        const __m128i z = _mm_setzero_si128();
        a = _mm_cmpeq_epi16(a, z);
        b = _mm_cmpeq_epi16(b, z);
        c = _mm_cmpeq_epi16(c, z);
        d = _mm_cmpeq_epi16(d, z);
        const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
        if (_mm_movemask_epi8(any) == 0) return 0;
        const uint32_t low = static_cast<uint16_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
        const uint32_t high = static_cast<uint16_t>(_mm_movemask_epi8(_mm_packs_epi16(c, d)));
        return low | high << 16;
    }
    ZLV_TARGET_SSE2 static __m128i at(const unsigned char *p, int i) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
    }
    ZLV_TARGET_SSE2 static uint64_t copy(unsigned char *dst, const unsigned char *src) {
        const __m128i a = at(src, 0), b = at(src, 1), c = at(src, 2), d = at(src, 3);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), a);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 16), b);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 32), c);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 48), d);
        return zerosOf(a, b, c, d);
    }
    // A unit with bits above the low eight becomes '?'; then the unsigned
    // pack, which keeps values up to 0xFF as they are.
    ZLV_TARGET_SSE2 static __m128i narrowable(__m128i u) {
        const __m128i fits = _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xFF00))),
                                             _mm_setzero_si128());
        return _mm_or_si128(_mm_and_si128(fits, u), _mm_andnot_si128(fits, _mm_set1_epi16(kNoNarrowForm)));
    }
    ZLV_TARGET_SSE2 static void narrow(char *dst, const unsigned char *src) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst),
                         _mm_packus_epi16(narrowable(at(src, 0)), narrowable(at(src, 1))));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 16),
                         _mm_packus_epi16(narrowable(at(src, 2)), narrowable(at(src, 3))));
    }
    // The searches' vectors (see zeroIn), of wide units and of bytes.
    struct WideZeros {
        static constexpr size_t kUnit = 2, kVector = 16, kBytesPerBit = 1;
        ZLV_NO_SANITIZE_READS ZLV_TARGET_SSE2 static uint64_t zerosAt(const unsigned char *p) {
            const __m128i units = _mm_load_si128(reinterpret_cast<const __m128i *>(p));
            return static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, _mm_setzero_si128())));
        }
    };
    struct NarrowZeros {
        static constexpr size_t kUnit = 1, kVector = 16, kBytesPerBit = 1;
        ZLV_NO_SANITIZE_READS ZLV_TARGET_SSE2 static uint64_t zerosAt(const unsigned char *p) {
            const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i *>(p));
            return static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
        }
    };
    ZLV_TARGET_SSE2 static void widen(unsigned char *dst, const char *src) {
        const __m128i z = _mm_setzero_si128();
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_unpacklo_epi8(a, z));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 16), _mm_unpackhi_epi8(a, z));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 32), _mm_unpacklo_epi8(b, z));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 48), _mm_unpackhi_epi8(b, z));
    }
};

// ---- AVX2: 64 units a block, in four 32-byte vectors ----------------------------------

struct Avx2Units {
    static constexpr size_t kStore = 32;  // bytes a store writes
    static constexpr size_t kBlock = 64;

    // The signed pack works within each 128-bit half, so the packed bytes
    // come as a0-7 b0-7 a8-15 b8-15; the 64-bit permute puts them in order.
    ZLV_TARGET_AVX2 static uint32_t packedMask(__m256i a, __m256i b) {
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi16(a, b), 0xD8);
        return static_cast<uint32_t>(_mm256_movemask_epi8(packed));
    }
    ZLV_TARGET_AVX2 static uint64_t zerosOf(__m256i a, __m256i b, __m256i c, __m256i d) {
        const __m256i z = _mm256_setzero_si256();
        a = _mm256_cmpeq_epi16(a, z);
        b = _mm256_cmpeq_epi16(b, z);
        c = _mm256_cmpeq_epi16(c, z);
        d = _mm256_cmpeq_epi16(d, z);
        const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
        if (_mm256_testz_si256(any, any)) return 0;
        return packedMask(a, b) | static_cast<uint64_t>(packedMask(c, d)) << 32;
    }
    ZLV_TARGET_AVX2 static __m256i at(const unsigned char *p, int i) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32 * i));
    }
    ZLV_TARGET_AVX2 static uint64_t copy(unsigned char *dst, const unsigned char *src) {
        const __m256i a = at(src, 0), b = at(src, 1), c = at(src, 2), d = at(src, 3);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + 32), b);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + 64), c);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + 96), d);
        return zerosOf(a, b, c, d);
    }
    ZLV_TARGET_AVX2 static __m256i narrowable(__m256i u) {
        const __m256i fits = _mm256_cmpeq_epi16(_mm256_min_epu16(u, _mm256_set1_epi16(0xFF)), u);
        return _mm256_blendv_epi8(_mm256_set1_epi16(kNoNarrowForm), u, fits);
    }
    ZLV_TARGET_AVX2 static void narrow(char *dst, const unsigned char *src) {
        const __m256i low = _mm256_packus_epi16(narrowable(at(src, 0)), narrowable(at(src, 1)));
        const __m256i high = _mm256_packus_epi16(narrowable(at(src, 2)), narrowable(at(src, 3)));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), _mm256_permute4x64_epi64(low, 0xD8));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + 32), _mm256_permute4x64_epi64(high, 0xD8));
    }
    struct WideZeros {
        static constexpr size_t kUnit = 2, kVector = 32, kBytesPerBit = 1;
        ZLV_NO_SANITIZE_READS ZLV_TARGET_AVX2 static uint64_t zerosAt(const unsigned char *p) {
            const __m256i units = _mm256_load_si256(reinterpret_cast<const __m256i *>(p));
            return static_cast<uint32_t>(
                _mm256_movemask_epi8(_mm256_cmpeq_epi16(units, _mm256_setzero_si256())));
        }
    };
    struct NarrowZeros {
        static constexpr size_t kUnit = 1, kVector = 32, kBytesPerBit = 1;
        ZLV_NO_SANITIZE_READS ZLV_TARGET_AVX2 static uint64_t zerosAt(const unsigned char *p) {
            const __m256i bytes = _mm256_load_si256(reinterpret_cast<const __m256i *>(p));
            return static_cast<uint32_t>(
                _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_setzero_si256())));
        }
    };
    ZLV_TARGET_AVX2 static void widen(unsigned char *dst, const char *src) {
        for (int i = 0; i < 4; ++i)
            _mm256_storeu_si256(
                reinterpret_cast<__m256i *>(dst + 32 * i),
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 16 * i))));
    }
};

// ---- AVX-512: 64 units a block, in two 64-byte vectors --------------------------------

struct Avx512Units {
    static constexpr size_t kStore = 64;  // bytes a store writes
    static constexpr size_t kBlock = 64;

    ZLV_TARGET_AVX512 static __m512i at(const unsigned char *p, int i) {
        return _mm512_loadu_si512(p + 64 * i);
    }
    ZLV_TARGET_AVX512 static uint64_t zerosOf(__m512i a, __m512i b) {
        const __m512i z = _mm512_setzero_si512();
        return _mm512_cmpeq_epi16_mask(a, z) | static_cast<uint64_t>(_mm512_cmpeq_epi16_mask(b, z)) << 32;
    }
    ZLV_TARGET_AVX512 static uint64_t copy(unsigned char *dst, const unsigned char *src) {
        const __m512i a = at(src, 0), b = at(src, 1);
        _mm512_storeu_si512(dst, a);
        _mm512_storeu_si512(dst + 64, b);
        return zerosOf(a, b);
    }
    // A unit above 0xFF becomes '?'; then the unsigned pack, which works
    // within each 128-bit quarter (a0-7 b0-7 a8-15 b8-15 ...), and a 64-bit
    // permute that puts the eight-byte pieces in order.
    ZLV_TARGET_AVX512 static __m512i narrowable(__m512i u) {
        const __mmask32 wide = _mm512_cmpgt_epu16_mask(u, _mm512_set1_epi16(0xFF));
        return _mm512_mask_mov_epi16(u, wide, _mm512_set1_epi16(kNoNarrowForm));
    }
    ZLV_TARGET_AVX512 static void narrow(char *dst, const unsigned char *src) {
        const __m512i packed = _mm512_packus_epi16(narrowable(at(src, 0)), narrowable(at(src, 1)));
        const __m512i order = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);
        // (The zero-masking form with every lane kept: GCC 12 warns of an
        // undefined vector inside the plain one.)
        _mm512_storeu_si512(dst, _mm512_maskz_permutexvar_epi64(0xFF, order, packed));
    }
    struct WideZeros {
        static constexpr size_t kUnit = 2, kVector = 64, kBytesPerBit = 2;
        ZLV_NO_SANITIZE_READS ZLV_TARGET_AVX512 static uint64_t zerosAt(const unsigned char *p) {
            return _mm512_cmpeq_epi16_mask(_mm512_load_si512(p), _mm512_setzero_si512());
        }
    };
    struct NarrowZeros {
        static constexpr size_t kUnit = 1, kVector = 64, kBytesPerBit = 1;
        ZLV_NO_SANITIZE_READS ZLV_TARGET_AVX512 static uint64_t zerosAt(const unsigned char *p) {
            return _mm512_cmpeq_epi8_mask(_mm512_load_si512(p), _mm512_setzero_si512());
        }
    };
    ZLV_TARGET_AVX512 static void widen(unsigned char *dst, const char *src) {
        _mm512_storeu_si512(dst,
                            _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(src))));
        _mm512_storeu_si512(
            dst + 64, _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + 32))));
    }
};

// Each level's functions, compiled for that level.
#define ZLV_TEXT_UNITS_LEVEL(Name, Target, V)                                                              \
    Target size_t copyToZero##Name(unsigned char *d, const unsigned char *s, size_t n) {                   \
        return copyToZeroIn<V>(d, s, n);                                                                   \
    }                                                                                                      \
    Target void narrow##Name(char *d, const unsigned char *s, size_t n) { narrowIn<V>(d, s, n); }          \
    Target void widen##Name(unsigned char *d, const char *s, size_t n) { widenIn<V>(d, s, n); }            \
    ZLV_NOINLINE ZLV_NO_SANITIZE_READS Target size_t zeroUnit##Name(const unsigned char *s, size_t n) {    \
        return zeroIn<V::WideZeros>(s, n);                                                                 \
    }                                                                                                      \
    ZLV_NOINLINE ZLV_NO_SANITIZE_READS Target size_t zeroByte##Name(const unsigned char *s, size_t n) {    \
        return zeroIn<V::NarrowZeros>(s, n);                                                               \
    }                                                                                                      \
    Target size_t narrowToZero##Name(char *d, const unsigned char *s, size_t n, size_t limit) {            \
        const bool even = (reinterpret_cast<uintptr_t>(s) & 1) == 0;                                       \
        return narrowToZeroIn<V>(d, s, n, limit, even ? zeroUnit##Name : zeroUnitPlain);                   \
    }                                                                                                      \
    Target size_t widenToZero##Name(unsigned char *d, const char *s, size_t n, size_t limit) {             \
        return widenToZeroIn<V>(d, s, n, limit, zeroByte##Name);                                           \
    }                                                                                                      \
    constexpr TextUnits k##Name##Units = {copyToZero##Name, narrow##Name, widen##Name, narrowToZero##Name, \
                                          widenToZero##Name};

ZLV_TEXT_UNITS_LEVEL(Sse2, ZLV_TARGET_SSE2, Sse2Units)
ZLV_TEXT_UNITS_LEVEL(Avx2, ZLV_TARGET_AVX2, Avx2Units)
ZLV_TEXT_UNITS_LEVEL(Avx512, ZLV_TARGET_AVX512, Avx512Units)
#undef ZLV_TEXT_UNITS_LEVEL
#endif

}  // namespace

const TextUnits &textUnitsOf(CpuLevel level) {
#if ZLV_X86_VECTORS
    static constexpr LevelEntries<const TextUnits *> kUnits = {&kPlainUnits, &kSse2Units, &kAvx2Units,
                                                               &kAvx512Units};
#else
    static constexpr LevelEntries<const TextUnits *> kUnits = {&kPlainUnits};
#endif
    return *kUnits.at(level);
}

}  // namespace zlv
