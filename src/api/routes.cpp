// SPDX-License-Identifier: MIT
// The handler table, the one place that names every conversion handler:
// conversion code N runs entry N - 1. The matrix (core/tables.h) chooses
// the code; codes that only unreachable matrix cells would hold run
// noConversion. From it and the core's tables, the route of every pair of
// type codes and the path index (routes.h), checked against both here.
#include "api/routes.h"

#include "convert/handlers.h"
#include "core/copies.h"

namespace zlv {
namespace {

// Codes that stand only in matrix cells no type code reaches.
int32_t noConversion(ConvContext *) { return ST_NO_CONV; }

}  // namespace

// clang-format off
constexpr ConvHandler convHandlers[184] = {
    copyNarrowText,          //   1
    copyWideText,            //   2
    copyBinary,              //   3
    copyFixed,               //   4
    textToWideText,          //   5
    textToBoolean,           //   6
    textToTinyint,           //   7
    noConversion,            //   8
    textToSmallint,          //   9
    noConversion,            //  10
    textToInteger,           //  11
    noConversion,            //  12
    textToBigint,            //  13
    noConversion,            //  14
    textToReal,              //  15
    textToDouble,            //  16
    noConversion,            //  17
    textToDate,              //  18
    textToTime,              //  19
    textToTimestamp,         //  20
    textToBinary,            //  21
    wideTextToText,          //  22
    wideTextToBoolean,       //  23
    wideTextToTinyint,       //  24
    noConversion,            //  25
    wideTextToSmallint,      //  26
    noConversion,            //  27
    wideTextToInteger,       //  28
    noConversion,            //  29
    wideTextToBigint,        //  30
    noConversion,            //  31
    wideTextToReal,          //  32
    wideTextToDouble,        //  33
    noConversion,            //  34
    wideTextToDate,          //  35
    wideTextToTime,          //  36
    wideTextToTimestamp,     //  37
    wideTextToBinary,        //  38
    tinyintToText,           //  39
    tinyintToWideText,       //  40
    tinyintToBoolean,        //  41
    noConversion,            //  42
    tinyintToSmallint,       //  43
    noConversion,            //  44
    tinyintToInteger,        //  45
    noConversion,            //  46
    tinyintToBigint,         //  47
    noConversion,            //  48
    tinyintToReal,           //  49
    tinyintToDouble,         //  50
    noConversion,            //  51
    booleanToText,           //  52
    booleanToWideText,       //  53
    noConversion,            //  54
    noConversion,            //  55
    booleanToSmallint,       //  56
    booleanToInteger,        //  57
    booleanToBigint,         //  58
    booleanToReal,           //  59
    booleanToDouble,         //  60
    noConversion,            //  61
    smallintToText,          //  62
    smallintToWideText,      //  63
    smallintToBoolean,       //  64
    smallintToTinyint,       //  65
    noConversion,            //  66
    noConversion,            //  67
    smallintToInteger,       //  68
    noConversion,            //  69
    smallintToBigint,        //  70
    noConversion,            //  71
    smallintToReal,          //  72
    smallintToDouble,        //  73
    noConversion,            //  74
    noConversion,            //  75
    noConversion,            //  76
    noConversion,            //  77
    noConversion,            //  78
    noConversion,            //  79
    noConversion,            //  80
    noConversion,            //  81
    noConversion,            //  82
    noConversion,            //  83
    noConversion,            //  84
    integerToText,           //  85
    integerToWideText,       //  86
    integerToBoolean,        //  87
    integerToTinyint,        //  88
    noConversion,            //  89
    integerToSmallint,       //  90
    noConversion,            //  91
    noConversion,            //  92
    integerToBigint,         //  93
    noConversion,            //  94
    integerToReal,           //  95
    integerToDouble,         //  96
    noConversion,            //  97
    noConversion,            //  98
    noConversion,            //  99
    noConversion,            // 100
    noConversion,            // 101
    noConversion,            // 102
    noConversion,            // 103
    noConversion,            // 104
    noConversion,            // 105
    noConversion,            // 106
    noConversion,            // 107
    bigintToText,            // 108
    bigintToWideText,        // 109
    bigintToBoolean,         // 110
    bigintToTinyint,         // 111
    noConversion,            // 112
    bigintToSmallint,        // 113
    noConversion,            // 114
    bigintToInteger,         // 115
    noConversion,            // 116
    noConversion,            // 117
    bigintToReal,            // 118
    bigintToDouble,          // 119
    noConversion,            // 120
    noConversion,            // 121
    noConversion,            // 122
    noConversion,            // 123
    noConversion,            // 124
    noConversion,            // 125
    noConversion,            // 126
    noConversion,            // 127
    noConversion,            // 128
    noConversion,            // 129
    noConversion,            // 130
    realToText,              // 131
    realToWideText,          // 132
    realToBoolean,           // 133
    realToTinyint,           // 134
    noConversion,            // 135
    realToSmallint,          // 136
    noConversion,            // 137
    realToInteger,           // 138
    noConversion,            // 139
    realToBigint,            // 140
    noConversion,            // 141
    realToDouble,            // 142
    noConversion,            // 143
    doubleToText,            // 144
    doubleToWideText,        // 145
    doubleToBoolean,         // 146
    doubleToTinyint,         // 147
    noConversion,            // 148
    doubleToSmallint,        // 149
    noConversion,            // 150
    doubleToInteger,         // 151
    noConversion,            // 152
    doubleToBigint,          // 153
    noConversion,            // 154
    doubleToReal,            // 155
    noConversion,            // 156
    noConversion,            // 157
    noConversion,            // 158
    noConversion,            // 159
    noConversion,            // 160
    noConversion,            // 161
    noConversion,            // 162
    noConversion,            // 163
    noConversion,            // 164
    noConversion,            // 165
    noConversion,            // 166
    noConversion,            // 167
    noConversion,            // 168
    noConversion,            // 169
    dateToText,              // 170
    dateToWideText,          // 171
    dateToDate,              // 172
    dateToTimestamp,         // 173
    timeToText,              // 174
    timeToWideText,          // 175
    timeToTime,              // 176
    timeToTimestamp,         // 177
    timestampToText,         // 178
    timestampToWideText,     // 179
    timestampToDate,         // 180
    timestampToTime,         // 181
    timestampToTimestamp,    // 182
    binaryToText,            // 183
    binaryToWideText,        // 184
};
// clang-format on

namespace {

// Works out one cell of the route table from the core's tables, so that a call needs a single
// lookup instead of reading the matrix, both type rows and the handler table in turn. It accepts
// type codes past the type table too, and gives them the empty route.
constexpr Route routeFor(int32_t sourceType, int32_t targetType) {
    // The target's class goes first here, while convMatrix is indexed by the source's class first.
    // Swapping the two would look up the opposite conversion. For a tinyint source and a narrow
    // text target the code is 39.
    uint8_t code = convCode(classOf(targetType), classOf(sourceType));
    // Must come before the lines below: a code past the type table has no typeTable row to read,
    // and code 0 would index the handler table at -1. The empty route keeps code 0, which both
    // front ends test to answer ST_NO_CONV before they touch the handler.
    if (code == 0) return Route{};
    const TypeInfo &from = typeTable[sourceType], &to = typeTable[targetType];
    // The two flags become the second argument of valueIn in the front ends, which decides where
    // the value is looked for. Any storage other than kInRecord gives false here, kNone included;
    // routesFollowTheTables rejects a converting pair that has kNone.
    bool sourceInRecord = from.storage == Storage::kInRecord;
    bool targetInRecord = to.storage == Storage::kInRecord;
    // Codes count from 1 and the table from 0, so code 39 takes entry 38, tinyintToText.
    // roomIsTheRecord is set just for a raw copy into the record, where zsqlThroughHandler lowers
    // a larger capacity, say 100, to the record's 16 bytes. sourceFixedLength stands in for the
    // length when a source record gives 0.
    return Route{.handler = convHandlers[code - 1],
                 .code = code,
                 .sourceInRecord = sourceInRecord,
                 .targetInRecord = targetInRecord,
                 .roomIsTheRecord = code == kRawCopyCode && targetInRecord,
                 .sourceFixedLength = from.fixedLength};
}

constexpr RouteTable buildRoutes() {
    // Rows are sources and columns are targets, the order in which the front ends index rows. The
    // loops fill the whole square of kRouteCodes, so a type code below that bound finds a cell
    // even when it names no type.
    RouteTable table{};
    for (int32_t source = 0; source < static_cast<int32_t>(kRouteCodes); ++source)
        for (int32_t target = 0; target < static_cast<int32_t>(kRouteCodes); ++target)
            table.rows[source][target] = routeFor(source, target);
    return table;
}

}  // namespace

// Built during compilation, so there is no start-up step to wait for, and the static_asserts below
// can read the finished table.
constexpr RouteTable routeTable = buildRoutes();

// The path of each pair, kept apart from the routes because the front ends read it first and reach
// a path's entry without looking at the route. A pair that does not convert must therefore hold
// kGeneral here, since the general way is what reports ST_NO_CONV.
constexpr PathIndex pathIndex = [] {
    PathIndex index{};
    // The index is flat, one run of kRouteCodes targets for each source: source 2 and target 3 lie
    // at 2 * kRouteCodes + 3. A reader of the index has to use the same formula.
    for (uint32_t source = 0; source < kRouteCodes; ++source)
        for (uint32_t target = 0; target < kRouteCodes; ++target)
            index.of[source * kRouteCodes + target] =
                pathOf(static_cast<int32_t>(source), static_cast<int32_t>(target));
    return index;
}();

// Every pair leads where the matrix and the handler table say: the matrix
// cell of the two types' classes, that code's handler, where each type
// keeps its value, the source's fixed length; and a pair that converts
// joins two types that keep their values somewhere. Codes past the type
// table convert to nothing.
constexpr bool routesFollowTheTables() {
    // Recomputes each cell straight from typeTable and convMatrix, without classOf and convCode,
    // so that a slip in those helpers or in routeFor shows up as a difference instead of being
    // repeated.
    for (uint32_t source = 0; source < kRouteCodes; ++source)
        for (uint32_t target = 0; target < kRouteCodes; ++target) {
            const Route &route = routeTable.rows[source][target];
            // One code past the type table is enough to make the pair convert to nothing. The
            // continue below also keeps typeTable from being indexed beyond its end, which the
            // compiler would refuse in a constant expression.
            if (source >= kTypeCount || target >= kTypeCount) {
                if (route.code != 0 ||
                    pathOf(static_cast<int32_t>(source), static_cast<int32_t>(target)) != Path::kGeneral)
                    return false;
                continue;
            }
            const TypeInfo &from = typeTable[source], &to = typeTable[target];
            // A type may have a class outside the matrix, negative or from CLASS_COUNT up. Such a
            // pair counts as code 0, and the matrix is not indexed for it.
            bool inMatrix = from.convClass >= 0 && from.convClass < CLASS_COUNT && to.convClass >= 0 &&
                            to.convClass < CLASS_COUNT;
            uint8_t code = inMatrix ? convMatrix[from.convClass][to.convClass] : 0;
            // Compared before the pairs with code 0 are skipped, so that a route that converts
            // where the matrix has nothing is caught as well. Past the skip, code - 1 is a valid
            // index.
            if (route.code != code) return false;
            if (code == 0) continue;
            if (route.handler != convHandlers[code - 1]) return false;
            // routeFor would treat a type without storage as one whose value lies outside the
            // record, and the front ends would then look for a pointer that such a type does not
            // have.
            if (from.storage == Storage::kNone || to.storage == Storage::kNone) return false;
            if (route.sourceInRecord != (from.storage == Storage::kInRecord)) return false;
            if (route.targetInRecord != (to.storage == Storage::kInRecord)) return false;
            if (route.roomIsTheRecord != (code == kRawCopyCode && route.targetInRecord)) return false;
            if (route.sourceFixedLength != from.fixedLength) return false;
        }
    return true;
}
// A mismatch stops the build. The check returns at the first one and does not say which pair it
// was, so after a failure compare the latest change to the type table, matrix or handler table.
static_assert(routesFollowTheTables());

// The handler each path does the work of: its code runs it.
// clang-format off
constexpr ConvHandler kPathHandlers[kPathCount] = {
    nullptr,         // kGeneral
    copyFixed,       // kCopy1
    copyFixed,       // kCopy2
    copyFixed,       // kCopy4
    copyFixed,       // kCopy8
    booleanToText,   // kBooleanText
    tinyintToText,   // kTinyintText
    smallintToText,  // kSmallintText
    integerToText,   // kIntegerText
    bigintToText,    // kBigintText
    realToText,      // kRealText
    doubleToText,    // kDoubleText
    copyNarrowText,  // kNarrowText
    copyWideText,    // kWideText
    textToWideText,  // kNarrowAsWide
    wideTextToText,  // kWideAsNarrow
};
// clang-format on

// Every path's code runs the handler the path stands for, and every pair
// that takes a path joins the types it is for (its source read at its
// width, its target where the path writes it).
constexpr bool pathsKeepTheirShapes() {
    // Starts at 1 because kGeneral has no code, and 0 - 1 would index before the table. A path
    // added without its row in kPathHandlers finds nullptr there and fails the comparison.
    for (size_t path = 1; path < kPathCount; ++path)
        if (convHandlers[kPaths[path].code - 1] != kPathHandlers[path]) return false;
    // The four copy paths share copyFixed, so the loop above cannot tell them apart. Going through
    // the pairs does, by the source's width.
    for (uint32_t source = 0; source < kRouteCodes; ++source)
        for (uint32_t target = 0; target < kRouteCodes; ++target) {
            const Route &route = routeTable.rows[source][target];
            const PathInfo &info =
                pathInfo(pathOf(static_cast<int32_t>(source), static_cast<int32_t>(target)));
            // The pair goes the general way, which reads everything from the route, so there is no
            // shape to compare.
            if (info.code == 0) continue;
            // An entry trusts its PathInfo alone: zsqlEntry picks the destination and the length
            // it stores by targetInRecord. If the route disagreed, the path and the general way
            // would write to different places.
            if (route.code != info.code || route.targetInRecord != info.targetInRecord) return false;
            // A width of 0 marks a path that reads its source through the pointer, so the source
            // must not lie in the record. Any other width needs a source in the record of exactly
            // that fixed length: a path of width 4 refuses a source of 8 bytes, of which it would
            // read half.
            if (info.sourceWidth == 0 ? route.sourceInRecord
                                      : !route.sourceInRecord || route.sourceFixedLength != info.sourceWidth)
                return false;
        }
    return true;
}
// The entries do not repeat these tests when they run, so a new type, matrix cell or path that
// breaks a shape has to be caught here.
static_assert(pathsKeepTheirShapes());

}  // namespace zlv
