// SPDX-License-Identifier: MIT
// Helpers the tests share: destination buffers with guard bytes behind
// them, and value records built from plain values.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zlvsbase11.h"

namespace testutil {

// A destination of exactly cap bytes followed by guard bytes. The bytes of
// the destination start as fill so that tests can see what was written.
class GuardedBuffer {
public:
    static constexpr size_t kGuard = 32;
    static constexpr unsigned char kGuardByte = 0xA5;

    explicit GuardedBuffer(size_t cap, unsigned char fill = 0xEE) : cap_(cap), bytes_(cap + kGuard, fill) {
        std::memset(bytes_.data() + bytes_.size() - kGuard, kGuardByte, kGuard);
    }
    unsigned char *data() { return bytes_.data(); }
    char *chars() { return reinterpret_cast<char *>(bytes_.data()); }
    uint32_t cap() const { return static_cast<uint32_t>(cap_); }
    bool guardIntact() const {
        for (size_t i = cap_; i < bytes_.size(); ++i)
            if (bytes_[i] != kGuardByte) return false;
        return true;
    }
    // The first n bytes as a string (zero bytes included).
    std::string bytes(size_t n) const {
        return std::string(reinterpret_cast<const char *>(bytes_.data()), n);
    }

private:
    size_t cap_;
    std::vector<unsigned char> bytes_;
};

inline void storePointer(ValueRecord &record, const void *pointer) {
    std::memcpy(record.data, &pointer, sizeof pointer);
}

// A record for caller-owned text or binary bytes.
inline ValueRecord pointerRecord(int32_t type, const void *bytes, uint32_t length) {
    ValueRecord record{};
    record.type = type;
    record.length = length;
    storePointer(record, bytes);
    return record;
}

// A narrow text record; length counts the terminator.
inline ValueRecord textRecord(const std::string &text, int32_t type = TYPE_VARCHAR) {
    return pointerRecord(type, text.c_str(), static_cast<uint32_t>(text.size() + 1));
}

// A wide text record over a zero-terminated u16string; length counts the
// terminating unit.
inline ValueRecord wideRecord(const std::u16string &text, int32_t type = TYPE_WVARCHAR) {
    return pointerRecord(type, text.c_str(), static_cast<uint32_t>(2 * (text.size() + 1)));
}

// A record holding a fixed-size value in its data bytes, length 0.
template <typename T>
ValueRecord valueRecord(int32_t type, const T &value) {
    static_assert(sizeof(T) <= 16);
    ValueRecord record{};
    record.type = type;
    std::memcpy(record.data, &value, sizeof value);
    return record;
}

// The bytes of a value as it lies in memory, in the machine's byte order.
template <typename T>
std::string nativeBytes(const T &value) {
    return std::string(reinterpret_cast<const char *>(&value), sizeof value);
}

// The bytes of wide text as it lies in memory: each narrow character as
// one char16_t unit, in the machine's byte order.
inline std::string wideBytes(const std::string &text) {
    std::string bytes;
    for (unsigned char c : text) bytes += nativeBytes(static_cast<char16_t>(c));
    return bytes;
}

// The bytes of wide text as they lie in memory, in the machine's byte order,
// its terminating unit included.
inline std::string wideTextBytes(const std::u16string &text) {
    return std::string(reinterpret_cast<const char *>(text.c_str()), 2 * (text.size() + 1));
}

inline std::u16string widen(const std::string &text) {
    std::u16string out;
    for (unsigned char c : text) out.push_back(c);
    return out;
}

}  // namespace testutil
