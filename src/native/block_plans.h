// SPDX-License-Identifier: MIT
// What the fast walk's blocks are made of, computed from the stop rules at
// compile time: the block plans (the few bytes each state's blocks are
// compared with), the states whose runs go by blocks, the packed step of
// every state and byte, the splats the vector compares load, and the byte
// classes and class tables of the levels that look bytes up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "native/stop_rules.h"

namespace zlv::native {

// The fast walk moves runs a block of 64 bytes at a time.
inline constexpr size_t kBlock = 64;

inline constexpr int kMaxPairs = 2;  // two-byte conditions a compared block looks at

// The stop rules of a window of two bytes as sets to compare a block with:
// a byte of first[g] stops the run when a byte of follow[g] comes next. The
// terminator is one of the hard stops, so a block is compared with it like
// any other byte: the walk needs no length.
//
// A follow set often holds the other sets whole (in ordinary text, c or C
// stops the run before a quote, a brace, a - or another c), so it is put
// together from their masks and compared only with the bytes it holds
// beside them (followRest[g]; followTakes[g] says which: kTakesHard, and
// kTakesFirst and kTakesFollow shifted by the group). A set taken so may
// bring the terminator in, which only makes a byte before the terminator
// stop the run where the step there does the same as a copy would: a stop
// the walk does not need is one more step, never another output.
inline constexpr uint8_t kTakesHard = 1;
inline constexpr uint8_t kTakesFirst = 2;                          // << g
inline constexpr uint8_t kTakesFollow = kTakesFirst << kMaxPairs;  // << g
struct BlockPlan {
    bool blocks = false;  // the state's runs go by blocks
    ByteSet hard;
    uint8_t pairs = 0;
    std::array<ByteSet, kMaxPairs> first{}, follow{};
    std::array<uint8_t, kMaxPairs> followTakes{};
    std::array<ByteSet, kMaxPairs> followRest{};
};

// Which of the plan's sets before follow[g] it takes, and what remains.
constexpr void takeSets(BlockPlan &plan, size_t g) {
    const ByteSet &follow = plan.follow[g];
    ByteBits covered;
    auto take = [&](const ByteSet &set, uint8_t bit) {
        bool within = true, shares = false;
        for (size_t i = 0; i < set.count; ++i) {
            within = within && (set.bytes[i] == 0 || follow.has(set.bytes[i]));
            shares = shares || (set.bytes[i] != 0 && follow.has(set.bytes[i]));
        }
        if (!within || !shares) return;
        plan.followTakes[g] |= bit;
        for (size_t i = 0; i < set.count; ++i) covered.add(set.bytes[i]);
    };
    take(plan.hard, kTakesHard);
    for (size_t k = 0; k < plan.pairs; ++k) take(plan.first[k], static_cast<uint8_t>(kTakesFirst << k));
    for (size_t k = 0; k < g; ++k) take(plan.follow[k], static_cast<uint8_t>(kTakesFollow << k));
    for (size_t i = 0; i < follow.count; ++i)
        if (!covered.has(follow.bytes[i]))
            plan.followRest[g].bytes[plan.followRest[g].count++] = follow.bytes[i];
}

constexpr BlockPlan planFrom(const StopRules &rules) {
    BlockPlan plan;
    if (!rules.blocks || rules.count > kMaxPairs) return BlockPlan{};
    plan.hard = ByteSet::of(rules.hard);
    for (size_t g = 0; g < rules.count; ++g) {
        plan.first[g] = ByteSet::of(rules.conditions[g].at[0]);
        plan.follow[g] = ByteSet::of(rules.conditions[g].at[1]);
        if (plan.first[g].count == 0 || plan.follow[g].count == 0 ||
            !(rules.conditions[g].at[2] == ByteBits::all()))
            return BlockPlan{};
    }
    if (!plan.hard.has(0)) return BlockPlan{};
    plan.pairs = static_cast<uint8_t>(rules.count);
    for (size_t g = 0; g < plan.pairs; ++g) takeSets(plan, g);
    plan.blocks = true;
    return plan;
}

inline constexpr PerState<BlockPlan> kPlans =
    forEachState<BlockPlan>([](int s) { return planFrom(kPairRules[s]); });
// The plans of the compared blocks are the rules of two bytes. In ordinary
// text the follow set of - is - itself, and that of c and C everything the
// block is compared with anyway, and _.
static_assert(kPlans.state[NS_TEXT].blocks && kPlans.state[NS_TEXT].pairs == 2 &&
              kPlans.state[NS_BODY].blocks);
static_assert(kPlans.state[NS_TEXT].followTakes[0] == kTakesFirst &&
              kPlans.state[NS_TEXT].followRest[0].count == 0 &&
              kPlans.state[NS_TEXT].followTakes[1] ==
                  (kTakesHard | kTakesFirst | kTakesFirst << 1 | kTakesFollow) &&
              kPlans.state[NS_TEXT].followRest[1].count == 1 &&
              kPlans.state[NS_TEXT].followRest[1].bytes[0] == '_');

// The states whose runs go by blocks, in state order.
struct BlockStates {
    std::array<int, NS_COUNT> at{};
    size_t count = 0;
};

constexpr BlockStates findBlockStates() {
    BlockStates states;
    for (int s = 0; s < NS_COUNT; ++s)
        if (kPlans[s].blocks) states.at[states.count++] = s;
    return states;
}

inline constexpr BlockStates kBlockStates = findBlockStates();

// ---- The fast walk's steps --------------------------------------------------
// For every state and byte (0 standing for the end of the input), what the
// row that applies does, packed into 16 bits, so that one load replaces the
// row search and the action needs few branches.
inline constexpr uint16_t F_ADVANCE = 1 << 0;  // the row advances
inline constexpr uint16_t F_PRODUCE = 1 << 1;  // copy or at sign: one byte out
inline constexpr uint16_t F_AT = 1 << 2;       // the byte out is @
inline constexpr uint16_t F_HOLD = 1 << 3;     // the byte goes into the hold buffer
inline constexpr uint16_t F_EMPTY = 1 << 4;    // flush or drop: the hold buffer ends empty
inline constexpr uint16_t F_SLOW = 1 << 5;     // flush or fail
inline constexpr uint16_t F_BLOCK = 1 << 6;    // the state's runs go by blocks and the byte is no hard stop
inline constexpr uint16_t F_HOP = 1 << 7;  // where such a run stops, the row leads into another (see hopsTo)
inline constexpr int kNextShift = 8;       // the next state plus one; 0 is stop

constexpr uint16_t packStep(const ScanRow &row) {
    uint16_t step = static_cast<uint16_t>((row.next + 1) << kNextShift);
    if (row.advance != 0) step |= F_ADVANCE;
    switch (row.action) {
        case NA_HOLD:
            step |= F_HOLD;
            break;
        case NA_COPY:
            step |= F_PRODUCE;
            break;
        case NA_FLUSH:
            step |= F_SLOW | F_EMPTY;
            break;
        case NA_FAIL:
            step |= F_SLOW;
            break;
        case NA_AT:
            step |= F_PRODUCE | F_AT;
            break;
        case NA_DROP:
            step |= F_EMPTY;
            break;
        default:
            break;
    }
    return step;
}

// The steps of state s lie at ((s + 1) << 8) | byte, so the high byte of a
// step is where the next state's steps begin; the first 256 entries (stop)
// are never looked at.
struct Steps {
    std::array<uint16_t, (NS_COUNT + 1) * 256> at{};
};

constexpr size_t stepIndex(int state, unsigned char byte) {
    return (static_cast<size_t>(state + 1) << 8) | byte;
}

// Whether the row of block state s for byte b, where a run stops, advances
// into another block state producing at most b itself (nothing is held in a
// block state, so a drop produces nothing): the block copy goes on there, as
// from a quote into the quoted part and back.
constexpr bool hopsTo(int s, unsigned char b) {
    const ScanRow &row = rowFor(s, b);
    const bool quiet = row.action == NA_COPY || row.action == NA_NONE || row.action == NA_DROP;
    return kPlans[s].blocks && b != 0 && quiet && row.advance != 0 && row.next != NS_STOP &&
           kPlans[row.next].blocks;
}

constexpr Steps buildSteps() {
    Steps steps{};
    for (int s = 0; s < NS_COUNT; ++s)
        for (int b = 0; b < 256; ++b) {
            const unsigned char byte = static_cast<unsigned char>(b);
            uint16_t step = packStep(rowFor(s, byte));
            if (kPlans[s].blocks && byte != 0 && !kPlans[s].hard.has(byte)) step |= F_BLOCK;
            if (hopsTo(s, byte)) step |= F_HOP;
            steps.at[stepIndex(s, byte)] = step;
        }
    return steps;
}

inline constexpr Steps kSteps = buildSteps();
static_assert(NS_COUNT + 1 < (1 << (16 - kNextShift)));
inline constexpr uint16_t kStepState = 0xFF00;  // the part of a step that selects the next state

// Every byte a plan compares with, repeated over a block: the compares load
// them from here rather than build them at each run.
struct Splats {
    static constexpr int kMost = 16;
    std::array<uint8_t, 256> row{};  // where each byte's block lies, for the bytes listed
    size_t count = 0;
    alignas(kBlock) std::array<std::array<uint8_t, kBlock>, kMost> block{};
};

constexpr Splats findSplats() {
    Splats splats;
    auto list = [&splats](const ByteSet &set) {
        for (size_t i = 0; i < set.count; ++i) {
            const uint8_t b = set.bytes[i];
            bool listed = false;
            for (size_t r = 0; r < splats.count; ++r) listed |= splats.block[r][0] == b;
            if (listed) continue;
            if (splats.count == Splats::kMost) return false;
            splats.row[b] = static_cast<uint8_t>(splats.count);
            splats.block[splats.count++].fill(b);
        }
        return true;
    };
    for (const BlockPlan &plan : kPlans.state) {
        bool fits = list(plan.hard);
        for (size_t g = 0; g < plan.pairs; ++g) fits = fits && list(plan.first[g]) && list(plan.follow[g]);
        if (!fits) return Splats{};
    }
    return splats;
}

inline constexpr Splats kSplats = findSplats();
static_assert(kSplats.count > 0, "every byte the plans list has its block");

inline const void *splat(uint8_t byte) { return kSplats.block[kSplats.row[byte]].data(); }

// Byte classes from the stop rules of three bytes, for each block state: at[0]
// has bit 7 for a hard stop and bit c for a byte of condition c's at[0];
// at[1] and at[2] have bit 7 for every byte and bit c for a byte of the
// condition's at[1] or at[2]. A run stops at byte i when at[0] of it, at[1]
// of the byte after and at[2] of the one after that share a bit. A scan
// byte by byte looks them up directly; a block's lookups use ClassTables.
struct ByteClasses {
    static constexpr uint8_t kHard = 0x80;
    bool blocks = false;  // the state's runs go by blocks
    std::array<std::array<uint8_t, 256>, kMaxWindow> at{};
};

constexpr ByteClasses classesFrom(const StopRules &rules) {
    ByteClasses classes;
    if (!rules.blocks) return classes;
    for (unsigned b = 0; b < 256; ++b) {
        classes.at[0][b] = rules.hard.has(b) ? ByteClasses::kHard : 0;
        classes.at[1][b] = classes.at[2][b] = ByteClasses::kHard;
        for (size_t c = 0; c < rules.count; ++c)
            for (size_t k = 0; k < kMaxWindow; ++k)
                if (rules.conditions[c].at[k].has(b)) classes.at[k][b] |= static_cast<uint8_t>(1 << c);
    }
    classes.blocks = true;
    return classes;
}

inline constexpr PerState<ByteClasses> kByteClasses =
    forEachState<ByteClasses>([](int s) { return classesFrom(kTripleRules[s]); });

// The classes for the levels that look a block's bytes up in 128 entries:
// bytes from 128 up are looked up by their low seven bits, so the tables are
// usable only when none of them stops a run or opens a condition (their
// class in at[0] is then 0, given by zeroing) and each one's class in at[1]
// and at[2] holds no bit that of its low seven bits lacks: such a lookup can
// only add stops, never lose one.
struct ClassTables {
    bool usable = false;
    int ahead = 0;  // bytes after the stop that some condition looks at: 0, 1 or 2
    alignas(64) std::array<std::array<uint8_t, 128>, kMaxWindow> at{};
};

constexpr ClassTables tablesFrom(const StopRules &rules, const ByteClasses &full) {
    ClassTables t;
    if (!rules.blocks) return t;
    for (size_t c = 0; c < rules.count; ++c) {
        if (!(rules.conditions[c].at[1] == ByteBits::all())) t.ahead = t.ahead > 1 ? t.ahead : 1;
        if (!(rules.conditions[c].at[2] == ByteBits::all())) t.ahead = 2;
    }
    for (unsigned b = 128; b < 256; ++b) {
        if (full.at[0][b] != 0) return ClassTables{};
        for (size_t k = 1; k < kMaxWindow; ++k)
            if ((full.at[k][b] & ~full.at[k][b - 128]) != 0) return ClassTables{};
    }
    for (size_t k = 0; k < kMaxWindow; ++k)
        for (size_t b = 0; b < 128; ++b) t.at[k][b] = full.at[k][b];
    t.usable = true;
    return t;
}

inline constexpr PerState<ClassTables> kClassTables =
    forEachState<ClassTables>([](int s) { return tablesFrom(kTripleRules[s], kByteClasses[s]); });
static_assert(kClassTables.state[NS_TEXT].usable && kClassTables.state[NS_TEXT].ahead == 2);

}  // namespace zlv::native
