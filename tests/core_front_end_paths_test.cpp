// SPDX-License-Identifier: MIT
// The front ends run their commonest conversions (raw copies of 1 to 8
// bytes, numbers to narrow text, text to text of either width) without the
// handler; everything else goes through a context and the handler, as
// zsqlConvertGeneral and zdbcConvertGeneral do for every call. Here both
// ways take the same generated calls for every pair of type codes that has
// a path of its own: values of every digit count and the extremes, special
// floating values, texts with zeros inside and at the end, record lengths
// around the width and past the record, every room from 0 to beyond the
// text, missing buffers and texts, offsets below, at, inside and past the
// text, results asked for or not, any date fields. They must give the same
// status and the same bytes everywhere a call can write: the destination
// with the guard behind it, the destination record, the length and the
// offset handed back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "api/front_ends.h"
#include "core/tables.h"
#include "support/buffers.h"

namespace {

using zlv::Path;

// One call, as the bytes both ways start from.
struct Scenario {
    int32_t sourceType;
    int32_t targetType;
    uint32_t length;           // the source record's length
    unsigned char value[16];   // a fixed-size source's data bytes
    std::string text;          // a text source's bytes (its block holds exactly these)
    bool textPointer;          // the text source has its pointer
    uint32_t cap;              // dstCap
    bool dstPointer;           // the destination buffer is given
    unsigned char recordFill;  // the destination record's bytes before the call
    bool withLength;           // sb_zdbcConvert: lengthOut given
    bool withOffset;           // sb_zdbcConvert: offsetInOut given
    int32_t offsetIn;
    int32_t dateFormat;
    char dateSep;
};

// What a call left behind.
struct Result {
    int32_t status;
    std::string dst;     // the destination buffer and its guard
    std::string record;  // sb_zsqlConvert: the destination record's bytes
    uint32_t length;     // sb_zdbcConvert: *lengthOut
    int32_t offset;      // sb_zdbcConvert: *offsetInOut

