// The conversion matrix: row = source class, column = target class, cell =
// conversion code (0: no conversion). The rows and columns of classes 4, 6,
// 8, 10 and 13 are held by no type code and are never read; they hold 0.
#include "core/conv.h"

namespace zlv {
namespace {

// Column legend (target class):
//   CH WC BO TI ut SM us IN ui BI ub RE DO rs DA TM TS BN
//    0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16 17
constexpr uint8_t convMatrix[CLASS_COUNT][CLASS_COUNT] = {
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

}  // namespace
}  // namespace zlv

extern "C" uint8_t sb_getConvCode(int32_t targetType, int32_t sourceType) {
    int32_t target, source;
    if (!zlv::typeClass(targetType, &target) || !zlv::typeClass(sourceType, &source)) return 0;
    if (target >= zlv::CLASS_COUNT || source >= zlv::CLASS_COUNT) return 0;
    return zlv::convMatrix[source][target];
}
