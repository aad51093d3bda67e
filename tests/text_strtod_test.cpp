// SPDX-License-Identifier: MIT
// Text to double and to real through sb_zsqlConvert, against strtod in the C
// locale: a million generated number texts with a fixed seed, and the public
// corpus of hard number texts where it is present.
#include <gtest/gtest.h>

#include <locale.h>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include "support/buffers.h"
#include "support/c_library.h"
#include "support/scan_sweeps.h"

namespace {

// strtod of the C locale, whatever locale the process is in.
using testutil::cStrtod;

// What a number text written to the grammar says of itself: its digits and
// its exponent as written.
struct Written {
    uint64_t digits = 0;
    int64_t exponent = 0;
};

Written measure(const std::string &text) {
    Written w;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    for (; i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'); ++i)
        if (text[i] != '.') ++w.digits;
    if (i < text.size()) {  // e or E
        ++i;
        bool negative = text[i] == '-';
        if (text[i] == '+' || text[i] == '-') ++i;
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
            if (w.exponent < 1000000) w.exponent = w.exponent * 10 + (text[i] - '0');
        if (negative) w.exponent = -w.exponent;
    }
    return w;
}

class NumberTexts {
public:
    explicit NumberTexts(uint64_t seed) : rng_(seed) {}

    std::string next() {
        std::string text;
        if (one(50)) text += pick(" \t\n", 1 + rng_() % 3);
        if (one(5)) text += one(3) ? "+" : "-";
        switch (rng_() % 10) {
            case 0:
            case 1:
            case 2:
                text += printed(randomDouble(), "%.*e", 1 + rng_() % 17);
                break;
            case 3:
                text += printed(randomDouble(), "%.*g", 1 + rng_() % 17);
                break;
            case 4:
            case 5:
                text += digits() + exponent();
                break;
            case 6:
                text += floatText();
                break;
            case 7:
                text += midpointText();
                break;
            case 8:
                text += longText();
                break;
            default:
                text += edgeText();
                break;
        }
        return text;
    }

private:
    bool one(unsigned in) { return rng_() % in == 0; }
    std::string pick(const char *chars, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i) out += chars[rng_() % std::strlen(chars)];
        return out;
    }
    std::string digitRun(size_t n) { return pick("0123456789", n); }

    double randomDouble() {
        for (;;) {
            uint64_t bits = rng_() & ~(uint64_t{1} << 63);
            double d;
            std::memcpy(&d, &bits, sizeof d);
            if (std::isfinite(d)) return d;
        }
    }

    template <typename... Args>
    static std::string printed(const char *format, Args... args) {
        char buffer[1200];
        std::snprintf(buffer, sizeof buffer, format, args...);
        return buffer;
    }
    static std::string printed(double value, const char *format, unsigned precision) {
        return printed(format, static_cast<int>(precision), value);
    }

    // Digits before and after an optional point, leading zeros at times.
    std::string digits() {
        std::string out = one(4) ? std::string(rng_() % 5, '0') : "";
        out += digitRun(rng_() % 25);
        if (one(2)) {
            out += '.';
            out += digitRun(rng_() % 25);
        }
        if (out.find_first_of("0123456789") == std::string::npos) out += digitRun(1);
        return out;
    }

    // An exponent, in either case, with an optional sign and leading zeros.
    std::string exponent() {
        if (one(3)) return "";
        std::string out = one(2) ? "e" : "E";
        if (one(3)) out += one(2) ? "+" : "-";
        if (one(10)) out += std::string(1 + rng_() % 2, '0');
        int magnitude = static_cast<int>(one(3) ? rng_() % 330 : rng_() % 40);
        return out + std::to_string(magnitude);
    }

    // Singles printed short, and the exact midpoints between two singles,
    // where rounding to single must break a tie.
    std::string floatText() {
        for (;;) {
            uint32_t bits = static_cast<uint32_t>(rng_()) & 0x7FFFFFFF;
            float f;
            std::memcpy(&f, &bits, sizeof f);
            if (!std::isfinite(f)) continue;
            if (one(2)) return printed(static_cast<double>(f), "%.*g", 6 + rng_() % 4);
            double mid = (static_cast<double>(f) + std::nextafter(f, INFINITY)) / 2;
            if (!std::isfinite(mid)) continue;
            return printed("%.60g", mid);
        }
    }

    // Texts next to the midpoint between two doubles: printed with many
    // digits from a wider type, or exactly.
    std::string midpointText() {
        for (;;) {
            double d = randomDouble();
            double up = std::nextafter(d, INFINITY);
            if (!std::isfinite(up)) continue;
            long double mid = (static_cast<long double>(d) + up) / 2;
            if (one(100)) return printed("%.800Lg", mid);
            return printed("%.*Le", static_cast<int>(17 + rng_() % 24), mid);
        }
    }

    // Hundreds of digits with a point somewhere, and an exponent.
    std::string longText() {
        std::string digits = digitRun(50 + rng_() % 400);
        size_t point = rng_() % digits.size();
        return digits.substr(0, point) + "." + digits.substr(point) + "e" +
               std::to_string(static_cast<int>(rng_() % 600) - 300);
    }

    // Near the edges of the exponent windows and of the ranges.
    std::string edgeText() {
        static const int kExponents[] = {-308, -307, -306, -39, -38, -37, -36, 36,
                                         37,   38,   39,   306, 307, 308, 309};
        int e = kExponents[rng_() % (sizeof kExponents / sizeof kExponents[0])];
        std::string mantissa = one(2) ? digitRun(1) : digitRun(1) + "." + digitRun(1 + rng_() % 18);
        return mantissa + "e" + std::to_string(e);
    }

    std::mt19937_64 rng_;
};

struct Outcome {
    int32_t status;
    uint64_t bits;
};

Outcome convert(const std::string &text, int32_t target) {
    ValueRecord src = testutil::textRecord(text);
    ValueRecord dst{};
    int32_t status = sb_zsqlConvert(&dst, &src, target, 8, DATEFMT_YMD, '-', nullptr);
    uint64_t bits = 0;
    std::memcpy(&bits, dst.data, target == TYPE_REAL ? 4 : 8);
    return {status, bits};
}

template <typename T>
uint64_t bitsOf(T value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof value);
    return bits;
}

