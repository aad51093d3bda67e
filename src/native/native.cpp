// SPDX-License-Identifier: MIT
// The escape-clause rewriter: one pass of a state machine over the bytes of
// a client statement, driven by nativeScanTable, writing native SQL into the
// caller's buffer.
//
// The table is the only place that says what is accepted. Everything the
// fast walk needs beyond it (the row for each state and byte, where the runs
// of bytes a state copies into itself must stop, the byte classes and the
// compares of each vector level) is computed from the table at compile
// time, and the table's shape is checked at compile time as well.
#include "native/native.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/cpu.h"
#include "scan/scan.h"

#if ZLV_X86_VECTORS
#include <immintrin.h>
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
//
// Fast path: walkBlocks below, one for each vector level; NativeFastPath.* and
// Levels/NativeLevel.* hold every level equal to the plain walk.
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

// One T for each state, indexed by the state as the rows hold it.
template <class T>
struct PerState {
    std::array<T, NS_COUNT> state{};
    constexpr T &operator[](int s) { return state[static_cast<size_t>(s)]; }
    constexpr const T &operator[](int s) const { return state[static_cast<size_t>(s)]; }
};

// Where each state's rows begin: a state's list ends once both its end row
// and its default row have been seen. at[NS_COUNT] is one past the last
// row; it is 0 when the rows do not make NS_COUNT such lists.
struct StateStarts {
    std::array<uint16_t, NS_COUNT + 1> at{};
    // The rows of state s are those from first(s) up to first(s + 1).
    constexpr size_t first(int s) const { return at[static_cast<size_t>(s)]; }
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
    for (size_t r = kStarts.first(state); r < kStarts.first(state + 1); ++r) {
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
        for (size_t r = kStarts.first(s); r < kStarts.first(s + 1); ++r) {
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
    PerState<std::array<uint8_t, 256>> offset{};
};

constexpr RowIndex buildRowIndex() {
    RowIndex index{};
    for (int s = 0; s < NS_COUNT; ++s)
        for (unsigned b = 0; b < 256; ++b)
            index.offset[s][b] =
                static_cast<uint8_t>(selectRow(s, static_cast<unsigned char>(b), b == 0) - kStarts.first(s));
    return index;
}

constexpr RowIndex kRowIndex = buildRowIndex();

constexpr const ScanRow &rowFor(int s, unsigned char byte) {
    return nativeScanTable[kStarts.first(s) + kRowIndex.offset[s][byte]];
}

// Rows that do not advance leave the byte for the next state. Following them
// from any state on any byte must come to a row that advances or stops
// within NS_COUNT steps, so the loop always ends.
constexpr bool noStandingCycle() {
    for (int s = 0; s < NS_COUNT; ++s)
        for (int b = 0; b < 256; ++b) {
            int state = s;
            for (int steps = 0;; ++steps) {
                if (steps > NS_COUNT) return false;
                const ScanRow &row = rowFor(state, static_cast<unsigned char>(b));
                if (row.advance != 0 || row.next == NS_STOP) break;
                state = row.next;
            }
        }
    return true;
}
static_assert(noStandingCycle());

// The most bytes held on entry to each state and at any point: the count
// held on entry to each state is carried along every row (hold adds one,
// flush and drop empty the buffer) until nothing changes; a holding loop
// would grow past the capacity. onEntry is -1 for a state no row leads to.
struct Holding {
    PerState<int> onEntry{};
    size_t most = 0;
};

constexpr Holding findHolding() {
    Holding h;
    PerState<int> &held = h.onEntry;
    held.state.fill(-1);
    held[NS_TEXT] = 0;
    for (bool changed = true; changed;) {
        changed = false;
        for (int s = 0; s < NS_COUNT; ++s) {
            if (held[s] < 0) continue;
            for (size_t r = kStarts.first(s); r < kStarts.first(s + 1); ++r) {
                const ScanRow &row = nativeScanTable[r];
                int after = row.action == NA_HOLD                             ? held[s] + 1
                            : row.action == NA_FLUSH || row.action == NA_DROP ? 0
                                                                              : held[s];
                if (after > static_cast<int>(h.most)) h.most = static_cast<size_t>(after);
                if (h.most > kHoldCapacity) return h;
                if (row.next != NS_STOP && after > held[row.next]) {
                    held[row.next] = after;
                    changed = true;
                }
            }
        }
    }
    return h;
}

constexpr Holding kHolding = findHolding();
// The fast walk stores each byte at hold[held] whether it holds it or not,
// so the buffer needs one byte more than is ever held (four: the word call).
static_assert(kHolding.most < kHoldCapacity);

// ---- Where runs may stop ----------------------------------------------------
// A run is a stretch of bytes that a state copies into itself: ordinary text,
// quoted parts, literals, clause bodies. The fast walk moves runs 64 bytes at
// a time: it classifies a block into a bit mask of the places where the run
// must stop, copies the bytes before the first of them whole, and steps the
// table only there.
//
// A run must stop where the output could differ from a copy, which is not at
// every byte whose row leaves the run. Such a byte x can still be copied when
// the rows take x and the bytes after it to the same point as copying x and
// then taking those bytes in the same state: the same state, held bytes,
// output and place, or the same stop. Looking one byte ahead: in ordinary
// text a lone - is held and flushed back unchanged, so only - before - stops
// the run; c and C lead to a state that copies the byte after them too, so
// they stop it only before _ or before a byte that leaves ordinary text
// itself. Looking two bytes ahead the rows come together more often still:
// -- is flushed back unless ( or - or the end follows, c_ unless d, D or such
// a byte follows. Each state's stop rules come from running its rows over
// every such window of bytes:
//   hard        bytes that stop the run wherever they stand, the terminator
//               always among them
//   conditions  at[0], at[1], at[2]: a byte of at[0] stops the run when the
//               bytes after it are in at[1] and at[2] (any byte, in a window
//               of two); the first bytes that share the rest share a condition
// A state's runs go by blocks when they are entered with nothing held (the
// windows are run from an empty hold buffer) and at most kMaxListed bytes
// leave them; they are stepped otherwise.

// Any set of the 256 byte values.
struct ByteBits {
    std::array<uint64_t, 4> bits{};
    constexpr bool has(unsigned b) const { return (bits[b >> 6] >> (b & 63)) & 1; }
    constexpr void add(unsigned b) { bits[b >> 6] |= uint64_t{1} << (b & 63); }
    constexpr int size() const {
        return std::popcount(bits[0]) + std::popcount(bits[1]) + std::popcount(bits[2]) +
               std::popcount(bits[3]);
    }
    constexpr bool operator==(const ByteBits &) const = default;
    static constexpr ByteBits all() {
        return ByteBits{{~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}}};
    }
    // The bytes of a list.
    static constexpr ByteBits of(std::string_view list) {
        ByteBits set;
        for (char c : list) set.add(static_cast<unsigned char>(c));
        return set;
    }
};

// Where the rows have brought a scan of a few bytes.
struct Point {
    static constexpr size_t kMostOut = 12;  // a window produces at most the held bytes, itself and zeros
    int state = NS_TEXT;
    size_t pos = 0;  // bytes consumed
    bool stopped = false;
    bool failed = false;
    size_t held = 0;
    size_t produced = 0;
    std::array<char, kHoldCapacity> hold{};
    std::array<char, kMostOut> out{};

