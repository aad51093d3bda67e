// SPDX-License-Identifier: MIT
// Text in bulk: the wide copy that stops at a zero unit, narrowing and
// widening. Each comes in vector blocks for every level the machine runs
// (SSE2, AVX2, AVX-512 on x86) and as the plain loop everywhere; the library
// takes the machine's widest, found once, and every level gives the same
// bytes (the tests hold each to the plain loop).
//
// copyToZero, narrow and widen read all of their count units. Text read
// across widths ends at its first zero, however many units its length
// claims, and the caller may own nothing behind it: narrowToZero and
// widenToZero search for that zero and convert the units before it in one
// pass over aligned chunks of the source, which cannot fault and whose
// bytes behind the zero decide nothing (see toZeroIn).
//
// Wide text is 16-bit units in the machine's byte order, taken as bytes and
// read and written with unitAt and putUnit (platform.h), so these functions
// work at any address: at an odd one the zero search goes unit by unit
// rather than in aligned vectors.
#pragma once

#include <cstddef>

#include "platform/cpu.h"
#include "platform/platform.h"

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
    // The index of the first zero unit among the count at src (count when
    // there is none), with the units before it, but no more than limit of
    // them, narrowed into dst as narrow does (with limit 0 it only
    // searches, and dst may be null). Writes nothing else, and nothing read
    // behind that zero unit decides anything: no program can tell that more
    // than the units up to it were looked at.
    size_t (*narrowToZero)(char *dst, const unsigned char *src, size_t count, size_t limit);
    // The same for count bytes at src, widened into dst as widen does.
    size_t (*widenToZero)(unsigned char *dst, const char *src, size_t count, size_t limit);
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
