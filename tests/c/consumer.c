/* SPDX-License-Identifier: MIT */
/* A C99 program against the public header and the library. */
#include <stdio.h>
#include <string.h>

#include "expect.h"
#include "zlvsbase11.h"

/* Checks the record size, a type length and a conversion code, then reads a five-character text
   through a four-byte buffer in three calls. The offset carries over from one call to the next, so
   the calls must keep their order. The exit code is 1 if any check failed. */
int main(void) {
    ValueRecord src;
    char text[] = "hello";
    char *pointer = text;
    char buffer[4];
    uint32_t length = 0;
    int32_t offset = 0;
    int32_t status;

    expect(sizeof(ValueRecord) == 28, "ValueRecord is 28 bytes");
    expect(sb_zsqlTypeLength(TYPE_BIGINT) == 8, "bigint length");
    expect(sb_getConvCode(TYPE_WCHAR, TYPE_CHAR) == 5, "conversion code");

    memset(&src, 0, sizeof src);
    src.type = TYPE_VARCHAR;
    /* sizeof counts the terminator, so the length is 6, and the first piece reports that same 6. */
    src.length = (uint32_t)sizeof text;
    memcpy(src.data, &pointer, sizeof pointer);
    status = sb_zdbcConvert(&src, TYPE_CHAR, buffer, sizeof buffer, &length, &offset, DATEFMT_YMD, '-', NULL);
    expect(status == ST_TRUNCATED, "first piece truncated");
    expect(strcmp(buffer, "hel") == 0 && length == 6 && offset == 3, "first piece");
    status = sb_zdbcConvert(&src, TYPE_CHAR, buffer, sizeof buffer, &length, &offset, DATEFMT_YMD, '-', NULL);
    expect(status == ST_OK && strcmp(buffer, "lo") == 0 && offset == 5, "last piece");
    status = sb_zdbcConvert(&src, TYPE_CHAR, buffer, sizeof buffer, &length, &offset, DATEFMT_YMD, '-', NULL);
    /* Offset 5 already covers all five characters, so nothing is left to deliver. */
    expect(status == ST_NO_DATA, "no more data");

    if (failures == 0) printf("C consumer: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