    constexpr void produce(char c) { out[produced++] = c; }
    constexpr bool sameAs(const Point &o) const {
        if (state != o.state || pos != o.pos || stopped != o.stopped || failed != o.failed ||
            held != o.held || produced != o.produced)
            return false;
        for (size_t i = 0; i < held; ++i)
            if (hold[i] != o.hold[i]) return false;
        for (size_t i = 0; i < produced; ++i)
            if (out[i] != o.out[i]) return false;
        return true;
    }
};

constexpr int kMaxWindow = 3;
using Window = std::array<unsigned char, kMaxWindow>;

// Takes the rows from p over the first `width` bytes of w (a zero among them
// is the end of the input) until they have been consumed or the scan stops.
constexpr Point walkWindow(Point p, const Window &w, size_t width) {
    size_t length = 0;
    while (length < width && w[length] != 0) ++length;
    while (!p.stopped && p.pos < width) {
        const unsigned char byte = p.pos == length ? 0 : w[p.pos];
        const ScanRow &row = rowFor(p.state, byte);
        switch (row.action) {
            case NA_HOLD:
                p.hold[p.held++] = static_cast<char>(byte);
                break;
            case NA_COPY:
                p.produce(static_cast<char>(byte));
                break;
            case NA_FLUSH:
                for (size_t i = 0; i < p.held; ++i) p.produce(p.hold[i]);
                p.held = 0;
                break;
            case NA_FAIL:
                p.failed = true;
                break;
            case NA_AT:
                p.produce('@');
                break;
            case NA_DROP:
                p.held = 0;
                break;
            default:
                break;
        }
        p.pos += row.advance != 0 ? 1 : 0;
        p.state = row.next;
        p.stopped = row.next == NS_STOP;
    }
    return p;
}

// Whether, in state s with nothing held, the first `width` bytes of w (w[0]
// not zero) do what copying w[0] and taking the rest in state s does.
constexpr bool copiesThrough(int s, const Window &w, size_t width) {
    Point scanned;
    scanned.state = s;
    Point copied = scanned;
    copied.produce(static_cast<char>(w[0]));
    copied.pos = 1;
    return walkWindow(scanned, w, width).sameAs(walkWindow(copied, w, width));
}

// Whether the row of state s for byte b copies it and stays: b continues a run.
constexpr bool continuesRun(int s, unsigned char b) {
    const ScanRow &row = rowFor(s, b);
    return b != 0 && row.action == NA_COPY && row.advance != 0 && row.next == s;
}

constexpr int kMaxListed = 8;      // bytes that may leave a run that goes by blocks
constexpr int kMaxConditions = 7;  // a class table has a bit for each, and one for the hard stops

struct Condition {
    std::array<ByteBits, kMaxWindow> at{};
};

struct StopRules {
    bool blocks = false;  // the state's runs go by blocks
    ByteBits hard;
    size_t count = 0;
    std::array<Condition, kMaxConditions> conditions{};

    // Adds "x, then a byte of second, then one of third"; false when there is
    // no room for another condition.
    constexpr bool add(unsigned x, const ByteBits &second, const ByteBits &third) {
        for (size_t i = 0; i < count; ++i)
            if (conditions[i].at[1] == second && conditions[i].at[2] == third) {
                conditions[i].at[0].add(x);
                return true;
            }
        if (count == kMaxConditions) return false;
        conditions[count].at[0].add(x);
        conditions[count].at[1] = second;
        conditions[count++].at[2] = third;
        return true;
    }
};

// A few bytes a block is compared with. The compares are compiled for each
// set, which is a template argument.
struct ByteSet {
    uint8_t count = 0;
    std::array<uint8_t, kMaxListed> bytes{};

