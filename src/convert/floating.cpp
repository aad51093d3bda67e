// Conversions from floating point.
// Not yet written: every handler answers ST_NO_CONV.
#include "core/handlers.h"

namespace zlv {

int32_t realToText(ConvContext *) { return ST_NO_CONV; }
int32_t realToWideText(ConvContext *) { return ST_NO_CONV; }
int32_t realToBoolean(ConvContext *) { return ST_NO_CONV; }
int32_t realToTinyint(ConvContext *) { return ST_NO_CONV; }
int32_t realToSmallint(ConvContext *) { return ST_NO_CONV; }
int32_t realToInteger(ConvContext *) { return ST_NO_CONV; }
int32_t realToBigint(ConvContext *) { return ST_NO_CONV; }
int32_t realToDouble(ConvContext *) { return ST_NO_CONV; }
int32_t doubleToText(ConvContext *) { return ST_NO_CONV; }
int32_t doubleToWideText(ConvContext *) { return ST_NO_CONV; }
int32_t doubleToBoolean(ConvContext *) { return ST_NO_CONV; }
int32_t doubleToTinyint(ConvContext *) { return ST_NO_CONV; }
int32_t doubleToSmallint(ConvContext *) { return ST_NO_CONV; }
int32_t doubleToInteger(ConvContext *) { return ST_NO_CONV; }
int32_t doubleToBigint(ConvContext *) { return ST_NO_CONV; }
int32_t doubleToReal(ConvContext *) { return ST_NO_CONV; }

}  // namespace zlv
