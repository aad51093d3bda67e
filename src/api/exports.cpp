// SPDX-License-Identifier: MIT
// The library's C interface: the nine functions zlvsbase11.h declares, and
// the only ones it exports. Each hands its call to the room that does the
// work. This folder is the top floor: nothing in the library calls up into
// it, and it may call every floor below (README.md, "Layout"):
//
//   api/        these exports, the front ends' dispatch (front_ends.h) and
//               the handler and route tables (routes.h)
//   convert/    the conversion families         native/  the rewriter
//   core/       the conversion core: types, matrix, context, copies
//   scan/       the date, time and number scanners
//   platform/   the engine's services, the compiler and the CPU
#include "api/front_ends.h"
#include "core/tables.h"
#include "native/native.h"
#include "platform/platform.h"
#include "scan/scan.h"
#include "zlvsbase11.h"

// ---- Types (core) ---------------------------------------------------------------

extern "C" uint16_t sb_zsqlTypeLength(int32_t type) { return zlv::fixedLengthOf(type); }

extern "C" uint8_t sb_getConvCode(int32_t targetType, int32_t sourceType) {
    return zlv::convCode(zlv::classOf(targetType), zlv::classOf(sourceType));
}

// ---- Conversion (the front ends) ------------------------------------------------

extern "C" int32_t sb_zsqlConvert(ValueRecord *dstRecord, const ValueRecord *srcRecord, int32_t targetType,
                                  uint32_t dstCap, int32_t dateFormat, char dateSep, void *memCtx) {
    return zlv::zsqlConvert(dstRecord, srcRecord, targetType, dstCap, dateFormat, dateSep, memCtx);
}

extern "C" int32_t sb_zdbcConvert(const ValueRecord *srcRecord, int32_t targetType, void *dst,
                                  uint32_t dstCap, uint32_t *lengthOut, int32_t *offsetInOut,
                                  int32_t dateFormat, char dateSep, void *memCtx) {
    return zlv::zdbcConvert(srcRecord, targetType, dst, dstCap, lengthOut, offsetInOut, dateFormat, dateSep,
                            memCtx);
}

// ---- Text to double, and the checks of dates and times (scan) -------------------

extern "C" double sb_ascToDouble(const char *text) { return zlv::readDouble(text); }

extern "C" double sb_wcsToDouble(const char16_t *text) { return zlv::readWideDouble(text); }

extern "C" int32_t sb_checkDate(const DateRecord *date) {
    return zlv::dateInRange(*date) ? ST_OK : ST_BAD_DATETIME;
}

extern "C" int32_t sb_checkTime(const TimeRecord *time) {
    return zlv::timeInRange(*time) ? ST_OK : ST_BAD_DATETIME;
}

// ---- Statement rewriting (native) -------------------------------------------------

extern "C" int32_t sb_zdbcNative(const char *text, char *buffer, uint64_t bufferSize, uint64_t *lengthOut) {
    return zlv::nativeRewrite(text, buffer, bufferSize, lengthOut);
}
