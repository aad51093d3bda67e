// SPDX-License-Identifier: MIT
// Where the runs of the fast walk may stop, computed from the rows at
// compile time: each state's rows are run over every window of two and of
// three bytes, and the bytes whose windows come out otherwise than a copy
// become the state's stop rules. The static_asserts at the end pin the
// rules the table as it stands comes to.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "native/rows.h"

namespace zlv::native {

// ---- Where runs may stop ----------------------------------------------------
// A run is a stretch of bytes that a state copies into itself: ordinary text,
// quoted parts, literals, clause bodies. The fast walk moves runs 64 bytes at
// a time: it classifies a block into a bit mask of the places where the run
// must stop, copies the bytes before the first of them whole, and steps the
// table only there.
//
// A run must stop where the output could differ from a copy, which is not at
// every byte whose row leaves the run. Such a byte x can still be copied when
// the rows take x and the bytes after it to the same point as copying x and
// then taking those bytes in the same state: the same state, held bytes,
// output and place, or the same stop. Looking one byte ahead: in ordinary
// text a lone - is held and flushed back unchanged, so only - before - stops
// the run; c and C lead to a state that copies the byte after them too, so
// they stop it only before _ or before a byte that leaves ordinary text
// itself. Looking two bytes ahead the rows come together more often still:
// -- is flushed back unless ( or - or the end follows, c_ unless d, D or such
// a byte follows. Each state's stop rules come from running its rows over
// every such window of bytes:
//   hard        bytes that stop the run wherever they stand, the terminator
//               always among them
//   conditions  at[0], at[1], at[2]: a byte of at[0] stops the run when the
//               bytes after it are in at[1] and at[2] (any byte, in a window
//               of two); the first bytes that share the rest share a condition
// A state's runs go by blocks when they are entered with nothing held (the
// windows are run from an empty hold buffer) and at most kMaxListed bytes
// leave them; they are stepped otherwise.

// Any set of the 256 byte values.
struct ByteBits {
    std::array<uint64_t, 4> bits{};
    constexpr bool has(unsigned b) const { return (bits[b >> 6] >> (b & 63)) & 1; }
    constexpr void add(unsigned b) { bits[b >> 6] |= uint64_t{1} << (b & 63); }
    constexpr int size() const {
        return std::popcount(bits[0]) + std::popcount(bits[1]) + std::popcount(bits[2]) +
               std::popcount(bits[3]);
    }
    constexpr bool operator==(const ByteBits &) const = default;
    static constexpr ByteBits all() {
        return ByteBits{{~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}}};
    }
    // The bytes of a list.
    static constexpr ByteBits of(std::string_view list) {
        ByteBits set;
        for (char c : list) set.add(static_cast<unsigned char>(c));
        return set;
    }
};

// Where the rows have brought a scan of a few bytes.
struct Point {
    static constexpr size_t kMostOut = 12;  // a window produces at most the held bytes, itself and zeros
    int state = NS_TEXT;
    size_t pos = 0;  // bytes consumed
    bool stopped = false;
    bool failed = false;
    size_t held = 0;
    size_t produced = 0;
    std::array<char, kHoldCapacity> hold{};
    std::array<char, kMostOut> out{};

    constexpr void produce(char c) { out[produced++] = c; }
    constexpr bool sameAs(const Point &o) const {
        if (state != o.state || pos != o.pos || stopped != o.stopped || failed != o.failed ||
            held != o.held || produced != o.produced)
            return false;
        for (size_t i = 0; i < held; ++i)
            if (hold[i] != o.hold[i]) return false;
        for (size_t i = 0; i < produced; ++i)
            if (out[i] != o.out[i]) return false;
        return true;
    }
};

// A window: the few bytes from a place on that the stop rules take the rows
// over together, at most kMaxWindow (the byte and the two after it).
inline constexpr int kMaxWindow = 3;
using Window = std::array<unsigned char, kMaxWindow>;

