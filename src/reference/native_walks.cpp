// SPDX-License-Identifier: MIT
// The rewriter's reference walks: the plain walk, which tries the rows of
// the state one by one for every byte, and the fast walk of a chosen level.
// Both finish their output as nativeRewrite does.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "native/rows.h"
#include "native/walks.h"
#include "reference/reference_walks.h"

namespace zlv {

namespace native {
namespace {

// The plain walk: the rows of the state are tried in table order, as
// selectRow does, and the action is done as the row says.
WalkResult walkPlain(const char *text, char *buffer, uint64_t size) {
    Output out{buffer, size, 0};
    const size_t length = std::strlen(text);
    char hold[kHoldCapacity];
    size_t held = 0;
    size_t pos = 0;
    int state = NS_TEXT;
    while (state != NS_STOP) {
        unsigned char byte = static_cast<unsigned char>(text[pos]);
        const ScanRow &row = nativeScanTable[selectRow(state, byte, pos == length)];
        switch (row.action) {
            case NA_HOLD:
                hold[held++] = static_cast<char>(byte);
                break;
            case NA_COPY:
                out.put(static_cast<char>(byte));
                break;
            case NA_FLUSH:
                out.put<kHoldCapacity>(hold, held);
                held = 0;
                break;
            case NA_FAIL:
                return {ST_BAD_ESCAPE, 0};
            case NA_AT:
                out.put('@');
                break;
            case NA_DROP:
                held = 0;
                break;
            default:
                break;
        }
        pos += row.advance != 0 ? 1 : 0;
        state = row.next;
    }
    return {ST_OK, out.count};
}

}  // namespace
}  // namespace native

int32_t nativeRewriteWith(CpuLevel level, const char *text, char *buffer, uint64_t bufferSize,
                          uint64_t *lengthOut) {
    return native::rewriteBy(native::kWalks.at(level), text, buffer, bufferSize, lengthOut);
}

int32_t nativeRewritePlain(const char *text, char *buffer, uint64_t bufferSize, uint64_t *lengthOut) {
    return native::rewriteBy(native::walkPlain, text, buffer, bufferSize, lengthOut);
}

}  // namespace zlv
