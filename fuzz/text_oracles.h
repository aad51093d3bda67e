// SPDX-License-Identifier: MIT
// Independent expectations for every conversion that writes text, built on
// the C library's snprintf in the "C" locale: integers ("%d" and friends),
// floating point ("%.7G" and "%.15G" with the exponent rewritten to three
// digits, two for a real), dates, times and timestamps with their format
// strings, and binary values as "0x" and "%.2X" per byte.
//
// expectText answers what a conversion to narrow or wide text must give:
// the status, the bytes at the destination, the length reported and the
// offset handed back. It knows nothing of the library's code; it reads the
// source record the way an engine lays it out.
#pragma once

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/c_library.h"
#include "zlvsbase11.h"

namespace oracle {

struct Expected {
    int32_t status = ST_OK;
    std::string bytes;        // what the destination must start with
    uint32_t outLen = 0;      // the length handed back on success
    int32_t offset = 0;       // the offset handed back on success
    bool bytesKnown = true;   // false: what is stored is left open
    bool outLenKnown = true;  // false: the length is left open
};

// printf in the "C" locale, whatever the process locale is.
using testutil::cFormat;

// ---- Reading a source record ------------------------------------------------

inline uint32_t sourceLength(const ValueRecord &record) {
    return record.length ? record.length : sb_zsqlTypeLength(record.type);
}

template <typename T>
T valueOf(const ValueRecord &record) {
    T v;
    std::memcpy(&v, record.data, sizeof v);
    return v;
}

inline const unsigned char *pointerOf(const ValueRecord &record) {
    const unsigned char *p;
    std::memcpy(&p, record.data, sizeof p);
    return p;
}

inline bool isNarrowTextType(int32_t t) {
    return t == TYPE_CHAR || t == TYPE_VARCHAR || t == TYPE_LONGVARCHAR;
}
inline bool isWideTextType(int32_t t) {
    return t == TYPE_WCHAR || t == TYPE_WVARCHAR || t == TYPE_LONGWVARCHAR;
}
inline bool isBinaryType(int32_t t) {
    return t == TYPE_BINARY || t == TYPE_VARBINARY || t == TYPE_LONGVARBINARY;
}

// ---- How text lands in a destination ------------------------------------------

// Narrow text of cap bytes: whole with its terminator, or cut to cap - 1
// characters and a terminator (nothing at all when cap is 0).
inline std::string cutNarrow(const std::string &text, uint32_t cap) {
    if (cap == 0) return {};
    if (text.size() + 1 <= cap) return text + '\0';
    return text.substr(0, cap - 1) + '\0';
}

// Wide text as it lies in memory: one char16_t unit a character, in the
// machine's byte order.
inline std::string wideBytes(const std::string &narrow) {
    std::string out;
    for (unsigned char c : narrow) {
        const char16_t unit = c;
        char bytes[2];
        std::memcpy(bytes, &unit, 2);
        out.append(bytes, 2);
    }
    return out;
}

// Narrow text widened into cap bytes: ST_OK when it fits with its
// terminator unit, else the first room - 1 units and a terminator
// (nothing when not even one unit fits) and ST_RIGHT_TRUNC. The length is
// the whole wide text's bytes with its terminator.
inline void storeWide(const std::string &text, uint32_t cap, Expected *e) {
    uint32_t room = cap / 2;
    e->outLen = static_cast<uint32_t>(2 * text.size() + 2);
    if (text.size() + 1 <= room) {
        e->status = ST_OK;
        e->bytes = wideBytes(text) + std::string(2, '\0');
    } else {
        e->status = ST_RIGHT_TRUNC;
        e->bytes = room >= 1 ? wideBytes(text.substr(0, room - 1)) + std::string(2, '\0') : std::string();
    }
}

// ---- Numbers ------------------------------------------------------------------

inline bool integerText(const ValueRecord &src, std::string *text) {
    switch (src.type) {
        case TYPE_BOOLEAN:
            *text = cFormat("%u", static_cast<unsigned>(valueOf<uint8_t>(src)));
            return true;
        case TYPE_TINYINT:
            *text = cFormat("%d", static_cast<int>(valueOf<int8_t>(src)));
            return true;
        case TYPE_SMALLINT:
            *text = cFormat("%d", static_cast<int>(valueOf<int16_t>(src)));
            return true;
        case TYPE_INTEGER:
            *text = cFormat("%d", static_cast<int>(valueOf<int32_t>(src)));
            return true;
        case TYPE_BIGINT:
            *text = cFormat("%lld", static_cast<long long>(valueOf<int64_t>(src)));
            return true;
        default:
            return false;
    }
}

// "%.7G" or "%.15G" with the exponent written with exactly `digits` digits
// (glibc writes at least two).
inline std::string floatingText(double value, int precision, int digits) {
    if (std::isnan(value)) return testutil::nanText(value);
    std::string text = precision == 7 ? cFormat("%.7G", value) : cFormat("%.15G", value);
    size_t e = text.find('E');
    if (e == std::string::npos) return text;
    std::string exponent = text.substr(e + 2);
    size_t first = exponent.find_first_not_of('0');
    std::string significant = first == std::string::npos ? "0" : exponent.substr(first);
    std::string padding(significant.size() < static_cast<size_t>(digits) ? digits - significant.size() : 0,
                        '0');
    return text.substr(0, e + 2) + padding + significant;
}

// The fit rules of the number formatters for a room of n bytes.
inline int32_t floatingFit(const std::string &text, uint32_t n) {
    if (text.find('E') != std::string::npos) return text.size() >= n ? ST_RIGHT_TRUNC : ST_OK;
    size_t point = text.find('.');
    size_t whole = point == std::string::npos ? text.size() : point;
    if (whole >= n) return ST_RIGHT_TRUNC;
    return text.size() >= n ? ST_TRUNCATED : ST_OK;
}

inline bool floatingSource(const ValueRecord &src, double *value, int *precision, int *digits) {
    if (src.type == TYPE_REAL) {
        *value = valueOf<float>(src);
        *precision = 7;
        *digits = 2;
        return true;
    }
    if (src.type == TYPE_DOUBLE || src.type == TYPE_FLOAT) {
        *value = valueOf<double>(src);
        *precision = 15;
        *digits = 3;
        return true;
    }
    return false;
}

// ---- Dates and times ------------------------------------------------------------

struct Fields {
    int32_t year;
    uint16_t month, day, hour, minute, second, fraction;
};

inline void unpackDateBits(uint32_t p, Fields *f) {
    f->year = static_cast<int32_t>(p >> 9);
    f->month = static_cast<uint16_t>(p >> 5 & 0xF);
    f->day = static_cast<uint16_t>(p & 0x1F);
}
inline void unpackTimeBits(uint32_t p, Fields *f) {
    f->hour = static_cast<uint16_t>(p >> 27);
    f->minute = static_cast<uint16_t>(p >> 21 & 0x3F);
    f->second = static_cast<uint16_t>(p >> 15 & 0x3F);
    f->fraction = static_cast<uint16_t>(p & 0x7FFF);
}

inline bool dateValid(const Fields &f) {
    return f.year >= 1 && f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= 31;
}
inline bool timeValid(const Fields &f) { return f.hour <= 23 && f.minute <= 59 && f.second <= 59; }

inline std::string dateText(const Fields &f, int32_t format, char sep) {
    if (format == DATEFMT_YMD)
        return cFormat("%04d%c%02u%c%02u", f.year, sep, unsigned{f.month}, sep, unsigned{f.day});
    unsigned first = format == DATEFMT_MDY ? f.month : f.day;
    unsigned second = format == DATEFMT_MDY ? f.day : f.month;
    return cFormat("%02u%c%02u%c%04d", first, sep, second, sep, f.year);
}
inline std::string timeText(const Fields &f) {
    return cFormat("%02u:%02u:%02u", unsigned{f.hour}, unsigned{f.minute}, unsigned{f.second});
}

// Reads the date and time fields of a date, time or timestamp source.
inline void datetimeFields(const ValueRecord &src, Fields *f) {
    *f = Fields{};
    uint32_t len = sourceLength(src);
    if (src.type == TYPE_DATE) {
        if (len == 8) {
            DateRecord d = valueOf<DateRecord>(src);
            *f = {d.year, d.month, d.day, 0, 0, 0, 0};
        } else {
            unpackDateBits(valueOf<uint32_t>(src), f);
        }
    } else if (src.type == TYPE_TIME) {
        if (len == 8) {
            TimeRecord t = valueOf<TimeRecord>(src);
            f->hour = t.hour, f->minute = t.minute, f->second = t.second, f->fraction = t.fraction;
        } else {
            unpackTimeBits(valueOf<uint32_t>(src), f);
        }
    } else {
        if (len == 16) {
            TimestampRecord ts = valueOf<TimestampRecord>(src);
            *f = {ts.date.year,   ts.date.month,  ts.date.day,     ts.time.hour,
                  ts.time.minute, ts.time.second, ts.time.fraction};
        } else {
            uint32_t halves[2];
            std::memcpy(halves, src.data, sizeof halves);
            unpackDateBits(halves[0], f);
            unpackTimeBits(halves[1], f);
        }
    }
}

inline bool datetimeToText(const ValueRecord &src, bool wide, uint32_t cap, int32_t format, char sep,
                           Expected *e) {
    Fields f;
    datetimeFields(src, &f);
    bool hasDate = src.type != TYPE_TIME, hasTime = src.type != TYPE_DATE;
    if ((hasDate && !dateValid(f)) || (hasTime && !timeValid(f))) {
        e->status = ST_BAD_DATETIME;
        return true;
    }
    if (hasDate && (format < 1 || format > 3)) {
        e->status = ST_BAD_ARG;
        return true;
    }
    std::string text;
    uint32_t reported = 8;
    if (src.type == TYPE_DATE) {
        text = dateText(f, format, sep);
    } else if (src.type == TYPE_TIME) {
        text = timeText(f);
    } else {
        text = dateText(f, format, sep) + ' ' + timeText(f);
        if (f.fraction != 0) text += cFormat(".%02u", unsigned{f.fraction});
    }
    // The text is a C string: a zero separator ends it at the first field.
    text = text.c_str();
    if (src.type == TYPE_DATE) reported = static_cast<uint32_t>(text.size() + 1);
    if (src.type == TYPE_TIMESTAMP) reported = static_cast<uint32_t>(text.size());
    if (!wide) {
        e->outLen = reported;
        e->bytes = cutNarrow(text, cap);
        if (text.size() + 1 <= cap) {
            e->status = ST_OK;
        } else if (src.type == TYPE_TIMESTAMP) {
            if (text.size() >= 20) {
                e->status = ST_TRUNCATED;
            } else {
                e->status = ST_RIGHT_TRUNC;
                e->bytes = cap ? std::string(1, '\0') : std::string();
            }
        } else {
            e->status = ST_RIGHT_TRUNC;
        }
        return true;
    }
    // Dates and times are cut to the room before they are widened;
    // timestamps are not.
    bool cut = false;
    if (src.type != TYPE_TIMESTAMP && reported > cap) {
        text = text.substr(0, cap);
        cut = true;
    }
    storeWide(text, cap, e);
    if (cut) e->status = ST_RIGHT_TRUNC;
    return true;
}

// ---- Binary as hexadecimal --------------------------------------------------------

inline std::string hexDigits(const unsigned char *bytes, uint32_t n) {
    std::string out;
    for (uint32_t i = 0; i < n; ++i) out += cFormat("%.2X", unsigned{bytes[i]});
    return out;
}

// One piece of hexadecimal text from the given offset (0 to srcLen).
inline bool binaryToHex(const ValueRecord &src, bool wide, uint32_t cap, int32_t offset, Expected *e) {
    uint32_t len = sourceLength(src);
    if (offset < 0 || static_cast<uint32_t>(offset) > len) return false;
    uint32_t remaining = len - static_cast<uint32_t>(offset);
    if (offset != 0 && remaining == 0) {
        e->status = ST_NO_DATA;
        return true;
    }
    uint32_t room = wide ? cap / 2 : cap;  // in narrow characters
    if (room < 3) {
        // Not even "0x" and a terminator fit: nothing is written and nothing
        // moves. The length handed back is either the room the caller gave
        // (the length left as the front end set it) or, as a length query,
        // what a piece with all the rest would take; both are accepted.
        e->status = ST_TRUNCATED;
        e->outLenKnown = false;
        e->offset = offset;
        return true;
    }
    uint32_t fits = (room - 3) / 2;
    uint32_t n = fits < remaining ? fits : remaining;
    e->status = fits < remaining ? ST_TRUNCATED : ST_OK;
    e->offset = offset + static_cast<int32_t>(n);
    std::string text = "0x" + hexDigits(pointerOf(src) + offset, n);
    if (wide) {
        e->bytes = wideBytes(text) + std::string(2, '\0');
        e->outLen = static_cast<uint32_t>(4 * n + 6);
    } else {
        e->bytes = text + '\0';
        e->outLen = 2 * remaining + 2;
    }
    return true;
}

// ---- All conversions to text --------------------------------------------------------

// What converting src to targetType (a text type) into cap bytes at the
// given offset must give. False when no oracle covers the pair (text and
// wide text sources; an offset outside the value).
inline bool expectText(const ValueRecord &src, int32_t targetType, uint32_t cap, int32_t offset,
                       int32_t dateFormat, char dateSep, Expected *e) {
    bool wide = isWideTextType(targetType);
    if (!wide && !isNarrowTextType(targetType)) return false;
    *e = Expected{};
    // Every conversion but the hexadecimal one hands the offset back as it
    // came in (the front end raises a negative offset to 0).
    int32_t start = offset > 0 ? offset : 0;
    e->offset = start;
    std::string text;
    double value;
    int precision, digits;
    if (integerText(src, &text)) {
        if (wide) {
            storeWide(text, cap, e);
        } else {
            e->outLen = static_cast<uint32_t>(text.size());
            e->bytes = cutNarrow(text, cap);
            e->status = text.size() >= cap ? ST_RIGHT_TRUNC : ST_OK;
        }
        return true;
    }
    if (floatingSource(src, &value, &precision, &digits)) {
        text = floatingText(value, precision, digits);
        uint32_t n = wide ? cap / 2 : cap;
        int32_t fit = floatingFit(text, n);
        std::string kept = fit == ST_OK ? text : text.substr(0, n ? n - 1 : 0);
        if (!wide) {
            e->status = fit;
            e->outLen = static_cast<uint32_t>(text.size());
            e->bytes = cutNarrow(kept, cap);
            return true;
        }
        if (n == 0) {
            // No room for a terminator: what is stored is left open.
            e->status = ST_RIGHT_TRUNC;
            e->bytesKnown = e->outLenKnown = false;
            return true;
        }
        storeWide(kept, cap, e);
        e->status = fit;
        return true;
    }
    if (src.type == TYPE_DATE || src.type == TYPE_TIME || src.type == TYPE_TIMESTAMP)
        return datetimeToText(src, wide, cap, dateFormat, dateSep, e);
    if (isBinaryType(src.type)) return binaryToHex(src, wide, cap, start, e);
    return false;
}

}  // namespace oracle
