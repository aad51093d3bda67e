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
// go in one pass (toZeroIn): each aligned chunk of the source is loaded
// once, searched for a zero and converted from the same registers, and
// stored whole while it lies within the piece; the units of the piece
// before the first whole chunk and after the last are converted at the end
// from the units themselves, and the search goes on alone behind the piece.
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
// mask of its zero units; narrow(dst, src) and widen(dst, src); and
// narrowFew and widenFew for counts below a block.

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
    if (count < n) return V::narrowFew(dst, src, count);
    size_t i = 0;
    for (; i + n <= count; i += n) V::narrow(dst + i, src + 2 * i);
    if (i < count) V::narrow(dst + count - n, src + 2 * (count - n));
}

template <class V>
ZLV_ALWAYS_INLINE void widenIn(unsigned char *dst, const char *src, size_t count) {
    constexpr size_t n = V::kBlock;
    if (count < n) return V::widenFew(dst, src, count);
    size_t i = 0;
    for (; i + n <= count; i += n) V::widen(dst + 2 * i, src + i);
    if (i < count) V::widen(dst + 2 * (count - n), src + count - n);
}

// How far ahead of the chunk it converts a one-pass conversion asks for
// each line of the source. Without it a single pass read texts far larger
// than the caches more slowly than a separate search and conversion had
// (the search then fetched what the conversion read). Measured on 1, 16
// and 64 MiB read in 4 KiB pieces: 1 KiB ahead fell behind at 16 and
// 64 MiB; 4 KiB ahead, which for a read in pieces reaches into the pieces
// that follow, kept the reads from memory flowing; 8 and 16 KiB gained
// little more there and lost at 1 MiB. A prefetch cannot fault, and what
// it fetches, behind the piece or the text, decides nothing.
constexpr size_t kPrefetchAhead = 4096;  // bytes

#if ZLV_X86_VECTORS
// ---- One pass to the first zero -----------------------------------------------------
//
// C, one level's operations for one direction of a conversion to the first
// zero, gives:
//   kChunk                bytes of source in a chunk: a power of two that
//                         divides the page; a chunk is loaded only where it
//                         is aligned to it, so no chunk crosses a page
//   kSrcUnit, kDstUnit    bytes of a unit of the source and of the result;
//                         a chunk holds kChunk / kSrcUnit units, at most 64
//   kVectors, kVectorUnits
//                         the aligned vectors of a chunk and their units
//   vectorZeros(chunk, i) the zero units of the chunk's vector i, bit j for
//                         its unit j (chunkZeros puts them together)
//   store(out, chunk)     the chunk's units converted, at out
//   storePart(out, chunk, from, n)
//                         the chunk's n units from unit from on converted,
//                         at out, read and written alone, in blocks that
//                         overlap where n is not a whole number of them
//                         (measured, that beat AVX-512's masked stores of
//                         the chunk's registers)
//   kBlockUnits, storeBlock(out, units)
//                         the level's block: kBlockUnits units at units, at
//                         any address, converted at out
//
// The index of the first zero among count units at src (count when there
// is none), with the units before it, at most limit of them, converted into
// dst, in one pass over the source:
//   - while a chunk ends within the piece (the first limit units), it is
//     searched and, holding no zero, stored: its units from src on are
//     text, and their result lands within the piece;
//   - from the first chunk that holds a zero or reaches past the piece, the
//     search goes on alone, up to count;
//   - the units of the piece before the first whole chunk (the head) and
//     in the chunk where the search went on alone (before the zero and the
//     piece's end, the tail) are converted then, each as one block from the
//     units themselves where the piece before the zero holds a block (the
//     head's block from src, the tail's ending with the piece; they overlap
//     the chunks stored, with the same bytes), else by storePart. A block
//     that stands for the head or the tail costs about as much as one
//     chunk, where converting their units a few at a time cost more than a
//     piece of 4 KiB's conversion did otherwise.
//
// The chunks' vectors are loaded whole, with bytes outside the count units
// and behind the first zero, and that is safe and cannot be seen:
//   - a vector lies within one page, and it is loaded only when it holds a
//     unit that is to be examined: the first is the one that holds src, and
//     each next one is loaded only when no unit before it was zero and
//     units remain in its chunk (chunkZeros). A page that holds a unit the
//     caller handed over is readable, so no load can fault;
//   - the bits of the units before src and after the count are cleared
//     before anything is decided, and of the rest only the lowest set bit
//     counts: what lies behind the first zero (bytes the caller may not
//     own, or that another thread may be writing) changes neither the index
//     returned, nor which vectors are loaded, nor anything written;
//   - wide units stand at even addresses (a caller hands over wide text
//     aligned to its units; narrowToZero goes unit by unit where one does
//     not), so a chunk holds whole units.
// The sanitizers check every byte of each load, and would report the bytes
// a vector holds beyond the units, so vectorZeros is compiled without them
// (ZLV_NO_SANITIZE_READS); store and storePart read only text and stay
// checked. Valgrind takes such loads as they are (partial loads), and the
// bytes it marks undefined are among those whose bits are cleared or lie
// above the lowest bit that counts.
// The zero units among the units from to to of a chunk (0 <= from < to <=
// its units), its vectors loaded in order from the one that holds unit
// from, none that holds no unit below to and none after the first that
// holds a zero; bit i for unit i, none outside from to to.
template <class C>
ZLV_NO_SANITIZE_READS ZLV_ALWAYS_INLINE uint64_t chunkZeros(const unsigned char *chunk, size_t from,
                                                            size_t to) {
    const uint64_t wanted = (~uint64_t{0} << from) & (~uint64_t{0} >> (64 - to));
    for (size_t i = from / C::kVectorUnits; i * C::kVectorUnits < to; ++i) {
        const uint64_t zeros = C::vectorZeros(chunk, i) << (C::kVectorUnits * i) & wanted;
        if (std::countr_zero(zeros) < 64) return zeros;
    }
    return 0;
}

