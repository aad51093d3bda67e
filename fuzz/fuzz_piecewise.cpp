// SPDX-License-Identifier: MIT
// Whole piecewise retrievals through sb_zdbcConvert: a value read piece by
// piece, the offset handed back each time, with a room that may change from
// call to call and length queries (rooms too small for any piece) mixed in.
//
// Each call is held to the piece protocol (status, the bytes of the piece,
// the length, the offset), the retrieval must end with ST_NO_DATA within a
// number of calls that follows from the value's length and the rooms, and
// the pieces put together must be exactly the value: the text itself for
// the copies, the widened or narrowed text across widths, the hexadecimal
// digits of the bytes for binary as text, and the bytes themselves for
// hexadecimal text decoded into binary.
//
// The fuzzer runs the bulk text operations the CPU selects (through the
// conversions); the replay driver (built with ZLV_FUZZ_REPLAY) also runs
// every level the machine has on the value's bytes, against the plain
// loops.
//
// Text read across widths goes by its terminator, whatever its record's
// length says: there the first byte also chooses that length (exact, short
// of the terminator, or past it by less or more than the look-ahead), and
// each length reported is held to the look-ahead's rule.
//
// Input: one byte chooses the conversion (and the record's length), one the
// number of rooms, then a byte per room, one byte saying before which calls
// a query comes (for the decodings: how the digits are written), then the
// value.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/text_pieces.h"
#include "support.h"
#include "support/test_platform.h"
#include "zlvsbase11.h"

#if defined(ZLV_FUZZ_REPLAY)
#include "platform/text_units.h"
#endif