    constexpr bool has(unsigned b) const {
        for (size_t i = 0; i < count; ++i)
            if (bytes[i] == b) return true;
        return false;
    }
    // Byte k of the set, for the block compares, whose loops count k as an
    // int: with an unsigned count gcc lays out the walks that inline them
    // otherwise than as they were measured.
    constexpr uint8_t byte(int k) const { return bytes[static_cast<size_t>(k)]; }
    // The set of bits, or an empty set with count 0 when they are too many.
    static constexpr ByteSet of(const ByteBits &bits) {
        ByteSet set;
        if (bits.size() > kMaxListed) return set;
        for (unsigned b = 0; b < 256; ++b)
            if (bits.has(b)) set.bytes[set.count++] = static_cast<uint8_t>(b);
        return set;
    }
};

// The bytes after "x y" that make x stop a run of state s (every byte when
// y is the end).
constexpr ByteBits stoppingAfter(int s, unsigned char x, unsigned char y) {
    if (y == 0) return ByteBits::all();
    ByteBits third;
    for (unsigned z = 0; z < 256; ++z)
        if (!copiesThrough(s, {x, y, static_cast<unsigned char>(z)}, 3)) third.add(z);
    return third;
}

// The stop rules of state s over windows of `width` bytes (2 or 3).
constexpr StopRules stopRulesFor(int s, size_t width) {
    const StopRules none;
    if (kHolding.onEntry[s] != 0) return none;  // never entered, or entered holding bytes
    int leaving = 0;
    bool runs = false;
    for (int b = 1; b < 256; ++b) {
        if (continuesRun(s, static_cast<unsigned char>(b)))
            runs = true;
        else
            ++leaving;
    }
    if (!runs || leaving > kMaxListed) return none;

    StopRules rules;
    rules.hard.add(0);
    for (unsigned x = 1; x < 256; ++x) {
        if (continuesRun(s, static_cast<unsigned char>(x))) continue;
        ByteBits second;  // the bytes after x that make it stop the run, two bytes ahead
        for (unsigned y = 0; y < 256; ++y)
            if (!copiesThrough(s, {static_cast<unsigned char>(x), static_cast<unsigned char>(y), 0}, 2))
                second.add(y);
        if (second.size() == 0) continue;  // copied whatever follows
        // Too many to compare with: x stops the run wherever it stands.
        if (second.size() > kMaxListed) {
            rules.hard.add(x);
            continue;
        }
        bool fits = true;
        if (width == 2) {
            fits = rules.add(x, second, ByteBits::all());
        } else {
            // The bytes y of second, grouped by the bytes after them that
            // make x stop the run.
            const ByteSet ys = ByteSet::of(second);
            std::array<ByteBits, kMaxListed> third{};
            for (size_t i = 0; i < ys.count; ++i)
                third[i] = stoppingAfter(s, static_cast<unsigned char>(x), ys.bytes[i]);
            std::array<bool, kMaxListed> grouped{};
            for (size_t i = 0; i < ys.count; ++i) {
                if (grouped[i] || third[i].size() == 0) continue;
                ByteBits seconds;
                for (size_t k = i; k < ys.count; ++k)
                    if (third[k] == third[i]) {
                        seconds.add(ys.bytes[k]);
                        grouped[k] = true;
                    }
                fits = fits && rules.add(x, seconds, third[i]);
            }
        }
        if (!fits) return none;
    }
    rules.blocks = true;
    return rules;
}

constexpr int kMaxPairs = 2;  // two-byte conditions a compared block looks at

// The stop rules of a window of two bytes as sets to compare a block with:
// a byte of first[g] stops the run when a byte of follow[g] comes next.
// The sets without the terminator serve the blocks that lie wholly before
// it, which is every block but those of the statement's last bytes.
struct BlockPlan {
    bool blocks = false;  // the state's runs go by blocks
    ByteSet hard, hardBeforeEnd;
    uint8_t pairs = 0;
    std::array<ByteSet, kMaxPairs> first{}, follow{}, followBeforeEnd{};
};

constexpr ByteSet withoutEnd(ByteSet set) {
    ByteSet without;
    for (size_t i = 0; i < set.count; ++i)
        if (set.bytes[i] != 0) without.bytes[without.count++] = set.bytes[i];
    return without;
}

constexpr BlockPlan planFrom(const StopRules &rules) {
    BlockPlan plan;
    if (!rules.blocks || rules.count > kMaxPairs) return BlockPlan{};
    plan.hard = ByteSet::of(rules.hard);
    for (size_t g = 0; g < rules.count; ++g) {
        plan.first[g] = ByteSet::of(rules.conditions[g].at[0]);
        plan.follow[g] = ByteSet::of(rules.conditions[g].at[1]);
        if (plan.first[g].count == 0 || plan.follow[g].count == 0 ||
            !(rules.conditions[g].at[2] == ByteBits::all()))
            return BlockPlan{};
    }
    if (plan.hard.count == 0) return BlockPlan{};
    plan.hardBeforeEnd = withoutEnd(plan.hard);
    for (size_t g = 0; g < rules.count; ++g) plan.followBeforeEnd[g] = withoutEnd(plan.follow[g]);
    plan.pairs = static_cast<uint8_t>(rules.count);
    plan.blocks = true;
    return plan;
}

// One T for each state, as make(s) gives it.
template <class T, class Make>
constexpr PerState<T> forEachState(Make make) {
    PerState<T> all;
    for (int s = 0; s < NS_COUNT; ++s) all[s] = make(s);
    return all;
}

using AllStopRules = PerState<StopRules>;
constexpr AllStopRules kPairRules = forEachState<StopRules>([](int s) { return stopRulesFor(s, 2); });
constexpr AllStopRules kTripleRules = forEachState<StopRules>([](int s) { return stopRulesFor(s, 3); });
constexpr PerState<BlockPlan> kPlans = forEachState<BlockPlan>([](int s) { return planFrom(kPairRules[s]); });

// What the rules must come to for the rows as they stand. Each stopping
// byte leaves the run by its own row, and each byte after a first byte in a
// condition either leaves the run too or has a row in the state the first
// byte leads to: the rules add nothing the rows do not say.
constexpr bool rulesFollowTheRows(const AllStopRules &all) {
    for (int s = 0; s < NS_COUNT; ++s) {
        const StopRules &rules = all[s];
        if (!rules.blocks) continue;
        if (!rules.hard.has(0)) return false;
        for (unsigned b = 1; b < 256; ++b) {
            if (rules.hard.has(b) && continuesRun(s, static_cast<unsigned char>(b))) return false;
            for (size_t c = 0; c < rules.count; ++c) {
                const Condition &condition = rules.conditions[c];
                if (!condition.at[0].has(b)) continue;
                if (continuesRun(s, static_cast<unsigned char>(b))) return false;
                const int next = rowFor(s, static_cast<unsigned char>(b)).next;
                for (unsigned y = 1; y < 256; ++y) {
                    if (!condition.at[1].has(y) || !continuesRun(s, static_cast<unsigned char>(y))) continue;
                    bool rowInNext = false;
                    for (size_t r = kStarts.first(next); r < kStarts.first(next + 1); ++r)
                        rowInNext |= nativeScanTable[r].match == y;
                    if (!rowInNext) return false;
                }
            }
        }
    }
    return true;
}
static_assert(rulesFollowTheRows(kPairRules) && rulesFollowTheRows(kTripleRules));

// Whether state s has, in rules, the condition first, second, third
// (nullptr: any byte) and the hard stops given.
constexpr bool hasCondition(const StopRules &rules, std::string_view first, std::string_view second,
                            const char *third, size_t thirdLength = 0) {
    const ByteBits at2 = third == nullptr ? ByteBits::all() : ByteBits::of({third, thirdLength});
    for (size_t c = 0; c < rules.count; ++c) {
        const Condition &condition = rules.conditions[c];
        if (condition.at[0] == ByteBits::of(first) && condition.at[1] == ByteBits::of(second) &&
            condition.at[2] == at2)
            return true;
    }
    return false;
}

using std::string_view_literals::operator""sv;
// Ordinary text stops at the end, an opening brace and either quote (rows 2
// to 5 of NS_TEXT). One byte ahead, at - before - (NS_DASH's one byte row),
// and at c or C before _ (NS_TEXT_C's row) or before a byte that leaves
// ordinary text.
static_assert(kPairRules.state[NS_TEXT].hard == ByteBits::of("\0{\"'"sv) &&
              kPairRules.state[NS_TEXT].count == 2);
static_assert(hasCondition(kPairRules.state[NS_TEXT], "-", "-", nullptr) &&
              hasCondition(kPairRules.state[NS_TEXT], "cC", "_-{\"'cC", nullptr));
// Two bytes ahead: -- only before ( (NS_DASH2's row), - or the end, c_ only
// before d or D (NS_C_'s rows) or a byte that leaves ordinary text, cc only
// before _ or such a byte, c- only before -, and c before { or a quote
// whatever follows.
static_assert(kTripleRules.state[NS_TEXT].hard == kPairRules.state[NS_TEXT].hard &&
              kTripleRules.state[NS_TEXT].count == 5);
static_assert(hasCondition(kTripleRules.state[NS_TEXT], "-", "-", "(-\0", 3) &&
              hasCondition(kTripleRules.state[NS_TEXT], "cC", "_", "dD-{\"'cC", 8) &&
              hasCondition(kTripleRules.state[NS_TEXT], "cC", "cC", "_-{\"'cC", 7) &&
              hasCondition(kTripleRules.state[NS_TEXT], "cC", "-", "-", 1) &&
              hasCondition(kTripleRules.state[NS_TEXT], "cC", "{\"'", nullptr));
// Quoted parts and literals stop at their closing quote and the end.
static_assert(kPairRules.state[NS_QUOTED].hard == ByteBits::of("\0'"sv) &&
              kPairRules.state[NS_QUOTED].count == 0);
static_assert(kPairRules.state[NS_DQUOTED].hard == ByteBits::of("\0\""sv) &&
              kPairRules.state[NS_DQUOTED].count == 0);
static_assert(kPairRules.state[NS_LITERAL].hard == ByteBits::of("\0'"sv) &&
              kPairRules.state[NS_LITERAL].count == 0);
// A clause body stops at } and the end, and at * before ) or the end (a *
// at the end is held, not produced, before the scan fails); two bytes ahead
// *) only before - or the end.
static_assert(kPairRules.state[NS_BODY].hard == ByteBits::of("\0}"sv) &&
              hasCondition(kPairRules.state[NS_BODY], "*", ")\0"sv, nullptr));
static_assert(hasCondition(kTripleRules.state[NS_BODY], "*", "\0"sv, nullptr) &&
              hasCondition(kTripleRules.state[NS_BODY], "*", ")", "-\0", 2));
// The plans of the compared blocks are the rules of two bytes.
static_assert(kPlans.state[NS_TEXT].blocks && kPlans.state[NS_TEXT].pairs == 2 &&
              kPlans.state[NS_BODY].blocks);

// The states whose runs go by blocks, in state order.
struct BlockStates {
    std::array<int, NS_COUNT> at{};
    size_t count = 0;
};

constexpr BlockStates findBlockStates() {
    BlockStates states;
    for (int s = 0; s < NS_COUNT; ++s)
        if (kPlans[s].blocks) states.at[states.count++] = s;
    return states;
}

constexpr BlockStates kBlockStates = findBlockStates();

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
constexpr uint16_t F_BLOCK = 1 << 6;    // the state's runs go by blocks and the byte is no hard stop
constexpr uint16_t F_HOP = 1 << 7;      // where such a run stops, the row leads into another (see hopsTo)
constexpr int kNextShift = 8;           // the next state plus one; 0 is stop

constexpr uint16_t packStep(const ScanRow &row) {
    uint16_t step = static_cast<uint16_t>((row.next + 1) << kNextShift);
    if (row.advance != 0) step |= F_ADVANCE;
    switch (row.action) {
        case NA_HOLD:
            step |= F_HOLD;
            break;
        case NA_COPY:
            step |= F_PRODUCE;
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

// Whether the row of block state s for byte b, where a run stops, advances
// into another block state producing at most b itself (nothing is held in a
// block state, so a drop produces nothing): the block copy goes on there, as
// from a quote into the quoted part and back.
constexpr bool hopsTo(int s, unsigned char b) {
    const ScanRow &row = rowFor(s, b);
    const bool quiet = row.action == NA_COPY || row.action == NA_NONE || row.action == NA_DROP;
    return kPlans[s].blocks && b != 0 && quiet && row.advance != 0 && row.next != NS_STOP &&
           kPlans[row.next].blocks;
}

constexpr Steps buildSteps() {
    Steps steps{};
    for (int s = 0; s < NS_COUNT; ++s)
        for (int b = 0; b < 256; ++b) {
            const unsigned char byte = static_cast<unsigned char>(b);
            uint16_t step = packStep(rowFor(s, byte));
            if (kPlans[s].blocks && byte != 0 && !kPlans[s].hard.has(byte)) step |= F_BLOCK;
            if (hopsTo(s, byte)) step |= F_HOP;
            steps.at[stepIndex(s, byte)] = step;
        }
    return steps;
}

constexpr Steps kSteps = buildSteps();
static_assert(NS_COUNT + 1 < (1 << (16 - kNextShift)));
constexpr uint16_t kStepState = 0xFF00;  // the part of a step that selects the next state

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

// ---- Blocks -----------------------------------------------------------------
constexpr size_t kBlock = 64;

// Copies n bytes, at most a block, with two moves of one fixed size.
inline void moveBlockPart(char *dst, const char *src, size_t n) {
    if (n >= 32) {
        std::memcpy(dst, src, 32);
        std::memcpy(dst + n - 32, src + n - 32, 32);
    } else if (n >= 16) {
        std::memcpy(dst, src, 16);
        std::memcpy(dst + n - 16, src + n - 16, 16);
    } else {
        moveBytes(dst, src, n);
    }
}

// The statement for the block compares, which read the 64 bytes of a block
// and the two after it (kReach in all) from anywhere before the terminator.
// Its length is measured once, piece by piece just ahead of where the blocks
// need it, so that each piece is still in the cache when they read it; the
// steps of the table need no length, as they stop at the terminator. The
// last bytes, fewer than kReach, are copied to tail with zeros after them,
// and the walk goes on in the copy, where a block can be read at every byte
// up to the terminator. A short statement goes there at its first run.
constexpr size_t kReach = kBlock + kMaxWindow - 1;

struct Input {
    static constexpr size_t kPiece = 4096;
    const char *known;    // no zero byte lies before it; once whole, one past the terminator
    bool whole = false;   // the terminator has been found
    bool tailed = false;  // the walk goes on in tail
    char tail[2 * kReach];

    explicit Input(const char *text) : known(text) {}

    // Where the kReach bytes from at can be read: at itself, or its place in
    // tail, where the walk goes on.
    const char *blockAt(const char *at) {
        return known - at >= std::ptrdiff_t{kReach} ? at : measureFrom(at);
    }

    const char *measureFrom(const char *at) {
        while (!whole && known - at < std::ptrdiff_t{kReach}) {
            size_t got = strnlen(known, kPiece);
            known += got;
            whole = got < kPiece;
            known += whole ? 1 : 0;
        }
        const std::ptrdiff_t ahead = known - at;  // the terminator included
        if (ahead >= std::ptrdiff_t{kReach}) return at;
        std::memcpy(tail, at, static_cast<size_t>(ahead));
        std::memset(tail + ahead, 0, kReach);
        known = tail + ahead + kReach;
        tailed = true;
        return tail;
    }
};

// Every byte a plan compares with, repeated over a block: the compares load
// them from here rather than build them at each run.
struct Splats {
    static constexpr int kMost = 16;
    std::array<uint8_t, 256> row{};  // where each byte's block lies, for the bytes listed
    size_t count = 0;
    alignas(kBlock) std::array<std::array<uint8_t, kBlock>, kMost> block{};
};

constexpr Splats findSplats() {
    Splats splats;
    auto list = [&splats](const ByteSet &set) {
        for (size_t i = 0; i < set.count; ++i) {
            const uint8_t b = set.bytes[i];
            bool listed = false;
            for (size_t r = 0; r < splats.count; ++r) listed |= splats.block[r][0] == b;
            if (listed) continue;
            if (splats.count == Splats::kMost) return false;
            splats.row[b] = static_cast<uint8_t>(splats.count);
            splats.block[splats.count++].fill(b);
        }
        return true;
    };
    for (const BlockPlan &plan : kPlans.state) {
        bool fits = list(plan.hard);
        for (size_t g = 0; g < plan.pairs; ++g) fits = fits && list(plan.first[g]) && list(plan.follow[g]);
        if (!fits) return Splats{};
    }
    return splats;
}

constexpr Splats kSplats = findSplats();
static_assert(kSplats.count > 0, "every byte the plans list has its block");

inline const void *splat(uint8_t byte) { return kSplats.block[kSplats.row[byte]].data(); }

// Byte classes from the stop rules of three bytes, for each block state: at[0]
// has bit 7 for a hard stop and bit c for a byte of condition c's at[0];
// at[1] and at[2] have bit 7 for every byte and bit c for a byte of the
// condition's at[1] or at[2]. A run stops at byte i when at[0] of it, at[1]
// of the byte after and at[2] of the one after that share a bit. A scan
// byte by byte looks them up directly; a block's lookups use ClassTables.
struct ByteClasses {
    static constexpr uint8_t kHard = 0x80;
    bool blocks = false;  // the state's runs go by blocks
    std::array<std::array<uint8_t, 256>, kMaxWindow> at{};
};

constexpr ByteClasses classesFrom(const StopRules &rules) {
    ByteClasses classes;
    if (!rules.blocks) return classes;
    for (unsigned b = 0; b < 256; ++b) {
        classes.at[0][b] = rules.hard.has(b) ? ByteClasses::kHard : 0;
        classes.at[1][b] = classes.at[2][b] = ByteClasses::kHard;
        for (size_t c = 0; c < rules.count; ++c)
            for (size_t k = 0; k < kMaxWindow; ++k)
                if (rules.conditions[c].at[k].has(b)) classes.at[k][b] |= static_cast<uint8_t>(1 << c);
    }
    classes.blocks = true;
    return classes;
}

constexpr PerState<ByteClasses> kByteClasses =
    forEachState<ByteClasses>([](int s) { return classesFrom(kTripleRules[s]); });

// The classes for the levels that look a block's bytes up in 128 entries:
// bytes from 128 up are looked up by their low seven bits, so the tables are
// usable only when none of them stops a run or opens a condition (their
// class in at[0] is then 0, given by zeroing) and each one's class in at[1]
// and at[2] holds no bit that of its low seven bits lacks: such a lookup can
// only add stops, never lose one.
struct ClassTables {
    bool usable = false;
    int ahead = 0;  // bytes after the stop that some condition looks at: 0, 1 or 2
    alignas(64) std::array<std::array<uint8_t, 128>, kMaxWindow> at{};
};

constexpr ClassTables tablesFrom(const StopRules &rules, const ByteClasses &full) {
    ClassTables t;
    if (!rules.blocks) return t;
    for (size_t c = 0; c < rules.count; ++c) {
        if (!(rules.conditions[c].at[1] == ByteBits::all())) t.ahead = t.ahead > 1 ? t.ahead : 1;
        if (!(rules.conditions[c].at[2] == ByteBits::all())) t.ahead = 2;
    }
    for (unsigned b = 128; b < 256; ++b) {
        if (full.at[0][b] != 0) return ClassTables{};
        for (size_t k = 1; k < kMaxWindow; ++k)
            if ((full.at[k][b] & ~full.at[k][b - 128]) != 0) return ClassTables{};
    }
    for (size_t k = 0; k < kMaxWindow; ++k)
        for (size_t b = 0; b < 128; ++b) t.at[k][b] = full.at[k][b];
    t.usable = true;
    return t;
}

constexpr PerState<ClassTables> kClassTables =
    forEachState<ClassTables>([](int s) { return tablesFrom(kTripleRules[s], kByteClasses[s]); });
static_assert(kClassTables.state[NS_TEXT].usable && kClassTables.state[NS_TEXT].ahead == 2);

// The block compares, one struct a level: matches<Set>(at) sets bit i when
// at[i], of the 64 bytes from at, is one of the bytes of Set.

// What the levels that only compare share: the stops come from compares
// (never from class tables), and a run's bytes are copied with moves of one
// or two fixed sizes.
struct ComparesOnly {
    static constexpr bool kLooksUp = false;
    static constexpr bool kScansFirst = false;
    static void move(char *dst, const char *src, size_t n) { moveBlockPart(dst, src, n); }
};

// Eight bytes at a time in a 64-bit word, on any machine.
struct ScalarCompares : ComparesOnly {
    // A run's first block goes byte by byte (short runs cost less so), and so
    // does all of it where words would be compared with more bytes than this.
    static constexpr bool kScansFirst = true;
    static constexpr int kMostCompares = 3;
    static constexpr uint64_t kOnes = 0x0101010101010101u;
    static constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    static constexpr uint64_t kHigh = 0x8080808080808080u;

    // at[0] in the low byte whatever the machine's byte order.
    static uint64_t word(const char *at) {
        uint64_t w;
        std::memcpy(&w, at, sizeof w);
        if constexpr (std::endian::native == std::endian::big)  // a byte swap, which compilers see as one
            w = (w >> 56) | (w >> 40 & 0xFF00) | (w >> 24 & 0xFF0000) | (w >> 8 & 0xFF000000) |
                (w << 8 & 0xFF00000000) | (w << 24 & 0xFF0000000000) | (w << 40 & 0xFF000000000000) |
                (w << 56);
        return w;
    }
    // The high bit of each zero byte of w, and no other bit: adding 0x7F to
    // the low seven bits of a byte sets its high bit unless they are all
    // zero, and cannot carry into the next byte.
    static uint64_t zeroBytes(uint64_t w) { return ~(((w & kLow7) + kLow7) | w) & kHigh; }
    // The high bits of the eight bytes as bits 0 to 7: the product moves the
    // high bit of byte i to bit 56 + i, and no two of its terms share a bit.
    static uint64_t highBits(uint64_t h) { return ((h >> 7) * 0x0102040810204080u) >> 56; }

    template <ByteSet Set>
    static uint64_t matches(const char *at) {
        uint64_t bits = 0;
        for (size_t i = 0; i < kBlock; i += 8) {
            const uint64_t w = word(at + i);
            uint64_t hit = 0;
            for (int k = 0; k < Set.count; ++k) hit |= zeroBytes(w ^ (kOnes * Set.byte(k)));
            bits |= highBits(hit) << i;
        }
        return bits;
    }
};

#if ZLV_X86_VECTORS
struct Sse2Compares : ComparesOnly {
    template <ByteSet Set>
    ZLV_TARGET_SSE2 static uint64_t matches(const char *at) {
        uint64_t bits = 0;
        for (size_t i = 0; i < kBlock; i += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + i));
            __m128i hit = _mm_setzero_si128();
            for (int k = 0; k < Set.count; ++k)
                hit = _mm_or_si128(
                    hit,
                    _mm_cmpeq_epi8(block, _mm_load_si128(static_cast<const __m128i *>(splat(Set.byte(k))))));
            bits |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(hit))) << i;
        }
        return bits;
    }
};

