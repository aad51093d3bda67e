// SPDX-License-Identifier: MIT
// The machinery the grammars share: how a row is picked from a state's row
// list, the dense transition table derived from the row lists at compile
// time, and the one scanning loop that walks it.
//
// A grammar is written as one flat array of ScanRow: the row list of state
// 0, then that of state 1, and so on, each list closed by its default row.
// That array is the grammar's only definition. From it, at compile time,
// denseTable() asks pickRow() which row every (state, byte) pair takes and
// records that row's action, advance and next state in one 16-bit entry, so
// the loop does a single lookup per character instead of walking a list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "scan/scan.h"

namespace zlv::scanning {

// Number of states of a grammar: one default row closes each state's list.
template <size_t N>
constexpr int countStates(const ScanRow (&rows)[N]) {
    int states = 0;
    for (const ScanRow &row : rows) states += row.match == kMatchDefault;
    return states;
}

// Index of the first row of each state's list.
template <int States>
using StateStarts = std::array<size_t, static_cast<size_t>(States)>;

template <int States, size_t N>
constexpr StateStarts<States> stateStarts(const ScanRow (&rows)[N]) {
    StateStarts<States> starts{};
    size_t state = 0;
    starts[0] = 0;
    for (size_t i = 0; i + 1 < N; ++i)
        if (rows[i].match == kMatchDefault) starts[++state] = i + 1;
    return starts;
}

// The row that state takes for byte c: the first row of the state's list
// that matches c (a digit row matches '0' to '9', any other row but the
// default its own byte), else the default row that closes the list.
template <int States, size_t N>
constexpr size_t pickRow(const ScanRow (&rows)[N], const StateStarts<States> &starts, int state,
                         unsigned char c) {
    for (size_t i = starts[static_cast<size_t>(state)];; ++i) {
        const ScanRow &row = rows[i];
        if (row.match == kMatchDefault) return i;
        if (row.match == kMatchDigit ? c >= '0' && c <= '9' : row.match == c) return i;
    }
}

// One dense entry: bits 0-7 the next state, bit 8 the advance flag, bits
// 9-15 the action.
using DenseEntry = uint16_t;
constexpr int kActionShift = 9;
constexpr DenseEntry kAdvanceBit = 1 << 8;
constexpr int kMaxAction = (1 << (16 - kActionShift)) - 1;

template <int States>
using DenseTable = std::array<DenseEntry, static_cast<size_t>(States) * 256>;

// Checks that a row array is a well-formed grammar of States states whose
// rows fit a dense entry, and that no state consumes the terminator, so
// that no scan can run past the end of its text.
template <int States, size_t N>
constexpr bool wellFormed(const ScanRow (&rows)[N]) {
    if (States < 1 || States > 255 || countStates(rows) != States) return false;
    if (rows[N - 1].match != kMatchDefault) return false;
    for (const ScanRow &row : rows)
        if (row.action < 0 || row.action > kMaxAction || row.next < 0 || row.next > States) return false;
    const auto starts = stateStarts<States>(rows);
    for (int state = 0; state < States; ++state)
        if (rows[pickRow<States>(rows, starts, state, 0)].advance != 0) return false;
    return true;
}

// The most times one scan can take a row whose action is the given one,
// over every path through the states (every row of a state's list counts as
// a way on, so the bound is from above), or -1 when a loop of states can
// take it again and again. A grammar shows with it that a field it
// accumulates digit by digit stays within its width.
template <int States, size_t N>
constexpr int mostActionRuns(const ScanRow (&rows)[N], int action) {
    const auto starts = stateStarts<States>(rows);
    // most[s]: the most runs on a path from state 0 into s; -1 unreached.
    std::array<int, static_cast<size_t>(States) + 1> most{};
    for (int &m : most) m = -1;
    most[0] = 0;
    // A path without a repeated state has at most States steps; a count that
    // still grows after that many rounds lies on a loop.
    for (int round = 0; round <= States; ++round) {
        bool grew = false;
        for (int state = 0; state < States; ++state) {
            if (most[static_cast<size_t>(state)] < 0) continue;
            for (size_t i = starts[static_cast<size_t>(state)];; ++i) {
                int runs = most[static_cast<size_t>(state)] + (rows[i].action == action ? 1 : 0);
                int &next = most[static_cast<size_t>(rows[i].next)];
                if (runs > next) {
                    next = runs;
                    grew = true;
                }
                if (rows[i].match == kMatchDefault) break;
            }
        }
        if (!grew) {
            int highest = 0;
            for (int m : most) highest = m > highest ? m : highest;
            return highest;
        }
    }
    return -1;
}

template <int States, size_t N>
constexpr DenseTable<States> denseTable(const ScanRow (&rows)[N]) {
    const auto starts = stateStarts<States>(rows);
    DenseTable<States> table{};
    for (int state = 0; state < States; ++state)
        for (int c = 0; c < 256; ++c) {
            const ScanRow &row = rows[pickRow<States>(rows, starts, state, static_cast<unsigned char>(c))];
            table[static_cast<size_t>(state) * 256 + static_cast<size_t>(c)] = static_cast<DenseEntry>(
                row.action << kActionShift | (row.advance != 0 ? kAdvanceBit : 0) | row.next);
        }
    return table;
}

// The scanning loop. Starting in state 0 at text, it takes the row for the
// current state and character, calls act(action, character), moves one
// character on when the row advances, and goes to the row's next state
// until that is the end state (States). act returns false to stop the scan
// at once (a reject); walk then returns null. Otherwise walk returns the
// first character not consumed.
template <int States, typename Act>
inline const char *walk(const DenseTable<States> &table, const char *text, Act &&act) {
    const char *p = text;
    unsigned state = 0;
    do {
        unsigned char c = static_cast<unsigned char>(*p);
        DenseEntry entry = table[state * 256 + c];
        if (!act(entry >> kActionShift, c)) return nullptr;
        p += (entry & kAdvanceBit) != 0;
        state = entry & 0xFF;
    } while (state < static_cast<unsigned>(States));
    return p;
}

}  // namespace zlv::scanning
