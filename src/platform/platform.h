// SPDX-License-Identifier: MIT
// The ground floor: what the library takes from the engine's base and
// portability libraries (the packing of dates and times, the heap, narrow
// and wide text, the clock), and beside this header what it takes from the
// compiler (compiler.h) and the CPU (cpu.h, and the bulk text operations of
// text_units.h). Every other folder may call it; it calls nothing above.
// The stand-ins of the engine's libraries live in this folder; the heap and
// the clock (heap_clock.cpp) are a seam that the tests replace at link
// time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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
    kSiteNarrowCopy = 812,       // a long wide text read as a double, narrowed (sb_wcsToDouble)
    kSiteWideSourceText = 1685,  // a long wide text read by a narrow-text handler, narrowed (wide_text.cpp)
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

// Wide units are never read or written through a char16_t pointer: one at
// a time they go through unitAt and putUnit (each one plain load or store
// of two bytes on every target we build), in bulk through the operations of
// text_units.h, whose vector loads and stores take any address too. A
// caller's wide text should lie at an even address (zlvsbase11.h asks for
// it), but at an odd one every function of the library reads and writes the
// same units and gives the same answer.
template <typename Unit = char16_t>
inline Unit unitAt(const void *text, size_t index) {
    Unit unit;
    std::memcpy(&unit, static_cast<const unsigned char *>(text) + sizeof(Unit) * index, sizeof unit);
    return unit;
}
inline void putUnit(void *text, size_t index, char16_t unit) {
    std::memcpy(static_cast<unsigned char *>(text) + sizeof unit * index, &unit, sizeof unit);
}

inline char narrowUnit(char16_t unit) {
    return unit <= 0xFF ? static_cast<char>(static_cast<unsigned char>(unit)) : kNoNarrowForm;
}
inline char16_t widenByte(char byte) { return static_cast<char16_t>(static_cast<unsigned char>(byte)); }

// Bulk forms of the two mappings, count units or bytes at any address;
// nothing else is read or written.
void narrowUnits(char *dst, const void *src, size_t count);
void widenBytes(void *dst, const char *src, size_t count);

// Units before the terminating zero unit.
size_t wideLength(const char16_t *text);

// A wide text is read as its narrow form, made here: on the stack when it
// has at most kShortWideText characters, else in a block of the heap. 79
// characters (80 bytes with the terminator) hold the text of any number,
// date, time or timestamp a caller means (the longest the library writes
// is 31), so only texts padded far beyond that take a block, and the frame
// of every wide-text reader stays small.
inline constexpr size_t kShortWideText = 79;

// Runs read(const char *) on the zero-terminated narrow form of the
// zero-terminated wide text and returns what it returns. A long text's
// block comes from plat_alloc with memCtx, mode 2 and the allocation site
// given, and goes back to plat_free with the same memCtx before this
// returns; when there is none, noBlock is returned and read is not run.
template <typename Result, typename Read>
Result readAsNarrow(const char16_t *wide, void *memCtx, AllocSite site, Result noBlock, Read read) {
    char local[kShortWideText + 1];
    size_t length = 0;
    for (char16_t unit; length <= kShortWideText && (unit = unitAt(wide, length)) != 0; ++length)
        local[length] = narrowUnit(unit);
    if (length <= kShortWideText) {
        local[length] = 0;
        return read(static_cast<const char *>(local));
    }
    length += wideLength(wide + length);
    if (length >= UINT32_MAX) return noBlock;  // 8 GiB of wide text: no block holds its narrow form
    auto *copy =
        static_cast<char *>(plat_alloc(static_cast<uint32_t>(length + 1), memCtx, 2, 0, kAllocSite, site));
    if (!copy) return noBlock;
    narrowUnits(copy, wide, length);
    copy[length] = 0;
    Result result = read(static_cast<const char *>(copy));
    plat_free(copy, memCtx);
    return result;
}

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
