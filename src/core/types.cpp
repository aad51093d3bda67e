// Type codes: their fixed lengths, their conversion classes and where a
// record keeps its value.
#include <cstring>

#include "core/conv.h"

namespace zlv {
namespace {

constexpr int32_t kNoClass = -1;
constexpr int32_t kClassBeyondMatrix = 19;  // type 24
constexpr uint32_t kTypeCount = 27;         // codes 0 to 26

struct TypeInfo {
    uint16_t fixedLength;  // bytes; 0 for variable-length types
    int32_t convClass;     // kNoClass when the type converts to nothing
};

// Indexed by type code.
constexpr TypeInfo typeTable[kTypeCount] = {
    /*  0 (none)              */ {0, kNoClass},
    /*  1 TYPE_CHAR           */ {0, CLASS_CHAR},
    /*  2 TYPE_VARCHAR        */ {0, CLASS_CHAR},
    /*  3 TYPE_WCHAR          */ {0, CLASS_WCHAR},
    /*  4 TYPE_WVARCHAR       */ {0, CLASS_WCHAR},
    /*  5 TYPE_BINARY         */ {0, CLASS_BINARY},
    /*  6 TYPE_VARBINARY      */ {0, CLASS_BINARY},
    /*  7 TYPE_BOOLEAN        */ {1, CLASS_BOOLEAN},
    /*  8 TYPE_TINYINT        */ {1, CLASS_TINYINT},
    /*  9 TYPE_SMALLINT       */ {2, CLASS_SMALLINT},
    /* 10 TYPE_INTEGER        */ {4, CLASS_INTEGER},
    /* 11 TYPE_BIGINT         */ {8, CLASS_BIGINT},
    /* 12 TYPE_REAL           */ {4, CLASS_REAL},
    /* 13 TYPE_FLOAT          */ {8, CLASS_DOUBLE},
    /* 14 TYPE_DOUBLE         */ {8, CLASS_DOUBLE},
    /* 15 (reserved)          */ {0, kNoClass},
    /* 16 TYPE_DATE           */ {4, CLASS_DATE},
    /* 17 TYPE_TIME           */ {4, CLASS_TIME},
    /* 18 TYPE_TIMESTAMP      */ {8, CLASS_TIMESTAMP},
    /* 19 (reserved)          */ {16, kNoClass},
    /* 20 TYPE_LONGVARCHAR    */ {16, CLASS_CHAR},
    /* 21 TYPE_LONGWVARCHAR   */ {16, CLASS_WCHAR},
    /* 22 TYPE_LONGVARBINARY  */ {16, CLASS_BINARY},
    /* 23 (reserved)          */ {0, kNoClass},
    /* 24 (reserved)          */ {0, kClassBeyondMatrix},
    /* 25 (reserved)          */ {2, kNoClass},
    /* 26 (reserved)          */ {2, kNoClass},
};

}  // namespace

bool typeClass(int32_t type, int32_t *classOut) {
    if (static_cast<uint32_t>(type) >= kTypeCount) return false;
    int32_t cls = typeTable[type].convClass;
    if (cls == kNoClass) return false;
    if (classOut) *classOut = cls;
    return true;
}

void *valueAddress(int32_t type, const ValueRecord *record) {
    int32_t cls;
    if (!typeClass(type, &cls) || cls >= CLASS_COUNT) return nullptr;
    auto *data = const_cast<unsigned char *>(record->data);
    switch (cls) {
        case CLASS_CHAR:
        case CLASS_WCHAR:
        case CLASS_RESERVED:
        case CLASS_BINARY: {
            void *pointer;
            std::memcpy(&pointer, data, sizeof pointer);
            return pointer;
        }
        default:
            return data;
    }
}

}  // namespace zlv

extern "C" uint16_t sb_zsqlTypeLength(int32_t type) {
    if (static_cast<uint32_t>(type) >= zlv::kTypeCount) return 0;
    return zlv::typeTable[type].fixedLength;
}