template <class C>
ZLV_NO_SANITIZE_READS ZLV_ALWAYS_INLINE size_t toZeroIn(unsigned char *dst, const unsigned char *src,
                                                        size_t count, size_t limit) {
    constexpr size_t kUnits = C::kChunk / C::kSrcUnit;
    static_assert((C::kChunk & (C::kChunk - 1)) == 0 && 4096 % C::kChunk == 0 && kUnits <= 64);
    if (count == 0) return 0;
    const size_t piece = limit < count ? limit : count;
    const size_t head = reinterpret_cast<uintptr_t>(src) & (C::kChunk - 1);
    const size_t first = head / C::kSrcUnit;  // units of the first chunk before src
    // Units from the first chunk's start to the end of the count: no
    // overflow, as the count ends within the address space.
    const size_t end = first + count;
    const unsigned char *chunk = src - head;
    size_t at = 0;  // units from the first chunk's start to chunk's
    uint64_t zeros = 0;
    size_t done = 0;        // units of the piece written, from src (behind the head when it is left)
    bool headLeft = false;  // the units before the first whole chunk are text, not written yet
    if (first + piece >= kUnits) {
        zeros = chunkZeros<C>(chunk, first, kUnits);
        if (zeros == 0) {
            if (first == 0)
                C::store(dst, chunk);
            else
                headLeft = true;
        }
        while (zeros == 0) {
            at += kUnits;
            chunk += C::kChunk;
            if (at + kUnits > first + piece) break;
            for (size_t line = 0; line < C::kChunk; line += 64)
                _mm_prefetch(reinterpret_cast<const char *>(chunk) + kPrefetchAhead + line, _MM_HINT_T0);
            zeros = chunkZeros<C>(chunk, 0, kUnits);
            if (zeros == 0) C::store(dst + C::kDstUnit * (at - first), chunk);
        }
    }
    if (at > 0) done = at - first;
    if (zeros == 0 && at < end) {
        // The search alone, vector by vector: the first holds the unit at
        // at (at first when nothing was searched), each next one is loaded
        // while no zero came before it, the last holds the last unit.
        constexpr size_t kVectorBytes = C::kChunk / C::kVectors, kVectorUnits = C::kVectorUnits;
        const size_t from = at == 0 ? first : at;
        at = from / kVectorUnits * kVectorUnits;
        const unsigned char *vector = src - head + kVectorBytes * (from / kVectorUnits);
        // The bits of the units outside the count are cleared before any
        // is looked at.
        auto within = [&](uint64_t bits) {
            return end - at < kVectorUnits ? bits & ~(~uint64_t{0} << (end - at)) : bits;
        };
        zeros = within(C::vectorZeros(vector, 0) & ~uint64_t{0} << (from - at));
        while (std::countr_zero(zeros) == 64 && end - at > kVectorUnits) {
            at += kVectorUnits;
            vector += kVectorBytes;
            zeros = within(C::vectorZeros(vector, 0));
        }
    }
    // (Tested by its lowest set bit alone, as chunkZeros tests: the bits
    // above it may stand for bytes behind the zero.)
    const int lowest = std::countr_zero(zeros);
    const size_t zero = lowest < 64 ? at + static_cast<size_t>(lowest) - first : count;
    const size_t last = zero < piece ? zero : piece;  // the units to convert end here
    if (last >= C::kBlockUnits) {
        if (headLeft) C::storeBlock(dst, src);
        if (last > done) {
            const size_t block = last - C::kBlockUnits;
            C::storeBlock(dst + C::kDstUnit * block, src + C::kSrcUnit * block);
        }
    } else {
        // Below a block nothing of the piece was written but the first
        // chunk (whole, when src begins it; then it holds all of the piece
        // before the zero).
        if (headLeft) done = 0;
        if (last > done) C::storePart(dst, src - head, first, last);
    }
    return zero;
}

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
    // A load where p + 16 i is aligned to the vector.
    ZLV_NO_SANITIZE_READS ZLV_TARGET_SSE2 static __m128i alignedAt(const unsigned char *p, int i) {
        return _mm_load_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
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
    // pack, which keeps values up to 0xFF as they are. Only a zero unit
    // becomes a zero byte.
    ZLV_TARGET_SSE2 static __m128i narrowable(__m128i u) {
        const __m128i fits = _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xFF00))),
                                             _mm_setzero_si128());
        return _mm_or_si128(_mm_and_si128(fits, u), _mm_andnot_si128(fits, _mm_set1_epi16(kNoNarrowForm)));
    }
    ZLV_TARGET_SSE2 static __m128i narrowed(__m128i a, __m128i b) {
        return _mm_packus_epi16(narrowable(a), narrowable(b));
    }
    ZLV_TARGET_SSE2 static void narrow(char *dst, const unsigned char *src) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), narrowed(at(src, 0), at(src, 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 16), narrowed(at(src, 2), at(src, 3)));
    }
    // Counts below a block, at every level: pieces of 16 units (of 8 below
    // 16), the last ending with the last unit; below 8 units one at a time.
    ZLV_TARGET_SSE2 static void narrowFew(char *dst, const unsigned char *src, size_t count) {
        if (count < 8) return narrowPlain(dst, src, count);
        if (count < 16) {
            narrow8(dst, src);
            narrow8(dst + count - 8, src + 2 * (count - 8));
            return;
        }
        for (size_t i = 0; i + 16 < count; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i),
                             narrowed(at(src + 2 * i, 0), at(src + 2 * i, 1)));
        const size_t last = count - 16;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + last),
                         narrowed(at(src + 2 * last, 0), at(src + 2 * last, 1)));
    }
    ZLV_TARGET_SSE2 static void narrow8(char *dst, const unsigned char *src) {
        const __m128i units = narrowable(at(src, 0));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(dst), _mm_packus_epi16(units, units));
    }
    ZLV_TARGET_SSE2 static void widenFew(unsigned char *dst, const char *src, size_t count) {
        const __m128i z = _mm_setzero_si128();
        if (count < 8) return widenPlain(dst, src, count);
        if (count < 16) {
            const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(src));
            const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(src + count - 8));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_unpacklo_epi8(low, z));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 2 * (count - 8)), _mm_unpacklo_epi8(high, z));
            return;
        }
        for (size_t i = 0; i + 16 < count; i += 16) widen16(dst + 2 * i, src + i);
        widen16(dst + 2 * (count - 16), src + count - 16);
    }
    ZLV_TARGET_SSE2 static void widen16(unsigned char *dst, const char *src) {
        const __m128i z = _mm_setzero_si128();
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_unpacklo_epi8(a, z));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 16), _mm_unpackhi_epi8(a, z));
    }
    ZLV_TARGET_SSE2 static void widen(unsigned char *dst, const char *src) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 16));
        widened(dst, a, b);
    }
    ZLV_TARGET_SSE2 static void widened(unsigned char *dst, __m128i a, __m128i b) {
        const __m128i z = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_unpacklo_epi8(a, z));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 16), _mm_unpackhi_epi8(a, z));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 32), _mm_unpacklo_epi8(b, z));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 48), _mm_unpackhi_epi8(b, z));
    }

    // One pass (toZeroIn): 32 wide units in 64 bytes become 32 bytes; 32
    // bytes become 32 wide units.
    struct Narrowing {
        static constexpr size_t kChunk = 64, kSrcUnit = 2, kDstUnit = 1;
        static constexpr size_t kVectors = 4, kVectorUnits = 8;
        static constexpr size_t kBlockUnits = kBlock;
        ZLV_TARGET_SSE2 static void storeBlock(unsigned char *out, const unsigned char *units) {
            narrow(reinterpret_cast<char *>(out), units);
        }
        ZLV_TARGET_SSE2 static void store(unsigned char *out, const unsigned char *chunk) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
                             narrowed(alignedAt(chunk, 0), alignedAt(chunk, 1)));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16),
                             narrowed(alignedAt(chunk, 2), alignedAt(chunk, 3)));
        }
        ZLV_TARGET_SSE2 static void storePart(unsigned char *out, const unsigned char *chunk, size_t from,
                                              size_t n) {
            narrowIn<Sse2Units>(reinterpret_cast<char *>(out), chunk + 2 * from, n);
        }
        // The zero units of the chunk's vector i, bit j for its unit j.
        ZLV_NO_SANITIZE_READS ZLV_TARGET_SSE2 static uint64_t vectorZeros(const unsigned char *chunk,
                                                                          size_t i) {
            const __m128i zero = _mm_cmpeq_epi16(alignedAt(chunk, static_cast<int>(i)), _mm_setzero_si128());
            return static_cast<uint8_t>(_mm_movemask_epi8(_mm_packs_epi16(zero, zero)));
        }
    };
    struct Widening {
        static constexpr size_t kChunk = 32, kSrcUnit = 1, kDstUnit = 2;
        static constexpr size_t kVectors = 2, kVectorUnits = 16;
        static constexpr size_t kBlockUnits = kBlock;
        ZLV_TARGET_SSE2 static void storeBlock(unsigned char *out, const unsigned char *units) {
            widen(out, reinterpret_cast<const char *>(units));
        }
        ZLV_TARGET_SSE2 static void store(unsigned char *out, const unsigned char *chunk) {
            widen(out, reinterpret_cast<const char *>(chunk));
        }
        ZLV_TARGET_SSE2 static void storePart(unsigned char *out, const unsigned char *chunk, size_t from,
                                              size_t n) {
            widenIn<Sse2Units>(out, reinterpret_cast<const char *>(chunk) + from, n);
        }
        ZLV_NO_SANITIZE_READS ZLV_TARGET_SSE2 static uint64_t vectorZeros(const unsigned char *chunk,
                                                                          size_t i) {
            return static_cast<uint16_t>(_mm_movemask_epi8(
                _mm_cmpeq_epi8(alignedAt(chunk, static_cast<int>(i)), _mm_setzero_si128())));
        }
    };
};

