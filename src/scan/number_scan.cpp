// Plain decimal number text: the number grammar, its scanner, and a fast
// path for the shapes numbers usually take.
#include <cfloat>

#include "scan/number_text.h"
#include "scan/scan_loop.h"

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

// Digit counts stop at 65535 rather than wrap: a text of 65536 digits must
// not look like a text of none to the callers that compare the counts
// with the digits a target keeps.
inline uint16_t countDigit(uint16_t count) {
    return count == UINT16_MAX ? count : static_cast<uint16_t>(count + 1);
}

// Once the exponent has left the window it stops growing, so no number of
// further digits can bring it back (nor overflow it).
constexpr int32_t kExponentCap = 100000;
static_assert(kExponentCap > kMaxExponent && kExponentCap > -kMinExponent);
inline int32_t addExponentDigit(int32_t exponent, int digit) {
    return exponent >= kExponentCap ? exponent : exponent * 10 + digit;
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

void scanByTable(const char *text, NumberShape &n) {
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

int32_t finish(const NumberShape &n, int16_t *sign, uint16_t *intDigits, uint16_t *fracDigits,
               int16_t *exponent) {
    if (n.exponent < kMinExponent || n.exponent > kMaxExponent) return ST_RANGE;
    if (n.syntax != ST_OK) return n.syntax;
    if (sign) *sign = n.sign;
    if (intDigits) *intDigits = n.intDigits;
    if (fracDigits) *fracDigits = n.fracDigits;
    if (exponent) *exponent = static_cast<int16_t>(n.exponent);
    return ST_OK;
}

inline uint16_t clampCount(size_t count) {
    return static_cast<uint16_t>(count < UINT16_MAX ? count : UINT16_MAX);
}

}  // namespace

bool scanNumberFast(const char *text, NumberShape &n) {
    const char *p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
    if (!isDigit(*p) && *p != '-' && *p != '+' && *p != '.') return false;
    if (*p == '-') {
        n.sign = -1;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    uint64_t mantissa = 0;
    const char *digits = p;
    for (; isDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    size_t count = static_cast<size_t>(p - digits);
    n.intDigits = clampCount(count);
    if (*p == '.') {
        digits = ++p;
        for (; isDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        n.fracDigits = clampCount(static_cast<size_t>(p - digits));
        count += static_cast<size_t>(p - digits);
    }
    n.mantissa = mantissa;
    n.digits = count;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '-') {
            n.expSign = -1;
            ++p;
        } else if (*p == '+') {
            ++p;
        } else if (!isDigit(*p)) {
            return false;
        }
        while (isDigit(*p)) n.exponent = addExponentDigit(n.exponent, *p++ - '0');
        n.exponent *= n.expSign;
    }
    return *p == 0;
}

bool exactDecimalValue(const NumberShape &n, double &value) {
#if FLT_EVAL_METHOD == 0
    // Powers of ten that a double holds exactly.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr uint64_t kMaxExactMantissa = uint64_t{1} << 53;
    if (n.digits == 0 || n.digits > 19 || n.mantissa > kMaxExactMantissa) return false;
    int32_t power = n.exponent - n.fracDigits;
    if (power < -22 || power > 22) return false;
    double m = static_cast<double>(n.mantissa);
    value = power >= 0 ? m * kPowers[power] : m / kPowers[-power];
    if (n.sign < 0) value = -value;
    return true;
#else
    // Without strict double evaluation one operation may round twice.
    (void)n;
    (void)value;
    return false;
#endif
}

// The fast path where it takes the text, else the table walk. True when
// the fast path took it.
static bool scanShape(const char *text, NumberShape &n) {
    if (scanNumberFast(text, n)) return true;
    n = NumberShape{};
    scanByTable(text, n);
    return false;
}

int32_t scanNumber(const char *text, int16_t *sign, uint16_t *intDigits, uint16_t *fracDigits,
                   int16_t *exponent) {
    NumberShape n;
    scanShape(text, n);
    return finish(n, sign, intDigits, fracDigits, exponent);
}

int32_t scanNumberByTable(const char *text, int16_t *sign, uint16_t *intDigits, uint16_t *fracDigits,
                          int16_t *exponent) {
    NumberShape n;
    scanByTable(text, n);
    return finish(n, sign, intDigits, fracDigits, exponent);
}

int32_t scanNumberValue(const char *text, int16_t *sign, uint16_t *intDigits, uint16_t *fracDigits,
                        int16_t *exponent, double *value) {
    NumberShape n;
    bool fast = scanShape(text, n);
    int32_t status = finish(n, sign, intDigits, fracDigits, exponent);
    if (status == ST_OK && value) {
        double exact;
        *value = fast && exactDecimalValue(n, exact) ? exact : atofC(text);
    }
    return status;
}

}  // namespace zlv
