// SPDX-License-Identifier: MIT
// sb_ascToDouble and sb_wcsToDouble on any text, each an exact-size heap
// block, against strtod in the "C" locale. The process runs in a locale
// whose decimal point is a comma when one can be had, so that a reading
// that follows the process locale shows.
//
// Input: one byte chooses the form (narrow; wide, one unit per byte; wide,
// two bytes per unit; wide with the narrow copy failing to allocate), the
// rest is the text up to its first zero.
#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support.h"
#include "support/c_library.h"
#include "support/test_platform.h"
#include "zlvsbase11.h"

namespace {

uint64_t bitsOf(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

bool equalsIgnoringCase(const std::string &text, const char *word) {
    return text.size() == std::strlen(word) && strncasecmp(text.c_str(), word, text.size()) == 0;
}

// What the text must read as: the four words, else strtod in "C".
uint64_t expectedBits(const std::string &text) {
    if (equalsIgnoringCase(text, "nan")) return 0x7FFFFFFFFFFFFFFFull;
    if (equalsIgnoringCase(text, "+inf") || equalsIgnoringCase(text, "inf")) return 0x7FF0000000000000ull;
    if (equalsIgnoringCase(text, "-inf")) return 0xFFF0000000000000ull;
    return bitsOf(testutil::cStrtod(text.c_str()));
}

// A NaN's payload and sign may differ only where strtod's do: compare bits.
void checkReading(const std::string &narrow, double got, const char *how) {
    uint64_t want = expectedBits(narrow);
    double wanted;
    std::memcpy(&wanted, &want, sizeof wanted);
    FUZZ_CHECK(bitsOf(got) == want || testutil::sameAsOracle(got, wanted),
               "%s of %s: got %016llx, want %016llx", how, fuzz::hex(narrow).c_str(),
               static_cast<unsigned long long>(bitsOf(got)), static_cast<unsigned long long>(want));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    uint8_t form = in.byte() % 4;
    std::string bytes = in.rest();
    testplat::reset();
    long blocksBefore = testplat::liveBlocks();

    if (form == 0) {
        std::string text = bytes.c_str();
        fuzz::Block block(text.size() + 1);
        std::memcpy(block.data(), text.c_str(), text.size() + 1);
        checkReading(text, sb_ascToDouble(reinterpret_cast<const char *>(block.data())), "sb_ascToDouble");
        return 0;
    }

    // Wide text and the narrow text it stands for: a unit above 0xFF has no
    // narrow form and reads as '?'.
    std::u16string wide;
    if (form == 1) {
        for (unsigned char c : bytes) wide.push_back(c);
    } else {
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    size_t zero = wide.find(u'\0');
    if (zero != std::u16string::npos) wide.resize(zero);
    std::string narrow;
    for (char16_t u : wide) narrow += u <= 0xFF ? static_cast<char>(u) : '?';

    fuzz::Block block(2 * (wide.size() + 1));
    std::memcpy(block.data(), wide.c_str(), 2 * (wide.size() + 1));
    const auto *text = reinterpret_cast<const char16_t *>(block.data());
    if (form == 3) {
        // No narrow copy can be had: any value will do, but nothing may be
        // read out of bounds and no block kept.
        testplat::failAllAllocations(true);
        (void)sb_wcsToDouble(text);
        testplat::failAllAllocations(false);
    } else {
        checkReading(narrow, sb_wcsToDouble(text), "sb_wcsToDouble");
    }
    FUZZ_CHECK(testplat::liveBlocks() == blocksBefore, "sb_wcsToDouble kept a block");
    return 0;
}