struct Avx2Compares : ComparesOnly {
    template <ByteSet Set>
    ZLV_TARGET_AVX2 static uint64_t matches(const char *at) {
        uint64_t bits = 0;
        for (size_t i = 0; i < kBlock; i += 32) {
            const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + i));
            __m256i hit = _mm256_setzero_si256();
            for (int k = 0; k < Set.count; ++k)
                hit = _mm256_or_si256(
                    hit, _mm256_cmpeq_epi8(
                             block, _mm256_load_si256(static_cast<const __m256i *>(splat(Set.byte(k))))));
            bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hit))) << i;
        }
        return bits;
    }
};

struct Avx512Compares {
    static constexpr bool kLooksUp = true;  // classifies by the class tables where a state has them
    static constexpr bool kScansFirst = false;
    template <ByteSet Set>
    ZLV_TARGET_AVX512 static uint64_t matches(const char *at) {
        const __m512i block = _mm512_loadu_si512(at);
        uint64_t bits = 0;
        for (int k = 0; k < Set.count; ++k)
            bits |= _mm512_cmpeq_epi8_mask(block, _mm512_load_si512(splat(Set.byte(k))));
        return bits;
    }
    // The classes of the 64 bytes from at in the table t (128 entries).
    ZLV_TARGET_AVX512 static __m512i classes(const char *at, const uint8_t *t) {
        const __m512i block = _mm512_loadu_si512(at);
        return _mm512_permutex2var_epi8(_mm512_load_si512(t), block, _mm512_load_si512(t + 64));
    }
    // The stops of state S by its class tables, which need the two bytes
    // after the block too. A block where no byte stops the run or opens a
    // condition (blanks, most words) has none, whatever follows: the bytes
    // after it are looked up only when some byte does.
    template <int S>
    ZLV_TARGET_AVX512 static uint64_t stops(const char *at) {
        constexpr const ClassTables &t = kClassTables.state[S];
        static_assert(t.usable);
        const __m512i block = _mm512_loadu_si512(at);
        __m512i hit =
            _mm512_maskz_permutex2var_epi8(~_mm512_movepi8_mask(block), _mm512_load_si512(t.at[0].data()),
                                           block, _mm512_load_si512(t.at[0].data() + 64));
        if (_mm512_test_epi8_mask(hit, hit) == 0) return 0;
        if constexpr (t.ahead == 1)
            hit = _mm512_and_si512(hit, classes(at + 1, t.at[1].data()));
        else if constexpr (t.ahead == 2)
            hit = _mm512_ternarylogic_epi32(hit, classes(at + 1, t.at[1].data()),
                                            classes(at + 2, t.at[2].data()),
                                            0x80);  // a & b & c
        return _mm512_test_epi8_mask(hit, hit);
    }
    // Copies n bytes, at most a block, reading and writing no other byte.
    ZLV_TARGET_AVX512 static void move(char *dst, const char *src, size_t n) {
        if (n == kBlock) {
            _mm512_storeu_si512(dst, _mm512_loadu_si512(src));
        } else {
            const __mmask64 bytes = (uint64_t{1} << n) - 1;  // n is below 64 here
            _mm512_mask_storeu_epi8(dst, bytes, _mm512_maskz_loadu_epi8(bytes, src));
        }
    }
};
#endif

