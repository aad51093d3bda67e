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
    auto *copy =
        static_cast<char *>(plat_alloc(static_cast<uint32_t>(units + 1), nullptr, 2, 0, kAllocSite, 812));
    if (!copy) return nullptr;
    narrowUnits(copy, text, units);
    copy[units] = 0;
    return copy;
}

char16_t *plat_narrowToWideDup(const char *text, int32_t) {
    size_t bytes = std::strlen(text);
    if (bytes >= UINT32_MAX / 2) return nullptr;
    auto *copy = static_cast<char16_t *>(
        plat_alloc(static_cast<uint32_t>((bytes + 1) * 2), nullptr, 2, 0, kAllocSite, 813));
    if (!copy) return nullptr;
    widenBytes(copy, text, bytes);
    copy[bytes] = 0;
    return copy;
}

void plat_wideCopyN(char16_t *dst, const char16_t *src, uint32_t count) {
    if (count == 0) return;
    uint32_t i = 0;
    for (; i + 1 < count && src[i] != 0; ++i) dst[i] = src[i];
    dst[i] = 0;
}

// ---- Clock ----------------------------------------------------------------

// A 32-bit time_t would wrap a calendar time past 2038 into a valid date;
// 32-bit glibc targets are built with _TIME_BITS=64 (CMakeLists.txt).
static_assert(sizeof(std::time_t) == sizeof(int64_t), "the C library's time_t must have 64 bits");

bool plat_localTime(int64_t calendarTime, std::tm *out) {
    const std::time_t t = calendarTime;
#if defined(_WIN32)
    const bool done = localtime_s(out, &t) == 0;
#else
    const bool done = localtime_r(&t, out) != nullptr;
#endif
    if (!done) std::memset(out, 0, sizeof *out);
    return done;
}

// ---- Date and time packing ------------------------------------------------

uint16_t base_packDate(const DateRecord *in, uint32_t *out) {
    if (in->year < 1 || in->year > kMaxPackedYear || in->month < 1 || in->month > 12 || in->day < 1 ||
        in->day > 31)
        return 1;
    *out = static_cast<uint32_t>(in->year) << 9 | static_cast<uint32_t>(in->month) << 5 | in->day;
    return 0;
}

uint16_t base_packTime(const TimeRecord *in, uint32_t *out) {
    if (in->hour > 23 || in->minute > 59 || in->second > 59 || in->fraction > kMaxPackedFraction) return 1;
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
