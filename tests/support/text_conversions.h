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

#include "api/front_ends.h"
#include "core/text_pieces.h"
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

// ---- How far a read across widths looks for its terminator ---------------------

// A call of a read across widths, in characters: its status, the
// characters that remained (terminator included) and the offset it handed
// back (ST_NO_DATA hands back nothing).
struct LookAheadStep {
    int32_t status;
    uint64_t remaining;
    uint32_t offset;
};

// A text of chars letters and its terminator, in a block of exactly those
// units, under a record that claims length characters (terminator
// included), read from offset into a destination of room units of the
// target (0: length queries; 1: a unit alone; else pieces of room - 1
// characters and a terminator), one step a call, each call handed the
// offset the last one gave.
struct LookAheadCase {
    const char *name;
    size_t chars;
    uint64_t length;
    uint32_t room;
    uint32_t offset;
    std::vector<LookAheadStep> steps;
};

// The case's text: letters, one unit a character.
inline std::u16string lookAheadText(size_t chars) {
    std::u16string text;
    for (size_t i = 0; i < chars; ++i) text += static_cast<char16_t>(u'a' + i % 26);
    return text;
}

// Runs each case on narrow text read as wide text, or on wide text read as
// narrow text, the text in a block of exactly its units in ordinary memory
// and right against an unreadable page on either side. Each call goes
// through sb_zdbcConvert and the general way, and the first through
// sb_zsqlConvert too; each must leave the piece's characters and a
// terminator in a destination of exactly the room's size and nothing else.
template <size_t N>
void expectLookAheadTable(const LookAheadCase (&cases)[N], bool wideSource) {
    const uint32_t srcUnit = wideSource ? 2 : 1, dstUnit = wideSource ? 1 : 2;
    const int32_t source = wideSource ? TYPE_LONGWVARCHAR : TYPE_LONGVARCHAR;
    const int32_t target = wideSource ? TYPE_CHAR : TYPE_WCHAR;
    auto inTarget = [&](const std::u16string &units) {
        return wideSource ? std::string(units.begin(), units.end())
                          : testutil::wideBytes(std::string(units.begin(), units.end()));
    };
    for (const LookAheadCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string text = lookAheadText(c.chars);
        const std::string image =
            wideSource ? testutil::wideTextBytes(text) : std::string(text.begin(), text.end()) + '\0';
        const uint64_t claimed = uint64_t{srcUnit} * c.length;
        const uint32_t length = claimed > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(claimed);
        const uint32_t room = dstUnit * c.room;
        auto check = [&](const void *bytes) {
            const ValueRecord src = testutil::pointerRecord(source, bytes, length);
            int32_t offset = static_cast<int32_t>(srcUnit * c.offset);
            for (size_t i = 0; i < c.steps.size(); ++i) {
                const LookAheadStep &step = c.steps[i];
                SCOPED_TRACE("call " + std::to_string(i) + " at " + std::to_string(offset));
                Call want{step.status, std::string(room, static_cast<char>(kFill)), kNoLength, -1};
                if (step.status == ST_OK || step.status == ST_TRUNCATED) {
                    const uint32_t from = static_cast<uint32_t>(offset) / srcUnit;
                    const uint64_t remaining = uint64_t{dstUnit} * step.remaining;
                    want.outLen = remaining > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(remaining);
                    want.offset = static_cast<int32_t>(srcUnit * step.offset);
                    if (room != 0) {
                        // (A unit alone may be the terminator.)
                        std::string piece = inTarget((text + u'\0').substr(from, step.offset - from));
                        if (c.room > 1) piece += std::string(dstUnit, '\0');
                        want.bytes.replace(0, piece.size(), piece);
                    }
                }
                EXPECT_EQ(convertInto(src, target, room, room, offset), want);
                testutil::GuardedBuffer buffer(room, kFill);
                uint32_t general = kNoLength;
                int32_t generalOffset = offset;
                int32_t status = zlv::zdbcConvertGeneral(&src, target, room ? buffer.data() : nullptr, room,
                                                         &general, &generalOffset, DATEFMT_YMD, '-', nullptr);
                EXPECT_TRUE(buffer.guardIntact());
                EXPECT_EQ((Call{status, buffer.bytes(room), general, want.offset < 0 ? -1 : generalOffset}),
                          want)
                    << "the general way";
                if (offset == 0) {
                    EXPECT_EQ(firstPieceInRecord(src, target, room), asFirstPieceInRecord(want));
                }
                if (want.offset >= 0) offset = want.offset;
            }
        };
        std::unique_ptr<char[]> block(new char[image.size()]);
        std::memcpy(block.get(), image.data(), image.size());
        check(block.get());
        if (!testutil::pageEdgesAvailable()) continue;
        for (testutil::PageEdge edge :
             {testutil::PageEdge::kAfterUnreadablePage, testutil::PageEdge::kBeforeUnreadablePage}) {
            SCOPED_TRACE(std::string("text ") + testutil::pageEdgeName(edge));
            testutil::PageEdgeBytes placed(image.data(), image.size(), edge);
            ASSERT_TRUE(placed.ok()) << placed.whyNot();
            check(placed.data());
        }
    }
}

