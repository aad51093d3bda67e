// SPDX-License-Identifier: MIT
// sb_zdbcNative on any statement into a buffer of any size from 0 up, an
// exact-size heap block (an empty one is refused with ST_BAD_ARG). Every run is also compared with the
// straight-line second reading of the rewriter: status, every byte of the buffer, and the reported length.
// The fuzzer runs the walk the CPU selects; the replay driver (built with
// ZLV_FUZZ_REPLAY) runs every walk the machine has, each on its own buffer.
//
// Input: two bytes choose the buffer size (taken modulo a bound a little
// above twice the statement's length), the rest is the statement; it ends
// at its first zero byte, as a C string does.
#include <cstdint>
#include <string>

#include "native_words.h"
#include "reference/reference_walks.h"
#include "support.h"

namespace {

// The rewriter's choice for a statement that ends with a lone '-', found
// by asking it once.
words::LoneDash loneDashChoice() {
    static const words::LoneDash choice = [] {
        char buffer[8];
        return sb_zdbcNative("a-", buffer, sizeof buffer, nullptr) == ST_OK ? words::LoneDash::Produce
                                                                            : words::LoneDash::Fail;
    }();
    return choice;
}

using Rewrite = int32_t (*)(const char *, char *, uint64_t, uint64_t *, zlv::CpuLevel);

int32_t byTheCpu(const char *text, char *buffer, uint64_t size, uint64_t *length, zlv::CpuLevel) {
    return sb_zdbcNative(text, buffer, size, length);
}

#if defined(ZLV_FUZZ_REPLAY)
int32_t byLevel(const char *text, char *buffer, uint64_t size, uint64_t *length, zlv::CpuLevel level) {
    return zlv::nativeRewriteWith(level, text, buffer, size, length);
}
#endif

void check(Rewrite rewrite, zlv::CpuLevel level, const std::string &statement, uint64_t bufferSize) {
    fuzz::Block buffer(bufferSize);
    const uint64_t kUntouched = 0xFEEDFACECAFEBEEFull;
    uint64_t length = kUntouched;
    int32_t status =
        rewrite(statement.c_str(), reinterpret_cast<char *>(buffer.data()), bufferSize, &length, level);
    if (status != ST_OK) FUZZ_CHECK(length == kUntouched, "length written on failure");
    // A buffer of no bytes has no room for the terminator: refused.
    if (bufferSize == 0) {
        FUZZ_CHECK(status == ST_BAD_ARG, "status %d for an empty buffer", status);
        return;
    }
    FUZZ_CHECK(status == ST_OK || status == ST_BAD_ESCAPE, "status %d", status);

    // Outputs of any length are counted in full, so the comparison holds
    // past 65535 bytes too.
    words::Outcome outcome = words::rewrite(statement.c_str(), loneDashChoice());
    words::BufferView want = words::inBuffer(outcome, bufferSize);
    FUZZ_CHECK(status == want.status, "level %d: status %d, second reading %d\n  statement %s",
               static_cast<int>(level), status, want.status, fuzz::hex(statement).c_str());
    std::string got = buffer.contents().substr(0, want.bytes.size());
    FUZZ_CHECK(got == want.bytes, "level %d: buffer of %llu\n  statement %s\n  got  %s\n  want %s",
               static_cast<int>(level), static_cast<unsigned long long>(bufferSize),
               fuzz::hex(statement).c_str(), fuzz::hex(got).c_str(), fuzz::hex(want.bytes).c_str());
    if (status == ST_OK)
        FUZZ_CHECK(length == want.reported, "level %d: length %llu, second reading %llu, statement %s",
                   static_cast<int>(level), static_cast<unsigned long long>(length),
                   static_cast<unsigned long long>(want.reported), fuzz::hex(statement).c_str());
    // The buffer beyond the produced bytes is never written.
    std::string beyond = buffer.contents().substr(want.bytes.size());
    FUZZ_CHECK(beyond == std::string(beyond.size(), '\xBE'), "level %d: bytes written past the output",
               static_cast<int>(level));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    uint16_t sizeChoice = in.u16();
    std::string statement = in.rest();
    statement = statement.c_str();  // up to the first zero byte
    uint64_t bufferSize = sizeChoice % (2 * statement.size() + 8);

    check(byTheCpu, zlv::cpuLevel(), statement, bufferSize);
#if defined(ZLV_FUZZ_REPLAY)
    for (int level = 0; level <= static_cast<int>(zlv::cpuLevel()); ++level)
        check(byLevel, static_cast<zlv::CpuLevel>(level), statement, bufferSize);
#endif
    return 0;
}
