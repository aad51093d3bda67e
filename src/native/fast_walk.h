// SPDX-License-Identifier: MIT
// The fast walk, written once over a level's block compares: one load of
// kSteps per byte, and the runs a state copies into itself moved a block at
// a time up to the first place its stop rules mark. Each level_*.cpp
// instantiates walkBlocks with its compares inside a function compiled for
// its instruction level, so that the walk, its runs and its compares are
// one piece of code per level.
//
// A level's compares are a struct of static members:
//   kLooksUp          whether stops<S> classifies a block by the class
//                     tables, for the states that have them
//   kScansFirst       whether a run's first block goes byte by byte (by
//                     the byte classes), and with it kMostCompares: the
//                     most bytes a state's blocks are compared with; the
//                     runs of a state with more go byte by byte throughout
//   matches<Set>(at)  bit i set when at[i], of the 64 bytes from at, is one
//                     of the bytes of Set
//   stops<S>(at)      (kLooksUp only) the places in the 64 bytes from at
//                     where a run of state S stops, by its class tables
//   move(dst, src, n) copies n bytes, at most a block
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "native/block_plans.h"
#include "native/walks.h"
#include "platform/compiler.h"
#include "platform/short_copy.h"

namespace zlv::native {

// The statement for the block compares, which read the 64 bytes of a block
// and the two after it (kReach in all) from anywhere before the terminator.
// Its length is measured once, piece by piece just ahead of where the blocks
// need it, so that each piece is still in the cache when they read it; the
// steps of the table need no length, as they stop at the terminator. The
// last bytes, fewer than kReach, are copied to tail with zeros after them,
// and the walk goes on in the copy, where a block can be read at every byte
// up to the terminator. A short statement goes there at its first run.
inline constexpr size_t kReach = kBlock + kMaxWindow - 1;

struct Input {
    static constexpr size_t kPiece = 4096;
    const char *known;    // no zero byte lies before it; once whole, one past the terminator
    bool whole = false;   // the terminator has been found
    bool tailed = false;  // the walk goes on in tail
    char tail[2 * kReach];

    explicit Input(const char *text) : known(text) {}

    // Where the kReach bytes from at can be read: at itself, or its place in
    // tail, where the walk goes on.
    const char *blockAt(const char *at) {
        return known - at >= std::ptrdiff_t{kReach} ? at : measureFrom(at);
    }

    const char *measureFrom(const char *at) {
        while (!whole && known - at < std::ptrdiff_t{kReach}) {
            size_t got = strnlen(known, kPiece);
            known += got;
            whole = got < kPiece;
            known += whole ? 1 : 0;
        }
        const std::ptrdiff_t ahead = known - at;  // the terminator included
        if (ahead >= std::ptrdiff_t{kReach}) return at;
        std::memcpy(tail, at, static_cast<size_t>(ahead));
        std::memset(tail + ahead, 0, kReach);
        known = tail + ahead + kReach;
        tailed = true;
        return tail;
    }
};

// What the levels that only compare share: the stops come from compares
// (never from class tables), and a run's bytes are copied by copyShort, in
// two moves of one fixed size.
struct ComparesOnly {
    static constexpr bool kLooksUp = false;
    static constexpr bool kScansFirst = false;
    static void move(char *dst, const char *src, size_t n) { copyShort<kBlock>(dst, src, n); }
};

// The places in the 64 bytes from at where a run of state S must stop: by
// the class tables and the rules of three bytes where the level looks bytes
// up and the state has conditions (for a few hard stops compares are
// cheaper), by compares and the rules of two bytes otherwise. There, the
// first byte of a pair in the last place stops the run too, as the masks do
// not hold the byte after it; and a block and the byte after it that lie
// before the terminator (BeforeEnd) need no compare with zero.
template <class Compares, int S, bool BeforeEnd>
ZLV_ALWAYS_INLINE uint64_t stopsIn(const char *at) {
    if constexpr (Compares::kLooksUp && kClassTables.state[S].usable && kClassTables.state[S].ahead > 0)
        return Compares::template stops<S>(at);
    constexpr uint64_t kLastPlace = uint64_t{1} << (kBlock - 1);
    constexpr const BlockPlan &plan = kPlans.state[S];
    uint64_t stops = Compares::template matches < BeforeEnd ? plan.hardBeforeEnd : plan.hard > (at);
    if constexpr (plan.pairs > 0)
        stops |= Compares::template matches<plan.first[0]>(at) &
                 (Compares::template matches < BeforeEnd ? plan.followBeforeEnd[0]
                                                         : plan.follow[0] > (at) >> 1 | kLastPlace);
    if constexpr (plan.pairs > 1)
        stops |= Compares::template matches<plan.first[1]>(at) &
                 (Compares::template matches < BeforeEnd ? plan.followBeforeEnd[1]
                                                         : plan.follow[1] > (at) >> 1 | kLastPlace);
    static_assert(kMaxPairs == 2, "the pairs of every group are looked at");
    return stops;
}

// The stops of the blocks from at, as long as each has none and the output
// room and the known bytes last, each such block copied whole; returns the
// stops of the block at at, 0 when they all had none.
template <class Compares, int S, bool BeforeEnd>
ZLV_ALWAYS_INLINE uint64_t copyBlocks(const char *&at, char *to, size_t blocks) {
    for (size_t i = 0; i < blocks; ++i, at += kBlock, to += kBlock) {
        const uint64_t stops = stopsIn<Compares, S, BeforeEnd>(at);
        if (stops != 0) return stops;
        Compares::move(to, at, kBlock);
    }
    return 0;
}

// The stops of each block state's last block, so that a run that starts
// again in that block (after a quoted part, say) needs no new compares.
// base is where the block starts, as an address: a run at at uses the block
// when at - base, taken as an unsigned number, is below 63. Its last place
// is left out, as a pair's first byte there is marked whatever follows.
struct LastBlocks {
    static constexpr uintptr_t kFar = UINTPTR_MAX / 2;  // as a base: no address is within 63 after it
    std::array<uintptr_t, kBlockStates.count> base;
    std::array<uint64_t, kBlockStates.count> stops;

