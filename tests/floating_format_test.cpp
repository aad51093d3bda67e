// SPDX-License-Identifier: MIT
// formatReal and formatDouble against glibc's printf ("%.7G" of the value
// widened to double, "%.15G"), with the exponent brought to three digits (a
// real's to two) and the fit rules applied to printf's text by the oracle
// below, written apart from the formatter. Every comparison covers the
// bytes written (behind guard bytes), the status and the reported length.
//
// ZLV_NUMBER_SWEEP=N multiplies the random rounds by N; ZLV_NUMBER_ALL_REALS=1
// compares every real.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "convert/number_format.h"
#include "support/c_library.h"
#include "support/scan_sweeps.h"

namespace {

enum class Kind { Real, Double };

// ---- The oracle -------------------------------------------------------------

// The loops below run a million times in the sanitizer build too, so they
// keep to fixed arrays.
struct Text {
    char chars[48];
    uint32_t len;
};

Text printfText(double value, Kind kind) {
    Text t;
    int n = std::isnan(value)
                ? std::snprintf(t.chars, sizeof t.chars, "%s", testutil::nanText(value).c_str())
                : std::snprintf(t.chars, sizeof t.chars, kind == Kind::Real ? "%.7G" : "%.15G", value);
    t.len = static_cast<uint32_t>(n);
    if (const char *e = static_cast<const char *>(std::memchr(t.chars, 'E', t.len))) {
        // printf writes at least two exponent digits: three for a double,
        // and a real drops the first of three.
        char *digits = t.chars + (e - t.chars) + 2;
        uint32_t count = static_cast<uint32_t>(t.chars + t.len - digits);
        uint32_t want = kind == Kind::Real ? 2 : 3;
        if (count < 3) {
            std::memmove(digits + (3 - count), digits, count);
            std::memset(digits, '0', 3 - count);
            t.len += 3 - count;
            count = 3;
        }
        if (want == 2) {
            std::memmove(digits, digits + 1, count - 1);
            --t.len;
        }
        t.chars[t.len] = 0;
    }
    return t;
}

// The status the fit rules give for the text in n bytes.
int32_t expectedStatus(const Text &t, uint32_t n) {
    if (std::memchr(t.chars, 'E', t.len)) return t.len >= n ? ST_RIGHT_TRUNC : ST_OK;
    const char *point = static_cast<const char *>(std::memchr(t.chars, '.', t.len));
    uint32_t whole = point ? static_cast<uint32_t>(point - t.chars) : t.len;
    return whole >= n ? ST_RIGHT_TRUNC : t.len >= n ? ST_TRUNCATED : ST_OK;
}

// ---- Running the formatter ----------------------------------------------------

constexpr size_t kGuard = 16;
constexpr unsigned char kFill = 0xEE, kGuardByte = 0xA5;

// Compares one value, whose oracle text is given, at one capacity: the
// status, the length, and every byte of the destination and its guard (the
// text, cut to n - 1 characters, its terminator, and the rest untouched).
// Returns false, after reporting, on a difference.
bool agrees(double value, Kind kind, const Text &text, uint32_t n) {
    unsigned char buffer[64 + kGuard];
    std::memset(buffer, kFill, n);
    std::memset(buffer + n, kGuardByte, kGuard);
    uint32_t len = 0xDEAD;
    char *dst = reinterpret_cast<char *>(buffer);
    int32_t status = kind == Kind::Real ? zlv::formatReal(static_cast<float>(value), dst, n, &len)
                                        : zlv::formatDouble(value, dst, n, &len);
    int32_t wantStatus = expectedStatus(text, n);
    uint32_t copied = n == 0 ? 0 : std::min(text.len, n - 1);
    bool bytesRight = true;
    for (uint32_t i = 0; i < n + kGuard; ++i) {
        unsigned char want = i < copied             ? static_cast<unsigned char>(text.chars[i])
                             : i == copied && n > 0 ? 0
                             : i < n                ? kFill
                                                    : kGuardByte;
        bytesRight &= buffer[i] == want;
    }
    if (bytesRight && status == wantStatus && len == text.len) return true;
    char bits[64];
    std::snprintf(bits, sizeof bits, "%a", value);
    std::string stored(dst, std::find(buffer, buffer + n, 0) - buffer);
    ADD_FAILURE() << (kind == Kind::Real ? "real " : "double ") << bits << " (" << text.chars
                  << ") at capacity " << n << ": stored \"" << stored << "\" status " << status << " len "
                  << len << (bytesRight ? "" : " WRONG BYTES") << "; want \""
                  << std::string(text.chars, copied) << "\" status " << wantStatus << " len " << text.len;
    return false;
}

// At each of the given capacities.
bool agrees(double value, Kind kind, std::initializer_list<uint32_t> capacities) {
    Text text = printfText(value, kind);
    for (uint32_t n : capacities)
        if (!agrees(value, kind, text, n)) return false;
    return true;
}

// At every capacity from 0 to one past the text's length.
bool agreesAtEveryCapacity(double value, Kind kind) {
    Text text = printfText(value, kind);
    for (uint32_t n = 0; n <= text.len + 1; ++n)
        if (!agrees(value, kind, text, n)) return false;
    return true;
}

long sweepFactor() {
    const char *env = std::getenv("ZLV_NUMBER_SWEEP");
    long factor = env ? std::atol(env) : 1;
    return factor > 0 ? factor : 1;
}

// ---- Chosen values ------------------------------------------------------------

// Values where rounding, notation or the exponent change, and every power
// of ten with its neighbours.
std::vector<double> chosenDoubles() {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> v = {0.0, -0.0, inf, -inf, std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::quiet_NaN(), DBL_MAX, -DBL_MAX, DBL_MIN,
                             DBL_TRUE_MIN, -DBL_TRUE_MIN, std::nextafter(DBL_MIN, 0.0), 1.0, -1.5, 123.456,
                             12345.6, 1e20, 1e-5, 1e-4, 0x1p53, 0x1p53 + 2, 0x1p63,
                             // Ties at the fifteenth digit: to even.
                             1000000000000005.0, 1000000000000015.0, 123456789012345.5, 123456789012344.5,
                             999999999999999.5, 99999999999999.95, 9.999999999999995e-5, 999999999999999.4,
                             // ... and below 1, where the first digit kept is not the first after the point.
                             6555.0 / 65536,
                             // Where fixed notation ends.
                             99999999999999.9, 999999999999999.0, 1e15, 0.0001, 0.000099999999999999995};
    for (int k = -325; k <= 309; ++k) {
        double p = testutil::cStrtod(("1e" + std::to_string(k)).c_str());
        for (double x :
             {p, std::nextafter(p, 0.0), std::nextafter(p, inf), 5 * p, 9.5 * p, 9.99999999999999 * p})
            v.push_back(x);
    }
    return v;
}

std::vector<float> chosenReals() {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> v = {0.0f, -0.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN(), FLT_MAX,
                            -FLT_MAX, FLT_MIN, FLT_TRUE_MIN, std::nextafter(FLT_MIN, 0.0f), 1e20f,
                            12345678.0f, 1234567.0f, 9999999.0f, 99999995.0f, 0.0001f, 0.00001f, 16777216.0f,
                            // Ties at the seventh digit: to even.
                            1234567.5f, 1234568.5f, 2097152.5f, 0.1f, 0.3f,
                            // ... and below 1.
                            27.0f / 256};
    for (int k = -46; k <= 39; ++k) {
        float p = std::strtof(("1e" + std::to_string(k)).c_str(), nullptr);
        for (float x : {p, std::nextafter(p, 0.0f), std::nextafter(p, inf), 5 * p, 9.5f * p}) v.push_back(x);
    }
    return v;
}

TEST(FloatingFormat, ChosenDoublesAtEveryCapacity) {
    for (double x : chosenDoubles())
        for (double value : {x, -x})
            if (!agreesAtEveryCapacity(value, Kind::Double)) return;
}

TEST(FloatingFormat, ChosenRealsAtEveryCapacity) {
    for (float x : chosenReals())
        for (float value : {x, -x})
            if (!agreesAtEveryCapacity(value, Kind::Real)) return;
}

// Every double between two adjacent 15-digit decimals that straddle a
// tie, in steps of one unit in the last place: the rounding flips exactly
// where printf's does.
TEST(FloatingFormat, NeighboursOfTies) {
    for (const char *tie : {"1.000000000000005", "123456789012345.5", "9.999999999999995e300",
                            "2.225073858507205e-308", "4.940656458412465e-323", "5.000000000000005e-5"}) {
        double x = testutil::cStrtod(tie);
        for (int i = 0; i < 20; ++i) x = std::nextafter(x, 0.0);
        for (int i = 0; i < 40; ++i, x = std::nextafter(x, HUGE_VAL))
            if (!agrees(x, Kind::Double, {64})) return;
    }
    for (const char *tie : {"1.0000005", "1234567.5", "3.4028235e38", "1.1754945e-38", "1.0000005e-10"}) {
        float x = std::strtof(tie, nullptr);
        for (int i = 0; i < 20; ++i) x = std::nextafter(x, 0.0f);
        for (int i = 0; i < 40; ++i, x = std::nextafter(x, HUGE_VALF))
            if (!agrees(x, Kind::Real, {64})) return;
    }
}

// Values whose decimal form ends exactly one half past the last digit kept
// (P + 1 significant digits, the last a 5: an integer part and an odd
// number of halves, quarters, eighths or sixteenths), which only an exact
// rounding settles, and their neighbours; to even, as printf rounds them.
TEST(FloatingFormat, ExactTiesGoToEven) {
    std::mt19937_64 rng(0x7E5);
    for (int i = 0; i < 20000; ++i) {
        const bool real = i % 2;
        const int kept = real ? 7 : 15;
        const int sixteenths = static_cast<int>(rng() % 5);  // the tie's place: 1, 1/2, ... 1/16
        const int fractionDigits = sixteenths;               // 1/2^n has n decimal places
        const int wholeDigits = kept + 1 - fractionDigits;
        double whole = static_cast<double>(1 + rng() % 9);
        for (int d = 1; d < wholeDigits; ++d) whole = whole * 10 + static_cast<double>(rng() % 10);
        double value;
        if (sixteenths == 0) {
            value = whole - std::fmod(whole, 10.0) + 5;  // an integer ending in 5
        } else {
            const double unit = std::ldexp(1.0, -sixteenths);
            value = whole + unit * static_cast<double>(2 * (rng() % (uint64_t{1} << (sixteenths - 1))) + 1);
        }
        if (real && static_cast<double>(static_cast<float>(value)) != value) continue;  // not a real
        if (!real && value >= 0x1p53) continue;
        const Kind kind = real ? Kind::Real : Kind::Double;
        const double below =
            real ? std::nextafter(static_cast<float>(value), 0.0f) : std::nextafter(value, 0.0);
        const double above =
            real ? std::nextafter(static_cast<float>(value), HUGE_VALF) : std::nextafter(value, HUGE_VAL);
        for (double x : {value, below, above, -value})
            if (!agrees(x, kind, {64})) return;
    }
}

// The exact rounding alone, at every precision from 1 to 17 and every
// magnitude (subnormals to the largest doubles, from random bits, so that
// the digit after the last kept is a 5 in one case of ten and what lies
// below it decides), against printf's digits ("%.*e").
TEST(FloatingFormat, ExactRoundingMatchesPrintfAtEveryPrecision) {
    std::mt19937_64 rng(0xE8AC7);
    long mismatches = 0;
    auto check = [&mismatches](double x, int precision) {
        const std::string text = testutil::cFormat("%.*e", precision - 1, x);
        uint64_t digits = 0;
        size_t at = 0;
        for (; text[at] != 'e'; ++at)
            if (text[at] != '.') digits = digits * 10 + static_cast<uint64_t>(text[at] - '0');
        const int exp10 = std::atoi(text.c_str() + at + 1);
        const zlv::Rounded r = zlv::roundExactly(x, precision);
        if ((r.digits != digits || r.exp10 != exp10) && ++mismatches <= 10)
            ADD_FAILURE() << std::hexfloat << x << " to " << precision << " digits: " << r.digits << "e"
                          << r.exp10 << ", printf " << text;
    };
    for (double x : {DBL_TRUE_MIN, 2 * DBL_TRUE_MIN, DBL_MIN, std::nextafter(DBL_MIN, 0.0), DBL_MAX, 1.0, 0.5,
                     9.5, 0.95, 999999999999999.5, 12345678901234550.0})
        for (int precision = 1; precision <= 17; ++precision) check(x, precision);
    for (long i = 0, draws = testutil::sweepDraws(100000); i < draws; ++i) {
        const uint64_t bits = rng() >> 1;
        double x;
        std::memcpy(&x, &bits, sizeof x);
        if (!std::isfinite(x) || x == 0) continue;
        for (int precision : {7, 15, 1 + static_cast<int>(rng() % 17)}) check(x, precision);
    }
    EXPECT_EQ(mismatches, 0);
}

// ---- Random values ------------------------------------------------------------

// Decimal text with 1 to 20 significant digits and an exponent anywhere in
// the type's range, often ending in 5 so that many values lie next to a
// rounding tie.
const char *randomDecimal(std::mt19937_64 &rng, int minExp, int maxExp, char (&text)[40]) {
    char *p = text;
    int digits = 1 + static_cast<int>(rng() % 20);
    for (int i = 0; i < digits; ++i) {
        if (i == 1) *p++ = '.';
        *p++ = static_cast<char>('0' + rng() % 10);
    }
    if (rng() % 3 == 0) p[-1] = '5';
    int exponent = minExp + static_cast<int>(rng() % static_cast<uint64_t>(maxExp - minExp + 1));
    std::snprintf(p, static_cast<size_t>(text + sizeof text - p), "e%d", exponent);
    return text;
}

constexpr long kRandomRounds = 250000;

// Per round, one value from random bits and one from random decimal text,
// each at a random capacity up to one past the longest text and at a
// capacity that holds any text.
template <typename F, typename Bits>
void compareRandomValues(uint64_t seed, Kind kind, int minExp, int maxExp, uint32_t longest) {
    std::mt19937_64 rng(seed);
    long rounds = testutil::sweepDraws(kRandomRounds * sweepFactor());
    for (long i = 0; i < rounds; ++i) {
        Bits bits = static_cast<Bits>(rng());
        F fromBits;
        std::memcpy(&fromBits, &bits, sizeof bits);
        char text[40];
        randomDecimal(rng, minExp, maxExp, text);
        F fromText;
        if constexpr (sizeof(F) == 4)
            fromText = std::strtof(text, nullptr);
        else
            fromText = testutil::cStrtod(text);
        if (rng() & 1) fromText = -fromText;
        for (F value : {fromBits, fromText}) {
            uint32_t n = static_cast<uint32_t>(rng() % (longest + 2));
            if (!agrees(value, kind, {n, longest + 1})) return;
        }
    }
}

TEST(FloatingFormat, RandomDoublesMatchPrintf) {
    compareRandomValues<double, uint64_t>(20240307, Kind::Double, -330, 310, zlv::kMaxDoubleText);
}

TEST(FloatingFormat, RandomRealsMatchPrintf) {
    compareRandomValues<float, uint32_t>(19700101, Kind::Real, -47, 40, zlv::kMaxRealText);
}

// Every one of the 2^32 reals, when ZLV_NUMBER_ALL_REALS is set (half an
// hour or so in a release build).
TEST(FloatingFormat, EveryRealMatchesPrintf) {
    if (!std::getenv("ZLV_NUMBER_ALL_REALS")) GTEST_SKIP() << "set ZLV_NUMBER_ALL_REALS=1 to run";
    for (uint64_t bits = 0; bits < (uint64_t{1} << 32); ++bits) {
        uint32_t pattern = static_cast<uint32_t>(bits);
        float value;
        std::memcpy(&value, &pattern, sizeof value);
        if (!agrees(value, Kind::Real, {zlv::kMaxRealText + 1})) return;
    }
}

// A null length pointer is allowed.
TEST(FloatingFormat, LengthPointerMayBeNull) {
    char text[8];
    EXPECT_EQ(zlv::formatDouble(123.456, text, sizeof text, nullptr), ST_OK);
    EXPECT_STREQ(text, "123.456");
    EXPECT_EQ(zlv::formatReal(1e20f, text, 5, nullptr), ST_RIGHT_TRUNC);
    EXPECT_STREQ(text, "1E+2");
}

}  // namespace
