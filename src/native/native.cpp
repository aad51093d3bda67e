// SPDX-License-Identifier: MIT
// The escape-clause rewriter: one pass of a state machine over the bytes of
// a client statement, driven by nativeScanTable, writing native SQL into the
// caller's buffer.
//
// The table is the only place that says what is accepted. Everything the
// fast walk needs beyond it (the row for each state and byte, the bytes each
// state copies into itself) is computed from the table at compile time, and
// the table's shape is checked at compile time as well.
#include "native/native.h"

#include <array>
#include <cstring>

#include "scan/scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zlv {
namespace {

// ---- States ---------------------------------------------------------------
//
//  0 NS_TEXT           ordinary text
//  1 NS_DASH           one - held
//  2 NS_DASH2          -- held
//  3 NS_DASH2_PAREN    --( held
//  4 NS_LONG           after --(*: blanks before the word vendor
//  5 NS_V .. 9 NS_VENDO    the letters of vendor, either case (NS_V: v seen)
// 10 NS_VENDOR         blanks before the opening parenthesis of the vendor name
// 11 NS_VENDOR_NAME    the vendor name, skipped up to the closing parenthesis
// 12 NS_COMMA          blanks before the comma
// 13 NS_PRODUCT_BLANKS blanks before the word product
// 14 NS_P .. 19 NS_PRODUC  the letters of product, either case (NS_P: p seen)
// 20 NS_PRODUCT        blanks before the opening parenthesis of the product name
// 21 NS_PRODUCT_NAME   the product name, skipped up to the closing parenthesis
// 22 NS_KEYWORD        the clause keyword, after { or after the long-form
//                      prefix; blanks and line feeds skipped
// 23 NS_T              after t: a time or timestamp literal
// 24 NS_LITERAL_BLANKS blanks before the apostrophe of a date/time literal
// 25 NS_LITERAL        inside that literal
// 26 NS_F              after f: expects n
// 27 NS_FN_BLANK       the blank after fn or after call
// 28 NS_O              after o: expects j
// 29 NS_OJ_BLANK       the blank after oj
// 30 NS_CALL_C .. 32 NS_CALL_CAL  the letters a, l, l of call, held
// 33 NS_BODY_START     start of the clause body: the hold buffer is emptied
// 34 NS_BODY           the clause body, copied up to } or *)--
// 35 NS_STAR           * held
// 36 NS_STAR_PAREN     *) held
// 37 NS_STAR_PAREN_DASH *)- held
// 38 NS_CALL           call held: expects a blank
// 39 NS_DQUOTED        inside a double-quoted identifier
// 40 NS_QUOTED         inside an apostrophe-quoted literal
// 41 NS_TEXT_C         after c or C in ordinary text
// 42 NS_C_ .. 45 NS_C_DAT  the letters d, a, t, a after c_, either case
// 46 NS_C_DATA         after c_data: blanks and bracketed parts
// 47 NS_BRACKET        inside brackets
// 48 NS_BEFORE_S       blanks before s
// 49 NS_S              after s: expects t
// 50 NS_TO_BRACE       everything up to and including the next {
// 51 NS_E .. 55 NS_ESCAP   the letters s, c, a, p, e of escape, lower case
// 56 NS_ESCAPE         blanks before the apostrophe of the escape character
// 57 NS_ESC_CHAR       the escape character
// 58 NS_ESC_CLOSE      after the escape character: blanks, then the apostrophe
enum NativeState : int16_t {
    NS_STOP = -1,  // the scan ends
    NS_TEXT,
    NS_DASH,
    NS_DASH2,
    NS_DASH2_PAREN,
    NS_LONG,
    NS_V,
    NS_VE,
    NS_VEN,
    NS_VEND,
    NS_VENDO,
    NS_VENDOR,
    NS_VENDOR_NAME,
    NS_COMMA,
    NS_PRODUCT_BLANKS,
    NS_P,
    NS_PR,
    NS_PRO,
    NS_PROD,
    NS_PRODU,
    NS_PRODUC,
    NS_PRODUCT,
    NS_PRODUCT_NAME,
    NS_KEYWORD,
    NS_T,
    NS_LITERAL_BLANKS,
    NS_LITERAL,
    NS_F,
    NS_FN_BLANK,
    NS_O,
    NS_OJ_BLANK,
    NS_CALL_C,
    NS_CALL_CA,
    NS_CALL_CAL,
    NS_BODY_START,
    NS_BODY,
    NS_STAR,
    NS_STAR_PAREN,
    NS_STAR_PAREN_DASH,
    NS_CALL,
    NS_DQUOTED,
    NS_QUOTED,
    NS_TEXT_C,
    NS_C_,
    NS_C_D,
    NS_C_DA,
    NS_C_DAT,
    NS_C_DATA,
    NS_BRACKET,
    NS_BEFORE_S,
    NS_S,
    NS_TO_BRACE,
    NS_E,
    NS_ES,
    NS_ESC,
    NS_ESCA,
    NS_ESCAP,
    NS_ESCAPE,
    NS_ESC_CHAR,
    NS_ESC_CLOSE,
    NS_COUNT
};
static_assert(NS_COUNT == 59);

// ---- Actions --------------------------------------------------------------
enum NativeAction : int16_t {
    NA_NONE,   // nothing
    NA_HOLD,   // append the current byte to the hold buffer
    NA_COPY,   // produce the current byte (at the end: the terminating zero)
    NA_FLUSH,  // produce the held bytes in order, then empty the hold buffer
    NA_FAIL,   // end the call with ST_BAD_ESCAPE
    NA_AT,     // produce @ in place of the current byte
    NA_DROP,   // empty the hold buffer, producing nothing
    NA_COUNT
};

// ---- Match values ---------------------------------------------------------
// Unlike the date and number grammars, this table has no character classes:
// a match is the end of the input, the default, or one byte.
constexpr uint8_t M_END = 0;              // the end of the input only
constexpr uint8_t M_ANY = kMatchDefault;  // any byte before the end
constexpr uint8_t M_BLANK = ' ';          // the byte 32 only, never a tab
constexpr uint8_t M_LF = '\n';
constexpr uint8_t M_APOS = '\'';
constexpr uint8_t M_DQUOTE = '"';

// The rows of each state, in the order they are tried. Every state has
// exactly one end row and one default row and its list ends with the later
// of the two; that is how the loop finds where each state's rows begin
// (checked below). An end row applies only at the end of the input, the
// default row only before it.
//
// State 1 at the end of the input (a statement ending in one -): a lone
// minus is ordinary text, so its end row produces the held - and lets
// state 0 finish the statement, as its default row does for any other byte.
// clang-format off
constexpr ScanRow nativeScanTable[] = {
    //  match     action    adv  next
    // 0 NS_TEXT
    {'-',      NA_HOLD,  1, NS_DASH},
    {'{',      NA_NONE,  1, NS_KEYWORD},
    {M_DQUOTE, NA_COPY,  1, NS_DQUOTED},
    {M_APOS,   NA_COPY,  1, NS_QUOTED},
    {M_END,    NA_COPY,  0, NS_STOP},
    {'c',      NA_COPY,  1, NS_TEXT_C},
    {'C',      NA_COPY,  1, NS_TEXT_C},
    {M_ANY,    NA_COPY,  1, NS_TEXT},
    // 1 NS_DASH
    {'-',      NA_HOLD,  1, NS_DASH2},
    {M_ANY,    NA_FLUSH, 0, NS_TEXT},
    {M_END,    NA_FLUSH, 0, NS_TEXT},
    // 2 NS_DASH2
    {'(',      NA_HOLD,  1, NS_DASH2_PAREN},
    {M_ANY,    NA_FLUSH, 0, NS_TEXT},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 3 NS_DASH2_PAREN
    {'*',      NA_DROP,  1, NS_LONG},
    {M_ANY,    NA_FLUSH, 0, NS_TEXT},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 4 NS_LONG
    {'v',      NA_NONE,  1, NS_V},
    {'V',      NA_NONE,  1, NS_V},
    {M_BLANK,  NA_NONE,  1, NS_LONG},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 5 NS_V
    {'e',      NA_NONE,  1, NS_VE},
    {'E',      NA_NONE,  1, NS_VE},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 6 NS_VE
    {'n',      NA_NONE,  1, NS_VEN},
    {'N',      NA_NONE,  1, NS_VEN},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 7 NS_VEN
    {'d',      NA_NONE,  1, NS_VEND},
    {'D',      NA_NONE,  1, NS_VEND},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 8 NS_VEND
    {'o',      NA_NONE,  1, NS_VENDO},
    {'O',      NA_NONE,  1, NS_VENDO},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 9 NS_VENDO
    {'r',      NA_NONE,  1, NS_VENDOR},
    {'R',      NA_NONE,  1, NS_VENDOR},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 10 NS_VENDOR
    {'(',      NA_NONE,  1, NS_VENDOR_NAME},
    {M_BLANK,  NA_NONE,  1, NS_VENDOR},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 11 NS_VENDOR_NAME
    {')',      NA_NONE,  1, NS_COMMA},
    {M_END,    NA_FAIL,  0, NS_STOP},
    {M_ANY,    NA_NONE,  1, NS_VENDOR_NAME},
    // 12 NS_COMMA
    {',',      NA_NONE,  1, NS_PRODUCT_BLANKS},
    {M_BLANK,  NA_NONE,  1, NS_COMMA},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 13 NS_PRODUCT_BLANKS
    {'p',      NA_NONE,  1, NS_P},
    {'P',      NA_NONE,  1, NS_P},
    {M_BLANK,  NA_NONE,  1, NS_PRODUCT_BLANKS},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 14 NS_P
    {'r',      NA_NONE,  1, NS_PR},
    {'R',      NA_NONE,  1, NS_PR},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 15 NS_PR
    {'o',      NA_NONE,  1, NS_PRO},
    {'O',      NA_NONE,  1, NS_PRO},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 16 NS_PRO
    {'d',      NA_NONE,  1, NS_PROD},
    {'D',      NA_NONE,  1, NS_PROD},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 17 NS_PROD
    {'u',      NA_NONE,  1, NS_PRODU},
    {'U',      NA_NONE,  1, NS_PRODU},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 18 NS_PRODU
    {'c',      NA_NONE,  1, NS_PRODUC},
    {'C',      NA_NONE,  1, NS_PRODUC},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 19 NS_PRODUC
    {'t',      NA_NONE,  1, NS_PRODUCT},
    {'T',      NA_NONE,  1, NS_PRODUCT},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 20 NS_PRODUCT
    {'(',      NA_NONE,  1, NS_PRODUCT_NAME},
    {M_BLANK,  NA_NONE,  1, NS_PRODUCT},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 21 NS_PRODUCT_NAME
    {')',      NA_NONE,  1, NS_KEYWORD},
    {M_END,    NA_FAIL,  0, NS_STOP},
    {M_ANY,    NA_NONE,  1, NS_PRODUCT_NAME},
    // 22 NS_KEYWORD
    {'d',      NA_AT,    1, NS_LITERAL_BLANKS},
    {'t',      NA_NONE,  1, NS_T},
    {'f',      NA_NONE,  1, NS_F},
    {'o',      NA_NONE,  1, NS_O},
    {'c',      NA_HOLD,  1, NS_CALL_C},
    {'e',      NA_COPY,  1, NS_E},
    {M_BLANK,  NA_NONE,  1, NS_KEYWORD},
    {M_LF,     NA_NONE,  1, NS_KEYWORD},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 23 NS_T
    {M_BLANK,  NA_AT,    1, NS_LITERAL_BLANKS},
    {'s',      NA_AT,    1, NS_LITERAL_BLANKS},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 24 NS_LITERAL_BLANKS
    {M_BLANK,  NA_NONE,  1, NS_LITERAL_BLANKS},
    {M_APOS,   NA_COPY,  1, NS_LITERAL},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 25 NS_LITERAL
    {M_APOS,   NA_COPY,  1, NS_BODY_START},
    {M_END,    NA_FAIL,  0, NS_STOP},
    {M_ANY,    NA_COPY,  1, NS_LITERAL},
    // 26 NS_F
    {'n',      NA_NONE,  1, NS_FN_BLANK},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 27 NS_FN_BLANK
    {M_BLANK,  NA_COPY,  1, NS_BODY_START},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 28 NS_O
    {'j',      NA_NONE,  1, NS_OJ_BLANK},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 29 NS_OJ_BLANK
    {M_BLANK,  NA_COPY,  1, NS_BODY_START},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 30 NS_CALL_C
    {'a',      NA_HOLD,  1, NS_CALL_CA},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 31 NS_CALL_CA
    {'l',      NA_HOLD,  1, NS_CALL_CAL},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 32 NS_CALL_CAL
    {'l',      NA_HOLD,  1, NS_CALL},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 33 NS_BODY_START
    {M_END,    NA_FAIL,  0, NS_STOP},
    {M_ANY,    NA_DROP,  0, NS_BODY},
    // 34 NS_BODY
    {'}',      NA_DROP,  1, NS_TEXT},
    {'*',      NA_HOLD,  1, NS_STAR},
    {M_END,    NA_FAIL,  0, NS_STOP},
    {M_ANY,    NA_COPY,  1, NS_BODY},
    // 35 NS_STAR
    {')',      NA_HOLD,  1, NS_STAR_PAREN},
    {M_END,    NA_FAIL,  0, NS_STOP},
    {M_ANY,    NA_FLUSH, 0, NS_BODY},
    // 36 NS_STAR_PAREN
    {'-',      NA_HOLD,  1, NS_STAR_PAREN_DASH},
    {M_END,    NA_FAIL,  0, NS_STOP},
    {M_ANY,    NA_FLUSH, 0, NS_BODY},
    // 37 NS_STAR_PAREN_DASH
    {'-',      NA_DROP,  1, NS_TEXT},
    {M_END,    NA_FAIL,  0, NS_STOP},
    {M_ANY,    NA_FLUSH, 0, NS_BODY},
    // 38 NS_CALL
    {M_BLANK,  NA_FLUSH, 0, NS_FN_BLANK},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_FAIL,  0, NS_STOP},
    // 39 NS_DQUOTED
    {M_DQUOTE, NA_COPY,  1, NS_TEXT},
    {M_END,    NA_FAIL,  0, NS_STOP},
    {M_ANY,    NA_COPY,  1, NS_DQUOTED},
    // 40 NS_QUOTED
    {M_APOS,   NA_COPY,  1, NS_TEXT},
    {M_END,    NA_FAIL,  0, NS_STOP},
    {M_ANY,    NA_COPY,  1, NS_QUOTED},
    // 41 NS_TEXT_C
    {'_',      NA_COPY,  1, NS_C_},
    {M_END,    NA_COPY,  0, NS_STOP},
    {M_ANY,    NA_COPY,  1, NS_TEXT},
    // 42 NS_C_
    {'d',      NA_COPY,  1, NS_C_D},
    {'D',      NA_COPY,  1, NS_C_D},
    {M_END,    NA_COPY,  0, NS_STOP},
    {M_ANY,    NA_COPY,  1, NS_TEXT},
    // 43 NS_C_D
    {'a',      NA_COPY,  1, NS_C_DA},
    {'A',      NA_COPY,  1, NS_C_DA},
    {M_END,    NA_COPY,  0, NS_STOP},
    {M_ANY,    NA_COPY,  1, NS_TEXT},
    // 44 NS_C_DA
    {'t',      NA_COPY,  1, NS_C_DAT},
    {'T',      NA_COPY,  1, NS_C_DAT},
    {M_END,    NA_COPY,  0, NS_STOP},
    {M_ANY,    NA_COPY,  1, NS_TEXT},
    // 45 NS_C_DAT
    {'a',      NA_COPY,  1, NS_C_DATA},
    {'A',      NA_COPY,  1, NS_C_DATA},
    {M_END,    NA_COPY,  0, NS_STOP},
    {M_ANY,    NA_COPY,  1, NS_TEXT},
    // 46 NS_C_DATA
    {'[',      NA_COPY,  1, NS_BRACKET},
    {M_BLANK,  NA_COPY,  1, NS_C_DATA},
    {M_ANY,    NA_NONE,  0, NS_BEFORE_S},
    {M_END,    NA_COPY,  0, NS_TEXT},
    // 47 NS_BRACKET
    {']',      NA_COPY,  1, NS_C_DATA},
    {M_ANY,    NA_COPY,  1, NS_BRACKET},
    {M_END,    NA_COPY,  0, NS_TEXT},
    // 48 NS_BEFORE_S
    {M_BLANK,  NA_COPY,  1, NS_BEFORE_S},
    {'s',      NA_COPY,  1, NS_S},
    {'S',      NA_COPY,  1, NS_S},
    {M_ANY,    NA_COPY,  1, NS_TEXT},
    {M_END,    NA_COPY,  0, NS_TEXT},
    // 49 NS_S
    {'t',      NA_COPY,  1, NS_TO_BRACE},
    {'T',      NA_COPY,  1, NS_TO_BRACE},
    {M_ANY,    NA_COPY,  1, NS_TEXT},
    {M_END,    NA_COPY,  0, NS_TEXT},
    // 50 NS_TO_BRACE
    {'{',      NA_COPY,  1, NS_TEXT},
    {M_END,    NA_COPY,  0, NS_TEXT},
    {M_ANY,    NA_COPY,  1, NS_TO_BRACE},
    // 51 NS_E
    {'s',      NA_COPY,  1, NS_ES},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_NONE,  0, NS_TEXT},
    // 52 NS_ES
    {'c',      NA_COPY,  1, NS_ESC},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_NONE,  0, NS_TEXT},
    // 53 NS_ESC
    {'a',      NA_COPY,  1, NS_ESCA},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_NONE,  0, NS_TEXT},
    // 54 NS_ESCA
    {'p',      NA_COPY,  1, NS_ESCAP},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_NONE,  0, NS_TEXT},
    // 55 NS_ESCAP
    {'e',      NA_COPY,  1, NS_ESCAPE},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_NONE,  0, NS_TEXT},
    // 56 NS_ESCAPE
    {M_BLANK,  NA_COPY,  1, NS_ESCAPE},
    {M_APOS,   NA_COPY,  1, NS_ESC_CHAR},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_NONE,  0, NS_TEXT},
    // 57 NS_ESC_CHAR
    {M_ANY,    NA_COPY,  1, NS_ESC_CLOSE},
    {M_END,    NA_NONE,  0, NS_TEXT},
    // 58 NS_ESC_CLOSE
    {M_APOS,   NA_COPY,  1, NS_BODY},
    {M_BLANK,  NA_NONE,  1, NS_ESC_CLOSE},
    {M_ANY,    NA_FAIL,  0, NS_STOP},
    {M_END,    NA_NONE,  0, NS_TEXT},
};
// clang-format on

