// SPDX-License-Identifier: MIT
// Reading number and date text through sb_zsqlConvert, beside the readers a
// user could pick instead (strtol, strtoll, std::from_chars, strtod, sscanf)
// on the same texts; and narrow text read as wide, and wide as narrow, in
// 4 KiB pieces for a 1 MiB and a 64 MiB value.
//
// Every benchmark checks what it read against the value the texts were made
// from, so that a wrong answer cannot pass as a fast one. Compare the time
// per item (items_per_second) of peers in the same run.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "convert/handlers.h"
#include "pieces.h"
#include "zlvsbase11.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Number of texts in each set. Sums are checked once per pass over a set, so this also spreads the
// cost of that check over 1024 items.
constexpr size_t kTexts = 1024;

// Describes the text without copying it: data receives the pointer from c_str() and length counts
// the terminator as well. The string must outlive the record and stay where it is, because a short
// string may keep its characters inside the string object.
ValueRecord textRecord(const std::string &text) {
    ValueRecord r{};
    r.type = TYPE_VARCHAR;
    r.length = static_cast<uint32_t>(text.size() + 1);
    const char *bytes = text.c_str();
    std::memcpy(r.data, &bytes, sizeof bytes);
    return r;
}

// A set of texts, their records, and what reading them all must sum to.
struct TextSet {
    // Owns the characters that records point at. The order of use is fixed: all calls of add, then
    // finish once, then reading.
    std::vector<std::string> texts;
    std::vector<ValueRecord> records;
    double sum = 0;

    // Adds value to the sum in the order of the texts. Readers add up in the same order, so even
    // rounded floating-point sums come out bit for bit equal.
    void add(std::string text, double value) {
        texts.push_back(std::move(text));
        sum += value;
    }
    // Has to wait until the last text is in. While texts grows, its strings can move to new
    // storage, and records taken earlier would point at the old place.
    void finish() {
        for (const std::string &t : texts) records.push_back(textRecord(t));
    }
};

// Formats into 64 bytes, and snprintf cuts off what does not fit. The longest texts made here have
// about 24 characters.
std::string format(const char *fmt, auto... args) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    return buffer;
}

const TextSet &integers() {
    static TextSet set = [] {
        TextSet s;
        std::mt19937_64 rng(1);
        for (size_t i = 0; i < kTexts; ++i) {
            // The signed shift of 0 to 30 keeps the sign and shortens the number: a shift of 30
            // leaves a value from -2 to 1. The sum of 1024 such integers stays below 2^53, so it
            // is exact in a double.
            int32_t v = static_cast<int32_t>(rng()) >> (rng() % 31);  // every length of text
            s.add(std::to_string(v), v);
        }
        s.finish();
        // Whether s is built in place or moved out, the vector keeps its elements at the same
        // addresses, so the pointers in records stay good. A copy of a TextSet would have records
        // that point into the texts of the original.
        return s;
    }();
    return set;
}

const TextSet &bigints() {
    static TextSet set = [] {
        TextSet s;
        std::mt19937_64 rng(2);
        for (size_t i = 0; i < kTexts; ++i) {
            int64_t v = static_cast<int64_t>(rng()) >> (rng() % 63);
            // Values beyond 2^53 are rounded by this cast. The bigint readers apply the same cast
            // to their results, so both sums carry the same rounding.
            s.add(std::to_string(v), static_cast<double>(v));
        }
        s.finish();
        return s;
    }();
    return set;
}

