// SPDX-License-Identifier: MIT
// The vector level the library finds against the compiler run-time's own
// reading of the CPU (__builtin_cpu_supports, which also asks the system
// whether it saves the wide registers), and the same level from many threads
// at once on the first call.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/cpu.h"

namespace {

using zlv::CpuLevel;

TEST(Cpu, LevelAsTheCompilerRunTimeReadsIt) {
#if ZLV_X86_VECTORS
    __builtin_cpu_init();
    CpuLevel want = CpuLevel::Scalar;
    if (__builtin_cpu_supports("sse2")) want = CpuLevel::Sse2;
    if (want == CpuLevel::Sse2 && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
        __builtin_cpu_supports("bmi2"))
        want = CpuLevel::Avx2;
    if (want == CpuLevel::Avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi"))
        want = CpuLevel::Avx512;
    EXPECT_EQ(static_cast<int>(zlv::cpuLevel()), static_cast<int>(want));
#else
    EXPECT_EQ(static_cast<int>(zlv::cpuLevel()), static_cast<int>(CpuLevel::Scalar));
#endif
}

TEST(Cpu, OneLevelForEveryThread) {
    constexpr int kThreads = 16;
    std::vector<CpuLevel> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) threads.emplace_back([&seen, i] { seen[i] = zlv::cpuLevel(); });
    for (std::thread &t : threads) t.join();
    for (CpuLevel level : seen) EXPECT_EQ(static_cast<int>(level), static_cast<int>(zlv::cpuLevel()));
}

}  // namespace
