// SPDX-License-Identifier: MIT
// Type codes: their classes and where a record keeps its value.
#include <cstring>

#include "core/tables.h"

namespace zlv {

bool typeClass(int32_t type, int32_t *classOut) {
    int32_t cls = classOf(type);
    if (cls == kNoClass) return false;
    if (classOut) *classOut = cls;
    return true;
}

void *valueAddress(int32_t type, const ValueRecord *record) {
    int32_t cls = classOf(type);
    if (cls == kNoClass || cls >= CLASS_COUNT) return nullptr;
    return valueOfClass(record, cls);
}

}  // namespace zlv

extern "C" uint16_t sb_zsqlTypeLength(int32_t type) {
    if (static_cast<uint32_t>(type) >= zlv::kTypeCount) return 0;
    return zlv::typeTable[type].fixedLength;
}

extern "C" uint8_t sb_getConvCode(int32_t targetType, int32_t sourceType) {
    return zlv::convCode(zlv::classOf(targetType), zlv::classOf(sourceType));
}
