// SPDX-License-Identifier: MIT
// The escape-clause rewriter beside the copies it competes with, in one run:
//
// - 1 MiB statements: ordinary SQL of a fixed shape with a clause every few
//   KiB, ordinary SQL drawn at random (names, literals, numbers, comments,
//   keywords in either case, a clause every few KiB), a sparse one of long
//   literals and white space, and one dense with clauses; beside memcpy of
//   the same bytes and the plain walk that tries the table's rows byte by
//   byte.
// - Short statements of 60 and 126 bytes drawn the same way, each with one
//   clause, one call per statement; beside strlen+memcpy of each.
//
// The rewriter runs through sb_zdbcNative (the walk the CPU selects) and
// through each walk the machine can run. Every run checks its output
// against the plain walk's.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "reference/reference_walks.h"

namespace {

// Generates SQL text of several kinds, rewrites it through a chosen walk and compares the result
// with that of the plain walk, which serves as the reference. The large statements and the short
// sets are built once, on first use, and shared by the benchmarks that name them, so peers see
// identical input. Two templates hold the timing loops, one for a single large statement and one
// for a rotating set of short ones; they take the rewriter as a callable. Random text comes from
// seeded generators, so it repeats between runs of the same build. Most benchmarks are registered
// by macro, while those per CPU level are registered at start-up, once the level is known.
constexpr size_t kSize = 1 << 20;

// Appends units in turn while they fit, then pads with blanks to size
// bytes; each unit ends in ordinary text, so the padding stays ordinary.
std::string build(const std::vector<std::string> &units, size_t size = kSize) {
    std::string s;
    // Stops at the first unit that does not fit, even if a later one would, so the order stays
    // strictly cyclic. The list must hold at least one unit that is not empty, or the loop would
    // not end.
    for (size_t i = 0;; i = (i + 1) % units.size()) {
        if (s.size() + units[i].size() > size) break;
        s += units[i];
    }
    s.append(size - s.size(), ' ');
    return s;
}

std::string ordinarySql() {
    const std::vector<std::string> lines = {
        "SELECT o.order_id, o.customer_name, SUM(l.amount) AS total\n",
        "  FROM orders o JOIN order_lines l ON l.order_id = o.order_id\n",
        "  WHERE o.region = 'NORTH' AND o.status <> 'closed' AND l.qty > 0 -- open orders\n",
        "  GROUP BY o.order_id, o.customer_name HAVING COUNT(*) > 2\n",
        "  ORDER BY total DESC, o.order_id;\n",
        "UPDATE stock SET level = level - 1, changed_by = \"Batch Job\" WHERE item IN (1, 2, 3);\n",
    };
    const std::vector<std::string> clauses = {
        "SELECT * FROM t WHERE d >= {d '2024-03-07'} AND x = {fn ucase(name)};\n",
        "{call refresh_totals(1, 'all')};\n",
        "SELECT * FROM a {oj LEFT OUTER JOIN b ON a.id = b.id} WHERE t < {ts '2024-03-07 10:20:30'};\n",
    };
    std::vector<std::string> units;
    for (size_t i = 0; i < 3 * 12 * lines.size(); ++i) {
        units.push_back(lines[i % lines.size()]);
        if (i % (12 * lines.size()) == 0) units.push_back(clauses[i / (12 * lines.size())]);  // every ~4 KiB
    }
    return build(units);
}

// The pieces one after the other (GCC 12 misreads chains of + on strings).
std::string cat(std::initializer_list<std::string_view> pieces) {
    // The views must stay valid during the call. Temporaries such as word() do, because they live
    // until the end of the calling expression, and a caller may assign the result back to a string
    // it passed in.
    std::string s;
    for (std::string_view piece : pieces) s += piece;
    return s;
}

// Ordinary SQL drawn at random: statements of a few kinds over a vocabulary
// of column and table names (many with c and _), string literals, numbers,
// line comments, quoted names, keywords in upper or lower case.
class SqlDraw {
public:
    // Each draw advances the one generator, so adding, removing or reordering a draw changes all
    // the text that follows for that seed.
    explicit SqlDraw(uint64_t seed) : rng_(seed) {}

