// SPDX-License-Identifier: MIT
// Failing allocations. Every conversion of the matrix, through both front
// ends, with typical, empty and long sources and rooms from none to roomy,
// is first run as it is, counting its allocations, and then once with each
// of those allocations failing in turn (the first, the second, ...). Each
// failing run must give ST_NO_MEMORY, write nothing back (length, offset,
// the destination record's fields, the destination bytes) and keep no
// block. The entry points that need no memory are held to allocating none.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "core/tables.h"
#include "support/buffers.h"
#include "support/test_platform.h"

namespace {

using testutil::GuardedBuffer;

// Drives both sides of the conversion matrix: every type listed is tried as source and as target.
// samplesOf builds the sources, roomsFor the capacities, and viaZdbc or viaZsql runs one
// conversion and reduces it to an Outcome that is the same for both front ends. The plain run's
// allocation count decides how many failing runs follow. Allocation counts and armed failures live
// in testplat, shared by all tests, so each measurement begins with a reset.
constexpr int32_t kKnownTypes[] = {TYPE_CHAR,      TYPE_VARCHAR,     TYPE_WCHAR,        TYPE_WVARCHAR,
                                   TYPE_BINARY,    TYPE_VARBINARY,   TYPE_BOOLEAN,      TYPE_TINYINT,
                                   TYPE_SMALLINT,  TYPE_INTEGER,     TYPE_BIGINT,       TYPE_REAL,
                                   TYPE_FLOAT,     TYPE_DOUBLE,      TYPE_DATE,         TYPE_TIME,
                                   TYPE_TIMESTAMP, TYPE_LONGVARCHAR, TYPE_LONGWVARCHAR, TYPE_LONGVARBINARY};

bool isNarrow(int32_t t) { return zlv::classOf(t) == zlv::CLASS_CHAR; }
bool isWide(int32_t t) { return zlv::classOf(t) == zlv::CLASS_WCHAR; }
bool isBinary(int32_t t) { return zlv::classOf(t) == zlv::CLASS_BINARY; }
// Indexes typeTable directly, so t must be a valid type; the callers pass only entries of
// kKnownTypes.
bool isPointer(int32_t t) { return zlv::typeTable[t].storage == zlv::Storage::kBehindPointer; }

// A source value with the storage its record points at.
struct Sample {
    // Owns the bytes that a pointer record refers to; stays empty for a fixed-length type, whose
    // value lies in the record itself.
    std::string bytes;
    ValueRecord record;
};

// Pointer records come back holding null. Growing or moving the vector can relocate the bytes,
// short strings above all, so the caller stores the addresses once the samples have their final
// place.
std::vector<Sample> samplesOf(int32_t type) {
    std::vector<Sample> out;
    auto pointer = [&](const std::string &bytes) { out.push_back({bytes, {}}); };
    const std::string texts[] = {
        "12", "", "12.5e1", "2024-03-07 10:20:30.5", "0x0A1B", "true", std::string(200, '7')};
    // The terminator counts in the length, so the empty text is a source of one byte here and of
    // two in the wide form, not of length 0.
    if (isNarrow(type))
        for (const std::string &t : texts) pointer(t + '\0');
    if (isWide(type))
        for (const std::string &t : texts) {
            std::string w;
            // Widens to UTF-16 with the low byte first: "12" and its terminator become the six
            // bytes 31 00 32 00 00 00.
            for (char c : t + '\0') w += c, w += '\0';
            pointer(w);
        }
    if (isBinary(type)) {
        pointer("\x01\xAB\xFF");
        pointer("");
        pointer(std::string(100, '\x5A'));
    }
    for (Sample &s : out) {
        // The length is taken before the padding below, so an empty binary sample keeps length 0
        // in its record although its storage grows.
        s.record = testutil::pointerRecord(type, nullptr, static_cast<uint32_t>(s.bytes.size()));
        // A record of length 0 holds the type's fixed length, which for the
        // long types is 16 bytes: the record points at that many.
        if (s.bytes.empty()) s.bytes.assign(sb_zsqlTypeLength(type), '\x11');
    }
    auto value = [&](auto v, uint32_t length = 0) {
        Sample s{{}, testutil::valueRecord(type, v)};
        s.record.length = length;
        out.push_back(s);
    };
    switch (type) {
        case TYPE_BOOLEAN:
            value(uint8_t{1});
            break;
        case TYPE_TINYINT:
            value(int8_t{-5});
            break;
        case TYPE_SMALLINT:
            value(int16_t{300});
            break;
        case TYPE_INTEGER:
            value(int32_t{-70000});
            break;
        case TYPE_BIGINT:
            value(int64_t{1} << 40);
            break;
        case TYPE_REAL:
            value(1.5f);
            break;
        case TYPE_FLOAT:
        case TYPE_DOUBLE:
            value(123.456);
            break;
        case TYPE_DATE:
            // The same day in two forms: packed into one word as year << 9 | month << 5 | day,
            // which gives 1036391, and as a DateRecord, marked by the explicit length 8.
            value(uint32_t{2024u << 9 | 3u << 5 | 7u});
            value(DateRecord{2024, 3, 7}, 8);
            break;
        case TYPE_TIME:
            // Hour from bit 27, minute from bit 21, second from bit 15; the 15 bits below are 0
            // here and 5 in the timestamp's second word.
            value(uint32_t{10u << 27 | 20u << 21 | 30u << 15});
            break;
        case TYPE_TIMESTAMP: {
            uint32_t stamp[2] = {2024u << 9 | 3u << 5 | 7u, 10u << 27 | 20u << 21 | 30u << 15 | 5u};
            value(stamp);
            break;
        }
        default:
            break;
    }
    return out;
}

// Capacities in bytes. For pointer targets 0 holds nothing, 7 is odd and so splits a wide unit,
// and 1000 exceeds the 402 bytes of the longest wide sample. For dates and times the smaller room
// is the packed size samplesOf uses, the larger twice that.
std::vector<uint32_t> roomsFor(int32_t target) {
    if (isPointer(target)) return {0, 2, 7, 64, 1000};
    if (target == TYPE_DATE || target == TYPE_TIME) return {4, 8};
    if (target == TYPE_TIMESTAMP) return {8, 16};
    return {16};
}

// The outcome of one conversion, as a caller sees it.
struct Outcome {
    int32_t status;
    // Set when a returned field differs from the marker it was given; writing the marker's own
    // value would go unnoticed.
    bool wroteBack;
    std::string dst;
};

Outcome viaZdbc(const ValueRecord &src, int32_t target, uint32_t cap) {
    // A fixed-length target gets at least 16 bytes while the call is still told cap, so a write
    // between the two shows up in dst rather than in the guard.
    GuardedBuffer buffer(cap < 16 && !isPointer(target) ? 16 : cap);
    uint32_t length = 0xDEAD;
    int32_t offset = 0;
    int32_t status =
        sb_zdbcConvert(&src, target, buffer.data(), cap, &length, &offset, DATEFMT_YMD, '-', nullptr);
    EXPECT_TRUE(buffer.guardIntact());
    return {status, length != 0xDEAD || offset != 0, buffer.bytes(buffer.cap())};
}

Outcome viaZsql(const ValueRecord &src, int32_t target, uint32_t cap) {
    GuardedBuffer buffer(cap);
    ValueRecord dst;
    // The fill comes first, since the markers and the pointer below overwrite parts of it. What
    // remains in data is the 0xEE pattern that an untouched fixed-length result must still show.
    std::memset(&dst, 0xEE, sizeof dst);
    dst.type = -7;
    dst.length = 0xDEAD;
    dst.truncated = 9;
    if (isPointer(target)) testutil::storePointer(dst, buffer.data());
    int32_t status = sb_zsqlConvert(&dst, &src, target, cap, DATEFMT_YMD, '-', nullptr);
    EXPECT_TRUE(buffer.guardIntact());
    bool wroteBack = dst.type != -7 || dst.length != 0xDEAD || dst.truncated != 9;
    // A pointer target's result is in the buffer; any other target's is in the record's own 16
    // data bytes, and the buffer stays unused.
    return {status, wroteBack,
            isPointer(target) ? buffer.bytes(cap) : std::string(reinterpret_cast<char *>(dst.data), 16)};
}

TEST(AllocFailure, EveryFailingAllocationGivesNoMemory) {
    std::map<int, long> allocating;  // conversion code -> most allocations seen in one call
    for (int32_t sourceType : kKnownTypes) {
        std::vector<Sample> samples = samplesOf(sourceType);
        // The vector no longer changes from here on, so the stored addresses hold for all the runs
        // below.
        for (Sample &s : samples)
            if (isPointer(sourceType)) testutil::storePointer(s.record, s.bytes.data());
        for (int32_t target : kKnownTypes) {
            // The target comes first in this call, the source second. Code 0 marks a pair without
            // a conversion.
            uint8_t code = sb_getConvCode(target, sourceType);
            if (code == 0) continue;
            for (const Sample &s : samples)
                for (uint32_t cap : roomsFor(target))
                    for (int front = 0; front < 2; ++front) {
                        auto run = [&] {
                            return front ? viaZsql(s.record, target, cap) : viaZdbc(s.record, target, cap);
                        };
                        SCOPED_TRACE("code " + std::to_string(code) + " from type " +
                                     std::to_string(sourceType) + " to " + std::to_string(target) +
                                     ", room " + std::to_string(cap) + ", " +
                                     (front ? "sb_zsqlConvert" : "sb_zdbcConvert") + ", source length " +
                                     std::to_string(s.record.length));
                        testplat::reset();
                        long blocks = testplat::liveBlocks();
                        Outcome plain = run();
                        long allocations = testplat::allocationCount();
                        ASSERT_EQ(testplat::liveBlocks(), blocks) << "a block was kept";
                        ASSERT_NE(plain.status, ST_NO_MEMORY);
                        // Testing for more than 0 first keeps operator[] from inserting an entry
                        // for a code that never allocates, which would then appear in the printed
                        // list.
                        if (allocations > 0 && allocations > allocating[code]) allocating[code] = allocations;
                        // Until a run completes without touching the failing allocation.
                        for (long n = 1; n <= allocations; ++n) {
                            testplat::reset();
                            testplat::failAllocation(n);
                            Outcome failed = run();
                            testplat::reset();
                            SCOPED_TRACE("allocation " + std::to_string(n) + " failing");
                            EXPECT_EQ(failed.status, ST_NO_MEMORY);
                            EXPECT_FALSE(failed.wroteBack);
                            EXPECT_EQ(testplat::liveBlocks(), blocks) << "a block was kept";
                            // Both front ends start from 0xEE bytes, so one comparison serves
                            // buffer and record; with room 0 it compares two empty strings.
                            EXPECT_EQ(failed.dst, std::string(failed.dst.size(), '\xEE'))
                                << "destination written";
                            // EXPECT failures do not leave the test, so without this one broken
                            // conversion would be reported again for many further combinations.
                            if (HasFailure()) return;
                        }
                    }
        }
    }
    std::cout << "conversions that allocate (code: most blocks in one call):";
    for (auto [code, n] : allocating) std::cout << ' ' << code << ':' << n;
    std::cout << '\n';
}

// In text_to_double.cpp only the 300 nines outgrow the 128-unit stack buffer and need a heap copy.
// The shorter texts count no allocation, so their inner loop does not run. Without the copy the
// result is a not-a-number, which is printed rather than checked.
TEST(AllocFailure, WideTextToDoubleWithoutItsCopy) {
    // sb_wcsToDouble has no status to report a failed copy with; it must
    // still keep no block and read nothing it should not.
    const std::u16string texts[] = {u"1.5", u"", u"nan", u"-inf", std::u16string(300, u'9')};
    for (const std::u16string &t : texts) {
        testplat::reset();
        long blocks = testplat::liveBlocks();
        double plain = sb_wcsToDouble(t.c_str());
        long allocations = testplat::allocationCount();
        for (long n = 1; n <= allocations; ++n) {
            testplat::reset();
            testplat::failAllocation(n);
            double failed = sb_wcsToDouble(t.c_str());
            testplat::reset();
            EXPECT_EQ(testplat::liveBlocks(), blocks);
            std::cout << "sb_wcsToDouble with allocation " << n << " failing: " << failed << " (else "
                      << plain << ")\n";
        }
    }
}

TEST(AllocFailure, TheOtherEntryPointsAllocateNothing) {
    testplat::reset();
    // With every request refused, a call that depended on memory could not give the results
    // expected below.
    testplat::failAllAllocations(true);
    char buffer[64];
    uint64_t length = 0;
    EXPECT_EQ(sb_zdbcNative("SELECT {fn ucase(x)}, {d '2024-03-07'} --(*vendor(a),product(b) oj x*)--",
                            buffer, sizeof buffer, &length),
              ST_OK);
    EXPECT_EQ(sb_ascToDouble("1.5"), 1.5);
    DateRecord date{2024, 3, 7};
    TimeRecord time{10, 20, 30, 0};
    EXPECT_EQ(sb_checkDate(&date), ST_OK);
    EXPECT_EQ(sb_checkTime(&time), ST_OK);
    testplat::failAllAllocations(false);
    // Refused requests count too, so this also catches a call that asked for memory, was refused
    // and still succeeded.
    EXPECT_EQ(testplat::allocationCount(), 0);
}

}  // namespace
