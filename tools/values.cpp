// SPDX-License-Identifier: MIT
// Type and status names, values from the command line, and the bytes a
// conversion wrote, all as the public header defines them.
#include "values.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fast_float.h>

namespace sbtool {
namespace {

// ---- Packed dates and times ---------------------------------------------------
// The encodings of the header: PackedDate = year << 9 | month << 5 | day,
// PackedTime = hour << 27 | minute << 21 | second << 15 | fraction. The
// tool packs whatever fits the bits, so that out-of-range fields can be
// handed to the library on purpose.

constexpr uint32_t kPackedYearMax = (1u << 23) - 1;
// All fifteen low bits are set, so the same constant serves as the limit in packTime and as the
// mask in unpackTime.
constexpr uint32_t kPackedFractionMax = (1u << 15) - 1;

// Each limit is the largest value its bits can hold; a larger field would spill into its
// neighbour. 2024-03-07 packs as 0xFD000 | 0x60 | 7 = 0x000FD067. No calendar check is made, so
// month 0 or 15 packs as well.
uint32_t packDate(const DateRecord &d) {
    if (d.year < 0 || static_cast<uint32_t>(d.year) > kPackedYearMax || d.month > 15 || d.day > 31)
        throw UsageError(
            "the date does not fit the packed form (year up to 8388607, month up to 15, "
            "day up to 31); give --unpacked for a DateRecord");
    // The year is made unsigned before the shift because years from 4194304 up reach bit 31, which
    // a signed shift could not hold.
    return static_cast<uint32_t>(d.year) << 9 | static_cast<uint32_t>(d.month) << 5 | d.day;
}

// 10:20:30 with fraction 5 packs as 0x50000000 | 0x02800000 | 0x000F0000 | 5 = 0x528F0005. The
// limits are those of the bit widths, not of a clock, so hour 31 or second 63 passes.
uint32_t packTime(const TimeRecord &t) {
    if (t.hour > 31 || t.minute > 63 || t.second > 63 || t.fraction > kPackedFractionMax)
        throw UsageError(
            "the time does not fit the packed form (hour up to 31, minute and second up "
            "to 63, fraction up to 32767); give --unpacked for a TimeRecord");
    return static_cast<uint32_t>(t.hour) << 27 | static_cast<uint32_t>(t.minute) << 21 |
           static_cast<uint32_t>(t.second) << 15 | t.fraction;
}

// The inverse of packDate. The shift binds tighter than the mask, so p >> 5 & 15 drops the day
// first and then keeps four bits. The year has 23 bits and therefore never comes out negative.
DateRecord unpackDate(uint32_t p) {
    return DateRecord{static_cast<int32_t>(p >> 9), static_cast<uint16_t>(p >> 5 & 15),
                      static_cast<uint16_t>(p & 31)};
}

// The inverse of packTime. The hour needs no mask, since nothing lies above its five bits.
TimeRecord unpackTime(uint32_t p) {
    return TimeRecord{static_cast<uint16_t>(p >> 27), static_cast<uint16_t>(p >> 21 & 63),
                      static_cast<uint16_t>(p >> 15 & 63), static_cast<uint16_t>(p & kPackedFractionMax)};
}

// Arguments go through C varargs, so each must match its conversion exactly; callers widen 16-bit
// fields with unsigned{} for %u. Output beyond 127 characters is cut, which is enough for the few
// numbers formatted here but not for text of open length.
std::string format(const char *fmt, auto... args) {
    char text[128];
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

std::string showDate(const DateRecord &d) {
    // The widths are minimums: year 7 shows as 0007, while year 12024 keeps its five digits.
    return format("%04d-%02u-%02u", static_cast<int>(d.year), unsigned{d.month}, unsigned{d.day});
}

std::string showTime(const TimeRecord &t) {
    std::string text = format("%02u:%02u:%02u", unsigned{t.hour}, unsigned{t.minute}, unsigned{t.second});
    // The fraction follows as a plain number, not after a point, because the record no longer
    // knows how many leading zeros were typed.
    if (t.fraction != 0) text += format(" fraction %u", unsigned{t.fraction});
    return text;
}

std::string showPacked(uint32_t packed) { return format("0x%08X", packed); }

// ---- Small parsers -------------------------------------------------------------

std::vector<std::string_view> split(std::string_view text, char separator) {
    // Empty parts are kept, so "2024--07" gives three parts with an empty one in the middle and an
    // empty text gives one empty part. Callers can therefore check the count first and each part
    // afterwards. The views point into the caller's text and must not outlive it.
    std::vector<std::string_view> parts;
    for (;;) {
        size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        // This return has to come before the prefix is removed: npos + 1 wraps to 0, so nothing
        // would be removed and the loop would never end.
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

uint16_t parseField(std::string_view text, std::string_view what) {
    // The digits are checked here because parseInteger also takes a sign, which has no place
    // inside a date or time field.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw UsageError(std::string(what) + " \"" + std::string(text) + "\" is not a number of digits");
    // The upper bound of 65535 is what keeps the cast to 16 bits from losing anything.
    return static_cast<uint16_t>(parseInteger(text, 0, 65535, what));
}

// Returns 0 to 15, or -1 for any other character; parseHex tests for the negative value before it
// combines two digits.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hex digits, two a byte, with an optional 0x in front.
std::vector<unsigned char> parseHex(std::string_view text) {
    // After the prefix is gone nothing need be left: both "" and "0x" give an empty vector, not an
    // error.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.size() % 2 != 0)
        throw UsageError("hex bytes need an even number of digits: " + std::string(text));
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = hexDigit(text[i]), low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0) throw UsageError("not a hex digit in \"" + std::string(text) + "\"");
        // "4f" gives 4 << 4 | 15 = 0x4F.
        bytes.push_back(static_cast<unsigned char>(high << 4 | low));
    }
    return bytes;
}

// A decimal number, inf, -inf or nan, rounded once to T. A number beyond
// T's range, one that rounds to an infinity or whose digits are not all zero
// but round to zero, is refused.
template <typename T>
T parseFloating(std::string_view text, const std::string &what) {
    // The parser is given the number without a leading plus, while the error message below still
    // quotes the text as typed.
    std::string_view number = text.starts_with('+') ? text.substr(1) : text;
    T value = 0;
    auto [end, ec] = fast_float::from_chars(number.data(), number.data() + number.size(), value);
    std::string_view unsignedPart = number.substr(number.starts_with('-') ? 1 : 0);
    // Tells a number written in digits from the words inf and nan. Without it, a typed "inf" would
    // be refused along with "1e999", since both yield an infinity.
    bool finite = !unsignedPart.empty() &&
                  (unsignedPart[0] == '.' || (unsignedPart[0] >= '0' && unsignedPart[0] <= '9'));
    // Only the part before the exponent counts: "0e5" is a true zero although it contains a 5,
    // while "1e-400" has a nonzero digit and yet rounds to 0 as a double, so it is refused.
    bool nonzeroDigits =
        unsignedPart.substr(0, unsignedPart.find_first_of("eE")).find_first_of("123456789") !=
        std::string_view::npos;
    bool outOfRange = finite && (std::isinf(value) || (value == 0 && nonzeroDigits));
    // Comparing end with the end of the text refuses anything left over, as in "1.5x".
    if (number.empty() || end != number.data() + number.size() || ec != std::errc() || outOfRange)
        throw UsageError(what + ": \"" + std::string(text) + "\" is not a number in range");
    return value;
}

// Changes ASCII letters only and ignores the locale, so the bytes of multi-byte UTF-8 characters
// pass through untouched.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Writes one to four bytes by the size of cp and checks nothing, so callers must keep surrogates
// and values above 0x10FFFF away. U+00E9 becomes 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
void appendUtf8(std::string &out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// One character for the quoted forms: printable characters as themselves,
// the rest as escapes (\xNN for narrow bytes, \uXXXX for wide units).
void appendShown(std::string &out, char32_t cp, bool wide) {
    // The backslash is escaped along with the quote so that a literal backslash in the data can't
    // be read as the start of an escape. Newline, tab and carriage return are caught here before
    // the general control test would turn them into numeric escapes.
    switch (cp) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\r':
            out += "\\r";
            return;
    }
    // Covers 0x00 to 0x1F, 0x7F and 0x80 to 0x9F, the control codes of ISO-8859-1; from 0xA0 on
    // the characters are printed.
    bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
    // A surrogate has no UTF-8 form. quoteWide joins proper pairs before it calls here, so only an
    // unpaired one arrives.
    bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (!control && !surrogate) return appendUtf8(out, cp);
    out += wide ? format("\\u%04X", static_cast<unsigned>(cp)) : format("\\x%02X", static_cast<unsigned>(cp));
}

// The index counts units, not bytes. Copying with memcpy lets the bytes lie at any alignment and
// reads them in the machine's own order, as the SourceValue constructor writes them.
char16_t unitAt(const unsigned char *bytes, size_t index) {
    char16_t unit;
    std::memcpy(&unit, bytes + 2 * index, 2);
    return unit;
}

// Reads a T from bytes of any alignment; sizeof(T) bytes must be readable at the address.
template <typename T>
T load(const unsigned char *bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace

// ---- Types ----------------------------------------------------------------------

namespace {

// The one table behind findType, parseType, typeName and kindOf. Names must be lower case, because
// parseType lowers its input before it compares. The kind chosen here decides how a value is
// parsed, stored and shown, so a new type of an existing kind needs only a row.
constexpr TypeInfo kNamedTypes[] = {
    {TYPE_CHAR, "char", Kind::Narrow},
    {TYPE_VARCHAR, "varchar", Kind::Narrow},
    {TYPE_WCHAR, "wchar", Kind::Wide},
    {TYPE_WVARCHAR, "wvarchar", Kind::Wide},
    {TYPE_BINARY, "binary", Kind::Binary},
    {TYPE_VARBINARY, "varbinary", Kind::Binary},
    {TYPE_BOOLEAN, "boolean", Kind::Boolean},
    {TYPE_TINYINT, "tinyint", Kind::Integer},
    {TYPE_SMALLINT, "smallint", Kind::Integer},
    {TYPE_INTEGER, "integer", Kind::Integer},
    {TYPE_BIGINT, "bigint", Kind::Integer},
    {TYPE_REAL, "real", Kind::Real},
    {TYPE_FLOAT, "float", Kind::Double},
    {TYPE_DOUBLE, "double", Kind::Double},
    {TYPE_DATE, "date", Kind::Date},
    {TYPE_TIME, "time", Kind::Time},
    {TYPE_TIMESTAMP, "timestamp", Kind::Timestamp},
    {TYPE_LONGVARCHAR, "longvarchar", Kind::Narrow},
    {TYPE_LONGWVARCHAR, "longwvarchar", Kind::Wide},
    {TYPE_LONGVARBINARY, "longvarbinary", Kind::Binary},
};

}  // namespace

// The table has static storage, so the span, and the pointers findType takes from it, stay valid
// for the whole run.
std::span<const TypeInfo> namedTypes() { return kNamedTypes; }

const TypeInfo *findType(int32_t code) {
    for (const TypeInfo &type : namedTypes())
        if (type.code == code) return &type;
    return nullptr;
}

int32_t parseType(std::string_view text) {
    std::string name = lower(text);
    // Runs after lowering, so "TYPE_VARCHAR" and "type_varchar" both end up as "varchar".
    if (name.starts_with("type_")) name.erase(0, 5);
    for (const TypeInfo &type : namedTypes())
        if (type.name == name) return type.code;
    // Names are tried first, then the original text as a number. The whole text must be consumed,
    // so "2x" is refused, but any code that fits 32 bits is returned without a look at the table.
    int32_t code = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), code);
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) return code;
    throw UsageError("unknown type \"" + std::string(text) + "\" (see: sbtool types)");
}

std::string typeName(int32_t code) {
    const TypeInfo *type = findType(code);
    return type ? std::string(type->name) : "type " + std::to_string(code);
}

// A code without a name is Kind::Other and not an error, so the switches on the kind have a branch
// for it.
Kind kindOf(int32_t code) {
    const TypeInfo *type = findType(code);
    return type ? type->kind : Kind::Other;
}

// These are the kinds whose bytes live in storage_ and are reached through a pointer in the
// record; all others lie in the record's data itself.
bool isTextOrBinary(int32_t code) {
    Kind kind = kindOf(code);
    return kind == Kind::Narrow || kind == Kind::Wide || kind == Kind::Binary;
}

// ---- Statuses ---------------------------------------------------------------------

namespace {

// A row shared by the status and the date format tables, so that byCode can search either.
struct Named {
    int32_t code;
    std::string_view name;
};

constexpr Named kStatuses[] = {
    {ST_OK, "ST_OK"},
    {ST_TRUNCATED, "ST_TRUNCATED"},
    {ST_NO_DATA, "ST_NO_DATA"},
    {ST_BAD_DATETIME, "ST_BAD_DATETIME"},
    {ST_NO_MEMORY, "ST_NO_MEMORY"},
    {ST_BAD_HEX, "ST_BAD_HEX"},
    {ST_SYNTAX, "ST_SYNTAX"},
    {ST_BAD_ARG, "ST_BAD_ARG"},
    {ST_RANGE, "ST_RANGE"},
    {ST_RIGHT_TRUNC, "ST_RIGHT_TRUNC"},
    {ST_NO_CONV, "ST_NO_CONV"},
    {ST_BAD_ESCAPE, "ST_BAD_ESCAPE"},
};

// Lower case for the same reason as the type names: parseDateFormat lowers its input before
// comparing.
constexpr Named kDateFormats[] = {
    {DATEFMT_MDY, "mdy"},
    {DATEFMT_YMD, "ymd"},
    {DATEFMT_DMY, "dmy"},
};

// The array is taken by reference so that its length is deduced, and a table can grow without a
// count to maintain. The result points into the table, or is nullptr for an unlisted code.
template <size_t N>
const Named *byCode(const Named (&table)[N], int32_t code) {
    for (const Named &entry : table)
        if (entry.code == code) return &entry;
    return nullptr;
}

}  // namespace

std::string statusName(int32_t status) {
    const Named *named = byCode(kStatuses, status);
    return named ? std::string(named->name) : "status " + std::to_string(status);
}

std::string statusLabel(int32_t status) { return statusName(status) + " (" + std::to_string(status) + ")"; }

// A truncated result counts as success; every other status does not, ST_NO_DATA and ST_RIGHT_TRUNC
// included.
bool isSuccess(int32_t status) { return status == ST_OK || status == ST_TRUNCATED; }

// ---- Numbers and small fields -------------------------------------------------------

int64_t parseInteger(std::string_view text, int64_t min, int64_t max, std::string_view what) {
    // The sign is stripped from a copy because from_chars takes a leading minus but no plus; the
    // messages keep the text as typed.
    std::string_view digits = text;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    int64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Malformed text is sorted out before the range is looked at. For 99999999999999999999
    // from_chars still moves end past all the digits, so that input gets by here and is reported
    // below as out of range, not as no integer.
    if (digits.empty() || end != digits.data() + digits.size() || ec == std::errc::invalid_argument)
        throw UsageError(std::string(what) + ": \"" + std::string(text) + "\" is not an integer");
    // ec must be tested as well as the bounds: on overflow from_chars leaves value at 0, which
    // could lie between min and max.
    if (ec == std::errc::result_out_of_range || value < min || value > max)
        throw UsageError(std::string(what) + ": " + std::string(text) + " lies outside " +
                         std::to_string(min) + " to " + std::to_string(max));
    return value;
}

// The bounds are exactly those of uint32_t, so the cast keeps every accepted value.
uint32_t parseCount(std::string_view text, std::string_view what) {
    return static_cast<uint32_t>(parseInteger(text, 0, UINT32_MAX, what));
}

// A known name wins; any other text must be an integer, and a code outside the table is passed on
// as it is, so that unknown formats can be tried.
int32_t parseDateFormat(std::string_view text) {
    std::string name = lower(text);
    for (const Named &format : kDateFormats)
        if (format.name == name) return format.code;
    return static_cast<int32_t>(
        parseInteger(text, INT32_MIN, INT32_MAX, "--format (ymd, mdy, dmy or a code)"));
}

std::string dateFormatName(int32_t format) {
    const Named *named = byCode(kDateFormats, format);
    return named ? std::string(named->name) : "code " + std::to_string(format);
}

char parseSeparator(std::string_view text) {
    // A single character is taken literally, so "0" means the digit and not a zero byte. A
    // character outside ASCII takes several bytes in UTF-8 and does not pass this test.
    if (text.size() == 1) return text[0];
    if (text.size() == 4 && text.starts_with("0x")) {
        // Four characters less the prefix leave two digits, so parseHex either throws or returns
        // exactly one byte and bytes[0] exists. "0x2D" gives a hyphen.
        auto bytes = parseHex(text);
        return static_cast<char>(bytes[0]);
    }
    throw UsageError("--sep takes one character, or a byte as 0xNN");
}

// Checks form and field size but no calendar, so 2024-13-45 passes. A leading hyphen yields an
// empty first part, which is why a negative year can't be entered.
DateRecord parseDateFields(std::string_view text) {
    auto parts = split(text, '-');
    if (parts.size() != 3)
        throw UsageError("a date is YEAR-MONTH-DAY, e.g. 2024-03-07: \"" + std::string(text) + "\"");
    // The year has its own digit check because parseField stops at 65535, while a year may go up
    // to INT32_MAX.
    if (parts[0].empty() ||
        !std::all_of(parts[0].begin(), parts[0].end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw UsageError("year \"" + std::string(parts[0]) + "\" is not a number of digits");
    DateRecord date{};
    date.year = static_cast<int32_t>(parseInteger(parts[0], 0, INT32_MAX, "year"));
    date.month = parseField(parts[1], "month");
    date.day = parseField(parts[2], "day");
    return date;
}

TimeRecord parseTimeFields(std::string_view text) {
    std::string_view fraction;
    // The fraction is cut off first, so that the split below sees only hour, minute and second.
    // "10:20:30.5" leaves "10:20:30" and "5".
    if (size_t point = text.find('.'); point != std::string_view::npos) {
        fraction = text.substr(point + 1);
        text = text.substr(0, point);
        // A bare point is refused here, so further down an empty fraction can only mean that no
        // point was given.
        if (fraction.empty()) throw UsageError("a fraction needs digits after the point");
    }
    auto parts = split(text, ':');
    if (parts.size() != 3)
        throw UsageError("a time is HOUR:MINUTE:SECOND[.FRACTION], e.g. 10:20:30.5: \"" + std::string(text) +
                         "\"");
    TimeRecord time{};
    time.hour = parseField(parts[0], "hour");
    time.minute = parseField(parts[1], "minute");
    time.second = parseField(parts[2], "second");
    // The record keeps the fraction digits' value unscaled: .5 and .05 are 5.
    if (!fraction.empty()) time.fraction = parseField(fraction, "fraction");
    return time;
}

TimestampRecord parseTimestampFields(std::string_view text) {
    // Either a space or a T may part date and time. With neither, gap is npos, substr takes the
    // whole text as the date, and the time keeps its zeros.
    size_t gap = text.find_first_of(" T");
    TimestampRecord stamp{};
    stamp.date = parseDateFields(text.substr(0, gap));
    if (gap != std::string_view::npos) stamp.time = parseTimeFields(text.substr(gap + 1));
    return stamp;
}

// ---- Source values -------------------------------------------------------------------

SourceValue::SourceValue(int32_t type, std::string_view text, const InputOptions &options) : type_(type) {
    // Works in steps whose order matters: the switch fills either data_ or the local bytes, then
    // the natural length is set, then a given length replaces it, and last the storage is sized
    // from the final length.
    Kind kind = kindOf(type);
    if (options.raw && kind != Kind::Narrow && kind != Kind::Wide)
        throw UsageError("--raw is for text values; binary values are always given in hex");
    // Copies without a check, so callers must pass at most the 16 bytes of data_; the Other case
    // tests its size before it calls.
    auto storeFixed = [&](const void *value, size_t size, uint32_t length) {
        std::memcpy(data_, value, size);
        valueBytes_ = size;
        length_ = length;
    };
    // A date, time or timestamp lies as its record, whose size is then the
    // record's length, or packed with length 0.
    auto storeDatetime = [&](const auto &record, auto pack) {
        // pack runs only for the packed form, so its limits bind only there: month 16 is refused
        // when packed but accepted as a record.
        if (options.unpacked) return storeFixed(&record, sizeof record, sizeof record);
        auto packed = pack(record);
        storeFixed(packed.data(), sizeof packed, 0);
    };
    std::vector<unsigned char> bytes;  // text or binary, without terminator
    // The terminator counts in the length but not in the value's bytes: "abc" as varchar has 3
    // value bytes and length 4, as wvarchar 6 and 8.
    size_t terminator = 0;
    switch (kind) {
        case Kind::Narrow:
            if (options.raw) {
                bytes = parseHex(text);
            } else {
                for (char32_t cp : decodeUtf8(text)) {
                    // Code points up to 0xFF equal the ISO-8859-1 bytes, so the cast below is the
                    // whole conversion: U+00E9 becomes 0xE9, while U+20AC is refused.
                    if (cp > 0xFF)
                        throw UsageError("narrow text is ISO-8859-1: U+" + format("%04X", unsigned(cp)) +
                                         " has no narrow form (give it as wchar, or the bytes with --raw)");
                    bytes.push_back(static_cast<unsigned char>(cp));
                }
            }
            terminator = 1;
            break;
        case Kind::Wide:
            if (options.raw) {
                bytes = parseHex(text);
                if (bytes.size() % 2 != 0) throw UsageError("wide text takes two bytes a unit");
            } else {
                for (char32_t cp : decodeUtf8(text)) {
                    char16_t units[2];
                    size_t count = 1;
                    // decodeUtf8 lets no surrogate through, so a code point below 0x10000 is
                    // always one whole unit. Above that it is split: U+1F600 less 0x10000 is
                    // 0xF600, whose upper bits 0x3D give D83D and whose lower ten, 0x200, give
                    // DE00.
                    if (cp < 0x10000) {
                        units[0] = static_cast<char16_t>(cp);
                    } else {
                        units[0] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
                        units[1] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
                        count = 2;
                    }
                    const auto *unitBytes = reinterpret_cast<const unsigned char *>(units);
                    bytes.insert(bytes.end(), unitBytes, unitBytes + 2 * count);
                }
            }
            terminator = 2;
            break;
        case Kind::Binary:
            bytes = parseHex(text);
            break;
        case Kind::Boolean: {
            // The two words are matched in any case. A number is stored as given and not reduced
            // to 0 or 1, so a byte such as 2 can be handed over on purpose.
            std::string word = lower(text);
            auto value = static_cast<unsigned char>(
                word == "true"    ? 1
                : word == "false" ? 0
                                  : parseInteger(text, 0, 255, "boolean (true, false or 0 to 255)"));
            storeFixed(&value, 1, 0);
            break;
        }
        case Kind::Integer: {
            int bits = 8 * sb_zsqlTypeLength(type);
            // 64 bits is set apart because 1 << 63 does not fit int64_t. For 8 bits the limit is
            // 127, and -max - 1 below gives -128.
            int64_t max = bits == 64 ? INT64_MAX : (int64_t{1} << (bits - 1)) - 1;
            int64_t value = parseInteger(text, -max - 1, max, typeName(type));
            // The integer of the type's own width, in the machine's byte order.
            const auto i8 = static_cast<int8_t>(value);
            const auto i16 = static_cast<int16_t>(value);
            const auto i32 = static_cast<int32_t>(value);
            // Each candidate is a local of the right width, so taking the address of the matching
            // one gives the right bytes on machines of either byte order.
            const void *native = bits == 8    ? static_cast<const void *>(&i8)
                                 : bits == 16 ? static_cast<const void *>(&i16)
                                 : bits == 32 ? static_cast<const void *>(&i32)
                                              : static_cast<const void *>(&value);
            storeFixed(native, static_cast<size_t>(bits / 8), 0);
            break;
        }
        case Kind::Real: {
            auto value = parseFloating<float>(text, typeName(type));
            storeFixed(&value, sizeof value, 0);
            break;
        }
        case Kind::Double: {
            auto value = parseFloating<double>(text, typeName(type));
            storeFixed(&value, sizeof value, 0);
            break;
        }
        case Kind::Date:
            storeDatetime(parseDateFields(text), [](const DateRecord &d) { return std::array{packDate(d)}; });
            break;
        case Kind::Time:
            storeDatetime(parseTimeFields(text), [](const TimeRecord &t) { return std::array{packTime(t)}; });
            break;
        case Kind::Timestamp:
            // The date word comes first and the time word second, the order in which showFixed
            // reads them back at offsets 0 and 4.
            storeDatetime(parseTimestampFields(text), [](const TimestampRecord &stamp) {
                return std::array{packDate(stamp.date), packTime(stamp.time)};
            });
            break;
        case Kind::Other: {
            bytes = parseHex(text);
            // Must precede storeFixed, which would otherwise write past data_.
            if (bytes.size() > sizeof data_) throw UsageError("a value in the record holds at most 16 bytes");
            storeFixed(bytes.data(), bytes.size(), static_cast<uint32_t>(bytes.size()));
            break;
        }
    }
    // The other kinds had both fields set by storeFixed. For binary the terminator is 0, so length
    // and value bytes agree.
    if (isTextOrBinary(type)) {
        valueBytes_ = bytes.size();
        length_ = static_cast<uint32_t>(bytes.size() + terminator);
    }
    // A given length changes only what the record claims, not the bytes stored. Being optional, it
    // can be 0 on purpose. Values held in the record are capped at 16, as there is no padding
    // behind data_ to cover a larger claim.
    if (options.length) {
        if (!isTextOrBinary(type) && *options.length > sizeof data_)
            throw UsageError("a value in the record holds at most 16 bytes: --length up to 16");
        length_ = *options.length;
    }
    if (isTextOrBinary(type)) {
        // Zero padding: the terminator, room for a length that claims more
        // than the value, and for a length of 0 that stands for the type's
        // fixed length.
        storage_ = bytes;
        // "abc" with a given length of 10 gets max(3, 10) + 2 + 16 = 28 bytes, 3 of text and 25
        // zeros. The size is never 0, so there is always a buffer to point to, even for an empty
        // value.
        storage_.resize(std::max<size_t>(bytes.size(), length_) + 2 + sizeof data_, 0);
    }
}

// For text and binary the record carries an address inside storage_, so it must not be used after
// this SourceValue is gone.
ValueRecord SourceValue::record() const {
    ValueRecord record{};
    record.type = type_;
    record.length = length_;
    if (isTextOrBinary(type_)) {
        const unsigned char *pointer = storage_.data();
        // The pointer itself is copied into data, not the bytes it points to.
        std::memcpy(record.data, &pointer, sizeof pointer);
    } else {
        std::memcpy(record.data, data_, sizeof data_);
    }
    return record;
}

// Shows valueBytes_ bytes whatever the length field claims, so a length given by the user appears
// only in the closing "(length N)".
std::string SourceValue::describe() const {
    std::string value;
    switch (kindOf(type_)) {
        case Kind::Narrow:
            value = quoteNarrow(storage_.data(), valueBytes_);
            break;
        case Kind::Wide:
            value = quoteWide(storage_.data(), valueBytes_ / 2);
            break;
        case Kind::Binary:
            value = valueBytes_ ? hexBytes(storage_.data(), valueBytes_) : "(no bytes)";
            break;
        case Kind::Other:
            value = hexBytes(data_, valueBytes_);
            break;
        default: {
            // The length field tells the two datetime forms apart: the constructor gives a record
            // its own size and a packed value 0. For numbers and booleans the comparison has no
            // effect, as showFixed ignores the flag for them.
            uint32_t unpackedLength = kindOf(type_) == Kind::Timestamp ? sizeof(TimestampRecord) : 8;
            Result shown = describeResult(type_, data_, sizeof data_, static_cast<uint32_t>(valueBytes_),
                                          std::nullopt, length_ == unpackedLength);
            // The kinds that reach this branch are the fixed-size ones, for which describeResult
            // puts its "value" line first, so front() exists and holds the readable form.
            value = shown.lines.front().second + ", bytes " + hexBytes(data_, valueBytes_);
        }
    }
    return typeName(type_) + " " + value + " (length " + std::to_string(length_) + ")";
}

// ---- Showing bytes ------------------------------------------------------------------------

template <typename T>
std::string shortest(T value) {
    // Spelled here, so that every standard library gives the same words
    // (libc++ writes a negative NaN as -nan(ind)).
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return std::signbit(value) ? "-inf" : "inf";
    // The shortest form of a double is far below 64 characters, so to_chars has room. The type
    // matters: a float 0.1 shows as 0.1, but widened to double first it would show as
    // 0.10000000149011612.
    char text[64];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string showDouble(double value) { return shortest(value); }

// A count of 0 gives an empty string, which is why callers with possibly empty binary data put a
// phrase of their own in its place.
std::string hexBytes(const unsigned char *bytes, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        if (i) out += ' ';
        out += format("%02x", unsigned{bytes[i]});
    }
    return out;
}

std::string quoteNarrow(const unsigned char *bytes, size_t count) {
    std::string out = "\"";
    // Each byte is its own code point in ISO-8859-1, so no decoding is needed; 0xE9 is shown as
    // its letter and 0x00 as \x00.
    for (size_t i = 0; i < count; ++i) appendShown(out, bytes[i], false);
    return out + "\"";
}

std::string quoteWide(const unsigned char *bytes, size_t units) {
    std::string out = "\"";
    for (size_t i = 0; i < units; ++i) {
        char32_t unit = unitAt(bytes, i);
        // The test on i + 1 keeps a high surrogate in the last place from reading past the given
        // units.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
            char32_t low = unitAt(bytes, i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i
                // below passes over the low half, which would otherwise be shown again as an
                // escape.
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        appendShown(out, unit, true);
    }
    return out + "\"";
}

std::vector<char32_t> decodeUtf8(std::string_view text) {
    std::vector<char32_t> out;
    // Always throws, so the code after each call may rely on the condition that was tested.
    auto fail = [&] {
        throw UsageError("\"" + std::string(text) + "\" is not UTF-8 (give the bytes in hex with --raw)");
    };
    for (size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The number of continuation bytes the lead byte calls for; 4 marks a byte that can't
        // start a character: a continuation byte, C0 and C1, which could only begin overlong
        // forms, and F5 and above, which lie beyond Unicode.
        size_t extra = lead < 0x80                   ? 0
                       : lead >= 0xC2 && lead < 0xE0 ? 1
                       : lead >= 0xE0 && lead < 0xF0 ? 2
                       : lead >= 0xF0 && lead < 0xF5 ? 3
                                                     : 4;
        // The second test catches a sequence cut off by the end of the text before its bytes are
        // read.
        if (extra == 4 || i + extra >= text.size()) fail();
        // The mask keeps the lead's payload: 0x1F, 0x0F or 0x07 for one, two or three further
        // bytes. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        char32_t cp = extra == 0 ? lead : lead & (0x3Fu >> extra);
        for (size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) fail();
            cp = cp << 6 | (next & 0x3F);
        }
        constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        // Refuses what the byte patterns alone let through: E0 80 80, an overlong 0; F4 90 80 80,
        // which is 0x110000; and ED A0 80, the surrogate D800.
        if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) fail();
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

namespace {

// A fixed-size value as it reads, and its width in bytes.
std::pair<std::string, size_t> showFixed(int32_t type, const unsigned char *dst, bool unpacked) {
    // Read before the kind is known, so dst needs at least four readable bytes even for a boolean
    // or tinyint; wider values need their full size.
    uint32_t first = load<uint32_t>(dst);
    switch (kindOf(type)) {
        case Kind::Boolean:
            return {std::to_string(dst[0]), 1};
        case Kind::Integer: {
            uint16_t width = sb_zsqlTypeLength(type);
            // Loading through the signed type of the right width extends the sign: the byte FF as
            // a tinyint shows as -1, not 255.
            int64_t value = width == 1   ? load<int8_t>(dst)
                            : width == 2 ? load<int16_t>(dst)
                            : width == 4 ? load<int32_t>(dst)
                                         : load<int64_t>(dst);
            return {std::to_string(value), width};
        }
        case Kind::Real:
            return {shortest(load<float>(dst)), 4};
        case Kind::Double:
            return {shortest(load<double>(dst)), 8};
        case Kind::Date:
            if (unpacked) return {showDate(load<DateRecord>(dst)) + " (DateRecord)", sizeof(DateRecord)};
            return {showDate(unpackDate(first)) + " (packed " + showPacked(first) + ")", 4};
        case Kind::Time:
            if (unpacked) return {showTime(load<TimeRecord>(dst)) + " (TimeRecord)", sizeof(TimeRecord)};
            return {showTime(unpackTime(first)) + " (packed " + showPacked(first) + ")", 4};
        case Kind::Timestamp: {
            if (unpacked) {
                auto stamp = load<TimestampRecord>(dst);
                return {showDate(stamp.date) + " " + showTime(stamp.time) + " (TimestampRecord)",
                        sizeof(TimestampRecord)};
            }
            uint32_t second = load<uint32_t>(dst + 4);
            return {showDate(unpackDate(first)) + " " + showTime(unpackTime(second)) + " (packed " +
                        showPacked(first) + " " + showPacked(second) + ")",
                    8};
        }
        default:
            // Text, binary and unnamed types have no fixed width; describeResult handles those
            // kinds itself before it would call here.
            return {"", 0};
    }
}

}  // namespace

// Each kind adds its labelled lines, but result.bytes is filled only for text and binary; for
// fixed-size and unnamed types it stays empty.
Result describeResult(int32_t targetType, const unsigned char *dst, uint32_t cap, uint32_t outLen,
                      std::optional<uint32_t> pieceBytes, bool unpacked) {
    Result result;
    auto add = [&](std::string label, std::string text) {
        result.lines.emplace_back(std::move(label), std::move(text));
    };
    switch (kindOf(targetType)) {
        case Kind::Narrow: {
            if (cap == 0) {
                add("text", "(nothing written: a length query)");
                break;
            }
            // The search stops at cap, so a buffer filled without a terminator is not read past
            // its end; n == cap is then the sign that none was found.
            size_t n = strnlen(reinterpret_cast<const char *>(dst), cap);
            bool ended = n < cap;
            add("text", quoteNarrow(dst, n) + (ended ? "" : " (no terminator)"));
            // The terminator is shown here when there is one but left out of result.bytes: "hel"
            // in a buffer of 8 shows 68 65 6c 00 and delivers 3 bytes.
            add("bytes", hexBytes(dst, ended ? n + 1 : n));
            result.bytes.assign(dst, dst + n);
            break;
        }
        case Kind::Wide: {
            // Only whole units count: a capacity of 7 gives room for 3 and the odd byte is not
            // looked at, and a capacity of 1 is treated like 0.
            size_t room = cap / 2, n = 0;
            if (room == 0) {
                add("text", "(nothing written: a length query)");
                break;
            }
            while (n < room && unitAt(dst, n) != 0) ++n;
            bool ended = n < room;
            add("text", quoteWide(dst, n) + (ended ? "" : " (no terminator)"));
            add("bytes", hexBytes(dst, 2 * (ended ? n + 1 : n)));
            result.bytes.assign(dst, dst + 2 * n);
            break;
        }
        case Kind::Binary: {
            // A known piece size takes precedence over the reported length, and either is held to
            // cap, so an outLen of 100 with a capacity of 16 shows 16 bytes.
            uint32_t n = std::min(pieceBytes.value_or(outLen), cap);
            add("bytes", n ? hexBytes(dst, n) : "(none)");
            result.bytes.assign(dst, dst + n);
            break;
        }
        case Kind::Other:
            add("bytes", hexBytes(dst, std::min<uint32_t>(outLen, 16)));
            break;
        default: {
            // A fixed-size value: what it reads as, and its bytes.
            auto [value, width] = showFixed(targetType, dst, unpacked);
            add("value", value);
            add("bytes", hexBytes(dst, width));
        }
    }
    return result;
}

}  // namespace sbtool
