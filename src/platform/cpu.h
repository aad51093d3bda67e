// SPDX-License-Identifier: MIT
// The vector instruction sets this machine runs, found once at run time, and
// the one place that turns a level into the code compiled for it.
//
// The library is built for its architecture's baseline (on x86-64 that
// includes SSE2), so it loads on every machine of the architecture. A
// function marked ZLV_TARGET_AVX2 or ZLV_TARGET_AVX512 (compiler.h) may use
// those instructions and is called only when cpuLevel() says the machine
// runs them. The marks exist where ZLV_X86_VECTORS is 1 (x86 with a
// GNU-style compiler); elsewhere cpuLevel() is CpuLevel::Scalar and only
// plain code is built.
//
// Code for several levels shares one body like this: the body is a template
// over a struct of per-level operations, marked ZLV_ALWAYS_INLINE and
// instantiated only inside a function marked for its level; the operations
// are marked for their level (and plain inline), take and return plain
// integers and pointers, never vectors, and are inlined once the body is.
#pragma once

#include <cstdint>

#include "platform/compiler.h"

namespace zlv {

// Ordered: a machine that runs a level runs every level below it.
enum class CpuLevel : uint8_t {
    Scalar,  // plain integer code, what every architecture runs
    Sse2,    // 16-byte vectors
    Avx2,    // 32-byte vectors, with BMI1 and BMI2
    Avx512,  // 64-byte vectors, 64-bit byte masks, byte permutes and 52-bit multiplies
             // (AVX-512 F, BW, VL, VBMI and IFMA, which every machine with VBMI has)
};

// The highest level this machine runs. Found on the first call, which any
// number of threads may make at once; every later call returns the same.
CpuLevel cpuLevel();

// One entry (a function, or a table of functions) for each level that a
// piece of code is compiled for. A build without vector code leaves the
// vector entries empty. at() is the one place that turns a level into an
// entry: the entry of the highest level at or below the one asked for that
// this build compiled and this machine runs, so a test may ask for any
// level and a caller for cpuLevel().
template <class Entry>
struct LevelEntries {
    Entry scalar{};
    Entry sse2{};
    Entry avx2{};
    Entry avx512{};

    Entry at(CpuLevel level) const {
        if (level > cpuLevel()) level = cpuLevel();
        switch (level) {
            case CpuLevel::Avx512:
                if (avx512) return avx512;
                [[fallthrough]];
            case CpuLevel::Avx2:
                if (avx2) return avx2;
                [[fallthrough]];
            case CpuLevel::Sse2:
                if (sse2) return sse2;
                [[fallthrough]];
            case CpuLevel::Scalar:
                break;
        }
        return scalar;
    }
};

}  // namespace zlv
