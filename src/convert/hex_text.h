// SPDX-License-Identifier: MIT
// Bytes as upper-case hexadecimal digits, two a byte as "%.2X" writes them,
// in vector blocks for every level the machine runs (SSE2, AVX2, AVX-512 on
// x86) and a table of digit pairs everywhere (hex_text.cpp). Every level
// gives the same bytes; the tests hold each to the plain one.
#pragma once

#include <cstddef>

#include "platform/cpu.h"

namespace zlv {

// Writes the 2 * count digits of the count bytes at src at dst, and nothing
// else; reads the count bytes and nothing else. Neither needs alignment.
using HexDigitsWriter = void (*)(char *dst, const unsigned char *src, size_t count);

// The writer of a level: one above the machine's is taken as cpuLevel(),
// one this build has no code for (every vector level off x86) as the plain
// one.
HexDigitsWriter hexDigitsOf(CpuLevel level);

// The machine's own, found on the first call (which any number of threads
// may make at once) and the same on every later one.
inline HexDigitsWriter hexDigits() {
    static const HexDigitsWriter writer = hexDigitsOf(cpuLevel());
    return writer;
}

}  // namespace zlv
