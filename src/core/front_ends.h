// SPDX-License-Identifier: MIT
// The front ends' general path: a context filled from the arguments, the
// route's handler called on it, the results written back. sb_zsqlConvert
// and sb_zdbcConvert run the conversions an engine runs most on paths of
// their own (see Path in tables.h) and hand every other call to these; they
// take the same arguments and give the same results for every call, which
// the tests hold them to.
#pragma once

#include <cstdint>

#include "zlvsbase11.h"

namespace zlv {

int32_t zsqlConvertGeneral(ValueRecord *dstRecord, const ValueRecord *srcRecord, int32_t targetType,
                           uint32_t dstCap, int32_t dateFormat, char dateSep, void *memCtx);
int32_t zdbcConvertGeneral(const ValueRecord *srcRecord, int32_t targetType, void *dst, uint32_t dstCap,
                           uint32_t *lengthOut, int32_t *offsetInOut, int32_t dateFormat, char dateSep,
                           void *memCtx);

}  // namespace zlv
