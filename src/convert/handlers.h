// SPDX-License-Identifier: MIT
// The conversion families: one file for each kind of source value (narrow
// text, wide text, the boolean and the integers, floating point, dates and
// times, binary), each with the handlers of its row of the conversion
// matrix, declared here, and the formatters the handlers write text with
// (number_format.h, datetime_format.h). The handler table (api/routes.cpp)
// ties each handler to its conversion code, and the front ends (api/) are
// their only callers besides the wide-text handlers, which run the
// narrow-text ones. The families build on the conversion core (core/), the
// scanners (scan/) and the platform (platform/), and call nothing above.
#pragma once

#include <cstdint>

#include "core/conv.h"

namespace zlv {

// From narrow text (convert/text.cpp): codes 5 to 21.
int32_t textToWideText(ConvContext *ctx);
int32_t textToBoolean(ConvContext *ctx);
int32_t textToTinyint(ConvContext *ctx);
int32_t textToSmallint(ConvContext *ctx);
int32_t textToInteger(ConvContext *ctx);
int32_t textToBigint(ConvContext *ctx);
int32_t textToReal(ConvContext *ctx);
int32_t textToDouble(ConvContext *ctx);
int32_t textToDate(ConvContext *ctx);
int32_t textToTime(ConvContext *ctx);
int32_t textToTimestamp(ConvContext *ctx);
int32_t textToBinary(ConvContext *ctx);

// From wide text (convert/wide_text.cpp): codes 22 to 38.
int32_t wideTextToText(ConvContext *ctx);
int32_t wideTextToBoolean(ConvContext *ctx);
int32_t wideTextToTinyint(ConvContext *ctx);
int32_t wideTextToSmallint(ConvContext *ctx);
int32_t wideTextToInteger(ConvContext *ctx);
int32_t wideTextToBigint(ConvContext *ctx);
int32_t wideTextToReal(ConvContext *ctx);
int32_t wideTextToDouble(ConvContext *ctx);
int32_t wideTextToDate(ConvContext *ctx);
int32_t wideTextToTime(ConvContext *ctx);
int32_t wideTextToTimestamp(ConvContext *ctx);
int32_t wideTextToBinary(ConvContext *ctx);

// clang-format off
// From the boolean and the integers (convert/integer.cpp).
int32_t booleanToText(ConvContext *ctx);       // 52
int32_t booleanToWideText(ConvContext *ctx);   // 53
int32_t booleanToSmallint(ConvContext *ctx);   // 56
int32_t booleanToInteger(ConvContext *ctx);    // 57
int32_t booleanToBigint(ConvContext *ctx);     // 58
int32_t booleanToReal(ConvContext *ctx);       // 59
int32_t booleanToDouble(ConvContext *ctx);     // 60
int32_t tinyintToText(ConvContext *ctx);       // 39
int32_t tinyintToWideText(ConvContext *ctx);   // 40
int32_t tinyintToBoolean(ConvContext *ctx);    // 41
int32_t tinyintToSmallint(ConvContext *ctx);   // 43
int32_t tinyintToInteger(ConvContext *ctx);    // 45
int32_t tinyintToBigint(ConvContext *ctx);     // 47
int32_t tinyintToReal(ConvContext *ctx);       // 49
int32_t tinyintToDouble(ConvContext *ctx);     // 50
int32_t smallintToText(ConvContext *ctx);      // 62
int32_t smallintToWideText(ConvContext *ctx);  // 63
int32_t smallintToBoolean(ConvContext *ctx);   // 64
int32_t smallintToTinyint(ConvContext *ctx);   // 65
int32_t smallintToInteger(ConvContext *ctx);   // 68
int32_t smallintToBigint(ConvContext *ctx);    // 70
int32_t smallintToReal(ConvContext *ctx);      // 72
int32_t smallintToDouble(ConvContext *ctx);    // 73
int32_t integerToText(ConvContext *ctx);       // 85
int32_t integerToWideText(ConvContext *ctx);   // 86
int32_t integerToBoolean(ConvContext *ctx);    // 87
int32_t integerToTinyint(ConvContext *ctx);    // 88
int32_t integerToSmallint(ConvContext *ctx);   // 90
int32_t integerToBigint(ConvContext *ctx);     // 93
int32_t integerToReal(ConvContext *ctx);       // 95
int32_t integerToDouble(ConvContext *ctx);     // 96
int32_t bigintToText(ConvContext *ctx);        // 108
int32_t bigintToWideText(ConvContext *ctx);    // 109
int32_t bigintToBoolean(ConvContext *ctx);     // 110
int32_t bigintToTinyint(ConvContext *ctx);     // 111
int32_t bigintToSmallint(ConvContext *ctx);    // 113
int32_t bigintToInteger(ConvContext *ctx);     // 115
int32_t bigintToReal(ConvContext *ctx);        // 118
int32_t bigintToDouble(ConvContext *ctx);      // 119

// From floating point (convert/floating.cpp).
int32_t realToText(ConvContext *ctx);          // 131
int32_t realToWideText(ConvContext *ctx);      // 132
int32_t realToBoolean(ConvContext *ctx);       // 133
int32_t realToTinyint(ConvContext *ctx);       // 134
int32_t realToSmallint(ConvContext *ctx);      // 136
int32_t realToInteger(ConvContext *ctx);       // 138
int32_t realToBigint(ConvContext *ctx);        // 140
int32_t realToDouble(ConvContext *ctx);        // 142
int32_t doubleToText(ConvContext *ctx);        // 144
int32_t doubleToWideText(ConvContext *ctx);    // 145
int32_t doubleToBoolean(ConvContext *ctx);     // 146
int32_t doubleToTinyint(ConvContext *ctx);     // 147
int32_t doubleToSmallint(ConvContext *ctx);    // 149
int32_t doubleToInteger(ConvContext *ctx);     // 151
int32_t doubleToBigint(ConvContext *ctx);      // 153
int32_t doubleToReal(ConvContext *ctx);        // 155
// clang-format on

// From dates, times and timestamps (convert/datetime.cpp): codes 170 to 182.
int32_t dateToText(ConvContext *ctx);
int32_t dateToWideText(ConvContext *ctx);
int32_t dateToDate(ConvContext *ctx);
int32_t dateToTimestamp(ConvContext *ctx);
int32_t timeToText(ConvContext *ctx);
int32_t timeToWideText(ConvContext *ctx);
int32_t timeToTime(ConvContext *ctx);
int32_t timeToTimestamp(ConvContext *ctx);
int32_t timestampToText(ConvContext *ctx);
int32_t timestampToWideText(ConvContext *ctx);
int32_t timestampToDate(ConvContext *ctx);
int32_t timestampToTime(ConvContext *ctx);
int32_t timestampToTimestamp(ConvContext *ctx);

// From binary (convert/binary.cpp): codes 183 and 184.
int32_t binaryToText(ConvContext *ctx);
int32_t binaryToWideText(ConvContext *ctx);

}  // namespace zlv
