// SPDX-License-Identifier: MIT
// The fast walk, written once over a level's block compares: one load of
// kSteps per byte, and the runs a state copies into itself moved a block at
// a time up to the first place its stop rules mark. Each level_*.cpp
// instantiates walkBlocks with its compares inside a function compiled for
// its instruction level, so that the walk, its runs and its compares are
// one piece of code per level.
//
// A block is 64 bytes read together. Most start at a multiple of the
// level's load size (kLoad) and are read in loads of kLoad bytes at such
// multiples, which never cross a page, a load made only while the block's
// earlier loads held no zero from the run on: every load holds a byte of
// the statement, so none can fault. A level may start a run's first block
// at the run itself (kFromTheRun) where what it reads lies in the run's
// page, which holds the statement's bytes and can so be read. So the walk
// needs neither the statement's length nor a copy of its end. What a block
// holds besides the run decides nothing: the places before the run are
// masked off, and behind them only the first stop counts, which is at the
// terminator at the latest. A place before the terminator looks at most at
// the terminator and the byte after it, and a condition that takes the
// terminator stops the run whatever follows (stop_rules.h), so the bytes
// behind the terminator, which the caller may not own and another thread
// may be writing, cannot change where a run stops. The sanitizers, which
// check every byte a load reads, are told not to check these loads
// (ZLV_INLINE_UNCHECKED_READS); Valgrind takes them as partial loads.
//
// A level's compares are a struct of static members:
//   kLoad             the bytes of each load, a power of two up to 64
//   kHoldsSplats      whether the compares' constants are vectors, which
//                     the walk loads once and keeps in registers
//   kFromTheRun       whether a run's first block starts at the run itself
//                     when the bytes it reads lie in the run's page
//   kLooksUp          whether stops<S> classifies a block by the class
//                     tables, for the states that have them
//   kScansFirst       whether a run's first block goes byte by byte (by
//                     the byte classes), and with it kMostCompares: the
//                     most bytes a state's blocks are compared with; the
//                     runs of a state with more go byte by byte throughout
//   matches<Sets...>(at, from)  for each set, bit i set when at[i], of the
//                     block at at, is one of its bytes; the bits before
//                     `from` and behind the first zero from there may be
//                     anything, as the loads stop there
//   stops<S>(at)      (kLooksUp only) the places in the block at at where a
//                     run of state S may stop, by its class tables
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

// What the levels that only compare share: the stops come from compares
// (never from class tables), and a run's bytes are copied by copyShort, in
// two moves of one fixed size.
struct ComparesOnly {
    static constexpr bool kHoldsSplats = true;
    static constexpr bool kFromTheRun = false;
    static constexpr bool kLooksUp = false;
    static constexpr bool kScansFirst = false;
    static void move(char *dst, const char *src, size_t n) { copyShort<kBlock>(dst, src, n); }
};

// Pages are 4 KiB or a multiple of it, so the 4 KiB from a multiple of 4 KiB
// lie in one page.
inline constexpr uintptr_t kPageUnit = 4096;

// Whether the level classifies the blocks of state S by its class tables
// and the rules of three bytes: where it looks bytes up and the state has
// conditions (for a few hard stops compares are cheaper).
constexpr bool tablesLookAhead(int s) { return kClassTables[s].usable && kClassTables[s].ahead > 0; }
template <class Compares, int S>
inline constexpr bool kByTables = tablesLookAhead(S) && Compares::kLooksUp;

// The places of a block whose conditions look at bytes after it, which its
// compares do not hold: the last for the rules of two bytes, the last one
// or two for the class tables. There a byte that opens a condition may be
// marked whatever follows, and the walk asks the byte classes before it
// stops (stopsAt).
template <class Compares, int S>
inline constexpr uint64_t kUnsure =
    kByTables<Compares, S>      ? ~uint64_t{0} << (kBlock - static_cast<size_t>(kClassTables.state[S].ahead))
    : kPlans.state[S].pairs > 0 ? uint64_t{1} << (kBlock - 1)
                                : 0;

