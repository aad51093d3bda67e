// SPDX-License-Identifier: MIT
// The escape-clause rewriter on three 1 MiB statements (ordinary SQL with a
// clause every few KiB, a sparse one of long literals and white space, and
// one dense with clauses), beside memcpy of the same bytes and beside the
// plain walk that tries the table's rows byte by byte. Every run checks its
// output against the plain walk's.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "native/native.h"

namespace {

constexpr size_t kSize = 1 << 20;

// Appends units in turn while they fit, then pads with blanks to kSize
// bytes; each unit ends in ordinary text, so the padding stays ordinary.
std::string build(const std::vector<std::string> &units) {
    std::string s;
    for (size_t i = 0;; i = (i + 1) % units.size()) {
        if (s.size() + units[i].size() > kSize) break;
        s += units[i];
    }
    s.append(kSize - s.size(), ' ');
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

std::string sparse() {
    std::string literal;
    while (literal.size() < 2000)
        literal += "Lorem ipsum dolor sit amet, consectetur adipiscing elit; sed do. ";
    std::string blanks = "\n" + std::string(200, ' ') + "\n\t\t\t\t" + std::string(100, ' ');
    return build({"INSERT INTO notes VALUES (7, '" + literal + "');" + blanks});
}

std::string escapeDense() {
    return build({"{fn f(a)}{d '2024-03-07'} {call p(1)}{oj a LEFT JOIN b ON k}",
                  "--(*vendor(v),product(p) fn g()*)--{escape '\\'} c_data [x] st { ",
                  "{t '10:20:30'}{ts '2024-03-07 10:20:30'} a-b cc'x' \"q\" x*y ", "{fn h(*)} --x "});
}

const std::string &statement(int kind) {
    static const std::string kinds[] = {ordinarySql(), sparse(), escapeDense()};
    return kinds[kind];
}

using Rewrite = int32_t (*)(const char *, char *, uint64_t, uint64_t *);

void rewriteBench(benchmark::State &state, int kind, Rewrite rewrite) {
    const std::string &text = statement(kind);
    std::vector<char> expected(kSize + 16), out(kSize + 16);
    uint64_t expectedLength = 0, length = 0;
    if (zlv::nativeRewritePlain(text.c_str(), expected.data(), expected.size(), &expectedLength) != ST_OK) {
        state.SkipWithError("the statement does not rewrite");
        return;
    }
    for (auto _ : state) {
        if (rewrite(text.c_str(), out.data(), out.size(), &length) != ST_OK) {
            state.SkipWithError("rewrite failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (length != expectedLength || std::memcmp(out.data(), expected.data(), expectedLength) != 0)
        state.SkipWithError("wrong output");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["out_bytes"] = static_cast<double>(expectedLength);
}

void BM_NativeMemcpy(benchmark::State &state, int kind) {
    const std::string &text = statement(kind);
    std::vector<char> out(kSize + 16);
    for (auto _ : state) {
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

enum { kOrdinary, kSparse, kDense };
BENCHMARK_CAPTURE(BM_NativeMemcpy, ordinary, kOrdinary)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NativeFast, ordinary, kOrdinary)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NativePlainWalk, ordinary, kOrdinary)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NativeMemcpy, sparse, kSparse)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NativeFast, sparse, kSparse)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NativePlainWalk, sparse, kSparse)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NativeMemcpy, dense, kDense)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NativeFast, dense, kDense)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NativePlainWalk, dense, kDense)->Unit(benchmark::kMicrosecond);

}  // namespace
