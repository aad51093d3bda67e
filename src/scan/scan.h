// SPDX-License-Identifier: MIT
// The text scanners: state tables walked by one loop, each with a
// hand-written path for the usual shapes. The date, time and number
// grammars share the ScanRow layout and the loop (scan_loop.h); the
// escape-clause rewriter (native/) keeps its own table in the same layout.
// Here too: floating-point text read as a double (text_to_double.cpp,
// number_text.h). The scanners fill plain records and report a status;
// the conversion families (convert/) and the exports (api/) call them, and
// they reach down to platform/ only.
#pragma once

#include <cstdint>

#include "zlvsbase11.h"

namespace zlv {

// One row of a state table.
//   match    1 = any decimal digit; 2 = default (any character, always the
//            last row of a state's list); any other value = exactly that
//            character, 0 being the text's terminator.
//   action   what to do to the record; 0 = nothing, the rest per grammar.
//   advance  non-zero: consume the character.
//   next     the next state; the grammar's state count ends the scan.
struct ScanRow {
    uint8_t match;
    int16_t action;
    uint16_t advance;
    int16_t next;
};

inline constexpr uint8_t kMatchDigit = 1;
inline constexpr uint8_t kMatchDefault = 2;

// Reads a date literal into *date (every field set to 0 first; on a failure
// it holds the digits read so far). What follows the day (and a closing
// quote) is not examined. On ST_OK, *stop (when given) receives the first
// character not consumed; otherwise *stop is not written.
// Returns ST_OK, ST_SYNTAX or ST_BAD_DATETIME (year below 1, month outside
// 1 to 12 or day outside 1 to 31).
int32_t scanDate(const char *text, DateRecord *date, const char **stop);

// Reads a time literal into *time (every field set to 0 first; on a failure
// it holds the digits read so far). The fraction is its digits' value,
// unscaled and modulo 65536. Returns ST_OK, ST_SYNTAX or ST_BAD_DATETIME
// (hour above 23, minute or second above 59).
int32_t scanTime(const char *text, TimeRecord *time);

// A date, then from where it ended a time; the first status that is not
// ST_OK (the time record is not touched when the date fails).
int32_t scanTimestamp(const char *text, DateRecord *date, TimeRecord *time);

// Checks that text is a plain decimal number and measures it: its sign, the
// digits before and after the decimal point (each count stops at 65535
// rather than wrap) and the exponent as written. Each result pointer may be
// null; none is stored unless the status is ST_OK. Returns ST_OK,
// ST_SYNTAX or ST_RANGE (a written exponent outside -307 to 308, tested
// first, so "1e999x" gives ST_RANGE).
int32_t scanNumber(const char *text, int16_t *sign, uint16_t *intDigits, uint16_t *fracDigits,
                   int16_t *exponent);

// What sb_ascToDouble and sb_wcsToDouble answer (text_to_double.cpp): the
// whole texts "nan", "+inf", "inf" and "-inf", in any case, give the
// not-a-number with every fraction bit set and the infinities; any other
// text the bits glibc's atof gives for it in the C locale, "." the decimal
// point whatever the process locale, on every target. The wide text is
// narrowed by readAsNarrow (platform.h); a long one that finds no block
// reads as "nan" does.
double readDouble(const char *text);
double readWideDouble(const char16_t *text);

// scanNumber and, on ST_OK, the value readDouble gives for the same
// text (when value is not null), in one pass for the usual shapes: what the
// text conversions to floating point want. Nothing is stored unless the
// status is ST_OK.
int32_t scanNumberValue(const char *text, int16_t *sign, uint16_t *intDigits, uint16_t *fracDigits,
                        int16_t *exponent, double *value);

}  // namespace zlv
