/*
 * zlvsbase11 — SQL base functions of the engine: value conversion, text
 * reading and writing, and the rewriting of client escape clauses into
 * native SQL.
 *
 * The library keeps no state of its own. Every function works on its
 * arguments only and returns before anything else happens, so any number of
 * threads may call it at once on different records and buffers.
 *
 * This header compiles as C99 and as C++.
 */
#ifndef ZLVSBASE11_H
#define ZLVSBASE11_H

#include <stdint.h>

#ifdef __cplusplus
/* char16_t is a keyword in C++. */
#else
#include <uchar.h>
#endif

#if defined(ZLVSBASE11_STATIC)
#define SB_API
#elif defined(ZLVSBASE11_BUILDING)
#define SB_API __attribute__((visibility("default")))
#else
#define SB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Type codes. A code outside this list has no class and converts to and
 * from nothing; codes 15, 19, 23, 24, 25 and 26 are reserved (they have a
 * fixed length but no conversion).
 * ------------------------------------------------------------------------ */
#define TYPE_CHAR 1
#define TYPE_VARCHAR 2
#define TYPE_WCHAR 3
#define TYPE_WVARCHAR 4
#define TYPE_BINARY 5
#define TYPE_VARBINARY 6
#define TYPE_BOOLEAN 7
#define TYPE_TINYINT 8
#define TYPE_SMALLINT 9
#define TYPE_INTEGER 10
#define TYPE_BIGINT 11
#define TYPE_REAL 12
#define TYPE_FLOAT 13
#define TYPE_DOUBLE 14
#define TYPE_DATE 16
#define TYPE_TIME 17
#define TYPE_TIMESTAMP 18
#define TYPE_LONGVARCHAR 20
#define TYPE_LONGWVARCHAR 21
#define TYPE_LONGVARBINARY 22

/* ------------------------------------------------------------------------
 * Status codes. Only ST_OK and ST_TRUNCATED are successes; on any other
 * status a conversion writes nothing back (the destination record's fields,
 * or the caller's length and offset, keep their values), although bytes at
 * the destination itself may have been partly written.
 * ------------------------------------------------------------------------ */
#define ST_OK 0            /* success */
#define ST_TRUNCATED 1     /* success, but less than the whole value */
#define ST_NO_DATA (-1)    /* piecewise read past the last piece */
#define ST_BAD_DATETIME 15 /* date or time outside calendar/clock ranges */
#define ST_NO_MEMORY 18    /* a temporary buffer could not be allocated */
#define ST_BAD_HEX 20      /* odd length or non-hex digit for a binary */
#define ST_SYNTAX 21       /* text outside the date, time or number grammar */
#define ST_BAD_ARG 28      /* missing argument, bad date format code */
#define ST_RANGE 54        /* number outside the target's range */
#define ST_RIGHT_TRUNC 55  /* result does not fit its destination */
#define ST_NO_CONV 63      /* the two types have no conversion */
#define ST_BAD_ESCAPE 68   /* malformed escape clause in statement text */

/* Date field orders for text results. */
#define DATEFMT_MDY 1
#define DATEFMT_YMD 2
#define DATEFMT_DMY 3

/*
 * A typed value as the engine hands it over.
 *
 * type       the type code.
 * length     the value's length in bytes, or 0 for the type's fixed length
 *            (sb_zsqlTypeLength). Text lengths count the terminator: one
 *            byte for narrow text, two for wide text.
 * truncated  1 when the conversion that produced the record reported
 *            ST_TRUNCATED, else 0. Written only by sb_zsqlConvert.
 * data       for text and binary types a pointer (stored with memcpy, as the
 *            field is not pointer-aligned) to bytes the caller owns; for
 *            every other type the value itself. Dates, times and timestamps
 *            lie packed, or unpacked (DateRecord, TimeRecord,
 *            TimestampRecord) when length is 8 (16 for a timestamp).
 *
 * The record is 28 bytes with data at offset 12.
 */
typedef struct ValueRecord {
    int32_t type;
    uint32_t length;
    int32_t truncated;
    unsigned char data[16];
} ValueRecord;

typedef struct DateRecord {
    int32_t year;   /* 1 and up */
    uint16_t month; /* 1 to 12 */
    uint16_t day;   /* 1 to 31; not checked against the month */
} DateRecord;

typedef struct TimeRecord {
    uint16_t hour;     /* 0 to 23 */
    uint16_t minute;   /* 0 to 59 */
    uint16_t second;   /* 0 to 59 */
    uint16_t fraction; /* the fraction digits' value, unscaled (.5 is 5) */
} TimeRecord;

typedef struct TimestampRecord {
    DateRecord date;
    TimeRecord time;
} TimestampRecord;

/*
 * Packed forms, as the engine stores them in a ValueRecord of length 0:
 *
 *   PackedDate (4 bytes)  bits 31..9 year (1 to 8388607), 8..5 month, 4..0 day
 *   PackedTime (4 bytes)  bits 31..27 hour, 26..21 minute, 20..15 second,
 *                         14..0 fraction (0 to 32767)
 *   timestamp  (8 bytes)  the PackedDate, then the PackedTime
 *
 * Packed dates and packed times each compare as unsigned numbers in
 * chronological order. A time whose fraction exceeds 32767 has no packed
 * form: text conversions to a packed time or timestamp refuse it with
 * ST_BAD_DATETIME, while the unpacked targets keep every fraction.
 */

