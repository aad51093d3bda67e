// SPDX-License-Identifier: MIT
// Plain decimal number text: the number grammar, its scanner, and a fast
// path for the shapes numbers usually take.
#include "platform/compiler.h"
#include "scan/number_text.h"
#include "scan/scan_loop.h"
#include "scan/table_walks.h"

namespace zlv {

namespace {

using scanning::DenseTable;

constexpr uint8_t kDigit = kMatchDigit;
constexpr uint8_t kOther = kMatchDefault;

// ---- Number grammar ---------------------------------------------------------
//
//  N_START     leading spaces, tabs and line feeds; then a sign, a digit or
//              the full stop
//  N_INTEGER   integer digits, then the full stop, an exponent letter, or
//              the end of text
//  N_FRACTION  fraction digits, then an exponent letter or the end of text
//  N_EXP_SIGN  after the exponent letter: a sign or the first digit
//  N_EXPONENT  exponent digits, then the end of text (which applies the
//              exponent's sign)
//
// Anything else sets the syntax flag and ends the scan.
// Fast path: scanNumberFast (number_text.h); ScanNumber.FastPathMatchesTable*
// hold the two equal.
enum NumberState : int16_t { N_START, N_INTEGER, N_FRACTION, N_EXP_SIGN, N_EXPONENT, N_END };
constexpr int kNumberStates = N_END;

enum NumberAction : int16_t {
    NA_NONE,          // nothing
    NA_NEGATIVE,      // sign = -1
    NA_BAD,           // syntax flag = ST_SYNTAX (the row's next state ends the scan)
    NA_INT_DIGIT,     // integer digit count + 1
    NA_FRAC_DIGIT,    // fraction digit count + 1
    NA_NEG_EXPONENT,  // exponent sign = -1
    NA_EXP_DIGIT,     // exponent = exponent * 10 + digit
    NA_EXP_SIGN       // exponent = exponent * exponent sign
};

// clang-format off
constexpr ScanRow numberScanTable[] = {
//    match   action           adv  next
    // N_START
    {'+',    NA_NONE,          1, N_INTEGER},
    {'-',    NA_NEGATIVE,      1, N_INTEGER},
    {kDigit, NA_NONE,          0, N_INTEGER},
    {'.',    NA_NONE,          1, N_FRACTION},
    {' ',    NA_NONE,          1, N_START},
    {'\t',   NA_NONE,          1, N_START},
    {'\n',   NA_NONE,          1, N_START},
    {kOther, NA_BAD,           0, N_END},
    // N_INTEGER
    {kDigit, NA_INT_DIGIT,     1, N_INTEGER},
    {'.',    NA_NONE,          1, N_FRACTION},
    {'e',    NA_NONE,          1, N_EXP_SIGN},
    {'E',    NA_NONE,          1, N_EXP_SIGN},
    {'\0',   NA_NONE,          0, N_END},
    {kOther, NA_BAD,           0, N_END},
    // N_FRACTION
    {kDigit, NA_FRAC_DIGIT,    1, N_FRACTION},
    {'e',    NA_NONE,          1, N_EXP_SIGN},
    {'E',    NA_NONE,          1, N_EXP_SIGN},
    {'\0',   NA_NONE,          0, N_END},
    {kOther, NA_BAD,           0, N_END},
    // N_EXP_SIGN
    {'+',    NA_NONE,          1, N_EXPONENT},
    {'-',    NA_NEG_EXPONENT,  1, N_EXPONENT},
    {kDigit, NA_NONE,          0, N_EXPONENT},
    {kOther, NA_BAD,           0, N_END},
    // N_EXPONENT
    {kDigit, NA_EXP_DIGIT,     1, N_EXPONENT},
    {'\0',   NA_EXP_SIGN,      0, N_END},
    {kOther, NA_BAD,           0, N_END},
};
// clang-format on
static_assert(scanning::wellFormed<kNumberStates>(numberScanTable));
constexpr DenseTable<kNumberStates> kNumberDense = scanning::denseTable<kNumberStates>(numberScanTable);

// The exponents that pass the range test.
constexpr int32_t kMinExponent = -307;
constexpr int32_t kMaxExponent = 308;

// Digit counts stop at 65535 rather than wrap (see NumberShape).
inline uint16_t countDigit(uint16_t count) {
    return count == UINT16_MAX ? count : static_cast<uint16_t>(count + 1);
}

static_assert(kExponentCap > kMaxExponent && kExponentCap > -kMinExponent);

}  // namespace

// The table walk (scan/table_walks.h), out of line: the fast path takes the
// usual texts.
ZLV_NOINLINE void walkNumber(const char *text, NumberShape &n) {
    scanning::walk<kNumberStates>(kNumberDense, text, [&n](int action, unsigned char c) {
        switch (action) {
            case NA_NEGATIVE:
                n.sign = -1;
                break;
            case NA_BAD:
                n.syntax = ST_SYNTAX;
                break;
            case NA_INT_DIGIT:
                n.intDigits = countDigit(n.intDigits);
                break;
            case NA_FRAC_DIGIT:
                n.fracDigits = countDigit(n.fracDigits);
                break;
            case NA_NEG_EXPONENT:
                n.expSign = -1;
                break;
            case NA_EXP_DIGIT:
                n.exponent = addExponentDigit(n.exponent, c - '0');
                break;
            case NA_EXP_SIGN:
                n.exponent *= n.expSign;
                break;
        }
        return true;
    });
}

int32_t finishNumber(const NumberShape &n, int16_t *sign, uint16_t *intDigits, uint16_t *fracDigits,
                     int16_t *exponent) {
    if (n.exponent < kMinExponent || n.exponent > kMaxExponent) return ST_RANGE;
    if (n.syntax != ST_OK) return n.syntax;
    if (sign) *sign = n.sign;
    if (intDigits) *intDigits = n.intDigits;
    if (fracDigits) *fracDigits = n.fracDigits;
    if (exponent) *exponent = static_cast<int16_t>(n.exponent);
    return ST_OK;
}

namespace {

// The fast path where it takes the text, else the table walk. True when
// the fast path took it.
template <bool WithMantissa>
bool scanShape(const char *text, NumberShape &n) {
    if (scanNumberFast<WithMantissa>(text, n)) return true;
    n = NumberShape{};
    walkNumber(text, n);
    return false;
}

}  // namespace

int32_t scanNumber(const char *text, int16_t *sign, uint16_t *intDigits, uint16_t *fracDigits,
                   int16_t *exponent) {
    NumberShape n;
    scanShape<false>(text, n);
    return finishNumber(n, sign, intDigits, fracDigits, exponent);
}

int32_t scanNumberValue(const char *text, int16_t *sign, uint16_t *intDigits, uint16_t *fracDigits,
                        int16_t *exponent, double *value) {
    NumberShape n;
    bool fast = scanShape<true>(text, n);
    int32_t status = finishNumber(n, sign, intDigits, fracDigits, exponent);
    if (status == ST_OK && value) *value = fast ? shapeValue(text, n) : atofC(text);
    return status;
}

}  // namespace zlv
