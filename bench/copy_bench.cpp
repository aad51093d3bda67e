// SPDX-License-Identifier: MIT
// The same-kind copies. Piecewise retrieval of long narrow text, wide text
// and binary values in 4 KiB pieces, beside memcpy of the same pieces (and,
// for wide text, a plain AVX2 copy loop); and the per-call cost of the raw
// copy of a 1-, 2-, 4- or 8-byte number and of the copy of a short text
// through either front end, beside an out-of-line call through a function
// pointer that does the same copy and completes the same results.
//
// Every benchmark checks what it delivered; compare the time per call or
// the bytes per second of peers in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pieces.h"
#include "zlvsbase11.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BENCH_X86 1
#else
#define BENCH_X86 0
#endif

namespace {

constexpr uint32_t kPiece = 4096;
constexpr int64_t kMiB = 1 << 20;

ValueRecord record(int32_t type, const void *bytes, uint32_t length) {
    ValueRecord r{};
    r.type = type;
    r.length = length;
    std::memcpy(r.data, &bytes, sizeof bytes);
    return r;
}

// ---- Long values in pieces ------------------------------------------------------

void BM_MemcpyPieces(benchmark::State &state) {
    size_t size = static_cast<size_t>(state.range(0));
    std::vector<char> src(size, 'x'), dst(kPiece);
    for (auto _ : state) {
        for (size_t at = 0; at < size; at += kPiece) {
            std::memcpy(dst.data(), src.data() + at, std::min<size_t>(kPiece, size - at));
            benchmark::DoNotOptimize(dst.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_NarrowTextPieces(benchmark::State &state) {
    size_t size = static_cast<size_t>(state.range(0));
    std::vector<char> text(size + 1, 'x');
    text[size] = 0;
    ValueRecord src = record(TYPE_LONGVARCHAR, text.data(), static_cast<uint32_t>(size + 1));
    std::vector<char> dst(kPiece);
    for (auto _ : state) {
        benchpieces::Read r = benchpieces::readAll(src, TYPE_CHAR, dst.data(), kPiece);
        if (r.status != ST_OK || static_cast<size_t>(r.offset) != size) state.SkipWithError("wrong result");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_BinaryPieces(benchmark::State &state) {
    size_t size = static_cast<size_t>(state.range(0));
    std::vector<unsigned char> bytes(size, 0x5A);
    ValueRecord src = record(TYPE_LONGVARBINARY, bytes.data(), static_cast<uint32_t>(size));
    std::vector<unsigned char> dst(kPiece);
    for (auto _ : state) {
        benchpieces::Read r = benchpieces::readAll(src, TYPE_BINARY, dst.data(), kPiece);
        if (r.status != ST_OK || static_cast<size_t>(r.offset) != size) state.SkipWithError("wrong result");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// Wide text of size characters (2 * size bytes, no zero unit inside) read
// as wide text in 4 KiB pieces: 2047 characters and a zero unit a piece.
// Bytes processed count the source's bytes.
constexpr size_t kWidePieceUnits = kPiece / 2 - 1;

void BM_WideTextPieces(benchmark::State &state) {
    size_t size = static_cast<size_t>(state.range(0));
    std::u16string text(size, u'\x3B1');
    ValueRecord src = record(TYPE_WVARCHAR, text.c_str(), static_cast<uint32_t>(2 * (size + 1)));
    std::vector<char16_t> dst(kPiece / 2);
    for (auto _ : state) {
        benchpieces::Read r = benchpieces::readAll(src, TYPE_WCHAR, dst.data(), kPiece);
        if (r.status != ST_OK || static_cast<size_t>(r.offset) != 2 * size || dst[0] != u'\x3B1')
            state.SkipWithError("wrong result");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * size));
}

#if BENCH_X86
// The peer: the same pieces, each copied by a plain AVX2 loop and ended by
// a zero unit.
__attribute__((target("avx2"))) void copyUnitsAvx2(char16_t *dst, const char16_t *src, size_t n) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + i),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i)));
    for (; i < n; ++i) dst[i] = src[i];
}

void BM_WideTextPieces_Avx2Loop(benchmark::State &state) {
    if (!__builtin_cpu_supports("avx2")) return state.SkipWithError("no AVX2");
    size_t size = static_cast<size_t>(state.range(0));
    std::u16string text(size, u'\x3B1');
    std::vector<char16_t> dst(kPiece / 2);
    for (auto _ : state) benchpieces::peerPieces(text.data(), size, dst, kWidePieceUnits, copyUnitsAvx2);
    if (dst[0] != u'\x3B1') state.SkipWithError("wrong result");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * size));
}
BENCHMARK(BM_WideTextPieces_Avx2Loop)->Arg(kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMicrosecond);
#endif

BENCHMARK(BM_MemcpyPieces)->Arg(kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NarrowTextPieces)->Arg(kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BinaryPieces)->Arg(kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WideTextPieces)->Arg(kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMicrosecond);

// ---- The cost of one call ----------------------------------------------------------

constexpr size_t kCalls = 4096;

// The integer type of each width, and the index of a width in the tables
// below.
constexpr int32_t kNumberTypes[] = {TYPE_TINYINT, TYPE_SMALLINT, TYPE_INTEGER, TYPE_BIGINT};
size_t widthIndex(int64_t width) { return width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3; }
int32_t numberType(int64_t width) { return kNumberTypes[widthIndex(width)]; }

// Records of the width's integer type holding varied values, and the sum
// of their bytes that a copy of all of them must give.
struct Numbers {
    std::vector<ValueRecord> records;
    uint64_t sum = 0;
};

Numbers numbers(int64_t width) {
    Numbers n;
    std::mt19937_64 rng(17);
    for (size_t i = 0; i < kCalls; ++i) {
        ValueRecord r{};
        r.type = numberType(width);
        uint64_t v = rng();
        std::memcpy(r.data, &v, static_cast<size_t>(width));
        n.records.push_back(r);
        for (int64_t b = 0; b < width; ++b) n.sum += r.data[b];
    }
    return n;
}

uint64_t byteSum(const unsigned char *bytes, int64_t width) {
    uint64_t sum = 0;
    for (int64_t b = 0; b < width; ++b) sum += bytes[b];
    return sum;
}

// The peers: what a call must do for a raw copy into a record (the value's
// bytes, then the record completed) or into a buffer (the bytes, the
// length, the offset), out of line and reached through a pointer the
// compiler cannot see through.
template <size_t kWidth>
__attribute__((noinline)) int32_t copyIntoRecord(ValueRecord *dst, const ValueRecord *src, int32_t targetType,
                                                 uint32_t, int32_t, char, void *) {
    std::memcpy(dst->data, src->data, kWidth);
    dst->type = targetType;
    dst->length = 0;
    dst->truncated = 0;
    return ST_OK;
}

template <size_t kWidth>
__attribute__((noinline)) int32_t copyIntoBuffer(const ValueRecord *src, int32_t, void *dst, uint32_t,
                                                 uint32_t *lengthOut, int32_t *offsetInOut, int32_t, char,
                                                 void *) {
    std::memcpy(dst, src->data, kWidth);
    if (lengthOut) *lengthOut = kWidth;
    if (offsetInOut && *offsetInOut < 0) *offsetInOut = 0;
    return ST_OK;
}

using RecordCall = int32_t (*)(ValueRecord *, const ValueRecord *, int32_t, uint32_t, int32_t, char, void *);
using BufferCall = int32_t (*)(const ValueRecord *, int32_t, void *, uint32_t, uint32_t *, int32_t *, int32_t,
                               char, void *);

constexpr RecordCall kRecordPeers[] = {copyIntoRecord<1>, copyIntoRecord<2>, copyIntoRecord<4>,
                                       copyIntoRecord<8>};
constexpr BufferCall kBufferPeers[] = {copyIntoBuffer<1>, copyIntoBuffer<2>, copyIntoBuffer<4>,
                                       copyIntoBuffer<8>};

// Each value into a record of its own type, through sb_zsqlConvert or the
// peer.
void rawCopyToRecord(benchmark::State &state, RecordCall call) {
    int64_t width = state.range(0);
    Numbers n = numbers(width);
    std::vector<ValueRecord> out(kCalls);
    int32_t type = numberType(width);
    RecordCall volatile through = call;
    for (auto _ : state) {
        RecordCall f = through;
        for (size_t i = 0; i < kCalls; ++i) {
            int32_t status = f(&out[i], &n.records[i], type, 16, DATEFMT_YMD, '-', nullptr);
            benchmark::DoNotOptimize(status);
        }
        benchmark::ClobberMemory();
    }
    uint64_t sum = 0;
    for (const ValueRecord &r : out) {
        sum += byteSum(r.data, width);
        if (r.type != type || r.length != 0 || r.truncated != 0) state.SkipWithError("wrong record");
    }
    if (sum != n.sum) state.SkipWithError("wrong bytes");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCalls));
}