    // A statement with an escape clause when clause is set.
    std::string statement(bool clause) {
        // Case is chosen once per statement, and kw() reads it for each keyword, so a statement
        // never mixes upper and lower case keywords.
        upper_ = pick(2) == 0;
        std::string s;
        // Each branch passes clause to exactly one place, so a statement has one escape clause
        // when it is set and none otherwise. Operands of + may be evaluated in any order, so
        // another compiler can draw different text from the same seed.
        switch (pick(4)) {
            case 0:
                s = kw("SELECT ") + columns() + kw(" FROM ") + name(kTables) + " " + alias() +
                    condition(clause);
                if (pick(2) == 0) s += kw(" ORDER BY ") + name(kColumns) + (pick(2) ? kw(" DESC") : "");
                break;
            case 1:
                s = kw("INSERT INTO ") + name(kTables) + " (" + columns() + kw(") VALUES (") + value() +
                    ", " + value() + ", " + (clause ? escape() : value()) + ")";
                break;
            case 2:
                s = kw("UPDATE ") + name(kTables) + kw(" SET ") + name(kColumns) + " = " + name(kColumns) +
                    " - " + number() + ", " + name(kColumns) + " = " + value() + condition(clause);
                break;
            default:
                s = kw("DELETE FROM ") + name(kTables) + condition(clause);
                break;
        }
        s += ";";
        // The optional comment comes after the semicolon and is closed by the line feed below.
        // Without that line feed it would swallow the next statement when statements are joined.
        if (pick(4) == 0) s += cat({" -- ", plainWord(), " ", plainWord()});
        return s + "\n";
    }

    // The remainder gives 0 to n - 1, so n must not be 0. The slight bias of a remainder does not
    // matter for such small ranges.
    size_t pick(size_t n) { return static_cast<size_t>(rng_() % n); }

private:
    static constexpr const char *kColumns[] = {
        "customer_id", "created_at", "account",    "region",   "order_id", "price",      "qty",
        "status",      "descr",      "calc_total", "id",       "c_name",   "city",       "balance",
        "LastChange",  "code",       "category",   "discount", "amount",   "changed_by", "credit_limit",
    };
    static constexpr const char *kTables[] = {"customers", "orders", "order_lines",
                                              "accounts",  "stock",  "cities"};
    // One word contains an apostrophe, which makes literal() double it and plainWord() draw again.
    static constexpr const char *kWords[] = {"north",  "closed", "Pending",  "cancelled", "Batch", "job",
                                             "credit", "active", "Chicago",  "o'clock",   "misc",  "legacy",
                                             "cash",   "card",   "checking", "x-ray",     "CC",    "since"};

    template <size_t N>
    std::string name(const char *const (&names)[N]) {
        return names[pick(N)];
    }
    // Takes the keyword in upper case and lowers only A to Z, leaving blanks and parentheses
    // alone, so a phrase such as ") VALUES (" can be passed whole.
    std::string kw(const char *upperCase) {
        std::string s = upperCase;
        if (!upper_)
            for (char &ch : s) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        return s;
    }
    std::string word() { return kWords[pick(std::size(kWords))]; }
    // A word without an apostrophe, for comments (which quotes still open).
    std::string plainWord() {
        // Draws until a word has no apostrophe. With a single such word in the list, this rarely
        // takes a second try.
        for (;;)
            if (std::string w = word(); w.find('\'') == std::string::npos) return w;
    }
    // The shift of 0 to 13 bits spreads the numbers over many lengths: 99999 stays as it is with a
    // shift of 0 and becomes 12 with a shift of 13.
    std::string number() { return std::to_string(pick(100000) >> pick(14)); }
    std::string alias() { return std::string(1, static_cast<char>('a' + pick(26))); }
    // Joins one or two words, then quotes them. The word o'clock comes out as 'o''clock', so the
    // literal ends only at its own closing quote.
    std::string literal() {
        std::string text = word();
        if (pick(2) == 0) text = cat({text, " ", word()});
        std::string s = "'";
        for (char ch : text) {
            s += ch;
            if (ch == '\'') s += '\'';  // doubled inside the literal
        }
        return s + "'";
    }
    // A quarter of the values are string literals, a quarter are double-quoted names and half are
    // numbers. An apostrophe inside a double-quoted name is left single.
    std::string value() {
        switch (pick(4)) {
            case 0:
                return literal();
            case 1:
                return cat({"\"", word(), " ", word(), "\""});
            default:
                return number();
        }
    }
    std::string columns() {
        std::string s = name(kColumns);
        // Zero to three more names follow the first, so the list is never empty.
        for (size_t n = pick(4); n > 0; --n) s += ", " + name(kColumns);
        return s;
    }
    // The day runs from 10 to 27 and the seconds from 10 to 59, so both always have two digits and
    // need no padding.
    std::string escape() {
        switch (pick(4)) {
            case 0:
                return "{d '2024-03-" + std::to_string(10 + pick(18)) + "'}";
            case 1:
                return "{ts '2024-03-07 10:20:" + std::to_string(10 + pick(50)) + "'}";
            case 2:
                return "{fn ucase(" + name(kColumns) + ")}";
            default:
                return "{fn concat(" + name(kColumns) + ", " + literal() + ")}";
        }
    }
    // Only the first comparison can hold the clause. Up to two AND terms follow, always with plain
    // values.
    std::string condition(bool clause) {
        std::string s =
            kw(" WHERE ") + name(kColumns) + (pick(2) ? " = " : " >= ") + (clause ? escape() : value());
        for (size_t n = pick(3); n > 0; --n) s += kw(" AND ") + name(kColumns) + " <> " + value();
        return s;
    }

