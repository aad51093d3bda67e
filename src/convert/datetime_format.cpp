// SPDX-License-Identifier: MIT
// Dates, times and timestamps as narrow text, written digit pair by digit
// pair: the same bytes as the printf formats in datetime_format.h, without
// parsing a format string on every call.
#include "convert/datetime_format.h"

#include <cstring>

#include "platform/platform.h"
#include "zlvsbase11.h"

namespace zlv {
namespace {

// "00" to "99": the two digits of v at kDigitPairs.text[2 * v].
struct DigitPairs {
    char text[200];
};
constexpr DigitPairs makeDigitPairs() {
    DigitPairs pairs{};
    for (int v = 0; v < 100; ++v) {
        pairs.text[2 * v] = static_cast<char>('0' + v / 10);
        pairs.text[2 * v + 1] = static_cast<char>('0' + v % 10);
    }
    return pairs;
}
constexpr DigitPairs kDigitPairs = makeDigitPairs();

// Two digits of v < 100 ("%02hu" of a field that passed its range check).
char *putTwo(char *p, uint32_t v) {
    std::memcpy(p, &kDigitPairs.text[2 * v], 2);
    return p + 2;
}

// v in decimal with at least minDigits digits, zero-filled ("%0Nu").
char *putDecimal(char *p, uint32_t v, int minDigits) {
    char digits[10];
    char *start = digits + sizeof digits;
    while (v >= 100) {
        start -= 2;
        std::memcpy(start, &kDigitPairs.text[2 * (v % 100)], 2);
        v /= 100;
    }
    if (v >= 10) {
        start -= 2;
        std::memcpy(start, &kDigitPairs.text[2 * v], 2);
    } else {
        *--start = static_cast<char>('0' + v);
    }
    while (digits + sizeof digits - start < minDigits) *--start = '0';
    size_t n = static_cast<size_t>(digits + sizeof digits - start);
    std::memcpy(p, start, n);
    return p + n;
}

// "%04d" of a year >= 1.
char *putYear(char *p, int32_t year) {
    uint32_t y = static_cast<uint32_t>(year);
    if (y < 10000) return putTwo(putTwo(p, y / 100), y % 100);
    return putDecimal(p, y, 4);
}

// "%02hu" of a fraction, 0 to 65535.
char *putFraction(char *p, uint16_t fraction) {
    if (fraction < 100) return putTwo(p, fraction);
    return putDecimal(p, fraction, 2);
}

// The record itself when srcLen is its size; otherwise the packed value in
// the first four source bytes, unpacked.
template <typename Record>
void readSource(const void *src, uint32_t srcLen, Record *out, void (*unpack)(uint32_t, Record *)) {
    if (srcLen == sizeof(Record)) {
        std::memcpy(out, src, sizeof *out);
        return;
    }
    uint32_t packed;
    std::memcpy(&packed, src, sizeof packed);
    unpack(packed, out);
}

void readTimestamp(const void *src, uint32_t srcLen, TimestampRecord *stamp) {
    if (srcLen == sizeof(TimestampRecord)) {
        std::memcpy(stamp, src, sizeof *stamp);
        return;
    }
    uint32_t packed[2];
    std::memcpy(packed, src, sizeof packed);
    base_unpackDate(packed[0], &stamp->date);
    base_unpackTime(packed[1], &stamp->time);
}

bool dateInRange(const DateRecord &d) {
    return d.year >= 1 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31;
}
bool timeInRange(const TimeRecord &t) { return t.hour <= 23 && t.minute <= 59 && t.second <= 59; }
bool knownDateFormat(int32_t f) { return f == DATEFMT_MDY || f == DATEFMT_YMD || f == DATEFMT_DMY; }

// The date fields in the order the format code gives, the separator between
// them. The format code has been checked.
char *putDate(char *p, const DateRecord &d, int32_t dateFormat, char sep) {
    if (dateFormat == DATEFMT_YMD) {
        p = putYear(p, d.year);
        *p++ = sep;
        p = putTwo(p, d.month);
        *p++ = sep;
        return putTwo(p, d.day);
    }
    p = putTwo(p, dateFormat == DATEFMT_MDY ? d.month : d.day);
    *p++ = sep;
    p = putTwo(p, dateFormat == DATEFMT_MDY ? d.day : d.month);
    *p++ = sep;
    return putYear(p, d.year);
}

char *putTime(char *p, const TimeRecord &t) {
    p = putTwo(p, t.hour);
    *p++ = ':';
    p = putTwo(p, t.minute);
    *p++ = ':';
    return putTwo(p, t.second);
}

// Terminates the text that runs from out to end and gives its length. A
// zero separator has already ended the text at the first field: the length
// is measured up to that byte.
uint32_t finishText(char *out, char *end, char sep) {
    *end = 0;
    if (sep == 0) return static_cast<uint32_t>(std::strlen(out));
    return static_cast<uint32_t>(end - out);
}

}  // namespace

int32_t formatDate(const void *src, uint32_t srcLen, int32_t dateFormat, char dateSep, char *out,
                   uint32_t *reportedLen) {
    DateRecord date;
    readSource(src, srcLen, &date, base_unpackDate);
    if (!dateInRange(date)) return ST_BAD_DATETIME;
    if (!knownDateFormat(dateFormat)) return ST_BAD_ARG;
    uint32_t length = finishText(out, putDate(out, date, dateFormat, dateSep), dateSep);
    if (reportedLen) *reportedLen = length + 1;
    return ST_OK;
}

int32_t formatTime(const void *src, uint32_t srcLen, char *out, uint32_t *reportedLen) {
    TimeRecord time;
    readSource(src, srcLen, &time, base_unpackTime);
    if (!timeInRange(time)) return ST_BAD_DATETIME;
    char *end = putTime(out, time);
    *end = 0;
    if (reportedLen) *reportedLen = static_cast<uint32_t>(end - out);
    return ST_OK;
}

int32_t formatTimestamp(const void *src, uint32_t srcLen, int32_t dateFormat, char dateSep, char *out,
                        uint32_t *reportedLen) {
    TimestampRecord stamp;
    readTimestamp(src, srcLen, &stamp);
    if (!dateInRange(stamp.date) || !timeInRange(stamp.time)) return ST_BAD_DATETIME;
    if (!knownDateFormat(dateFormat)) return ST_BAD_ARG;
    char *p = putDate(out, stamp.date, dateFormat, dateSep);
    *p++ = ' ';
    p = putTime(p, stamp.time);
    if (stamp.time.fraction != 0) {
        *p++ = '.';
        p = putFraction(p, stamp.time.fraction);
    }
    uint32_t length = finishText(out, p, dateSep);
    if (reportedLen) *reportedLen = length;
    return ST_OK;
}

}  // namespace zlv