    bool operator==(const Result &) const = default;
};

std::string hex(const std::string &bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
    return out;
}

void PrintTo(const Result &r, std::ostream *os) {
    *os << "status " << r.status << ", length " << r.length << ", offset " << r.offset << "\n  dst "
        << hex(r.dst) << "\n  record " << hex(r.record);
}

std::string describe(const Scenario &s) {
    return "types " + std::to_string(s.sourceType) + " to " + std::to_string(s.targetType) + ", length " +
           std::to_string(s.length) + ", text of " + std::to_string(s.text.size()) +
           (s.textPointer ? "" : " (no pointer)") + ", cap " + std::to_string(s.cap) +
           (s.dstPointer ? "" : " (no buffer)") + ", offset " +
           (s.withOffset ? std::to_string(s.offsetIn) : std::string("none"));
}

bool isText(int32_t type) { return zlv::typeTable[type].storage == zlv::Storage::kBehindPointer; }

ValueRecord sourceRecord(const Scenario &s, const std::unique_ptr<char[]> &block) {
    ValueRecord record{};
    record.type = s.sourceType;
    record.length = s.length;
    if (isText(s.sourceType))
        testutil::storePointer(record, s.textPointer ? block.get() : nullptr);
    else
        std::memcpy(record.data, s.value, sizeof s.value);
    return record;
}

// Text read as text of the other width: its terminator ends it, wherever
// the record's length says it ends.
bool acrossWidths(int32_t source, int32_t target) {
    const int32_t from = zlv::typeTable[source].convClass, to = zlv::typeTable[target].convClass;
    return (from == zlv::CLASS_CHAR && to == zlv::CLASS_WCHAR) ||
           (from == zlv::CLASS_WCHAR && to == zlv::CLASS_CHAR);
}

// The source text in a block of exactly its size and a terminator (a zero
// unit, which text read across widths goes to), so that the sanitizers
// catch a read past it.
std::unique_ptr<char[]> textBlock(const Scenario &s) {
    std::unique_ptr<char[]> block(new char[s.text.size() + 3]);
    std::memcpy(block.get(), s.text.data(), s.text.size());
    std::memset(block.get() + s.text.size(), 0, 3);
    return block;
}

Result runZsql(const Scenario &s, bool general) {
    std::unique_ptr<char[]> text = textBlock(s);
    ValueRecord src = sourceRecord(s, text);
    testutil::GuardedBuffer buffer(s.cap);
    ValueRecord dst;
    std::memset(&dst, s.recordFill, sizeof dst);
    if (isText(s.targetType)) testutil::storePointer(dst, s.dstPointer ? buffer.data() : nullptr);
    Result r{};
    r.status = general ? zlv::zsqlConvertGeneral(&dst, &src, s.targetType, s.cap, s.dateFormat, s.dateSep, &r)
                       : sb_zsqlConvert(&dst, &src, s.targetType, s.cap, s.dateFormat, s.dateSep, &r);
    r.dst = buffer.bytes(s.cap + testutil::GuardedBuffer::kGuard);
    // The record's pointer to this run's buffer, where the call left it, as
    // a mark: the two runs' buffers lie at different addresses.
    if (isText(s.targetType) && s.dstPointer) {
        void *left;
        std::memcpy(&left, dst.data, sizeof left);
        if (left == buffer.data()) testutil::storePointer(dst, reinterpret_cast<const void *>(uintptr_t{1}));
    }
    r.record.assign(reinterpret_cast<const char *>(&dst), sizeof dst);
    return r;
}

Result runZdbc(const Scenario &s, bool general) {
    std::unique_ptr<char[]> text = textBlock(s);
    ValueRecord src = sourceRecord(s, text);
    testutil::GuardedBuffer buffer(s.cap);
    void *dst = s.dstPointer ? buffer.data() : nullptr;
    Result r{};
    r.length = 0xDEADBEEF;
    r.offset = s.offsetIn;
    uint32_t *lengthOut = s.withLength ? &r.length : nullptr;
    int32_t *offsetInOut = s.withOffset ? &r.offset : nullptr;
    r.status = general ? zlv::zdbcConvertGeneral(&src, s.targetType, dst, s.cap, lengthOut, offsetInOut,
                                                 s.dateFormat, s.dateSep, &r)
                       : sb_zdbcConvert(&src, s.targetType, dst, s.cap, lengthOut, offsetInOut, s.dateFormat,
                                        s.dateSep, &r);
    r.dst = buffer.bytes(s.cap + testutil::GuardedBuffer::kGuard);
    return r;
}

// ---- Generated calls --------------------------------------------------------------

class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    Scenario next(int32_t source, int32_t target) {
        Scenario s{};
        s.sourceType = source;
        s.targetType = target;
        uint32_t width = zlv::typeTable[source].fixedLength;
        if (isText(source)) {
            s.text = text();
            s.textPointer = pick(12) != 0;
            switch (pick(8)) {
                case 0:
                    s.length = 0;  // the type's fixed length: 0, or 16 for a long text
                    break;
                case 1:
                    s.length = static_cast<uint32_t>(pick(static_cast<uint32_t>(s.text.size()) + 1));
                    break;
                default:
                    s.length = static_cast<uint32_t>(s.text.size());
            }
            // A length of 0 (from any of them) reads the fixed length: the
            // block must hold it.
            if (s.length == 0 && width > s.text.size()) s.text.resize(width, 'q');
        } else {
            fillValue(s.value, source);
            uint32_t lengths[] = {0, 0, 0, width, width, 1, 2, 3, 4, 8, 16, 17, 24, 0xFFFFFFFF};
            s.length = lengths[pick(sizeof lengths / sizeof lengths[0])];
        }
        uint32_t textRoom = static_cast<uint32_t>(s.text.size()) + 3;
        switch (pick(4)) {
            case 0:
                s.cap = pick(4);
                break;
            case 1:
                s.cap = pick(26);
                break;
            case 2:
                s.cap = pick(textRoom + 1);
                break;
            default:
                s.cap = 20 + pick(30);
        }
        s.dstPointer = pick(10) != 0;
        s.recordFill = static_cast<unsigned char>(rng_());
        s.withLength = pick(4) != 0;
        s.withOffset = pick(4) != 0;
        int32_t offsets[] = {0,
                             0,
                             -5,
                             INT32_MIN,
                             static_cast<int32_t>(pick(textRoom)),
                             static_cast<int32_t>(pick(textRoom)),
                             INT32_MAX - 1};
        s.offsetIn = offsets[pick(sizeof offsets / sizeof offsets[0])];
        // Across widths a read goes from the offset to the terminator: the
        // offsets a read can hand back lie on it or before it, or one unit
        // behind it after a piece of one unit.
        if (acrossWidths(source, target) && s.offsetIn > 0) {
            const uint32_t unit = zlv::typeTable[source].convClass == zlv::CLASS_WCHAR ? 2 : 1;
            size_t end = 0;
            while (end + unit <= s.text.size() && (s.text[end] != 0 || (unit == 2 && s.text[end + 1] != 0)))
                end += unit;
            s.offsetIn = static_cast<int32_t>(pick(static_cast<uint32_t>(end + 2 * unit)));
        }
        s.dateFormat = static_cast<int32_t>(pick(5));
        s.dateSep = static_cast<char>(rng_());
        return s;
    }

private:
    uint32_t pick(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }

    // Letters, now and then a zero byte inside or at the end.
    std::string text() {
        std::string t;
        uint32_t n = pick(4) == 0 ? pick(4) : pick(60);
        for (uint32_t i = 0; i < n; ++i) t += pick(9) == 0 ? '\0' : static_cast<char>('a' + pick(26));
        if (pick(3) != 0) t += '\0';
        return t;
    }

