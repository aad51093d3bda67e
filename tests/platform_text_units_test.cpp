// SPDX-License-Identifier: MIT
// Each vector level of the bulk text operations against the plain loops,
// once for every level the machine runs (the plain level included, so that
// an SSE2 machine runs its SSE2 forms too): sources at every byte alignment
// of a 64-byte line, odd ones included; every count across the block sizes
// (32 and 64 units) and the overlapping last block; a zero unit at every
// place of each; units at the edges of the narrow range (0xFF, 0x100) and
// with one byte zero (0x0100, 0xFF00), which a byte-wise search would take
// for a zero unit. Sources lie in blocks of their exact size (the sanitizers
// catch a read past one), and against unreadable pages where the platform
// has them; destinations have guards on both sides.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/text_units.h"
#include "support/cpu_levels.h"
#include "support/guard_pages.h"

namespace {

using zlv::CpuLevel;
using zlv::TextUnits;

using testutil::levelName;
using testutil::machineLevels;

const TextUnits &plain() { return zlv::textUnitsOf(CpuLevel::Scalar); }

constexpr size_t kLine = 64;        // every start alignment within it
constexpr size_t kMostUnits = 150;  // past two blocks of 64 and a tail
constexpr size_t kLongCounts[] = {1000, 4095, 4096, 4097};

// Units that are not zero, a third of them at the narrow range's edges or
// with a zero byte.
uint16_t nonZeroUnit(std::mt19937 &rng) {
    static const uint16_t kEdges[] = {0x00FF, 0x0100, 0x0001, 0x007F, 0x0080, 0x01FF,
                                      0xFF00, 0xFFFF, 0x8000, 0x7FFF, 0x00FE, 0x0101};
    if (rng() % 3 == 0) return kEdges[rng() % (sizeof kEdges / sizeof kEdges[0])];
    uint16_t unit = static_cast<uint16_t>(rng() % 0x220);  // mostly narrow, some above 0xFF
    return unit == 0 ? 0x41 : unit;
}

// count units in a heap block that ends with their last byte, starting at
// the given byte offset into it.
class Units {
public:
    Units(size_t count, size_t offset, std::mt19937 &rng)
        : count_(count), offset_(offset), block_(new unsigned char[offset + 2 * count + 1]) {
        for (size_t i = 0; i < count; ++i) set(i, nonZeroUnit(rng));
    }
    void set(size_t i, uint16_t unit) { std::memcpy(data() + 2 * i, &unit, 2); }
    uint16_t get(size_t i) const {
        uint16_t unit;
        std::memcpy(&unit, data() + 2 * i, 2);
        return unit;
    }
    unsigned char *data() const { return block_.get() + offset_; }
    size_t count() const { return count_; }

private:
    size_t count_, offset_;
    std::unique_ptr<unsigned char[]> block_;
};

// A destination of size bytes at a byte offset, with guard bytes on both
// sides; fill marks what was not written.
class Destination {
public:
    static constexpr size_t kGuard = 80;
    static constexpr unsigned char kFill = 0xEE;
    Destination(size_t size, size_t offset)
        : size_(size), offset_(offset), bytes_(kGuard + offset + size + kGuard, kFill) {}
    unsigned char *data() { return bytes_.data() + kGuard + offset_; }
    std::string bytes() const {
        return std::string(reinterpret_cast<const char *>(bytes_.data()) + kGuard + offset_, size_);
    }
    // Nothing outside the size bytes was written.
    bool outsideUntouched() const {
        for (size_t i = 0; i < bytes_.size(); ++i) {
            bool inside = i >= kGuard + offset_ && i < kGuard + offset_ + size_;
            if (!inside && bytes_[i] != kFill) return false;
        }
        return true;
    }

private:
    size_t size_, offset_;
    std::vector<unsigned char> bytes_;
};

std::vector<size_t> counts() {
    std::vector<size_t> all;
    for (size_t n = 0; n <= kMostUnits; ++n) all.push_back(n);
    for (size_t n : kLongCounts) all.push_back(n);
    return all;
}

// The places a zero unit is put for a count: every place for the short
// counts at the first alignments (a unit's two bytes, a word's four), the
// ends and the block edges for the long counts and the other alignments;
// and none.
std::vector<size_t> zeroPlaces(size_t count, size_t offset) {
    std::vector<size_t> places;
    if (count <= kMostUnits && offset < 4) {
        for (size_t i = 0; i < count; ++i) places.push_back(i);
    } else {
        for (size_t i : {size_t{0}, size_t{1}, size_t{31}, size_t{32}, size_t{63}, size_t{64}, count / 2,
                         count - 65, count - 64, count - 33, count - 32, count - 2, count - 1})
            if (i < count) places.push_back(i);
    }
    places.push_back(count);  // no zero
    return places;
}

class TextUnitsLevel : public ::testing::TestWithParam<CpuLevel> {
protected:
    const TextUnits &units() const { return zlv::textUnitsOf(GetParam()); }
};

TEST_P(TextUnitsLevel, CopyToZeroAsThePlainLoop) {
    std::mt19937 rng(2);
    for (size_t count : counts())
        for (size_t offset = 0; offset <= kLine; ++offset) {
            Units text(count, offset, rng);
            for (size_t zero : zeroPlaces(count, offset)) {
                if (zero < count) text.set(zero, 0);
                Destination dst(2 * count, (offset * 5) % kLine);
                size_t got = units().copyToZero(dst.data(), text.data(), count);
                ASSERT_EQ(got, zero) << "count " << count << ", offset " << offset;
                ASSERT_TRUE(dst.outsideUntouched()) << "count " << count << ", offset " << offset;
                // The units before the zero are copied; each one from it on
                // is untouched or copied.
                std::string bytes = dst.bytes();
                for (size_t i = 0; i < count; ++i) {
                    uint16_t unit;
                    std::memcpy(&unit, bytes.data() + 2 * i, 2);
                    if (i < zero)
                        ASSERT_EQ(unit, text.get(i)) << "unit " << i << " of " << count;
                    else
                        ASSERT_TRUE(unit == 0xEEEE || unit == text.get(i)) << "unit " << i << " of " << count;
                }
                if (zero < count) text.set(zero, nonZeroUnit(rng));
            }
        }
}

TEST_P(TextUnitsLevel, NarrowAsThePlainLoop) {
    std::mt19937 rng(3);
    for (size_t count : counts())
        for (size_t offset = 0; offset <= kLine; ++offset) {
            Units text(count, offset, rng);
            if (count > 0 && rng() % 4 == 0) text.set(rng() % count, 0);  // a zero unit is narrowed too
            Destination got(count, (offset * 3) % kLine), want(count, 0);
            units().narrow(reinterpret_cast<char *>(got.data()), text.data(), count);
            plain().narrow(reinterpret_cast<char *>(want.data()), text.data(), count);
            ASSERT_EQ(got.bytes(), want.bytes()) << "count " << count << ", offset " << offset;
            ASSERT_TRUE(got.outsideUntouched()) << "count " << count << ", offset " << offset;
        }
}

TEST_P(TextUnitsLevel, WidenAsThePlainLoop) {
    std::mt19937 rng(4);
    for (size_t count : counts())
        for (size_t offset = 0; offset <= kLine; ++offset) {
            std::unique_ptr<char[]> block(new char[offset + count + 1]);
            char *bytes = block.get() + offset;
            for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(rng());
            Destination got(2 * count, (offset * 3) % kLine), want(2 * count, 0);
            units().widen(got.data(), bytes, count);
            plain().widen(want.data(), bytes, count);
            ASSERT_EQ(got.bytes(), want.bytes()) << "count " << count << ", offset " << offset;
            ASSERT_TRUE(got.outsideUntouched()) << "count " << count << ", offset " << offset;
        }
}

// The limits a conversion to the first zero is given for a text whose zero
// stands at zero among count: none, the units before the zero but one,
// all of them, and one in the middle of the count.
std::vector<size_t> limitsFor(size_t count, size_t zero) {
    std::vector<size_t> limits = {0, zero, count / 2};
    if (zero > 0) limits.push_back(zero - 1);
    return limits;
}

// Narrowed up to the first zero unit: the index and the bytes written (the
// units before the zero, at most limit) as the plain loop gives them, and
// nothing else written.
TEST_P(TextUnitsLevel, NarrowToZeroAsThePlainLoop) {
    std::mt19937 rng(6);
    for (size_t count : counts())
        for (size_t offset = 0; offset <= kLine; ++offset) {
            Units text(count, offset, rng);
            for (size_t zero : zeroPlaces(count, offset)) {
                if (zero < count) text.set(zero, 0);
                for (size_t limit : limitsFor(count, zero)) {
                    Destination got(count, (offset * 3) % kLine), want(count, 0);
                    size_t at =
                        units().narrowToZero(reinterpret_cast<char *>(got.data()), text.data(), count, limit);
                    size_t plainAt = plain().narrowToZero(reinterpret_cast<char *>(want.data()), text.data(),
                                                          count, limit);
                    ASSERT_EQ(at, zero) << "count " << count << ", offset " << offset << ", limit " << limit;
                    ASSERT_EQ(plainAt, zero);
                    ASSERT_EQ(got.bytes(), want.bytes())
                        << "count " << count << ", offset " << offset << ", limit " << limit;
                    ASSERT_TRUE(got.outsideUntouched()) << "count " << count << ", offset " << offset;
                }
                if (zero < count) text.set(zero, nonZeroUnit(rng));
            }
        }
}

// Widened up to the first zero byte, as the plain loop does.
TEST_P(TextUnitsLevel, WidenToZeroAsThePlainLoop) {
    std::mt19937 rng(7);
    for (size_t count : counts())
        for (size_t offset = 0; offset <= kLine; ++offset) {
            std::unique_ptr<char[]> block(new char[offset + count + 1]);
            char *bytes = block.get() + offset;
            for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(rng() % 255 + 1);
            for (size_t zero : zeroPlaces(count, offset)) {
                if (zero < count) bytes[zero] = 0;
                for (size_t limit : limitsFor(count, zero)) {
                    Destination got(2 * count, (offset * 3) % kLine), want(2 * count, 0);
                    ASSERT_EQ(units().widenToZero(got.data(), bytes, count, limit), zero)
                        << "count " << count << ", offset " << offset << ", limit " << limit;
                    ASSERT_EQ(plain().widenToZero(want.data(), bytes, count, limit), zero);
                    ASSERT_EQ(got.bytes(), want.bytes())
                        << "count " << count << ", offset " << offset << ", limit " << limit;
                    ASSERT_TRUE(got.outsideUntouched()) << "count " << count << ", offset " << offset;
                }
                if (zero < count) bytes[zero] = static_cast<char>(rng() % 255 + 1);
            }
        }
}

// The plain loops themselves, on the cases that matter.
TEST(TextUnitsPlain, Edges) {
    const char16_t text[] = {u'a', 0x00FF, 0x0100, 0xFFFF, 0x0041, 0};
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    char16_t copied[6] = {1, 1, 1, 1, 1, 1};
    EXPECT_EQ(plain().copyToZero(reinterpret_cast<unsigned char *>(copied), bytes, 6), 5u);
    EXPECT_EQ(std::u16string(copied, 5), std::u16string(text, 5));
    EXPECT_EQ(plain().copyToZero(reinterpret_cast<unsigned char *>(copied), bytes, 5), 5u);
    char narrow[5];
    plain().narrow(narrow, bytes, 5);
    EXPECT_EQ(std::string(narrow, 5), std::string("a\xFF??A"));
    char16_t wide[3];
    plain().widen(reinterpret_cast<unsigned char *>(wide), "a\xFF\x01", 3);
    EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"a\u00FF\u0001"));
}