// Doubles printed with 17 significant digits (every double reads back
// exactly), or with 6 (short decimal texts).
const TextSet &doubles(int digits) {
    static TextSet sets[2] = {[] {
                                  TextSet s;
                                  std::mt19937_64 rng(3);
                                  std::uniform_real_distribution<double> d(-1e6, 1e6);
                                  for (size_t i = 0; i < kTexts; ++i) {
                                      std::string t = format("%.6g", d(rng));
                                      // The expected value is read back from the text and not
                                      // taken from the drawn number, because six digits do not
                                      // hold all of it: 123456.789 is written as 123457.
                                      s.add(t, std::strtod(t.c_str(), nullptr));
                                  }
                                  s.finish();
                                  return s;
                              }(),
                              [] {
                                  TextSet s;
                                  std::mt19937_64 rng(4);
                                  std::uniform_real_distribution<double> e(-300, 300);
                                  for (size_t i = 0; i < kTexts; ++i) {
                                      // Drawing the exponent evenly spreads the values over the
                                      // magnitudes from 1e-300 to 1e300, where doubles still have
                                      // their full precision. Drawing the value itself evenly
                                      // would give almost nothing but large numbers.
                                      std::string t = format("%.17g", std::pow(10.0, e(rng)));
                                      s.add(t, std::strtod(t.c_str(), nullptr));
                                  }
                                  s.finish();
                                  return s;
                              }()};
    // 6 selects the short texts; any other argument gets the 17-digit ones.
    return sets[digits == 6 ? 0 : 1];
}

const TextSet &dates() {
    static TextSet set = [] {
        TextSet s;
        std::mt19937_64 rng(5);
        for (size_t i = 0; i < kTexts; ++i) {
            // Days up to 28 exist in every month, so each text is a valid date.
            int y = 1900 + static_cast<int>(rng() % 200), m = 1 + static_cast<int>(rng() % 12),
                d = 1 + static_cast<int>(rng() % 28);
            // The expected value is the plain sum of the fields, so 2024-03-15 adds 2024 + 3 + 15
            // = 2042. It is cheap to rebuild from whatever form a reader produces.
            s.add(format("%04d-%02d-%02d", y, m, d), y + m + d);
        }
        s.finish();
        return s;
    }();
    return set;
}

const TextSet &timestamps() {
    static TextSet set = [] {
        TextSet s;
        std::mt19937_64 rng(6);
        for (size_t i = 0; i < kTexts; ++i) {
            int y = 1900 + static_cast<int>(rng() % 200), mo = 1 + static_cast<int>(rng() % 12),
                d = 1 + static_cast<int>(rng() % 28), h = static_cast<int>(rng() % 24),
                mi = static_cast<int>(rng() % 60), se = static_cast<int>(rng() % 60),
                f = static_cast<int>(rng() % 1000);
            // The fraction enters the sum as its three digits read as a whole number: .007 adds 7
            // and .250 adds 250. A reader must deliver the fraction in thousandths for the sums to
            // agree.
            s.add(format("%04d-%02d-%02d %02d:%02d:%02d.%03d", y, mo, d, h, mi, se, f),
                  y + mo + d + h + mi + se + f);
        }
        s.finish();
        return s;
    }();
    return set;
}

void check(benchmark::State &state, double got, double want) {
    // Exact comparison works because both sums add the same doubles in the same order. A tolerance
    // would hide a reader that is slightly off.
    if (got != want) state.SkipWithError("wrong result");
}

// Copies sizeof(T) bytes from byte offset at of the data. Using memcpy means neither the alignment
// of data nor its declared type matters. The caller must keep at + sizeof(T) inside data.
template <typename T>
T fieldOf(const ValueRecord &r, size_t at = 0) {
    T value;
    std::memcpy(&value, r.data + at, sizeof value);
    return value;
}

// Converts every text of the set to the target; sums what accessor makes of
// each destination record.
template <typename Read>
void viaConvert(benchmark::State &state, const TextSet &set, int32_t target, uint32_t cap, Read read) {
    for (auto _ : state) {
        double sum = 0;
        for (const ValueRecord &src : set.records) {
            // Left uninitialised on purpose of cost: clearing a record for each text would be
            // timed along with the conversion.
            ValueRecord dst;
            int32_t status = sb_zsqlConvert(&dst, &src, target, cap, DATEFMT_YMD, '-', nullptr);
            // Truncation is let through because a value is still delivered with it. Whether that
            // value is right is decided by the sum.
            if (status != ST_OK && status != ST_TRUNCATED) state.SkipWithError("conversion failed");
            sum += read(dst);
        }
        // One comparison per pass over the set, inside the timed loop, which keeps its share per
        // text small.
        check(state, sum, set.sum);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * set.texts.size()));
}

