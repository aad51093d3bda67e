// Conversions from the boolean and the integers.
// Not yet written: every handler answers ST_NO_CONV.
#include "core/handlers.h"

namespace zlv {

int32_t booleanToText(ConvContext *) { return ST_NO_CONV; }
int32_t booleanToWideText(ConvContext *) { return ST_NO_CONV; }
int32_t booleanToSmallint(ConvContext *) { return ST_NO_CONV; }
int32_t booleanToInteger(ConvContext *) { return ST_NO_CONV; }
int32_t booleanToBigint(ConvContext *) { return ST_NO_CONV; }
int32_t booleanToReal(ConvContext *) { return ST_NO_CONV; }
int32_t booleanToDouble(ConvContext *) { return ST_NO_CONV; }
int32_t tinyintToText(ConvContext *) { return ST_NO_CONV; }
int32_t tinyintToWideText(ConvContext *) { return ST_NO_CONV; }
int32_t tinyintToBoolean(ConvContext *) { return ST_NO_CONV; }
int32_t tinyintToSmallint(ConvContext *) { return ST_NO_CONV; }
int32_t tinyintToInteger(ConvContext *) { return ST_NO_CONV; }
int32_t tinyintToBigint(ConvContext *) { return ST_NO_CONV; }
int32_t tinyintToReal(ConvContext *) { return ST_NO_CONV; }
int32_t tinyintToDouble(ConvContext *) { return ST_NO_CONV; }
int32_t smallintToText(ConvContext *) { return ST_NO_CONV; }
int32_t smallintToWideText(ConvContext *) { return ST_NO_CONV; }
int32_t smallintToBoolean(ConvContext *) { return ST_NO_CONV; }
int32_t smallintToTinyint(ConvContext *) { return ST_NO_CONV; }
int32_t smallintToInteger(ConvContext *) { return ST_NO_CONV; }
int32_t smallintToBigint(ConvContext *) { return ST_NO_CONV; }
int32_t smallintToReal(ConvContext *) { return ST_NO_CONV; }
int32_t smallintToDouble(ConvContext *) { return ST_NO_CONV; }
int32_t integerToText(ConvContext *) { return ST_NO_CONV; }
int32_t integerToWideText(ConvContext *) { return ST_NO_CONV; }
int32_t integerToBoolean(ConvContext *) { return ST_NO_CONV; }
int32_t integerToTinyint(ConvContext *) { return ST_NO_CONV; }
int32_t integerToSmallint(ConvContext *) { return ST_NO_CONV; }
int32_t integerToBigint(ConvContext *) { return ST_NO_CONV; }
int32_t integerToReal(ConvContext *) { return ST_NO_CONV; }
int32_t integerToDouble(ConvContext *) { return ST_NO_CONV; }
int32_t bigintToText(ConvContext *) { return ST_NO_CONV; }
int32_t bigintToWideText(ConvContext *) { return ST_NO_CONV; }
int32_t bigintToBoolean(ConvContext *) { return ST_NO_CONV; }
int32_t bigintToTinyint(ConvContext *) { return ST_NO_CONV; }
int32_t bigintToSmallint(ConvContext *) { return ST_NO_CONV; }
int32_t bigintToInteger(ConvContext *) { return ST_NO_CONV; }
int32_t bigintToReal(ConvContext *) { return ST_NO_CONV; }
int32_t bigintToDouble(ConvContext *) { return ST_NO_CONV; }

}  // namespace zlv