    // Integers of every digit count and the extremes, floating values of
    // every kind; the bytes past the width are noise.
    void fillValue(unsigned char *value, int32_t type) {
        for (int i = 0; i < 16; ++i) value[i] = static_cast<unsigned char>(rng_());
        if (type == TYPE_REAL) {
            float specials[] = {0.0f,
                                -0.0f,
                                1.0f,
                                0.1f,
                                1e-40f,
                                std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN(),
                                -1234567.0f,
                                3.4e38f};
            if (pick(2) == 0) std::memcpy(value, &specials[pick(9)], sizeof(float));
        } else if (type == TYPE_FLOAT || type == TYPE_DOUBLE) {
            double specials[] = {0.0,
                                 -0.0,
                                 1.0,
                                 0.1,
                                 5e-324,
                                 -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN(),
                                 123456789012345678.0,
                                 1e300};
            if (pick(2) == 0) std::memcpy(value, &specials[pick(9)], sizeof(double));
        } else {
            uint64_t bits = rng_() >> pick(64);  // every digit count
            if (pick(2) == 0) bits = 0 - bits;
            uint64_t extremes[] = {0,
                                   1,
                                   9,
                                   10,
                                   99,
                                   100,
                                   0x7F,
                                   0x80,
                                   0x7FFF,
                                   0x8000,
                                   0x7FFFFFFF,
                                   0x80000000,
                                   0x7FFFFFFFFFFFFFFF,
                                   0x8000000000000000,
                                   0xFFFFFFFFFFFFFFFF};
            if (pick(4) == 0) bits = extremes[pick(15)];
            std::memcpy(value, &bits, sizeof bits);
        }
    }

    std::mt19937_64 rng_;
};

// Every pair with a path of its own, with the path.
struct PathPair {
    int32_t source;
    int32_t target;
    Path path;
};

std::vector<PathPair> pathPairs() {
    std::vector<PathPair> pairs;
    for (int32_t source = 0; source < static_cast<int32_t>(zlv::kRouteCodes); ++source)
        for (int32_t target = 0; target < static_cast<int32_t>(zlv::kRouteCodes); ++target)
            if (Path path = zlv::pathOf(source, target); path != Path::kGeneral)
                pairs.push_back({source, target, path});
    return pairs;
}

constexpr int kCallsPerPair = 3000;

TEST(FrontEndPaths, EveryPathIsThere) {
    // Each path stands for at least one pair, and the pairs are the ones
    // an engine runs most.
    std::vector<bool> seen(zlv::kPathCount);
    for (const PathPair &p : pathPairs()) seen[static_cast<size_t>(p.path)] = true;
    for (size_t path = 1; path < zlv::kPathCount; ++path) EXPECT_TRUE(seen[path]) << "path " << path;
    EXPECT_EQ(zlv::pathOf(TYPE_INTEGER, TYPE_INTEGER), Path::kCopy4);
    EXPECT_EQ(zlv::pathOf(TYPE_INTEGER, TYPE_VARCHAR), Path::kIntegerText);
    EXPECT_EQ(zlv::pathOf(TYPE_VARCHAR, TYPE_CHAR), Path::kNarrowText);
    EXPECT_EQ(zlv::pathOf(TYPE_WVARCHAR, TYPE_WCHAR), Path::kWideText);
    EXPECT_EQ(zlv::pathOf(TYPE_CHAR, TYPE_WVARCHAR), Path::kNarrowAsWide);
    EXPECT_EQ(zlv::pathOf(TYPE_WCHAR, TYPE_VARCHAR), Path::kWideAsNarrow);
    EXPECT_EQ(zlv::pathOf(TYPE_INTEGER, TYPE_BINARY), Path::kGeneral);  // a raw copy into a buffer
    EXPECT_EQ(zlv::pathOf(TYPE_INTEGER, TYPE_WCHAR), Path::kGeneral);
}

// Runs kCallsPerPair generated calls of every pair through run's fast and
// general way.
void expectTheGeneralWay(Result (*run)(const Scenario &, bool), uint32_t seed) {
    Generator gen(seed);
    for (const PathPair &p : pathPairs())
        for (int i = 0; i < kCallsPerPair; ++i) {
            Scenario s = gen.next(p.source, p.target);
            Result general = run(s, true), fast = run(s, false);
            ASSERT_EQ(fast.status, general.status) << describe(s);
            ASSERT_EQ(fast, general) << describe(s);
        }
}

TEST(FrontEndPaths, SqlConvertAsTheGeneralWay) { expectTheGeneralWay(runZsql, 2024); }
TEST(FrontEndPaths, DbcConvertAsTheGeneralWay) { expectTheGeneralWay(runZdbc, 2025); }

}  // namespace