// ---- AVX2: 64 units a block, in four 32-byte vectors ----------------------------------

struct Avx2Units {
    static constexpr size_t kStore = 32;  // bytes a store writes
    static constexpr size_t kBlock = 64;

    // Counts below a block in the SSE2 pieces.
    ZLV_TARGET_AVX2 static void narrowFew(char *dst, const unsigned char *src, size_t count) {
        Sse2Units::narrowFew(dst, src, count);
    }
    ZLV_TARGET_AVX2 static void widenFew(unsigned char *dst, const char *src, size_t count) {
        Sse2Units::widenFew(dst, src, count);
    }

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
    // A load where p + 32 i is aligned to the vector.
    ZLV_NO_SANITIZE_READS ZLV_TARGET_AVX2 static __m256i alignedAt(const unsigned char *p, int i) {
        return _mm256_load_si256(reinterpret_cast<const __m256i *>(p + 32 * i));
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
    // 32 units narrowed, in order.
    ZLV_TARGET_AVX2 static __m256i narrowed(__m256i a, __m256i b) {
        return _mm256_permute4x64_epi64(_mm256_packus_epi16(narrowable(a), narrowable(b)), 0xD8);
    }
    ZLV_TARGET_AVX2 static void narrow(char *dst, const unsigned char *src) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), narrowed(at(src, 0), at(src, 1)));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + 32), narrowed(at(src, 2), at(src, 3)));
    }
    ZLV_TARGET_AVX2 static void widen(unsigned char *dst, const char *src) {
        for (int i = 0; i < 4; ++i)
            _mm256_storeu_si256(
                reinterpret_cast<__m256i *>(dst + 32 * i),
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 16 * i))));
    }

    // One pass (toZeroIn): 64 wide units in 128 bytes become 64 bytes; 64
    // bytes become 64 wide units.
    struct Narrowing {
        static constexpr size_t kChunk = 128, kSrcUnit = 2, kDstUnit = 1;
        static constexpr size_t kVectors = 4, kVectorUnits = 16;
        static constexpr size_t kBlockUnits = kBlock;
        ZLV_TARGET_AVX2 static void storeBlock(unsigned char *out, const unsigned char *units) {
            narrow(reinterpret_cast<char *>(out), units);
        }
        ZLV_TARGET_AVX2 static void store(unsigned char *out, const unsigned char *chunk) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out),
                                narrowed(alignedAt(chunk, 0), alignedAt(chunk, 1)));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 32),
                                narrowed(alignedAt(chunk, 2), alignedAt(chunk, 3)));
        }
        ZLV_TARGET_AVX2 static void storePart(unsigned char *out, const unsigned char *chunk, size_t from,
                                              size_t n) {
            narrowIn<Avx2Units>(reinterpret_cast<char *>(out), chunk + 2 * from, n);
        }
        // The signed pack keeps each half's eight units in its low eight
        // bytes: bits 0-7 and 16-23 of the byte mask.
        ZLV_NO_SANITIZE_READS ZLV_TARGET_AVX2 static uint64_t vectorZeros(const unsigned char *chunk,
                                                                          size_t i) {
            const __m256i zero =
                _mm256_cmpeq_epi16(alignedAt(chunk, static_cast<int>(i)), _mm256_setzero_si256());
            const uint32_t bytes =
                static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_packs_epi16(zero, zero)));
            return (bytes & 0xFF) | (bytes >> 8 & 0xFF00);
        }
    };
    struct Widening {
        static constexpr size_t kChunk = 64, kSrcUnit = 1, kDstUnit = 2;
        static constexpr size_t kVectors = 2, kVectorUnits = 32;
        static constexpr size_t kBlockUnits = kBlock;
        ZLV_TARGET_AVX2 static void storeBlock(unsigned char *out, const unsigned char *units) {
            widen(out, reinterpret_cast<const char *>(units));
        }
        ZLV_TARGET_AVX2 static void store(unsigned char *out, const unsigned char *chunk) {
            const __m256i a = alignedAt(chunk, 0), b = alignedAt(chunk, 1);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out),
                                _mm256_cvtepu8_epi16(_mm256_castsi256_si128(a)));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 32),
                                _mm256_cvtepu8_epi16(_mm256_extracti128_si256(a, 1)));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 64),
                                _mm256_cvtepu8_epi16(_mm256_castsi256_si128(b)));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 96),
                                _mm256_cvtepu8_epi16(_mm256_extracti128_si256(b, 1)));
        }
        ZLV_TARGET_AVX2 static void storePart(unsigned char *out, const unsigned char *chunk, size_t from,
                                              size_t n) {
            widenIn<Avx2Units>(out, reinterpret_cast<const char *>(chunk) + from, n);
        }
        ZLV_NO_SANITIZE_READS ZLV_TARGET_AVX2 static uint64_t vectorZeros(const unsigned char *chunk,
                                                                          size_t i) {
            return static_cast<uint32_t>(_mm256_movemask_epi8(
                _mm256_cmpeq_epi8(alignedAt(chunk, static_cast<int>(i)), _mm256_setzero_si256())));
        }
    };
};