    std::mt19937_64 rng_;
    bool upper_ = true;
};

std::string randomSql() {
    SqlDraw draw(20240307);
    std::string s;
    size_t sinceClause = 0;
    for (;;) {
        // The limit is drawn again for each statement, from 3000 to 5999 bytes. With 4500 bytes
        // since the last clause, half the possible draws trigger one. The comparison is strict, so
        // no clause comes at 3000 bytes or fewer.
        const bool clause = sinceClause > 3000 + draw.pick(3000);  // every 3 to 6 KiB
        std::string next = draw.statement(clause);
        if (s.size() + next.size() > kSize) break;
        s += next;
        // A statement with a clause resets the count to zero, and its own length is not counted
        // towards the next gap.
        sinceClause = clause ? 0 : sinceClause + next.size();
    }
    // Pads to exactly kSize, so the sizes and rates of all large statements are directly
    // comparable.
    s.append(kSize - s.size(), ' ');
    return s;
}

std::string sparse() {
    std::string literal;
    // The phrase has 65 bytes, so 31 copies give a literal of 2015 bytes. It contains no quote
    // that would end the literal early.
    while (literal.size() < 2000)
        literal += "Lorem ipsum dolor sit amet, consectetur adipiscing elit; sed do. ";
    std::string blanks = "\n" + std::string(200, ' ') + "\n\t\t\t\t" + std::string(100, ' ');
    // A single unit repeated to the full size: one long literal followed by 306 bytes of blanks,
    // tabs and line feeds, with no brace anywhere.
    return build({"INSERT INTO notes VALUES (7, '" + literal + "');" + blanks});
}

std::string escapeDense() {
    // Braces, quotes, dashes and brackets follow each other within a few bytes, mixed with
    // ordinary words, so long stretches of plain text never occur.
    return build({"{fn f(a)}{d '2024-03-07'} {call p(1)}{oj a LEFT JOIN b ON k}",
                  "--(*vendor(v),product(p) fn g()*)--{escape '\\'} c_data [x] st { ",
                  "{t '10:20:30'}{ts '2024-03-07 10:20:30'} a-b cc'x' \"q\" x*y ", "{fn h(*)} --x "});
}

// The first call builds all four texts, whichever kind it asks for; callers do this before their
// timed loop. The order of the array must match the enum of kinds further down, and kind must be 0
// to 3.
const std::string &statement(int kind) {
    static const std::string kinds[] = {ordinarySql(), randomSql(), sparse(), escapeDense()};
    return kinds[kind];
}

// Statements of exactly size bytes, each with one clause: a drawn statement
// that fits, padded with blanks.
std::vector<std::string> shortStatements(size_t size) {
    // Seeding with the size gives each length its own repeatable set.
    SqlDraw draw(size);
    std::vector<std::string> set;
    while (set.size() < 256) {
        std::string s = draw.statement(true);
        s.pop_back();  // the line feed
        // Accepts a statement at most 24 bytes short of size, which for 60 means 36 to 60 bytes.
        // Adding 24 on the left avoids an unsigned wrap for small sizes. A size that drawn
        // statements never come near would keep this loop running.
        if (s.size() <= size && s.size() + 24 >= size) set.push_back(s + std::string(size - s.size(), ' '));
    }
    return set;
}

// Any size other than 60 selects the 126-byte set, so a new size needs both an entry in the array
// and a change to this choice.
const std::vector<std::string> &shortSet(size_t size) {
    static const std::vector<std::string> sets[] = {shortStatements(60), shortStatements(126)};
    return sets[size == 60 ? 0 : 1];
}

// rewrite: a callable with the arguments and result of sb_zdbcNative.
template <class Rewrite>
void rewriteBench(benchmark::State &state, int kind, Rewrite rewrite) {
    const std::string &text = statement(kind);
    std::vector<char> expected(kSize + 16), out(kSize + 16);
    uint64_t expectedLength = 0, length = 0;
    // The plain walk sets the expected bytes and length before timing, into a buffer as large as
    // the one being measured. If it fails there is nothing to compare with, and the benchmark
    // stops.
    if (zlv::nativeRewritePlain(text.c_str(), expected.data(), expected.size(), &expectedLength) != ST_OK) {
        state.SkipWithError("the statement does not rewrite");
        return;
    }
    for (auto _ : state) {
        if (rewrite(text.c_str(), out.data(), out.size(), &length) != ST_OK) {
            // Leaving the loop by hand is required: SkipWithError marks the run as failed but does
            // not end a range-based loop.
            state.SkipWithError("rewrite failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Compares once after timing, on what the last iteration left in the buffer. The length is
    // tested first, so the bytes are compared only when the lengths agree.
    if (length != expectedLength || std::memcmp(out.data(), expected.data(), expectedLength) != 0)
        state.SkipWithError("wrong output");
    // The rate counts input bytes, as the memcpy peer's does. The length of the output is reported
    // separately in out_bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["out_bytes"] = static_cast<double>(expectedLength);
}

void BM_NativeMemcpy(benchmark::State &state, int kind) {
    const std::string &text = statement(kind);
    std::vector<char> out(kSize + 16);
    for (auto _ : state) {
        // Copies the terminator too, though the reported rate counts only the text.
        std::memcpy(out.data(), text.data(), text.size() + 1);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (std::memcmp(out.data(), text.data(), text.size()) != 0) state.SkipWithError("wrong copy");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_NativeFast(benchmark::State &state, int kind) { rewriteBench(state, kind, sb_zdbcNative); }
void BM_NativePlainWalk(benchmark::State &state, int kind) {
    rewriteBench(state, kind, zlv::nativeRewritePlain);
}

// One call per statement of a short set, in turn; items are statements.
template <class Rewrite>
void shortBench(benchmark::State &state, size_t size, Rewrite rewrite) {
    const std::vector<std::string> &set = shortSet(size);
    std::vector<std::string> expected;
    for (const std::string &s : set) {
        std::vector<char> out(2 * size);
        uint64_t length = 0;
        if (zlv::nativeRewritePlain(s.c_str(), out.data(), out.size(), &length) != ST_OK) {
            state.SkipWithError("a statement does not rewrite");
            return;
        }
        expected.emplace_back(out.data(), length);
    }
    std::vector<char> out(2 * size);
    uint64_t length = 0;
    // checked names the one statement compared in the current round. With 256 statements, round 0
    // compares statement 0 and round 1 statement 1, so 65536 calls cover the whole set while only
    // one call in 256 pays for a comparison.
    size_t i = 0, checked = 0, wrong = 0;
    for (auto _ : state) {
        int32_t status = rewrite(set[i].c_str(), out.data(), out.size(), &length);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        // One statement checked a round through the set, a different one
        // each round.
        if (i == checked)
            wrong += status != ST_OK || length != expected[i].size() ||
                     std::memcmp(out.data(), expected[i].data(), length) != 0;
        if (++i == set.size()) {
            i = 0;
            checked = (checked + 1) % set.size();
        }
    }
    if (wrong != 0) state.SkipWithError("wrong output");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_NativeShortFast(benchmark::State &state, size_t size) { shortBench(state, size, sb_zdbcNative); }

void BM_NativeShortStrlenMemcpy(benchmark::State &state, size_t size) {
    const std::vector<std::string> &set = shortSet(size);
    std::vector<char> out(2 * size);
    size_t i = 0;
    for (auto _ : state) {
        const char *text = set[i].c_str();
        // Hides the pointer from the compiler, so strlen has to run each time instead of being
        // worked out in advance.
        benchmark::DoNotOptimize(text);
        std::memcpy(out.data(), text, std::strlen(text) + 1);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        i = (i + 1) % set.size();
    }
    // i already points to the next statement, so the last one copied is one step back. Adding the
    // set's size first keeps the subtraction from wrapping: i = 0 gives 255.
    if (std::strcmp(out.data(), set[(i + set.size() - 1) % set.size()].c_str()) != 0)
        state.SkipWithError("wrong copy");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// The empty statement, the fixed cost of a call, beside strlen + memcpy of it.
void BM_NativeEmpty(benchmark::State &state) {
    char expected[8] = {}, out[8] = {};
    uint64_t expectedLength = 0, length = 0;
    if (zlv::nativeRewritePlain("", expected, sizeof expected, &expectedLength) != ST_OK) {
        state.SkipWithError("the empty statement does not rewrite");
        return;
    }
    int32_t status = ST_OK;
    for (auto _ : state) {
        const char *text = "";
        benchmark::DoNotOptimize(text);
        // Combining with OR keeps the bits of a failure even when later calls succeed, so one test
        // after the loop is enough.
        status |= sb_zdbcNative(text, out, sizeof out, &length);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    if (status != ST_OK || length != expectedLength || std::memcmp(out, expected, expectedLength) != 0)
        state.SkipWithError("wrong output");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_NativeEmptyStrlenMemcpy(benchmark::State &state) {
    // Starts with a non-zero byte, so finding 0 afterwards shows that the terminator, the only
    // byte copied, arrived.
    char out[8] = {1};
    for (auto _ : state) {
        const char *text = "";
        benchmark::DoNotOptimize(text);
        std::memcpy(out, text, std::strlen(text) + 1);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    if (out[0] != 0) state.SkipWithError("wrong copy");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// The same statements through each level's walk.
void BM_NativeLevel(benchmark::State &state, int kind, zlv::CpuLevel level) {
    // Binds the level by value and leaves a callable with the four arguments that rewriteBench
    // passes.
    rewriteBench(state, kind, [level](const char *text, char *buffer, uint64_t size, uint64_t *length) {
        return zlv::nativeRewriteWith(level, text, buffer, size, length);
    });
}

void BM_NativeShortLevel(benchmark::State &state, size_t size, zlv::CpuLevel level) {
    shortBench(state, size, [level](const char *text, char *buffer, uint64_t bytes, uint64_t *length) {
        return zlv::nativeRewriteWith(level, text, buffer, bytes, length);
    });
}

// These values index the array in statement() and the kind names used at registration below; all
// three must keep the same order.
enum { kOrdinary, kRandom, kSparse, kDense };
BENCHMARK_CAPTURE(BM_NativeMemcpy, ordinary, kOrdinary)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NativeFast, ordinary, kOrdinary)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NativePlainWalk, ordinary, kOrdinary)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NativeMemcpy, random, kRandom)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NativeFast, random, kRandom)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NativePlainWalk, random, kRandom)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NativeMemcpy, sparse, kSparse)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NativeFast, sparse, kSparse)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NativePlainWalk, sparse, kSparse)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NativeMemcpy, dense, kDense)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NativeFast, dense, kDense)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NativePlainWalk, dense, kDense)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NativeEmptyStrlenMemcpy);
BENCHMARK(BM_NativeEmpty);
BENCHMARK_CAPTURE(BM_NativeShortStrlenMemcpy, 60, 60);
BENCHMARK_CAPTURE(BM_NativeShortFast, 60, 60);
BENCHMARK_CAPTURE(BM_NativeShortStrlenMemcpy, 126, 126);
BENCHMARK_CAPTURE(BM_NativeShortFast, 126, 126);

