// SPDX-License-Identifier: MIT
// The scanners beside the C library's readers on the same texts: dates and
// timestamps against sscanf, number text to double (grammar check
// included) against strtod and std::from_chars alone. Every benchmark
// checks its results; a wrong answer stops it with an error.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "scan/scan.h"
#include "zlvsbase11.h"

namespace {

// ---- Inputs -------------------------------------------------------------------

std::vector<std::string> dateTexts() {
    // The fixed seed gives the same texts in every run, so both date readers and later runs work
    // on equal input.
    std::mt19937 rng(7);
    auto r = [&rng](unsigned n) { return static_cast<unsigned>(rng() % n); };
    std::vector<std::string> texts;
    char buf[32];
    for (int i = 0; i < 1024; ++i) {
        // Days stop at 28, so every text is a real date whatever the month, and years run from
        // 1900 to 2099. The readers can therefore treat any refusal as an error.
        std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", 1900 + r(200), 1 + r(12), 1 + r(28));
        texts.push_back(buf);
    }
    return texts;
}

std::vector<std::string> timestampTexts() {
    std::mt19937 rng(8);
    auto r = [&rng](unsigned n) { return static_cast<unsigned>(rng() % n); };
    std::vector<std::string> texts;
    char buf[48];
    for (int i = 0; i < 1024; ++i) {
        // The fraction is padded to three digits, so 7 is written as .007 and every text has the
        // same 23 characters.
        std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u.%03u", 1900 + r(200), 1 + r(12),
                      1 + r(28), r(24), r(60), r(60), r(1000));
        texts.push_back(buf);
    }
    return texts;
}

// Number texts in four shapes, by the benchmark's argument: 0 integers of
// up to six digits, 1 amounts with two decimals, 2 doubles written with 15
// significant digits, 3 doubles written with 17 (round-trip) digits and an
// exponent where %g gives one; 4 is the four mixed.
enum NumberShapeArg { kIntegers, kAmounts, kFifteenDigits, kSeventeenDigits, kMixed, kShapeCount };

// The shape also moves the seed, so the shapes do not share one sequence of random numbers. An
// argument of kMixed takes the four shapes in turn, 256 texts of each.
std::vector<std::string> numberTexts(int shape) {
    std::mt19937_64 rng(9 + static_cast<unsigned>(shape));
    std::vector<std::string> texts;
    char buf[64];
    for (int i = 0; i < 1024; ++i) {
        int s = shape == kMixed ? i % 4 : shape;
        // The shift leaves 53 bits, which a double holds exactly, and ldexp scales them by a power
        // of two from -90 to -11. Values thus stay below 2^42, about 4.4e12. It is drawn for the
        // integer and amount shapes as well, although they print other numbers.
        double d = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 80) - 90);
        switch (s) {
            case kIntegers:
                std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(rng() % 1000000));
                break;
            case kAmounts:
                std::snprintf(buf, sizeof buf, "%s%llu.%02llu", rng() % 2 ? "-" : "",
                              static_cast<unsigned long long>(rng() % 100000),
                              static_cast<unsigned long long>(rng() % 100));
                break;
            case kFifteenDigits:
                std::snprintf(buf, sizeof buf, "%.15g", d);
                break;
            default:
                // Seventeen significant digits are enough for any double to read back exactly. As
                // the values stay below 4.4e12, %g writes an exponent just for those under 0.0001.
                std::snprintf(buf, sizeof buf, "%.17g", d);
                break;
        }
        texts.push_back(buf);
    }
    return texts;
}

// Built on the first call and kept for the whole program. The benchmarks call this while passing
// arguments, before the timed loop starts, so making the texts is not measured.
const std::vector<std::string> &dates() {
    static const std::vector<std::string> texts = dateTexts();
    return texts;
}
const std::vector<std::string> &timestamps() {
    static const std::vector<std::string> texts = timestampTexts();
    return texts;
}
const std::vector<std::string> &numbers(int shape) {
    // The first call builds the sets for all shapes. The order must follow the enum, since shape
    // is used directly as the index and has to lie between 0 and 4.
    static const std::vector<std::string> texts[kShapeCount] = {
        numberTexts(0), numberTexts(1), numberTexts(2), numberTexts(3), numberTexts(4)};
    return texts[shape];
}

// Runs read over every text once per iteration; reports time per text.
template <typename Read>
void overTexts(benchmark::State &state, const std::vector<std::string> &texts, Read read) {
    // The reader judges its own result and returns false on a wrong one. Checking happens inside
    // the timed loop, so read should keep it cheap; the first failure ends the run at once and
    // names the text.
    for (auto _ : state)
        for (const std::string &text : texts)
            if (!read(text.c_str(), text.size())) {
                state.SkipWithError(("wrong result for " + text).c_str());
                return;
            }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * texts.size()));
}

// ---- Dates and timestamps ---------------------------------------------------------

void BM_ScanDate(benchmark::State &state) {
    overTexts(state, dates(), [](const char *text, size_t) {
        DateRecord d;
        bool ok = zlv::scanDate(text, &d, nullptr) == ST_OK;
        benchmark::DoNotOptimize(d);
        // No generated year is below 1900, so a smaller one means the text was misread. The status
        // is tested first, so d is looked at after a success.
        return ok && d.year >= 1900;
    });
}

void BM_SscanfDate(benchmark::State &state) {
    overTexts(state, dates(), [](const char *text, size_t) {
        int y, m, d;
        // sscanf returns the number of fields it stored, and a result below 3 means that part of
        // the date was not matched.
        bool ok = std::sscanf(text, "%4d-%2d-%2d", &y, &m, &d) == 3;
        benchmark::DoNotOptimize(d);
        return ok && y >= 1900;
    });
}