// Applies a peer reader to every text of the set.
template <typename Read>
void viaPeer(benchmark::State &state, const TextSet &set, Read read) {
    for (auto _ : state) {
        // The same loop, sum and check as in viaConvert, so the difference between the two timings
        // comes from the readers.
        double sum = 0;
        for (const std::string &t : set.texts) sum += read(t);
        check(state, sum, set.sum);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * set.texts.size()));
}

// The handler alone, called with a context as the front end fills it: what
// the conversion costs apart from the front end's lookups.
template <typename Read>
void viaHandler(benchmark::State &state, const TextSet &set, zlv::ConvHandler handler, uint32_t cap,
                Read read) {
    for (auto _ : state) {
        double sum = 0;
        for (const std::string &t : set.texts) {
            // The context below points straight at the text and at dst.data, so no source record
            // is involved. The length counts the terminator, as in textRecord, and the result
            // lands where read looks for it, just as after sb_zsqlConvert.
            ValueRecord dst;
            zlv::ConvContext ctx{
                t.c_str(), static_cast<uint32_t>(t.size() + 1), dst.data, cap, cap, 0, 2, '-', nullptr};
            int32_t status = handler(&ctx);
            if (status != ST_OK && status != ST_TRUNCATED) state.SkipWithError("conversion failed");
            sum += read(dst);
        }
        check(state, sum, set.sum);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * set.texts.size()));
}

// The front end with the cheapest handler there is (an integer copied to an
// integer): the cost every conversion through sb_zsqlConvert starts from.
void BM_FrontEnd_FixedCopy(benchmark::State &state) {
    std::vector<ValueRecord> records;
    double want = 0;
    for (size_t i = 0; i < kTexts; ++i) {
        ValueRecord r{};
        r.type = TYPE_INTEGER;
        // The largest product is 1023 * 7919 = 8101137, so the cast to 32 bits loses nothing and
        // the values are all different.
        int32_t v = static_cast<int32_t>(i * 7919);
        std::memcpy(r.data, &v, sizeof v);
        records.push_back(r);
        want += v;
    }
    for (auto _ : state) {
        double sum = 0;
        for (const ValueRecord &src : records) {
            ValueRecord dst;
            if (sb_zsqlConvert(&dst, &src, TYPE_INTEGER, 4, DATEFMT_YMD, '-', nullptr) != ST_OK)
                state.SkipWithError("conversion failed");
            // Reading each result back keeps the copies from being optimised away and feeds the
            // check against want.
            sum += fieldOf<int32_t>(dst);
        }
        check(state, sum, want);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * records.size()));
}

// ---- Integers ----------------------------------------------------------------

void BM_Integer_Convert(benchmark::State &state) {
    // The capacity of 4 is the width of the 32-bit integer that the accessor reads back from the
    // start of the data.
    viaConvert(state, integers(), TYPE_INTEGER, 4, [](const ValueRecord &r) { return fieldOf<int32_t>(r); });
}
void BM_Integer_Handler(benchmark::State &state) {
    viaHandler(state, integers(), zlv::textToInteger, 4,
               [](const ValueRecord &r) { return fieldOf<int32_t>(r); });
}
void BM_Integer_Strtol(benchmark::State &state) {
    viaPeer(state, integers(), [&](const std::string &t) {
        char *end;
        long v = std::strtol(t.c_str(), &end, 10);
        // A nonzero character at end means that strtol stopped early. state is captured by
        // reference so that the reader can report this itself.
        if (*end) state.SkipWithError("not a number");
        return static_cast<double>(v);
    });
}
void BM_Integer_FromChars(benchmark::State &state) {
    viaPeer(state, integers(), [](const std::string &t) {
        // from_chars leaves v unchanged when it fails, so a refused text adds 0 and shows up in
        // the sum. No separate error test is made here.
        int32_t v = 0;
        std::from_chars(t.data(), t.data() + t.size(), v);
        return static_cast<double>(v);
    });
}

