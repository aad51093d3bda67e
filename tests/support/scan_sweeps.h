// SPDX-License-Identifier: MIT
// Sweeps over texts for the tests that hold a scanner's hand-written path
// equal to its table walk.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace testutil {

// Calls check on every text of up to maxLength characters over alphabet.
template <typename Check>
void everyText(const std::string &alphabet, size_t maxLength, Check check) {
    std::string text;
    std::vector<size_t> at;
    for (size_t length = 0; length <= maxLength; ++length) {
        at.assign(length, 0);
        text.assign(length, alphabet[0]);
        while (true) {
            check(text);
            size_t i = 0;
            while (i < length && ++at[i] == alphabet.size()) {
                at[i] = 0;
                text[i] = alphabet[0];
                ++i;
            }
            if (i == length) break;
            text[i] = alphabet[at[i]];
        }
    }
}

// Calls check on every text made of one piece from each list, in order.
template <typename Check>
void everyCombination(const std::vector<std::vector<std::string>> &parts, Check check) {
    std::vector<size_t> at(parts.size(), 0);
    while (true) {
        std::string text;
        for (size_t i = 0; i < parts.size(); ++i) text += parts[i][at[i]];
        check(text);
        size_t i = 0;
        while (i < parts.size() && ++at[i] == parts[i].size()) at[i++] = 0;
        if (i == parts.size()) return;
    }
}

// Reports that a scanner's hand-written path and its table walk differ on
// text; only the first few, since a broken path differs on thousands.
inline void reportDifference(const char *scanner, const std::string &text) {
    static int reported = 0;
    if (++reported <= 10) ADD_FAILURE() << scanner << " and its table walk differ on \"" << text << "\"";
}

// Longer sweeps when ZLV_EXHAUSTIVE is set in the environment.
inline bool exhaustiveSweeps() { return std::getenv("ZLV_EXHAUSTIVE") != nullptr; }

// The random draws of a generated sweep: count, divided by ZLV_SWEEP_SCALE
// where that is set (the cross builds set it under an emulator: the same
// tests, fewer draws).
inline long sweepDraws(long count) {
    const char *env = std::getenv("ZLV_SWEEP_SCALE");
    long scale = env ? std::atol(env) : 1;
    return scale > 1 ? count / scale : count;
}

}  // namespace testutil