/* The fixed storage length of a type in bytes; 0 for variable-length types
 * and for every unknown code. */
SB_API uint16_t sb_zsqlTypeLength(int32_t type);

/* The conversion code (1 to 184) from sourceType to targetType, or 0 when
 * the pair has no conversion. Note the order: target first. */
SB_API uint8_t sb_getConvCode(int32_t targetType, int32_t sourceType);

/*
 * Converts srcRecord into dstRecord as targetType.
 *
 * For a text or binary target the caller first stores a pointer to its
 * buffer of dstCap bytes in dstRecord->data; for every other target the
 * value is written into dstRecord->data itself. Fixed-size targets receive
 * their full width (up to 16 bytes) whatever dstCap says; for dates, times
 * and timestamps dstCap chooses the form: 8 (16 for a timestamp) gives the
 * unpacked record, any other value the packed form.
 *
 * On ST_OK or ST_TRUNCATED the record is completed: type = targetType,
 * length = 0 for the fixed-size types 7 to 18, else the result length,
 * truncated = 1 for ST_TRUNCATED. Long text and binary values deliver their
 * first piece only. On every other status the record's fields keep their
 * values.
 *
 * Returns ST_BAD_ARG when a record is missing, or when a text or binary
 * target has no buffer although dstCap is not 0; ST_NO_CONV when the types
 * have no conversion; otherwise the conversion's status.
 */
SB_API int32_t sb_zsqlConvert(ValueRecord *dstRecord, const ValueRecord *srcRecord, int32_t targetType,
                              uint32_t dstCap, int32_t dateFormat, char dateSep, void *memCtx);

/*
 * Converts srcRecord into the application buffer dst of dstCap bytes.
 *
 * lengthOut   optional; receives the result length in bytes.
 * offsetInOut optional; in: where a piecewise read goes on (a negative value
 *             reads from the start); out: where the next piece begins. Pass
 *             back what the previous call returned.
 *
 * Long text and binary values are read piece by piece: ST_TRUNCATED says more
 * remains, ST_OK that this piece was the last, and a further call returns
 * ST_NO_DATA. A text target with dstCap 0 (a wide one with dstCap below 2) is
 * a length query: nothing is written, the offset stays, *lengthOut receives
 * the bytes that remain and the status is ST_TRUNCATED (ST_NO_DATA once all
 * was delivered). dst may be null only for such a query (dstCap 0).
 *
 * Numbers written as text (from the boolean, integer, real and double types)
 * are not read piecewise: every call writes the whole text, cut to dstCap - 1
 * characters (nothing at dstCap 0) when it does not fit. ST_RIGHT_TRUNC then
 * says that whole digits or the exponent were lost, dstCap 0 included;
 * ST_TRUNCATED (floating point only) that only fraction digits were. The
 * decimal point is always ".", whatever the process locale.
 *
 * Fixed-size targets receive their full width whatever dstCap says (except
 * the raw copy between binary and fixed-size values, which checks dstCap).
 * On any status but ST_OK and ST_TRUNCATED neither *lengthOut nor
 * *offsetInOut is written. The source record is never written.
 */
SB_API int32_t sb_zdbcConvert(const ValueRecord *srcRecord, int32_t targetType, void *dst, uint32_t dstCap,
                              uint32_t *lengthOut, int32_t *offsetInOut, int32_t dateFormat, char dateSep,
                              void *memCtx);

/* Reads a floating-point number from zero-terminated text. The whole texts
 * "nan", "+inf", "inf" and "-inf" (in any case) give a quiet NaN and the
 * infinities; any other text is read as the C library's atof reads it in the
 * C locale, whatever the process locale. */
SB_API double sb_ascToDouble(const char *text);

/* sb_ascToDouble for zero-terminated wide text. */
SB_API double sb_wcsToDouble(const char16_t *text);

/* ST_OK when year >= 1, month is 1 to 12 and day is 1 to 31, else
 * ST_BAD_DATETIME. */
SB_API int32_t sb_checkDate(const DateRecord *date);

/* ST_OK when hour <= 23, minute <= 59 and second <= 59, else
 * ST_BAD_DATETIME. The fraction is not checked. */
SB_API int32_t sb_checkTime(const TimeRecord *time);

/*
 * Rewrites the escape clauses of a client statement into native SQL.
 *
 * text        the statement, zero-terminated.
 * buffer      receives the output, bufferSize bytes.
 * lengthOut   optional; receives the reported length on success.
 *
 * Returns ST_OK or ST_BAD_ESCAPE (the buffer then holds what was produced so
 * far, without a terminator), or ST_BAD_ARG when text or buffer is missing.
 */
SB_API int32_t sb_zdbcNative(const char *text, char *buffer, uint64_t bufferSize, uint64_t *lengthOut);

#ifdef __cplusplus
}
#endif

#endif /* ZLVSBASE11_H */