    explicit LastBlocks(const char *at) { forget(at); }
    void forget(const char *at) { base.fill(reinterpret_cast<uintptr_t>(at) + kFar); }
};

// Copies n bytes of a run to the output.
template <class Compares>
ZLV_ALWAYS_INLINE void putRun(Output &out, const char *at, size_t n) {
    if (out.count + kBlock <= out.size) {
        Compares::move(out.buffer + out.count, at, n);
        out.count += n;
    } else {
        out.put<kBlock>(at, n);
    }
}

// Whether a run of state S stops at p, by its byte classes. The bytes after
// p are read only while p holds no zero, so never past the terminator; when
// p + 1 is the terminator every condition that takes it stops the run
// whatever follows.
template <int S>
ZLV_ALWAYS_INLINE bool stopsAt(const char *p) {
    constexpr const ByteClasses &classes = kByteClasses.state[S];
    uint8_t c = classes.at[0][static_cast<unsigned char>(p[0])];
    if (c == 0) return false;
    if (c & ByteClasses::kHard) return true;
    const unsigned char next = static_cast<unsigned char>(p[1]);
    c &= classes.at[1][next];
    if (c == 0 || next == 0) return c != 0;
    return (c & classes.at[2][static_cast<unsigned char>(p[2])]) != 0;
}

// The compares of a block of a state before its end: a level that scans
// first takes blocks only where they are few.
constexpr int comparesOf(const BlockPlan &plan) {
    int compares = plan.hardBeforeEnd.count;
    for (size_t g = 0; g < plan.pairs; ++g) compares += plan.first[g].count + plan.followBeforeEnd[g].count;
    return compares;
}

// Produces the run of state S (the I-th block state) from at, up to its
// first stop, and returns where that is: first through the rest of the
// block the state's last run stopped in, then block by block. The blocks known to
// lie before the terminator and to fit the buffer are walked with local
// pointers, which the stores cannot change.
template <class Compares, int S, size_t I>
ZLV_ALWAYS_INLINE const char *copyRun(const char *at, Input &in, Output &out, LastBlocks &last) {
    const size_t offset = reinterpret_cast<uintptr_t>(at) - last.base[I];
    uint64_t stops;
    if (offset < kBlock - 1) {
        stops = last.stops[I] >> offset;
        if (stops != 0) {
            const size_t n = static_cast<size_t>(std::countr_zero(stops));
            putRun<Compares>(out, at, n);
            return at + n;
        }
        putRun<Compares>(out, at, kBlock - offset);  // no stop in the rest of that block
        at += kBlock - offset;
    } else if constexpr (Compares::kScansFirst) {
        // Where many bytes are compared the scan goes on to the end of the run.
        constexpr bool kOnlyScans = comparesOf(kPlans.state[S]) > Compares::kMostCompares;
        do {
            for (size_t n = 0; n < kBlock; ++n)
                if (stopsAt<S>(at + n)) {
                    putRun<Compares>(out, at, n);
                    return at + n;
                }
            putRun<Compares>(out, at, kBlock);
            at += kBlock;
        } while (kOnlyScans);
    }
    for (;;) {
        const char *from = in.blockAt(at);
        if (from != at) last.forget(from);  // the walk goes on in the tail
        at = from;
        const size_t ahead = static_cast<size_t>(in.known - at) - (kReach - kBlock);  // whole blocks' bytes
        const uint64_t room = out.count < out.size ? out.size - out.count : 0;
        if (room < kBlock) {
            stops = in.tailed ? stopsIn<Compares, S, false>(at) : stopsIn<Compares, S, true>(at);
            if (stops != 0) break;
            out.put<kBlock>(at, kBlock);
            at += kBlock;
            continue;
        }
        const size_t blocks = smallerOf(ahead, room) / kBlock;
        const char *const first = at;
        char *const to = out.buffer + out.count;
        stops = in.tailed ? copyBlocks<Compares, S, false>(at, to, blocks)
                          : copyBlocks<Compares, S, true>(at, to, blocks);
        out.count += static_cast<uint64_t>(at - first);
        if (stops != 0) break;
    }
    last.base[I] = reinterpret_cast<uintptr_t>(at);
    last.stops[I] = stops;
    const size_t n = static_cast<size_t>(std::countr_zero(stops));
    putRun<Compares>(out, at, n);
    return at + n;
}

// Produces the runs from at in block state s, and goes on through the stops
// whose row leads into another block state (see hopsTo): returns where the
// walk must take a step, s then being the state there.
template <class Compares, size_t... I>
ZLV_ALWAYS_INLINE const char *copyRuns(int &s, const char *at, Input &in, Output &out, LastBlocks &last,
                                       std::index_sequence<I...>) {
    for (;;) {
        (void)((s == kBlockStates.at[I] &&
                ((at = copyRun<Compares, kBlockStates.at[I], I>(at, in, out, last)), true)) ||
               ...);
        const unsigned char byte = static_cast<unsigned char>(at[0]);
        const uint16_t step = kSteps.at[stepIndex(s, byte)];
        if (!(step & F_HOP)) return at;
        if (step & F_PRODUCE) out.put(static_cast<char>(byte));
        ++at;
        s = (step >> kNextShift) - 1;
    }
}

// The fast walk: one load of kSteps per byte, runs moved by copyRun, and the
// common actions done without branching on them. The byte for the next step
// is chosen between the current one and the one after it, both loaded ahead,
// so that only the step load lies on the path from one step to the next.
// Compiled once for each level's block compares.
template <class Compares>
ZLV_ALWAYS_INLINE WalkResult walkBlocks(const char *text, char *const buffer, const uint64_t size) {
    Input in{text};
    LastBlocks last{text};
    char hold[kHoldCapacity];
    size_t held = 0;  // below kHoldCapacity (see kHolding), so hold[held] is always inside
    char sink;        // where a byte goes that is not produced or falls past the buffer
    Output o{buffer, size, 0};
    uint64_t count = 0;
    const char *at = text;                 // in the statement, or in in.tail near its end
    size_t state = stepIndex(NS_TEXT, 0);  // the state as kStepState bits
    unsigned char byte = static_cast<unsigned char>(at[0]);
    for (;;) {
        uint16_t step = kSteps.at[state | byte];
        if (step & F_BLOCK) {
            o.count = count;
            int s = static_cast<int>(state >> kNextShift) - 1;
            at = copyRuns<Compares>(s, at, in, o, last, std::make_index_sequence<kBlockStates.count>());
            count = o.count;
            state = stepIndex(s, 0);
            byte = static_cast<unsigned char>(at[0]);
            step = kSteps.at[state | byte];
        }
        if (step & F_SLOW) {
            if (!(step & F_EMPTY)) return {ST_BAD_ESCAPE, 0};
            o.count = count;
            o.put<kHoldCapacity>(hold, held);
            count = o.count;
        }
        const bool produce = (step & F_PRODUCE) != 0;
        char *to = produce && count < size ? buffer + count : &sink;
        *to = (step & F_AT) ? '@' : static_cast<char>(byte);
        count += produce ? 1 : 0;
        hold[held] = static_cast<char>(byte);
        held = (step & F_EMPTY) ? 0 : held + ((step & F_HOLD) ? 1 : 0);
        // Nothing past the terminating zero may be read; at the end no row
        // advances, so the byte after it is never wanted.
        const unsigned char here = static_cast<unsigned char>(at[0]);
        const unsigned char after = static_cast<unsigned char>(at[here != 0 ? 1 : 0]);
        const bool advance = (step & F_ADVANCE) != 0;
        byte = advance ? after : here;
        at += advance ? 1 : 0;
        state = step & kStepState;
        if (state == 0) break;  // stop
    }
    return {ST_OK, count};
}

}  // namespace zlv::native