// The initialiser runs before main, so these benchmarks are known when the run starts. Its value
// is unused; the registrations are its purpose. Only numbers are stored with them, so no statement
// is built until a benchmark runs.
const int kLevelsRegistered = [] {
    // Indexed by the numeric value of the CPU level, so a level above the fourth would need a name
    // here.
    static const char *const kLevelNames[] = {"scalar", "sse2", "avx2", "avx512"};
    static const char *const kKindNames[] = {"ordinary", "random", "sparse", "dense"};
    // Includes the machine's own level and those below it, never one above. A machine at level 2
    // gets three levels of four large and two short benchmarks, 18 in all, with names such as
    // BM_NativeLevel/ordinary/avx2.
    for (int level = 0; level <= static_cast<int>(zlv::cpuLevel()); ++level) {
        const std::string suffix = std::string("/") + kLevelNames[level];
        for (int kind = 0; kind < 4; ++kind)
            benchmark::RegisterBenchmark(("BM_NativeLevel/" + std::string(kKindNames[kind]) + suffix).c_str(),
                                         BM_NativeLevel, kind, static_cast<zlv::CpuLevel>(level))
                ->Unit(benchmark::kMicrosecond);
        for (size_t size : {size_t{60}, size_t{126}})
            benchmark::RegisterBenchmark(("BM_NativeShortLevel/" + std::to_string(size) + suffix).c_str(),
                                         BM_NativeShortLevel, size, static_cast<zlv::CpuLevel>(level));
    }
    return 0;
}();

}  // namespace
