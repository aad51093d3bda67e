// SPDX-License-Identifier: MIT
// The type codes that reach a handler, so that a table of handler cases can
// also be run through the front ends, as callers run it.
#pragma once

#include <cstdint>
#include <utility>

#include "api/routes.h"

namespace testutil {

// The first pair of type codes (source, target) whose conversion runs
// handler; {0, 0} when none does.
inline std::pair<int32_t, int32_t> typesRunning(zlv::ConvHandler handler) {
    for (uint32_t source = 0; source < zlv::kTypeCount; ++source)
        for (uint32_t target = 0; target < zlv::kTypeCount; ++target)
            if (zlv::routeTable.rows[source][target].handler == handler)
                return {static_cast<int32_t>(source), static_cast<int32_t>(target)};
    return {0, 0};
}

}  // namespace testutil