// Sources right after and right before an unreadable page: nothing outside
// the count units (or bytes) is read.
TEST_P(TextUnitsLevel, ReadNothingPastTheirUnits) {
    std::string why;
    if (!testutil::pageEdgesAvailable(&why)) GTEST_SKIP() << why;
    std::mt19937 rng(5);
    std::vector<size_t> sizes = counts();
    for (size_t count : sizes)
        for (testutil::PageEdge edge :
             {testutil::PageEdge::kAfterUnreadablePage, testutil::PageEdge::kBeforeUnreadablePage}) {
            SCOPED_TRACE(std::string(testutil::pageEdgeName(edge)) + ", count " + std::to_string(count));
            std::string units;
            for (size_t i = 0; i < count; ++i) {
                uint16_t unit = nonZeroUnit(rng);
                units.append(reinterpret_cast<const char *>(&unit), 2);
            }
            // The units at an even address, and after a byte before them
            // at an odd one.
            for (const std::string &image : {units, "x" + units}) {
                testutil::PageEdgeBytes placed(image.data(), image.size(), edge);
                ASSERT_TRUE(placed.ok()) << placed.whyNot();
                const auto *at =
                    static_cast<const unsigned char *>(placed.data()) + (image.size() - units.size());
                Destination dst(2 * count, 0);
                EXPECT_EQ(this->units().copyToZero(dst.data(), at, count), count);
                this->units().narrow(reinterpret_cast<char *>(dst.data()), at, count);
                // Widened: the last count bytes, which end where the units do.
                this->units().widen(dst.data(), reinterpret_cast<const char *>(at) + count, count);
                EXPECT_TRUE(dst.outsideUntouched());
            }
        }
}

