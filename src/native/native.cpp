// SPDX-License-Identifier: MIT
// The escape-clause rewriter: one pass of a state machine over the bytes of
// a client statement, driven by nativeScanTable, writing native SQL into the
// caller's buffer. This file is its entry: the walk for the machine, chosen
// once, run through rewriteBy, which checks the arguments and finishes the
// output.
//
// The room, from the table up:
//   grammar.h      the states, the actions and the rows of every state: the
//                  only place that says what is accepted
//   rows.h         computed from the rows: where each state's rows begin,
//                  the row for every state and byte, the table's shape
//   stop_rules.h   where the runs a state copies into itself may stop, from
//                  the rows run over every window of two and three bytes
//   block_plans.h  what the blocks are compared with, the packed steps, the
//                  splats and the class tables
//   walks.h        what every walk shares, the walk of each level, and
//                  rewriteBy: the argument checks and the finishing that
//                  every walk's result goes through
//   fast_walk.h    the fast walk, written once over a level's compares
//   level_*.cpp    one instruction level each (scalar, SSE2, AVX2,
//                  AVX-512): its block compares and the fast walk built on
//                  them
// Everything the walks need beyond the table is computed from it at compile
// time, where the table's shape and the rules it comes to are checked too.
//
// Who may call it: the C layer, through nativeRewrite (native.h); nothing
// else in the library reaches into this room. The plain walk that tries
// the rows one by one, and the fast walk of a chosen level, are reference
// walks for the tests and benchmarks (reference/), linked only into them.
#include "native/native.h"

#include <cstdint>

#include "native/walks.h"
#include "platform/compiler.h"
#include "platform/cpu.h"

namespace zlv {

namespace native {
namespace {

// The walk for this machine, chosen out of line: what the first call does to
// choose it then costs the later calls no registers.
ZLV_NOINLINE Walk machineWalk() { return kWalks.at(cpuLevel()); }

}  // namespace
}  // namespace native

int32_t nativeRewrite(const char *text, char *buffer, uint64_t bufferSize, uint64_t *lengthOut) {
    static const native::Walk walk = native::machineWalk();  // chosen once, by the first call
    return native::rewriteBy(walk, text, buffer, bufferSize, lengthOut);
}

}  // namespace zlv
