// SPDX-License-Identifier: MIT
// Type lengths, classes, where records keep their values, and the
// conversion matrix.
#include <gtest/gtest.h>

#include <sstream>

#include "core/conv.h"
#include "core/tables.h"
#include "support/buffers.h"

namespace {

// Checks the lookups that turn a type code into a length, a class, a storage place and a
// conversion code against values spelled out here. Length and class are tested directly, storage
// by comparing addresses inside one record. For conversions, typesOfClass inverts the class
// lookup, so that each cell of the expected class matrix is tried with every pair of type codes
// that maps to it. The tests share only constants and can run in any order.
TEST(TypeLength, FixedLengthsOfEveryCode) {
    struct Case {
        int32_t type;
        uint16_t length;
    };
    // A length of 0 covers both listed codes without a fixed length, such as 1, and codes out of
    // range, such as -1 and INT32_MIN.
    const Case cases[] = {
        {7, 1},  {8, 1},  {9, 2},  {25, 2},  {26, 2},  {10, 4},  {12, 4},  {16, 4}, {17, 4}, {11, 8},
        {13, 8}, {14, 8}, {18, 8}, {19, 16}, {20, 16}, {21, 16}, {22, 16}, {1, 0},  {2, 0},  {3, 0},
        {4, 0},  {5, 0},  {6, 0},  {15, 0},  {23, 0},  {24, 0},  {27, 0},  {-1, 0}, {0, 0},  {INT32_MIN, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(sb_zsqlTypeLength(c.type), c.length) << "type " << c.type;
}

TEST(TypeClass, ReservedCodesHaveNoClass) {
    // Having a length does not imply having a class: 19 is 16 bytes long and 25 is 2, yet neither
    // has one.
    for (int32_t type : {15, 19, 0, -5, 23, 25, 26, 27, 1000})
        EXPECT_EQ(zlv::classOf(type), zlv::kNoClass) << type;
    EXPECT_EQ(zlv::classOf(24), 19);
    EXPECT_EQ(zlv::classOf(TYPE_FLOAT), zlv::CLASS_DOUBLE);
}

// Text and binary values lie behind the record's pointer, every other value
// in its data bytes; the codes without a conversion keep none.
TEST(ValueStorage, PointerTypesReadTheirPointerOthersTheirData) {
    char text[] = "x";
    ValueRecord record = testutil::pointerRecord(TYPE_LONGVARCHAR, text, 2);
    auto where = [&](int32_t type) -> const void * {
        zlv::Storage storage = zlv::typeTable[type].storage;
        // kNone must be handled first: compared with kInRecord it would give false and pass for a
        // pointer type.
        if (storage == zlv::Storage::kNone) return nullptr;
        return zlv::valueIn(&record, storage == zlv::Storage::kInRecord);
    };
    EXPECT_EQ(where(TYPE_LONGVARCHAR), text);
    EXPECT_EQ(where(TYPE_LONGVARBINARY), text);
    EXPECT_EQ(where(TYPE_WCHAR), text);
    EXPECT_EQ(where(TYPE_DATE), record.data);
    EXPECT_EQ(where(TYPE_BOOLEAN), record.data);
    EXPECT_EQ(where(24), nullptr);
    EXPECT_EQ(where(15), nullptr);
}

// The matrix over the reachable classes, typed in from the engine's table:
// row = source, column = target, both in the order below.
constexpr int32_t kReachable[13] = {0, 1, 2, 3, 5, 7, 9, 11, 12, 14, 15, 16, 17};
// Row 1, column 0 holds 22, the code from class 1 to class 0; 0 means no conversion.
constexpr const char *kExpectedMatrix = R"(
  1   5   6   7   9  11  13  15  16  18  19  20  21
 22   2  23  24  26  28  30  32  33  35  36  37  38
 52  53   4   4  56  57  58  59  60   0   0   0   4
 39  40  41   4  43  45  47  49  50   0   0   0   4
 62  63  64  65   4  68  70  72  73   0   0   0   4
 85  86  87  88  90   4  93  95  96   0   0   0   4
108 109 110 111 113 115   4 118 119   0   0   0   4
131 132 133 134 136 138 140   4 142   0   0   0   4
144 145 146 147 149 151 153 155   4   0   0   0   4
170 171   0   0   0   0   0   0   0 172   0 173   0
174 175   0   0   0   0   0   0   0   0 176 177   0
178 179   0   0   0   0   0   0   0 180 181 182   0
183 184   0   4   4   4   4   4   4   4   4   4   3
)";

// Every type code of each reachable class.
std::vector<int32_t> typesOfClass(int32_t cls) {
    std::vector<int32_t> types;
    // The range runs past both ends of the codes, so a stray code given a reachable class would
    // change the cell count.
    for (int32_t t = -2; t <= 30; ++t)
        if (zlv::classOf(t) == cls) types.push_back(t);
    return types;
}

TEST(ConvMatrix, EveryReachableCellThroughEveryTypePair) {
    std::istringstream in(kExpectedMatrix);
    int cells = 0;
    for (int32_t source : kReachable) {
        for (int32_t target : kReachable) {
            // Reading past the end of the text leaves -1 in place, which stops the test.
            int expected = -1;
            in >> expected;
            ASSERT_GE(expected, 0);
            for (int32_t sourceType : typesOfClass(source))
                for (int32_t targetType : typesOfClass(target)) {
                    EXPECT_EQ(sb_getConvCode(targetType, sourceType), expected)
                        << "target " << targetType << " source " << sourceType;
                    ++cells;
                }
        }
    }
    // A class without any type code would skip its cells silently; only this total shows it.
    EXPECT_EQ(cells, 20 * 20);  // 20 type codes have a class in the matrix
}

TEST(ConvMatrix, ArgumentOrderAndTypesWithoutConversion) {
    EXPECT_EQ(sb_getConvCode(TYPE_WCHAR, TYPE_CHAR), 5);
    EXPECT_EQ(sb_getConvCode(TYPE_CHAR, TYPE_WCHAR), 22);
    // 24 does have a class, 19, but still converts to nothing, itself included.
    for (int32_t odd : {24, 15, 19, -1, 0, 27}) {
        for (int32_t other = -1; other <= 27; ++other) {
            EXPECT_EQ(sb_getConvCode(odd, other), 0) << odd << " " << other;
            EXPECT_EQ(sb_getConvCode(other, odd), 0) << other << " " << odd;
        }
    }
}

}  // namespace