void BM_Bigint_Convert(benchmark::State &state) {
    // The cast to double repeats the one used when the set was made, so large values round alike
    // on both sides.
    viaConvert(state, bigints(), TYPE_BIGINT, 8,
               [](const ValueRecord &r) { return static_cast<double>(fieldOf<int64_t>(r)); });
}
void BM_Bigint_Handler(benchmark::State &state) {
    viaHandler(state, bigints(), zlv::textToBigint, 8,
               [](const ValueRecord &r) { return static_cast<double>(fieldOf<int64_t>(r)); });
}
void BM_Bigint_Strtoll(benchmark::State &state) {
    viaPeer(state, bigints(), [&](const std::string &t) {
        char *end;
        long long v = std::strtoll(t.c_str(), &end, 10);
        if (*end) state.SkipWithError("not a number");
        return static_cast<double>(v);
    });
}
void BM_Bigint_FromChars(benchmark::State &state) {
    viaPeer(state, bigints(), [](const std::string &t) {
        // As with the 32-bit version, starting from 0 turns a failed read into a wrong sum.
        int64_t v = 0;
        std::from_chars(t.data(), t.data() + t.size(), v);
        return static_cast<double>(v);
    });
}

// ---- Doubles -------------------------------------------------------------------

void BM_Double_Convert(benchmark::State &state) {
    // The benchmark argument is the number of digits in the texts, which doubles turns into one of
    // its two sets.
    viaConvert(state, doubles(static_cast<int>(state.range(0))), TYPE_DOUBLE, 8,
               [](const ValueRecord &r) { return fieldOf<double>(r); });
}
void BM_Double_Handler(benchmark::State &state) {
    viaHandler(state, doubles(static_cast<int>(state.range(0))), zlv::textToDouble, 8,
               [](const ValueRecord &r) { return fieldOf<double>(r); });
}
void BM_Double_Strtod(benchmark::State &state) {
    viaPeer(state, doubles(static_cast<int>(state.range(0))), [&](const std::string &t) {
        char *end;
        double v = std::strtod(t.c_str(), &end);
        // Catches a text that was read in part. The value itself is verified later, through the
        // sum.
        if (*end) state.SkipWithError("not a number");
        return v;
    });
}
void BM_Double_FromChars(benchmark::State &state) {
    viaPeer(state, doubles(static_cast<int>(state.range(0))), [](const std::string &t) {
        double v = 0;
        std::from_chars(t.data(), t.data() + t.size(), v);
        return v;
    });
}

// ---- Dates and timestamps ---------------------------------------------------------

// The fields of a DateRecord (and the TimeRecord after it) in the record's
// data, each read in its own width as a caller reads them.
double dateSum(const ValueRecord &r) {
    // The year takes bytes 0 to 3, month and day two bytes each at 4 and 6. Together that is the
    // capacity of 8 passed for TYPE_DATE.
    return fieldOf<int32_t>(r) + fieldOf<uint16_t>(r, 4) + fieldOf<uint16_t>(r, 6);
}
// The time fields follow the date, two bytes each from offset 8. The one at 14 is the fraction,
// which has to be in thousandths to match the sum made in timestamps.
double timeSum(const ValueRecord &r) {
    return fieldOf<uint16_t>(r, 8) + fieldOf<uint16_t>(r, 10) + fieldOf<uint16_t>(r, 12) +
           fieldOf<uint16_t>(r, 14);
}