// The places from `from` on in the block at at where a run of state S may
// stop: by the class tables where kByTables, by compares and the rules of
// two bytes otherwise, with the places of kUnsure marked as they say.
template <class Compares, int S>
ZLV_ALWAYS_INLINE uint64_t stopsIn(const char *at, size_t from = 0) {
    if constexpr (kByTables<Compares, S>) {
        return Compares::template stops<S>(at) & ~uint64_t{0} << from;
    } else {
        constexpr const BlockPlan &plan = kPlans.state[S];
        static_assert(kMaxPairs == 2, "the pairs of every group are looked at");
        const auto [hard, first0, first1, rest0, rest1] =
            Compares::template matches<plan.hard, plan.first[0], plan.first[1], plan.followRest[0],
                                       plan.followRest[1]>(at, from);
        // follow[g] from the sets it takes and the bytes it holds beside them.
        const std::array<uint64_t, kMaxPairs> first = {first0, first1};
        std::array<uint64_t, kMaxPairs> follow = {rest0, rest1};
        uint64_t stops = hard;
        for (size_t g = 0; g < plan.pairs; ++g) {
            const uint8_t takes = plan.followTakes[g];
            if (takes & kTakesHard) follow[g] |= hard;
            for (size_t k = 0; k < kMaxPairs; ++k) {
                if (takes & kTakesFirst << k) follow[g] |= first[k];
                if (takes & kTakesFollow << k) follow[g] |= follow[k];
            }
            stops |= first[g] & (follow[g] >> 1 | kUnsure<Compares, S>);
        }
        return stops & ~uint64_t{0} << from;
    }
}

// Whether a run of state S stops at p, by its byte classes. The bytes after
// p are read only while p holds no zero, so never past the terminator; when
// p + 1 is the terminator every condition that takes it stops the run
// whatever follows.
template <int S>
ZLV_ALWAYS_INLINE bool stopsAt(const char *p) {
    constexpr const ByteClasses &classes = kByteClasses.state[S];
    static_assert(classes.blocks, "a state whose runs go by blocks has its byte classes");
    uint8_t c = classes.at[0][static_cast<unsigned char>(p[0])];
    if (c == 0) return false;
    if (c & ByteClasses::kHard) return true;
    const unsigned char next = static_cast<unsigned char>(p[1]);
    c &= classes.at[1][next];
    if (c == 0 || next == 0) return c != 0;
    return (c & classes.at[2][static_cast<unsigned char>(p[2])]) != 0;
}

// The stops of each block state's last block, so that a run that starts
// again in that block (after a quoted part, say) needs no new compares:
// base is where the block starts, as an address, and stops its places left
// to look at (those before the run that looked are cleared, and so are
// unsure places found not to stop).
struct LastBlocks {
    static constexpr uintptr_t kNone = UINTPTR_MAX;  // as a base: no address lies 0 to 63 bytes after it
    std::array<uintptr_t, kBlockStates.count> base;
    std::array<uint64_t, kBlockStates.count> stops;

    LastBlocks() { base.fill(kNone); }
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

// Copies the blocks from block on, one after the other, as long as each has
// no stop, and returns the stops of the first that has, block then pointing
// at it. The blocks that fit the buffer are walked with local pointers,
// which the stores cannot change; near and past its end the bytes go
// through Output::put, which keeps what fits.
template <class Compares, int S>
ZLV_ALWAYS_INLINE uint64_t copyBlocks(const char *&block, Output &out) {
    for (;;) {
        const uint64_t room = out.count < out.size ? out.size - out.count : 0;
        if (room < kBlock) {
            const uint64_t stops = stopsIn<Compares, S>(block);
            if (stops != 0) return stops;
            out.put<kBlock>(block, kBlock);
            block += kBlock;
            continue;
        }
        const char *from = block;
        char *to = out.buffer + out.count;
        uint64_t stops = 0;
        for (uint64_t blocks = room / kBlock; blocks != 0; --blocks, from += kBlock, to += kBlock) {
            stops = stopsIn<Compares, S>(from);
            if (stops != 0) break;
            Compares::move(to, from, kBlock);
        }
        out.count += static_cast<uint64_t>(from - block);
        block = from;
        if (stops != 0) return stops;
    }
}

// The compares of a block of a state: a level that scans first takes
// blocks only where they are few.
constexpr int comparesOf(const BlockPlan &plan) {
    int compares = plan.hard.count;
    for (size_t g = 0; g < plan.pairs; ++g) compares += plan.first[g].count + plan.followRest[g].count;
    return compares;
}

// The block for a run at at where no block of the state's is known: at
// itself where the level reads blocks from the run and the block lies in
// at's page, else from the multiple of kLoad at or before at.
template <class Compares>
ZLV_ALWAYS_INLINE const char *blockFor(const char *at) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(at);
    if (Compares::kFromTheRun && (address & (kPageUnit - 1)) <= kPageUnit - kBlock) return at;
    return at - (address & (Compares::kLoad - 1));
}

