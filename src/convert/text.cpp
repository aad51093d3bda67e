// Conversions from narrow text.
// Not yet written: every handler answers ST_NO_CONV.
#include "core/handlers.h"

namespace zlv {

int32_t textToWideText(ConvContext *) { return ST_NO_CONV; }
int32_t textToBoolean(ConvContext *) { return ST_NO_CONV; }
int32_t textToTinyint(ConvContext *) { return ST_NO_CONV; }
int32_t textToSmallint(ConvContext *) { return ST_NO_CONV; }
int32_t textToInteger(ConvContext *) { return ST_NO_CONV; }
int32_t textToBigint(ConvContext *) { return ST_NO_CONV; }
int32_t textToReal(ConvContext *) { return ST_NO_CONV; }
int32_t textToDouble(ConvContext *) { return ST_NO_CONV; }
int32_t textToDate(ConvContext *) { return ST_NO_CONV; }
int32_t textToTime(ConvContext *) { return ST_NO_CONV; }
int32_t textToTimestamp(ConvContext *) { return ST_NO_CONV; }
int32_t textToBinary(ConvContext *) { return ST_NO_CONV; }

}  // namespace zlv