constexpr size_t kRowCount = sizeof nativeScanTable / sizeof nativeScanTable[0];

// The hold buffer. The table never holds more bytes than fit (checked
// below, by following the rows), so the buffer cannot overflow.
constexpr size_t kHoldCapacity = 20;

// ---- What is computed from the table ----------------------------------------

// Where each state's rows begin: a state's list ends once both its end row
// and its default row have been seen. at[NS_COUNT] is one past the last
// row; it is 0 when the rows do not make NS_COUNT such lists.
struct StateStarts {
    std::array<uint16_t, NS_COUNT + 1> at{};
};

constexpr StateStarts findStateStarts() {
    StateStarts s{};
    size_t state = 0;
    bool seenEnd = false, seenDefault = false;
    for (size_t r = 0; r < kRowCount; ++r) {
        if (state >= NS_COUNT) return StateStarts{};  // rows left over
        seenEnd |= nativeScanTable[r].match == M_END;
        seenDefault |= nativeScanTable[r].match == M_ANY;
        if (seenEnd && seenDefault) {
            s.at[++state] = static_cast<uint16_t>(r + 1);
            seenEnd = seenDefault = false;
        }
    }
    if (state != NS_COUNT || seenEnd || seenDefault) return StateStarts{};
    return s;
}

constexpr StateStarts kStarts = findStateStarts();
static_assert(kStarts.at[NS_COUNT] == kRowCount, "the rows must make exactly one list per state");

