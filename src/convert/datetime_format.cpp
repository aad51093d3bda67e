// SPDX-License-Identifier: MIT
// Dates, times and timestamps as narrow text, written digit pair by digit
// pair: the same bytes as the printf formats in datetime_format.h, without
// parsing a format string on every call.
#include "convert/datetime_format.h"

#include <cstring>

#include "convert/text_output.h"
#include "platform/platform.h"
#include "zlvsbase11.h"

namespace zlv {
namespace {

// Two digits of v < 100 ("%02hu" of a field that passed its range check).
char *putTwo(char *p, uint32_t v) {
    writePair(p, v);
    return p + 2;
}

// "%04d" of a year >= 1.
char *putYear(char *p, int32_t year) {
    uint32_t y = static_cast<uint32_t>(year);
    if (y >= 10000) return putDecimal(p, y, 4);
    writeFour(p, y);
    return p + 4;
}

// "%02hu" of a fraction, 0 to 65535.
char *putFraction(char *p, uint16_t fraction) {
    if (fraction >= 100) return putDecimal(p, fraction, 2);
    return putTwo(p, fraction);
}

// The record itself when srcLen is its size; otherwise the packed value in
// the first four source bytes, unpacked.
template <typename Record>
void readSource(const void *src, uint32_t srcLen, Record *out, void (*unpack)(uint32_t, Record *)) {
    if (isUnpacked<Record>(srcLen)) {
        std::memcpy(out, src, sizeof *out);
        return;
    }
    uint32_t packed;
    std::memcpy(&packed, src, sizeof packed);
    unpack(packed, out);
}

void readTimestamp(const void *src, uint32_t srcLen, TimestampRecord *stamp) {
    if (isUnpacked<TimestampRecord>(srcLen)) {
        std::memcpy(stamp, src, sizeof *stamp);
        return;
    }
    uint32_t packed[2];
    std::memcpy(packed, src, sizeof packed);
    base_unpackDate(packed[0], &stamp->date);
    base_unpackTime(packed[1], &stamp->time);
}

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
