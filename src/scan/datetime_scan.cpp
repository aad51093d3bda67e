// SPDX-License-Identifier: MIT
// Date, time and timestamp literals: the two grammars and their scanners.
// A scan ends with the range checks of dateInRange and timeInRange
// (platform.h), which sb_checkDate and sb_checkTime make too.
#include "platform/platform.h"
#include "scan/scan_loop.h"
#include "scan/table_walks.h"

namespace zlv {

namespace {

using scanning::DenseTable;

constexpr uint8_t kDigit = kMatchDigit;
constexpr uint8_t kOther = kMatchDefault;

// ---- Date grammar -----------------------------------------------------------
//
//  D_START        leading spaces; then the year's first digit, an opening
//                 quote, the keyword "date" or "timestamp", or "@"
//  D_DATE_A..E    the rest of the keyword "date"
//  D_TS_I..P      the rest of the keyword "timestamp"
//  D_OPEN_QUOTE   after a keyword or "@": spaces, then a required quote
//  D_YEAR1..4     the year: exactly four digits
//  D_YEAR_SEP     the hyphen after the year
//  D_MONTH1       the month's first digit
//  D_MONTH2       the month's second digit or the hyphen
//  D_MONTH_SEP    the hyphen after a two-digit month
//  D_DAY1         the day's first digit
//  D_DAY2         the day's second digit, or a closing quote, or the end
//  D_CLOSE_QUOTE  after a two-digit day: a closing quote, or the end
//
// Whatever follows the day (or its closing quote) is not examined.
// Fast path: scanDateFast below; ScanDate.FastPathMatchesTable* and
// ScanDateTime.FastPathsMatchTablesOnRandomTexts hold the two equal.
enum DateState : int16_t {
    D_START,
    D_DATE_A,
    D_DATE_T,
    D_DATE_E,
    D_TS_I,
    D_TS_M,
    D_TS_E,
    D_TS_S,
    D_TS_T,
    D_TS_A,
    D_TS_M2,
    D_TS_P,
    D_OPEN_QUOTE,
    D_YEAR1,
    D_YEAR2,
    D_YEAR3,
    D_YEAR4,
    D_YEAR_SEP,
    D_MONTH1,
    D_MONTH2,
    D_MONTH_SEP,
    D_DAY1,
    D_DAY2,
    D_CLOSE_QUOTE,
    D_END
};
constexpr int kDateStates = D_END;

enum DateAction : int16_t {
    DA_NONE,    // nothing
    DA_REJECT,  // stop: ST_SYNTAX
    DA_YEAR,    // year = year * 10 + digit
    DA_MONTH,   // month = month * 10 + digit
    DA_DAY      // day = day * 10 + digit
};

// clang-format off
constexpr ScanRow dateScanTable[] = {
//    match   action     adv  next
    // D_START
    {kDigit, DA_NONE,    0, D_YEAR1},
    {'d',    DA_NONE,    1, D_DATE_A},
    {'D',    DA_NONE,    1, D_DATE_A},
    {'t',    DA_NONE,    1, D_TS_I},
    {'T',    DA_NONE,    1, D_TS_I},
    {' ',    DA_NONE,    1, D_START},
    {'\'',   DA_NONE,    1, D_YEAR1},
    {'"',    DA_NONE,    1, D_YEAR1},
    {'@',    DA_NONE,    1, D_OPEN_QUOTE},
    {kOther, DA_REJECT,  0, D_END},
    // D_DATE_A
    {'a',    DA_NONE,    1, D_DATE_T},
    {'A',    DA_NONE,    1, D_DATE_T},
    {kOther, DA_REJECT,  0, D_END},
    // D_DATE_T
    {'t',    DA_NONE,    1, D_DATE_E},
    {'T',    DA_NONE,    1, D_DATE_E},
    {kOther, DA_REJECT,  0, D_END},
    // D_DATE_E
    {'e',    DA_NONE,    1, D_OPEN_QUOTE},
    {'E',    DA_NONE,    1, D_OPEN_QUOTE},
    {kOther, DA_REJECT,  0, D_END},
    // D_TS_I
    {'i',    DA_NONE,    1, D_TS_M},
    {'I',    DA_NONE,    1, D_TS_M},
    {kOther, DA_REJECT,  0, D_END},
    // D_TS_M
    {'m',    DA_NONE,    1, D_TS_E},
    {'M',    DA_NONE,    1, D_TS_E},
    {kOther, DA_REJECT,  0, D_END},
    // D_TS_E
    {'e',    DA_NONE,    1, D_TS_S},
    {'E',    DA_NONE,    1, D_TS_S},
    {kOther, DA_REJECT,  0, D_END},
    // D_TS_S
    {'s',    DA_NONE,    1, D_TS_T},
    {'S',    DA_NONE,    1, D_TS_T},
    {kOther, DA_REJECT,  0, D_END},
    // D_TS_T
    {'t',    DA_NONE,    1, D_TS_A},
    {'T',    DA_NONE,    1, D_TS_A},
    {kOther, DA_REJECT,  0, D_END},
    // D_TS_A
    {'a',    DA_NONE,    1, D_TS_M2},
    {'A',    DA_NONE,    1, D_TS_M2},
    {kOther, DA_REJECT,  0, D_END},
    // D_TS_M2
    {'m',    DA_NONE,    1, D_TS_P},
    {'M',    DA_NONE,    1, D_TS_P},
    {kOther, DA_REJECT,  0, D_END},
    // D_TS_P
    {'p',    DA_NONE,    1, D_OPEN_QUOTE},
    {'P',    DA_NONE,    1, D_OPEN_QUOTE},
    {kOther, DA_REJECT,  0, D_END},
    // D_OPEN_QUOTE
    {' ',    DA_NONE,    1, D_OPEN_QUOTE},
    {'\'',   DA_NONE,    1, D_YEAR1},
    {'"',    DA_NONE,    1, D_YEAR1},
    {kOther, DA_REJECT,  0, D_END},
    // D_YEAR1
    {kDigit, DA_YEAR,    1, D_YEAR2},
    {kOther, DA_REJECT,  0, D_END},
    // D_YEAR2
    {kDigit, DA_YEAR,    1, D_YEAR3},
    {kOther, DA_REJECT,  0, D_END},
    // D_YEAR3
    {kDigit, DA_YEAR,    1, D_YEAR4},
    {kOther, DA_REJECT,  0, D_END},
    // D_YEAR4
    {kDigit, DA_YEAR,    1, D_YEAR_SEP},
    {kOther, DA_REJECT,  0, D_END},
    // D_YEAR_SEP
    {'-',    DA_NONE,    1, D_MONTH1},
    {kOther, DA_REJECT,  0, D_END},
    // D_MONTH1
    {kDigit, DA_MONTH,   1, D_MONTH2},
    {kOther, DA_REJECT,  0, D_END},
    // D_MONTH2
    {kDigit, DA_MONTH,   1, D_MONTH_SEP},
    {'-',    DA_NONE,    1, D_DAY1},
    {kOther, DA_REJECT,  0, D_END},
    // D_MONTH_SEP
    {'-',    DA_NONE,    1, D_DAY1},
    {kOther, DA_REJECT,  0, D_END},
    // D_DAY1
    {kDigit, DA_DAY,     1, D_DAY2},
    {kOther, DA_REJECT,  0, D_END},
    // D_DAY2
    {kDigit, DA_DAY,     1, D_CLOSE_QUOTE},
    {'\'',   DA_NONE,    1, D_END},
    {'"',    DA_NONE,    1, D_END},
    {kOther, DA_NONE,    0, D_END},
    // D_CLOSE_QUOTE
    {'\'',   DA_NONE,    1, D_END},
    {'"',    DA_NONE,    1, D_END},
    {kOther, DA_NONE,    0, D_END},
};
// clang-format on
static_assert(scanning::wellFormed<kDateStates>(dateScanTable));
constexpr DenseTable<kDateStates> kDateDense = scanning::denseTable<kDateStates>(dateScanTable);
// The year accumulates digit by digit in signed 32 bits (DA_YEAR below): no
// scan takes more than four year digits, so it stays below 10000.
static_assert(scanning::mostActionRuns<kDateStates>(dateScanTable, DA_YEAR) == 4);

// ---- Time grammar -----------------------------------------------------------
//
//  T_START         leading spaces; then the hour's first digit, an opening
//                  quote, the keyword "time", or "@"
//  T_KW_I..E       the rest of the keyword "time"
//  T_OPEN_QUOTE    after the keyword or "@": spaces, then a required quote
//  T_HOUR1         after an opening quote: the hour's first digit
//  T_HOUR2         the hour's second digit or the colon
//  T_HOUR_SEP      the colon after a two-digit hour
//  T_MINUTE1       the minute's first digit
//  T_MINUTE2       the minute's second digit, the colon, or the end of text
//  T_MINUTE_SEP    after a two-digit minute: the colon or the end of text
//  T_SECOND1..2    the second: exactly two digits
//  T_AFTER_SECOND  a closing quote, the full stop before a fraction, or
//                  anything else, which ends the scan unexamined
//  T_FRACTION      fraction digits (further full stops skipped), then a
//                  closing quote or anything else as above
// Fast path: scanTimeFast below; ScanTime.FastPathMatchesTable* and
// ScanDateTime.FastPathsMatchTablesOnRandomTexts hold the two equal.
enum TimeState : int16_t {
    T_START,
    T_KW_I,
    T_KW_M,
    T_KW_E,
    T_OPEN_QUOTE,
    T_HOUR1,
    T_HOUR2,
    T_HOUR_SEP,
    T_MINUTE1,
    T_MINUTE2,
    T_MINUTE_SEP,
    T_SECOND1,
    T_SECOND2,
    T_AFTER_SECOND,
    T_FRACTION,
    T_END
};
constexpr int kTimeStates = T_END;

enum TimeAction : int16_t {
    TA_NONE,     // nothing
    TA_REJECT,   // stop: ST_SYNTAX
    TA_HOUR,     // hour = hour * 10 + digit
    TA_MINUTE,   // minute = minute * 10 + digit
    TA_SECOND,   // second = second * 10 + digit
    TA_FRACTION  // fraction = fraction * 10 + digit, modulo 65536
};

// clang-format off
constexpr ScanRow timeScanTable[] = {
//    match   action       adv  next
    // T_START
    {kDigit, TA_HOUR,      1, T_HOUR2},
    {' ',    TA_NONE,      1, T_START},
    {'t',    TA_NONE,      1, T_KW_I},
    {'T',    TA_NONE,      1, T_KW_I},
    {'\'',   TA_NONE,      1, T_HOUR1},
    {'"',    TA_NONE,      1, T_HOUR1},
    {'@',    TA_NONE,      1, T_OPEN_QUOTE},
    {kOther, TA_REJECT,    0, T_END},
    // T_KW_I
    {'i',    TA_NONE,      1, T_KW_M},
    {'I',    TA_NONE,      1, T_KW_M},
    {kOther, TA_REJECT,    0, T_END},
    // T_KW_M
    {'m',    TA_NONE,      1, T_KW_E},
    {'M',    TA_NONE,      1, T_KW_E},
    {kOther, TA_REJECT,    0, T_END},
    // T_KW_E
    {'e',    TA_NONE,      1, T_OPEN_QUOTE},
    {'E',    TA_NONE,      1, T_OPEN_QUOTE},
    {kOther, TA_REJECT,    0, T_END},
    // T_OPEN_QUOTE
    {' ',    TA_NONE,      1, T_OPEN_QUOTE},
    {'\'',   TA_NONE,      1, T_HOUR1},
    {'"',    TA_NONE,      1, T_HOUR1},
    {kOther, TA_REJECT,    0, T_END},
    // T_HOUR1
    {kDigit, TA_HOUR,      1, T_HOUR2},
    {kOther, TA_REJECT,    0, T_END},
    // T_HOUR2
    {kDigit, TA_HOUR,      1, T_HOUR_SEP},
    {':',    TA_NONE,      1, T_MINUTE1},
    {kOther, TA_REJECT,    0, T_END},
    // T_HOUR_SEP
    {':',    TA_NONE,      1, T_MINUTE1},
    {kOther, TA_REJECT,    0, T_END},
    // T_MINUTE1
    {kDigit, TA_MINUTE,    1, T_MINUTE2},
    {kOther, TA_REJECT,    0, T_END},
    // T_MINUTE2
    {kDigit, TA_MINUTE,    1, T_MINUTE_SEP},
    {':',    TA_NONE,      1, T_SECOND1},
    {'\0',   TA_NONE,      0, T_END},
    {kOther, TA_REJECT,    0, T_END},
    // T_MINUTE_SEP
    {':',    TA_NONE,      1, T_SECOND1},
    {'\0',   TA_NONE,      0, T_END},
    {kOther, TA_REJECT,    0, T_END},
    // T_SECOND1
    {kDigit, TA_SECOND,    1, T_SECOND2},
    {kOther, TA_REJECT,    0, T_END},
    // T_SECOND2
    {kDigit, TA_SECOND,    1, T_AFTER_SECOND},
    {kOther, TA_REJECT,    0, T_END},
    // T_AFTER_SECOND
    {'\'',   TA_NONE,      1, T_END},
    {'"',    TA_NONE,      1, T_END},
    {'.',    TA_NONE,      1, T_FRACTION},
    {kOther, TA_NONE,      0, T_END},
    // T_FRACTION
    {kDigit, TA_FRACTION,  1, T_FRACTION},
    {'\'',   TA_NONE,      1, T_END},
    {'"',    TA_NONE,      1, T_END},
    {'.',    TA_NONE,      1, T_FRACTION},
    {kOther, TA_NONE,      0, T_END},
};
// clang-format on
static_assert(scanning::wellFormed<kTimeStates>(timeScanTable));
constexpr DenseTable<kTimeStates> kTimeDense = scanning::denseTable<kTimeStates>(timeScanTable);

// Every digit action multiplies its field by 10 and adds the digit, in the
// field's own width (so the fraction wraps modulo 65536).
inline uint16_t addDigit(uint16_t field, unsigned char c) {
    return static_cast<uint16_t>(field * 10 + (c - '0'));
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isQuote(char c) { return c == '\'' || c == '"'; }

// The common shape of a date without the table: spaces, an optional
// opening quote, four year digits, a hyphen, one or two month digits, a
// hyphen, one or two day digits and an optional closing quote. On true, d
// and *end are what the table walk gives for the text; on false (a keyword,
// an at sign, or any text the grammar rejects) the table decides.
bool scanDateFast(const char *p, DateRecord &d, const char *&end) {
    while (*p == ' ') ++p;
    if (isQuote(*p)) ++p;
    if (!isDigit(p[0]) || !isDigit(p[1]) || !isDigit(p[2]) || !isDigit(p[3]) || p[4] != '-') return false;
    d.year = ((p[0] - '0') * 10 + (p[1] - '0')) * 100 + (p[2] - '0') * 10 + (p[3] - '0');
    p += 5;
    if (!isDigit(*p)) return false;
    d.month = static_cast<uint16_t>(*p++ - '0');
    if (isDigit(*p)) d.month = addDigit(d.month, static_cast<unsigned char>(*p++));
    if (*p != '-' || !isDigit(p[1])) return false;
    ++p;
    d.day = static_cast<uint16_t>(*p++ - '0');
    if (isDigit(*p)) d.day = addDigit(d.day, static_cast<unsigned char>(*p++));
    if (isQuote(*p)) ++p;
    end = p;
    return true;
}

// The same for a time: spaces, an optional opening quote, one or two hour
// digits, a colon, one or two minute digits, then the end of the text or a
// colon, two second digits and what may follow them (a closing quote, or a
// fraction with its skipped full stops and closing quote).
bool scanTimeFast(const char *p, TimeRecord &t) {
    while (*p == ' ') ++p;
    if (isQuote(*p)) ++p;
    if (!isDigit(*p)) return false;
    t.hour = static_cast<uint16_t>(*p++ - '0');
    if (isDigit(*p)) t.hour = addDigit(t.hour, static_cast<unsigned char>(*p++));
    if (*p != ':' || !isDigit(p[1])) return false;
    ++p;
    t.minute = static_cast<uint16_t>(*p++ - '0');
    if (isDigit(*p)) t.minute = addDigit(t.minute, static_cast<unsigned char>(*p++));
    if (*p == 0) return true;
    if (p[0] != ':' || !isDigit(p[1]) || !isDigit(p[2])) return false;
    t.second = static_cast<uint16_t>((p[1] - '0') * 10 + (p[2] - '0'));
    p += 3;
    if (*p != '.') return true;
    for (++p;; ++p) {
        if (isDigit(*p))
            t.fraction = addDigit(t.fraction, static_cast<unsigned char>(*p));
        else if (*p != '.')
            return true;
    }
}

}  // namespace

// The table walks (scan/table_walks.h).
const char *walkDate(const char *text, DateRecord &d) {
    return scanning::walk<kDateStates>(kDateDense, text, [&d](int action, unsigned char c) {
        switch (action) {
            case DA_REJECT:
                return false;
            case DA_YEAR:
                d.year = d.year * 10 + (c - '0');
                break;
            case DA_MONTH:
                d.month = addDigit(d.month, c);
                break;
            case DA_DAY:
                d.day = addDigit(d.day, c);
                break;
        }
        return true;
    });
}

bool walkTime(const char *text, TimeRecord &t) {
    return scanning::walk<kTimeStates>(kTimeDense, text, [&t](int action, unsigned char c) {
               switch (action) {
                   case TA_REJECT:
                       return false;
                   case TA_HOUR:
                       t.hour = addDigit(t.hour, c);
                       break;
                   case TA_MINUTE:
                       t.minute = addDigit(t.minute, c);
                       break;
                   case TA_SECOND:
                       t.second = addDigit(t.second, c);
                       break;
                   case TA_FRACTION:
                       t.fraction = addDigit(t.fraction, c);
                       break;
               }
               return true;
           }) != nullptr;
}

int32_t finishDate(const DateRecord &d, const char *end, DateRecord *date, const char **stop) {
    *date = d;
    if (!end) return ST_SYNTAX;
    if (!dateInRange(d)) return ST_BAD_DATETIME;
    if (stop) *stop = end;
    return ST_OK;
}

int32_t finishTime(const TimeRecord &t, bool accepted, TimeRecord *time) {
    *time = t;
    if (!accepted) return ST_SYNTAX;
    return timeInRange(t) ? ST_OK : ST_BAD_DATETIME;
}

int32_t scanDate(const char *text, DateRecord *date, const char **stop) {
    DateRecord d{};
    const char *end = nullptr;
    if (!scanDateFast(text, d, end)) {
        d = DateRecord{};
        end = walkDate(text, d);
    }
    return finishDate(d, end, date, stop);
}

int32_t scanTime(const char *text, TimeRecord *time) {
    TimeRecord t{};
    bool accepted = scanTimeFast(text, t);
    if (!accepted) {
        t = TimeRecord{};
        accepted = walkTime(text, t);
    }
    return finishTime(t, accepted, time);
}

int32_t scanTimestamp(const char *text, DateRecord *date, TimeRecord *time) {
    const char *rest = nullptr;
    int32_t status = scanDate(text, date, &rest);
    if (status != ST_OK) return status;
    return scanTime(rest, time);
}

}  // namespace zlv
