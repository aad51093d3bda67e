// SPDX-License-Identifier: MIT
// The stand-ins for the base library's date and time packing and for the
// portability library's text services and local time.
#include <cstring>
#include <ctime>

#include "platform/platform.h"

namespace zlv {

// ---- Narrow and wide text -------------------------------------------------

void narrowUnits(char *dst, const char16_t *src, size_t count) {
    for (size_t i = 0; i < count; ++i) dst[i] = narrowUnit(src[i]);
}

void widenBytes(char16_t *dst, const char *src, size_t count) {
    for (size_t i = 0; i < count; ++i) dst[i] = widenByte(src[i]);
}

size_t wideLength(const char16_t *text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

char *plat_wideToNarrowDup(const char16_t *text, int32_t) {
    size_t units = wideLength(text);
    if (units >= UINT32_MAX) return nullptr;
    auto *copy = static_cast<char *>(
        plat_alloc(static_cast<uint32_t>(units + 1), nullptr, 2, 0, kAllocSite, kSiteNarrowCopy));
    if (!copy) return nullptr;
    narrowUnits(copy, text, units);
    copy[units] = 0;
    return copy;
}

// ---- Clock ----------------------------------------------------------------

void plat_localTime(int64_t calendarTime, std::tm *out) {
    std::time_t t = static_cast<std::time_t>(calendarTime);
    if (!localtime_r(&t, out)) std::memset(out, 0, sizeof *out);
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
