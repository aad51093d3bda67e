/* SPDX-License-Identifier: MIT */
/**
 * @file zlvsbase11.h
 * @brief zlvsbase11 — SQL base functions of the engine: value conversion,
 * text reading and writing, and the rewriting of client escape clauses into
 * native SQL.
 *
 * The library keeps no state of its own. Every function works on its
 * arguments only and returns before anything else happens, so any number of
 * threads may call it at once on different records and buffers.
 *
 * Ownership. The caller owns every record and buffer it passes. The library
 * reads and writes them only during the call, keeps no pointer to them
 * afterwards, never frees them, and never writes a source record. Memory a
 * conversion needs for itself comes from the engine's heap (memCtx is handed
 * to it unchanged) and is released before the call returns.
 *
 * Character sets. Narrow text is ISO-8859-1, one byte a character, ended by
 * a zero byte; wide text is UTF-16 code units (char16_t), ended by a zero
 * unit. A narrow byte widens to the unit of the same value; a wide unit above
 * 0xFF (a surrogate included) narrows to '?'. One character is one byte or
 * one unit either way, so lengths and offsets convert by a factor of two.
 * Wide text, as a source or a destination, is an array of char16_t: give it
 * an address that is a multiple of 2. At an odd address every function
 * reads and writes the same units and gives the same answer as at an even
 * one.
 *
 * Statuses. Every function that can fail returns one of the ST_* codes
 * below. Only ST_OK and ST_TRUNCATED are successes.
 *
 * This header compiles as every C standard from C89 on and as every C++
 * standard from C++98 on. It needs <stdint.h>, and in C <uchar.h> (char16_t),
 * which C89 and C99 do not promise but the C libraries it is built on have.
 * C++98 and C++03 have no char16_t: there the wide unit is uint_least16_t,
 * the 16-bit unsigned type of the same size that <uchar.h> names char16_t,
 * and ZLVSBASE11_NO_CHAR16 is defined.
 */
#ifndef ZLVSBASE11_H
#define ZLVSBASE11_H

#include <stdint.h>

#ifndef __cplusplus
#include <uchar.h>
#elif __cplusplus < 201103L && !(defined(_MSC_VER) && _MSC_VER >= 1900)
/* Defined before C++11 (Visual C++ 2015 on has char16_t whatever its
 * __cplusplus says): wide text is then an array of uint_least16_t. */
#define ZLVSBASE11_NO_CHAR16 1
#endif

/**
 * @name Version
 * The version of this header, which is the version of the library it comes
 * with. The library exports no function that answers its version: a program
 * that needs one at run time keeps what it was compiled with.
 * @{
 */
#define ZLVSBASE11_VERSION_MAJOR 1 /**< raised for a change that breaks the ABI; the soname's number */
#define ZLVSBASE11_VERSION_MINOR 0 /**< raised for a compatible addition */
#define ZLVSBASE11_VERSION_PATCH 0 /**< raised for a release that only fixes */
/** The version as one number, major × 10000 + minor × 100 + patch, for
 * tests in the preprocessor such as ZLVSBASE11_VERSION_NUMBER >= 10100. */
#define ZLVSBASE11_VERSION_NUMBER 10000
#define ZLVSBASE11_VERSION_STRING "1.0.0" /**< the version as text, "major.minor.patch" */
/** @} */

/** @cond INTERNAL */
/* SB_API marks the nine exported functions: exported from the DLL and
 * imported by its users on Windows, the only default-visibility symbols of
 * the shared library elsewhere, nothing when linking the static library
 * (define ZLVSBASE11_STATIC). */