// The places in the 64 bytes from at where a run of state S must stop: by
// the class tables and the rules of three bytes where the level looks bytes
// up and the state has conditions (for a few hard stops compares are
// cheaper), by compares and the rules of two bytes otherwise. There, the
// first byte of a pair in the last place stops the run too, as the masks do
// not hold the byte after it; and a block and the byte after it that lie
// before the terminator (BeforeEnd) need no compare with zero.
template <class Compares, int S, bool BeforeEnd>
ZLV_ALWAYS_INLINE uint64_t stopsIn(const char *at) {
    if constexpr (Compares::kLooksUp && kClassTables.state[S].usable && kClassTables.state[S].ahead > 0)
        return Compares::template stops<S>(at);
    constexpr uint64_t kLastPlace = uint64_t{1} << (kBlock - 1);
    constexpr const BlockPlan &plan = kPlans.state[S];
    uint64_t stops = Compares::template matches < BeforeEnd ? plan.hardBeforeEnd : plan.hard > (at);
    if constexpr (plan.pairs > 0)
        stops |= Compares::template matches<plan.first[0]>(at) &
                 (Compares::template matches < BeforeEnd ? plan.followBeforeEnd[0]
                                                         : plan.follow[0] > (at) >> 1 | kLastPlace);
    if constexpr (plan.pairs > 1)
        stops |= Compares::template matches<plan.first[1]>(at) &
                 (Compares::template matches < BeforeEnd ? plan.followBeforeEnd[1]
                                                         : plan.follow[1] > (at) >> 1 | kLastPlace);
    static_assert(kMaxPairs == 2, "the pairs of every group are looked at");
    return stops;
}