void BM_Date_Convert(benchmark::State &state) { viaConvert(state, dates(), TYPE_DATE, 8, dateSum); }
void BM_Date_Handler(benchmark::State &state) { viaHandler(state, dates(), zlv::textToDate, 8, dateSum); }
void BM_Date_Sscanf(benchmark::State &state) {
    viaPeer(state, dates(), [&](const std::string &t) {
        int y, m, d;
        // All three fields must be stored before y, m and d are added, so a smaller count is
        // reported as an error.
        if (std::sscanf(t.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3) state.SkipWithError("not a date");
        return static_cast<double>(y + m + d);
    });
}

void BM_Timestamp_Convert(benchmark::State &state) {
    // 16 bytes cover both halves: the date in bytes 0 to 7 and the time in bytes 8 to 15, which
    // the two sum functions read in turn.
    viaConvert(state, timestamps(), TYPE_TIMESTAMP, 16,
               [](const ValueRecord &r) { return dateSum(r) + timeSum(r); });
}
void BM_Timestamp_Handler(benchmark::State &state) {
    viaHandler(state, timestamps(), zlv::textToTimestamp, 16,
               [](const ValueRecord &r) { return dateSum(r) + timeSum(r); });
}
void BM_Timestamp_Sscanf(benchmark::State &state) {
    viaPeer(state, timestamps(), [&](const std::string &t) {
        int y, mo, d, h, mi, s, f;
        if (std::sscanf(t.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%d", &y, &mo, &d, &h, &mi, &s, &f) != 7)
            state.SkipWithError("not a timestamp");
        return static_cast<double>(y + mo + d + h + mi + s + f);
    });
}

BENCHMARK(BM_FrontEnd_FixedCopy);
BENCHMARK(BM_Integer_Convert);
BENCHMARK(BM_Integer_Handler);
BENCHMARK(BM_Integer_Strtol);
BENCHMARK(BM_Integer_FromChars);
BENCHMARK(BM_Bigint_Convert);
BENCHMARK(BM_Bigint_Handler);
BENCHMARK(BM_Bigint_Strtoll);
BENCHMARK(BM_Bigint_FromChars);
// The arguments name the digit counts, 6 for the short texts and 17 for the long ones, so each
// reader gets one run per set.
BENCHMARK(BM_Double_Convert)->Arg(6)->Arg(17);
BENCHMARK(BM_Double_Handler)->Arg(6)->Arg(17);
BENCHMARK(BM_Double_Strtod)->Arg(6)->Arg(17);
BENCHMARK(BM_Double_FromChars)->Arg(6)->Arg(17);
BENCHMARK(BM_Date_Convert);
BENCHMARK(BM_Date_Handler);
BENCHMARK(BM_Date_Sscanf);
BENCHMARK(BM_Timestamp_Convert);
BENCHMARK(BM_Timestamp_Handler);
BENCHMARK(BM_Timestamp_Sscanf);

// ---- Cross-width text in pieces ------------------------------------------------------
// Narrow text read as wide text and wide text read as narrow text, 4 KiB of
// destination at a time, beside a plain AVX2 loop that widens or narrows the
// same pieces (a unit above 0xFF narrowed to '?', as the library does) and
// ends each with a terminator. Bytes processed count the characters. Each
// call of the library also searches kLookAhead units behind its piece for
// the terminator, to report what remains; the peer reports nothing.

constexpr uint32_t kPiece = 4096;
// Held in 64 bits, the type of a benchmark argument, so 64 * kMiB is computed in that width too.
constexpr int64_t kMiB = 1 << 20;

// Narrow text of the given size read as wide text, 4 KiB at a time.
void BM_NarrowAsWidePieces(benchmark::State &state) {
    size_t size = static_cast<size_t>(state.range(0));
    std::string text(size, 'x');
    ValueRecord src = textRecord(text);
    // The capacity is given in bytes and the vector counts two-byte characters, so half of kPiece
    // elements make up the 4096 bytes passed to readAll.
    std::vector<char16_t> dst(kPiece / 2);
    for (auto _ : state) {
        benchpieces::Read r = benchpieces::readAll(src, TYPE_WCHAR, dst.data(), kPiece);
        // readAll goes on while pieces are truncated, so a good end is ST_OK with the whole source
        // consumed. The offset counts source bytes, which for narrow text equals the number of
        // characters.
        if (r.status != ST_OK || static_cast<size_t>(r.offset) != size) state.SkipWithError("wrong result");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// Wide text of the given number of characters read as narrow text, 4 KiB at
// a time; every eighth character has no narrow form.
std::u16string wideText(size_t size) {
    std::u16string text(size, u'x');
    // Puts U+03B1, which is above 0xFF, at indexes 0, 8, 16 and so on. Narrowing therefore takes
    // both paths, keeping a character and replacing it, within every vector.
    for (size_t i = 0; i < size; i += 8) text[i] = u'\x3B1';
    return text;
}

// What the last piece of such a text begins with, narrowed.
bool lastPieceRight(const char *piece, size_t size, size_t pieceUnits) {
    // Start of the last piece. For 1048576 characters in pieces of 4095, (1048575 / 4095) * 4095
    // is 1048320, leaving 256 characters. Subtracting 1 first makes an exact multiple end in a
    // full piece instead of an empty one, so size must be at least 1.
    size_t at = (size - 1) / pieceUnits * pieceUnits;
    // The test for the eighth character uses the index in the whole text, because pieces of 4095
    // do not start on multiples of 8.
    for (size_t i = at; i < size; ++i)
        if (piece[i - at] != (i % 8 == 0 ? '?' : 'x')) return false;
    return piece[size - at] == 0;
}

void BM_WideAsNarrowPieces(benchmark::State &state) {
    size_t size = static_cast<size_t>(state.range(0));
    std::u16string text = wideText(size);
    ValueRecord src{};
    src.type = TYPE_WVARCHAR;
    // Length in bytes with the two-byte terminator included. For 64 MiB of characters this is
    // 134217730, which fits in 32 bits.
    src.length = static_cast<uint32_t>(2 * (size + 1));
    const char16_t *units = text.c_str();
    std::memcpy(src.data, &units, sizeof units);
    std::vector<char> dst(kPiece);
    for (auto _ : state) {
        benchpieces::Read r = benchpieces::readAll(src, TYPE_CHAR, dst.data(), kPiece);
        // The offset is in source bytes, hence twice the number of characters. The piece size is
        // kPiece - 1 because one byte of each piece goes to the terminator. Just the last piece is
        // still in dst to be inspected.
        if (r.status != ST_OK || static_cast<size_t>(r.offset) != 2 * size ||
            !lastPieceRight(dst.data(), size, kPiece - 1))
            state.SkipWithError("wrong result");
    }
    // Counts characters and not the two bytes each of them takes in the source, so both directions
    // report comparable rates.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

BENCHMARK(BM_NarrowAsWidePieces)->Arg(kMiB)->Arg(16 * kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WideAsNarrowPieces)->Arg(kMiB)->Arg(16 * kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMicrosecond);

// ---- What a piece across widths costs ------------------------------------------------
// The fixed cost of a call across widths: short texts (0 to 40 characters,
// a varchar column's usual content) read whole, and a 64 KiB text read in
// 64-byte pieces (each call looking kLookAhead units behind its piece),
// beside the same texts read within their width (codes 1 and 2) through the
// same front end, which converts nothing and reads no further than its
// piece. Items count calls.

constexpr size_t kShortTexts = 4096;
constexpr uint32_t kShortRoom = 128;  // bytes: every short text fits, in either width

struct ShortTexts {
    std::vector<std::string> narrow;
    std::vector<std::u16string> wide;
    std::vector<ValueRecord> narrowRecords, wideRecords;
    size_t chars = 0;
};

const ShortTexts &shortTexts() {
    static const ShortTexts set = [] {
        ShortTexts s;
        std::mt19937_64 rng(23);
        for (size_t i = 0; i < kShortTexts; ++i) {
            std::string t;
            for (size_t n = rng() % 41; n > 0; --n) t += static_cast<char>('a' + rng() % 26);
            s.chars += t.size();
            s.wide.emplace_back(t.begin(), t.end());
            s.narrow.push_back(std::move(t));
        }
        for (size_t i = 0; i < kShortTexts; ++i) {
            s.narrowRecords.push_back(textRecord(s.narrow[i]));
            ValueRecord r{};
            r.type = TYPE_WVARCHAR;
            r.length = static_cast<uint32_t>(2 * (s.wide[i].size() + 1));
            const char16_t *units = s.wide[i].c_str();
            std::memcpy(r.data, &units, sizeof units);
            s.wideRecords.push_back(r);
        }
        return s;
    }();
    return set;
}

// Every short text read whole as target, from its narrow or its wide form;
// the lengths reported must add up to the characters.
void readShortTexts(benchmark::State &state, bool wideSource, int32_t target) {
    const ShortTexts &set = shortTexts();
    const std::vector<ValueRecord> &records = wideSource ? set.wideRecords : set.narrowRecords;
    const uint32_t unit = target == TYPE_WCHAR ? 2 : 1;
    std::vector<unsigned char> out(kShortRoom);
    size_t chars = 0;
    for (auto _ : state) {
        chars = 0;
        for (const ValueRecord &src : records) {
            uint32_t length = 0;
            int32_t offset = 0;
            int32_t status = sb_zdbcConvert(&src, target, out.data(), kShortRoom, &length, &offset,
                                            DATEFMT_YMD, '-', nullptr);
            benchmark::DoNotOptimize(status);
            chars += length / unit - 1;
        }
        benchmark::ClobberMemory();
    }
    if (chars != set.chars) state.SkipWithError("wrong lengths");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * records.size()));
}

void BM_ShortTextAsWide(benchmark::State &state) { readShortTexts(state, false, TYPE_WCHAR); }
void BM_ShortWideTextAsNarrow(benchmark::State &state) { readShortTexts(state, true, TYPE_CHAR); }
void BM_ShortTextAsNarrow(benchmark::State &state) { readShortTexts(state, false, TYPE_CHAR); }
void BM_ShortWideTextAsWide(benchmark::State &state) { readShortTexts(state, true, TYPE_WCHAR); }
BENCHMARK(BM_ShortTextAsWide);
BENCHMARK(BM_ShortWideTextAsNarrow);
BENCHMARK(BM_ShortTextAsNarrow);
BENCHMARK(BM_ShortWideTextAsWide);

constexpr size_t kSmallPiecesText = 64 * 1024;  // characters
constexpr uint32_t kSmallPiece = 64;            // bytes of destination

// The text read whole in small pieces as target; items count the calls.
void readInSmallPieces(benchmark::State &state, bool wideSource, int32_t target) {
    static const std::string narrow(kSmallPiecesText, 'x');
    static const std::u16string wide = wideText(kSmallPiecesText);
    ValueRecord src = textRecord(narrow);
    if (wideSource) {
        src.type = TYPE_WVARCHAR;
        src.length = static_cast<uint32_t>(2 * (kSmallPiecesText + 1));
        const char16_t *units = wide.c_str();
        std::memcpy(src.data, &units, sizeof units);
    }
    const size_t pieceUnits = (target == TYPE_WCHAR ? kSmallPiece / 2 : kSmallPiece) - 1;
    std::vector<unsigned char> dst(kSmallPiece);
    for (auto _ : state) {
        benchpieces::Read r = benchpieces::readAll(src, target, dst.data(), kSmallPiece);
        if (r.status != ST_OK || static_cast<size_t>(r.offset) != (wideSource ? 2 : 1) * kSmallPiecesText)
            state.SkipWithError("wrong result");
    }
    const size_t calls = (kSmallPiecesText + pieceUnits - 1) / pieceUnits;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * calls));
}

void BM_NarrowAsWideSmallPieces(benchmark::State &state) { readInSmallPieces(state, false, TYPE_WCHAR); }
void BM_WideAsNarrowSmallPieces(benchmark::State &state) { readInSmallPieces(state, true, TYPE_CHAR); }
void BM_NarrowTextSmallPieces(benchmark::State &state) { readInSmallPieces(state, false, TYPE_CHAR); }
void BM_WideTextSmallPieces(benchmark::State &state) { readInSmallPieces(state, true, TYPE_WCHAR); }
BENCHMARK(BM_NarrowAsWideSmallPieces)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WideAsNarrowSmallPieces)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NarrowTextSmallPieces)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WideTextSmallPieces)->Unit(benchmark::kMicrosecond);

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void widenAvx2(char16_t *dst, const char *src, size_t n) {
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + i),
                            _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + i + 16),
                            _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)));
    }
    for (; i < n; ++i) dst[i] = static_cast<unsigned char>(src[i]);
}

