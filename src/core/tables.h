// SPDX-License-Identifier: MIT
// The constant tables behind every conversion: each type code's fixed
// length, conversion class and where a record keeps its value, and the
// conversion matrix. They sit in a header so that the front ends look them
// up in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/conv.h"

namespace zlv {

inline constexpr int32_t kNoClass = -1;
inline constexpr int32_t kClassBeyondMatrix = 19;  // type 24
inline constexpr uint32_t kTypeCount = 27;         // codes 0 to 26

// Where a record keeps the value of a type: in its 16 data bytes (every
// fixed-size type: sb_zsqlConvert writes such a target there, and completes
// the record with length 0), or behind a pointer that the data bytes hold
// (text and binary: the caller's bytes, of the length the record gives).
// Codes that convert to nothing keep no value.
enum class Storage : uint8_t { kNone, kInRecord, kBehindPointer };

struct TypeInfo {
    uint16_t fixedLength;  // bytes; 0 for variable-length types
    int32_t convClass;     // kNoClass when the type converts to nothing
    Storage storage;
};

// Indexed by type code.
// clang-format off
inline constexpr TypeInfo typeTable[kTypeCount] = {
    //                           length  class               storage
    /*  0 (none)              */ {0,     kNoClass,           Storage::kNone},
    /*  1 TYPE_CHAR           */ {0,     CLASS_CHAR,         Storage::kBehindPointer},
    /*  2 TYPE_VARCHAR        */ {0,     CLASS_CHAR,         Storage::kBehindPointer},
    /*  3 TYPE_WCHAR          */ {0,     CLASS_WCHAR,        Storage::kBehindPointer},
    /*  4 TYPE_WVARCHAR       */ {0,     CLASS_WCHAR,        Storage::kBehindPointer},
    /*  5 TYPE_BINARY         */ {0,     CLASS_BINARY,       Storage::kBehindPointer},
    /*  6 TYPE_VARBINARY      */ {0,     CLASS_BINARY,       Storage::kBehindPointer},
    /*  7 TYPE_BOOLEAN        */ {1,     CLASS_BOOLEAN,      Storage::kInRecord},
    /*  8 TYPE_TINYINT        */ {1,     CLASS_TINYINT,      Storage::kInRecord},
    /*  9 TYPE_SMALLINT       */ {2,     CLASS_SMALLINT,     Storage::kInRecord},
    /* 10 TYPE_INTEGER        */ {4,     CLASS_INTEGER,      Storage::kInRecord},
    /* 11 TYPE_BIGINT         */ {8,     CLASS_BIGINT,       Storage::kInRecord},
    /* 12 TYPE_REAL           */ {4,     CLASS_REAL,         Storage::kInRecord},
    /* 13 TYPE_FLOAT          */ {8,     CLASS_DOUBLE,       Storage::kInRecord},
    /* 14 TYPE_DOUBLE         */ {8,     CLASS_DOUBLE,       Storage::kInRecord},
    /* 15 (reserved)          */ {0,     kNoClass,           Storage::kNone},
    /* 16 TYPE_DATE           */ {4,     CLASS_DATE,         Storage::kInRecord},
    /* 17 TYPE_TIME           */ {4,     CLASS_TIME,         Storage::kInRecord},
    /* 18 TYPE_TIMESTAMP      */ {8,     CLASS_TIMESTAMP,    Storage::kInRecord},
    /* 19 (reserved)          */ {16,    kNoClass,           Storage::kNone},
    /* 20 TYPE_LONGVARCHAR    */ {16,    CLASS_CHAR,         Storage::kBehindPointer},
    /* 21 TYPE_LONGWVARCHAR   */ {16,    CLASS_WCHAR,        Storage::kBehindPointer},
    /* 22 TYPE_LONGVARBINARY  */ {16,    CLASS_BINARY,       Storage::kBehindPointer},
    /* 23 (reserved)          */ {0,     kNoClass,           Storage::kNone},
    /* 24 (reserved)          */ {0,     kClassBeyondMatrix, Storage::kNone},
    /* 25 (reserved)          */ {2,     kNoClass,           Storage::kNone},
    /* 26 (reserved)          */ {2,     kNoClass,           Storage::kNone},
};
// clang-format on

// Every type that converts keeps its value somewhere, and a fixed-size
// value fits the record.
constexpr bool storageFitsClasses() {
    for (const TypeInfo &t : typeTable) {
        bool converts = t.convClass >= 0 && t.convClass < CLASS_COUNT;
        if (converts != (t.storage != Storage::kNone)) return false;
        if (t.storage == Storage::kInRecord &&
            (t.fixedLength == 0 || t.fixedLength > sizeof ValueRecord{}.data))
            return false;
    }
    return true;
}
static_assert(storageFitsClasses());

// The class of a type code, or kNoClass.
constexpr int32_t classOf(int32_t type) {
    return static_cast<uint32_t>(type) < kTypeCount ? typeTable[type].convClass : kNoClass;
}

// The fixed length of a type code, 0 for a variable-length type and for a
// code past the table.
constexpr uint16_t fixedLengthOf(int32_t type) {
    return static_cast<uint32_t>(type) < kTypeCount ? typeTable[type].fixedLength : 0;
}

// The conversion matrix: row = source class, column = target class, cell =
// conversion code (0: no conversion). The rows and columns of classes 4, 6,
// 8, 10 and 13 are held by no type code and are never read; they hold 0.
// clang-format off
// Column legend (target class):
//   CH WC BO TI ut SM us IN ui BI ub RE DO rs DA TM TS BN
//    0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16 17
inline constexpr uint8_t convMatrix[CLASS_COUNT][CLASS_COUNT] = {
    /*  0 CHAR      */ {  1,   5,   6,   7, 0,   9, 0,  11, 0,  13, 0,  15,  16, 0,  18,  19,  20,  21},
    /*  1 WCHAR     */ { 22,   2,  23,  24, 0,  26, 0,  28, 0,  30, 0,  32,  33, 0,  35,  36,  37,  38},
    /*  2 BOOLEAN   */ { 52,  53,   4,   4, 0,  56, 0,  57, 0,  58, 0,  59,  60, 0,   0,   0,   0,   4},
    /*  3 TINYINT   */ { 39,  40,  41,   4, 0,  43, 0,  45, 0,  47, 0,  49,  50, 0,   0,   0,   0,   4},
    /*  4 UTINYINT  */ {  0,   0,   0,   0, 0,   0, 0,   0, 0,   0, 0,   0,   0, 0,   0,   0,   0,   0},
    /*  5 SMALLINT  */ { 62,  63,  64,  65, 0,   4, 0,  68, 0,  70, 0,  72,  73, 0,   0,   0,   0,   4},
    /*  6 USMALLINT */ {  0,   0,   0,   0, 0,   0, 0,   0, 0,   0, 0,   0,   0, 0,   0,   0,   0,   0},
    /*  7 INTEGER   */ { 85,  86,  87,  88, 0,  90, 0,   4, 0,  93, 0,  95,  96, 0,   0,   0,   0,   4},
    /*  8 UINTEGER  */ {  0,   0,   0,   0, 0,   0, 0,   0, 0,   0, 0,   0,   0, 0,   0,   0,   0,   0},
    /*  9 BIGINT    */ {108, 109, 110, 111, 0, 113, 0, 115, 0,   4, 0, 118, 119, 0,   0,   0,   0,   4},
    /* 10 UBIGINT   */ {  0,   0,   0,   0, 0,   0, 0,   0, 0,   0, 0,   0,   0, 0,   0,   0,   0,   0},
    /* 11 REAL      */ {131, 132, 133, 134, 0, 136, 0, 138, 0, 140, 0,   4, 142, 0,   0,   0,   0,   4},
    /* 12 DOUBLE    */ {144, 145, 146, 147, 0, 149, 0, 151, 0, 153, 0, 155,   4, 0,   0,   0,   0,   4},
    /* 13 RESERVED  */ {  0,   0,   0,   0, 0,   0, 0,   0, 0,   0, 0,   0,   0, 0,   0,   0,   0,   0},
    /* 14 DATE      */ {170, 171,   0,   0, 0,   0, 0,   0, 0,   0, 0,   0,   0, 0, 172,   0, 173,   0},
    /* 15 TIME      */ {174, 175,   0,   0, 0,   0, 0,   0, 0,   0, 0,   0,   0, 0,   0, 176, 177,   0},
    /* 16 TIMESTAMP */ {178, 179,   0,   0, 0,   0, 0,   0, 0,   0, 0,   0,   0, 0, 180, 181, 182,   0},
    /* 17 BINARY    */ {183, 184,   0,   4, 0,   4, 0,   4, 0,   4, 0,   4,   4, 0,   4,   4,   4,   3},
};
// clang-format on

// The conversion code between two classes; 0 when either is not in the
// matrix (no class, or class 19).
constexpr uint8_t convCode(int32_t targetClass, int32_t sourceClass) {
    if (static_cast<uint32_t>(targetClass) >= CLASS_COUNT ||
        static_cast<uint32_t>(sourceClass) >= CLASS_COUNT)
        return 0;
    return convMatrix[sourceClass][targetClass];
}

// Where a record's value lies: its data bytes themselves, or the pointer
// they hold.
inline void *valueIn(const ValueRecord *record, bool inRecord) {
    auto *data = const_cast<unsigned char *>(record->data);
    if (inRecord) return data;
    void *pointer;
    std::memcpy(&pointer, data, sizeof pointer);
    return pointer;
}

}  // namespace zlv
