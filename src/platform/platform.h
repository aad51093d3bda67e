// SPDX-License-Identifier: MIT
// What the library takes from the engine's base and portability libraries:
// the packing of dates and times, the heap, narrow and wide text, and the
// clock. The stand-ins live in this folder; the heap and the clock
// (heap_clock.cpp) are a seam that the tests replace at link time.
#pragma once

#include <cstdint>
#include <ctime>

#include "zlvsbase11.h"

namespace zlv {

// ---- Heap -----------------------------------------------------------------
// A block of at least size bytes, or null. mode and reserved are passed
// through for the heap's bookkeeping; file and line name the allocation
// site. The same memCtx goes to the matching plat_free.
void *plat_alloc(uint32_t size, void *memCtx, int32_t mode, int32_t reserved, const char *file, int32_t line);
void plat_free(void *block, void *memCtx);

// Allocation sites are reported with this file name and one of these line
// numbers, which the engine's heap bookkeeping knows them by.
inline constexpr const char *kAllocSite = "vazev";
enum AllocSite : int32_t {
    kSiteNarrowCopy = 812,       // plat_wideToNarrowDup's copy (services.cpp)
    kSiteWideSourceText = 1685,  // a wide text of 80 characters or more, narrowed (wide_text.cpp)
    kSiteRealText = 3752,        // a real's text before it is widened (floating.cpp)
    kSiteDoubleText = 4093,      // a double's text before it is widened (floating.cpp)
    kSiteHexText = 4884,         // a piece of hexadecimal text before it is widened (binary.cpp)
};

// ---- Narrow and wide text -------------------------------------------------
// Narrow text is ISO-8859-1, wide text UTF-16 code units: one narrow byte
// for each wide unit, so offsets convert by a factor of two. A unit above
// 0xFF (a surrogate included) has no narrow form and narrows to
// kNoNarrowForm.
inline constexpr char kNoNarrowForm = '?';

inline char narrowUnit(char16_t unit) {
    return unit <= 0xFF ? static_cast<char>(static_cast<unsigned char>(unit)) : kNoNarrowForm;
}
inline char16_t widenByte(char byte) { return static_cast<char16_t>(static_cast<unsigned char>(byte)); }

// Bulk forms of the two mappings, count units or bytes; nothing else is
// read or written.
void narrowUnits(char *dst, const char16_t *src, size_t count);
void widenBytes(char16_t *dst, const char *src, size_t count);

// A zero-terminated narrow copy in a new block (release with plat_free and
// a memCtx of 0), or null when no block can be had. flag is always 1.
char *plat_wideToNarrowDup(const char16_t *text, int32_t flag);

// Units before the terminating zero unit.
size_t wideLength(const char16_t *text);

// ---- Clock ----------------------------------------------------------------
// Seconds since 1970-01-01 00:00:00 UTC, 64 bits on every target.
int64_t plat_currentTime();
// Local broken-down time of a calendar time (thread-safe). Every year that
// fits an int is broken down on every target: a moment the C library
// refuses (Windows takes only 1970 to 3000) goes through
// localTimeByCycles. False, with *out all zeros, when the year does not fit
// an int. time_t has 64 bits on every target, so no time wraps into a wrong
// date.
bool plat_localTime(int64_t calendarTime, std::tm *out);
// The same, by moving the moment whole 400-year cycles into years the C
// library breaks down everywhere and moving its year back.
bool localTimeByCycles(int64_t calendarTime, std::tm *out);

// ---- Date and time packing ------------------------------------------------
// PackedDate: bits 31..9 year, 8..5 month, 4..0 day.
// PackedTime: bits 31..27 hour, 26..21 minute, 20..15 second, 14..0 fraction.
// Both compare as unsigned numbers in chronological order.
inline constexpr int32_t kMaxPackedYear = (1 << 23) - 1;
inline constexpr uint16_t kMaxPackedFraction = (1 << 15) - 1;

// The ranges of a date and a time, the one home of the checks that the
// scanners, the formatters, the packers and sb_checkDate / sb_checkTime
// make: year at least 1, month 1 to 12, day 1 to 31 (not checked against
// the month); hour at most 23, minute and second at most 59 (the fraction
// not at all).
constexpr bool dateInRange(const DateRecord &d) {
    return d.year >= 1 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31;
}
constexpr bool timeInRange(const TimeRecord &t) { return t.hour <= 23 && t.minute <= 59 && t.second <= 59; }

// 0 on success; non-zero (and *out untouched) when a field lies outside
// what the packed form holds: the ranges above, and a year of at most
// 8388607.
uint16_t base_packDate(const DateRecord *in, uint32_t *out);
// 0 on success; non-zero (and *out untouched) when a field lies outside
// what the packed form holds: the ranges above, and a fraction of at most
// 32767.
uint16_t base_packTime(const TimeRecord *in, uint32_t *out);
// Unpacking never fails; callers check the fields.
void base_unpackDate(uint32_t packed, DateRecord *out);
void base_unpackTime(uint32_t packed, TimeRecord *out);

}  // namespace zlv