#if defined(ZLVSBASE11_STATIC)
#define SB_API
#elif defined(_WIN32) || defined(__CYGWIN__)
#if defined(ZLVSBASE11_BUILDING)
#define SB_API __declspec(dllexport)
#else
#define SB_API __declspec(dllimport)
#endif
#elif defined(ZLVSBASE11_BUILDING) && (defined(__GNUC__) || defined(__clang__))
#define SB_API __attribute__((visibility("default")))
#else
#define SB_API
#endif
/** @endcond */

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @name Type codes
 * A code outside this list has no class and converts to and from nothing;
 * codes 15, 19, 23, 24, 25 and 26 are reserved (no conversion takes them;
 * sb_zsqlTypeLength answers 0, 16, 0, 0, 2 and 2 for them).
 * @{
 */
#define TYPE_CHAR 1           /**< narrow text */
#define TYPE_VARCHAR 2        /**< narrow text */
#define TYPE_WCHAR 3          /**< wide text */
#define TYPE_WVARCHAR 4       /**< wide text */
#define TYPE_BINARY 5         /**< bytes */
#define TYPE_VARBINARY 6      /**< bytes */
#define TYPE_BOOLEAN 7        /**< one byte, 0 or 1 */
#define TYPE_TINYINT 8        /**< signed 8-bit integer */
#define TYPE_SMALLINT 9       /**< signed 16-bit integer */
#define TYPE_INTEGER 10       /**< signed 32-bit integer */
#define TYPE_BIGINT 11        /**< signed 64-bit integer */
#define TYPE_REAL 12          /**< IEEE 754 single precision */
#define TYPE_FLOAT 13         /**< IEEE 754 double precision */
#define TYPE_DOUBLE 14        /**< IEEE 754 double precision */
#define TYPE_DATE 16          /**< a packed date, or a DateRecord */
#define TYPE_TIME 17          /**< a packed time, or a TimeRecord */
#define TYPE_TIMESTAMP 18     /**< a packed timestamp, or a TimestampRecord */
#define TYPE_LONGVARCHAR 20   /**< long narrow text */
#define TYPE_LONGWVARCHAR 21  /**< long wide text */
#define TYPE_LONGVARBINARY 22 /**< long binary value */
/** @} */

/**
 * @name Status codes
 * Only ST_OK and ST_TRUNCATED are successes; on any other status a
 * conversion writes nothing back (the destination record's fields, or the
 * caller's length and offset, keep their values), although bytes at the
 * destination itself may have been partly written.
 *
 * ST_TRUNCATED is a success that delivered less than the whole value: more
 * of a long value remains to be read, fraction digits were dropped, more
 * digits were given than a floating target keeps, or a binary target or a
 * formatted value was cut. ST_RIGHT_TRUNC is a failure: a fixed-size value
 * met too small a room, or text too small a text destination.
 * @{
 */
#define ST_OK 0            /**< success */
#define ST_TRUNCATED 1     /**< success, but less than the whole value */
#define ST_NO_DATA (-1)    /**< piecewise read past the last piece */
#define ST_BAD_DATETIME 15 /**< date or time outside calendar/clock ranges */
#define ST_NO_MEMORY 18    /**< a temporary buffer could not be allocated */
#define ST_BAD_HEX 20      /**< odd length or non-hex digit for a binary */
#define ST_SYNTAX 21       /**< text outside the date, time or number grammar */
#define ST_BAD_ARG 28      /**< missing record or buffer, bad date format code */
#define ST_RANGE 54        /**< number outside the target's range */
#define ST_RIGHT_TRUNC 55  /**< result does not fit its destination */
#define ST_NO_CONV 63      /**< the two types have no conversion */
#define ST_BAD_ESCAPE 68   /**< malformed escape clause in statement text */
/** @} */

/**
 * @name Date field orders
 * For dates and timestamps written as text. Any other code makes such a
 * conversion fail with ST_BAD_ARG.
 * @{
 */
#define DATEFMT_MDY 1 /**< month, day, year */
#define DATEFMT_YMD 2 /**< year, month, day */
#define DATEFMT_DMY 3 /**< day, month, year */
/** @} */

/**
 * @brief A typed value as the engine hands it over.
 *
 * The record is 28 bytes with data at offset 12, so a pointer or a value in
 * data is read and written with memcpy, never through a cast pointer.
 */
typedef struct ValueRecord {
    /** The type code. */
    int32_t type;
    /** The value's length in bytes, or 0 for the type's fixed length
     * (sb_zsqlTypeLength; note that it is 16 for the three long types, so a
     * long value of length 0 is read as 16 bytes). The length of a text
     * source counts its terminator: one byte for narrow text, two for wide
     * text. A value kept in data itself is at most 16 bytes long: a longer
     * length gives ST_BAD_ARG. An empty text or binary value (length 0 of a
     * type whose fixed length is 0) may come without a pointer. */
    uint32_t length;
    /** 1 when the conversion that produced the record reported
     * ST_TRUNCATED, else 0. Written only by sb_zsqlConvert. */
    int32_t truncated;
    /** For text and binary types a pointer (stored with memcpy, as the field
     * is not pointer-aligned) to bytes the caller owns; for every other type
     * the value itself. Dates, times and timestamps lie packed (see
     * @ref packed_forms), or unpacked (DateRecord, TimeRecord,
     * TimestampRecord) when length is 8 (16 for a timestamp). */
    unsigned char data[16];
} ValueRecord;

/** @brief An unpacked date. */
typedef struct DateRecord {
    int32_t year;   /**< 1 and up */
    uint16_t month; /**< 1 to 12 */
    uint16_t day;   /**< 1 to 31; not checked against the month */
} DateRecord;

/** @brief An unpacked time of day. */
typedef struct TimeRecord {
    uint16_t hour;     /**< 0 to 23 */
    uint16_t minute;   /**< 0 to 59 */
    uint16_t second;   /**< 0 to 59 */
    uint16_t fraction; /**< the fraction digits' value, unscaled (.5 is 5),
                          read modulo 65536 from text */
} TimeRecord;

/** @brief An unpacked timestamp: a date and a time of day. */
typedef struct TimestampRecord {
    DateRecord date; /**< the date */
    TimeRecord time; /**< the time of day */
} TimestampRecord;

/**
 * @page packed_forms Packed dates and times
 *
 * The packed forms, as the engine stores them in a ValueRecord of length 0.
 * Each is a uint32_t in the machine's byte order, copied into data with
 * memcpy:
 *
 *     PackedDate (4 bytes)  bits 31..9 year (1 to 8388607), 8..5 month, 4..0 day
 *     PackedTime (4 bytes)  bits 31..27 hour, 26..21 minute, 20..15 second,
 *                           14..0 fraction (0 to 32767)
 *     timestamp  (8 bytes)  the PackedDate in bytes 0 to 3, then the PackedTime
 *
 * For example 2024-03-07 packs as `2024 << 9 | 3 << 5 | 7 = 0x000FD067`, and
 * 10:20:30 with fraction 5 as `10 << 27 | 20 << 21 | 30 << 15 | 5 = 0x528F0005`.
 *
 * Packed dates and packed times each compare as unsigned numbers in
 * chronological order. A time whose fraction exceeds 32767 has no packed
 * form: text conversions to a packed time or timestamp refuse it with
 * ST_BAD_DATETIME, while the unpacked targets keep every fraction.
 */

/**
 * @brief The fixed storage length of a type in bytes.
 *
 * @param type  a type code, any value.
 * @return 1, 2, 4 or 8 for the numbers, dates and times, 0 for char,
 * varchar, wchar, wvarchar, binary and varbinary, 16 for the three long
 * types and code 19, 2 for codes 25 and 26, and 0 for every other code.
 */
SB_API uint16_t sb_zsqlTypeLength(int32_t type);

/**
 * @brief The conversion code from sourceType to targetType.
 *
 * Note the order: target first. The code names the conversion that both
 * front ends run for the pair; types that are stored alike (char, varchar
 * and longvarchar, for one) share their codes.
 *
 * @param targetType  the type code converted to.
 * @param sourceType  the type code converted from.
 * @return the conversion code, 1 to 184, or 0 when the pair has no
 * conversion.
 */
SB_API uint8_t sb_getConvCode(int32_t targetType, int32_t sourceType);

/**
 * Converts srcRecord into dstRecord as targetType (the engine's SQL layer).
 *
 * @param dstRecord   the destination record. For a text or binary target the
 *                    caller first stores in dstRecord->data a pointer to its
 *                    buffer of dstCap bytes; for every other target the value
 *                    is written into dstRecord->data itself.
 * @param srcRecord   the source record, read only.
 * @param targetType  the result's type code.
 * @param dstCap      the room at the destination in bytes. The raw copy into
 *                    a target that lies in the record gets at most its 16
 *                    data bytes whatever dstCap says.
 * @param dateFormat  DATEFMT_* for dates and timestamps written as text.
 * @param dateSep     the byte written between the fields of such a date.
 * @param memCtx      opaque; handed unchanged to the engine's heap. May be
 *                    null.
 *
 * Fixed-size targets receive their full width (up to 16 bytes) whatever
 * dstCap says, except in the raw copies (conversion code 4: a boolean or a
 * number to its own class, the boolean to tinyint, a boolean or a number to
 * binary, and binary to a number, a date, a time or a timestamp), which copy
 * the source's bytes only when dstCap holds them and answer ST_RIGHT_TRUNC
 * otherwise. When text (narrow or wide) becomes a
 * date, time or timestamp, dstCap chooses the form: exactly 8 (16 for a
 * timestamp) gives the unpacked record, any other value the packed form.
 * Conversions between dates, times and timestamps always produce the packed
 * form.
 *
 * On ST_OK or ST_TRUNCATED the record is completed: type = targetType,
 * length = 0 for the fixed-size types 7 to 18, else the result length,
 * truncated = 1 for ST_TRUNCATED. A date, time or timestamp produced in its
 * unpacked form (dstCap 8 or 16) thus carries length 0 like a packed one: a
 * caller that keeps it sets length to 8 or 16 itself before it hands the
 * record on as a source. The result length is what the conversion
 * reports (see sb_zdbcConvert): for text copies and date text it counts the
 * terminator, for number, time, timestamp and narrow hexadecimal text it
 * does not, so such a text result is not itself a source record as it
 * stands. Long text and binary values deliver their
 * first piece only (read them with sb_zdbcConvert to get the rest). On every
 * other status the record's fields keep their values.
 *
 * @return ST_BAD_ARG when a record is missing, when a text or binary target
 * has no buffer although dstCap is not 0, or when a source has no pointer
 * although its length is not 0; ST_NO_CONV when the types have no
 * conversion (sb_getConvCode answers 0); otherwise the conversion's status
 * (ST_BAD_ARG included, for a bad date format code or, in time to
 * timestamp, a local date that has no packed form).
 */
SB_API int32_t sb_zsqlConvert(ValueRecord *dstRecord, const ValueRecord *srcRecord, int32_t targetType,
                              uint32_t dstCap, int32_t dateFormat, char dateSep, void *memCtx);

/**
 * Converts srcRecord into the application buffer dst of dstCap bytes (the
 * engine's client-API layer).
 *
 * @param srcRecord    the source record, read only; never written.
 * @param targetType   the result's type code.
 * @param dst          the caller's buffer. It may be null only when dstCap is
 *                     0 and the target is text or binary (nothing is then
 *                     written); otherwise a null dst gives ST_BAD_ARG.
 * @param dstCap       its size in bytes.
 * @param lengthOut    optional; receives the result length in bytes.
 * @param offsetInOut  optional; in: where a piecewise read goes on (a
 *                     negative value, or no pointer, reads from the start);
 *                     out: where the next piece begins. The offset is the
 *                     library's own bookkeeping: pass back unchanged what the
 *                     previous call returned, and start a new read at 0.
 * @param dateFormat   as for sb_zsqlConvert.
 * @param dateSep      as for sb_zsqlConvert.
 * @param memCtx       as for sb_zsqlConvert.
 *
 * Long text and binary values are read piece by piece: ST_TRUNCATED says more
 * remains, ST_OK that this piece was the last, and a further call returns
 * ST_NO_DATA. Two cases never end by themselves: an empty value (text,
 * binary, or hexadecimal text without digits), which gives ST_OK with
 * offset 0 on every call, and a text destination of one character
 * (dstCap 1, or 2 and 3 for wide text), which delivers one character a call
 * with ST_OK, the terminator last; a caller stops after that one. A read
 * reaches at most 2^31 - 1 bytes into a value (the offset is a signed 32-bit
 * number); a call that could go no further gives ST_RANGE.
 *
 * Text read as text of either width with dstCap 0 (a wide target: dstCap
 * below 2) is a length query: nothing is written, the offset stays,
 * *lengthOut receives the bytes that remain in the target's width,
 * terminator included, and the status is ST_TRUNCATED (ST_NO_DATA once all
 * was delivered). Binary read as binary with dstCap 0 gives ST_TRUNCATED
 * with its whole length at offset 0, and ST_NO_DATA at any later offset.
 * Values formatted as text (numbers, dates, times, timestamps) have no
 * length query: with dstCap 0 they write nothing and answer as their cut
 * rules say, which for most is ST_RIGHT_TRUNC.
 *
 * Narrow text read as wide text counts its offset in characters, wide text
 * read as narrow text in bytes of the wide source. A zero byte (wide text: a
 * zero unit) inside the record's length does what its conversion says. Text
 * read as text of its own width goes by the length: the piece that holds the
 * zero is zero-filled from it on and the next piece goes on behind it (a
 * varchar "a\0b\0" of length 4 read into 3 bytes gives "a", then "b"). Text
 * read as text of the other width is read from the offset to its
 * terminator, whatever the record's length says (only a length of 0, wide
 * text: below 2, is the empty text), and a record that sb_zsqlConvert
 * marked truncated reads as the piece it holds. *lengthOut counts what
 * remains up to the terminator wherever it lies within 256 characters
 * behind the piece, and wherever the record's length is right; beyond that
 * the record's own count stands for what remains until the text proves it
 * wrong (a length that ends there without a zero is read past to the
 * terminator), so a record whose length reaches far past its terminator
 * reports its count until the read comes within 256 characters of that
 * terminator, and one whose length stops far short of it reports its count
 * until the look-ahead reaches that length. The pieces, statuses and offsets are the terminator's
 * always. An offset at or past the record's length is read from only where
 * the text runs on to it; where a zero comes before it, the read is over
 * (ST_NO_DATA, nothing behind the zero read). Hexadecimal text read into
 * binary ends at the first zero a call meets, as at the terminator. Every
 * other conversion from text reads it up to its first zero. Hexadecimal
 * text read into a binary target comes piece by piece too: the offset
 * counts the bytes decoded so far and *lengthOut receives the bytes of this
 * piece.
 *
 * Caller contract for fixed-size targets: they receive their full width
 * whatever dstCap says (except in the raw copies of code 4, which check
 * dstCap as for sb_zsqlConvert), so dst must hold sb_zsqlTypeLength(targetType)
 * bytes, 8 for an unpacked date or time and 16 for an unpacked timestamp.
 * The form of a date, time or timestamp result is chosen by dstCap as for
 * sb_zsqlConvert, and *lengthOut tells which was written (4 or 8 for a date
 * or a time, 8 or 16 for a timestamp).
 *
 * A binary value read as text is "0x" and two upper-case hexadecimal digits
 * a byte, every piece beginning with "0x"; *lengthOut is the length of the
 * whole text still to deliver (narrow, without the terminator) or of this
 * piece's wide text with its terminator. A destination too small for "0x"
 * and a terminator (fewer than 3 bytes, or 3 wide units) is a length query:
 * *lengthOut is the length of a piece holding all of the rest. An offset
 * past the value gives ST_NO_DATA.
 *
 * Dates, times and timestamps are written whole or refused with
 * ST_RIGHT_TRUNC when the text does not fit, the destination then holding
 * as much as fits (an empty text for a narrow timestamp text of fewer than
 * 20 characters); a narrow timestamp text of 20 characters or more is cut
 * and gives ST_TRUNCATED. dateSep stands between the date fields as given;
 * a dateSep of 0 ends the text after the first date field.
 *
 * Numbers written as text (from the boolean, integer, real and double types)
 * are not read piecewise: every call writes the whole text, cut to one
 * character less than the destination holds (dstCap - 1 bytes, or
 * dstCap / 2 - 1 wide units; nothing when no character fits) when it does
 * not fit. ST_RIGHT_TRUNC then says that whole digits or the exponent were
 * lost; ST_TRUNCATED (floating point only) that only fraction digits were.
 * Floating-point text is what "%.7G" (a real) and "%.15G" give in the C
 * locale with a three-digit exponent (two for a real): 1E+020, 1.5E-05; the
 * decimal point is always ".", whatever the process locale; infinities and
 * not-a-number read INF, -INF, NAN and -NAN. *lengthOut is the whole
 * text's length without its terminator (wide: its bytes with the
 * terminator).
 *
 * A time becomes a timestamp on today's local date, read from the clock
 * once per call; ST_BAD_ARG when that date has no packed form.
 *
 * On any status but ST_OK and ST_TRUNCATED neither *lengthOut nor
 * *offsetInOut is written.
 *
 * @return ST_BAD_ARG when srcRecord is missing, dst is missing where it is
 * needed, or a source has no pointer although its length is not 0;
 * ST_NO_CONV when the types have no conversion; otherwise the conversion's
 * status.
 */
SB_API int32_t sb_zdbcConvert(const ValueRecord *srcRecord, int32_t targetType, void *dst, uint32_t dstCap,
                              uint32_t *lengthOut, int32_t *offsetInOut, int32_t dateFormat, char dateSep,
                              void *memCtx);

/**
 * @brief Reads a floating-point number from zero-terminated text.
 *
 * The whole texts "nan", "+inf", "inf" and "-inf" (in any case, nothing
 * around them) give the NaN with bits 0x7FFFFFFFFFFFFFFF and the infinities;
 * any other text is read as glibc's atof reads it in the C locale (leading
 * white space, trailing text, hexadecimal, "infinity", "nan(...)" with its
 * payload), with "." as the decimal point whatever the process locale and
 * the same bits on every platform, whatever its C library.
 *
 * @param text  the text, zero-terminated.
 * @return the number read.
 */
SB_API double sb_ascToDouble(const char *text);

/**
 * @brief sb_ascToDouble for zero-terminated wide text.
 *
 * Each unit up to 0xFF reads as that ISO-8859-1 character, any other unit as
 * '?'. A text too long for the stack is narrowed into a heap copy; when no
 * copy can be had the result is the not-a-number that "nan" gives (bits
 * 0x7FFFFFFFFFFFFFFF).
 *
 * @param text  the text, zero-terminated.
 * @return the number read.
 */
#ifdef ZLVSBASE11_NO_CHAR16
SB_API double sb_wcsToDouble(const uint_least16_t *text);
#else
SB_API double sb_wcsToDouble(const char16_t *text);
#endif

/**
 * @brief Checks the fields of an unpacked date.
 *
 * @param date  the date to check.
 * @return ST_OK when year >= 1, month is 1 to 12 and day is 1 to 31, else
 * ST_BAD_DATETIME.
 */
SB_API int32_t sb_checkDate(const DateRecord *date);

/**
 * @brief Checks the fields of an unpacked time.
 *
 * The fraction is not checked.
 *
 * @param time  the time to check.
 * @return ST_OK when hour <= 23, minute <= 59 and second <= 59, else
 * ST_BAD_DATETIME.
 */
SB_API int32_t sb_checkTime(const TimeRecord *time);

/**
 * @brief Rewrites the escape clauses of a client statement into native SQL.
 *
 * Braced date, time and timestamp clauses become literals marked with an at
 * sign ({d '2024-03-07'} becomes @'2024-03-07'), fn and oj clauses lose
 * their keyword, call and escape clauses keep theirs; the long form that
 * opens with `--(*` and a vendor and product prefix and closes with `*)--` is
 * read like a braced clause. Quoted parts are copied untouched, and so is
 * everything else, a lone trailing - included.
 *
 * On ST_OK the output carries the text's own terminating zero byte (two of
 * them after an unfinished c_data construct) and then one more, and the
 * reported length counts them all: "abc" gives "abc\0\0" and 5. An output
 * that does not fit is cut: the buffer's last byte becomes a zero byte and
 * the reported length is bufferSize - 1. Outputs of any length are handled;
 * nothing is ever written past buffer + bufferSize - 1.
 *
 * @param text        the statement, zero-terminated.
 * @param buffer      receives the output, written from its start.
 * @param bufferSize  the size of buffer in bytes; at least 1.
 * @param lengthOut   optional; receives the reported length on ST_OK.
 * @retval ST_OK          the output is in the buffer, whole or cut.
 * @retval ST_BAD_ESCAPE  a malformed escape clause, or the text ends inside
 *                        a quoted part, a clause or a long-form prefix; the
 *                        buffer holds what was produced before that (as far
 *                        as it fits), without a terminator, and *lengthOut
 *                        is not written.
 * @retval ST_BAD_ARG     text or buffer is missing, or bufferSize is 0,
 *                        which leaves no room even for the terminator;
 *                        nothing is written.
 */
SB_API int32_t sb_zdbcNative(const char *text, char *buffer, uint64_t bufferSize, uint64_t *lengthOut);

#ifdef __cplusplus
}
#endif

#endif /* ZLVSBASE11_H */
