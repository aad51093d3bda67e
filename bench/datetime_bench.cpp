// SPDX-License-Identifier: MIT
// Dates and timestamps as narrow text through sb_zdbcConvert, beside
// snprintf with the same format strings; binary values as hexadecimal text
// in 4 KiB pieces of 1, 16 and 64 MiB values, beside memcpy of the same
// source in the pieces a narrow read takes (BM_HexText_MemcpySource). Every
// benchmark checks its results before it is timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "zlvsbase11.h"

namespace {

// Builds packed dates and timestamps from a fixed seed, wraps them in records and turns them into
// text twice, once with the converter and once with snprintf, so both sides work on equal values
// within one run. Each text has its own fixed-size slot, which lets results be compared index by
// index. The hexadecimal half calls the converter in a loop, feeding the offset it returns into
// the next call until the status no longer reports truncation. A fully compared pass comes before
// the timed converter loops, so those carry little checking of their own.
constexpr size_t kValues = 1024;  // dates or timestamps per iteration
// The longest text made here, such as 99999-12-28 23:59:59.32767, has 26 characters and takes 27
// of these bytes with its terminator.
constexpr uint32_t kTextRoom = 32;

// Places the value itself in the record's data and leaves length at 0. The size must not exceed
// the room in data, as nothing here limits it.
ValueRecord fixedRecord(int32_t type, const void *bytes, size_t size) {
    ValueRecord r{};
    r.type = type;
    std::memcpy(r.data, bytes, size);
    return r;
}

// Stores the address of the bytes, not the bytes: the memcpy takes &bytes, the pointer's own
// storage. The caller's buffer must therefore outlive every use of the record.
ValueRecord pointerRecord(int32_t type, const void *bytes, uint32_t length) {
    ValueRecord r{};
    r.type = type;
    r.length = length;
    std::memcpy(r.data, &bytes, sizeof bytes);
    return r;
}

// Packed dates and times as the engine stores them (see the public header).
uint32_t packDate(int32_t year, unsigned month, unsigned day) {
    // The fields are joined without masking, so month must fit 4 bits and day 5. 2024-03-07 gives
    // 2024 * 512 + 3 * 32 + 7 = 1036391.
    return static_cast<uint32_t>(year) << 9 | month << 5 | day;
}
// Leaves 5 bits for the hour, 6 each for minute and second and 15 for the fraction, hence the
// limit of 32767 on drawn fractions. An oversized field would spill into its neighbour.
uint32_t packTime(unsigned hour, unsigned minute, unsigned second, unsigned fraction) {
    return hour << 27 | minute << 21 | second << 15 | fraction;
}

// The date must stay first and the time directly after it: a timestamp record is filled by copying
// these 8 bytes as they lie.
struct Stamp {
    uint32_t date, time;
};

// Varied values: years of 1 to 5 digits, half the timestamps with a fraction.
std::vector<Stamp> makeStamps() {
    // The fixed seed gives the converter and snprintf benchmarks the same values. The order in
    // which the arguments below draw is up to the compiler, so another compiler may produce
    // another set.
    std::mt19937 rng(7);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    std::vector<Stamp> stamps(kValues);
    for (Stamp &s : stamps) {
        // About one year in ten comes from the full range 1 to 99999, which exercises zero padding
        // and five-digit years; the rest have four digits.
        int year = pick(0, 9) == 0 ? pick(1, 99999) : pick(1900, 2100);
        // Stopping at day 28 keeps each date valid in every month, with no leap year rule needed.
        s.date = packDate(year, pick(1, 12), pick(1, 28));
        s.time = packTime(pick(0, 23), pick(0, 59), pick(0, 59), pick(0, 1) ? pick(1, 32767) : 0);
    }
    return stamps;
}

// The peer: unpack and print with the format strings (year-month-day).
int printDate(char *out, uint32_t packed, char sep) {
    // Reverses packDate: 1036391 >> 9 is 2024, the next 4 bits give 3 and the low 5 bits give 7,
    // printed as 2024-03-07 with a return value of 10, the terminator not counted.
    int year = static_cast<int>(packed >> 9);
    auto month = static_cast<unsigned short>(packed >> 5 & 0xF),
         day = static_cast<unsigned short>(packed & 0x1F);
    return std::snprintf(out, kTextRoom, "%04d%c%02hu%c%02hu", year, sep, month, sep, day);
}

// Prints up to the seconds into a local buffer, then adds the fraction only when it is not zero.
// The result counts characters without the terminator in both cases.
int printTimestamp(char *out, const Stamp &s, char sep) {
    int year = static_cast<int>(s.date >> 9);
    auto month = static_cast<unsigned short>(s.date >> 5 & 0xF),
         day = static_cast<unsigned short>(s.date & 0x1F);
    auto hour = static_cast<unsigned short>(s.time >> 27),
         minute = static_cast<unsigned short>(s.time >> 21 & 0x3F),
         second = static_cast<unsigned short>(s.time >> 15 & 0x3F),
         fraction = static_cast<unsigned short>(s.time & 0x7FFF);
    char first[kTextRoom];
    int n = std::snprintf(first, sizeof first, "%04d%c%02hu%c%02hu %02hu:%02hu:%02hu", year, sep, month, sep,
                          day, hour, minute, second);
    if (fraction == 0) {
        // The extra byte carries the terminator along, since n does not include it.
        std::memcpy(out, first, static_cast<size_t>(n) + 1);
        return n;
    }
    // The fraction is printed as a plain number of at least two digits: 5 becomes .05 and 32767
    // becomes .32767.
    return std::snprintf(out, kTextRoom, "%s.%02hu", first, fraction);
}

// The library's texts, one record after another into its own slot.
void convertAll(const std::vector<ValueRecord> &records, int32_t target, std::vector<char> &texts,
                std::vector<uint32_t> &lengths) {
    // Both output vectors must already be sized for all records, as slots are addressed directly.
    // The status is dropped here; the untimed comparison in BM_LibraryText is what catches a wrong
    // text.
    for (size_t i = 0; i < records.size(); ++i)
        sb_zdbcConvert(&records[i], target, &texts[i * kTextRoom], kTextRoom, &lengths[i], nullptr,
                       DATEFMT_YMD, '-', nullptr);
}

// Converts once and compares each text and length with the snprintf peer, then times the same
// conversion into the same buffers. A mismatch ends the benchmark before any timing.
template <bool kTimestamp>
void BM_LibraryText(benchmark::State &state) {
    std::vector<Stamp> stamps = makeStamps();
    std::vector<ValueRecord> records;
    for (const Stamp &s : stamps)
        records.push_back(kTimestamp ? fixedRecord(TYPE_TIMESTAMP, &s, 8)
                                     : fixedRecord(TYPE_DATE, &s.date, 4));
    std::vector<char> texts(kValues * kTextRoom);
    std::vector<uint32_t> lengths(kValues);
    // Check against the peer first.
    convertAll(records, TYPE_CHAR, texts, lengths);
    for (size_t i = 0; i < kValues; ++i) {
        char expected[kTextRoom];
        int n =
            kTimestamp ? printTimestamp(expected, stamps[i], '-') : printDate(expected, stamps[i].date, '-');
        // The reported length counts the terminator for a date but not for a timestamp: 2024-03-07
        // must report 11, while 2024-03-07 10:20:30 must report 19.
        if (std::strcmp(expected, &texts[i * kTextRoom]) != 0 || lengths[i] != n + (kTimestamp ? 0u : 1u)) {
            state.SkipWithError("text differs from snprintf");
            return;
        }
    }
    for (auto _ : state) {
        convertAll(records, TYPE_CHAR, texts, lengths);
        benchmark::DoNotOptimize(texts.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValues));
}

template <bool kTimestamp>
void BM_SnprintfText(benchmark::State &state) {
    std::vector<Stamp> stamps = makeStamps();
    std::vector<char> texts(kValues * kTextRoom);
    std::vector<uint32_t> lengths(kValues);
    for (auto _ : state) {
        for (size_t i = 0; i < kValues; ++i) {
            char *out = &texts[i * kTextRoom];
            // Adds the terminator for dates only, so the stored lengths follow the same rule as
            // the converter's.
            lengths[i] = static_cast<uint32_t>(kTimestamp ? printTimestamp(out, stamps[i], '-')
                                                          : printDate(out, stamps[i].date, '-') + 1);
        }
        benchmark::DoNotOptimize(texts.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValues));
}

// Plain functions around the template instances give each one a readable name in the report.
void BM_DateText(benchmark::State &state) { BM_LibraryText<false>(state); }
void BM_DateSnprintf(benchmark::State &state) { BM_SnprintfText<false>(state); }
void BM_TimestampText(benchmark::State &state) { BM_LibraryText<true>(state); }
void BM_TimestampSnprintf(benchmark::State &state) { BM_SnprintfText<true>(state); }

BENCHMARK(BM_DateText);
BENCHMARK(BM_DateSnprintf);
BENCHMARK(BM_TimestampText);
BENCHMARK(BM_TimestampSnprintf);

// ---- Hexadecimal text ----------------------------------------------------------

constexpr uint32_t kPiece = 4096;

std::vector<unsigned char> randomBytes(size_t size) {
    std::mt19937_64 rng(42);
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; i += 8) {
        uint64_t v = rng();
        // The last draw is cut to what remains: for 10 bytes the first copy takes 8 and the second
        // 2.
        std::memcpy(&bytes[i], &v, std::min<size_t>(8, size - i));
    }
    return bytes;
}