// Takes the rows from p over the first `width` bytes of w (a zero among them
// is the end of the input) until they have been consumed or the scan stops.
constexpr Point walkWindow(Point p, const Window &w, size_t width) {
    size_t length = 0;
    while (length < width && w[length] != 0) ++length;
    while (!p.stopped && p.pos < width) {
        const unsigned char byte = p.pos == length ? 0 : w[p.pos];
        const ScanRow &row = rowFor(p.state, byte);
        switch (row.action) {
            case NA_HOLD:
                p.hold[p.held++] = static_cast<char>(byte);
                break;
            case NA_COPY:
                p.produce(static_cast<char>(byte));
                break;
            case NA_FLUSH:
                for (size_t i = 0; i < p.held; ++i) p.produce(p.hold[i]);
                p.held = 0;
                break;
            case NA_FAIL:
                p.failed = true;
                break;
            case NA_AT:
                p.produce('@');
                break;
            case NA_DROP:
                p.held = 0;
                break;
            default:
                break;
        }
        p.pos += row.advance != 0 ? 1 : 0;
        p.state = row.next;
        p.stopped = row.next == NS_STOP;
    }
    return p;
}

// Whether, in state s with nothing held, the first `width` bytes of w (w[0]
// not zero) do what copying w[0] and taking the rest in state s does.
constexpr bool copiesThrough(int s, const Window &w, size_t width) {
    Point scanned;
    scanned.state = s;
    Point copied = scanned;
    copied.produce(static_cast<char>(w[0]));
    copied.pos = 1;
    return walkWindow(scanned, w, width).sameAs(walkWindow(copied, w, width));
}

// Whether the row of state s for byte b copies it and stays: b continues a run.
constexpr bool continuesRun(int s, unsigned char b) {
    const ScanRow &row = rowFor(s, b);
    return b != 0 && row.action == NA_COPY && row.advance != 0 && row.next == s;
}

inline constexpr int kMaxListed = 8;      // bytes that may leave a run that goes by blocks
inline constexpr int kMaxConditions = 7;  // a class table has a bit for each, and one for the hard stops

struct Condition {
    std::array<ByteBits, kMaxWindow> at{};
};

struct StopRules {
    bool blocks = false;  // the state's runs go by blocks
    ByteBits hard;
    size_t count = 0;
    std::array<Condition, kMaxConditions> conditions{};

    // Adds "x, then a byte of second, then one of third"; false when there is
    // no room for another condition.
    constexpr bool add(unsigned x, const ByteBits &second, const ByteBits &third) {
        for (size_t i = 0; i < count; ++i)
            if (conditions[i].at[1] == second && conditions[i].at[2] == third) {
                conditions[i].at[0].add(x);
                return true;
            }
        if (count == kMaxConditions) return false;
        conditions[count].at[0].add(x);
        conditions[count].at[1] = second;
        conditions[count++].at[2] = third;
        return true;
    }
};

// A few bytes a block is compared with. The compares are compiled for each
// set, which is a template argument.
struct ByteSet {
    uint8_t count = 0;
    std::array<uint8_t, kMaxListed> bytes{};

    constexpr bool has(unsigned b) const {
        for (size_t i = 0; i < count; ++i)
            if (bytes[i] == b) return true;
        return false;
    }
    // Byte k of the set, for the block compares, whose loops count k as an
    // int: with an unsigned count gcc lays out the walks that inline them
    // otherwise than as they were measured.
    constexpr uint8_t byte(int k) const { return bytes[static_cast<size_t>(k)]; }
    // The set without the terminator.
    constexpr ByteSet withoutZero() const {
        ByteSet without;
        for (size_t i = 0; i < count; ++i)
            if (bytes[i] != 0) without.bytes[without.count++] = bytes[i];
        return without;
    }
    // The terminator alone.
    static constexpr ByteSet zero() {
        ByteSet set;
        set.count = 1;
        return set;
    }
    // The set of bits, or an empty set with count 0 when they are too many.
    static constexpr ByteSet of(const ByteBits &bits) {
        ByteSet set;
        if (bits.size() > kMaxListed) return set;
        for (unsigned b = 0; b < 256; ++b)
            if (bits.has(b)) set.bytes[set.count++] = static_cast<uint8_t>(b);
        return set;
    }
};

