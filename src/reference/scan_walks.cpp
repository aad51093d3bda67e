// SPDX-License-Identifier: MIT
// The scanners' reference walks: each scanner by its table walk alone,
// without the fast path that the shipped scanner tries first.
#include <cstdint>

#include "reference/reference_walks.h"
#include "scan/number_text.h"
#include "scan/table_walks.h"

namespace zlv {

int32_t scanDateByTable(const char *text, DateRecord *date, const char **stop) {
    DateRecord d{};
    const char *end = walkDate(text, d);
    return finishDate(d, end, date, stop);
}

int32_t scanTimeByTable(const char *text, TimeRecord *time) {
    TimeRecord t{};
    return finishTime(t, walkTime(text, t), time);
}

int32_t scanNumberByTable(const char *text, int16_t *sign, uint16_t *intDigits, uint16_t *fracDigits,
                          int16_t *exponent) {
    NumberShape n;
    walkNumber(text, n);
    return finishNumber(n, sign, intDigits, fracDigits, exponent);
}

}  // namespace zlv
