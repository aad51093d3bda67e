// SPDX-License-Identifier: MIT
// The same-kind copies (copies.cpp), codes 1 to 4 of the handler table.
#pragma once

#include <cstdint>

#include "core/conv.h"

namespace zlv {

int32_t copyNarrowText(ConvContext *ctx);  // 1
int32_t copyWideText(ConvContext *ctx);    // 2
int32_t copyBinary(ConvContext *ctx);      // 3
int32_t copyFixed(ConvContext *ctx);       // 4

}  // namespace zlv