// Text whose zero is the last unit (byte) before an unreadable page while
// the count claims far more, the text beginning at every place of the
// page's last 130 units and further before them; and text right after an
// unreadable page, its zero anywhere in the first chunks or far on. The
// piece ends before the zero, on it, after it, or far beyond. Neither the
// search nor the conversion may touch the page (a fault ends the test).
TEST_P(TextUnitsLevel, ConversionsToZeroStopAtAZeroBesideAnUnreadablePage) {
    std::string why;
    if (!testutil::pageEdgesAvailable(&why)) GTEST_SKIP() << why;
    std::mt19937 rng(8);
    constexpr size_t kClaimed = 1 << 20;  // far past the page
    for (testutil::PageEdge edge :
         {testutil::PageEdge::kAfterUnreadablePage, testutil::PageEdge::kBeforeUnreadablePage})
        for (size_t length = 0; length <= 1100; length += length < 130 ? 1 : length < 300 ? 61 : 257) {
            SCOPED_TRACE(std::string(testutil::pageEdgeName(edge)) + ", length " + std::to_string(length));
            std::u16string wide;
            std::string narrow;
            for (size_t i = 0; i < length; ++i) {
                wide += static_cast<char16_t>(nonZeroUnit(rng));
                narrow += static_cast<char>(rng() % 255 + 1);
            }
            testutil::PageEdgeBytes wideText = testutil::PageEdgeBytes::wideText(wide, edge);
            testutil::PageEdgeBytes narrowText = testutil::PageEdgeBytes::text(narrow, edge);
            ASSERT_TRUE(wideText.ok() && narrowText.ok()) << wideText.whyNot() << narrowText.whyNot();
            for (size_t limit : {size_t{0}, length / 2, length - 1, length, length + 1, kClaimed}) {
                if (limit > kClaimed) continue;  // length - 1 of the empty text
                const size_t written = std::min(length, limit);
                std::string narrowed(written, '\0'), wantNarrowed;
                std::u16string widened(written, u'\0');
                for (size_t i = 0; i < written; ++i)
                    wantNarrowed += wide[i] <= 0xFF ? static_cast<char>(wide[i]) : '?';
                const auto *at = static_cast<const unsigned char *>(wideText.data());
                ASSERT_EQ(units().narrowToZero(narrowed.data(), at, kClaimed, limit), length);
                ASSERT_EQ(units().widenToZero(reinterpret_cast<unsigned char *>(widened.data()),
                                              narrowText.chars(), kClaimed, limit),
                          length);
                EXPECT_EQ(narrowed, wantNarrowed);
                for (size_t i = 0; i < written; ++i)
                    ASSERT_EQ(widened[i], static_cast<unsigned char>(narrow[i])) << "unit " << i;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(MachineLevels, TextUnitsLevel, ::testing::ValuesIn(machineLevels()),
                         [](const ::testing::TestParamInfo<CpuLevel> &info) {
                             return levelName(info.param);
                         });

}  // namespace
