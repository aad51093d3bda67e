// SPDX-License-Identifier: MIT
// The reference walks: the plain ways through the rewriter's table and the
// scanners' grammars, which the tests and benchmarks hold the fast paths to
// and measure them beside. Their sources (reference/*.cpp) are linked only
// into the test support library and the benchmarks, never into the shipped
// library, and only tests, fuzz targets and benchmarks include this header.
#pragma once

#include <cstdint>

#include "platform/cpu.h"
#include "zlvsbase11.h"

namespace zlv {

// nativeRewrite with the block compares of the given level (at most the
// CPU's: a higher level is taken as cpuLevel()), so that the tests can run
// every level the machine has. Every level gives the same results.
int32_t nativeRewriteWith(CpuLevel level, const char *text, char *buffer, uint64_t bufferSize,
                          uint64_t *lengthOut);

// The same rewrite by the plain walk: for every byte the rows of the current
// state are tried one by one in table order. It gives the same status, the
// same bytes and the same length as nativeRewrite for every input.
int32_t nativeRewritePlain(const char *text, char *buffer, uint64_t bufferSize, uint64_t *lengthOut);

// scanDate and scanTime by the table walk alone. The two scanners take a
// hand-written path for the usual shapes first and leave the rest to the
// table walk; the tests hold each equal to its table walk.
int32_t scanDateByTable(const char *text, DateRecord *date, const char **stop);
int32_t scanTimeByTable(const char *text, TimeRecord *time);

// scanNumber by the table walk alone. scanNumber takes a hand-written path
// for the common shapes first; the tests hold the two equal.
int32_t scanNumberByTable(const char *text, int16_t *sign, uint16_t *intDigits, uint16_t *fracDigits,
                          int16_t *exponent);

}  // namespace zlv