// The row the plain walk selects: the first row of the state, in table
// order, that applies. At the end of the input only the end row applies;
// before it a row applies if it matches the byte or is the default row.
constexpr size_t selectRow(int state, unsigned char byte, bool atEnd) {
    for (size_t r = kStarts.at[state]; r < kStarts.at[state + 1]; ++r) {
        uint8_t match = nativeScanTable[r].match;
        if (atEnd ? match == M_END : (match != M_END && (match == byte || match == M_ANY))) return r;
    }
    return kRowCount;  // not reached: every state has an end row and a default row
}

// The table's shape: one end row and one default row per state, no byte row
// after the default row (it could never apply), actions and next states in
// range, and no end row that advances (the scan never moves past the end).
constexpr bool tableIsWellFormed() {
    for (int s = 0; s < NS_COUNT; ++s) {
        int ends = 0, defaults = 0;
        for (size_t r = kStarts.at[s]; r < kStarts.at[s + 1]; ++r) {
            const ScanRow &row = nativeScanTable[r];
            if (row.action < 0 || row.action >= NA_COUNT) return false;
            if (row.next < NS_STOP || row.next >= NS_COUNT) return false;
            if (row.action == NA_FAIL && row.next != NS_STOP) return false;
            if (row.match == M_END) {
                ++ends;
                if (row.advance != 0) return false;
            } else if (row.match == M_ANY) {
                ++defaults;
            } else if (defaults != 0) {
                return false;
            }
        }
        if (ends != 1 || defaults != 1) return false;
    }
    return true;
}
static_assert(tableIsWellFormed());

