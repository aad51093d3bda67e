// SPDX-License-Identifier: MIT
// Integers and floating-point values to text through sb_zsqlConvert, beside
// std::to_chars and snprintf on the same values in the same run. Each
// benchmark first checks every text the library writes against printf's
// (for floating point with the exponent brought to three digits, two for a
// real) and stops with an error on a difference.
//
// Value sets: "mixed" integers of every digit count, "bits" (finite values
// from random bit patterns, mostly 15 or more digits and large exponents)
// and "decimal" (values of a few digits such as 1234.56, the usual content
// of a column). The integers come twice more, with every digit count equally
// likely and a random sign: 20,000 of them (IntegerMixed, BigintMixed), too
// many for a branch predictor to learn which length comes next, and 1,024
// (IntegerRepeated, BigintRepeated), few enough that it learns them all when
// they come round again and again.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "convert/number_format.h"
#include "zlvsbase11.h"

namespace {

// Length of each value set. Every run walks its whole set once per iteration, so items processed
// come to iterations times 4096.
constexpr size_t kValues = 4096;
// Room for the longest text here with its terminator: a double such as -1.23456789012345E-308
// takes 22 characters and the smallest bigint takes 20. The to_chars loop writes its own
// terminator at the end pointer, so it relies on this slack too.
constexpr uint32_t kCap = 32;

// Puts the raw bytes of value at the start of data and leaves everything else in the record zero.
// The width of T has to match type, since nothing here compares them: int32_t goes with
// TYPE_INTEGER, float with TYPE_REAL.
template <typename T>
ValueRecord valueRecord(int32_t type, T value) {
    ValueRecord r{};
    r.type = type;
    std::memcpy(r.data, &value, sizeof value);
    return r;
}

// For a text type, data holds the address of the characters, not the characters. The memcpy source
// is therefore &buffer, the pointer itself, and the buffer must outlive the record.
ValueRecord textRecord(char *buffer) {
    ValueRecord r{};
    r.type = TYPE_VARCHAR;
    std::memcpy(r.data, &buffer, sizeof buffer);
    return r;
}

// ---- Values -----------------------------------------------------------------

template <typename T>
std::vector<T> mixedIntegers() {
    // A fixed seed makes the set the same in every run, so timings of separate runs compare the
    // same values.
    std::mt19937_64 rng(7);
    std::vector<T> v(kValues);
    for (T &x : v) {
        // The shift of 0 to 63 spreads the lengths: a shift of 60 leaves four bits, so at most 15,
        // while a shift of 0 keeps the full 64. Unshifted random values would nearly all be of the
        // greatest length.
        uint64_t bits = rng() >> (rng() % 64);  // every digit count
        // Negation is done on the unsigned value, where wrapping is defined: for bits 5, 0 - 5
        // wraps and the cast gives -5. For int32_t the cast keeps the low 32 bits.
        x = static_cast<T>(rng() & 1 ? bits : 0 - bits);
    }
    return v;
}

// count values of every digit count the type has, each count equally likely,
// each value at random among those of its count, with a random sign.
template <typename T>
std::vector<T> everyLength(size_t count, uint64_t seed) {
    constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<T>::max());
    std::vector<uint64_t> lowest = {0};  // the least magnitude of each digit count
    for (uint64_t p = 10; p <= kMax; p *= 10) {
        lowest.push_back(p);
        if (p > kMax / 10) break;
    }
    std::mt19937_64 rng(seed);
    std::vector<T> v(count);
    for (T &x : v) {
        size_t digits = rng() % lowest.size();
        uint64_t from = lowest[digits];
        uint64_t to = digits + 1 < lowest.size() ? lowest[digits + 1] - 1 : kMax;
        uint64_t magnitude = from + rng() % (to - from + 1);
        x = static_cast<T>(rng() & 1 ? magnitude : 0 - magnitude);
    }
    return v;
}

template <typename F>
std::vector<F> fromBits() {
    std::mt19937_64 rng(11);
    std::vector<F> v;
    // Counts accepted values, not draws, because patterns that are not finite are dropped below
    // and have to be replaced.
    while (v.size() < kValues) {
        F x;
        // A float takes the low half of one draw and a double the whole of it. memcpy reinterprets
        // the bits without breaking the aliasing rules.
        if constexpr (sizeof(F) == 4) {
            uint32_t b = static_cast<uint32_t>(rng());
            std::memcpy(&x, &b, sizeof x);
        } else {
            uint64_t b = rng();
            std::memcpy(&x, &b, sizeof x);
        }
        // An exponent of all ones means infinity or NaN, about one pattern in 256 for float and
        // one in 2048 for double. These have no digits to format, so they are left out.
        if (std::isfinite(x)) v.push_back(x);
    }
    return v;
}

