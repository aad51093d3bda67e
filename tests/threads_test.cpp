// SPDX-License-Identifier: MIT
// Every entry point from 16 threads at once: conversions over the matrix
// through both front ends, whole piecewise retrievals, the rewriter, text
// to double, the date and time checks and the type lookups, on inputs that
// all threads share (read only) and outputs that each call owns. Every
// result must equal the one computed on a single thread first. Run under
// ThreadSanitizer by scripts/tsan.sh.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "support/buffers.h"
#include "support/test_platform.h"

namespace {

// Builds a list of small closures, runs them one after another to record what they answer, then
// runs the same list from many threads and compares. Inputs holds the texts and the records made
// from them, jobs() wraps library calls on those records into Job closures, and the test at the
// end drives both passes. A job returns statuses, lengths and output bytes as one string, so a
// single comparison covers the visible effect of a call. The closures keep addresses into Inputs,
// which must therefore stay alive and unchanged until the threads are joined.
constexpr int kThreads = 16;
constexpr int kRounds = 10;

// Targets for the conversion matrix; jobs() pairs them with the source records and skips pairs
// without a conversion. A type added here is tried with every record, while a new source type
// needs a record in Inputs.
constexpr int32_t kKnownTypes[] = {TYPE_CHAR,      TYPE_VARCHAR,     TYPE_WCHAR,        TYPE_WVARCHAR,
                                   TYPE_BINARY,    TYPE_VARBINARY,   TYPE_BOOLEAN,      TYPE_TINYINT,
                                   TYPE_SMALLINT,  TYPE_INTEGER,     TYPE_BIGINT,       TYPE_REAL,
                                   TYPE_FLOAT,     TYPE_DOUBLE,      TYPE_DATE,         TYPE_TIME,
                                   TYPE_TIMESTAMP, TYPE_LONGVARCHAR, TYPE_LONGWVARCHAR, TYPE_LONGVARBINARY};

// Tells types whose value lies behind an address in the record from those held in the record
// itself. The answer decides the destination sizes, whether the record gets a buffer, and which
// sources are read piece by piece.
bool isPointer(int32_t t) {
    return t == TYPE_CHAR || t == TYPE_VARCHAR || t == TYPE_LONGVARCHAR || t == TYPE_WCHAR ||
           t == TYPE_WVARCHAR || t == TYPE_LONGWVARCHAR || t == TYPE_BINARY || t == TYPE_VARBINARY ||
           t == TYPE_LONGVARBINARY;
}

std::string bytesOf(const void *p, size_t n) { return std::string(static_cast<const char *>(p), n); }
// Copies the object's own bytes, so doubles are compared bit for bit: a NaN equals the same NaN,
// and -0.0 differs from 0.0, unlike with ==. For an array such as a record's data, T is the array
// type and the copy takes its full size.
template <typename T>
std::string bytesOf(const T &v) {
    return bytesOf(&v, sizeof v);
}

// The inputs every thread reads: built once, never written afterwards.
struct Inputs {
    std::vector<std::string> narrow = {"12",       "-1.5e3", "true", "2024-03-07 10:20:30.5",
                                       "10:20:30", "0x0A1B", "abc",  std::string(120, '8'),
                                       ""};
    std::vector<std::u16string> wide;
    std::vector<std::string> binary = {"\x01\xAB\xFF", "", std::string(40, '\x7E')};
    std::vector<ValueRecord> records;