// For every state and byte (0 standing for the end of the input), the row
// that applies, as an offset from the state's first row.
struct RowIndex {
    std::array<std::array<uint8_t, 256>, NS_COUNT> offset{};
};

constexpr RowIndex buildRowIndex() {
    RowIndex index{};
    for (int s = 0; s < NS_COUNT; ++s)
        for (int b = 0; b < 256; ++b)
            index.offset[s][b] =
                static_cast<uint8_t>(selectRow(s, static_cast<unsigned char>(b), b == 0) - kStarts.at[s]);
    return index;
}

constexpr RowIndex kRowIndex = buildRowIndex();

// Rows that do not advance leave the byte for the next state. Following them
// from any state on any byte must come to a row that advances or stops
// within NS_COUNT steps, so the loop always ends.
constexpr bool noStandingCycle() {
    for (int s = 0; s < NS_COUNT; ++s)
        for (int b = 0; b < 256; ++b) {
            int state = s;
            for (int steps = 0;; ++steps) {
                if (steps > NS_COUNT) return false;
                const ScanRow &row = nativeScanTable[kStarts.at[state] + kRowIndex.offset[state][b]];
                if (row.advance != 0 || row.next == NS_STOP) break;
                state = row.next;
            }
        }
    return true;
}
static_assert(noStandingCycle());

