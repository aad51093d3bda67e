// SPDX-License-Identifier: MIT
// The fast walk of the rewriter (a row looked up per state and byte, runs
// moved in bulk) against the plain walk that tries the rows one by one, on
// many generated statements and buffer sizes: same status, same bytes in
// the whole buffer, same length, guards intact.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "native/native.h"
#include "support/buffers.h"

using testutil::GuardedBuffer;

namespace {

struct Result {
    int32_t status;
    std::string buffer;
    uint64_t length;
    bool guardIntact;
};

Result run(int32_t (*rewrite)(const char *, char *, uint64_t, uint64_t *), const std::string &statement,
           uint64_t size) {
    GuardedBuffer buffer(size);
    uint64_t length = 0xDEADBEEF;
    int32_t status = rewrite(statement.c_str(), buffer.chars(), size, &length);
    return {status, buffer.bytes(size), length, buffer.guardIntact()};
}

// Pieces that drive the table through its states, mixed with stretches of
// plain bytes long enough to span several sixteen-byte blocks.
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

TEST(NativeFastPath, SameAsThePlainWalk) {
    std::mt19937_64 rng(20240307);
    int failures = 0;
    for (int i = 0; i < 20000 && failures < 5; ++i) {
        std::string text = statement(rng);
        const uint64_t roomy = text.size() + 8;
        Result whole = run(zlv::nativeRewritePlain, text, roomy);
        // Room to spare, exactly the reported length, one byte short, and a
        // size anywhere up to the output's length.
        std::vector<uint64_t> sizes = {roomy, rng() % (text.size() + 3) + 1};
        if (whole.status == ST_OK)
            sizes.insert(sizes.end(), {whole.length, whole.length > 1 ? whole.length - 1 : 1});
        for (uint64_t size : sizes) {
            Result plain = run(zlv::nativeRewritePlain, text, size);
            Result fast = run(sb_zdbcNative, text, size);
            bool same = fast.status == plain.status && fast.buffer == plain.buffer &&
                        fast.length == plain.length && fast.guardIntact && plain.guardIntact;
            EXPECT_TRUE(same) << "statement \"" << text << "\" size " << size << ": status " << fast.status
                              << " vs " << plain.status << ", length " << fast.length << " vs "
                              << plain.length;
            failures += same ? 0 : 1;
        }
    }
}

// Long statements, so that runs cross many blocks and the buffer's end falls
// inside a run.
TEST(NativeFastPath, LongStatementsCutAnywhere) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 200; ++i) {
        std::string text;
        while (text.size() < 4000)
            text += rng() % 3 == 0 ? kPieces[rng() % kPieces.size()] : plainStretch(rng);
        for (uint64_t size : {uint64_t{8192}, rng() % 4100 + 1, rng() % 64 + 1}) {
            Result plain = run(zlv::nativeRewritePlain, text, size);
            Result fast = run(sb_zdbcNative, text, size);
            ASSERT_EQ(fast.status, plain.status) << "size " << size << " statement " << text;
            ASSERT_EQ(fast.buffer, plain.buffer) << "size " << size << " statement " << text;
            ASSERT_EQ(fast.length, plain.length);
            ASSERT_TRUE(fast.guardIntact);
        }
    }
}

}  // namespace
