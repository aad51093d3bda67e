// SPDX-License-Identifier: MIT
// The two conversion front ends, sb_zsqlConvert and sb_zdbcConvert, as the
// exports run them (zsqlConvert, zdbcConvert below): the records checked,
// the path of the pair of types looked up in the path index, then a jump to
// that path's entry or the general way.
//
// The general way (front_ends.cpp) fills a context from the arguments,
// calls the route's handler on it and writes the results back; it serves
// every pair and every call. The paths do the conversions an engine runs
// most themselves when the call is an ordinary one, and hand every other
// call to the general way. zsqlConvertGeneral and zdbcConvertGeneral take
// the general way for every call; they take the same arguments as the
// exports and give the same results, which the tests hold them to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "api/routes.h"
#include "platform/compiler.h"
#include "zlvsbase11.h"

namespace zlv {

int32_t zsqlConvertGeneral(ValueRecord *dstRecord, const ValueRecord *srcRecord, int32_t targetType,
                           uint32_t dstCap, int32_t dateFormat, char dateSep, void *memCtx);
int32_t zdbcConvertGeneral(const ValueRecord *srcRecord, int32_t targetType, void *dst, uint32_t dstCap,
                           uint32_t *lengthOut, int32_t *offsetInOut, int32_t dateFormat, char dateSep,
                           void *memCtx);

// The general way for calls whose records are there and whose type codes
// lie in the route table.
int32_t zsqlThroughHandler(ValueRecord *dstRecord, const ValueRecord *srcRecord, int32_t targetType,
                           uint32_t dstCap, int32_t dateFormat, char dateSep, void *memCtx);
int32_t zdbcThroughHandler(const ValueRecord *srcRecord, int32_t targetType, void *dst, uint32_t dstCap,
                           uint32_t *lengthOut, int32_t *offsetInOut, int32_t dateFormat, char dateSep,
                           void *memCtx);

// The entries of the paths, indexed by Path; Path::kGeneral has none (the
// front end calls the general way itself, with every argument). They take
// the arguments that a caller passes in registers only (the date fields
// and memCtx, which the paths' handlers do not read, stay behind), so that
// the jump to one moves nothing.
using ZsqlEntry = int32_t (*)(ValueRecord *, const ValueRecord *, int32_t, uint32_t);
using ZdbcEntry = int32_t (*)(const ValueRecord *, int32_t, void *, uint32_t, uint32_t *, int32_t *);
ZLV_INTERNAL extern const std::array<ZsqlEntry, kPathCount> zsqlEntries;
ZLV_INTERNAL extern const std::array<ZdbcEntry, kPathCount> zdbcEntries;

ZLV_ALWAYS_INLINE int32_t zsqlConvert(ValueRecord *dstRecord, const ValueRecord *srcRecord,
                                      int32_t targetType, uint32_t dstCap, int32_t dateFormat, char dateSep,
                                      void *memCtx) {
    if (!dstRecord || !srcRecord) return ST_BAD_ARG;
    if (!typesListed(srcRecord->type, targetType)) return ST_NO_CONV;
    Path path = pathOfListed(srcRecord->type, targetType);
    if (path == Path::kGeneral) [[unlikely]]
        return zsqlThroughHandler(dstRecord, srcRecord, targetType, dstCap, dateFormat, dateSep, memCtx);
    return zsqlEntries[static_cast<size_t>(path)](dstRecord, srcRecord, targetType, dstCap);
}

ZLV_ALWAYS_INLINE int32_t zdbcConvert(const ValueRecord *srcRecord, int32_t targetType, void *dst,
                                      uint32_t dstCap, uint32_t *lengthOut, int32_t *offsetInOut,
                                      int32_t dateFormat, char dateSep, void *memCtx) {
    if (!srcRecord) return ST_BAD_ARG;
    if (!typesListed(srcRecord->type, targetType)) return ST_NO_CONV;
    Path path = pathOfListed(srcRecord->type, targetType);
    if (path == Path::kGeneral) [[unlikely]]
        return zdbcThroughHandler(srcRecord, targetType, dst, dstCap, lengthOut, offsetInOut, dateFormat,
                                  dateSep, memCtx);
    return zdbcEntries[static_cast<size_t>(path)](srcRecord, targetType, dst, dstCap, lengthOut, offsetInOut);
}

}  // namespace zlv