template <typename F>
std::vector<F> decimals() {
    std::mt19937_64 rng(13);
    std::vector<F> v(kValues);
    for (F &x : v) {
        char text[32];
        // Going through text makes each value the double nearest to a two-decimal number, as if
        // read from a column: 1234 and 56 give 1234.56. The longest text, -999999.99, is well
        // within the buffer.
        std::snprintf(text, sizeof text, "%s%u.%02u", rng() & 1 ? "-" : "",
                      static_cast<unsigned>(rng() % 1000000), static_cast<unsigned>(rng() % 100));
        x = static_cast<F>(std::strtod(text, nullptr));
    }
    return v;
}

// ---- Checking the library's texts --------------------------------------------

std::string printfInteger(int64_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, v);
    return text;
}

// printf's text with the exponent written as its sign and expDigits digits.
std::string printfFloating(double v, const char *format, size_t expDigits) {
    // Works on the finished text: everything up to the exponent's sign is kept and the exponent
    // digits are rebuilt. Text without an exponent is returned as printf wrote it.
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    std::string s = text;
    // The search is for a capital E, so format has to be a %G form. A %g text would pass through
    // with its exponent unchanged.
    size_t e = s.find('E');
    if (e == std::string::npos) return s;
    // Skips the E and the sign, which printf writes for positive exponents too. For 1.5E+10, e is
    // 3 and digits becomes 10.
    std::string digits = s.substr(e + 2);
    while (digits.size() < 3) digits = "0" + digits;
    // Digits have been padded to three by now, so 010 gives 1.5E+010 for expDigits 3 and 1.5E+10
    // for expDigits 2. With 2 the leading digit is cut off, which loses nothing for a float, whose
    // exponents lie between -45 and 38.
    return s.substr(0, e + 2) + digits.substr(3 - expDigits);
}

// Chooses the reference format from the C++ type: plain digits for integers, seven significant
// digits and a two-digit exponent for float, fifteen and three for double. A float is widened to
// double on the way, which is exact.
template <typename T>
std::string expected(T v) {
    if constexpr (std::is_integral_v<T>)
        return printfInteger(v);
    else if constexpr (sizeof(T) == 4)
        return printfFloating(v, "%.7G", 2);
    else
        return printfFloating(v, "%.15G", 3);
}

// Converts each value once and stops at the first mismatch. The error is already set on state when
// this returns false, so a caller just has to return.
template <typename T>
bool libraryAgrees(const std::vector<T> &values, int32_t type, benchmark::State &state) {
    char buffer[kCap];
    for (T v : values) {
        ValueRecord src = valueRecord(type, v), dst = textRecord(buffer);
        int32_t status = sb_zsqlConvert(&dst, &src, TYPE_VARCHAR, kCap, DATEFMT_YMD, '-', nullptr);
        std::string want = expected(v);
        // Comparing buffer with want reads up to the terminator, so a missing or misplaced one
        // shows up as a difference. dst.length must equal the number of characters without the
        // terminator.
        if (status != ST_OK || buffer != want || dst.length != want.size()) {
            state.SkipWithError(("wrong text for " + want + ": " + buffer).c_str());
            return false;
        }
    }
    return true;
}

// ---- The library ------------------------------------------------------------------

