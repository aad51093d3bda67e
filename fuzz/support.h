// SPDX-License-Identifier: MIT
// What the fuzz targets share: a reader that takes typed values off the
// front of the input, heap blocks of exactly the size a call may use (so
// that AddressSanitizer sees any byte written or read past it), and a check
// that stops the run with a message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Stops the run when cond does not hold: libFuzzer keeps the input as a
// crash, the replay driver fails its test.
#define FUZZ_CHECK(cond, ...)                                                               \
    do {                                                                                    \
        if (!(cond)) {                                                                      \
            std::fprintf(stderr, "%s:%d: check failed: %s\n  ", __FILE__, __LINE__, #cond); \
            std::fprintf(stderr, __VA_ARGS__);                                              \
            std::fprintf(stderr, "\n");                                                     \
            std::abort();                                                                   \
        }                                                                                   \
    } while (0)

namespace fuzz {

// Takes values off the front of the fuzzer's bytes; once they run out,
// every value reads as 0 and every byte string as empty.
class Input {
public:
    Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
    uint32_t u32() { return static_cast<uint32_t>(u16()) | static_cast<uint32_t>(u16()) << 16; }
    uint64_t u64() { return static_cast<uint64_t>(u32()) | static_cast<uint64_t>(u32()) << 32; }

    // Up to n bytes.
    std::string bytes(size_t n) {
        size_t take = n < size_ - pos_ ? n : size_ - pos_;
        std::string out(reinterpret_cast<const char *>(data_ + pos_), take);
        pos_ += take;
        return out;
    }
    std::string rest() { return bytes(size_ - pos_); }
    size_t remaining() const { return size_ - pos_; }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

// A heap block of exactly n bytes (n may be 0), filled with fill.
class Block {
public:
    // malloc(0) gives a block with no addressable byte at all.
    explicit Block(size_t n, unsigned char fill = 0xBE)
        : size_(n), bytes_(static_cast<unsigned char *>(std::malloc(n))) {
        if (n) std::memset(bytes_, fill, n);
    }
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;
    ~Block() { std::free(bytes_); }

    unsigned char *data() { return bytes_; }
    const unsigned char *data() const { return bytes_; }
    size_t size() const { return size_; }
    std::string contents() const { return std::string(reinterpret_cast<const char *>(bytes_), size_); }

private:
    size_t size_;
    unsigned char *bytes_;
};

// Printable form of bytes for failure messages.
inline std::string hex(const std::string &bytes, size_t limit = 64) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    if (bytes.size() > limit) out += "...";
    return out;
}

}  // namespace fuzz