// The stops of the blocks from at, as long as each has none and the output
// room and the known bytes last, each such block copied whole; returns the
// stops of the block at at, 0 when they all had none.
template <class Compares, int S, bool BeforeEnd>
ZLV_ALWAYS_INLINE uint64_t copyBlocks(const char *&at, char *to, size_t blocks) {
    for (size_t i = 0; i < blocks; ++i, at += kBlock, to += kBlock) {
        const uint64_t stops = stopsIn<Compares, S, BeforeEnd>(at);
        if (stops != 0) return stops;
        Compares::move(to, at, kBlock);
    }
    return 0;
}

// The stops of each block state's last block, so that a run that starts
// again in that block (after a quoted part, say) needs no new compares.
// base is where the block starts, as an address: a run at at uses the block
// when at - base, taken as an unsigned number, is below 63. Its last place
// is left out, as a pair's first byte there is marked whatever follows.
struct RunWindows {
    static constexpr uintptr_t kFar = UINTPTR_MAX / 2;  // as a base: no address is within 63 after it
    std::array<uintptr_t, kBlockStates.count> base;
    std::array<uint64_t, kBlockStates.count> stops;

    explicit RunWindows(const char *at) { forget(at); }
    void forget(const char *at) { base.fill(reinterpret_cast<uintptr_t>(at) + kFar); }
};

