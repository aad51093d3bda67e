/* SPDX-License-Identifier: MIT */
/* Calls each of the nine functions once and checks its answer. It is C89
   and C++98 both, so that tests/c/check_standards.sh can compile it as every
   C standard from C89 and every C++ standard from C++98 on: no // comments,
   declarations first, no long long, no cast left to the language. */
#include <stdio.h>
#include <string.h>

#include "expect.h"
#include "zlvsbase11.h"

/* The wide unit: char16_t, but uint_least16_t before C++11. */
#ifdef ZLVSBASE11_NO_CHAR16
typedef uint_least16_t wide_unit;
#else
typedef char16_t wide_unit;
#endif

int main(void) {
    static const wide_unit wide[] = {'2', '.', '5', 0};
    static const char statement[] = "select {fn ucase('a')} from t where d = {d '2024-03-07'}";
    static const char native[] = "select  ucase('a') from t where d = @'2024-03-07'";
    ValueRecord src;
    ValueRecord dst;
    DateRecord date;
    TimeRecord time;
    char buffer[64];
    int32_t value = 42;
    int16_t small = 0;
    uint32_t length = 0;
    int32_t offset = 0;
    uint64_t nativeLength = 0;

    expect(sb_zsqlTypeLength(TYPE_INTEGER) == 4, "sb_zsqlTypeLength");
    expect(sb_getConvCode(TYPE_WCHAR, TYPE_CHAR) == 5, "sb_getConvCode");

    memset(&src, 0, sizeof src);
    src.type = TYPE_INTEGER;
    memcpy(src.data, &value, sizeof value);
    memset(&dst, 0, sizeof dst);
    expect(sb_zsqlConvert(&dst, &src, TYPE_SMALLINT, 2, DATEFMT_YMD, '-', NULL) == ST_OK, "sb_zsqlConvert");
    memcpy(&small, dst.data, sizeof small);
    expect(small == 42, "sb_zsqlConvert's value");

    expect(sb_zdbcConvert(&src, TYPE_VARCHAR, buffer, sizeof buffer, &length, &offset, DATEFMT_YMD, '-',
                          NULL) == ST_OK,
           "sb_zdbcConvert");
    expect(strcmp(buffer, "42") == 0 && length == 2, "sb_zdbcConvert's text");

    expect(sb_ascToDouble("-1.5e3") == -1500.0, "sb_ascToDouble");
    expect(sb_wcsToDouble(wide) == 2.5, "sb_wcsToDouble");

    date.year = 2024;
    date.month = 2;
    date.day = 29;
    expect(sb_checkDate(&date) == ST_OK, "sb_checkDate");
    time.hour = 24;
    time.minute = 0;
    time.second = 0;
    time.fraction = 0;
    expect(sb_checkTime(&time) == ST_BAD_DATETIME, "sb_checkTime");

    expect(sb_zdbcNative(statement, buffer, sizeof buffer, &nativeLength) == ST_OK, "sb_zdbcNative");
    /* The text, its terminator and one more zero, all counted. */
    expect(strcmp(buffer, native) == 0 && nativeLength == strlen(native) + 2, "sb_zdbcNative's text");

    if (failures == 0) printf("every function: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