// ---- AVX-512: 64 units a block, in two 64-byte vectors --------------------------------

struct Avx512Units {
    static constexpr size_t kStore = 64;  // bytes a store writes
    static constexpr size_t kBlock = 64;

    // Counts below a block in the SSE2 pieces.
    ZLV_TARGET_AVX512 static void narrowFew(char *dst, const unsigned char *src, size_t count) {
        Sse2Units::narrowFew(dst, src, count);
    }
    ZLV_TARGET_AVX512 static void widenFew(unsigned char *dst, const char *src, size_t count) {
        Sse2Units::widenFew(dst, src, count);
    }

    ZLV_TARGET_AVX512 static __m512i at(const unsigned char *p, int i) {
        return _mm512_loadu_si512(p + 64 * i);
    }
    // A load where p + 64 i is aligned to the vector.
    ZLV_NO_SANITIZE_READS ZLV_TARGET_AVX512 static __m512i alignedAt(const unsigned char *p, int i) {
        return _mm512_load_si512(p + 64 * i);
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
    ZLV_TARGET_AVX512 static __m512i narrowed(__m512i a, __m512i b) {
        const __m512i packed = _mm512_packus_epi16(narrowable(a), narrowable(b));
        const __m512i order = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);
        // (The zero-masking form with every lane kept: GCC 12 warns of an
        // undefined vector inside the plain one.)
        return _mm512_maskz_permutexvar_epi64(0xFF, order, packed);
    }
    ZLV_TARGET_AVX512 static void narrow(char *dst, const unsigned char *src) {
        _mm512_storeu_si512(dst, narrowed(at(src, 0), at(src, 1)));
    }
    ZLV_TARGET_AVX512 static void widen(unsigned char *dst, const char *src) {
        _mm512_storeu_si512(dst,
                            _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(src))));
        _mm512_storeu_si512(
            dst + 64, _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + 32))));
    }

    // One pass (toZeroIn): 64 wide units in 128 bytes become 64 bytes; 64
    // bytes become 64 wide units.
    struct Narrowing {
        static constexpr size_t kChunk = 128, kSrcUnit = 2, kDstUnit = 1;
        static constexpr size_t kVectors = 2, kVectorUnits = 32;
        static constexpr size_t kBlockUnits = kBlock;
        ZLV_TARGET_AVX512 static void storeBlock(unsigned char *out, const unsigned char *units) {
            narrow(reinterpret_cast<char *>(out), units);
        }
        ZLV_TARGET_AVX512 static void store(unsigned char *out, const unsigned char *chunk) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out),
                                _mm512_maskz_cvtepi16_epi8(~__mmask32{0}, narrowable(alignedAt(chunk, 0))));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 32),
                                _mm512_maskz_cvtepi16_epi8(~__mmask32{0}, narrowable(alignedAt(chunk, 1))));
        }
        ZLV_TARGET_AVX512 static void storePart(unsigned char *out, const unsigned char *chunk, size_t from,
                                                size_t n) {
            narrowIn<Avx512Units>(reinterpret_cast<char *>(out), chunk + 2 * from, n);
        }
        ZLV_NO_SANITIZE_READS ZLV_TARGET_AVX512 static uint64_t vectorZeros(const unsigned char *chunk,
                                                                            size_t i) {
            return _mm512_cmpeq_epi16_mask(alignedAt(chunk, static_cast<int>(i)), _mm512_setzero_si512());
        }
    };
    struct Widening {
        static constexpr size_t kChunk = 64, kSrcUnit = 1, kDstUnit = 2;
        static constexpr size_t kVectors = 1, kVectorUnits = 64;
        static constexpr size_t kBlockUnits = kBlock;
        ZLV_TARGET_AVX512 static void storeBlock(unsigned char *out, const unsigned char *units) {
            widen(out, reinterpret_cast<const char *>(units));
        }
        ZLV_TARGET_AVX512 static void store(unsigned char *out, const unsigned char *chunk) {
            // (The zero-masking extracts, for GCC 12 as in narrowed.)
            const __m512i v = alignedAt(chunk, 0);
            _mm512_storeu_si512(out, _mm512_cvtepu8_epi16(_mm512_maskz_extracti64x4_epi64(0xF, v, 0)));
            _mm512_storeu_si512(out + 64, _mm512_cvtepu8_epi16(_mm512_maskz_extracti64x4_epi64(0xF, v, 1)));
        }
        ZLV_TARGET_AVX512 static void storePart(unsigned char *out, const unsigned char *chunk, size_t from,
                                                size_t n) {
            widenIn<Avx512Units>(out, reinterpret_cast<const char *>(chunk) + from, n);
        }
        ZLV_NO_SANITIZE_READS ZLV_TARGET_AVX512 static uint64_t vectorZeros(const unsigned char *chunk,
                                                                            size_t i) {
            return _mm512_cmpeq_epi8_mask(alignedAt(chunk, static_cast<int>(i)), _mm512_setzero_si512());
        }
    };
};