// Copies n bytes of a run to the output.
template <class Compares>
ZLV_ALWAYS_INLINE void putRun(Output &out, const char *at, size_t n) {
    if (out.count + kBlock <= out.size) {
        Compares::move(out.buffer + out.count, at, n);
        out.count += n;
    } else {
        out.put(at, n);
    }
}

// Whether a run of state S stops at p, by its byte classes. The bytes after
// p are read only while p holds no zero, so never past the terminator; when
// p + 1 is the terminator every condition that takes it stops the run
// whatever follows.
template <int S>
ZLV_ALWAYS_INLINE bool stopsAt(const char *p) {
    constexpr const ByteClasses &classes = kByteClasses.state[S];
    uint8_t c = classes.at[0][static_cast<unsigned char>(p[0])];
    if (c == 0) return false;
    if (c & ByteClasses::kHard) return true;
    const unsigned char next = static_cast<unsigned char>(p[1]);
    c &= classes.at[1][next];
    if (c == 0 || next == 0) return c != 0;
    return (c & classes.at[2][static_cast<unsigned char>(p[2])]) != 0;
}

// The compares of a block of a state before its end: a level that scans
// first takes blocks only where they are few.
constexpr int comparesOf(const BlockPlan &plan) {
    int compares = plan.hardBeforeEnd.count;
    for (size_t g = 0; g < plan.pairs; ++g) compares += plan.first[g].count + plan.followBeforeEnd[g].count;
    return compares;
}

// Produces the run of state S (the I-th block state) from at, up to its
// first stop, and returns where that is: first through the rest of the
// window the state's last run left, then block by block. The blocks known to
// lie before the terminator and to fit the buffer are walked with local
// pointers, which the stores cannot change.
template <class Compares, int S, size_t I>
ZLV_ALWAYS_INLINE const char *copyRun(const char *at, Input &in, Output &out, RunWindows &windows) {
    const size_t offset = reinterpret_cast<uintptr_t>(at) - windows.base[I];
    uint64_t stops;
    if (offset < kBlock - 1) {
        stops = windows.stops[I] >> offset;
        if (stops != 0) {
            const size_t n = static_cast<size_t>(std::countr_zero(stops));
            putRun<Compares>(out, at, n);
            return at + n;
        }
        putRun<Compares>(out, at, kBlock - offset);  // no stop in the rest of the window
        at += kBlock - offset;
    } else if constexpr (Compares::kScansFirst) {
        // Where many bytes are compared the scan goes on to the end of the run.
        constexpr bool kOnlyScans = comparesOf(kPlans.state[S]) > Compares::kMostCompares;
        do {
            for (size_t n = 0; n < kBlock; ++n)
                if (stopsAt<S>(at + n)) {
                    putRun<Compares>(out, at, n);
                    return at + n;
                }
            putRun<Compares>(out, at, kBlock);
            at += kBlock;
        } while (kOnlyScans);
    }
    for (;;) {
        const char *from = in.blockAt(at);
        if (from != at) windows.forget(from);  // the walk goes on in the tail
        at = from;
        const size_t ahead = static_cast<size_t>(in.known - at) - (kReach - kBlock);  // whole blocks' bytes
        const uint64_t room = out.count < out.size ? out.size - out.count : 0;
        if (room < kBlock) {
            stops = in.tailed ? stopsIn<Compares, S, false>(at) : stopsIn<Compares, S, true>(at);
            if (stops != 0) break;
            out.put(at, kBlock);
            at += kBlock;
            continue;
        }
        const size_t blocks = static_cast<size_t>((ahead < room ? ahead : room) / kBlock);
        const char *const first = at;
        char *const to = out.buffer + out.count;
        stops = in.tailed ? copyBlocks<Compares, S, false>(at, to, blocks)
                          : copyBlocks<Compares, S, true>(at, to, blocks);
        out.count += static_cast<uint64_t>(at - first);
        if (stops != 0) break;
    }
    windows.base[I] = reinterpret_cast<uintptr_t>(at);
    windows.stops[I] = stops;
    const size_t n = static_cast<size_t>(std::countr_zero(stops));
    putRun<Compares>(out, at, n);
    return at + n;
}

// Produces the runs from at in block state s, and goes on through the stops
// whose row leads into another block state (see hopsTo): returns where the
// walk must take a step, s then being the state there.
template <class Compares, size_t... I>
ZLV_ALWAYS_INLINE const char *copyRuns(int &s, const char *at, Input &in, Output &out, RunWindows &windows,
                                       std::index_sequence<I...>) {
    for (;;) {
        (void)((s == kBlockStates.at[I] &&
                ((at = copyRun<Compares, kBlockStates.at[I], I>(at, in, out, windows)), true)) ||
               ...);
        const unsigned char byte = static_cast<unsigned char>(at[0]);
        const uint16_t step = kSteps.at[stepIndex(s, byte)];
        if (!(step & F_HOP)) return at;
        if (step & F_PRODUCE) out.put(static_cast<char>(byte));
        ++at;
        s = (step >> kNextShift) - 1;
    }
}

