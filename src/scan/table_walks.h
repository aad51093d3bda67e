// SPDX-License-Identifier: MIT
// The scanners' table walks, without the fast paths in front of them:
// scanDate, scanTime and scanNumber leave to them every text their fast
// paths do not take, and the reference scanners of the tests run them
// alone. Each walk starts in its grammar's first state and fills a record
// that the caller has zeroed; each finish turns what a walk (or a fast
// path) found into the scanner's status and results.
#pragma once

#include <cstdint>

#include "scan/number_text.h"
#include "zlvsbase11.h"

namespace zlv {

// The date grammar's walk: returns the first character not consumed, or
// null when the grammar rejects the text (d then holds the digits read so
// far).
const char *walkDate(const char *text, DateRecord &d);

// The time grammar's walk: false when the grammar rejects the text (t then
// holds the digits read so far).
bool walkTime(const char *text, TimeRecord &t);

// The number grammar's walk: the counts, the exponent and the syntax flag
// in n (the fields only scanNumberFast fills are left alone).
void walkNumber(const char *text, NumberShape &n);

// scanDate's status and results from the record and end (null: rejected)
// that a walk found.
int32_t finishDate(const DateRecord &d, const char *end, DateRecord *date, const char **stop);

// scanTime's status and result from the record a walk found and whether it
// accepted the text.
int32_t finishTime(const TimeRecord &t, bool accepted, TimeRecord *time);

// scanNumber's status and results from the shape a walk found.
int32_t finishNumber(const NumberShape &n, int16_t *sign, uint16_t *intDigits, uint16_t *fracDigits,
                     int16_t *exponent);

}  // namespace zlv
