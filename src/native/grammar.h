// SPDX-License-Identifier: MIT
// The grammar of escape clauses: the states, the actions, and
// nativeScanTable, the rows of every state in the order they are tried. The
// table is the only place that says what the rewriter accepts; rows.h,
// stop_rules.h and block_plans.h compute from it what the fast walk needs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scan/scan.h"

namespace zlv::native {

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
inline constexpr uint8_t M_END = 0;              // the end of the input only
inline constexpr uint8_t M_ANY = kMatchDefault;  // any byte before the end
inline constexpr uint8_t M_BLANK = ' ';          // the byte 32 only, never a tab
inline constexpr uint8_t M_LF = '\n';
inline constexpr uint8_t M_APOS = '\'';
inline constexpr uint8_t M_DQUOTE = '"';

// The rows of each state, in the order they are tried. Every state has
// exactly one end row and one default row and its list ends with the later
// of the two; that is how findStateStarts (rows.h) finds where each
// state's rows begin, and rows.h checks it. An end row applies only at the
// end of the input, the default row only before it.
//
// State 1 at the end of the input (a statement ending in one -): a lone
// minus is ordinary text, so its end row produces the held - and lets
// state 0 finish the statement, as its default row does for any other byte.
//
// Fast path: walkBlocks (fast_walk.h), compiled once for each vector level;
// NativeFastPath.* and Levels/NativeLevel.* hold every level equal to the
// plain walk.
// clang-format off
inline constexpr ScanRow nativeScanTable[] = {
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

inline constexpr size_t kRowCount = sizeof nativeScanTable / sizeof nativeScanTable[0];

// The hold buffer. The table never holds more bytes than fit (findHolding
// in rows.h checks it by following the rows), so the buffer cannot overflow.
inline constexpr size_t kHoldCapacity = 20;

}  // namespace zlv::native
