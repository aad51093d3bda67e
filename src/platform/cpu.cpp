// SPDX-License-Identifier: MIT
// Run-time detection of the vector levels (platform/cpu.h).
#include "platform/cpu.h"

#if ZLV_X86_VECTORS
#include <cpuid.h>
#endif

namespace zlv {
namespace {

#if ZLV_X86_VECTORS
// XCR0: the register states the system saves and restores on a thread
// switch. Wide registers are usable only when it saves them.
uint64_t savedStates() {
    uint32_t low, high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return static_cast<uint64_t>(high) << 32 | low;
}

constexpr uint64_t kSseAvxStates = 0x06;  // XMM and the upper halves of YMM
constexpr uint64_t kAvx512States = 0xE0;  // opmasks, the upper halves of ZMM0-15, ZMM16-31

CpuLevel detect() {
    unsigned a, b, c, d;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (d & bit_SSE2) == 0) return CpuLevel::Scalar;
    const uint64_t states = (c & bit_OSXSAVE) != 0 ? savedStates() : 0;
    const bool ymm = (c & bit_AVX) != 0 && (states & kSseAvxStates) == kSseAvxStates;
    if (!ymm || __get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return CpuLevel::Sse2;
    if ((b & bit_AVX2) == 0 || (b & bit_BMI) == 0 || (b & bit_BMI2) == 0) return CpuLevel::Sse2;
    const bool zmm = (states & kAvx512States) == kAvx512States;
    constexpr unsigned kAvx512 = bit_AVX512F | bit_AVX512BW | bit_AVX512VL | bit_AVX512IFMA;
    if (!zmm || (b & kAvx512) != kAvx512 || (c & bit_AVX512VBMI) == 0) return CpuLevel::Avx2;
    return CpuLevel::Avx512;
}
#else
CpuLevel detect() { return CpuLevel::Scalar; }
#endif

}  // namespace

CpuLevel cpuLevel() {
    static const CpuLevel level = detect();
    return level;
}

}  // namespace zlv