// The most bytes held at any point: the count held on entry to each state is
// carried along every row (hold adds one, flush and drop empty the buffer)
// until nothing changes; a holding loop would grow past the capacity.
constexpr size_t mostBytesHeld() {
    std::array<int, NS_COUNT> held{};
    held.fill(-1);
    held[NS_TEXT] = 0;
    size_t most = 0;
    for (bool changed = true; changed;) {
        changed = false;
        for (int s = 0; s < NS_COUNT; ++s) {
            if (held[s] < 0) continue;
            for (size_t r = kStarts.at[s]; r < kStarts.at[s + 1]; ++r) {
                const ScanRow &row = nativeScanTable[r];
                int after = row.action == NA_HOLD                             ? held[s] + 1
                            : row.action == NA_FLUSH || row.action == NA_DROP ? 0
                                                                              : held[s];
                if (after > static_cast<int>(most)) most = static_cast<size_t>(after);
                if (most > kHoldCapacity) return most;
                if (row.next != NS_STOP && after > held[row.next]) {
                    held[row.next] = after;
                    changed = true;
                }
            }
        }
    }
    return most;
}
// The fast walk stores each byte at hold[held] whether it holds it or not,
// so the buffer needs one byte more than is ever held (four: the word call).
static_assert(mostBytesHeld() < kHoldCapacity);

// ---- The fast walk's steps --------------------------------------------------
// For every state and byte (0 standing for the end of the input), what the
// row that applies does, packed into 16 bits, so that one load replaces the
// row search and the action needs few branches.
constexpr uint16_t F_ADVANCE = 1 << 0;  // the row advances
constexpr uint16_t F_PRODUCE = 1 << 1;  // copy or at sign: one byte out
constexpr uint16_t F_AT = 1 << 2;       // the byte out is @
constexpr uint16_t F_HOLD = 1 << 3;     // the byte goes into the hold buffer
constexpr uint16_t F_EMPTY = 1 << 4;    // flush or drop: the hold buffer ends empty
constexpr uint16_t F_SLOW = 1 << 5;     // flush or fail
constexpr uint16_t F_RUN = 1 << 6;      // copies the byte and stays: a run starts here
constexpr int kNextShift = 8;           // the next state plus one; 0 is stop

constexpr uint16_t packStep(const ScanRow &row, int state) {
    uint16_t step = static_cast<uint16_t>((row.next + 1) << kNextShift);
    if (row.advance != 0) step |= F_ADVANCE;
    switch (row.action) {
        case NA_HOLD:
            step |= F_HOLD;
            break;
        case NA_COPY:
            step |= F_PRODUCE | (row.advance != 0 && row.next == state ? F_RUN : 0);
            break;
        case NA_FLUSH:
            step |= F_SLOW | F_EMPTY;
            break;
        case NA_FAIL:
            step |= F_SLOW;
            break;
        case NA_AT:
            step |= F_PRODUCE | F_AT;
            break;
        case NA_DROP:
            step |= F_EMPTY;
            break;
        default:
            break;
    }
    return step;
}

