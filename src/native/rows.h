// SPDX-License-Identifier: MIT
// What the rewriter computes from its rows alone, at compile time: where
// each state's rows begin, the row that applies for every state and byte,
// and the checks that the table is well formed, that no chain of rows which
// do not advance can stand still, and that the hold buffer never overflows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "native/grammar.h"

namespace zlv::native {

// One T for each state, indexed by the state as the rows hold it.
template <class T>
struct PerState {
    std::array<T, NS_COUNT> state{};
    constexpr T &operator[](int s) { return state[static_cast<size_t>(s)]; }
    constexpr const T &operator[](int s) const { return state[static_cast<size_t>(s)]; }
};

// One T for each state, as make(s) gives it.
template <class T, class Make>
constexpr PerState<T> forEachState(Make make) {
    PerState<T> all;
    for (int s = 0; s < NS_COUNT; ++s) all[s] = make(s);
    return all;
}

// Where each state's rows begin: a state's list ends once both its end row
// and its default row have been seen. at[NS_COUNT] is one past the last
// row; it is 0 when the rows do not make NS_COUNT such lists.
struct StateStarts {
    std::array<uint16_t, NS_COUNT + 1> at{};
    // The rows of state s are those from first(s) up to first(s + 1).
    constexpr size_t first(int s) const { return at[static_cast<size_t>(s)]; }
};

constexpr StateStarts findStateStarts() {
    StateStarts s{};
    size_t state = 0;
    bool seenEnd = false, seenDefault = false;
    for (size_t r = 0; r < kRowCount; ++r) {
        if (state >= NS_COUNT) return StateStarts{};  // rows left over
        seenEnd |= nativeScanTable[r].match == M_END;
        seenDefault |= nativeScanTable[r].match == M_ANY;
        if (seenEnd && seenDefault) {
            s.at[++state] = static_cast<uint16_t>(r + 1);
            seenEnd = seenDefault = false;
        }
    }
    if (state != NS_COUNT || seenEnd || seenDefault) return StateStarts{};
    return s;
}

inline constexpr StateStarts kStarts = findStateStarts();
static_assert(kStarts.at[NS_COUNT] == kRowCount, "the rows must make exactly one list per state");

// The row the plain walk selects: the first row of the state, in table
// order, that applies. At the end of the input only the end row applies;
// before it a row applies if it matches the byte or is the default row.
constexpr size_t selectRow(int state, unsigned char byte, bool atEnd) {
    for (size_t r = kStarts.first(state); r < kStarts.first(state + 1); ++r) {
        uint8_t match = nativeScanTable[r].match;
        if (atEnd ? match == M_END : (match != M_END && (match == byte || match == M_ANY))) return r;
    }
    return kRowCount;  // not reached: every state has an end row and a default row
}

// The table's shape: one end row and one default row per state, no byte row
// after the default row (it could never apply), actions and next states in
// range, and no end row that advances (the scan never moves past the end).
constexpr bool tableIsWellFormed() {
    for (int s = 0; s < NS_COUNT; ++s) {
        int ends = 0, defaults = 0;
        for (size_t r = kStarts.first(s); r < kStarts.first(s + 1); ++r) {
            const ScanRow &row = nativeScanTable[r];
            if (row.action < 0 || row.action >= NA_COUNT) return false;
            if (row.next < NS_STOP || row.next >= NS_COUNT) return false;
            if (row.action == NA_FAIL && row.next != NS_STOP) return false;
            if (row.match == M_END) {
                ++ends;
                if (row.advance != 0) return false;
            } else if (row.match == M_ANY) {
                ++defaults;
            } else if (defaults != 0) {
                return false;
            }
        }
        if (ends != 1 || defaults != 1) return false;
    }
    return true;
}
static_assert(tableIsWellFormed());

// For every state and byte (0 standing for the end of the input), the row
// that applies, as an offset from the state's first row.
struct RowIndex {
    PerState<std::array<uint8_t, 256>> offset{};
};

constexpr RowIndex buildRowIndex() {
    RowIndex index{};
    for (int s = 0; s < NS_COUNT; ++s)
        for (unsigned b = 0; b < 256; ++b)
            index.offset[s][b] =
                static_cast<uint8_t>(selectRow(s, static_cast<unsigned char>(b), b == 0) - kStarts.first(s));
    return index;
}

inline constexpr RowIndex kRowIndex = buildRowIndex();

constexpr const ScanRow &rowFor(int s, unsigned char byte) {
    return nativeScanTable[kStarts.first(s) + kRowIndex.offset[s][byte]];
}

// Rows that do not advance leave the byte for the next state. Following them
// from any state on any byte must come to a row that advances or stops
// within NS_COUNT steps, so every walk moves on and ends.
constexpr bool noStandingCycle() {
    for (int s = 0; s < NS_COUNT; ++s)
        for (int b = 0; b < 256; ++b) {
            int state = s;
            for (int steps = 0;; ++steps) {
                if (steps > NS_COUNT) return false;
                const ScanRow &row = rowFor(state, static_cast<unsigned char>(b));
                if (row.advance != 0 || row.next == NS_STOP) break;
                state = row.next;
            }
        }
    return true;
}
static_assert(noStandingCycle());

// The most bytes held on entry to each state and at any point: the count
// held on entry to each state is carried along every row (hold adds one,
// flush and drop empty the buffer) until nothing changes; a holding loop
// would grow past the capacity. onEntry is -1 for a state no row leads to.
struct Holding {
    PerState<int> onEntry{};
    size_t most = 0;
};

constexpr Holding findHolding() {
    Holding h;
    PerState<int> &held = h.onEntry;
    held.state.fill(-1);
    held[NS_TEXT] = 0;
    for (bool changed = true; changed;) {
        changed = false;
        for (int s = 0; s < NS_COUNT; ++s) {
            if (held[s] < 0) continue;
            for (size_t r = kStarts.first(s); r < kStarts.first(s + 1); ++r) {
                const ScanRow &row = nativeScanTable[r];
                int after = row.action == NA_HOLD                             ? held[s] + 1
                            : row.action == NA_FLUSH || row.action == NA_DROP ? 0
                                                                              : held[s];
                if (after > static_cast<int>(h.most)) h.most = static_cast<size_t>(after);
                if (h.most > kHoldCapacity) return h;
                if (row.next != NS_STOP && after > held[row.next]) {
                    held[row.next] = after;
                    changed = true;
                }
            }
        }
    }
    return h;
}

inline constexpr Holding kHolding = findHolding();
// The fast walk stores each byte at hold[held] whether it holds it or not,
// so the buffer needs one byte more than is ever held (four: the word call).
static_assert(kHolding.most < kHoldCapacity);

}  // namespace zlv::native