// The bytes after "x y" that make x stop a run of state s (every byte when
// y is the end).
constexpr ByteBits stoppingAfter(int s, unsigned char x, unsigned char y) {
    if (y == 0) return ByteBits::all();
    ByteBits third;
    for (unsigned z = 0; z < 256; ++z)
        if (!copiesThrough(s, {x, y, static_cast<unsigned char>(z)}, 3)) third.add(z);
    return third;
}

// The stop rules of state s over windows of `width` bytes (2 or 3).
constexpr StopRules stopRulesFor(int s, size_t width) {
    const StopRules none;
    if (kHolding.onEntry[s] != 0) return none;  // never entered, or entered holding bytes
    int leaving = 0;
    bool runs = false;
    for (int b = 1; b < 256; ++b) {
        if (continuesRun(s, static_cast<unsigned char>(b)))
            runs = true;
        else
            ++leaving;
    }
    if (!runs || leaving > kMaxListed) return none;

    StopRules rules;
    rules.hard.add(0);
    for (unsigned x = 1; x < 256; ++x) {
        if (continuesRun(s, static_cast<unsigned char>(x))) continue;
        ByteBits second;  // the bytes after x that make it stop the run, two bytes ahead
        for (unsigned y = 0; y < 256; ++y)
            if (!copiesThrough(s, {static_cast<unsigned char>(x), static_cast<unsigned char>(y), 0}, 2))
                second.add(y);
        if (second.size() == 0) continue;  // copied whatever follows
        // Too many to compare with: x stops the run wherever it stands.
        if (second.size() > kMaxListed) {
            rules.hard.add(x);
            continue;
        }
        bool fits = true;
        if (width == 2) {
            fits = rules.add(x, second, ByteBits::all());
        } else {
            // The bytes y of second, grouped by the bytes after them that
            // make x stop the run.
            const ByteSet ys = ByteSet::of(second);
            std::array<ByteBits, kMaxListed> third{};
            for (size_t i = 0; i < ys.count; ++i)
                third[i] = stoppingAfter(s, static_cast<unsigned char>(x), ys.bytes[i]);
            std::array<bool, kMaxListed> grouped{};
            for (size_t i = 0; i < ys.count; ++i) {
                if (grouped[i] || third[i].size() == 0) continue;
                ByteBits seconds;
                for (size_t k = i; k < ys.count; ++k)
                    if (third[k] == third[i]) {
                        seconds.add(ys.bytes[k]);
                        grouped[k] = true;
                    }
                fits = fits && rules.add(x, seconds, third[i]);
            }
        }
        if (!fits) return none;
    }
    rules.blocks = true;
    return rules;
}

using AllStopRules = PerState<StopRules>;
inline constexpr AllStopRules kPairRules = forEachState<StopRules>([](int s) { return stopRulesFor(s, 2); });
inline constexpr AllStopRules kTripleRules =
    forEachState<StopRules>([](int s) { return stopRulesFor(s, 3); });

// What the rules must come to for the rows as they stand. Each stopping
// byte leaves the run by its own row, and each byte after a first byte in a
// condition either leaves the run too or has a row in the state the first
// byte leads to: the rules add nothing the rows do not say.
constexpr bool rulesFollowTheRows(const AllStopRules &all) {
    for (int s = 0; s < NS_COUNT; ++s) {
        const StopRules &rules = all[s];
        if (!rules.blocks) continue;
        if (!rules.hard.has(0)) return false;
        for (unsigned b = 1; b < 256; ++b) {
            if (rules.hard.has(b) && continuesRun(s, static_cast<unsigned char>(b))) return false;
            for (size_t c = 0; c < rules.count; ++c) {
                const Condition &condition = rules.conditions[c];
                if (!condition.at[0].has(b)) continue;
                if (continuesRun(s, static_cast<unsigned char>(b))) return false;
                const int next = rowFor(s, static_cast<unsigned char>(b)).next;
                for (unsigned y = 1; y < 256; ++y) {
                    if (!condition.at[1].has(y) || !continuesRun(s, static_cast<unsigned char>(y))) continue;
                    bool rowInNext = false;
                    for (size_t r = kStarts.first(next); r < kStarts.first(next + 1); ++r)
                        rowInNext |= nativeScanTable[r].match == y;
                    if (!rowInNext) return false;
                }
            }
        }
    }
    return true;
}
static_assert(rulesFollowTheRows(kPairRules) && rulesFollowTheRows(kTripleRules));