// Each value into a buffer of its width, through sb_zdbcConvert or the peer.
void rawCopyToBuffer(benchmark::State &state, BufferCall call) {
    int64_t width = state.range(0);
    Numbers n = numbers(width);
    std::vector<unsigned char> out(kCalls * static_cast<size_t>(width));
    int32_t type = numberType(width);
    uint32_t length = 0;
    int32_t offset = 0;
    BufferCall volatile through = call;
    for (auto _ : state) {
        BufferCall f = through;
        for (size_t i = 0; i < kCalls; ++i) {
            int32_t status = f(&n.records[i], type, &out[i * static_cast<size_t>(width)],
                               static_cast<uint32_t>(width), &length, &offset, DATEFMT_YMD, '-', nullptr);
            benchmark::DoNotOptimize(status);
        }
        benchmark::ClobberMemory();
    }
    if (byteSum(out.data(), static_cast<int64_t>(out.size())) != n.sum || length != width || offset != 0)
        state.SkipWithError("wrong bytes");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCalls));
}

void BM_RawCopy_Zsql(benchmark::State &s) { rawCopyToRecord(s, sb_zsqlConvert); }
void BM_RawCopy_PointerCallRecord(benchmark::State &s) {
    rawCopyToRecord(s, kRecordPeers[widthIndex(s.range(0))]);
}
void BM_RawCopy_Zdbc(benchmark::State &s) { rawCopyToBuffer(s, sb_zdbcConvert); }
void BM_RawCopy_PointerCallBuffer(benchmark::State &s) {
    rawCopyToBuffer(s, kBufferPeers[widthIndex(s.range(0))]);
}
BENCHMARK(BM_RawCopy_Zsql)->Arg(1)->Arg(2)->Arg(4)->Arg(8);
BENCHMARK(BM_RawCopy_PointerCallRecord)->Arg(1)->Arg(2)->Arg(4)->Arg(8);
BENCHMARK(BM_RawCopy_Zdbc)->Arg(1)->Arg(2)->Arg(4)->Arg(8);
BENCHMARK(BM_RawCopy_PointerCallBuffer)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

