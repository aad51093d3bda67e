// What the number scanner and the text-to-double reader share: the shape
// of a number text as one quick pass finds it, and the exact conversion of
// the shapes that need no more than one floating-point operation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zlvsbase11.h"

namespace zlv {

// What a scan of a number text found. The digit counts stop at 65535; the
// exponent stops growing once it is far outside any window a caller tests.
struct NumberShape {
    int16_t sign = 1;
    uint16_t intDigits = 0;
    uint16_t fracDigits = 0;
    int16_t expSign = 1;
    int32_t exponent = 0;
    int32_t syntax = ST_OK;
    // Filled by scanNumberFast only: the digits before and after the
    // decimal point read as one integer (exact while there are at most 19
    // of them), and how many there were.
    uint64_t mantissa = 0;
    size_t digits = 0;
};

// The number grammar's common path without the table: blanks, a sign,
// digits, a fraction and an exponent, each optional, then the end of the
// text. On true, shape is what the table walk finds for the text (which it
// accepts); on false the text is left to the table walk.
bool scanNumberFast(const char *text, NumberShape &shape);

// The value of a shape from scanNumberFast when that value is exactly one
// correctly rounded multiplication or division (at most 19 digits, a
// mantissa of at most 2^53, a power of ten of at most 22), as strtod gives
// it; false when the shape needs the general reader.
bool exactDecimalValue(const NumberShape &shape, double &value);

// atof in the C locale, whatever the process locale.
double atofC(const char *text);

}  // namespace zlv