// Whether state s has, in rules, the condition first, second, third
// (nullptr: any byte) and the hard stops given.
constexpr bool hasCondition(const StopRules &rules, std::string_view first, std::string_view second,
                            const char *third, size_t thirdLength = 0) {
    const ByteBits at2 = third == nullptr ? ByteBits::all() : ByteBits::of({third, thirdLength});
    for (size_t c = 0; c < rules.count; ++c) {
        const Condition &condition = rules.conditions[c];
        if (condition.at[0] == ByteBits::of(first) && condition.at[1] == ByteBits::of(second) &&
            condition.at[2] == at2)
            return true;
    }
    return false;
}

using std::string_view_literals::operator""sv;
// Ordinary text stops at the end, an opening brace and either quote (rows 2
// to 5 of NS_TEXT). One byte ahead, at - before - (NS_DASH's one byte row),
// and at c or C before _ (NS_TEXT_C's row) or before a byte that leaves
// ordinary text.
static_assert(kPairRules.state[NS_TEXT].hard == ByteBits::of("\0{\"'"sv) &&
              kPairRules.state[NS_TEXT].count == 2);
static_assert(hasCondition(kPairRules.state[NS_TEXT], "-", "-", nullptr) &&
              hasCondition(kPairRules.state[NS_TEXT], "cC", "_-{\"'cC", nullptr));
// Two bytes ahead: -- only before ( (NS_DASH2's row), - or the end, c_ only
// before d or D (NS_C_'s rows) or a byte that leaves ordinary text, cc only
// before _ or such a byte, c- only before -, and c before { or a quote
// whatever follows.
static_assert(kTripleRules.state[NS_TEXT].hard == kPairRules.state[NS_TEXT].hard &&
              kTripleRules.state[NS_TEXT].count == 5);
static_assert(hasCondition(kTripleRules.state[NS_TEXT], "-", "-", "(-\0", 3) &&
              hasCondition(kTripleRules.state[NS_TEXT], "cC", "_", "dD-{\"'cC", 8) &&
              hasCondition(kTripleRules.state[NS_TEXT], "cC", "cC", "_-{\"'cC", 7) &&
              hasCondition(kTripleRules.state[NS_TEXT], "cC", "-", "-", 1) &&
              hasCondition(kTripleRules.state[NS_TEXT], "cC", "{\"'", nullptr));
// Quoted parts and literals stop at their closing quote and the end.
static_assert(kPairRules.state[NS_QUOTED].hard == ByteBits::of("\0'"sv) &&
              kPairRules.state[NS_QUOTED].count == 0);
static_assert(kPairRules.state[NS_DQUOTED].hard == ByteBits::of("\0\""sv) &&
              kPairRules.state[NS_DQUOTED].count == 0);
static_assert(kPairRules.state[NS_LITERAL].hard == ByteBits::of("\0'"sv) &&
              kPairRules.state[NS_LITERAL].count == 0);
// A clause body stops at } and the end, and at * before ) or the end (a *
// at the end is held, not produced, before the scan fails); two bytes ahead
// *) only before - or the end.
static_assert(kPairRules.state[NS_BODY].hard == ByteBits::of("\0}"sv) &&
              hasCondition(kPairRules.state[NS_BODY], "*", ")\0"sv, nullptr));
static_assert(hasCondition(kTripleRules.state[NS_BODY], "*", "\0"sv, nullptr) &&
              hasCondition(kTripleRules.state[NS_BODY], "*", ")", "-\0", 2));

}  // namespace zlv::native