namespace {

enum Kind {
    NarrowCopy,
    WideCopy,
    BinaryCopy,
    NarrowToWide,
    WideToNarrow,
    BinaryToHex,
    BinaryToWideHex,
    HexToBinary,
    WideHexToBinary,
    kKinds
};

struct KindInfo {
    int32_t sourceTypes[3];
    int32_t target;
    uint32_t minRoom;  // the smallest room in which every call makes progress
    bool wideSource, wideTarget;
};

constexpr KindInfo kInfo[kKinds] = {
    /* NarrowCopy      */ {{TYPE_CHAR, TYPE_VARCHAR, TYPE_LONGVARCHAR}, TYPE_VARCHAR, 1, false, false},
    /* WideCopy        */ {{TYPE_WCHAR, TYPE_WVARCHAR, TYPE_LONGWVARCHAR}, TYPE_WCHAR, 2, true, true},
    /* BinaryCopy      */
    {{TYPE_BINARY, TYPE_VARBINARY, TYPE_LONGVARBINARY}, TYPE_LONGVARBINARY, 1, false, false},
    /* NarrowToWide    */ {{TYPE_CHAR, TYPE_VARCHAR, TYPE_LONGVARCHAR}, TYPE_LONGWVARCHAR, 2, false, true},
    /* WideToNarrow    */ {{TYPE_WCHAR, TYPE_WVARCHAR, TYPE_LONGWVARCHAR}, TYPE_CHAR, 1, true, false},
    /* BinaryToHex     */ {{TYPE_BINARY, TYPE_VARBINARY, TYPE_LONGVARBINARY}, TYPE_VARCHAR, 5, false, false},
    /* BinaryToWideHex */ {{TYPE_BINARY, TYPE_VARBINARY, TYPE_LONGVARBINARY}, TYPE_WVARCHAR, 10, false, true},
    /* HexToBinary     */ {{TYPE_CHAR, TYPE_VARCHAR, TYPE_LONGVARCHAR}, TYPE_VARBINARY, 1, false, false},
    /* WideHexToBinary */ {{TYPE_WCHAR, TYPE_WVARCHAR, TYPE_LONGWVARCHAR}, TYPE_BINARY, 1, true, false},
};

// One call's expected answer. Positions count units of the value as
// delivered (characters, wide units, bytes).
struct Piece {
    int32_t status;
    std::string bytes;  // at the destination
    uint32_t outLen;
    size_t newPos;
};

// A wide unit as it lies in memory, in the machine's byte order.
void appendUnit(std::string &out, uint16_t unit) {
    const char16_t u = unit;
    char bytes[2];
    std::memcpy(bytes, &u, 2);
    out.append(bytes, 2);
}

std::string unitBytes(const std::vector<uint16_t> &units, size_t from, size_t n, bool wide) {
    std::string out;
    for (size_t i = from; i < from + n; ++i) {
        uint16_t u = i < units.size() ? units[i] : 0;
        if (wide)
            appendUnit(out, u);
        else
            out += static_cast<char>(u & 0xFF);
    }
    return out;
}

// Text in pieces: units of the value and a terminating unit, into a room of
// cap units. Across widths (claimed: the units the record's length claims,
// terminator included; 0 within a width) the length reported is what
// remains up to the terminator where it lies within the piece and the
// look-ahead behind it, or the record's length ends there or before; else
// what the record claims from pos.
Piece textPiece(const std::vector<uint16_t> &units, size_t pos, uint32_t cap, bool wide, size_t claimed = 0) {
    size_t whole = units.size() + 1;  // with the terminator
    uint32_t u = wide ? 2 : 1;
    if (pos >= whole) return {ST_NO_DATA, "", 0, pos};
    size_t remaining = whole - pos;
    const size_t window = (cap >= 2 ? cap - 1 : 0) + zlv::kLookAhead;
    const size_t reported =
        claimed != 0 && remaining > window && pos + window < claimed ? claimed - pos : remaining;
    if (cap == 0) {  // a length query
        if (pos > 0 && remaining <= 1) return {ST_NO_DATA, "", 0, pos};
        return {ST_TRUNCATED, "", static_cast<uint32_t>(reported * u), pos};
    }
    if (cap == 1) return {ST_OK, unitBytes(units, pos, 1, wide), 2 * u, pos + 1};
    size_t piece = remaining >= cap ? cap - 1 : remaining - 1;
    if (pos > 0 && piece == 0) return {ST_NO_DATA, "", 0, pos};
    return {remaining > cap ? ST_TRUNCATED : ST_OK, unitBytes(units, pos, piece, wide) + std::string(u, '\0'),
            static_cast<uint32_t>(reported * u), pos + piece};
}

Piece binaryPiece(const std::string &value, size_t pos, uint32_t cap) {
    size_t remaining = value.size() - pos;
    size_t piece = cap < remaining ? cap : remaining;
    if (pos > 0 && piece == 0) return {ST_NO_DATA, "", 0, pos};
    return {cap < remaining ? ST_TRUNCATED : ST_OK, value.substr(pos, piece),
            static_cast<uint32_t>(value.size()), pos + piece};
}

// Hexadecimal text decoded in pieces: the offset counts the bytes
// delivered, and each piece reports its own length.
Piece decodedPiece(const std::string &value, size_t pos, uint32_t cap) {
    size_t remaining = value.size() - pos;
    if (pos > 0 && remaining == 0) return {ST_NO_DATA, "", 0, pos};
    size_t piece = cap < remaining ? cap : remaining;
    return {cap < remaining ? ST_TRUNCATED : ST_OK, value.substr(pos, piece), static_cast<uint32_t>(piece),
            pos + piece};
}

std::string hexOf(const std::string &bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

Piece hexPiece(const std::string &value, size_t pos, uint32_t cap, bool wide, uint32_t startLen) {
    size_t remaining = value.size() - pos;
    if (pos != 0 && remaining == 0) return {ST_NO_DATA, "", 0, pos};
    uint32_t room = wide ? cap / 2 : cap;
    if (room < 3) return {ST_TRUNCATED, "", startLen, pos};
    size_t fits = (room - 3) / 2;
    size_t n = fits < remaining ? fits : remaining;
    std::string text = "0x" + hexOf(value.substr(pos, n));
    if (!wide)
        return {fits < remaining ? ST_TRUNCATED : ST_OK, text + '\0',
                static_cast<uint32_t>(2 * remaining + 2), pos + n};
    std::string w;
    for (unsigned char c : text) appendUnit(w, c);
    return {fits < remaining ? ST_TRUNCATED : ST_OK, w + std::string(2, '\0'),
            static_cast<uint32_t>(4 * n + 6), pos + n};
}

#if defined(ZLV_FUZZ_REPLAY)
// Every level's bulk text operations on bytes, from each of the first four
// places (a unit at an odd address included), against the plain loops:
// results, and every byte of an exact-size destination.
void checkTextUnits(const std::string &bytes) {
    const zlv::TextUnits &plain = zlv::textUnitsOf(zlv::CpuLevel::Scalar);
    for (int level = 1; level <= static_cast<int>(zlv::cpuLevel()); ++level) {
        const zlv::TextUnits &units = zlv::textUnitsOf(static_cast<zlv::CpuLevel>(level));
        for (size_t start = 0; start < 4 && start <= bytes.size(); ++start) {
            fuzz::Block source(bytes.size() - start);
            if (source.size() != 0) std::memcpy(source.data(), bytes.data() + start, source.size());
            const unsigned char *at = source.data();
            const size_t count = source.size() / 2;
            fuzz::Block copied(2 * count), plainCopied(2 * count);
            size_t zero = units.copyToZero(copied.data(), at, count);
            FUZZ_CHECK(zero == plain.copyToZero(plainCopied.data(), at, count), "level %d: copy's zero",
                       level);
            FUZZ_CHECK(copied.contents().substr(0, 2 * zero) == plainCopied.contents().substr(0, 2 * zero),
                       "level %d: copied units", level);
            fuzz::Block narrowed(count), plainNarrowed(count);
            units.narrow(reinterpret_cast<char *>(narrowed.data()), at, count);
            plain.narrow(reinterpret_cast<char *>(plainNarrowed.data()), at, count);
            FUZZ_CHECK(narrowed.contents() == plainNarrowed.contents(), "level %d: narrowed", level);
            fuzz::Block widened(2 * source.size()), plainWidened(2 * source.size());
            units.widen(widened.data(), reinterpret_cast<const char *>(at), source.size());
            plain.widen(plainWidened.data(), reinterpret_cast<const char *>(at), source.size());
            FUZZ_CHECK(widened.contents() == plainWidened.contents(), "level %d: widened", level);
            // To the first zero, all of the units before it and half of them.
            for (size_t limit : {count, count / 2}) {
                fuzz::Block toZero(count), plainToZero(count);
                zero = units.narrowToZero(reinterpret_cast<char *>(toZero.data()), at, count, limit);
                FUZZ_CHECK(zero == plain.narrowToZero(reinterpret_cast<char *>(plainToZero.data()), at, count,
                                                      limit),
                           "level %d: narrowed to the zero", level);
                const size_t kept = zero < limit ? zero : limit;
                FUZZ_CHECK(toZero.contents().substr(0, kept) == plainToZero.contents().substr(0, kept),
                           "level %d: units narrowed to the zero", level);
                fuzz::Block wideToZero(2 * source.size()), plainWideToZero(2 * source.size());
                const char *narrowAt = reinterpret_cast<const char *>(at);
                zero = units.widenToZero(wideToZero.data(), narrowAt, source.size(), limit);
                FUZZ_CHECK(zero == plain.widenToZero(plainWideToZero.data(), narrowAt, source.size(), limit),
                           "level %d: widened to the zero", level);
                const size_t wideKept = 2 * (zero < limit ? zero : limit);
                FUZZ_CHECK(wideToZero.contents().substr(0, wideKept) ==
                               plainWideToZero.contents().substr(0, wideKept),
                           "level %d: bytes widened to the zero", level);
            }
        }
    }
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    uint8_t kindByte = in.byte();
    Kind kind = static_cast<Kind>(kindByte % kKinds);
    const KindInfo &info = kInfo[kind];
    int32_t sourceType = info.sourceTypes[(kindByte / kKinds) % 3];
    size_t roomCount = 1 + in.byte() % 4;
    std::vector<uint32_t> rooms;
    for (size_t i = 0; i < roomCount; ++i) {
        uint8_t b = in.byte();
        rooms.push_back(info.minRoom + (b & 0x80 ? 400u + b : b % 48u));
    }
    const bool decoding = kind == HexToBinary || kind == WideHexToBinary;
    // How a too-small room answers hexadecimal decoding is not pinned here.
    uint8_t queries = decoding ? 0 : in.byte();
    uint8_t style = decoding ? in.byte() : 0;  // prefix and letter case of the digits
    std::string raw = in.rest();

    // The value, the record's bytes and what the pieces must add up to.
    std::vector<uint16_t> units;  // text: the value's units before the terminator
    std::string stored;           // the source bytes
    std::string binary;           // binary values
    if (kind == BinaryCopy || kind == BinaryToHex || kind == BinaryToWideHex) {
        binary = stored = raw;
    } else if (decoding) {
        // The value's bytes written as hexadecimal digits, perhaps after
        // "0x" or "0X", in upper, lower or mixed case.
        binary = raw;
        std::string text = style & 1 ? (style & 2 ? "0X" : "0x") : "";
        std::string digits = hexOf(binary);
        for (size_t i = 0; i < digits.size(); ++i) {
            bool lower = (style >> 2) & 1 ? (style >> 3) & 1 : (i * 7 + style) % 3 == 0;
            text +=
                lower ? static_cast<char>(std::tolower(static_cast<unsigned char>(digits[i]))) : digits[i];
        }
        for (unsigned char c : text) {
            if (info.wideSource)
                appendUnit(stored, c);
            else
                stored += static_cast<char>(c);
        }
        stored += std::string(info.wideSource ? 2 : 1, '\0');
    } else if (info.wideSource) {
        for (size_t i = 0; i + 1 < raw.size(); i += 2) {
            uint16_t u = static_cast<uint16_t>(static_cast<unsigned char>(raw[i]) |
                                               static_cast<unsigned char>(raw[i + 1]) << 8);
            if (u == 0) break;
            units.push_back(u);
        }
        for (uint16_t u : units) appendUnit(stored, u);
        stored += std::string(2, '\0');
    } else {
        std::string text = raw.c_str();
        for (unsigned char c : text) units.push_back(c);
        stored = text + '\0';
    }
    // Across widths the pieces carry the other width's units: one byte to
    // one unit, and a unit above 0xFF narrows to '?'.
    std::vector<uint16_t> delivered = units;
    if (kind == WideToNarrow)
        for (uint16_t &u : delivered) u = u <= 0xFF ? u : '?';

#if defined(ZLV_FUZZ_REPLAY)
    checkTextUnits(stored);
#endif
    fuzz::Block source(stored.size());
    if (!stored.empty()) std::memcpy(source.data(), stored.data(), stored.size());
    ValueRecord record{};
    record.type = sourceType;
    record.length = static_cast<uint32_t>(stored.size());
    // Across widths, the units the record's length claims (terminator
    // included): the first byte's high values claim one unit, half the
    // text, a little more than it, or more than the look-ahead past it.
    size_t claimed = 0;
    if (kind == NarrowToWide || kind == WideToNarrow) {
        const size_t whole = units.size() + 1;
        switch (kindByte / (3 * kKinds)) {
            case 6:
                claimed = 1;
                break;
            case 7:
                claimed = whole / 2 + 1;
                break;
            case 8:
                claimed = whole + 1 + whole % 17;
                break;
            case 9:
                claimed = whole + zlv::kLookAhead + 1 + whole % 500;
                break;
            default:
                claimed = whole;
        }
        record.length = static_cast<uint32_t>((info.wideSource ? 2 : 1) * claimed);
    }
    const unsigned char *p = source.data();
    std::memcpy(record.data, &p, sizeof p);
    // A long binary value of length 0 would stand for 16 bytes.
    if (record.length == 0 && sb_zsqlTypeLength(sourceType) != 0) record.type = TYPE_BINARY;

    testplat::reset();
    long blocks = testplat::liveBlocks();
    // Offsets handed back count bytes of the source: two per unit of wide
    // text, one per character or byte otherwise.
    const size_t offsetScale = info.wideSource && !decoding ? 2 : 1;
    const size_t valueLength = binary.empty() ? units.size() : binary.size();
    const bool hex = kind == BinaryToHex || kind == BinaryToWideHex;

    std::string got;  // what the pieces delivered, in the value's units as bytes
    size_t pos = 0;
    int32_t offset = 0;
    // Every room makes progress of at least one unit (hex: one byte) a call;
    // queries add at most one call each.
    const size_t bound = 2 * (valueLength + 2) + 8;
    bool ended = false;
    for (size_t call = 0; call < bound && !ended; ++call) {
        bool query = call < 8 && ((queries >> call) & 1);  // queries come among the first calls only
        uint32_t cap = query ? (queries >> 3) % info.minRoom : rooms[call % rooms.size()];
        Piece want;
        if (kind == BinaryCopy)
            want = binaryPiece(binary, pos, cap);
        else if (decoding)
            want = decodedPiece(binary, pos, cap);
        else if (hex)
            want = hexPiece(binary, pos, cap, kind == BinaryToWideHex, cap);
        else
            want = textPiece(delivered, pos, info.wideTarget ? cap / 2 : cap, info.wideTarget, claimed);

        fuzz::Block dst(cap);
        uint32_t length = 0xDEADBEEF;
        int32_t before = offset;
        int32_t status = sb_zdbcConvert(&record, info.target, cap ? dst.data() : nullptr, cap, &length,
                                        &offset, 2, '-', nullptr);
        FUZZ_CHECK(testplat::liveBlocks() == blocks, "a block was kept");
        FUZZ_CHECK(status == want.status, "kind %d call %zu room %u pos %zu: status %d, want %d", kind, call,
                   cap, pos, status, want.status);
        std::string piece = dst.contents();
        FUZZ_CHECK(piece.substr(0, want.bytes.size()) == want.bytes,
                   "kind %d call %zu room %u pos %zu\n  got  %s\n  want %s", kind, call, cap, pos,
                   fuzz::hex(piece).c_str(), fuzz::hex(want.bytes).c_str());
        std::string beyond = piece.substr(want.bytes.size());
        FUZZ_CHECK(beyond == std::string(beyond.size(), '\xBE'),
                   "kind %d call %zu room %u: written past the piece: %s", kind, call, cap,
                   fuzz::hex(piece).c_str());
        if (status != ST_OK && status != ST_TRUNCATED) {
            FUZZ_CHECK(length == 0xDEADBEEF && offset == before, "written back on status %d", status);
            if (!query) ended = true;  // ST_NO_DATA: the retrieval is over
            continue;
        }
        uint32_t wholeRest = kind == BinaryToHex ? static_cast<uint32_t>(2 * (valueLength - pos) + 2)
                                                 : static_cast<uint32_t>(4 * (valueLength - pos) + 6);
        bool tooSmallForHex = hex && (kind == BinaryToWideHex ? cap / 2 : cap) < 3;
        FUZZ_CHECK(length == want.outLen || (tooSmallForHex && length == wholeRest),
                   "kind %d call %zu room %u: length %u, want %u", kind, call, cap, length, want.outLen);
        FUZZ_CHECK(static_cast<size_t>(offset) == want.newPos * offsetScale,
                   "kind %d call %zu: offset %d, want %zu", kind, call, offset, want.newPos * offsetScale);
        // Collect what this call delivered, by how far the offset moved.
        size_t n = want.newPos - pos;
        if (kind == BinaryCopy || decoding)
            got += piece.substr(0, n);
        else if (hex)
            for (size_t i = 0; i < 2 * n; ++i) {
                char16_t digit = static_cast<unsigned char>(piece[2 + i]);
                if (kind == BinaryToWideHex) std::memcpy(&digit, piece.data() + 2 * (2 + i), 2);
                got += static_cast<char>(digit);
            }
        else
            got += piece.substr(0, n * (info.wideTarget ? 2 : 1));
        pos = want.newPos;
        // An empty value never ends: its one piece is all there is.
        if (valueLength == 0 && !query && status == ST_OK && pos == 0) break;
    }
    if (valueLength != 0) FUZZ_CHECK(ended, "kind %d: no ST_NO_DATA within %zu calls", kind, bound);

    std::string want;
    if (kind == BinaryCopy || decoding)
        want = binary;
    else if (hex)
        want = hexOf(binary);
    else
        want = unitBytes(delivered, 0, delivered.size(), info.wideTarget);
    // A one-unit room delivers the terminator as a piece of its own.
    std::string terminator(info.wideTarget ? 2 : 1, '\0');
    if (!hex && kind != BinaryCopy && !decoding && got.size() == want.size() + terminator.size() &&
        got.compare(want.size(), terminator.size(), terminator) == 0)
        got.resize(want.size());
    FUZZ_CHECK(got == want, "kind %d: pieces\n  %s\n  value\n  %s", kind, fuzz::hex(got, 256).c_str(),
               fuzz::hex(want, 256).c_str());
    return 0;
}