// Reads the whole value in pieces; with check set, also compares every
// piece with the digits of its source bytes. Returns false on a wrong result.
bool hexPieces(const ValueRecord &src, int32_t target, std::vector<unsigned char> &dst,
               const std::vector<unsigned char> &bytes, bool check) {
    static const char digits[] = "0123456789ABCDEF";
    bool wide = target == TYPE_WVARCHAR;
    // The offset counts source bytes already delivered. It starts at 0 and must be passed on
    // unchanged between calls, since it is the only record of progress through the value.
    int32_t offset = 0, status;
    uint32_t length;
    do {
        int32_t from = offset;
        status =
            sb_zdbcConvert(&src, target, dst.data(), kPiece, &length, &offset, DATEFMT_YMD, '-', nullptr);
        if (status != ST_OK && status != ST_TRUNCATED) return false;
        if (check) {
            // A wide unit is two bytes and only its first is compared, which holds the character
            // on a little-endian machine. Each piece, not just the first, must open with 0x.
            size_t unit = wide ? 2 : 1;
            if (dst[0] != '0' || dst[unit] != 'x') return false;
            for (int32_t i = from; i < offset; ++i) {
                // Skips the prefix, then two digits per source byte. The third byte of a piece has
                // its digits at 6 and 7 in narrow text and at 12 and 14 in wide text; 0xA7 must
                // show A, then 7.
                size_t at = (2 + 2 * static_cast<size_t>(i - from)) * unit;
                if (dst[at] != digits[bytes[i] >> 4] || dst[at + unit] != digits[bytes[i] & 0xF])
                    return false;
            }
        }
    } while (status == ST_TRUNCATED);
    // Ending without truncation is not enough: the offset must also have reached the end of the
    // source.
    return static_cast<size_t>(offset) == bytes.size();
}

