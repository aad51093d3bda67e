// SPDX-License-Identifier: MIT
// The date, time and timestamp scanners: one table of cases per grammar,
// with '$' marking where a date scan must stop, the record as read on every
// status, and proof that the hand-written paths agree with the table walks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "reference/reference_walks.h"
#include "scan/scan.h"
#include "support/guard_pages.h"
#include "support/scan_sweeps.h"

namespace {

// Splits a case text at its '$' marker: the text without it, and the
// marker's offset (npos when there is none).
std::pair<std::string, size_t> splitStop(const std::string &marked) {
    // Only the first '$' counts: "2021-03-07$xyz" gives the text "2021-03-07xyz" and the offset
    // 10. A text that holds a '$' of its own therefore cannot be written as a case.
    size_t at = marked.find('$');
    if (at == std::string::npos) return {marked, at};
    return {marked.substr(0, at) + marked.substr(at + 1), at};
}

// On a failing status the fields still matter: they give the record as the scan must leave it,
// with 0 for each part it did not get to. Such a row carries no '$', since no stop position is
// reported.
struct DateCase {
    const char *text;  // '$' marks the stop position of an ST_OK scan
    int32_t status;
    int32_t year;
    uint16_t month, day;
};

// The rows stand in three groups by status. A syntax error keeps the parts read before it:
// "02021-03-07" takes the four digits 0202 as the year 202, then meets '1' where a '-' must be.
// Ranges are judged after the whole date is read, so "2021-13-01" leaves 13 and 1 in the record
// beside its error.
const DateCase kDateCases[] = {
    {"2021-03-07$", ST_OK, 2021, 3, 7},
    {" 2021-3-7$", ST_OK, 2021, 3, 7},
    {"'2021-03-07'$", ST_OK, 2021, 3, 7},
    {"\"2021-03-07\"$", ST_OK, 2021, 3, 7},
    {"'2021-03-07\"$", ST_OK, 2021, 3, 7},  // the closing quote need not match
    {"'2021-03-07$", ST_OK, 2021, 3, 7},    // nor be there at all
    {"date '2021-03-07'$", ST_OK, 2021, 3, 7},
    {"DaTe'2021-03-07'$", ST_OK, 2021, 3, 7},
    {"timestamp '2021-03-07$ 10:20:30'", ST_OK, 2021, 3, 7},
    {"TIMESTAMP  \"2021-03-07\"$", ST_OK, 2021, 3, 7},
    {"@  '2021-03-07'$", ST_OK, 2021, 3, 7},
    {"@\"2021-03-07\"$", ST_OK, 2021, 3, 7},
    {"   '2021-03-07'$", ST_OK, 2021, 3, 7},
    {"2021-03-07$xyz", ST_OK, 2021, 3, 7},
    {"2021-03-07$1", ST_OK, 2021, 3, 7},
    {"2021-03-7'$x", ST_OK, 2021, 3, 7},
    {"2021-03-07'$'", ST_OK, 2021, 3, 7},  // one closing quote only
    {"2021-03-07$ '", ST_OK, 2021, 3, 7},
    {"2021-3-07$", ST_OK, 2021, 3, 7},
    {"2021-02-31$", ST_OK, 2021, 2, 31},  // no month lengths
    {"0001-01-01$", ST_OK, 1, 1, 1},
    {"9999-12-31$", ST_OK, 9999, 12, 31},

    {"date 2021-03-07", ST_SYNTAX, 0, 0, 0},  // a keyword wants a quote
    {"@2021-03-07", ST_SYNTAX, 0, 0, 0},
    {"'  2021-03-07'", ST_SYNTAX, 0, 0, 0},
    {"21-03-07", ST_SYNTAX, 21, 0, 0},  // the year takes four digits
    {"02021-03-07", ST_SYNTAX, 202, 0, 0},
    {"2021/03/07", ST_SYNTAX, 2021, 0, 0},
    {"\t2021-03-07", ST_SYNTAX, 0, 0, 0},  // only spaces are skipped
    {"2021-003-07", ST_SYNTAX, 2021, 0, 0},
    {"2021-03-", ST_SYNTAX, 2021, 3, 0},
    {"2021-03", ST_SYNTAX, 2021, 3, 0},
    {"2021", ST_SYNTAX, 2021, 0, 0},
    {"2021 -03-07", ST_SYNTAX, 2021, 0, 0},
    {"dat '2021-03-07'", ST_SYNTAX, 0, 0, 0},
    {"timestam '2021-03-07'", ST_SYNTAX, 0, 0, 0},
    {"-2021-03-07", ST_SYNTAX, 0, 0, 0},
    {"", ST_SYNTAX, 0, 0, 0},

    {"0000-01-01", ST_BAD_DATETIME, 0, 1, 1},
    {"2021-13-01", ST_BAD_DATETIME, 2021, 13, 1},
    {"2021-00-10", ST_BAD_DATETIME, 2021, 0, 10},
    {"2021-01-32", ST_BAD_DATETIME, 2021, 1, 32},
    {"2021-01-00", ST_BAD_DATETIME, 2021, 1, 0},
    {"'2021-99-99'", ST_BAD_DATETIME, 2021, 99, 99},
};

using DateScanner = int32_t (*)(const char *, DateRecord *, const char **);

// Each text is read in ordinary memory and against an unreadable page on
// either side: the scan reads nothing before the text or after its
// terminator.
void checkDateCases(DateScanner scan) {
    for (const DateCase &c : kDateCases) {
        auto [text, stopAt] = splitStop(c.text);
        SCOPED_TRACE("text \"" + std::string(c.text) + "\"");
        // A lambda in C++17 cannot capture a structured binding by reference, so stopAt is
        // captured through a copy of its own.
        testutil::inEveryPlacement(text, [&, stopAt = stopAt](const char *placed) {
            // No row expects these starting values, so a field the scan forgets to write shows up.
            // Starting from zeros would hide that in the rows that expect 0, 0, 0.
            DateRecord d{-5, 55, 55};
            // EXPECT_EQ compares two char pointers by address, not by their characters, so this
            // tells whether stop was written at all.
            const char *const kUnset = "unset";
            const char *stop = kUnset;
            // A failed ASSERT returns from this lambda call alone; the loop over the cases goes
            // on.
            ASSERT_EQ(scan(placed, &d, &stop), c.status);
            EXPECT_EQ(d.year, c.year);
            EXPECT_EQ(d.month, c.month);
            EXPECT_EQ(d.day, c.day);
            if (c.status == ST_OK) {
                // Checked before the cast below, which would turn npos into a negative offset and
                // give a misleading message.
                ASSERT_NE(stopAt, std::string::npos) << "an accepted case needs its '$'";
                // Compared as an offset because the text lies at another address in each
                // placement.
                EXPECT_EQ(stop - placed, static_cast<ptrdiff_t>(stopAt));
            } else {
                EXPECT_EQ(stop, kUnset);
            }
            EXPECT_EQ(scan(placed, &d, nullptr), c.status);  // no stop wanted
        });
    }
}

// Both scanners are held to the same expected values, not merely to each other, so a mistake they
// share is caught here while the comparisons further down would miss it.
TEST(ScanDate, Cases) { checkDateCases(zlv::scanDate); }
TEST(ScanDate, CasesByTable) { checkDateCases(zlv::scanDateByTable); }

// A time scan reports no stop position, so these texts carry no '$', and what follows an accepted
// time is simply left unread.
struct TimeCase {
    const char *text;
    int32_t status;
    uint16_t hour, minute, second, fraction;
};

// The fraction is the number its digits form, kept modulo 65536: ".123456" gives 57920, and ".1.2"
// gives 12 because a further point among the digits is passed over. Hours and minutes may have one
// digit, but seconds need two, so "9:5" is read while "10:20:3" fails with the 3 already stored.
// Without seconds the text must end right after the minutes, which is why "10:20 " fails.
const TimeCase kTimeCases[] = {
    {"10:20", ST_OK, 10, 20, 0, 0},
    {"9:5", ST_OK, 9, 5, 0, 0},
    {"10:20:30", ST_OK, 10, 20, 30, 0},
    {"  10:20:30", ST_OK, 10, 20, 30, 0},
    {"10:20:30xyz", ST_OK, 10, 20, 30, 0},
    {"10:20:30 ", ST_OK, 10, 20, 30, 0},
    {"'10:20:30'", ST_OK, 10, 20, 30, 0},
    {"'10:20:30'xyz", ST_OK, 10, 20, 30, 0},
    {"time '10:20:30.25'", ST_OK, 10, 20, 30, 25},
    {"TiMe\"1:2:03\"", ST_OK, 1, 2, 3, 0},
    {"@ \"10:20:30\"", ST_OK, 10, 20, 30, 0},
    {"10:20:30.5", ST_OK, 10, 20, 30, 5},
    {"10:20:30.50", ST_OK, 10, 20, 30, 50},  // the digits' value, not scaled
    {"10:20:30.1.2", ST_OK, 10, 20, 30, 12},
    {"10:20:30.", ST_OK, 10, 20, 30, 0},
    {"10:20:30.5'x", ST_OK, 10, 20, 30, 5},
    {"10:20:30.5 9", ST_OK, 10, 20, 30, 5},
    {"10:20:30.123456", ST_OK, 10, 20, 30, static_cast<uint16_t>(123456 % 65536)},
    {"10:20:30.0000000000065537", ST_OK, 10, 20, 30, 1},
    {"23:59:59", ST_OK, 23, 59, 59, 0},
    {"00:00:00", ST_OK, 0, 0, 0, 0},

    {"'10:20'", ST_SYNTAX, 10, 20, 0, 0},  // a quoted time needs its seconds
    {"10:20 ", ST_SYNTAX, 10, 20, 0, 0},
    {"10:20:3", ST_SYNTAX, 10, 20, 3, 0},
    {"10:200", ST_SYNTAX, 10, 20, 0, 0},
    {"100:20", ST_SYNTAX, 10, 0, 0, 0},
    {"10:", ST_SYNTAX, 10, 0, 0, 0},
    {"10", ST_SYNTAX, 10, 0, 0, 0},
    {"10-20-30", ST_SYNTAX, 10, 0, 0, 0},
    {":20:30", ST_SYNTAX, 0, 0, 0, 0},
    {"time 10:20:30", ST_SYNTAX, 0, 0, 0, 0},
    {"T10:20:30", ST_SYNTAX, 0, 0, 0, 0},
    {"\t10:20:30", ST_SYNTAX, 0, 0, 0, 0},
    {"' 10:20:30'", ST_SYNTAX, 0, 0, 0, 0},
    {"", ST_SYNTAX, 0, 0, 0, 0},

    {"24:00:00", ST_BAD_DATETIME, 24, 0, 0, 0},
    {"10:60:00", ST_BAD_DATETIME, 10, 60, 0, 0},
    {"10:00:60", ST_BAD_DATETIME, 10, 0, 60, 0},
    {"24:00", ST_BAD_DATETIME, 24, 0, 0, 0},
    {"99:99:99.9", ST_BAD_DATETIME, 99, 99, 99, 9},
};

using TimeScanner = int32_t (*)(const char *, TimeRecord *);

void checkTimeCases(TimeScanner scan) {
    for (const TimeCase &c : kTimeCases) {
        SCOPED_TRACE("text \"" + std::string(c.text) + "\"");
        testutil::inEveryPlacement(std::string(c.text), [&](const char *placed) {
            // No row expects 55, so every field must have been written by the scan, on failures
            // too.
            TimeRecord t{55, 55, 55, 55};
            ASSERT_EQ(scan(placed, &t), c.status);
            EXPECT_EQ(t.hour, c.hour);
            EXPECT_EQ(t.minute, c.minute);
            EXPECT_EQ(t.second, c.second);
            EXPECT_EQ(t.fraction, c.fraction);
        });
    }
}

TEST(ScanTime, Cases) { checkTimeCases(zlv::scanTime); }
TEST(ScanTime, CasesByTable) { checkTimeCases(zlv::scanTimeByTable); }

TEST(ScanTimestamp, Cases) {
    // The time is read from where the date stopped. In "'2021-03-07' '10:20:30'" the date takes
    // its own closing quote and the time opens with a new one; in "timestamp '2021-03-07
    // 10:20:30.125'" the time has no opening quote, and the last quote merely ends the fraction.
    struct Case {
        const char *text;
        int32_t status;
        DateRecord date;
        TimeRecord time;  // checked once the date was read
    } cases[] = {
        {"2021-03-07 10:20:30", ST_OK, {2021, 3, 7}, {10, 20, 30, 0}},
        {"2021-03-0710:20:30", ST_OK, {2021, 3, 7}, {10, 20, 30, 0}},
        {"'2021-03-07' '10:20:30'", ST_OK, {2021, 3, 7}, {10, 20, 30, 0}},
        {"timestamp '2021-03-07 10:20:30.125'", ST_OK, {2021, 3, 7}, {10, 20, 30, 125}},
        {"2021-03-07 10:20", ST_OK, {2021, 3, 7}, {10, 20, 0, 0}},
        {"2021-03-07T10:20:30", ST_SYNTAX, {2021, 3, 7}, {0, 0, 0, 0}},
        {"2021-03-07", ST_SYNTAX, {2021, 3, 7}, {0, 0, 0, 0}},
        {"2021-03-07 24:00:00", ST_BAD_DATETIME, {2021, 3, 7}, {24, 0, 0, 0}},
        {"2021-13-07 10:20:30", ST_BAD_DATETIME, {2021, 13, 7}, {55, 55, 55, 55}},
        {"2021/03/07 10:20:30", ST_SYNTAX, {2021, 0, 0}, {55, 55, 55, 55}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        testutil::inEveryPlacement(std::string(c.text), [&](const char *placed) {
            // Here the starting values are also expected ones: where the date fails, the time
            // record must still hold its 55s. Where the date succeeds and the time does not, as at
            // the 'T', the time is zeros instead.
            DateRecord d{-5, 55, 55};
            TimeRecord t{55, 55, 55, 55};
            ASSERT_EQ(zlv::scanTimestamp(placed, &d, &t), c.status);
            EXPECT_EQ(d.year, c.date.year);
            EXPECT_EQ(d.month, c.date.month);
            EXPECT_EQ(d.day, c.date.day);
            EXPECT_EQ(t.hour, c.time.hour);
            EXPECT_EQ(t.minute, c.time.minute);
            EXPECT_EQ(t.second, c.time.second);
            EXPECT_EQ(t.fraction, c.time.fraction);
        });
    }
}

// ---- The hand-written paths against the table walks -------------------------

void expectSameDate(const std::string &text) {
    // Both records start alike, so a field that just one of the scanners writes counts as a
    // difference even when the statuses agree.
    DateRecord a{-5, 55, 55}, b{-5, 55, 55};
    const char *stopA = nullptr, *stopB = nullptr;
    int32_t sa = zlv::scanDate(text.c_str(), &a, &stopA);
    int32_t sb = zlv::scanDateByTable(text.c_str(), &b, &stopB);
    // The stops can be compared as pointers because both scans read the same buffer of text. After
    // a failure both should still be null.
    if (sa != sb || a.year != b.year || a.month != b.month || a.day != b.day || stopA != stopB)
        testutil::reportDifference("scanDate", text);
}

void expectSameTime(const std::string &text) {
    // As for dates, the starting values are equal and nonzero, so what a failed scan leaves behind
    // is compared as well.
    TimeRecord a{55, 55, 55, 55}, b{55, 55, 55, 55};
    int32_t sa = zlv::scanTime(text.c_str(), &a);
    int32_t sb = zlv::scanTimeByTable(text.c_str(), &b);
    if (sa != sb || a.hour != b.hour || a.minute != b.minute || a.second != b.second ||
        a.fraction != b.fraction)
        testutil::reportDifference("scanTime", text);
}

using testutil::everyCombination;
using testutil::everyText;
using testutil::exhaustiveSweeps;

TEST(ScanDate, FastPathMatchesTableOnShortTexts) {
    // The alphabet has a digit from either end, the separator, a space, both quotes, the first
    // letter of a keyword and a stranger. The shortest date, such as "0909-9-9", has 8 characters,
    // more than the smaller limit of 6, so the next test covers whole dates.
    everyText("09-' \"dx", exhaustiveSweeps() ? 9 : 6, expectSameDate);
}

TEST(ScanDate, FastPathMatchesTableOnDateShapes) {
    // One piece from each list makes 10 x 6 x 4 x 7 x 4 x 7 x 8 = 376320 texts. Each list mixes
    // right pieces with ones that are empty, too long, out of range or foreign, so faults also
    // meet in pairs. A new piece multiplies the total.
    everyCombination({{"", " ", "  ", "'", "\"", " '", "''", "d", "date '", "@ \""},
                      {"2021", "0000", "202", "20211", "202x", "9"},
                      {"-", "", "/", "--"},
                      {"3", "03", "13", "0", "", "123", "x"},
                      {"-", "", " ", "--"},
                      {"7", "07", "32", "", "071", "0", "x"},
                      {"", "'", "\"", "x", "' ", "''", " 10:20", "\"'"}},
                     expectSameDate);
}

TEST(ScanTime, FastPathMatchesTableOnShortTexts) {
    // Six characters are enough for the shortest time with seconds, such as "5:5:05".
    everyText("05:.' \"x", exhaustiveSweeps() ? 9 : 6, expectSameTime);
}

TEST(ScanTime, FastPathMatchesTableOnTimeShapes) {
    // These lists multiply to 9 x 6 x 4 x 6 x 4 x 6 x 8 x 7 = 1741824 texts, so even one more
    // piece adds a good many.
    everyCombination({{"", " ", "  ", "'", "\"", "' ", "t", "time '", "@ '"},
                      {"1", "10", "24", "", "100", "x"},
                      {":", "", "::", "."},
                      {"2", "20", "60", "", "200", "x"},
                      {"", ":", "::", " "},
                      {"30", "3", "60", "", "300", "x"},
                      {"", ".", ".5", ".123456", ".1.2", "..", ".5.", "x"},
                      {"", "'", "\"", "x", " ", "''", "5"}},
                     expectSameTime);
}

TEST(ScanDateTime, FastPathsMatchTablesOnRandomTexts) {
    // The fixed seed and plain remainders, in place of the library's distributions, give the same
    // texts on every run, so a reported difference can be repeated.
    std::mt19937 rng(20240307);
    const std::string alphabet = "0123456789-:.' \"@dDaAtTeEiImMsSpPx\t";
    for (int i = 0; i < 200000; ++i) {
        // Mostly well-formed texts with a few characters changed.
        std::string text = i % 2 ? "2021-03-07 10:20:30.125'" : "'1:02:33.4.5\"";
        // From 0 to 3 edits, so about a quarter of the texts get none.
        size_t edits = rng() % 4;
        for (size_t e = 0; e < edits; ++e) {
            // The position may equal the length, which lets an insertion append.
            size_t at = rng() % (text.size() + 1);
            char c = alphabet[rng() % alphabet.size()];
            switch (rng() % 3) {
                case 0:
                    text.insert(at, 1, c);
                    break;
                case 1:
                    // An edit at the very end has no character to remove and is dropped.
                    if (at < text.size()) text.erase(at, 1);
                    break;
                case 2:
                    // The test on the position is needed here: writing anything but a null at
                    // text[text.size()] is undefined.
                    if (at < text.size()) text[at] = c;
                    break;
            }
        }
        // A quarter of the texts are cut to a length from 0 to their full one, never lengthened,
        // to reach every kind of early end.
        if (rng() % 4 == 0) text.resize(rng() % (text.size() + 1));
        // Each text goes to both scanners whatever it was made from, so the time scan also meets
        // dates and the date scan meets times.
        expectSameDate(text);
        expectSameTime(text);
        // Stops at the first text that fails, before thousands of similar reports follow.
        if (HasFailure()) return;
    }
}

// ---- The exported checks ------------------------------------------------------

TEST(CheckDate, Ranges) {
    // Each bad row breaks one field and leaves the others valid, so a failure names the limit at
    // fault. The year has a lower limit but passes well above the 9999 that four digits can write,
    // and -1 would slip through if it were compared as unsigned.
    struct Case {
        DateRecord date;
        int32_t status;
    } cases[] = {
        {{1, 1, 1}, ST_OK},
        {{2021, 2, 31}, ST_OK},
        {{8388607, 12, 31}, ST_OK},
        {{0, 1, 1}, ST_BAD_DATETIME},
        {{-1, 1, 1}, ST_BAD_DATETIME},
        {{2021, 0, 1}, ST_BAD_DATETIME},
        {{2021, 13, 1}, ST_BAD_DATETIME},
        {{2021, 1, 0}, ST_BAD_DATETIME},
        {{2021, 1, 32}, ST_BAD_DATETIME},
        {{2021, 0xFFFF, 1}, ST_BAD_DATETIME},
    };
    for (const Case &c : cases) {
        // The check is given a copy, so that the row stays as the reference for the byte
        // comparison, which shows that the record was not changed.
        DateRecord copy = c.date;
        EXPECT_EQ(sb_checkDate(&copy), c.status) << c.date.year << "-" << c.date.month << "-" << c.date.day;
        EXPECT_EQ(std::memcmp(&copy, &c.date, sizeof copy), 0);
    }
}

TEST(CheckTime, Ranges) {
    // The limits are tried from both sides: 23, 59 and 59 pass together, then 24, 60 and 60 fail
    // one at a time with the other fields at 0.
    struct Case {
        TimeRecord time;
        int32_t status;
    } cases[] = {
        {{23, 59, 59, 0}, ST_OK},
        {{23, 59, 59, 65535}, ST_OK},  // the fraction is not checked
        {{0, 0, 0, 0}, ST_OK},
        {{24, 0, 0, 0}, ST_BAD_DATETIME},
        {{0, 60, 0, 0}, ST_BAD_DATETIME},
        {{0, 0, 60, 0}, ST_BAD_DATETIME},
        {{0xFFFF, 0, 0, 0}, ST_BAD_DATETIME},
    };
    for (const Case &c : cases) {
        TimeRecord copy = c.time;
        EXPECT_EQ(sb_checkTime(&copy), c.status)
            << c.time.hour << ":" << c.time.minute << ":" << c.time.second;
        EXPECT_EQ(std::memcmp(&copy, &c.time, sizeof copy), 0);
    }
}

}  // namespace