// The steps of state s lie at ((s + 1) << 8) | byte, so the high byte of a
// step is where the next state's steps begin; the first 256 entries (stop)
// are never looked at.
struct Steps {
    std::array<uint16_t, (NS_COUNT + 1) * 256> at{};
};

constexpr size_t stepIndex(int state, unsigned char byte) {
    return (static_cast<size_t>(state + 1) << 8) | byte;
}

constexpr Steps buildSteps() {
    Steps steps{};
    for (int s = 0; s < NS_COUNT; ++s)
        for (int b = 0; b < 256; ++b)
            steps.at[stepIndex(s, static_cast<unsigned char>(b))] =
                packStep(nativeScanTable[kStarts.at[s] + kRowIndex.offset[s][b]], s);
    return steps;
}

constexpr Steps kSteps = buildSteps();
static_assert(NS_COUNT + 1 < (1 << (16 - kNextShift)));
constexpr uint16_t kStepState = 0xFF00;  // the part of a step that selects the next state

// ---- Runs -----------------------------------------------------------------
// A run is a stretch of bytes whose row copies the byte and stays in the
// same state (ordinary text, quoted parts, clause bodies). Producing the
// whole stretch at once does exactly what the rows would do one by one, as
// such rows touch neither the hold buffer nor anything else.
constexpr int kMaxStops = 8;

struct RunSet {
    // The bytes that end the run (the end of input aside), when there are
    // 1 to kMaxStops of them, each repeated over 16 bytes for a block
    // compare; unused ones repeat the first, so that all kMaxStops may be
    // compared at once.
    alignas(16) std::array<std::array<uint8_t, 16>, kMaxStops> stops{};
    std::array<uint64_t, 4> bits{};  // the bytes that stay in the run
    uint8_t stopCount = 0;           // 0: no block compare for this state
    bool stays(unsigned char b) const { return (bits[b >> 6] >> (b & 63)) & 1; }
};

struct RunSets {
    std::array<RunSet, NS_COUNT> state{};
};

constexpr RunSets buildRunSets() {
    RunSets sets{};
    for (int s = 0; s < NS_COUNT; ++s) {
        RunSet &set = sets.state[s];
        int stops = 0;
        for (int b = 1; b < 256; ++b) {
            if (kSteps.at[stepIndex(s, static_cast<unsigned char>(b))] & F_RUN) {
                set.bits[b >> 6] |= uint64_t{1} << (b & 63);
            } else {
                if (stops < kMaxStops) set.stops[stops].fill(static_cast<uint8_t>(b));
                ++stops;
            }
        }
        for (int i = stops; i < kMaxStops && stops > 0; ++i) set.stops[i] = set.stops[0];
        // A block scan pays off where few bytes end the run; elsewhere the
        // run (if any) is walked byte by byte.
        set.stopCount = stops <= kMaxStops ? static_cast<uint8_t>(stops) : 0;
    }
    return sets;
}

constexpr RunSets kRuns = buildRunSets();
static_assert(kRuns.state[NS_TEXT].stopCount == 6, "ordinary text stops at - { \" ' c C");

// ---- Output ---------------------------------------------------------------

// Copies n bytes with a few fixed-size moves when n is small.
inline void moveBytes(char *dst, const char *src, size_t n) {
    if (n > 16) {
        std::memcpy(dst, src, n);
    } else if (n >= 8) {
        std::memcpy(dst, src, 8);
        std::memcpy(dst + n - 8, src + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(dst, src, 4);
        std::memcpy(dst + n - 4, src + n - 4, 4);
    } else if (n != 0) {
        dst[0] = src[0];
        dst[n / 2] = src[n / 2];
        dst[n - 1] = src[n - 1];
    }
}

// The output: every byte produced is counted, and stored when its position
// lies inside the buffer. The count is 64 bits wide; it never passes the
// input length plus two.
struct Output {
    char *buffer;
    uint64_t size;
    uint64_t count;

    void put(char byte) {
        if (count < size) buffer[count] = byte;
        ++count;
    }
    void put(const char *bytes, size_t n) {
        if (count < size)
            moveBytes(buffer + count, bytes, static_cast<size_t>(n < size - count ? n : size - count));
        count += n;
    }
};

// The statement for the fast walk. Its length is measured once, but piece
// by piece just ahead of where the block compares need it, so that each
// piece is still in the cache when the walk reads it; the byte by byte steps
// need no length, as they stop at the terminating zero.
struct Input {
    static constexpr size_t kPiece = 8192;
    const char *text;
    size_t known = 0;    // text[0] to text[known - 1] hold no zero byte
    bool whole = false;  // text[known] is the terminating zero

    // Whether the n bytes from pos on all come before the terminator.
    bool holds(size_t pos, size_t n) {
        while (known < pos + n && !whole) {
            size_t got = strnlen(text + known, kPiece);
            known += got;
            whole = got < kPiece;
        }
        return known >= pos + n;
    }
};

// Produces the run that starts at pos (its first byte stays) and returns
// the position of the first byte that does not stay. The terminating zero
// never stays.
inline size_t copyRunBytewise(const RunSet &run, const char *text, size_t pos, Output &out) {
    size_t from = pos;
    while (run.stays(static_cast<unsigned char>(text[pos]))) ++pos;
    out.put(text + from, pos - from);
    return pos;
}

#if defined(__SSE2__)
inline __m128i loadBlock(const char *at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); }

