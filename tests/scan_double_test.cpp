// SPDX-License-Identifier: MIT
// Text to double: the four words, the C library's strtod in the C locale as
// the oracle on a million generated texts and on a public corpus of hard
// cases, a process locale whose decimal point is a comma, and the wide form.
#include <gtest/gtest.h>

#include <dirent.h>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "reference/reference_walks.h"
#include "scan/number_text.h"
#include "scan/scan.h"
#include "support/buffers.h"
#include "support/c_library.h"
#include "support/guard_pages.h"
#include "support/scan_sweeps.h"
#include "support/test_platform.h"

namespace {

uint64_t bits(double value) {
    uint64_t b;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

constexpr uint64_t kNanBits = 0x7FFFFFFFFFFFFFFF;
constexpr uint64_t kPlusInfBits = 0x7FF0000000000000;
constexpr uint64_t kMinusInfBits = 0xFFF0000000000000;

// The oracle: strtod with the process in the C locale (no test leaves it
// elsewhere).
double oracle(const char *text) { return testutil::cStrtod(text); }

TEST(AscToDouble, Words) {
    struct Case {
        const char *text;
        uint64_t bits;
    } cases[] = {
        {"nan", kNanBits},       {"NaN", kNanBits},       {"NAN", kNanBits},       {"+inf", kPlusInfBits},
        {"+INF", kPlusInfBits},  {"inf", kPlusInfBits},   {"Inf", kPlusInfBits},   {"INF", kPlusInfBits},
        {"-inf", kMinusInfBits}, {"-INF", kMinusInfBits}, {"-iNf", kMinusInfBits},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(bits(sb_ascToDouble(c.text)), c.bits) << c.text;
        EXPECT_EQ(bits(sb_wcsToDouble(testutil::widen(c.text).c_str())), c.bits) << c.text;
    }
}

// Texts around the words and the other spellings strtod knows: each must
// read as strtod reads it in the C locale (so " nan" is strtod's NaN, with
// strtod's payload, and "infinity" is read by strtod, not as a word).
TEST(AscToDouble, OtherTextsReadAsStrtodReadsThem) {
    const char *texts[] = {
        "1.5",
        "abc",
        "",
        " ",
        "-",
        "+",
        ".",
        "..5",
        ".e5",
        "+e5",
        "1e",
        "1e+",
        "1e-",
        "5.",
        ".5",
        " nan",
        "nan ",
        "nanx",
        "-nan",
        "+nan",
        "nan(123)",
        "NAN(0x7ff)",
        "nan()",
        "infinity",
        "-Infinity",
        "+INFINITY",
        "infinit",
        " inf",
        "inf ",
        "+-inf",
        "--inf",
        "in",
        "i",
        "n",
        "0x10",
        "0x1.8p3",
        "-0X.8P-2",
        "0x",
        "0xg",
        "0x1p",
        "0x1p+-2",
        "0x.65e446p+-224",
        "0X1P-+2",
        "0x1p+",
        "0x1p- 2",
        "0x1.8.8p1",
        "1e+-5",
        "0x1p-1074",
        "0x1.fffffffffffffp1023",
        "0x1p1024",
        "  \t\n\v\f\r42",
        "\v-7.25",
        "1,5",
        "1.5abc",
        "1e5 ",
        "12e-3xyz",
        "+-1",
        "--1",
        "-+1",
        "- 1",
        "1e400",
        "-1e400",
        "1e-400",
        "-1e-400",
        "4.9e-324",
        "2.4703282292062327e-324",
        "2.4703282292062328e-324",
        "1.7976931348623157e308",
        "1.7976931348623159e308",
        "2.2250738585072011e-308",
        "2.2250738585072012e-308",
        "-0",
        "-0.0e5",
        "0e999999",
        "100e308",
        "1e99999999999999999999",  // exponents beyond any double, read whole
        "-1e99999999999999999999",
        "1e-99999999999999999999",
        "0e99999999999999999999",
        "9007199254740993",
        "9007199254740992.5",
        "1e23",
        "8.5e-323",
        "0.000000000000000000000000000000000000000000000001e48",
        "1234567890123456789012345678901234567890e-40",
        "-1.23456789012345678",
        // A byte above 0x7F is no white space, short text or long (the
        // bytes 0xA0, 0x85 and 0xFF, in octal).
        "\2401",
        "\24012345678901234567",
        "\20512345678901234567",
        "\377-1.5",
    };
    for (const char *text : texts) {
        double expected = oracle(text);
        EXPECT_TRUE(testutil::sameAsOracle(sb_ascToDouble(text), expected))  // payloads too
            << "\"" << text << "\": " << std::hex << bits(sb_ascToDouble(text)) << " against "
            << bits(expected);
        // Against an unreadable page on either side, narrow and wide (each
        // byte a unit): nothing before the text or after its terminator is
        // read, and the reading is the same.
        const uint64_t read = bits(sb_ascToDouble(text));
        testutil::inEveryPlacement(std::string(text), [&](const char *placed) {
            EXPECT_EQ(bits(sb_ascToDouble(placed)), read) << text;
        });
        testutil::inEveryPlacement(testutil::widen(text), [&](const char16_t *placed) {
            EXPECT_EQ(bits(sb_wcsToDouble(placed)), read) << text;
        });
    }
}

// Texts beyond the doubles too long for the exact readers: whether they
// give an infinity or a zero depends on where their first digit stands and
// on the exponent together (here a thousand places after the point against
// an exponent just large enough to overflow).
TEST(AscToDouble, LongTextsBeyondTheDoublesAsStrtodReadsThem) {
    const std::string zeros(999, '0');
    const std::string texts[] = {"0." + zeros + "1e1310", "-0." + zeros + "1e1310", "0." + zeros + "1e-10",
                                 "1" + zeros + "e-1400", "1" + zeros + "e-600"};
    for (const std::string &text : texts) {
        const double expected = oracle(text.c_str());
        EXPECT_EQ(bits(sb_ascToDouble(text.c_str())), bits(expected)) << text.substr(0, 8) << "...";
    }
}

// Hexadecimal texts where the rounding to 53 bits (fewer for a subnormal)
// turns: ties to even, a digit past the sixteenth that is not zero, a carry
// into the next power of two or out of the doubles, the edges of the
// subnormals, leading zeros against the exponent, and exponents of more
// digits than any double needs. The bits are glibc's strtod's (which reads
// every digit exactly; MinGW-w64's drops the far ones near the smallest
// subnormal), and on glibc the table is held to strtod too.
TEST(AscToDouble, HexadecimalRoundingEdgesGiveGlibcsAnswer) {
    const std::string zeros(3000, '0');
    struct Case {
        std::string text;
        uint64_t bits;
    } cases[] = {
        {"0x1.00000000000008p0", 0x3FF0000000000000},  // a tie: to even, down
        {"0x1.00000000000018p0", 0x3FF0000000000002},  // a tie: to even, up
        {"0x1.000000000000080000000000000001p0", 0x3FF0000000000001},
        {"0x1.00000000000007ffffffffffffffffp0", 0x3FF0000000000000},
        {"0x100000000000008000000000000000000000000000001p-180", 0x3FB0000000000001},
        {"0x123456789abcdef01.8p0", 0x43F23456789ABCDF},
        {"0x.123456789abcdef0123456789p4", 0x3FF23456789ABCDF},
        {"0x1.fffffffffffff8p0", 0x4000000000000000},  // carries to 2
        {"0x1.fffffffffffffp1023", 0x7FEFFFFFFFFFFFFF},
        {"0x1.fffffffffffff7ffffffffp1023", 0x7FEFFFFFFFFFFFFF},
        {"0x1.fffffffffffff8p1023", 0x7FF0000000000000},  // carries out of the doubles
        {"0x1p1023", 0x7FE0000000000000},
        {"0x2p1023", 0x7FF0000000000000},
        {"0x" + std::string(256, 'f'), 0x7FF0000000000000},
        {"0x1p-1022", 0x0010000000000000},
        {"0x1.fffffffffffffp-1023", 0x0010000000000000},  // halfway from the largest subnormal: up, to even
        {"0x1.ffffffffffffe8p-1023", 0x000FFFFFFFFFFFFF},
        {"0x0.fffffffffffff8p-1022", 0x0010000000000000},
        {"0x1p-1074", 0x0000000000000001},
        {"0x1.8p-1074", 0x0000000000000002},  // a tie: to even, two of the smallest
        {"0x1.4p-1074", 0x0000000000000001},
        {"0x1p-1075", 0x0000000000000000},  // half the smallest: to even, zero
        {"0x1.0000000000001p-1075", 0x0000000000000001},
        {"0x1.00000000000000000000000001p-1075", 0x0000000000000001},
        {"0x1p-1076", 0x0000000000000000},
        {"0x3p-1076", 0x0000000000000001},
        {"0x0.0000000000000000000000001p0", 0x39B0000000000000},
        {"0x00000000000000000000000000001p0", 0x3FF0000000000000},
        {"0x0." + zeros + "1p+12004", 0x3FF0000000000000},  // leading zeros that the exponent brings back
        {"0x1" + zeros + "p-12000", 0x3FF0000000000000},
        {"0x1" + zeros + "p-13000", 0x0170000000000000},
        {"0x1p99999999999999999999999", 0x7FF0000000000000},
        {"0x1p-99999999999999999999999", 0x0000000000000000},
        {"0x0p99999999999999999999999", 0x0000000000000000},
        {"-0x0.0p0", 0x8000000000000000},
        {"0x1P+0000000000000000000000001", 0x4000000000000000},
        {"0x1p-0", 0x3FF0000000000000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(bits(sb_ascToDouble(c.text.c_str())), c.bits) << c.text.substr(0, 40);
        if (testutil::kOracleIsGlibc) {
            EXPECT_EQ(bits(oracle(c.text.c_str())), c.bits) << c.text.substr(0, 40) << " (glibc's strtod)";
        }
    }
}

// Decimal texts of 19 digits or fewer with a power of ten of 0 to 22, whose
// value is one multiplication of the digits by an exact power: where
// floating-point arithmetic keeps extra precision (the x87) that
// multiplication rounds twice unless the reading avoids it.
TEST(AscToDouble, ShortMantissasTimesPowersOfTenAsStrtodReadsThem) {
    const char *texts[] = {"4398804129769120e17",   "1852881811434639e19",    "8961343008447278e14",
                           "2064632529903351e14",   " 4398804129769120e17",   "4398804129769120e17x",
                           "0.4398804129769120e33", "4398804129769120.000e17"};
    for (const char *text : texts) EXPECT_EQ(bits(sb_ascToDouble(text)), bits(oracle(text))) << text;
    std::mt19937_64 rng(0x87);
    long mismatches = 0;
    for (long i = 0, draws = testutil::sweepDraws(200000); i < draws; ++i) {
        char text[48];
        std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(rng() >> 11),
                      static_cast<int>(rng() % 23));
        if (bits(sb_ascToDouble(text)) != bits(oracle(text)) && ++mismatches <= 10)
            ADD_FAILURE() << text << " against strtod's " << oracle(text);
    }
    EXPECT_EQ(mismatches, 0);
}

// Where C libraries read a text each in their own way, the library gives
// glibc's answer on every target: the payload of "nan(...)" is the low 51
// bits of one whole unsigned number in C's notation (hexadecimal after 0x,
// octal after a leading 0), with the quiet bit set; anything else gives the
// plain quiet not-a-number. A text without a number is +0 whatever its sign.
// On glibc the table is held to strtod too, so it stays glibc's answer.
TEST(AscToDouble, TextsThatCLibrariesReadApartGiveGlibcsAnswer) {
    struct Case {
        const char *text;
        uint64_t bits;
    } cases[] = {
        {" nan", 0x7FF8000000000000},
        {"-nan", 0xFFF8000000000000},
        {"+nan", 0x7FF8000000000000},
        {"nanx", 0x7FF8000000000000},
        {"nan(123)", 0x7FF800000000007B},
        {"-nan(123)", 0xFFF800000000007B},
        {"NAN(0x7ff)", 0x7FF80000000007FF},
        {"nan(0X1F)", 0x7FF800000000001F},
        {"nan(017)", 0x7FF800000000000F},
        {"nan(018)", 0x7FF8000000000000},   // not one octal number
        {"nan(0x)", 0x7FF8000000000000},    // "0" then an x: not one number
        {"nan(12ab)", 0x7FF8000000000000},  // digits then letters
        {"nan(abc)", 0x7FF8000000000000},
        {"nan(_1)", 0x7FF8000000000000},
        {"nan()", 0x7FF8000000000000},
        {"nan(12", 0x7FF8000000000000},                // no closing parenthesis
        {"nan(1 2)", 0x7FF8000000000000},              // a blank ends the characters
        {"nan(0x8000000000000)", 0x7FF8000000000000},  // bit 51 lies outside the payload
        {"nan(0xfffffffffffff)", 0x7FFFFFFFFFFFFFFF},
        {"nan(99999999999999999999999)", 0x7FFFFFFFFFFFFFFF},  // past 2^64 - 1 it stays there
        {"-", 0},
        {"--1", 0},
        {"-+1", 0},
        {"- 1", 0},
        {"-x", 0},
        {"-.e1", 0},
        {"-0x", 0x8000000000000000},  // "-0", then trailing text
        {"-0xg", 0x8000000000000000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(bits(sb_ascToDouble(c.text)), c.bits) << c.text;
        if (testutil::kOracleIsGlibc) {
            EXPECT_EQ(bits(oracle(c.text)), c.bits) << c.text << " (glibc's strtod)";
        }
    }
}

// ---- A million generated texts against strtod --------------------------------

// Number texts, mostly inside the number grammar (the conversions' path),
// the rest around or outside it.
class NumberTexts {
public:
    explicit NumberTexts(uint32_t seed) : rng_(seed) {}

    std::string next() {
        switch (pick(10)) {
            case 0:
            case 1:
            case 2:
            case 3:
                return grammarText();
            case 4:
            case 5:
                return printedDouble();
            case 6:
                return nearHalfway();
            default:
                return decorated();
        }
    }

    // A text of the number grammar: blanks, a sign, digits, a fraction and
    // an exponent, each optional.
    std::string grammarText() {
        std::string t;
        if (pick(8) == 0) t += " \t\n"[pick(3)];
        if (pick(3) == 0) t += "+-"[pick(2)];
        size_t intDigits = pick(4) == 0 ? pick(40) : pick(10);
        if (pick(6) == 0) t.append(pick(5), '0');
        digits(t, intDigits);
        if (pick(2)) {
            t += '.';
            digits(t, pick(4) == 0 ? pick(40) : pick(12));
        }
        if (pick(3) == 0) {
            t += "eE"[pick(2)];
            if (pick(2)) t += "+-"[pick(2)];
            int e = static_cast<int>(pick(4) == 0 ? pick(340) : pick(30));
            t += std::to_string(e);
        }
        return t;
    }

    // A double of any exponent, denormals included, in a printed form.
    std::string printedDouble() {
        uint64_t b = rng_();
        double d;
        std::memcpy(&d, &b, sizeof d);
        if (!std::isfinite(d)) d = 1.0 / 3.0;
        char buf[64];
        switch (pick(4)) {
            case 0:
                std::snprintf(buf, sizeof buf, "%.17g", d);
                break;
            case 1:
                std::snprintf(buf, sizeof buf, "%.*g", static_cast<int>(1 + pick(17)), d);
                break;
            case 2:
                std::snprintf(buf, sizeof buf, "%.*e", static_cast<int>(pick(25)), d);
                break;
            default:
                std::snprintf(buf, sizeof buf, "%a", d);
                break;
        }
        return buf;
    }

    // A decimal at or next to the midpoint of two neighbouring doubles,
    // written with enough digits to land exactly on it.
    std::string nearHalfway() {
        double d = std::ldexp(static_cast<double>(rng_() >> 11), static_cast<int>(pick(120)) - 60 - 53);
        long double mid = (static_cast<long double>(d) + std::nextafter(d, INFINITY)) / 2;
        char buf[96];
        std::snprintf(buf, sizeof buf, "%.*Lg", static_cast<int>(17 + pick(20)), mid);
        return buf;
    }

    // Something strtod reads that the grammar does not, or a number with
    // something around it.
    std::string decorated() {
        static const char *const prefixes[] = {"",   "",     " ", "\t", "\v", "\f",
                                               "\r", "  \n", "+", "-",  "+-", "x"};
        static const char *const bodies[] = {"inf",     "infinity", "INFINITY", "nan", "nan(42)", "NaN()",
                                             "0x1.8p3", "0X.Cp-1",  "0x",       "0xz", "0x1P",    "",
                                             ".",       "e5",       "1e",       "1e+", "..1"};
        static const char *const suffixes[] = {"", "", "", " ", "x", "e", "e+", ",5", "abc", ".", "p3", "\r"};
        std::string body = pick(2) ? grammarText() : bodies[pick(std::size(bodies))];
        return prefixes[pick(std::size(prefixes))] + body + suffixes[pick(std::size(suffixes))];
    }

private:
    size_t pick(size_t n) { return static_cast<size_t>(rng_() % n); }
    void digits(std::string &t, size_t n) {
        for (size_t i = 0; i < n; ++i) t += static_cast<char>('0' + pick(10));
    }
    std::mt19937_64 rng_;
};

bool isWholeWord(const std::string &t) {
    std::string lower;
    for (char c : t) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "nan" || lower == "+inf" || lower == "inf" || lower == "-inf";
}

TEST(AscToDouble, MatchesStrtodOnAMillionTexts) {
    NumberTexts texts(0x5EED);
    long mismatches = 0, inGrammar = 0;
    const long draws = testutil::sweepDraws(1000000);
    for (long i = 0; i < draws; ++i) {
        std::string t = texts.next();
        if (isWholeWord(t)) continue;
        double got = sb_ascToDouble(t.c_str());
        double expected = oracle(t.c_str());
        if (!testutil::sameAsOracle(got, expected) && ++mismatches <= 10)
            ADD_FAILURE() << "\"" << t << "\": " << std::hex << bits(got) << " against strtod's "
                          << bits(expected);
        inGrammar += zlv::scanNumber(t.c_str(), nullptr, nullptr, nullptr, nullptr) == ST_OK;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(inGrammar, draws * 2 / 5);  // the generator reaches the conversions' path
}

// The spellings outside the number grammar, generated: hexadecimal
// mantissas longer than a double holds (so that they round), with a point
// anywhere and binary exponents past both ends of the doubles, and
// "nan(...)" with every kind of character sequence, against strtod.
TEST(AscToDouble, GeneratedHexadecimalAndNanTexts) {
    std::mt19937_64 rng(0x4E58);
    auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
    const char *const kHexDigits = "0123456789abcdefABCDEF";
    const char *const kNanChars = "0123456789abcdefxXgz_ (";
    long mismatches = 0;
    for (long i = 0, draws = testutil::sweepDraws(200000); i < draws; ++i) {
        std::string t = " -+"[pick(3)] == ' ' ? "" : std::string(1, "-+"[pick(2)]);
        if (pick(2)) {
            t += pick(2) ? "0x" : "0X";
            size_t digits = 1 + pick(pick(4) == 0 ? 40 : 18), point = pick(digits + 2);
            for (size_t d = 0; d < digits; ++d) {
                if (d == point) t += '.';
                t += kHexDigits[pick(22)];
            }
            if (pick(4) != 0) {
                t += "pP"[pick(2)];
                static const char *const signs[] = {"", "+", "-", "+-", "-+", "--"};
                t += signs[pick(std::size(signs))];
                t += std::to_string(pick(pick(3) == 0 ? 1200 : 40));
            }
        } else {
            t += pick(2) ? "nan(" : "NaN(";
            if (pick(3) == 0) t += pick(2) ? "0x" : "0";
            for (size_t n = pick(24); n > 0; --n) t += kNanChars[pick(std::strlen(kNanChars))];
            if (pick(5) != 0) t += ')';
        }
        double got = sb_ascToDouble(t.c_str()), expected = oracle(t.c_str());
        if (!testutil::sameAsOracle(got, expected) && ++mismatches <= 10)
            ADD_FAILURE() << "\"" << t << "\": " << std::hex << bits(got) << " against strtod's "
                          << bits(expected);
    }
    EXPECT_EQ(mismatches, 0);
}

// Hexadecimal numbers at and next to the point where their rounding turns,
// at every precision a double has, the subnormals' included: a 64-bit
// mantissa whose bits below the kept ones are exactly one half, just below
// it, or just above it (through a digit far behind the sixteenth), written
// with its point anywhere and with leading zeros. Each is made from the
// double it must read as (its kept bits, moved up one where the rest lies
// above one half or is one half and they are odd); on glibc strtod agrees.
TEST(AscToDouble, GeneratedHexadecimalTiesReadToNearestEven) {
    std::mt19937_64 rng(0x71E5);
    long mismatches = 0;
    for (long i = 0, draws = testutil::sweepDraws(200000); i < draws; ++i) {
        // The mantissa's top bit has the power 2^top; a double keeps 53 bits
        // of it, a subnormal top + 1075 (none at 2^-1075), an infinity
        // stands past 2^1023.
        const int top = -1075 + static_cast<int>(rng() % 2100);
        const int keep = top >= -1022 ? 53 : top + 1075;
        const int drop = 64 - keep;
        const uint64_t half = uint64_t{1} << (drop - 1);
        const uint64_t kept = drop == 64 ? 0 : (rng() | uint64_t{1} << 63) >> drop;
        const bool justBelow = drop < 64 && rng() % 3 == 0;
        const bool justAbove = rng() % 3 == 0;
        const uint64_t m = (drop == 64 ? 0 : kept << drop) | (justBelow ? half - 1 : half);
        std::string digits;
        for (int shift = 60; shift >= 0; shift -= 4) digits += "0123456789abcdef"[(m >> shift) & 0xF];
        if (justAbove) digits.append(rng() % 20, '0').append("1");
        const size_t point = static_cast<size_t>(rng() % (digits.size() + 1));
        const std::string leading(rng() % 4 == 0 ? rng() % 30 : 0, '0');
        std::string text = "0x";
        text.append(leading).append(digits, 0, point).append(".").append(digits, point);
        text.append("p").append(std::to_string(top - 63 + 4 * (16 - static_cast<long>(point))));

        const bool up = !justBelow && (justAbove || (kept & 1));
        const double expected = std::ldexp(static_cast<double>(kept + (up ? 1 : 0)), top - keep + 1);
        const double got = sb_ascToDouble(text.c_str());
        if ((bits(got) != bits(expected) ||
             (testutil::kOracleIsGlibc && bits(oracle(text.c_str())) != bits(expected))) &&
            ++mismatches <= 10)
            ADD_FAILURE() << "\"" << text << "\": " << std::hex << bits(got) << " against " << bits(expected)
                          << " (strtod: " << bits(oracle(text.c_str())) << ")";
    }
    EXPECT_EQ(mismatches, 0);
}

// The exact midpoint between two neighbouring doubles written out in full
// (up to some 770 significant digits for the smallest), read to even; then
// just below it, and just above it through a digit past a thousand zeros,
// which only a reader of every digit sees. Subnormals, the edge of the
// normals, numbers near one and the edge of the doubles (the midpoint above
// the largest double reads as an infinity). On glibc strtod agrees (MinGW-w64's
// misreads some of these).
TEST(AscToDouble, MidpointsWrittenInFullReadToNearestEven) {
    // The decimal digits of (2 m + 1) x 2^e, most significant first, with
    // the power of ten of the last.
    auto exactDecimal = [](uint64_t odd, int e, int &power) {
        std::vector<uint8_t> digits;  // least significant first
        for (; odd; odd /= 10) digits.push_back(static_cast<uint8_t>(odd % 10));
        const unsigned factor = e < 0 ? 5 : 2;  // 2^-n = 5^n x 10^-n
        for (int n = e < 0 ? -e : e; n > 0; --n) {
            unsigned carry = 0;
            for (uint8_t &d : digits) {
                const unsigned v = d * factor + carry;
                d = static_cast<uint8_t>(v % 10);
                carry = v / 10;
            }
            for (; carry; carry /= 10) digits.push_back(static_cast<uint8_t>(carry % 10));
        }
        power = e < 0 ? e : 0;
        std::string text;
        for (auto d = digits.rbegin(); d != digits.rend(); ++d) text += static_cast<char>('0' + *d);
        return text;
    };
    std::mt19937_64 rng(0x3D);
    struct Mid {
        uint64_t m;  // the lower double's mantissa, the hidden bit included
        int e;       // and its power of two
    };
    std::vector<Mid> mids = {{0, -1074},
                             {1, -1074},
                             {(uint64_t{1} << 52) - 1, -1074},
                             {uint64_t{1} << 52, -1074},
                             {(uint64_t{1} << 53) - 1, -1074},
                             {uint64_t{1} << 52, -52},
                             {(uint64_t{1} << 53) - 2, -52},
                             {(uint64_t{1} << 53) - 1, 971}};
    for (int i = 0; i < 40; ++i)
        mids.push_back({(rng() >> 11) | uint64_t{1} << 52, -1074 + static_cast<int>(rng() % 2046)});
    for (const Mid &mid : mids) {
        int power = 0;
        const std::string digits = exactDecimal(2 * mid.m + 1, mid.e - 1, power);
        std::string below = digits;  // one less in the last place
        for (size_t i = below.size(); i-- > 0; below[i] = '9')
            if (below[i] != '0') {
                --below[i];
                break;
            }
        // The digits after a point, so that more can follow them.
        const std::string scale =
            std::string("e").append(std::to_string(power + static_cast<int>(digits.size())));
        auto fraction = [&scale](const std::string &after) {
            return std::string("0.").append(after).append(scale);
        };
        const std::string zeros(1000, '0');
        const double lower = std::ldexp(static_cast<double>(mid.m), mid.e);
        const double upper =
            std::ldexp(static_cast<double>(mid.m + 1), mid.e);  // an infinity past the doubles
        const double even = mid.m & 1 ? upper : lower;
        const struct {
            std::string text;
            double value;
        } cases[] = {{std::string(digits).append("e").append(std::to_string(power)), even},
                     {fraction(digits), even},
                     {fraction(below), lower},
                     {fraction(digits + zeros + "1"), upper},
                     {fraction(digits + zeros), even}};
        for (const auto &c : cases) {
            EXPECT_EQ(bits(sb_ascToDouble(c.text.c_str())), bits(c.value))
                << c.text.substr(0, 30) << "... (" << c.text.size() << " characters)";
            if (testutil::kOracleIsGlibc) {
                EXPECT_EQ(bits(oracle(c.text.c_str())), bits(c.value)) << "(glibc's strtod)";
            }
        }
    }
}

// What the text conversions to floating point use: the scan and the value
// in one call, equal to scanNumber followed by sb_ascToDouble.
TEST(ScanNumberValue, MatchesScanNumberThenAscToDouble) {
    NumberTexts texts(0xC0FFEE);
    for (int i = 0; i < 200000; ++i) {
        std::string t = i % 2 ? texts.grammarText() : texts.next();
        int16_t s1 = 77, s2 = 77, e1 = 77, e2 = 77;
        uint16_t i1 = 77, i2 = 77, f1 = 77, f2 = 77;
        double value = -7.0;
        int32_t status = zlv::scanNumberValue(t.c_str(), &s1, &i1, &f1, &e1, &value);
        int32_t expected = zlv::scanNumberByTable(t.c_str(), &s2, &i2, &f2, &e2);
        ASSERT_EQ(status, expected) << t;
        ASSERT_TRUE(s1 == s2 && i1 == i2 && f1 == f2 && e1 == e2) << t;
        if (status == ST_OK)
            ASSERT_EQ(bits(value), bits(oracle(t.c_str()))) << t;
        else
            ASSERT_EQ(value, -7.0) << t;
    }
}

// ---- w x 10^q by one multiplication -------------------------------------------

// Checks decimalToDouble(w, q) against strtod of "we<q>"; counts the answers
// it gave (it may decline, never be wrong).
void expectDecimal(uint64_t w, int32_t q, long &answered, long &mismatches) {
    char text[48];
    std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(w), static_cast<int>(q));
    double value;
    if (!zlv::decimalToDouble(w, q, false, value)) return;
    ++answered;
    if (bits(value) != bits(oracle(text)) && ++mismatches <= 10)
        ADD_FAILURE() << text << " gives " << std::hex << bits(value) << ", strtod " << bits(oracle(text));
}

TEST(DecimalToDouble, MatchesStrtodOverItsPowers) {
    std::mt19937_64 rng(77);
    long answered = 0, mismatches = 0, asked = 0;
    for (int32_t q = -90; q <= 90; ++q) {
        for (int i = 0; i < 3000; ++i, ++asked) {
            uint64_t w = rng() >> (rng() % 64);
            if (w >= 10000000000000000000u) w /= 10;  // at most 19 digits
            expectDecimal(w, q, answered, mismatches);
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(answered, asked * 8 / 10);  // it answers all but a few in its powers

    // Exact halfway points between two doubles, and their neighbours: with
    // q = 0 the power is exact and ties go to even; with q < 0 they must be
    // declined or right.
    answered = 0;
    for (int i = 0; i < 20000; ++i) {
        uint64_t m = (rng() >> 11) | uint64_t{1} << 52;
        int k = static_cast<int>(rng() % 10);
        uint64_t tie = (2 * m + 1) << k;
        for (uint64_t w : {tie - 1, tie, tie + 1}) {
            expectDecimal(w, 0, answered, mismatches);
            if (w < 1000000000000000000u) expectDecimal(w * 10, -1, answered, mismatches);
        }
        int j = 1 + static_cast<int>(rng() % 3);
        uint64_t five = j == 1 ? 5 : j == 2 ? 25 : 125;
        uint64_t fractionTie = (2 * m + 1) * five;  // (2 m + 1) / 2^j as a decimal
        for (uint64_t w : {fractionTie - 1, fractionTie, fractionTie + 1})
            expectDecimal(w, -j, answered, mismatches);
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(answered, 0);
}

// ---- The public corpus of hard cases -------------------------------------------

TEST(AscToDouble, MatchesCorpus) {
    const std::string dir = ZLV_NUMBER_CORPUS;
    if (dir.empty()) GTEST_SKIP() << "no number corpus (configure with -DZLV_NUMBER_CORPUS=<folder>)";
    DIR *d = opendir(dir.c_str());
    ASSERT_TRUE(d) << "the number corpus at " << dir << " cannot be read";
    long lines = 0, mismatches = 0;
    while (dirent *entry = readdir(d)) {
        std::string name = entry->d_name;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".txt") != 0) continue;
        std::ifstream in(dir + "/" + name);
        std::string line;
        while (std::getline(in, line)) {
            // "hhhh ffffffff dddddddddddddddd text": f16, f32 and f64 bits.
            if (line.size() < 32 || line[4] != ' ' || line[13] != ' ' || line[30] != ' ') continue;
            uint64_t expected = std::strtoull(line.substr(14, 16).c_str(), nullptr, 16);
            std::string text = line.substr(31);
            ++lines;
            uint64_t got = bits(sb_ascToDouble(text.c_str()));
            if (got != expected && ++mismatches <= 10)
                ADD_FAILURE() << name << ": \"" << text << "\" gives " << std::hex << got << ", not "
                              << expected;
        }
    }
    closedir(d);
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(lines, 0) << "the corpus at " << dir << " held no case";
}

// ---- The process locale ----------------------------------------------------------

// Puts the process in a locale whose decimal point is a comma for one test.
class CommaLocale : public testing::Test {
protected:
    void SetUp() override {
        if (!testutil::enterCommaLocale()) GTEST_SKIP() << testutil::kNoCommaLocale;
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(CommaLocale, FullStopIsTheDecimalPoint) {
    ASSERT_EQ(std::strtod("1.5", nullptr), 1.0);  // the fault this guards against
    EXPECT_EQ(sb_ascToDouble("1.5"), 1.5);
    EXPECT_EQ(sb_ascToDouble("-1234.125e-2"), -12.34125);
    EXPECT_EQ(sb_ascToDouble("0.1000000000000000055511151231257827"), 0.1);
    EXPECT_EQ(sb_ascToDouble(" 2.5x"), 2.5);    // the general reader
    EXPECT_EQ(sb_ascToDouble("0x1.8p1"), 3.0);  // the general reader
    EXPECT_EQ(sb_ascToDouble("1,5"), 1.0);      // the comma is no decimal point
    EXPECT_EQ(sb_wcsToDouble(u"1.5"), 1.5);
    EXPECT_EQ(zlv::scanNumber("1,5", nullptr, nullptr, nullptr, nullptr), ST_SYNTAX);
    double value = 0;
    EXPECT_EQ(zlv::scanNumberValue("1.5", nullptr, nullptr, nullptr, nullptr, &value), ST_OK);
    EXPECT_EQ(value, 1.5);
}

// ---- Wide text ---------------------------------------------------------------------

class WcsToDouble : public testing::Test {
protected:
    void SetUp() override { testplat::reset(); }
    void TearDown() override {
        EXPECT_EQ(testplat::liveBlocks(), 0);
        testplat::reset();
    }
};

TEST_F(WcsToDouble, ReadsAsTheNarrowText) {
    const char *texts[] = {"1.5", "abc", "", "-0.5e-3", " 12", "0x1p4", "infinity", "1e400", "nan(5)"};
    for (const char *text : texts)
        EXPECT_EQ(bits(sb_wcsToDouble(testutil::widen(text).c_str())), bits(sb_ascToDouble(text))) << text;
    // A unit without a narrow form reads as '?'.
    EXPECT_EQ(sb_wcsToDouble(u"2.5\u20AC"), 2.5);
    EXPECT_EQ(sb_wcsToDouble(u"\u0131nf"), 0.0);
    EXPECT_EQ(testplat::allocationCount(), 0);  // short texts stay on the stack
}

TEST_F(WcsToDouble, LongTextsAtEveryLength) {
    // Lengths around the stack buffer's end, and far past it.
    for (size_t length : {125u, 126u, 127u, 128u, 129u, 130u, 1000u, 100000u}) {
        std::string text = std::string("-").append(length - 4, '0').append("1.5");
        ASSERT_EQ(text.size(), length);
        EXPECT_EQ(sb_wcsToDouble(testutil::widen(text).c_str()), -1.5) << length;
    }
    EXPECT_GT(testplat::allocationCount(), 0);
}

// Up to 79 characters the text is narrowed on the stack, from 80 on into a
// block of its own (site 812, no memCtx), given back: the wide-text
// conversions switch at the same length.
TEST_F(WcsToDouble, StackUpTo79CharactersThenOneBlock) {
    struct Case {
        size_t length;
        long blocks;
    };
    for (auto [length, blocks] : {Case{3, 0}, Case{79, 0}, Case{80, 1}, Case{81, 1}}) {
        testplat::reset();
        std::string text = std::string(length - 3, ' ') + "1.5";
        EXPECT_EQ(sb_wcsToDouble(testutil::widen(text).c_str()), 1.5) << length;
        EXPECT_EQ(testplat::allocationCount(), blocks) << length;
        EXPECT_EQ(testplat::liveBlocks(), 0) << length;
        if (blocks == 0) continue;
        testplat::AllocationRecord a = testplat::lastAllocation();
        EXPECT_EQ(a.size, length + 1);
        EXPECT_EQ(a.line, 812);
        EXPECT_EQ(a.memCtx, nullptr);
    }
}

// The heap copy of a long text ends at its own terminator, whatever the
// block it lands in held before.
TEST_F(WcsToDouble, HeapCopyEndsAtItsTerminator) {
    testplat::fillNewBlocks('1');
    for (size_t digits : {128u, 129u, 200u, 1000u}) {
        std::string text(digits, '1');
        EXPECT_EQ(bits(sb_wcsToDouble(testutil::widen(text).c_str())), bits(oracle(text.c_str()))) << digits;
    }
    EXPECT_EQ(sb_wcsToDouble(testutil::widen(std::string(200, '1')).c_str()), 1.1111111111111111e+199);
    EXPECT_GT(testplat::allocationCount(), 0);
}

TEST_F(WcsToDouble, NoCopyGivesNotANumber) {
    std::u16string text = testutil::widen(std::string(500, '1'));
    testplat::failAllAllocations(true);
    EXPECT_EQ(bits(sb_wcsToDouble(text.c_str())), kNanBits);
    EXPECT_EQ(sb_wcsToDouble(u"1.5"), 1.5);  // short texts need no copy
}

}  // namespace