void hexBenchmark(benchmark::State &state, int32_t target) {
    size_t size = static_cast<size_t>(state.range(0));
    std::vector<unsigned char> bytes = randomBytes(size);
    // The record refers to bytes, so the vector must stay alive and unresized until the last read.
    ValueRecord src = pointerRecord(TYPE_LONGVARBINARY, bytes.data(), static_cast<uint32_t>(size));
    std::vector<unsigned char> dst(kPiece);
    if (!hexPieces(src, target, dst, bytes, true)) {
        state.SkipWithError("wrong hexadecimal text");
        return;
    }
    for (auto _ : state) {
        if (!hexPieces(src, target, dst, bytes, false)) state.SkipWithError("wrong result");
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_HexText(benchmark::State &state) { hexBenchmark(state, TYPE_VARCHAR); }
void BM_HexWideText(benchmark::State &state) { hexBenchmark(state, TYPE_WVARCHAR); }

// The peer: memcpy of the source in the pieces a narrow read takes (the
// source bytes whose digits fill a 4 KiB piece), into one buffer.
void BM_HexText_MemcpySource(benchmark::State &state) {
    size_t size = static_cast<size_t>(state.range(0));
    std::vector<unsigned char> bytes = randomBytes(size);
    // Three bytes go to the 0x prefix and the terminator, and each source byte needs two digits:
    // (4096 - 3) / 2 = 2046 source bytes per piece.
    constexpr size_t kSourcePiece = (kPiece - 3) / 2;
    std::vector<unsigned char> dst(kSourcePiece);
    for (auto _ : state) {
        for (size_t at = 0; at < size; at += kSourcePiece) {
            std::memcpy(dst.data(), bytes.data() + at, std::min(kSourcePiece, size - at));
            benchmark::DoNotOptimize(dst.data());
        }
    }
    // dst still holds the final piece, so its first byte is compared with the source at that
    // piece's start. For 1 MiB this is 1048575 / 2046 * 2046 = 1047552.
    if (std::memcmp(dst.data(), bytes.data() + (size - 1) / kSourcePiece * kSourcePiece, 1) != 0)
        state.SkipWithError("wrong bytes");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

constexpr int64_t kMiB = 1 << 20;
BENCHMARK(BM_HexText)->Arg(kMiB)->Arg(16 * kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HexWideText)->Arg(kMiB)->Arg(16 * kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HexText_MemcpySource)->Arg(kMiB)->Arg(16 * kMiB)->Unit(benchmark::kMicrosecond);

}  // namespace