// Short narrow texts (0 to 40 characters, a varchar column's usual content)
// copied whole into a 64-byte buffer through sb_zdbcConvert, beside a call
// through a pointer that copies the record's length with memcpy and reports
// it.
struct ShortTexts {
    std::vector<std::string> texts;
    std::vector<ValueRecord> records;
    size_t chars = 0;
};

const ShortTexts &shortTexts() {
    static const ShortTexts set = [] {
        ShortTexts s;
        std::mt19937_64 rng(19);
        for (size_t i = 0; i < kCalls; ++i) {
            std::string t;
            for (size_t n = rng() % 41; n > 0; --n) t += static_cast<char>('a' + rng() % 26);
            s.chars += t.size();
            s.texts.push_back(std::move(t));
        }
        for (const std::string &t : s.texts)
            s.records.push_back(record(TYPE_VARCHAR, t.c_str(), static_cast<uint32_t>(t.size() + 1)));
        return s;
    }();
    return set;
}

constexpr uint32_t kTextCap = 64;

__attribute__((noinline)) int32_t copyTextIntoBuffer(const ValueRecord *src, int32_t, void *dst, uint32_t,
                                                     uint32_t *lengthOut, int32_t *offsetInOut, int32_t, char,
                                                     void *) {
    const char *text;
    std::memcpy(&text, src->data, sizeof text);
    std::memcpy(dst, text, src->length);
    if (lengthOut) *lengthOut = src->length;
    if (offsetInOut) *offsetInOut = static_cast<int32_t>(src->length - 1);
    return ST_OK;
}

void shortTextToBuffer(benchmark::State &state, BufferCall call) {
    const ShortTexts &set = shortTexts();
    std::vector<char> out(kCalls * kTextCap);
    BufferCall volatile through = call;
    size_t lengths = 0;
    for (auto _ : state) {
        BufferCall f = through;
        lengths = 0;
        for (size_t i = 0; i < kCalls; ++i) {
            uint32_t length = 0;
            int32_t offset = 0;
            int32_t status = f(&set.records[i], TYPE_CHAR, &out[i * kTextCap], kTextCap, &length, &offset,
                               DATEFMT_YMD, '-', nullptr);
            benchmark::DoNotOptimize(status);
            lengths += length - 1;
        }
        benchmark::ClobberMemory();
    }
    if (lengths != set.chars) state.SkipWithError("wrong lengths");
    for (size_t i = 0; i < kCalls; ++i)
        if (set.texts[i] != &out[i * kTextCap]) state.SkipWithError("wrong text");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCalls));
}

void BM_ShortText_Zdbc(benchmark::State &s) { shortTextToBuffer(s, sb_zdbcConvert); }
void BM_ShortText_PointerCall(benchmark::State &s) { shortTextToBuffer(s, copyTextIntoBuffer); }
BENCHMARK(BM_ShortText_Zdbc);
BENCHMARK(BM_ShortText_PointerCall);

}  // namespace
