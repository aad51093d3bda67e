// Conversions from dates, times and timestamps.
// Not yet written: every handler answers ST_NO_CONV.
#include "core/handlers.h"

namespace zlv {

int32_t dateToText(ConvContext *) { return ST_NO_CONV; }
int32_t dateToWideText(ConvContext *) { return ST_NO_CONV; }
int32_t dateToDate(ConvContext *) { return ST_NO_CONV; }
int32_t dateToTimestamp(ConvContext *) { return ST_NO_CONV; }
int32_t timeToText(ConvContext *) { return ST_NO_CONV; }
int32_t timeToWideText(ConvContext *) { return ST_NO_CONV; }
int32_t timeToTime(ConvContext *) { return ST_NO_CONV; }
int32_t timeToTimestamp(ConvContext *) { return ST_NO_CONV; }
int32_t timestampToText(ConvContext *) { return ST_NO_CONV; }
int32_t timestampToWideText(ConvContext *) { return ST_NO_CONV; }
int32_t timestampToDate(ConvContext *) { return ST_NO_CONV; }
int32_t timestampToTime(ConvContext *) { return ST_NO_CONV; }
int32_t timestampToTimestamp(ConvContext *) { return ST_NO_CONV; }

}  // namespace zlv
