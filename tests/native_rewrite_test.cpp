// SPDX-License-Identifier: MIT
// sb_zdbcNative: statements and what they become, byte for byte, in
// guarded buffers; both walks of the table must give every expected result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference/reference_walks.h"
#include "support/buffers.h"
#include "support/guard_pages.h"

using namespace std::string_literals;
using testutil::GuardedBuffer;

namespace {

constexpr uint64_t kUnset = 0xDEADBEEF;  // the length when none is reported
constexpr unsigned char kFill = 0xEE;

struct Case {
    std::string statement;
    uint64_t size;
    int32_t status;
    std::string bytes;  // the start of the buffer; the rest keeps its fill
    uint64_t length;    // kUnset when the call fails
};

using Rewrite = int32_t (*)(const char *, char *, uint64_t, uint64_t *);

struct Walk {
    const char *name;
    Rewrite rewrite;
};
const Walk kWalks[] = {{"sb_zdbcNative", sb_zdbcNative}, {"plain walk", zlv::nativeRewritePlain}};

void expectCase(const Walk &walk, const Case &c, const char *statement, uint64_t size) {
    SCOPED_TRACE(std::string(walk.name) + " on \"" + c.statement.substr(0, 100) + "\" with " +
                 std::to_string(size) + " bytes");
    GuardedBuffer buffer(size, kFill);
    uint64_t length = kUnset;
    ASSERT_EQ(walk.rewrite(statement, buffer.chars(), size, &length), c.status);
    EXPECT_TRUE(buffer.guardIntact());
    ASSERT_LE(c.bytes.size(), size);
    EXPECT_EQ(buffer.bytes(size), c.bytes + std::string(size - c.bytes.size(), static_cast<char>(kFill)));
    EXPECT_EQ(length, c.length);
}

// Runs each case with its own buffer size and, when that leaves room to
// spare, again with a buffer of exactly the bytes it expects, which must
// change nothing; each with the statement in ordinary memory and against an
// unreadable page on either side, so that a read before its first byte or
// past its terminator faults.
void expectCases(const std::vector<Case> &cases) {
    for (const Walk &walk : kWalks)
        for (const Case &c : cases)
            testutil::inEveryPlacement(c.statement, [&](const char *statement) {
                expectCase(walk, c, statement, c.size);
                if (c.bytes.size() < c.size && !c.bytes.empty())
                    expectCase(walk, c, statement, c.bytes.size());
            });
}

constexpr uint64_t R = 64;  // room to spare
constexpr int32_t OK = ST_OK;
constexpr int32_t BAD = ST_BAD_ESCAPE;

TEST(NativeRewrite, ClauseKeywords) {
    expectCases({
        {"SELECT a FROM t WHERE b = {d '2024-03-07'}", R, OK, "SELECT a FROM t WHERE b = @'2024-03-07'\0\0"s,
         41},
        {"{d'2024-03-07'}", R, OK, "@'2024-03-07'\0\0"s, 15},
        {"{  d   '2024-03-07'}", R, OK, "@'2024-03-07'\0\0"s, 15},
        {"{t '10:20:30'}", R, OK, "@'10:20:30'\0\0"s, 13},
        {"{ts '2024-03-07 10:20:30'}", R, OK, "@'2024-03-07 10:20:30'\0\0"s, 24},
        {"{ts'2024-03-07 10:20:30'}", R, OK, "@'2024-03-07 10:20:30'\0\0"s, 24},
        {"{fn ucase(x)}", R, OK, " ucase(x)\0\0"s, 11},
        {"{oj a LEFT JOIN b ON a.x = b.x}", R, OK, " a LEFT JOIN b ON a.x = b.x\0\0"s, 29},
        {"{call p}", R, OK, "call p\0\0"s, 8},
        {"{call p(1, 'x')} + 1", R, OK, "call p(1, 'x') + 1\0\0"s, 20},
        {"{escape '\\'}", R, OK, "escape '\\'\0\0"s, 12},
        {"{escape   '!  '}", R, OK, "escape   '!'\0\0"s, 14},
        {"{escape '\\' } x", R, OK, "escape '\\'  x\0\0"s, 15},
        {"{d '2024-03-07'}{t '10:20:30'}", R, OK, "@'2024-03-07'@'10:20:30'\0\0"s, 26},
    });
}

TEST(NativeRewrite, MalformedClausesFail) {
    expectCases({
        {"{D '2024-03-07'}", R, BAD, "", kUnset},
        {"{FN ucase(x)}", R, BAD, "", kUnset},
        {"{Call p}", R, BAD, "", kUnset},
        {"{Escape '\\'}", R, BAD, "", kUnset},
        {"{x}", R, BAD, "", kUnset},
        {"{?= call p}", R, BAD, "", kUnset},
        {"{t'10:20:30'}", R, BAD, "", kUnset},
        {"{tx '1'}", R, BAD, "", kUnset},
        {"{fnx}", R, BAD, "", kUnset},
        {"{ojx}", R, BAD, "", kUnset},
        {"{callx}", R, BAD, "", kUnset},  // the held word call is never produced
        {"{cal p}", R, BAD, "", kUnset},
        {"{d 2024}", R, BAD, "@", kUnset},
        {"{e}", R, BAD, "e", kUnset},
        {"{escapes}", R, BAD, "escape", kUnset},
        {"{escape x}", R, BAD, "escape ", kUnset},
        {"{escape '\\x'}", R, BAD, "escape '\\", kUnset},
        // The brace inside the quotes ends the clause; the apostrophe after it
        // opens a quoted part that never closes.
        {"{fn f('}')}", R, BAD, " f('')}", kUnset},
        // A failure part-way keeps what came before it, unterminated.
        {"ab = {d '2024-03-07'} AND {q}", R, BAD, "ab = @'2024-03-07' AND ", kUnset},
    });
}

TEST(NativeRewrite, OnlyTheByte32IsABlankAndOnlyTheKeywordSkipsALineFeed) {
    expectCases({
        {"{d\t'2024-03-07'}", R, BAD, "@", kUnset},
        {"{\rd '2024-03-07'}", R, BAD, "", kUnset},
        {"{\td '2024-03-07'}", R, BAD, "", kUnset},
        {"{\n d '2024-03-07'}", R, OK, "@'2024-03-07'\0\0"s, 15},
        {"{d\n'2024-03-07'}", R, BAD, "@", kUnset},
        {"{fn\tf()}", R, BAD, "", kUnset},
        {"{call\tp}", R, BAD, "", kUnset},
        {"{t\t'10:20:30'}", R, BAD, "", kUnset},
    });
}

TEST(NativeRewrite, EndOfInputInsideAConstruct) {
    expectCases({
        // failures
        {"'open", R, BAD, "'open", kUnset},
        {"x = \"open", R, BAD, "x = \"open", kUnset},
        {"{", R, BAD, "", kUnset},
        {"{d '2024", R, BAD, "@'2024", kUnset},
        {"{d ", R, BAD, "@", kUnset},
        {"{fn ", R, BAD, " ", kUnset},
        {"{fn f(x)", R, BAD, " f(x)", kUnset},
        {"{call", R, BAD, "", kUnset},
        {"{fn a*)-", R, BAD, " a", kUnset},
        {"a --", R, BAD, "a ", kUnset},
        {"a --(", R, BAD, "a ", kUnset},
        {"--(*", R, BAD, "", kUnset},
        {"--(*vendor(X", R, BAD, "", kUnset},
        // ordinary ends
        {"{e", R, OK, "e\0\0"s, 3},
        {"{esc", R, OK, "esc\0\0"s, 5},
        {"{escape '", R, OK, "escape '\0\0"s, 10},
        {"{escape '!  ", R, OK, "escape '!\0\0"s, 11},
        {"c", R, OK, "c\0\0"s, 3},
        {"c_dat", R, OK, "c_dat\0\0"s, 7},
        // after c_data the zero byte is copied twice
        {"c_data", R, OK, "c_data\0\0\0"s, 9},
        {"c_data [a{d}b", R, OK, "c_data [a{d}b\0\0\0"s, 16},
        {"c_data st", R, OK, "c_data st\0\0\0"s, 12},
        {"c_data st {", R, OK, "c_data st {\0\0"s, 13},
    });
}

TEST(NativeRewrite, TrailingMinusIsOrdinaryText) {
    expectCases({
        {"-", R, OK, "-\0\0"s, 3},
        {"a-", R, OK, "a-\0\0"s, 4},
        {"a-b--x", R, OK, "a-b--x\0\0"s, 8},
        {"--(x", R, OK, "--(x\0\0"s, 6},
        {"x--(vendor", R, OK, "x--(vendor\0\0"s, 12},
        // comments are not recognised: clauses inside them are rewritten
        {"-- {d '2024-03-07'} note\n", R, OK, "-- @'2024-03-07' note\n\0\0"s, 24},
    });
}

TEST(NativeRewrite, LongForm) {
    expectCases({
        {"--(*vendor(X),product(Y) fn ucase(x)*)--", R, OK, " ucase(x)\0\0"s, 11},
        {"--(* VENDOR (X) , PRODUCT (Y) fn ucase(x)}", R, OK, " ucase(x)\0\0"s, 11},
        {"--(*VeNdOr(any name),pRoDuCt(a(b)fn x*)-- y", R, OK, " x y\0\0"s, 6},
        {"a = --(*vendor(v),product(p) d '2024-03-07'*)--;", R, OK, "a = @'2024-03-07';\0\0"s, 20},
        {"--(*vendor(v),product(p)\n call p*)--", R, OK, "call p\0\0"s, 8},
        {"--(*vendor(X) product(Y) fn f()}", R, BAD, "", kUnset},
        {"--(*vendorX),product(Y) fn f()}", R, BAD, "", kUnset},
        {"--(*vendor(X),produce(Y) fn f()}", R, BAD, "", kUnset},
        {"--(*\tvendor(X),product(Y) fn f()}", R, BAD, "", kUnset},
        {"--(*vendor(X),product(Y) FN f()}", R, BAD, "", kUnset},
        {"x --(*vendor(X),product(Y)", R, BAD, "x ", kUnset},
    });
}

TEST(NativeRewrite, ClauseBody) {
    expectCases({
        {"{fn f(a*b)}", R, OK, " f(a*b)\0\0"s, 9},
        {"{fn f(*)}", R, OK, " f(*)\0\0"s, 7},
        {"{fn a*)-b}", R, OK, " a*)-b\0\0"s, 8},
        {"{fn a**)--b", R, OK, " a*b\0\0"s, 6},
        {"{fn f({)}", R, OK, " f({)\0\0"s, 7},
        {"{fn x}}", R, OK, " x}\0\0"s, 5},
        {"{fn f('{')}", R, OK, " f('{')\0\0"s, 9},
    });
}

TEST(NativeRewrite, QuotedPartsAreCopiedUntouched) {
    expectCases({
        {"x = 'a{d}b'", R, OK, "x = 'a{d}b'\0\0"s, 13},
        {"\"x{fn y}\"", R, OK, "\"x{fn y}\"\0\0"s, 11},
        {"'it''s {d}'", R, OK, "'it''s {d}'\0\0"s, 13},
        {"\"a\"\"{b}\"", R, OK, "\"a\"\"{b}\"\0\0"s, 10},
        {"\"'\" {d '2024-03-07'}", R, OK, "\"'\" @'2024-03-07'\0\0"s, 19},
        {"'--(*' \"-\"", R, OK, "'--(*' \"-\"\0\0"s, 12},
    });
}

TEST(NativeRewrite, AfterACTheNextByteIsOrdinary) {
    expectCases({
        {"abc{d '2024-03-07'}", R, OK, "abc{d '2024-03-07'}\0\0"s, 21},
        {"C{fn f()}", R, OK, "C{fn f()}\0\0"s, 11},
        {"c'x", R, OK, "c'x\0\0"s, 5},
        {"c\"x", R, OK, "c\"x\0\0"s, 5},
        {"c--(*", R, OK, "c--(*\0\0"s, 7},
        {"xc_d{fn f()}", R, OK, "xc_d{fn f()}\0\0"s, 14},
        {"cc{d '1'}", R, OK, "cc@'1'\0\0"s, 8},
    });
}

TEST(NativeRewrite, CDataConstruct) {
    expectCases({
        {"c_data [x] [y] struct {d '2024-03-07'} x", R, OK, "c_data [x] [y] struct {d '2024-03-07'} x\0\0"s,
         42},
        {"C_DATA  ST{d '1'}", R, OK, "C_DATA  ST{d '1'}\0\0"s, 19},
        {"c_Data[{]sT {d '1'}", R, OK, "c_Data[{]sT {d '1'}\0\0"s, 21},
        {"c_data x{d '2024-03-07'}", R, OK, "c_data x@'2024-03-07'\0\0"s, 23},
        {"c_datax{d '2024-03-07'}", R, OK, "c_datax@'2024-03-07'\0\0"s, 22},
        {"c_data s{d '1'}", R, OK, "c_data s{d '1'}\0\0"s, 17},
        {"c_data sx{d '1'}", R, OK, "c_data sx@'1'\0\0"s, 15},
    });
}

TEST(NativeRewrite, BytesFrom128AreOrdinary) {
    expectCases({
        {"\xe9t\xe9 = '\xff\x80' \"\xc3\xa9\"", R, OK, "\xe9t\xe9 = '\xff\x80' \"\xc3\xa9\"\0\0"s, 17},
        {"{d '\xff'} {fn \xe9(x)}", R, OK, "@'\xff'  \xe9(x)\0\0"s, 12},
        {"{\xe9}", R, BAD, "", kUnset},
        {"\x01\x02{d '1'}", R, OK, "\x01\x02@'1'\0\0"s, 8},
    });
}

TEST(NativeRewrite, FinishingCutsToTheBuffer) {
    expectCases({
        {"abdefghi", 16, OK, "abdefghi\0\0"s, 10},
        {"abdefghi", 10, OK, "abdefghi\0\0"s, 10},
        {"abdefghi", 9, OK, "abdefghi\0"s, 8},
        {"abdefghi", 5, OK, "abde\0"s, 4},
        {"abdefghi", 1, OK, "\0"s, 0},
        {"", 2, OK, "\0\0"s, 2},
        {"", 1, OK, "\0"s, 0},
        {"c_data", 8, OK, "c_data\0\0"s, 7},
        {"{fn ucase(x)}", 4, OK, " uc\0"s, 3},
        {"--(*vendor(X),product(Y) call p}", 3, OK, "ca\0"s, 2},
        // a failure is not cut: what fits stays, unterminated
        {"{fn ucase(x)", 4, BAD, " uca", kUnset},
    });
}

TEST(NativeRewrite, MissingArguments) {
    char buffer[8] = "xxxxxxx";
    uint64_t length = kUnset;
    for (const Walk &walk : kWalks) {
        SCOPED_TRACE(walk.name);
        EXPECT_EQ(walk.rewrite(nullptr, buffer, sizeof buffer, &length), ST_BAD_ARG);
        EXPECT_EQ(walk.rewrite("abc", nullptr, sizeof buffer, &length), ST_BAD_ARG);
        EXPECT_EQ(walk.rewrite("abc", nullptr, 0, &length), ST_BAD_ARG);
        EXPECT_EQ(std::string(buffer), "xxxxxxx");
        EXPECT_EQ(length, kUnset);

        // No room even for the terminator: refused, nothing written.
        GuardedBuffer empty(0);
        EXPECT_EQ(walk.rewrite("abc", empty.chars(), 0, &length), ST_BAD_ARG);
        EXPECT_EQ(walk.rewrite("{x}", empty.chars(), 0, &length), ST_BAD_ARG);
        EXPECT_TRUE(empty.guardIntact());
        EXPECT_EQ(length, kUnset);

        // The length is optional.
        GuardedBuffer out(8);
        EXPECT_EQ(walk.rewrite("{fn f}", out.chars(), 8, nullptr), ST_OK);
        EXPECT_EQ(out.bytes(8), " f\0\0"s + "\xEE\xEE\xEE\xEE");
    }
}

// Long runs of plain text are moved in bulk: neither the start nor the end
// of the run may be read past.
TEST(NativeRewrite, LongPlainRuns) {
    const std::string a(20000, 'a');
    expectCases({
        {a, 20002, OK, a + "\0\0"s, 20002},
        {a, 20001, OK, a + "\0"s, 20000},
        {a, 10001, OK, a.substr(0, 10000) + "\0"s, 10000},
        {"{fn f(" + a + ")}", 20010, OK, " f(" + a + ")\0\0"s, 20006},
    });
}

// Outputs past 65535 bytes are produced whole, cut at the buffer's end or,
// on failure, kept as far as they fit; the count never wraps onto the
// buffer's start.
TEST(NativeRewrite, OutputsLongerThan65535Bytes) {
    const std::string x(70000, 'x'), y(10, 'y');
    const std::string statement = x + "{fn f(x)}" + y;
    const std::string whole = x + " f(x)" + y + "\0\0"s;  // 70017 bytes
    const std::string failing = x + "{d";
    const uint64_t wholeSize = whole.size();
    expectCases({
        {statement, 1 << 20, OK, whole, wholeSize},
        {statement, wholeSize - 1, OK, whole.substr(0, wholeSize - 2) + "\0"s, wholeSize - 2},
        {statement, 65536, OK, x.substr(0, 65535) + "\0"s, 65535},
        {statement, 70003, OK, x + " f\0"s, 70002},
        {statement, 65535 + 70000, OK, whole, wholeSize},
        {failing, 1 << 17, BAD, x + "@", kUnset},
        {failing, 65536, BAD, x.substr(0, 65536), kUnset},
    });
}

}  // namespace