// ---- The two walks ----------------------------------------------------------
// Both return ST_OK when the scan stopped (the buffer then holds the output,
// with its count beside the status) or ST_BAD_ESCAPE. The two come back in
// registers, as a pair of integers. The scan never moves past the terminating zero:
// end rows do not advance.

struct WalkResult {
    int32_t status;
    uint64_t count;  // the bytes produced, when the status is ST_OK
};

#if defined(ZLV_REFERENCE_WALKS)
// The plain walk: the rows of the state are tried in table order, as
// selectRow does, and the action is done as the row says.
WalkResult walkPlain(const char *text, char *buffer, uint64_t size) {
    Output out{buffer, size, 0};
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
                return {ST_BAD_ESCAPE, 0};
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
    return {ST_OK, out.count};
}
#endif

// The fast walk: one load of kSteps per byte, runs moved by copyRun, and the
// common actions done without branching on them. The byte for the next step
// is chosen between the current one and the one after it, both loaded ahead,
// so that only the step load lies on the path from one step to the next.
// Compiled once for each level's block compares.
template <class Compares>
ZLV_ALWAYS_INLINE WalkResult walkBlocks(const char *text, char *const buffer, const uint64_t size) {
    Input in{text};
    RunWindows windows{text};
    char hold[kHoldCapacity];
    size_t held = 0;  // below kHoldCapacity (see kHolding), so hold[held] is always inside
    char sink;        // where a byte goes that is not produced or falls past the buffer
    Output o{buffer, size, 0};
    uint64_t count = 0;
    const char *at = text;                 // in the statement, or in in.tail near its end
    size_t state = stepIndex(NS_TEXT, 0);  // the state as kStepState bits
    unsigned char byte = static_cast<unsigned char>(at[0]);
    for (;;) {
        uint16_t step = kSteps.at[state | byte];
        if (step & F_BLOCK) {
            o.count = count;
            int s = static_cast<int>(state >> kNextShift) - 1;
            at = copyRuns<Compares>(s, at, in, o, windows, std::make_index_sequence<kBlockStates.count>());
            count = o.count;
            state = stepIndex(s, 0);
            byte = static_cast<unsigned char>(at[0]);
            step = kSteps.at[state | byte];
        }
        if (step & F_SLOW) {
            if (!(step & F_EMPTY)) return {ST_BAD_ESCAPE, 0};
            o.count = count;
            o.put(hold, held);
            count = o.count;
        }
        const bool produce = (step & F_PRODUCE) != 0;
        char *to = produce && count < size ? buffer + count : &sink;
        *to = (step & F_AT) ? '@' : static_cast<char>(byte);
        count += produce ? 1 : 0;
        hold[held] = static_cast<char>(byte);
        held = (step & F_EMPTY) ? 0 : held + ((step & F_HOLD) ? 1 : 0);
        // Nothing past the terminating zero may be read; at the end no row
        // advances, so the byte after it is never wanted.
        const unsigned char here = static_cast<unsigned char>(at[0]);
        const unsigned char after = static_cast<unsigned char>(at[here != 0 ? 1 : 0]);
        const bool advance = (step & F_ADVANCE) != 0;
        byte = advance ? after : here;
        at += advance ? 1 : 0;
        state = step & kStepState;
        if (state == 0) break;  // stop
    }
    return {ST_OK, count};
}

// A walk takes the buffer and its size as they came, in registers rather
// than as an Output in memory, whose halves the caller would store one by one
// and the walk load at once.
using Walk = WalkResult (*)(const char *, char *, uint64_t);

WalkResult walkScalar(const char *text, char *buffer, uint64_t size) {
    return walkBlocks<ScalarCompares>(text, buffer, size);
}

#if ZLV_X86_VECTORS
ZLV_TARGET_SSE2 WalkResult walkSse2(const char *text, char *buffer, uint64_t size) {
    return walkBlocks<Sse2Compares>(text, buffer, size);
}
ZLV_TARGET_AVX2 WalkResult walkAvx2(const char *text, char *buffer, uint64_t size) {
    return walkBlocks<Avx2Compares>(text, buffer, size);
}
ZLV_TARGET_AVX512 WalkResult walkAvx512(const char *text, char *buffer, uint64_t size) {
    return walkBlocks<Avx512Compares>(text, buffer, size);
}
#endif

// The walk compiled for each level.
#if ZLV_X86_VECTORS
constexpr LevelEntries<Walk> kWalks = {walkScalar, walkSse2, walkAvx2, walkAvx512};
#else
constexpr LevelEntries<Walk> kWalks = {walkScalar};
#endif

// Checks the arguments, walks, and finishes the output: a zero byte after
// it, or in the buffer's last byte when the output filled the buffer (the
// reported length then counts the bytes kept before that zero).
int32_t rewrite(Walk walk, const char *text, char *buffer, uint64_t bufferSize, uint64_t *lengthOut) {
    // A buffer of no bytes cannot even hold the terminator: a caller's
    // mistake, not an empty result.
    if (text == nullptr || buffer == nullptr || bufferSize == 0) return ST_BAD_ARG;
    const auto [status, count] = walk(text, buffer, bufferSize);
    if (status != ST_OK) return status;
    uint64_t reported;
    if (count < bufferSize) {
        buffer[count] = 0;
        reported = count + 1;
    } else {
        buffer[bufferSize - 1] = 0;
        reported = bufferSize - 1;
    }
    if (lengthOut != nullptr) *lengthOut = reported;
    return ST_OK;
}

}  // namespace

int32_t nativeRewrite(const char *text, char *buffer, uint64_t bufferSize, uint64_t *lengthOut) {
    static const Walk walk = kWalks.at(cpuLevel());  // chosen once, by the first call
    return rewrite(walk, text, buffer, bufferSize, lengthOut);
}

#if defined(ZLV_REFERENCE_WALKS)
int32_t nativeRewriteWith(CpuLevel level, const char *text, char *buffer, uint64_t bufferSize,
                          uint64_t *lengthOut) {
    return rewrite(kWalks.at(level), text, buffer, bufferSize, lengthOut);
}

int32_t nativeRewritePlain(const char *text, char *buffer, uint64_t bufferSize, uint64_t *lengthOut) {
    return rewrite(walkPlain, text, buffer, bufferSize, lengthOut);
}
#endif

}  // namespace zlv