// Each level's functions, compiled for that level. Wide text at an odd
// address has its units across the vectors: it is searched unit by unit,
// then narrowed.
#define ZLV_TEXT_UNITS_LEVEL(Name, Target, V)                                                              \
    Target size_t copyToZero##Name(unsigned char *d, const unsigned char *s, size_t n) {                   \
        return copyToZeroIn<V>(d, s, n);                                                                   \
    }                                                                                                      \
    Target void narrow##Name(char *d, const unsigned char *s, size_t n) { narrowIn<V>(d, s, n); }          \
    Target void widen##Name(unsigned char *d, const char *s, size_t n) { widenIn<V>(d, s, n); }            \
    ZLV_NO_SANITIZE_READS Target size_t narrowToZero##Name(char *d, const unsigned char *s, size_t n,      \
                                                           size_t limit) {                                 \
        if ((reinterpret_cast<uintptr_t>(s) & 1) != 0) {                                                   \
            const size_t zero = zeroUnitPlain(s, n);                                                       \
            narrowIn<V>(d, s, zero < limit ? zero : limit);                                                \
            return zero;                                                                                   \
        }                                                                                                  \
        return toZeroIn<V::Narrowing>(reinterpret_cast<unsigned char *>(d), s, n, limit);                  \
    }                                                                                                      \
    ZLV_NO_SANITIZE_READS Target size_t widenToZero##Name(unsigned char *d, const char *s, size_t n,       \
                                                          size_t limit) {                                  \
        return toZeroIn<V::Widening>(d, reinterpret_cast<const unsigned char *>(s), n, limit);             \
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