// The rows of every branch of the look-ahead, in characters, for pieces of
// kRoom characters (fewer than the look-ahead, so that its terminator is
// looked for beyond the next piece too). Window: a call's piece and the
// look-ahead behind it.
inline constexpr uint32_t kRoom = 100;
inline constexpr uint32_t kPieces = kRoom + 1;  // the room of pieces of kRoom characters
inline constexpr uint64_t kK = zlv::kLookAhead;
inline constexpr uint64_t kFar = 100000;  // a record's length far past its text

inline const LookAheadCase kLookAheadCases[] = {
    // The common case: the record's length is right. Where the terminator
    // lies beyond the window, the record's count is exact too.
    {"the length right, the terminator beyond the window",
     3 * kRoom + kK,
     3 * kRoom + kK + 1,
     kPieces,
     0,
     {{ST_TRUNCATED, 3 * kRoom + kK + 1, kRoom},
      {ST_TRUNCATED, 2 * kRoom + kK + 1, 2 * kRoom},
      {ST_TRUNCATED, kRoom + kK + 1, 3 * kRoom},
      {ST_TRUNCATED, kK + 1, 4 * kRoom}}},
    {"the length right, a length query", kK + 10, kK + 11, 0, 0, {{ST_TRUNCATED, kK + 11, 0}}},
    // A record that claims far more: a zero within the window is exact, one
    // just outside leaves the record's count until the window reaches it.
    {"a zero at the window's last unit",
     kRoom + kK - 1,
     kFar,
     kPieces,
     0,
     {{ST_TRUNCATED, kRoom + kK, kRoom}}},
    {"a record ending at the window's last unit, no zero there",
     2 * kRoom + kK,
     kRoom + kK,
     kPieces,
     0,
     {{ST_TRUNCATED, 2 * kRoom + kK + 1, kRoom}}},
    {"a record ending just outside the window",
     2 * kRoom + kK,
     kRoom + kK + 1,
     kPieces,
     0,
     {{ST_TRUNCATED, kRoom + kK + 1, kRoom}}},
    {"a zero just outside the window",
     kRoom + kK,
     kFar,
     kPieces,
     0,
     {{ST_TRUNCATED, kFar, kRoom}, {ST_TRUNCATED, kK + 1, 2 * kRoom}}},
    {"a length query, a zero at the look-ahead's last unit", kK - 1, kFar, 0, 0, {{ST_TRUNCATED, kK, 0}}},
    {"a length query, a zero just outside the look-ahead", kK, kFar, 0, 0, {{ST_TRUNCATED, kFar, 0}}},
    {"the record far past its terminator, then within reach of it",
     2 * kRoom + kK + kRoom / 2,
     kFar,
     kPieces,
     0,
     {{ST_TRUNCATED, kFar, kRoom},
      {ST_TRUNCATED, kFar - kRoom, 2 * kRoom},
      {ST_TRUNCATED, kK + kRoom / 2 + 1, 3 * kRoom},
      {ST_TRUNCATED, kK - kRoom / 2 + 1, 4 * kRoom}}},
    // A record whose length ends within the window without a zero has
    // proven short: the search goes on to the terminator, also from an
    // offset past the length.
    {"a record proven short",
     1000,
     10,
     5,
     0,
     {{ST_TRUNCATED, 1001, 4}, {ST_TRUNCATED, 997, 8}, {ST_TRUNCATED, 993, 12}, {ST_TRUNCATED, 989, 16}}},
    {"a length query on a record proven short", 1000, 10, 0, 0, {{ST_TRUNCATED, 1001, 0}}},
    {"a record proven short, the text whole", 50, 10, kPieces, 0, {{ST_OK, 51, 50}, {ST_NO_DATA, 0, 0}}},
    // An offset at or past the record's length: read on where the text runs
    // on, and over where a zero lies before it (nothing behind it read).
    {"an offset past the length, before the terminator",
     50,
     10,
     kPieces,
     20,
     {{ST_OK, 31, 50}, {ST_NO_DATA, 0, 0}}},
    {"an offset past the length, on the terminator", 3, 2, kPieces, 3, {{ST_NO_DATA, 0, 0}}},
    {"an offset past the length, behind the terminator", 3, 2, kPieces, 4, {{ST_NO_DATA, 0, 0}}},
    {"an offset far past the length and the terminator", 3, 2, kPieces, 5000, {{ST_NO_DATA, 0, 0}}},
    {"a length query past the length and the terminator", 3, 2, 0, 10, {{ST_NO_DATA, 0, 0}}},
    {"a unit alone past the length and the terminator", 3, 2, 1, 10, {{ST_NO_DATA, 0, 0}}},
    {"units alone past the length, before the terminator",
     3,
     1,
     1,
     1,
     {{ST_OK, 2, 2}, {ST_OK, 2, 3}, {ST_OK, 2, 4}, {ST_NO_DATA, 0, 0}}},
};

}  // namespace texttest