// The expected outcome of a text to the grammar: the exponent windows as
// written, then the value from strtod, an infinity being out of range, and
// the digits the target keeps.
Outcome expected(const std::string &text, int32_t target) {
    Written w = measure(text);
    if (w.exponent < -307 || w.exponent > 308) return {ST_RANGE, 0};
    double value = cStrtod(text.c_str());
    if (target == TYPE_REAL) {
        if (w.exponent < -37 || w.exponent > 38) return {ST_RANGE, 0};
        float single = static_cast<float>(value);
        if (std::isinf(single)) return {ST_RANGE, 0};
        return {w.digits > 6 ? ST_TRUNCATED : ST_OK, bitsOf(single)};
    }
    if (std::isinf(value)) return {ST_RANGE, 0};
    return {w.digits > 15 ? ST_TRUNCATED : ST_OK, bitsOf(value)};
}

TEST(TextStrtod, MillionGeneratedTexts) {
    NumberTexts texts(0x5EED2024);
    long mismatches = 0, successes = 0, truncations = 0;
    const long draws = testutil::sweepDraws(1000000);
    for (long i = 0; i < draws; ++i) {
        std::string text = texts.next();
        for (int32_t target : {TYPE_DOUBLE, TYPE_REAL}) {
            Outcome want = expected(text, target);
            Outcome got = convert(text, target);
            bool success = want.status == ST_OK || want.status == ST_TRUNCATED;
            successes += success;
            truncations += want.status == ST_TRUNCATED;
            if (got.status != want.status || (success && got.bits != want.bits)) {
                if (++mismatches <= 10)
                    ADD_FAILURE() << "\"" << text << "\" to type " << target << ": status " << got.status
                                  << " bits " << std::hex << got.bits << ", expected status " << std::dec
                                  << want.status << " bits " << std::hex << want.bits;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The generator reaches every outcome in good number.
    EXPECT_GT(successes, draws);
    EXPECT_GT(truncations, draws * 3 / 10);
}

// Each line: f16 bits, f32 bits, f64 bits, text. Texts outside the number
// grammar or its exponent window are refused; every text converted must
// carry the corpus's double bits, and a real must be that double rounded.
TEST(TextStrtod, HardCorpus) {
    if (std::string(ZLV_NUMBER_CORPUS).empty())
        GTEST_SKIP() << "no number corpus (configure with -DZLV_NUMBER_CORPUS=<folder>)";
    std::string folder = std::string(ZLV_NUMBER_CORPUS) + "/";
    const char *files[] = {"exhaustive-float16.txt", "freetype-2-7.txt",    "google-wuffs.txt",
                           "lemire-fast-float.txt",  "more-test-cases.txt", "tencent-rapidjson.txt"};
    long lines = 0, converted = 0, mismatches = 0;
    for (const char *name : files) {
        std::ifstream in(folder + name);
        if (!in) continue;
        std::string line;
        while (std::getline(in, line)) {
            if (line.size() < 32) continue;
            ++lines;
            std::string text = line.substr(31);
            uint64_t f64 = std::stoull(line.substr(14, 16), nullptr, 16);
            double value;
            std::memcpy(&value, &f64, sizeof value);
            Outcome asDouble = convert(text, TYPE_DOUBLE);
            if (asDouble.status == ST_OK || asDouble.status == ST_TRUNCATED) {
                ++converted;
                if (asDouble.bits != f64 && ++mismatches <= 10)
                    ADD_FAILURE() << "\"" << text << "\" gave " << std::hex << asDouble.bits;
            } else if (asDouble.status == ST_RANGE && std::isfinite(value) &&
                       measure(text).exponent >= -307 && measure(text).exponent <= 308 &&
                       text.find_first_not_of("0123456789.eE+-") == std::string::npos) {
                if (++mismatches <= 10) ADD_FAILURE() << "\"" << text << "\" refused as out of range";
            }
            Outcome asReal = convert(text, TYPE_REAL);
            if ((asReal.status == ST_OK || asReal.status == ST_TRUNCATED) &&
                asReal.bits != bitsOf(static_cast<float>(value)) && ++mismatches <= 10)
                ADD_FAILURE() << "\"" << text << "\" as real gave " << std::hex << asReal.bits;
        }
    }
    ASSERT_GT(lines, 0) << "the number corpus at " << folder << " has none of its files";
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(converted, lines / 2);
}

}  // namespace
