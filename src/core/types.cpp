// SPDX-License-Identifier: MIT
// Type codes: their fixed lengths and the conversion code of a pair.
#include "core/tables.h"

extern "C" uint16_t sb_zsqlTypeLength(int32_t type) {
    if (static_cast<uint32_t>(type) >= zlv::kTypeCount) return 0;
    return zlv::typeTable[type].fixedLength;
}

extern "C" uint8_t sb_getConvCode(int32_t targetType, int32_t sourceType) {
    return zlv::convCode(zlv::classOf(targetType), zlv::classOf(sourceType));
}