__attribute__((target("avx2"))) __m256i narrowableAvx2(__m256i units) {
    // Tests for units up to 0xFF through an unsigned minimum, since AVX2 compares 16-bit values as
    // signed and would take 0x8000 and above for negative. For 0x3B1 the minimum is 0xFF, which
    // differs, so it is not kept; 0xFF equals its minimum and is.
    const __m256i keeps = _mm256_cmpeq_epi16(_mm256_min_epu16(units, _mm256_set1_epi16(0xFF)), units);
    // The blend chooses byte by byte, but the mask is all ones or all zeros over each 16-bit unit,
    // so both bytes of a unit come from the same side.
    return _mm256_blendv_epi8(_mm256_set1_epi16('?'), units, keeps);
}

__attribute__((target("avx2"))) void narrowAvx2(char *dst, const char16_t *src, size_t n) {
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        // Replacement has to come before packing. The pack instruction reads its input as signed
        // and saturates, so without this step 0x3B1 would turn into 0xFF and 0x8000 into 0 instead
        // of '?'.
        __m256i low = narrowableAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i)));
        __m256i high = narrowableAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i + 16)));
        // The pack works in each 128-bit half separately and leaves the quarters as low, high,
        // low, high. Selector 0xD8 takes quarters 0, 2, 1, 3, which puts all of low before all of
        // high.
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + i),
                            _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8));
    }
    for (; i < n; ++i) dst[i] = src[i] <= 0xFF ? static_cast<char>(src[i]) : '?';
}