// Marks the bytes of a block that equal one of the first N stopping bytes.
template <int N>
inline __m128i stopsIn(__m128i block, const __m128i *stop) {
    __m128i hit = _mm_cmpeq_epi8(block, stop[0]);
    for (int i = 1; i < N; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, stop[i]));
    return hit;
}

// copyRunBytewise by blocks, for a run known to fill the 16 bytes at pos:
// while the buffer has room, 64 bytes at a time are compared with the N
// stopping bytes and stored whole when none is among them; then 16 bytes at
// a time up to the first stopping byte; the tail under 16 bytes byte by byte.
template <int N>
size_t copyLongRun(const RunSet &run, Input &in, size_t pos, Output &out) {
    const char *text = in.text;
    __m128i stop[N];
    for (int i = 0; i < N; ++i)
        stop[i] = _mm_load_si128(reinterpret_cast<const __m128i *>(run.stops[i].data()));
    auto store = [](char *at, __m128i block) { _mm_storeu_si128(reinterpret_cast<__m128i *>(at), block); };
    // The blocks that are known to lie before the terminator and to fit the
    // buffer are walked with local pointers, which the stores cannot change.
    while (out.count + 64 <= out.size && in.holds(pos, 64)) {
        const uint64_t room = out.size - out.count, known = in.known - pos;
        const size_t blocks = static_cast<size_t>((room < known ? room : known) / 64);
        const char *src = text + pos;
        char *dst = out.buffer + out.count;
        size_t done = 0;
        for (; done < blocks; ++done, src += 64, dst += 64) {
            __m128i b0 = loadBlock(src), b1 = loadBlock(src + 16), b2 = loadBlock(src + 32),
                    b3 = loadBlock(src + 48);
            __m128i hit = _mm_or_si128(_mm_or_si128(stopsIn<N>(b0, stop), stopsIn<N>(b1, stop)),
                                       _mm_or_si128(stopsIn<N>(b2, stop), stopsIn<N>(b3, stop)));
            if (_mm_movemask_epi8(hit) != 0) break;
            store(dst, b0);
            store(dst + 16, b1);
            store(dst + 32, b2);
            store(dst + 48, b3);
        }
        pos += 64 * done;
        out.count += 64 * done;
        if (done < blocks) break;  // a stopping byte lies in the next 64
    }
    size_t from = pos;  // bytes from here to pos are not produced yet
    while (in.holds(pos, 16)) {
        __m128i block = loadBlock(text + pos);
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stopsIn<N>(block, stop)));
        if (mask != 0) {
            pos += static_cast<size_t>(__builtin_ctz(mask));
            out.put(text + from, pos - from);
            return pos;
        }
        if (from == pos && out.count + 16 <= out.size) {
            store(out.buffer + out.count, block);
            out.count += 16;
            from = pos + 16;
        }
        pos += 16;
    }
    out.put(text + from, pos - from);
    return copyRunBytewise(run, text, pos, out);
}
#endif

// Produces the run that starts at pos, as copyRunBytewise does. Most runs
// end within 16 bytes: one compare of the block with all stopping bytes
// settles those; longer ones go on in copyLongRun, compiled for the number
// of stopping bytes the state has.
inline size_t copyRun(const RunSet &run, Input &in, size_t pos, Output &out) {
    const char *text = in.text;
#if defined(__SSE2__)
    if (run.stopCount != 0 && in.holds(pos, 16)) {
        __m128i block = loadBlock(text + pos);
        const auto *stop = reinterpret_cast<const __m128i *>(run.stops.data());
        __m128i all[kMaxStops];
        for (int i = 0; i < kMaxStops; ++i) all[i] = _mm_load_si128(stop + i);
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stopsIn<kMaxStops>(block, all)));
        if (mask != 0) {
            size_t n = static_cast<size_t>(__builtin_ctz(mask));
            out.put(text + pos, n);
            return pos + n;
        }
        switch (run.stopCount) {
            case 1:
                return copyLongRun<1>(run, in, pos, out);
            case 2:
                return copyLongRun<2>(run, in, pos, out);
            case 3:
                return copyLongRun<3>(run, in, pos, out);
            case 4:
                return copyLongRun<4>(run, in, pos, out);
            case 5:
                return copyLongRun<5>(run, in, pos, out);
            case 6:
                return copyLongRun<6>(run, in, pos, out);
            case 7:
                return copyLongRun<7>(run, in, pos, out);
            default:
                return copyLongRun<8>(run, in, pos, out);
        }
    }
#endif
    return copyRunBytewise(run, text, pos, out);
}

// ---- The two walks ----------------------------------------------------------
// Both return ST_OK when the scan stopped (out then holds the output and its
// count) or ST_BAD_ESCAPE. The scan never moves past the terminating zero:
// end rows do not advance.

