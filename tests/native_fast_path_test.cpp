// SPDX-License-Identifier: MIT
// The fast walk of the rewriter (a row looked up per state and byte, runs
// moved in blocks) against the plain walk that tries the rows one by one:
// same status, same bytes in the whole buffer, same length, guards intact.
// sb_zdbcNative runs the walk the CPU selects; every level the machine has
// runs as well, through nativeRewriteWith, so that the baseline's block
// compares are tested on a machine with wider ones too. Besides generated
// statements, the bytes that stop runs are put at every place of a block,
// in every state whose runs go by blocks, with the end of the statement,
// its start in memory, the end of the buffer and the end of a page falling
// everywhere, and with bytes of every kind behind the terminator.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "reference/reference_walks.h"
#include "support/buffers.h"
#include "support/guard_pages.h"

using testutil::GuardedBuffer;

namespace {

using Rewrite = std::function<int32_t(const char *, char *, uint64_t, uint64_t *)>;

struct Result {
    int32_t status;
    std::string buffer;
    uint64_t length;
    bool guardIntact;

    bool operator==(const Result &) const = default;
};

Result run(const Rewrite &rewrite, const char *statement, uint64_t size) {
    GuardedBuffer buffer(size);
    uint64_t length = 0xDEADBEEF;
    int32_t status = rewrite(statement, buffer.chars(), size, &length);
    return {status, buffer.bytes(size), length, buffer.guardIntact()};
}

Result run(const Rewrite &rewrite, const std::string &statement, uint64_t size) {
    return run(rewrite, statement.c_str(), size);
}

std::string shown(const std::string &bytes) {
    std::string s;
    for (unsigned char c : bytes) {
        if (c >= 32 && c < 127) {
            s += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            s += hex;
        }
    }
    return s;
}

// Compares fast with the plain walk on one statement and buffer size;
// counts a difference in failures and reports the first few.
void expectSame(const Rewrite &fast, const char *text, uint64_t size, int &failures) {
    Result plain = run(zlv::nativeRewritePlain, text, size);
    Result got = run(fast, text, size);
    if (got == plain && got.guardIntact) return;
    if (++failures <= 5)
        ADD_FAILURE() << "statement \"" << shown(text) << "\" size " << size << ": status " << got.status
                      << " vs " << plain.status << ", length " << got.length << " vs " << plain.length
                      << "\n  got  \"" << shown(got.buffer) << "\"\n  want \"" << shown(plain.buffer) << "\"";
}

// Room to spare, exactly the reported length, one byte short, and a size
// chosen by the caller.
void expectSameCut(const Rewrite &fast, const std::string &text, uint64_t cut, int &failures) {
    const uint64_t roomy = text.size() + 8;
    Result whole = run(zlv::nativeRewritePlain, text, roomy);
    std::vector<uint64_t> sizes = {roomy, cut % (text.size() + 3) + 1};
    if (whole.status == ST_OK)
        sizes.insert(sizes.end(), {whole.length, whole.length > 1 ? whole.length - 1 : 1});
    for (uint64_t size : sizes) expectSame(fast, text.c_str(), size, failures);
}

// Pieces that drive the table through its states, mixed with stretches of
// plain bytes long enough to span several blocks.
const std::vector<std::string> kPieces = {
    "{",         "}",  "{d '", "{t ",  "{ts '", "{fn ", "{oj ", "{call ",
    "{escape '", "'",  "\"",   "-",    "--",    "--(",  "--(*", "--(*vendor(v),product(p) ",
    "*",         "*)", "*)-",  "*)--", "c",     "C",    "c_",   "c_data",
    "C_DATA ",   "[",  "]",    " st",  "s",     "t",    "d",    " ",
    "\n",        "\t", "\xe9", "\x01", "\x02",  ")",    "(",    ",",
    "x",         "''", "\"\"",
};

std::string plainStretch(std::mt19937_64 &rng) {
    static const char kBytes[] = "abxyz0123 =.\xff\x80";
    std::string s(rng() % 80 + 1, ' ');
    for (char &ch : s) ch = kBytes[rng() % (sizeof kBytes - 1)];
    return s;
}

std::string statement(std::mt19937_64 &rng) {
    std::string s;
    size_t pieces = rng() % 40;
    for (size_t i = 0; i < pieces; ++i)
        s += rng() % 4 == 0 ? plainStretch(rng) : kPieces[rng() % kPieces.size()];
    return s;
}

void sameOnGeneratedStatements(const Rewrite &fast) {
    std::mt19937_64 rng(20240307);
    int failures = 0;
    for (int i = 0; i < 20000 && failures < 5; ++i) {
        std::string text = statement(rng);
        expectSameCut(fast, text, rng(), failures);
    }
}

// Long statements, so that runs cross many blocks and the buffer's end falls
// inside a run.
void sameOnLongStatements(const Rewrite &fast) {
    std::mt19937_64 rng(7);
    int failures = 0;
    for (int i = 0; i < 200 && failures < 5; ++i) {
        std::string text;
        while (text.size() < 4000)
            text += rng() % 3 == 0 ? kPieces[rng() % kPieces.size()] : plainStretch(rng);
        for (uint64_t size : {uint64_t{8192}, rng() % 4100 + 1, rng() % 64 + 1})
            expectSame(fast, text.c_str(), size, failures);
    }
}

TEST(NativeFastPath, SameAsThePlainWalk) { sameOnGeneratedStatements(sb_zdbcNative); }

TEST(NativeFastPath, LongStatementsCutAnywhere) { sameOnLongStatements(sb_zdbcNative); }

// ---- Every level ------------------------------------------------------------

std::vector<zlv::CpuLevel> levelsHere() {
    std::vector<zlv::CpuLevel> levels;
    for (int level = 0; level <= static_cast<int>(zlv::cpuLevel()); ++level)
        levels.push_back(static_cast<zlv::CpuLevel>(level));
    return levels;
}

std::string levelName(const testing::TestParamInfo<zlv::CpuLevel> &info) {
    static const char *const kNames[] = {"Scalar", "Sse2", "Avx2", "Avx512"};
    return kNames[static_cast<int>(info.param)];
}

class NativeLevel : public testing::TestWithParam<zlv::CpuLevel> {
protected:
    Rewrite fast() const {
        const zlv::CpuLevel level = GetParam();
        return [level](const char *text, char *buffer, uint64_t size, uint64_t *length) {
            return zlv::nativeRewriteWith(level, text, buffer, size, length);
        };
    }
};

TEST_P(NativeLevel, SameAsThePlainWalk) { sameOnGeneratedStatements(fast()); }

TEST_P(NativeLevel, LongStatementsCutAnywhere) { sameOnLongStatements(fast()); }

// Where a run is: the text before and after a piece that puts the walk in
// each state whose runs go by blocks.
struct Context {
    const char *before;
    const char *after;
};
const Context kContexts[] = {
    {"", ""},                // ordinary text
    {"'", "'"},              // an apostrophe-quoted literal
    {"\"", "\""},            // a double-quoted identifier
    {"{d '", "'}"},          // a date literal
    {"{fn ", "}"},           // a clause body
    {"{escape '", "'  x}"},  // a clause body after the escape character
    {"c_data [", "] x"},     // brackets after c_data
    {"c_data st", "{ x"},    // up to the next opening brace
};

// The bytes and sequences that stop runs or nearly do, and bytes from 128
// up whose low seven bits are such a byte.
const char *const kStopPieces[] = {"{",    "}",    "'",    "\"",   "''",   "\"\"", "-",   "--",  "--(",
                                   "--(*", "---",  "--x",  "c",    "C",    "c_",   "c_d", "C_D", "c_x",
                                   "cc",   "cc_",  "ccx",  "c-",   "c--",  "c{",   "c'",  "c\"", "*",
                                   "*)",   "*)-",  "**)",  "*x",   "]",    "[",    ")",   "_",   "\xe3",
                                   "\xdf", "\xad", "\xa7", "\xa2", "\xfb", "\xfd", "\xaa"};

// Each piece at each place from the start of a run to past two blocks, in
// each context, with the end of the statement and of the buffer moving too.
TEST_P(NativeLevel, StopBytesAtEveryPlace) {
    const Rewrite rewrite = fast();
    int failures = 0;
    for (const Context &context : kContexts)
        for (const char *piece : kStopPieces)
            for (size_t place = 0; place < 140 && failures < 5; ++place) {
                const size_t afterPiece = place * 7 % 70;
                std::string text = context.before + std::string(place, 'x') + piece +
                                   std::string(afterPiece, 'x') + context.after;
                expectSameCut(rewrite, text, place * 13, failures);
            }
}

// Plain runs and ones ending in a stop piece right before the terminator,
// in ordinary text, a clause body and a quoted literal, of every length up
// to past two blocks, starting at every place of a 64-byte line in memory.
TEST_P(NativeLevel, EveryLengthAndStart) {
    const Rewrite rewrite = fast();
    int failures = 0;
    const char *const kEnds[] = {"", "-", "--", "c", "c_", "'", "{", "*", "*)"};
    std::vector<char> memory(512 + 64);
    char *const line = memory.data() + (64 - reinterpret_cast<uintptr_t>(memory.data()) % 64);
    for (const char *before : {"", "{fn ", "'"})
        for (const char *end : kEnds)
            for (size_t length = 0; length < 140 && failures < 5; ++length) {
                std::string text = before + std::string(length, 'y') + end;
                for (size_t start = 0; start < 64; ++start) {
                    std::memcpy(line + start, text.c_str(), text.size() + 1);
                    expectSame(rewrite, line + start, text.size() + 8, failures);
                }
            }
}

// A quoted part long enough to span several of the words and blocks the
// walk compares, then a clause: the walk must find the quote's end inside a
// word whatever the byte order, at every start of a 64-byte line. Held to
// the output itself as well as to the plain walk.
TEST_P(NativeLevel, QuotedPartsThenAClauseAtEveryStart) {
    const Rewrite rewrite = fast();
    int failures = 0;
    std::vector<char> memory(512 + 64);
    char *const line = memory.data() + (64 - reinterpret_cast<uintptr_t>(memory.data()) % 64);
    for (size_t length = 60; length <= 200 && failures < 5; ++length) {
        std::string quoted(length + 2, 'q');
        quoted.front() = quoted.back() = '\'';
        const std::string text = quoted + " {d '2024-03-07'}";
        std::string output = quoted + " @'2024-03-07'";
        output.append(2, '\0');
        for (size_t start = 0; start < 64; ++start) {
            std::memcpy(line + start, text.c_str(), text.size() + 1);
            Result got = run(rewrite, line + start, output.size() + 4);
            if (got.status != ST_OK || got.buffer.substr(0, output.size()) != output ||
                got.length != output.size()) {
                if (++failures <= 5)
                    ADD_FAILURE() << "quoted part of " << length << " at start " << start << ": status "
                                  << got.status << ", \"" << shown(got.buffer) << "\"";
                break;
            }
            expectSame(rewrite, line + start, output.size() + 4, failures);
        }
    }
}

// Whatever lies behind the terminator decides nothing: statements ending in
// the bytes that stop runs, or nearly do, followed by a zero and then bytes
// that would stop or continue those runs (and by a second zero, as the
// bytes of a longer statement would), from every place of a 64-byte line.
TEST_P(NativeLevel, BytesBehindTheTerminatorDecideNothing) {
    const Rewrite rewrite = fast();
    int failures = 0;
    const char *const kEnds[] = {"", "-", "--", "--(", "c", "c_", "*", "*)", "*)-", "'"};
    const char *const kBehind[] = {"-", "-(*", "_", "_d", ")", ")-", "'", "\"", "}", "{", "\xff", "x"};
    std::vector<char> memory(512 + 64);
    char *const line = memory.data() + (64 - reinterpret_cast<uintptr_t>(memory.data()) % 64);
    for (const char *before : {"", "{fn ", "'", "c_data st"})
        for (const char *end : kEnds)
            for (size_t b = 0; b < std::size(kBehind); ++b)
                for (size_t length = 0; length < 140 && failures < 5; ++length) {
                    const std::string text = before + std::string(length, 'y') + end;
                    const size_t start = (length * 13 + b) % 64;
                    std::memcpy(line + start, text.c_str(), text.size() + 1);
                    const std::string behind = std::string(kBehind[b]) + std::string(70, kBehind[b][0]);
                    std::memcpy(line + start + text.size() + 1, behind.c_str(), behind.size() + 1);
                    expectSame(rewrite, line + start, text.size() + 8, failures);
                }
}

// Statements that begin on a page's first byte and go on across the next
// page: a byte that stops runs, or nearly does, at every place around the
// page's end, in ordinary text, a clause body and a quoted literal, so that
// the blocks of a run meet the page's end at every place.
TEST_P(NativeLevel, AcrossPages) {
    std::string why;
    if (!testutil::pageEdgesAvailable(&why)) GTEST_SKIP() << why;
    const Rewrite rewrite = fast();
    int failures = 0;
    constexpr size_t kPage = 4096;  // the walk takes pages as 4 KiB, whatever their size
    for (const char *context : {"", "{fn ", "'"})
        for (const char *piece : {"'", "c{", "c'", "c_d", "--(*vendor(v),product(p) fn ", "*)--", "\xdf"})
            for (size_t place = kPage - 70; place < kPage + 70 && failures < 5; ++place) {
                std::string text = context + std::string(place - std::strlen(context), 'x') + piece;
                text += std::string(place % 90, 'x') + (context[0] == '{' ? "}" : context);
                const testutil::PageEdgeBytes placed =
                    testutil::PageEdgeBytes::text(text, testutil::PageEdge::kAfterUnreadablePage);
                ASSERT_TRUE(placed.ok()) << placed.whyNot();
                for (uint64_t size : {uint64_t{2 * kPage + 64}, uint64_t{place + 1}})
                    expectSame(rewrite, placed.chars(), size, failures);
            }
}

// A statement that ends on the last byte of a page followed by one that may
// not be read, and one that starts on the first byte after such a page:
// nothing outside the statement is read.
TEST_P(NativeLevel, ReadsStayInsideTheStatement) {
    std::string why;
    if (!testutil::pageEdgesAvailable(&why)) GTEST_SKIP() << why;
    const Rewrite rewrite = fast();
    int failures = 0;
    for (const char *before : {"", "{fn ", "'"})
        for (const char *end : {"", "-", "c", "'x'", "*", "*)"})
            for (size_t length = 0; length < 300 && failures < 5; ++length) {
                const std::string text = before + std::string(length, 'z') + end;
                for (testutil::PageEdge edge :
                     {testutil::PageEdge::kAfterUnreadablePage, testutil::PageEdge::kBeforeUnreadablePage}) {
                    const testutil::PageEdgeBytes placed = testutil::PageEdgeBytes::text(text, edge);
                    ASSERT_TRUE(placed.ok()) << placed.whyNot();
                    expectSame(rewrite, placed.chars(), text.size() + 8, failures);
                }
            }
}

INSTANTIATE_TEST_SUITE_P(Levels, NativeLevel, testing::ValuesIn(levelsHere()), levelName);

}  // namespace
