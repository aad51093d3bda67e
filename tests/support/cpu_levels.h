// SPDX-License-Identifier: MIT
// The vector levels a test runs code of: every level up to the machine's,
// the plain one included, so that a machine runs the forms of the levels
// below its own too.
#pragma once

#include <vector>

#include "platform/cpu.h"

namespace testutil {

inline std::vector<zlv::CpuLevel> machineLevels() {
    std::vector<zlv::CpuLevel> levels;
    for (int level = 0; level <= static_cast<int>(zlv::cpuLevel()); ++level)
        levels.push_back(static_cast<zlv::CpuLevel>(level));
    return levels;
}

inline const char *levelName(zlv::CpuLevel level) {
    static const char *const kNames[] = {"Scalar", "Sse2", "Avx2", "Avx512"};
    return kNames[static_cast<int>(level)];
}

}  // namespace testutil