void BM_NarrowAsWidePieces_Avx2Loop(benchmark::State &state) {
    // Asked before any vector code runs, because executing AVX2 instructions on a processor
    // without them would crash the program. The run is then reported as skipped.
    if (!__builtin_cpu_supports("avx2")) return state.SkipWithError("no AVX2");
    size_t size = static_cast<size_t>(state.range(0));
    std::string text(size, 'x');
    std::vector<char16_t> dst(kPiece / 2);
    // 2047 characters per piece plus the zero unit that peerPieces adds fill dst exactly. A 1 MiB
    // text takes 513 pieces, the last with 512 characters.
    constexpr size_t kUnits = kPiece / 2 - 1;
    for (auto _ : state) benchpieces::peerPieces(text.data(), size, dst, kUnits, widenAvx2);
    if (dst[0] != u'x') state.SkipWithError("wrong result");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_WideAsNarrowPieces_Avx2Loop(benchmark::State &state) {
    if (!__builtin_cpu_supports("avx2")) return state.SkipWithError("no AVX2");
    size_t size = static_cast<size_t>(state.range(0));
    std::u16string text = wideText(size);
    std::vector<char> dst(kPiece);
    // One element of dst stays free for the terminator, since peerPieces writes to dst[n] after a
    // full piece.
    constexpr size_t kUnits = kPiece - 1;
    for (auto _ : state) benchpieces::peerPieces(text.data(), size, dst, kUnits, narrowAvx2);
    // dst keeps what the last piece of the last iteration left, so one check after the loop is
    // enough and costs no measured time.
    if (!lastPieceRight(dst.data(), size, kUnits)) state.SkipWithError("wrong result");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

BENCHMARK(BM_NarrowAsWidePieces_Avx2Loop)
    ->Arg(kMiB)
    ->Arg(16 * kMiB)
    ->Arg(64 * kMiB)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WideAsNarrowPieces_Avx2Loop)
    ->Arg(kMiB)
    ->Arg(16 * kMiB)
    ->Arg(64 * kMiB)
    ->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
