// SPDX-License-Identifier: MIT
// How the front ends find a conversion: the handler table, the route of
// every pair of type codes derived from it and from the conversion core's
// tables, and the paths of the conversions the front ends run themselves.
// All of it is constant and made at compile time (routes.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/conv.h"
#include "core/tables.h"
#include "platform/compiler.h"

namespace zlv {

// The handler table: conversion code N runs entry N - 1.
extern const ConvHandler convHandlers[184];

// The conversions a front end runs itself, without filling a context or
// calling a handler: the ones an engine runs most. Each does exactly what
// the handler of its code does (the handler stays the way of every call
// the front end does not take itself: unusual lengths, missing pointers,
// text that needs cutting). Those handlers read neither the date fields
// nor memCtx, and the paths rely on that: a call they hand back to the
// handler goes without them.
enum class Path : uint8_t {
    kGeneral,  // no path of its own: the general way, a context filled and the handler called
    // The raw copy (code 4) of a value of 1, 2, 4 or 8 bytes kept in the
    // record into a target kept in the record.
    kCopy1,
    kCopy2,
    kCopy4,
    kCopy8,
    // A number as narrow text.
    kBooleanText,   // code 52
    kTinyintText,   // code 39
    kSmallintText,  // code 62
    kIntegerText,   // code 85
    kBigintText,    // code 108
    kRealText,      // code 131
    kDoubleText,    // code 144
    // Text to text, piece by piece.
    kNarrowText,    // narrow text to narrow text, code 1
    kWideText,      // wide text to wide text, code 2
    kNarrowAsWide,  // narrow text to wide text, code 5
    kWideAsNarrow,  // wide text to narrow text, code 22
};
inline constexpr size_t kPathCount = static_cast<size_t>(Path::kWideAsNarrow) + 1;

// What each path is, and so which pairs of types take it: the conversion
// code it stands for, the width of the source's value in the record (0: a
// text behind the record's pointer), whether the target lies in the record,
// and whether the path moves the piecewise offset (the others hand back the
// one they were given).
struct PathInfo {
    uint8_t code;
    uint8_t sourceWidth;
    bool targetInRecord;
    bool movesOffset;
};
// clang-format off
inline constexpr PathInfo kPaths[kPathCount] = {
    //                   code  width  target in record  moves offset
    /* kGeneral      */ {  0,    0,   false,            false},
    /* kCopy1        */ {  4,    1,   true,             false},
    /* kCopy2        */ {  4,    2,   true,             false},
    /* kCopy4        */ {  4,    4,   true,             false},
    /* kCopy8        */ {  4,    8,   true,             false},
    /* kBooleanText  */ { 52,    1,   false,            false},
    /* kTinyintText  */ { 39,    1,   false,            false},
    /* kSmallintText */ { 62,    2,   false,            false},
    /* kIntegerText  */ { 85,    4,   false,            false},
    /* kBigintText   */ {108,    8,   false,            false},
    /* kRealText     */ {131,    4,   false,            false},
    /* kDoubleText   */ {144,    8,   false,            false},
    /* kNarrowText   */ {  1,    0,   false,            true},
    /* kWideText     */ {  2,    0,   false,            true},
    /* kNarrowAsWide */ {  5,    0,   false,            true},
    /* kWideAsNarrow */ { 22,    0,   false,            true},
};
// clang-format on
inline constexpr uint8_t kRawCopyCode = 4;

constexpr const PathInfo &pathInfo(Path path) { return kPaths[static_cast<size_t>(path)]; }

// The path of a pair of type codes: the one whose code the matrix gives the
// pair and whose source and target lie where the types keep their values;
// kGeneral for every other pair.
constexpr Path pathOf(int32_t sourceType, int32_t targetType) {
    uint8_t code = convCode(classOf(targetType), classOf(sourceType));
    if (code == 0) return Path::kGeneral;
    const TypeInfo &from = typeTable[sourceType], &to = typeTable[targetType];
    for (size_t i = 1; i < kPathCount; ++i) {
        const PathInfo &p = kPaths[i];
        bool sourceFits = p.sourceWidth == 0
                              ? from.storage == Storage::kBehindPointer
                              : from.storage == Storage::kInRecord && from.fixedLength == p.sourceWidth;
        bool targetFits = to.storage == (p.targetInRecord ? Storage::kInRecord : Storage::kBehindPointer);
        if (p.code == code && sourceFits && targetFits) return static_cast<Path>(i);
    }
    return Path::kGeneral;
}

// The route table and the path index have a row and a column for every code
// below kRouteCodes, those past the type table's without conversion, so
// that one test, (source | target) < kRouteCodes on the codes as unsigned
// numbers, finds whether both lie in them.
inline constexpr uint32_t kRouteCodes = 32;
static_assert(kTypeCount <= kRouteCodes && (kRouteCodes & (kRouteCodes - 1)) == 0);

// Both codes have their row and column in the route table and the path index.
constexpr bool typesListed(int32_t sourceType, int32_t targetType) {
    return (static_cast<uint32_t>(sourceType) | static_cast<uint32_t>(targetType)) < kRouteCodes;
}

// The path of every pair of codes, a byte each, at source * kRouteCodes +
// target: what a front end looks up first.
struct PathIndex {
    Path of[kRouteCodes * kRouteCodes];
};
ZLV_INTERNAL extern const PathIndex pathIndex;

// The path of two codes that lie in the index.
ZLV_ALWAYS_INLINE Path pathOfListed(int32_t sourceType, int32_t targetType) {
    return pathIndex.of[static_cast<uint32_t>(sourceType) * kRouteCodes | static_cast<uint32_t>(targetType)];
}

// What the general way needs to run the conversion from one type code to
// another, all of it derived at compile time from the core's tables and the
// handler table, so that it finds everything with one lookup in
// routeTable.rows[source type][target type]; code 0 marks a pair without
// conversion.
struct Route {
    ConvHandler handler;
    uint8_t code;
    bool sourceInRecord;  // the source's value lies in the record, else behind its pointer
    bool targetInRecord;  // likewise the target's (sb_zsqlConvert; the record's length becomes 0)
    // The raw copy (code 4) writes as many bytes as its source has when the
    // room holds them; into a target in the record that room is the
    // record's data bytes, whatever dstCap claims. Every other handler
    // writes such a target at the target's own width.
    bool roomIsTheRecord;
    uint16_t sourceFixedLength;
};

struct RouteTable {
    Route rows[kRouteCodes][kRouteCodes];
};
ZLV_INTERNAL extern const RouteTable routeTable;

}  // namespace zlv
