// Conversions from wide text.
// Not yet written: every handler answers ST_NO_CONV.
#include "core/handlers.h"

namespace zlv {

int32_t wideTextToText(ConvContext *) { return ST_NO_CONV; }
int32_t wideTextToBoolean(ConvContext *) { return ST_NO_CONV; }
int32_t wideTextToTinyint(ConvContext *) { return ST_NO_CONV; }
int32_t wideTextToSmallint(ConvContext *) { return ST_NO_CONV; }
int32_t wideTextToInteger(ConvContext *) { return ST_NO_CONV; }
int32_t wideTextToBigint(ConvContext *) { return ST_NO_CONV; }
int32_t wideTextToReal(ConvContext *) { return ST_NO_CONV; }
int32_t wideTextToDouble(ConvContext *) { return ST_NO_CONV; }
int32_t wideTextToDate(ConvContext *) { return ST_NO_CONV; }
int32_t wideTextToTime(ConvContext *) { return ST_NO_CONV; }
int32_t wideTextToTimestamp(ConvContext *) { return ST_NO_CONV; }
int32_t wideTextToBinary(ConvContext *) { return ST_NO_CONV; }

}  // namespace zlv