// Produces the run of state S (the I-th block state) from at, up to its
// first stop, and returns where that is: through the rest of the block the
// state's last run stopped in when at lies in it, else from the block for
// at; then block by block.
template <class Compares, int S, size_t I>
ZLV_ALWAYS_INLINE const char *copyRun(const char *at, Output &out, LastBlocks &last) {
    constexpr uint64_t kAll = ~uint64_t{0}, kUnsureHere = kUnsure<Compares, S>;
    const char *block;
    uint64_t stops;
    if (const uintptr_t offset = reinterpret_cast<uintptr_t>(at) - last.base[I]; offset < kBlock) {
        block = at - offset;
        stops = last.stops[I] & kAll << offset;
        // Most runs that start again in a block stop in it, at a place
        // already looked at: nothing then changes in last.
        const size_t n = static_cast<size_t>(std::countr_zero(stops));
        if (stops != 0 && (kUnsureHere >> n & 1) == 0) {
            putRun<Compares>(out, at, n - offset);
            return block + n;
        }
    } else {
        block = blockFor<Compares>(at);
        if constexpr (Compares::kScansFirst) {
            // Byte by byte to the end of the block; where many bytes are
            // compared, to the end of the run.
            constexpr bool kOnlyScans = comparesOf(kPlans.state[S]) > Compares::kMostCompares;
            do {
                for (const char *p = at; p != block + kBlock; ++p)
                    if (stopsAt<S>(p)) {
                        putRun<Compares>(out, at, static_cast<size_t>(p - at));
                        return p;
                    }
                putRun<Compares>(out, at, static_cast<size_t>(block + kBlock - at));
                block += kBlock;
                at = block;
            } while (kOnlyScans);
            stops = copyBlocks<Compares, S>(block, out);
            at = block;
        } else {
            stops = stopsIn<Compares, S>(block, static_cast<size_t>(at - block));
        }
    }
    for (;;) {
        if (stops == 0) {  // none in the rest of the block
            putRun<Compares>(out, at, static_cast<size_t>(block + kBlock - at));
            at = block + kBlock;
            // After a block from the run, the blocks from a multiple of kLoad.
            if (const uintptr_t skip = reinterpret_cast<uintptr_t>(at) & (Compares::kLoad - 1); skip != 0) {
                block = at - skip;
                stops = stopsIn<Compares, S>(block, skip);
                continue;
            }
            block = at;
            stops = copyBlocks<Compares, S>(block, out);
            at = block;
        }
        const size_t n = static_cast<size_t>(std::countr_zero(stops));
        if ((kUnsureHere >> n & 1) == 0 || stopsAt<S>(block + n)) {
            last.base[I] = reinterpret_cast<uintptr_t>(block);
            last.stops[I] = stops;
            putRun<Compares>(out, at, static_cast<size_t>(block + n - at));
            return block + n;
        }
        stops &= stops - 1;  // the bytes after it do not make it stop
    }
}

// Produces the runs from at in block state s, and goes on through the stops
// whose row leads into another block state (see hopsTo): returns where the
// walk must take a step, s then being the state there.
template <class Compares, size_t... I>
ZLV_ALWAYS_INLINE const char *copyRuns(int &s, const char *at, Output &out, LastBlocks &last,
                                       std::index_sequence<I...>) {
    for (;;) {
        (void)((s == kBlockStates.at[I] &&
                ((at = copyRun<Compares, kBlockStates.at[I], I>(at, out, last)), true)) ||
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
    LastBlocks last;
    char hold[kHoldCapacity];
    size_t held = 0;  // below kHoldCapacity (see kHolding), so hold[held] is always inside
    char sink;        // where a byte goes that is not produced or falls past the buffer
    Output o{buffer, size, 0};
    uint64_t count = 0;
    const char *at = text;
    size_t state = stepIndex(NS_TEXT, 0);  // the state as kStepState bits
    unsigned char byte = static_cast<unsigned char>(at[0]);
    // The empty statement's one step ends the walk. Where the loop keeps
    // constants of the compares in registers it is taken before the loop,
    // which would otherwise load them for nothing.
    constexpr uint16_t kEmpty = kSteps.at[stepIndex(NS_TEXT, 0)];
    static_assert((kEmpty & (kStepState | F_BLOCK)) == 0, "the terminator ends the walk at once");
    static_assert((kEmpty & F_SLOW) == 0 || (kEmpty & F_EMPTY) != 0, "the empty statement is no failure");
    if (Compares::kHoldsSplats && byte == 0) {
        constexpr bool kProduces = (kEmpty & F_PRODUCE) != 0;  // nothing is held yet to flush
        if (kProduces && size != 0) buffer[0] = (kEmpty & F_AT) ? '@' : '\0';
        return {ST_OK, kProduces ? 1u : 0u};
    }
    for (;;) {
        uint16_t step = kSteps.at[state | byte];
        if (step & F_BLOCK) {
            o.count = count;
            int s = static_cast<int>(state >> kNextShift) - 1;
            at = copyRuns<Compares>(s, at, o, last, std::make_index_sequence<kBlockStates.count>());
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
