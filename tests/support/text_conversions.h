// SPDX-License-Identifier: MIT
// Helpers of the text conversion tests: one conversion call into a guarded
// destination, and whole piecewise reads, each reported as plain results
// that tests compare with tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/buffers.h"
#include "support/guard_pages.h"

namespace texttest {

// What one call produced: its status, the bytes it left at the destination
// (all of them, written or not), and outLen and offset as handed back (0xDEAD
// and -1 when the call handed nothing back).
struct Call {
    int32_t status;
    std::string bytes;
    uint32_t outLen;
    int32_t offset;

    bool operator==(const Call &) const = default;
};

inline std::string hexBytes(const std::string &bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline void PrintTo(const Call &call, std::ostream *os) {
    *os << "{status " << call.status << ", bytes [" << hexBytes(call.bytes) << "], outLen " << call.outLen
        << ", offset " << call.offset << "}";
}

inline constexpr uint32_t kNoLength = 0xDEAD;
inline constexpr unsigned char kFill = 0xEE;

// One sb_zdbcConvert call into a destination of exactly room bytes (filled
// with kFill, guard bytes behind it), given dstCap cap and the offset.
inline Call convertInto(const ValueRecord &src, int32_t target, uint32_t room, uint32_t cap,
                        int32_t offset = 0) {
    testutil::GuardedBuffer buffer(room, kFill);
    uint32_t length = kNoLength;
    int32_t status = sb_zdbcConvert(&src, target, room == 0 ? nullptr : buffer.data(), cap, &length, &offset,
                                    DATEFMT_YMD, '-', nullptr);
    EXPECT_TRUE(buffer.guardIntact()) << "wrote past " << room << " bytes";
    if (status != ST_OK && status != ST_TRUNCATED) offset = -1;
    return {status, buffer.bytes(room), length, offset};
}

// A conversion to a fixed-size target with dstCap cap, into the 16 bytes a
// record's data holds. Checks that nothing lies beyond outLen on success and
// that nothing at all was stored on a failure; the result keeps only the
// bytes up to outLen.
inline Call convertFixed(const ValueRecord &src, int32_t target, uint32_t cap) {
    Call call = convertInto(src, target, 16, cap);
    bool success = call.status == ST_OK || call.status == ST_TRUNCATED;
    size_t kept = success && call.outLen <= 16 ? call.outLen : 0;
    EXPECT_EQ(call.bytes.substr(kept), std::string(16 - kept, static_cast<char>(kFill)))
        << "status " << call.status << ": bytes stored beyond what was reported";
    call.bytes.resize(kept);
    return call;
}

// Reads a value piece by piece with dstCap cap into exactly room bytes,
// passing back each offset, until a call does not succeed or maxCalls calls
// were made.
inline std::vector<Call> readPieces(const ValueRecord &src, int32_t target, uint32_t cap, uint32_t room,
                                    size_t maxCalls = 64) {
    std::vector<Call> calls;
    int32_t offset = 0;
    while (calls.size() < maxCalls) {
        Call call = convertInto(src, target, room, cap, offset);
        calls.push_back(call);
        if (call.status != ST_OK && call.status != ST_TRUNCATED) break;
        offset = call.offset;
    }
    return calls;
}

// Reads a long text value whole through buffers of 1000 characters (Unit:
// char or char16_t), appending each piece; *status and *offset receive the
// last call's status and the offset it handed back.
template <typename Unit>
std::basic_string<Unit> readWhole(const ValueRecord &src, int32_t target, int32_t *status, int32_t *offset) {
    std::basic_string<Unit> out;
    Unit buffer[1000];
    uint32_t length = 0;
    *offset = 0;
    do {
        *status =
            sb_zdbcConvert(&src, target, buffer, sizeof buffer, &length, offset, DATEFMT_YMD, '-', nullptr);
        if (*status == ST_OK || *status == ST_TRUNCATED) out += buffer;
    } while (*status == ST_TRUNCATED);
    return out;
}

inline std::string bytes(const char *text, size_t n) { return std::string(text, n); }
// The first n characters of text (zeros past its end) as wide units lie in
// memory.
inline std::string W(const char *text, size_t n) { return testutil::wideBytes(std::string(text, n)); }

// A piecewise read and the calls it must give.
struct PieceCase {
    const char *name;
    std::string text;  // the source's bytes, terminator included
    uint32_t srcLen;   // the length the record claims; 0: the text's own size
    uint32_t cap;      // dstCap, and the size of the destination
    std::vector<Call> calls;
};

// The first piece through sb_zsqlConvert, which always reads from the
// start: its status, the bytes at a guarded destination of exactly cap
// bytes, and the destination record's length (kNoLength, offset -1 and the
// record untouched on a failure; offset 0 otherwise, as it keeps none).
inline Call firstPieceInRecord(const ValueRecord &src, int32_t target, uint32_t cap) {
    testutil::GuardedBuffer buffer(cap, kFill);
    ValueRecord dst{};
    dst.length = kNoLength;
    testutil::storePointer(dst, cap == 0 ? nullptr : buffer.data());
    int32_t status = sb_zsqlConvert(&dst, &src, target, cap, DATEFMT_YMD, '-', nullptr);
    EXPECT_TRUE(buffer.guardIntact()) << "wrote past " << cap << " bytes";
    bool success = status == ST_OK || status == ST_TRUNCATED;
    if (success) {
        EXPECT_EQ(dst.type, target);
        EXPECT_EQ(dst.truncated, status == ST_TRUNCATED ? 1 : 0);
    } else {
        EXPECT_EQ(dst.length, kNoLength) << "a failure completed the record";
    }
    return {status, buffer.bytes(cap), dst.length, success ? 0 : -1};
}

// The calls of a read as sb_zsqlConvert gives the first of them: the same
// status, bytes and length, and no offset.
inline Call asFirstPieceInRecord(Call call) {
    if (call.offset >= 0) call.offset = 0;
    return call;
}

// Runs each case on its text as narrow text, or widened (one unit a byte,
// the claimed length counting two bytes a character; a claim of 2 GiB or
// more, which has no doubled 32-bit form, claims the most a length holds),
// piece by piece through sb_zdbcConvert and for the first piece through
// sb_zsqlConvert. The text lies in ordinary memory and, where pages can be
// protected, against an unreadable page on either side, so that a read past
// its bytes faults in every build.
template <size_t N>
void expectPieceTable(const PieceCase (&cases)[N], int32_t target, bool wideSource) {
    for (const PieceCase &c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t length = c.srcLen ? c.srcLen : static_cast<uint32_t>(c.text.size());
        uint32_t wideLength = length > UINT32_MAX / 2 ? UINT32_MAX : 2 * length;
        std::u16string wide = testutil::widen(c.text);
        auto check = [&](const void *bytes) {
            ValueRecord src = wideSource ? testutil::pointerRecord(TYPE_WVARCHAR, bytes, wideLength)
                                         : testutil::pointerRecord(TYPE_VARCHAR, bytes, length);
            EXPECT_EQ(readPieces(src, target, c.cap, c.cap, c.calls.size()), c.calls);
            EXPECT_EQ(firstPieceInRecord(src, target, c.cap), asFirstPieceInRecord(c.calls.at(0)));
        };
        const void *bytes = wideSource ? static_cast<const void *>(wide.data()) : c.text.data();
        size_t size = wideSource ? 2 * wide.size() : c.text.size();
        check(bytes);
        if (!testutil::pageEdgesAvailable()) continue;
        for (testutil::PageEdge edge :
             {testutil::PageEdge::kAfterUnreadablePage, testutil::PageEdge::kBeforeUnreadablePage}) {
            SCOPED_TRACE(std::string("text ") + testutil::pageEdgeName(edge));
            testutil::PageEdgeBytes placed(bytes, size, edge);
            ASSERT_TRUE(placed.ok()) << placed.whyNot();
            check(placed.data());
        }
    }
}

}  // namespace texttest