void BM_ScanTimestamp(benchmark::State &state) {
    overTexts(state, timestamps(), [](const char *text, size_t) {
        DateRecord d;
        TimeRecord t;
        // Date and time go to separate records, and one status covers both.
        bool ok = zlv::scanTimestamp(text, &d, &t) == ST_OK;
        benchmark::DoNotOptimize(t);
        return ok && d.year >= 1900;
    });
}

void BM_SscanfTimestamp(benchmark::State &state) {
    overTexts(state, timestamps(), [](const char *text, size_t) {
        int y, mo, d, h, mi, s, f;
        // The fraction is read as a whole number, so .007 gives 7. %d reads decimal whatever the
        // leading zeros.
        bool ok = std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d.%d", &y, &mo, &d, &h, &mi, &s, &f) == 7;
        benchmark::DoNotOptimize(f);
        return ok && y >= 1900;
    });
}

// ---- Number text to double ----------------------------------------------------------
// Each reader's value is checked against strtod's, computed once beforehand.

std::vector<double> strtodValues(int shape) {
    std::vector<double> v;
    for (const std::string &text : numbers(shape)) v.push_back(std::strtod(text.c_str(), nullptr));
    return v;
}

const std::vector<double> &expectedNumbers(int shape) {
    // Filled from the texts on the first call, which overNumbers makes before its timed loop, so
    // strtod's work here is not charged to the reader under test.
    static const std::vector<double> values[kShapeCount] = {strtodValues(0), strtodValues(1), strtodValues(2),
                                                            strtodValues(3), strtodValues(4)};
    return values[shape];
}

template <typename Read>
void overNumbers(benchmark::State &state, Read read) {
    // The benchmark argument is the shape, and it picks both the texts and the values expected for
    // them, matched by index.
    int shape = static_cast<int>(state.range(0));
    const std::vector<std::string> &texts = numbers(shape);
    const std::vector<double> &expected = expectedNumbers(shape);
    for (auto _ : state)
        for (size_t i = 0; i < texts.size(); ++i) {
            double value;
            // A failed read ends the test before value is looked at, so a reader may leave it
            // unset. The comparison is exact: a result one unit off in the last place counts as
            // wrong.
            if (!read(texts[i], value) || value != expected[i]) {
                state.SkipWithError(("wrong result for " + texts[i]).c_str());
                return;
            }
            benchmark::DoNotOptimize(value);
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * texts.size()));
}

void BM_ScanNumberAscToDouble(benchmark::State &state) {
    overNumbers(state, [](const std::string &text, double &value) {
        uint16_t intDigits, fracDigits;
        // The text is walked twice, first for the grammar and then for the value. A refused text
        // returns before the conversion.
        if (zlv::scanNumber(text.c_str(), nullptr, &intDigits, &fracDigits, nullptr) != ST_OK) return false;
        value = sb_ascToDouble(text.c_str());
        return true;
    });
}

// The same in one call, as the text conversions to floating point can ask.
void BM_ScanNumberValue(benchmark::State &state) {
    overNumbers(state, [](const std::string &text, double &value) {
        uint16_t intDigits, fracDigits;
        return zlv::scanNumberValue(text.c_str(), nullptr, &intDigits, &fracDigits, nullptr, &value) == ST_OK;
    });
}

// The grammar check alone, for seeing where the time goes.
void BM_ScanNumber(benchmark::State &state) {
    // This goes through overTexts because the check yields a status and digit counts but no double
    // to compare.
    overTexts(state, numbers(static_cast<int>(state.range(0))), [](const char *text, size_t) {
        uint16_t intDigits, fracDigits;
        bool ok = zlv::scanNumber(text, nullptr, &intDigits, &fracDigits, nullptr) == ST_OK;
        benchmark::DoNotOptimize(fracDigits);
        return ok;
    });
}

void BM_AscToDouble(benchmark::State &state) {
    overNumbers(state, [](const std::string &text, double &value) {
        // The call gives no status, so the reader reports success and leaves the verdict to the
        // comparison with strtod's value.
        value = sb_ascToDouble(text.c_str());
        return true;
    });
}

void BM_Strtod(benchmark::State &state) {
    overNumbers(state, [](const std::string &text, double &value) {
        char *end;
        value = std::strtod(text.c_str(), &end);
        // strtod stops at the first character it can't use, so end must have reached the
        // terminator for the whole text to count as read.
        return *end == 0;
    });
}

void BM_FromChars(benchmark::State &state) {
    overNumbers(state, [](const std::string &text, double &value) {
        // from_chars works on a range and not up to a terminator. Both tests are needed: ec
        // reports a failure, and ptr shows whether characters were left over.
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        return ec == std::errc{} && ptr == text.data() + text.size();
    });
}

BENCHMARK(BM_ScanDate);
BENCHMARK(BM_SscanfDate);
BENCHMARK(BM_ScanTimestamp);
BENCHMARK(BM_SscanfTimestamp);
// DenseRange includes both ends, so this makes five runs, for shapes 0 to 4. A new shape must be
// added to the enum and to both arrays before the range grows.
BENCHMARK(BM_ScanNumberAscToDouble)->DenseRange(0, kMixed);
BENCHMARK(BM_ScanNumberValue)->DenseRange(0, kMixed);
BENCHMARK(BM_ScanNumber)->DenseRange(0, kMixed);
BENCHMARK(BM_AscToDouble)->DenseRange(0, kMixed);
BENCHMARK(BM_Strtod)->DenseRange(0, kMixed);
BENCHMARK(BM_FromChars)->DenseRange(0, kMixed);

}  // namespace