    // Fills wide completely before making records from it. A later push_back could move the
    // strings, and an address taken from a short string would then point at dead storage.
    Inputs() {
        for (const std::string &t : narrow) wide.push_back(testutil::widen(t));
        // The first unit is above 0xFF and has no one-byte form, while the last one (0xE9) has, so
        // narrowing meets both cases.
        wide.push_back(u"\u20ac12\u00e9");
        for (const std::string &t : narrow) records.push_back(testutil::textRecord(t, TYPE_VARCHAR));
        for (const std::u16string &t : wide) records.push_back(testutil::wideRecord(t, TYPE_WVARCHAR));
        for (const std::string &b : binary)
            records.push_back(
                testutil::pointerRecord(TYPE_VARBINARY, b.data(), static_cast<uint32_t>(b.size())));
        records.push_back(testutil::valueRecord(TYPE_BOOLEAN, uint8_t{1}));
        records.push_back(testutil::valueRecord(TYPE_TINYINT, int8_t{-128}));
        records.push_back(testutil::valueRecord(TYPE_SMALLINT, int16_t{-300}));
        records.push_back(testutil::valueRecord(TYPE_INTEGER, int32_t{123456789}));
        // Needs more than 32 bits, so narrower integer targets have to deal with a value they
        // cannot hold.
        records.push_back(testutil::valueRecord(TYPE_BIGINT, int64_t{-9000000000}));
        // Lies beyond the 64-bit integer range, which ends near 9.22e18.
        records.push_back(testutil::valueRecord(TYPE_REAL, 1.25e20f));
        records.push_back(testutil::valueRecord(TYPE_DOUBLE, -123.456));
        // Packed date: year from bit 9, month from bit 5, day in the low five bits, here 1036288 +
        // 96 + 7 = 1036391.
        records.push_back(testutil::valueRecord(TYPE_DATE, uint32_t{2024u << 9 | 3u << 5 | 7u}));
        // Packed time: hour from bit 27, minute from bit 21, second from bit 15 and the fraction
        // in the low 15 bits, here 23:59:58 with fraction 7.
        records.push_back(testutil::valueRecord(TYPE_TIME, uint32_t{23u << 27 | 59u << 21 | 58u << 15 | 7u}));
        // The date word comes first, then the time word: 1999-12-31 and 01:02:03 with fraction 45.
        uint32_t stamp[2] = {1999u << 9 | 12u << 5 | 31u, 1u << 27 | 2u << 21 | 3u << 15 | 45u};
        records.push_back(testutil::valueRecord(TYPE_TIMESTAMP, stamp));
        // An unpacked date with a day that February does not have. Length 8 marks the value as a
        // DateRecord instead of a packed word.
        ValueRecord unpacked = testutil::valueRecord(TYPE_DATE, DateRecord{12345, 2, 31});
        unpacked.length = 8;
        records.push_back(unpacked);
    }
};

// Each job answers with everything a caller can see of its call.
struct Job {
    std::string name;
    std::function<std::string()> run;
};

std::vector<Job> jobs(const Inputs &in) {
    std::vector<Job> out;
    for (const ValueRecord &src : in.records)
        for (int32_t target : kKnownTypes) {
            if (sb_getConvCode(target, src.type) == 0) continue;
            // Room 0 and 5 can make text and binary targets run short, while 64 fits the shorter
            // values. Fixed-size targets get 4, 8 and 16, since the capacity can choose between
            // the packed and the unpacked form of dates and times.
            std::vector<uint32_t> rooms =
                isPointer(target) ? std::vector<uint32_t>{0, 5, 64} : std::vector<uint32_t>{4, 8, 16};
            for (uint32_t cap : rooms) {
                // The closures outlive this loop, so they capture the record's address, which
                // stays valid as long as the caller's Inputs does.
                const ValueRecord *s = &src;
                std::string what = "type " + std::to_string(s->type) + " to " + std::to_string(target) +
                                   " room " + std::to_string(cap);
                out.push_back({"sb_zdbcConvert " + what, [s, target, cap] {
                                   // Fixed-size targets may receive up to 16 bytes whatever the
                                   // capacity says, hence the minimum. The known fill makes
                                   // untouched bytes equal in both passes.
                                   std::vector<unsigned char> dst(cap < 16 ? 16 : cap, 0xEE);
                                   uint32_t length = 0;
                                   int32_t offset = 0;
                                   int32_t status = sb_zdbcConvert(s, target, dst.data(), cap, &length,
                                                                   &offset, DATEFMT_DMY, '.', nullptr);
                                   return bytesOf(status) + bytesOf(length) + bytesOf(offset) +
                                          bytesOf(dst.data(), dst.size());
                               }});
                out.push_back({"sb_zsqlConvert " + what, [s, target, cap] {
                                   std::vector<unsigned char> buffer(cap, 0xEE);
                                   ValueRecord dst{};
                                   // Text and binary results go to the address stored in the
                                   // record, so it must be set before the call.
                                   if (isPointer(target)) testutil::storePointer(dst, buffer.data());
                                   int32_t status =
                                       sb_zsqlConvert(&dst, s, target, cap, DATEFMT_MDY, '/', nullptr);
                                   // The record's fields, and its value unless it holds the buffer's address.
                                   std::string record =
                                       bytesOf(dst.type) + bytesOf(dst.length) + bytesOf(dst.truncated);
                                   if (!isPointer(target)) record += bytesOf(dst.data);
                                   return bytesOf(status) + record + bytesOf(buffer.data(), buffer.size());
                               }});
            }
        }
    // Whole retrievals, piece by piece.
    for (const ValueRecord &src : in.records) {
        if (!isPointer(src.type)) continue;
        for (int32_t target : {TYPE_CHAR, TYPE_WCHAR, TYPE_BINARY}) {
            if (sb_getConvCode(target, src.type) == 0) continue;
            const ValueRecord *s = &src;
            out.push_back(
                {"pieces of type " + std::to_string(s->type) + " to " + std::to_string(target), [s, target] {
                     std::string all;
                     int32_t offset = 0;
                     // Bounds the retrieval in case the status stays ST_TRUNCATED. The longest
                     // text here, 120 characters, needs far fewer calls: 11 bytes hold 10
                     // characters and a terminator, so about 12 as narrow text.
                     for (int call = 0; call < 400; ++call) {
                         unsigned char piece[11];
                         // Bytes beyond a short last piece are recorded too, so they must hold a
                         // known value.
                         std::memset(piece, 0xEE, sizeof piece);
                         uint32_t length = 0;
                         int32_t status = sb_zdbcConvert(s, target, piece, sizeof piece, &length, &offset,
                                                         DATEFMT_YMD, '-', nullptr);
                         all += bytesOf(status) + bytesOf(length) + bytesOf(piece, sizeof piece);
                         if (status != ST_TRUNCATED) break;
                     }
                     return all;
                 }});
        }
    }
    // The closures below capture pointers to these literals, which live for the whole program and
    // so stay valid after this function returns.
    const char *statements[] = {"SELECT {fn ucase(x)} FROM t WHERE d = {d '2024-03-07'}",
                                "--(*vendor(a),product(b) oj t1 left join t2 on x*)--",
                                "{call p(1)}",
                                "'{d}' {x",
                                "c_data [a] st {",
                                "{escape '\\'} like 'a\\%'"};
    for (const char *text : statements)
        for (uint64_t size : {uint64_t{4}, uint64_t{200}})
            out.push_back({std::string("sb_zdbcNative ") + text, [text, size] {
                               std::vector<char> buffer(size, '\x55');
                               uint64_t length = 0;
                               int32_t status = sb_zdbcNative(text, buffer.data(), size, &length);
                               return bytesOf(status) + bytesOf(length) +
                                      std::string(buffer.data(), buffer.size());
                           }});
    for (const std::string &t : in.narrow) {
        const std::string *text = &t;
        out.push_back({"sb_ascToDouble " + t, [text] { return bytesOf(sb_ascToDouble(text->c_str())); }});
    }
    for (const char *word : {"nan", "-INF", "1e308", "4.9e-324"})
        out.push_back(
            {std::string("sb_ascToDouble ") + word, [word] { return bytesOf(sb_ascToDouble(word)); }});
    for (const std::u16string &t : in.wide) {
        const std::u16string *text = &t;
        out.push_back({"sb_wcsToDouble", [text] { return bytesOf(sb_wcsToDouble(text->c_str())); }});
    }
    out.push_back(
        {"checks and lookups", [] {
             std::string all;
             // The same two numbers serve both checks: month 12 doubles to hour 24 and day 31 to
             // minute 62, both past the valid range, while 0 and 1 give hours and minutes within
             // it.
             for (int32_t month : {0, 1, 12, 13})
                 for (int32_t day : {0, 1, 31, 32}) {
                     DateRecord d{2024, static_cast<uint16_t>(month), static_cast<uint16_t>(day)};
                     TimeRecord t{static_cast<uint16_t>(month * 2), static_cast<uint16_t>(day * 2), 59, 0};
                     all += bytesOf(sb_checkDate(&d)) + bytesOf(sb_checkTime(&t));
                 }
             // Codes 0 to 26 and one beyond either end, which makes 29 lengths and 29 x 29 = 841
             // conversion codes.
             for (int32_t a = -1; a <= 27; ++a) {
                 all += bytesOf(sb_zsqlTypeLength(a));
                 for (int32_t b = -1; b <= 27; ++b) all += bytesOf(sb_getConvCode(a, b));
             }
             return all;
         }});
    return out;
}

TEST(Threads, SixteenThreadsGetTheSingleThreadedResults) {
    testplat::reset();
    // The clock is fixed before the first pass and released after the join; a change of date
    // between the passes would otherwise turn correct results into mismatches.
    testplat::setClock(1709806830);  // time to timestamp reads today's date
    const Inputs inputs;
    const std::vector<Job> all = jobs(inputs);
    std::vector<std::string> expected;
    for (const Job &job : all) expected.push_back(job.run());

    std::atomic<long> mismatches{0}, calls{0};
    // Index of a job that differed, or -1 while none has.
    std::atomic<long> firstMismatch{-1};
    // Holds the threads until all 16 have started, so that their calls overlap instead of trailing
    // one another as the threads are created.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round)
                for (size_t k = 0; k < all.size(); ++k) {
                    // Since k runs through all indices, a thread still visits each job once a
                    // round despite the shift. With 1000 jobs, thread 1 would begin at 919 and
                    // thread 2 at 838.
                    size_t i = (k + static_cast<size_t>(t) * 7919) % all.size();  // threads start apart
                    if (all[i].run() != expected[i]) {
                        ++mismatches;
                        // A failed exchange overwrites its expected value, so that value is set to
                        // -1 anew each time. The exchange succeeds just while nothing is stored,
                        // which keeps the first index.
                        long none = -1;
                        firstMismatch.compare_exchange_strong(none, static_cast<long>(i));
                    }
                    ++calls;
                }
        });
    for (std::thread &th : threads) th.join();
    testplat::useRealClock();
    EXPECT_EQ(mismatches.load(), 0) << "first differing job: "
                                    << (firstMismatch.load() >= 0 ? all[firstMismatch.load()].name : "");
    // Guards against a pass that compared too little: 16 threads times 10 rounds times the number
    // of jobs.
    EXPECT_EQ(calls.load(), static_cast<long>(kThreads) * kRounds * static_cast<long>(all.size()));
    std::cout << kThreads << " threads x " << kRounds << " rounds x " << all.size()
              << " jobs = " << calls.load() << " calls\n";
}

}  // namespace