template <typename T>
void libraryText(benchmark::State &state, const std::vector<T> &values, int32_t type) {
    // The check runs before the timed loop, so its cost is not measured, and a failed check ends
    // the run before any timing.
    if (!libraryAgrees(values, type, state)) return;
    char buffer[kCap];
    ValueRecord dst = textRecord(buffer);
    std::vector<ValueRecord> sources;
    // The source records are made beforehand, so the timed loop holds the calls and not the
    // building of records.
    for (T v : values) sources.push_back(valueRecord(type, v));
    for (auto _ : state) {
        for (const ValueRecord &src : sources) {
            int32_t status = sb_zsqlConvert(&dst, &src, TYPE_VARCHAR, kCap, DATEFMT_YMD, '-', nullptr);
            benchmark::DoNotOptimize(status);
            // Makes the compiler treat the text as used. Without it, writes to a buffer that
            // nobody reads could be removed.
            benchmark::DoNotOptimize(buffer);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}

// The same through sb_zdbcConvert, into a plain buffer.
template <typename T>
void libraryZdbcText(benchmark::State &state, const std::vector<T> &values, int32_t type) {
    if (!libraryAgrees(values, type, state)) return;
    char buffer[kCap];
    std::vector<ValueRecord> sources;
    for (T v : values) sources.push_back(valueRecord(type, v));
    uint32_t length = 0;
    for (auto _ : state) {
        for (const ValueRecord &src : sources) {
            int32_t status =
                sb_zdbcConvert(&src, TYPE_VARCHAR, buffer, kCap, &length, nullptr, DATEFMT_YMD, '-', nullptr);
            benchmark::DoNotOptimize(status);
            benchmark::DoNotOptimize(buffer);
        }
    }
    // length still holds what the last call reported, so it is compared with the text of the last
    // value, counted without the terminator.
    if (length != expected(values.back()).size()) state.SkipWithError("wrong length");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}

// The front end with the cheapest handler (integer to bigint: a load and a
// store), to show what the front end itself costs per call.
void frontEndOnly(benchmark::State &state, const std::vector<int32_t> &values) {
    std::vector<ValueRecord> sources;
    for (int32_t v : values) sources.push_back(valueRecord(TYPE_INTEGER, v));
    ValueRecord dst{};
    for (auto _ : state) {
        for (const ValueRecord &src : sources) {
            int32_t status = sb_zsqlConvert(&dst, &src, TYPE_BIGINT, 16, DATEFMT_YMD, '-', nullptr);
            benchmark::DoNotOptimize(status);
            benchmark::DoNotOptimize(dst);
        }
    }
    // dst is reused by every call, so after the loop it holds the conversion of the last value.
    // That one is read back as 64 bits and compared with the source integer.
    int64_t last;
    std::memcpy(&last, dst.data, sizeof last);
    if (last != values.back()) state.SkipWithError("wrong bigint");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}

// The formatters alone, without the front end and the handler.
template <typename T>
void formatterText(benchmark::State &state, const std::vector<T> &values) {
    char buffer[kCap];
    for (auto _ : state) {
        for (T v : values) {
            // The result of formatInteger is used as the index of the terminator, which is written
            // here; it has to be the number of characters produced. The floating-point formatters
            // are given the capacity instead, and nothing is added after them.
            if constexpr (std::is_integral_v<T>)
                buffer[zlv::formatInteger(v, buffer)] = 0;
            else if constexpr (sizeof(T) == 4)
                zlv::formatReal(v, buffer, kCap, nullptr);
            else
                zlv::formatDouble(v, buffer, kCap, nullptr);
            benchmark::DoNotOptimize(buffer);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}

// ---- The peers ----------------------------------------------------------------------

template <typename T>
void toCharsText(benchmark::State &state, const std::vector<T> &values) {
    char buffer[kCap];
    for (auto _ : state) {
        for (T v : values) {
            // to_chars returns the end of its text and writes no terminator, so one is stored
            // there to match the work of the other runs. A float is widened first so that seven
            // digits are taken from the same double that snprintf gets.
            char *end;
            if constexpr (std::is_integral_v<T>)
                end = std::to_chars(buffer, buffer + kCap, v).ptr;
            else if constexpr (sizeof(T) == 4)
                end = std::to_chars(buffer, buffer + kCap, static_cast<double>(v), std::chars_format::general,
                                    7)
                          .ptr;
            else
                end = std::to_chars(buffer, buffer + kCap, v, std::chars_format::general, 15).ptr;
            *end = 0;
            benchmark::DoNotOptimize(buffer);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}

template <typename T>
void snprintfText(benchmark::State &state, const std::vector<T> &values) {
    char buffer[kCap];
    for (auto _ : state) {
        for (T v : values) {
            // int32_t is tested before the general integer case because %d expects an int, while
            // the 64-bit type needs the PRId64 length modifier.
            int n;
            if constexpr (std::is_same_v<T, int32_t>)
                n = std::snprintf(buffer, kCap, "%d", v);
            else if constexpr (std::is_integral_v<T>)
                n = std::snprintf(buffer, kCap, "%" PRId64, v);
            else if constexpr (sizeof(T) == 4)
                n = std::snprintf(buffer, kCap, "%.7G", static_cast<double>(v));
            else
                n = std::snprintf(buffer, kCap, "%.15G", v);
            benchmark::DoNotOptimize(n);
            benchmark::DoNotOptimize(buffer);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}

// ---- The runs -------------------------------------------------------------------------

const auto kIntegers = mixedIntegers<int32_t>();
const auto kBigints = mixedIntegers<int64_t>();
const auto kIntegersMixed = everyLength<int32_t>(20000, 21);
const auto kIntegersRepeated = everyLength<int32_t>(1024, 22);
const auto kBigintsMixed = everyLength<int64_t>(20000, 23);
const auto kBigintsRepeated = everyLength<int64_t>(1024, 24);
const auto kDoubleBits = fromBits<double>();
const auto kDoubleDecimals = decimals<double>();
const auto kRealBits = fromBits<float>();
const auto kRealDecimals = decimals<float>();

// The same through sb_zdbcConvert.
void frontEndOnlyZdbc(benchmark::State &state, const std::vector<int32_t> &values) {
    std::vector<ValueRecord> sources;
    for (int32_t v : values) sources.push_back(valueRecord(TYPE_INTEGER, v));
    // A plain variable stands in for a caller's own buffer. Its 8 bytes are the capacity passed
    // below, and the final check expects length to report that same size.
    int64_t out = 0;
    uint32_t length = 0;
    for (auto _ : state) {
        for (const ValueRecord &src : sources) {
            int32_t status =
                sb_zdbcConvert(&src, TYPE_BIGINT, &out, 8, &length, nullptr, DATEFMT_YMD, '-', nullptr);
            benchmark::DoNotOptimize(status);
            benchmark::DoNotOptimize(out);
        }
    }
    if (out != values.back() || length != 8) state.SkipWithError("wrong bigint");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}

// The library registers functions that take just a State, so these wrappers bind the value set.
void BM_Integer_FrontEndOnly(benchmark::State &s) { frontEndOnly(s, kIntegers); }
void BM_Integer_FrontEndOnlyZdbc(benchmark::State &s) { frontEndOnlyZdbc(s, kIntegers); }
BENCHMARK(BM_Integer_FrontEndOnly);
BENCHMARK(BM_Integer_FrontEndOnlyZdbc);

// Five runs per value set, side by side: through sb_zsqlConvert and
// sb_zdbcConvert, the formatter alone, std::to_chars with the same
// precision, snprintf.
#define NUMBER_TEXT_BENCHMARKS(Name, values, type)                                   \
    void BM_##Name##_Library(benchmark::State &s) { libraryText(s, values, type); }  \
    void BM_##Name##_Zdbc(benchmark::State &s) { libraryZdbcText(s, values, type); } \
    void BM_##Name##_Formatter(benchmark::State &s) { formatterText(s, values); }    \
    void BM_##Name##_ToChars(benchmark::State &s) { toCharsText(s, values); }        \
    void BM_##Name##_Snprintf(benchmark::State &s) { snprintfText(s, values); }      \
    BENCHMARK(BM_##Name##_Library);                                                  \
    BENCHMARK(BM_##Name##_Zdbc);                                                     \
    BENCHMARK(BM_##Name##_Formatter);                                                \
    BENCHMARK(BM_##Name##_ToChars);                                                  \
    BENCHMARK(BM_##Name##_Snprintf)

NUMBER_TEXT_BENCHMARKS(Integer, kIntegers, TYPE_INTEGER);
NUMBER_TEXT_BENCHMARKS(Bigint, kBigints, TYPE_BIGINT);
NUMBER_TEXT_BENCHMARKS(IntegerMixed, kIntegersMixed, TYPE_INTEGER);
NUMBER_TEXT_BENCHMARKS(IntegerRepeated, kIntegersRepeated, TYPE_INTEGER);
NUMBER_TEXT_BENCHMARKS(BigintMixed, kBigintsMixed, TYPE_BIGINT);
NUMBER_TEXT_BENCHMARKS(BigintRepeated, kBigintsRepeated, TYPE_BIGINT);
NUMBER_TEXT_BENCHMARKS(DoubleBits, kDoubleBits, TYPE_DOUBLE);
NUMBER_TEXT_BENCHMARKS(DoubleDecimal, kDoubleDecimals, TYPE_DOUBLE);
NUMBER_TEXT_BENCHMARKS(RealBits, kRealBits, TYPE_REAL);
NUMBER_TEXT_BENCHMARKS(RealDecimal, kRealDecimals, TYPE_REAL);

}  // namespace