#if defined(ZLV_REFERENCE_WALKS)
// The plain walk: the rows of the state are tried in table order, as
// selectRow does, and the action is done as the row says.
int32_t walkPlain(const char *text, Output &out) {
    const size_t length = std::strlen(text);
    char hold[kHoldCapacity];
    size_t held = 0;
    size_t pos = 0;
    int state = NS_TEXT;
    while (state != NS_STOP) {
        unsigned char byte = static_cast<unsigned char>(text[pos]);
        const ScanRow &row = nativeScanTable[selectRow(state, byte, pos == length)];
        switch (row.action) {
            case NA_HOLD:
                hold[held++] = static_cast<char>(byte);
                break;
            case NA_COPY:
                out.put(static_cast<char>(byte));
                break;
            case NA_FLUSH:
                out.put(hold, held);
                held = 0;
                break;
            case NA_FAIL:
                return ST_BAD_ESCAPE;
            case NA_AT:
                out.put('@');
                break;
            case NA_DROP:
                held = 0;
                break;
            default:
                break;
        }
        pos += row.advance != 0 ? 1 : 0;
        state = row.next;
    }
    return ST_OK;
}
#endif

// The fast walk: one load of kSteps per byte, runs moved by copyRun, and the
// common actions done without branching on them. The byte for the next step
// is chosen between the current one and the one after it, both loaded ahead,
// so that only the step load lies on the path from one step to the next.
int32_t walkFast(const char *text, Output &out) {
    Input in{text};
    char hold[kHoldCapacity];
    size_t held = 0;  // below kHoldCapacity (see mostBytesHeld), so hold[held] is always inside
    char sink;        // where a byte goes that is not produced or falls past the buffer
    char *const buffer = out.buffer;
    const uint64_t size = out.size;
    uint64_t count = 0;
    size_t pos = 0;
    size_t state = stepIndex(NS_TEXT, 0);  // the state as kStepState bits
    unsigned char byte = static_cast<unsigned char>(text[0]);
    for (;;) {
        uint16_t step = kSteps.at[state | byte];
        if (step & F_RUN) {
            out.count = count;
            pos = copyRun(kRuns.state[(state >> 8) - 1], in, pos, out);
            count = out.count;
            byte = static_cast<unsigned char>(text[pos]);
            step = kSteps.at[state | byte];
        }
        if (step & F_SLOW) {
            if (!(step & F_EMPTY)) return ST_BAD_ESCAPE;
            out.count = count;
            out.put(hold, held);
            count = out.count;
        }
        const bool produce = (step & F_PRODUCE) != 0;
        char *to = produce && count < size ? buffer + count : &sink;
        *to = (step & F_AT) ? '@' : static_cast<char>(byte);
        count += produce ? 1 : 0;
        hold[held] = static_cast<char>(byte);
        held = (step & F_EMPTY) ? 0 : held + ((step & F_HOLD) ? 1 : 0);
        // Nothing past the terminating zero may be read; at the end no row
        // advances, so the byte after it is never wanted.
        const unsigned char here = static_cast<unsigned char>(text[pos]);
        const unsigned char after = static_cast<unsigned char>(text[pos + (here != 0 ? 1 : 0)]);
        const bool advance = (step & F_ADVANCE) != 0;
        byte = advance ? after : here;
        pos += advance ? 1 : 0;
        state = step & kStepState;
        if (state == 0) break;  // stop
    }
    out.count = count;
    return ST_OK;
}

// Checks the arguments, walks, and finishes the output: a zero byte after
// it, or in the buffer's last byte when the output filled the buffer (the
// reported length then counts the bytes kept before that zero).
int32_t rewrite(int32_t (*walk)(const char *, Output &), const char *text, char *buffer, uint64_t bufferSize,
                uint64_t *lengthOut) {
    // A buffer of no bytes cannot even hold the terminator: a caller's
    // mistake, not an empty result.
    if (text == nullptr || buffer == nullptr || bufferSize == 0) return ST_BAD_ARG;
    Output out{buffer, bufferSize, 0};
    int32_t status = walk(text, out);
    if (status != ST_OK) return status;
    uint64_t reported;
    if (out.count < out.size) {
        buffer[out.count] = 0;
        reported = out.count + 1;
    } else {
        buffer[out.size - 1] = 0;
        reported = out.size - 1;
    }
    if (lengthOut != nullptr) *lengthOut = reported;
    return ST_OK;
}

}  // namespace

int32_t nativeRewrite(const char *text, char *buffer, uint64_t bufferSize, uint64_t *lengthOut) {
    return rewrite(walkFast, text, buffer, bufferSize, lengthOut);
}

#if defined(ZLV_REFERENCE_WALKS)
int32_t nativeRewritePlain(const char *text, char *buffer, uint64_t bufferSize, uint64_t *lengthOut) {
    return rewrite(walkPlain, text, buffer, bufferSize, lengthOut);
}
#endif

}  // namespace zlv

extern "C" int32_t sb_zdbcNative(const char *text, char *buffer, uint64_t bufferSize, uint64_t *lengthOut) {
    return zlv::nativeRewrite(text, buffer, bufferSize, lengthOut);
}
