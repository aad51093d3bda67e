// SPDX-License-Identifier: MIT
// Dates, times and timestamps as narrow text.
//
// Each formatter reads its source unpacked (a DateRecord, TimeRecord or
// TimestampRecord) when srcLen is the record's size, 8, 8 or 16 bytes, and
// packed otherwise (the PackedDate or PackedTime in the first four bytes; a
// timestamp's PackedTime in bytes 4 to 7). It checks the fields before it
// writes anything, then writes the text and a terminator at out:
//
//   date       MDY "%02hu%c%02hu%c%04d"  month, separator, day, separator, year
//              YMD "%04d%c%02hu%c%02hu"  year, separator, month, separator, day
//              DMY "%02hu%c%02hu%c%04d"  day, separator, month, separator, year
//   time       "%02hu:%02hu:%02hu"       hour, minute, second (no fraction)
//   timestamp  the date, a blank, the time, and ".%02hu" of the fraction
//              when the fraction is not 0
//
// The year has at least four digits (0005) and up to ten; the separator byte
// is written as it is given. A separator byte of 0 would end the text in the
// middle: the text is then everything before that byte (a date or timestamp
// in MDY or DMY order is its first field, "03"; in YMD order its year), the
// length reported is that of the shortened text, and no fraction is glued
// onto it. Every reader of the terminated text, narrow or wide, sees the
// same characters.
//
// Statuses: ST_BAD_DATETIME when a field is out of range (year >= 1, month
// 1 to 12, day 1 to 31, hour <= 23, minute and second <= 59; the day is not
// checked against the month, the fraction not at all; a timestamp's date
// first, then its time); ST_BAD_ARG when dateFormat is not DATEFMT_MDY,
// DATEFMT_YMD or DATEFMT_DMY, looked at only after the fields passed. On
// either nothing is written, neither at out nor at reportedLen. On ST_OK
// reportedLen, when given, receives the text length: plus one for a date
// (the terminator counts), without the terminator for a time or timestamp.
#pragma once

#include <cstdint>

#include "zlvsbase11.h"

namespace zlv {

// A date, time or timestamp source is its unpacked Record when srcLen is
// the record's size, else its packed form. The formatters and the
// conversions between the three kinds read their sources by this rule.
template <typename Record>
constexpr bool isUnpacked(uint32_t srcLen) {
    return srcLen == sizeof(Record);
}

// Room each formatter needs at out: the longest text and its terminator.
inline constexpr uint32_t kDateTextRoom = 17;       // 10-digit year: 16 characters
inline constexpr uint32_t kTimeTextRoom = 9;        // always 8 characters
inline constexpr uint32_t kTimestampTextRoom = 32;  // 10-digit year, fraction 65535: 31

int32_t formatDate(const void *src, uint32_t srcLen, int32_t dateFormat, char dateSep, char *out,
                   uint32_t *reportedLen);
int32_t formatTime(const void *src, uint32_t srcLen, char *out, uint32_t *reportedLen);
int32_t formatTimestamp(const void *src, uint32_t srcLen, int32_t dateFormat, char dateSep, char *out,
                        uint32_t *reportedLen);

}  // namespace zlv
