// SPDX-License-Identifier: MIT
// Text in bulk: the wide copy that stops at a zero unit, narrowing and
// widening. Each comes in vector blocks for every level the machine runs
// (SSE2, AVX2, AVX-512 on x86) and as the plain loop everywhere; the library
// takes the machine's widest, found once, and every level gives the same
// bytes (the tests hold each to the plain loop).
//
// Each reads all of its count units, so the search for the end of a text
// that must read nothing behind its zero (text read across widths) is not
// here: it reads unit by unit, or through memchr.
//
// Wide text is 16-bit units in the machine's byte order, at addresses that
// need not be aligned, so the units are passed as bytes.
#pragma once

#include <cstddef>

#include "platform/cpu.h"

namespace zlv {

struct TextUnits {
    // Copies the count units at src to dst up to the first zero unit and
    // returns its index (count when there is none). The units from that zero
    // on may be copied too: the caller fills them with zeros. Reads and
    // writes nothing beyond the count units.
    size_t (*copyToZero)(unsigned char *dst, const unsigned char *src, size_t count);
    // The count units at src as count bytes at dst, a unit above 0xFF as
    // kNoNarrowForm ('?').
    void (*narrow)(char *dst, const unsigned char *src, size_t count);
    // The count bytes at src as count units at dst, each byte's value the
    // unit's.
    void (*widen)(unsigned char *dst, const char *src, size_t count);
};

// The functions of one level: the tests run each level the machine has. A
// level above the machine's is taken as cpuLevel(), and one this build has
// no code for (every vector level off x86) as the plain loops.
const TextUnits &textUnitsOf(CpuLevel level);

// The machine's own, found on the first call (which any number of threads
// may make at once) and the same on every later one.
inline const TextUnits &textUnits() {
    static const TextUnits &units = textUnitsOf(cpuLevel());
    return units;
}

}  // namespace zlv
