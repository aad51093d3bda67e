// Conversions from binary.
// Not yet written: every handler answers ST_NO_CONV.
#include "core/handlers.h"

namespace zlv {

int32_t binaryToText(ConvContext *) { return ST_NO_CONV; }
int32_t binaryToWideText(ConvContext *) { return ST_NO_CONV; }

}  // namespace zlv
