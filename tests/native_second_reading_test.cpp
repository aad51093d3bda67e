// SPDX-License-Identifier: MIT
// The table-driven rewriter against its straight-line second reading
// (fuzz/native_words.h) on generated statements: the status, every byte of
// an exact-size guarded buffer and the reported length must agree, for
// buffers from empty to roomy.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../fuzz/native_words.h"
#include "support/buffers.h"

namespace {

// What the rewriter chose for a statement ending in a lone '-'.
words::LoneDash loneDashChoice() {
    char buffer[8];
    return sb_zdbcNative("a-", buffer, sizeof buffer, nullptr) == ST_OK ? words::LoneDash::Produce
                                                                        : words::LoneDash::Fail;
}

// Runs both readings into a buffer of the given size and compares them.
void expectSameReading(const std::string &statement, uint64_t size) {
    SCOPED_TRACE("statement \"" + statement + "\", buffer " + std::to_string(size));
    testutil::GuardedBuffer buffer(size);
    uint64_t length = 0xABCDEF;
    int32_t status = sb_zdbcNative(statement.c_str(), buffer.chars(), size, &length);
    ASSERT_TRUE(buffer.guardIntact());
    if (size == 0) {  // no room even for the terminator
        EXPECT_EQ(status, ST_BAD_ARG);
        EXPECT_EQ(length, 0xABCDEFu);
        return;
    }
    words::Outcome outcome = words::rewrite(statement.c_str(), loneDashChoice());
    words::BufferView want = words::inBuffer(outcome, size);
    ASSERT_EQ(status, want.status);
    EXPECT_EQ(buffer.bytes(want.bytes.size()), want.bytes);
    // Nothing past what was produced.
    EXPECT_EQ(buffer.bytes(size).substr(want.bytes.size()), std::string(size - want.bytes.size(), '\xEE'));
    if (status == ST_OK) {
        EXPECT_EQ(length, want.reported);
    } else {
        EXPECT_EQ(length, 0xABCDEFu);
    }
}

// Pieces that statements are built from: whole clauses of every kind,
// their beginnings and ends, quotes, dashes, stars, the c_data construct
// and single bytes that the rewriter treats specially.
const std::vector<std::string> kPieces = {
    "SELECT a FROM t WHERE b = ",
    "{d '2024-03-07'}",
    "{d'2024-03-07'}",
    "{t '10:20:30'}",
    "{ts '2024-03-07 1:2:3'}",
    "{t'10:20:30'}",
    "{fn ucase(x)}",
    "{fn",
    "{oj a left outer join b on x}",
    "{call p(1)}",
    "{call",
    "{Call p}",
    "{escape '\\'}",
    "{escape  'x'  }",
    "{esc",
    "{ \n d '1'}",
    "{\td '1'}",
    "{D '1'}",
    "{?= call p}",
    "--(*vendor(X),product(Y) fn f(x)*)--",
    "--(* VENDOR (a) , PRODUCT (b) d '1'}",
    "--(*vendor(",
    "--(*",
    "--(",
    "--",
    "-",
    "---(*",
    "*",
    "*)",
    "*)-",
    "*)--",
    "}",
    "{",
    "'",
    "\"",
    "'a{d}b'",
    "\"x{fn y}\"",
    "''",
    "c",
    "C",
    "_data",
    "c_data",
    "C_DaTa [x] [y] st {",
    "c_data st",
    "cc_data",
    "c_data [",
    "c-",
    "c{",
    "c'",
    "s",
    "t",
    "d",
    "e",
    " ",
    "\n",
    "\r",
    "x",
    "\x80",
    "\xff",
    "(",
    ")",
    ",",
    "vendor",
    "product",
    "call ",
    "fn ",
    "oj ",
    "escape",
    "@",
    // Long runs of bytes that no state stops at, for the rewriter's paths
    // that copy many bytes at a time.
    std::string(37, 'q'),
    std::string(70, 'z'),
    std::string(20, ' '),
};

std::string generate(std::mt19937 &rng) {
    std::uniform_int_distribution<size_t> count(1, 10), pick(0, kPieces.size() - 1);
    std::uniform_int_distribution<int> byte(1, 255), coin(0, 9);
    std::string s;
    for (size_t i = count(rng); i > 0; --i) s += kPieces[pick(rng)];
    // Now and then a byte changed, to stray off the well-formed paths.
    if (coin(rng) == 0 && !s.empty())
        s[std::uniform_int_distribution<size_t>(0, s.size() - 1)(rng)] = static_cast<char>(byte(rng));
    return s;
}

TEST(NativeSecondReading, DocumentedStatementsReadAlike) {
    const char *statements[] = {
        "SELECT a FROM t WHERE b = {d '2024-03-07'}",
        "{D '2024-03-07'}",
        "{FN ucase(x)}",
        "{Call p}",
        "{call p}",
        "{d'2024-03-07'}",
        "{t'10:20:30'}",
        "{fn f('}')}",
        "'a{d}b'",
        "\"x{fn y}\"",
        "'open",
        "\"open",
        "a --",
        "a --(",
        "{esc",
        "c_data [x",
        "abc{d '2024-03-07'}",
        "--(*vendor(X),product(Y) fn ucase(x)*)--",
        "--(* VENDOR (X) , PRODUCT (Y) fn ucase(x)}",
        "abcdefgh",
        "",
        "{\td '2024-03-07'}",
        "{\r",
        "{\nd '2024-03-07'}",
        "x\x80\xff'\x90'",
        "a-",
    };
    for (const char *s : statements)
        for (uint64_t size : {0, 1, 2, 5, 9, 10, 16, 200}) expectSameReading(s, size);
}

TEST(NativeSecondReading, DocumentedOutputs) {
    // The second reading itself, held to the outputs the rewriter is known
    // to give, so that agreement above means something.
    struct Case {
        const char *statement;
        int32_t status;
        std::string out;  // produced bytes, zero bytes included
    } cases[] = {
        {"SELECT a FROM t WHERE b = {d '2024-03-07'}", ST_OK,
         std::string("SELECT a FROM t WHERE b = @'2024-03-07'\0", 40)},
        {"{call p}", ST_OK, std::string("call p\0", 7)},
        {"{fn ucase(x)}", ST_OK, std::string(" ucase(x)\0", 10)},
        {"{escape '\\'}", ST_OK, std::string("escape '\\'\0", 11)},
        {"--(* VENDOR (X) , PRODUCT (Y) fn ucase(x)}", ST_OK, std::string(" ucase(x)\0", 10)},
        {"abc{d '2024-03-07'}", ST_OK, std::string("abc{d '2024-03-07'}\0", 20)},
        {"c_data x", ST_OK, std::string("c_data x\0", 9)},
        {"c_data", ST_OK, std::string("c_data\0\0", 8)},
        {"{ts '1'} x", ST_OK, std::string("@'1' x\0", 7)},
        {"{fn f('}')}", ST_BAD_ESCAPE, " f('')}"},  // the brace in the quotes ends the clause
        {"{t'10:20:30'}", ST_BAD_ESCAPE, ""},
        {"a --", ST_BAD_ESCAPE, "a "},
    };
    for (const Case &c : cases) {
        words::Outcome o = words::rewrite(c.statement, words::LoneDash::Produce);
        EXPECT_EQ(o.status, c.status) << c.statement;
        EXPECT_EQ(o.produced, c.out) << c.statement;
    }
    words::BufferView eight = words::inBuffer(words::rewrite("abcdefgh", words::LoneDash::Produce), 9);
    EXPECT_EQ(eight.bytes, std::string("abcdefgh\0", 9));
    EXPECT_EQ(eight.reported, 8u);
}

TEST(NativeSecondReading, OutputsPastSixteenBits) {
    // Each clause adds bytes; the count goes past 65535 and the end of the
    // output is still where the second reading puts it.
    std::string s;
    while (s.size() < 70000) s += "{fn x} c_data st {'q'}--";
    s += "{d '1'}";
    expectSameReading(s, 3 * s.size());
    expectSameReading(s, 65536);
    expectSameReading(s, 65535);
}

TEST(NativeSecondReading, GeneratedStatementsReadAlike) {
    std::mt19937 rng(20240307);
    std::uniform_int_distribution<int> smallSize(1, 12);
    for (int i = 0; i < 20000; ++i) {
        std::string s = generate(rng);
        expectSameReading(s, 3 * s.size() + 4);
        expectSameReading(s, s.size() + 1);
        expectSameReading(s, static_cast<uint64_t>(smallSize(rng)));
        if (HasFatalFailure() || HasFailure()) break;  // one statement is enough to look at
    }
}

}  // namespace
