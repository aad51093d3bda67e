// SPDX-License-Identifier: MIT
// The stand-ins for the base library's date and time packing and for the
// portability library's text services and local time.
#include <cstring>
#include <ctime>
#include <limits>

#include "platform/platform.h"
#include "platform/text_units.h"

namespace zlv {

// ---- Narrow and wide text -------------------------------------------------

void narrowUnits(char *dst, const void *src, size_t count) {
    textUnits().narrow(dst, static_cast<const unsigned char *>(src), count);
}

void widenBytes(void *dst, const char *src, size_t count) {
    textUnits().widen(static_cast<unsigned char *>(dst), src, count);
}

size_t wideLength(const char16_t *text) {
    size_t n = 0;
    while (unitAt(text, n) != 0) ++n;
    return n;
}

// ---- Clock ----------------------------------------------------------------

// A 32-bit time_t would wrap a calendar time past 2038 into a valid date;
// 32-bit glibc targets are built with _TIME_BITS=64 (CMakeLists.txt).
static_assert(sizeof(std::time_t) == sizeof(int64_t), "the C library's time_t must have 64 bits");

namespace {

bool breakDownLocal(std::time_t t, std::tm *out) {
#if defined(_WIN32)
    return localtime_s(out, &t) == 0;
#else
    return localtime_r(&t, out) != nullptr;
#endif
}

}  // namespace

// The Gregorian calendar repeats every 400 years with its weekdays (146097
// days are 20871 weeks whole), and so do the zone rules that name a weekday
// of a month. The moment is moved by whole cycles into 2370..2769 (one
// cycle on from 1970 keeps it clear of the ends of any C library's range in
// every time zone), broken down there, and its year moved back by as many
// cycles.
bool localTimeByCycles(int64_t calendarTime, std::tm *out) {
    constexpr int64_t kCycle = int64_t{146097} * 86400;  // seconds in 400 years
    int64_t cycles = calendarTime / kCycle;
    int64_t within = calendarTime % kCycle;
    if (within < 0) {
        within += kCycle;
        --cycles;
    }
    --cycles;
    within += kCycle;
    if (breakDownLocal(within, out)) {
        const int64_t year = int64_t{out->tm_year} + 400 * cycles;
        if (year >= std::numeric_limits<int>::min() && year <= std::numeric_limits<int>::max()) {
            out->tm_year = static_cast<int>(year);
            return true;
        }
    }
    std::memset(out, 0, sizeof *out);
    return false;
}

// Some C libraries break down only part of the 64-bit range (Windows: the
// years 1970 to 3000); what they refuse is broken down by whole cycles, so
// that every year the packed date holds has its local date everywhere.
// Where the C library takes every year (glibc), its answer stands.
bool plat_localTime(int64_t calendarTime, std::tm *out) {
    return breakDownLocal(calendarTime, out) || localTimeByCycles(calendarTime, out);
}

// ---- Date and time packing ------------------------------------------------

uint16_t base_packDate(const DateRecord *in, uint32_t *out) {
    if (!dateInRange(*in) || in->year > kMaxPackedYear) return 1;
    *out = static_cast<uint32_t>(in->year) << 9 | static_cast<uint32_t>(in->month) << 5 | in->day;
    return 0;
}

uint16_t base_packTime(const TimeRecord *in, uint32_t *out) {
    if (!timeInRange(*in) || in->fraction > kMaxPackedFraction) return 1;
    *out = static_cast<uint32_t>(in->hour) << 27 | static_cast<uint32_t>(in->minute) << 21 |
           static_cast<uint32_t>(in->second) << 15 | in->fraction;
    return 0;
}

void base_unpackDate(uint32_t packed, DateRecord *out) {
    out->year = static_cast<int32_t>(packed >> 9);
    out->month = static_cast<uint16_t>(packed >> 5 & 0xF);
    out->day = static_cast<uint16_t>(packed & 0x1F);
}

void base_unpackTime(uint32_t packed, TimeRecord *out) {
    out->hour = static_cast<uint16_t>(packed >> 27);
    out->minute = static_cast<uint16_t>(packed >> 21 & 0x3F);
    out->second = static_cast<uint16_t>(packed >> 15 & 0x3F);
    out->fraction = static_cast<uint16_t>(packed & 0x7FFF);
}

}  // namespace zlv
