// SPDX-License-Identifier: MIT
// sbtool's knowledge of the public header: type and status names, how a
// value given on the command line becomes a ValueRecord, and how the bytes
// a conversion wrote are shown.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "zlvsbase11.h"

namespace sbtool {

// A command line the tool cannot act on; main prints it and exits with 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- Types ------------------------------------------------------------------

// How a type's value lies in a record, as the header describes it.
enum class Kind { Narrow, Wide, Binary, Boolean, Integer, Real, Double, Date, Time, Timestamp, Other };

struct TypeInfo {
    int32_t code;
    std::string_view name;  // the TYPE_ name in lower case, without TYPE_
    Kind kind;
};

// Every named type code of the header, in code order.
std::span<const TypeInfo> namedTypes();

// The named type of a code, or nullptr.
const TypeInfo *findType(int32_t code);
// A type from "varchar", "VARCHAR", "TYPE_VARCHAR" or a code such as "2" or
// "-1" (codes need no name, so that unknown codes can be tried).
int32_t parseType(std::string_view text);
// "varchar", or "type 15" for a code without a name.
std::string typeName(int32_t code);
Kind kindOf(int32_t code);
bool isTextOrBinary(int32_t code);

// ---- Statuses ---------------------------------------------------------------

// "ST_OK", or "status 99" for a code the header does not name.
std::string statusName(int32_t status);
// "ST_OK (0)".
std::string statusLabel(int32_t status);
bool isSuccess(int32_t status);

// ---- Numbers and small fields -------------------------------------------------

int64_t parseInteger(std::string_view text, int64_t min, int64_t max, std::string_view what);
uint32_t parseCount(std::string_view text, std::string_view what);
int32_t parseDateFormat(std::string_view text);  // "ymd", "mdy", "dmy" or a code
char parseSeparator(std::string_view text);
std::string dateFormatName(int32_t format);

DateRecord parseDateFields(std::string_view text);
TimeRecord parseTimeFields(std::string_view text);
TimestampRecord parseTimestampFields(std::string_view text);

// ---- Source values ------------------------------------------------------------

struct InputOptions {
    bool unpacked = false;           // dates and times as records, not packed
    bool raw = false;                // text given as hex of its bytes
    std::optional<uint32_t> length;  // the record's length field, as given
};

// A value built from the command line: the record and, for text and binary
// types, the bytes its data points to (which this object owns).
class SourceValue {
public:
    SourceValue(int32_t type, std::string_view text, const InputOptions &options);
    // The record, with data pointing into this object where the type asks.
    ValueRecord record() const;
    // The value's own bytes (text without terminator, binary, or the fixed
    // value as it lies in data).
    size_t valueBytes() const { return valueBytes_; }
    std::string describe() const;

private:
    int32_t type_;
    uint32_t length_ = 0;
    size_t valueBytes_ = 0;
    std::vector<unsigned char> storage_;  // text or binary bytes, zero padded
    unsigned char data_[16] = {};         // the fixed value
};

// ---- Showing bytes ----------------------------------------------------------

// The shortest text that reads back as the same double: 1.5, -inf, nan.
std::string showDouble(double value);
// "68 65 6c 00".
std::string hexBytes(const unsigned char *bytes, size_t count);
// Narrow ISO-8859-1 text in double quotes, shown in UTF-8 with escapes for
// control bytes, quotes and backslashes.
std::string quoteNarrow(const unsigned char *bytes, size_t count);
// Wide UTF-16 text (count units, as bytes in the machine's order) likewise;
// units that are no character are shown as \uXXXX.
std::string quoteWide(const unsigned char *bytes, size_t units);

// Decodes the UTF-8 of a command-line argument into code points.
std::vector<char32_t> decodeUtf8(std::string_view text);

// What a conversion delivered, read back from the destination bytes.
struct Result {
    std::vector<std::pair<std::string, std::string>> lines;  // label, text
    std::vector<unsigned char> bytes;                        // the delivered bytes of text or binary
};

// Describes what lies at dst after a successful conversion to targetType.
// cap is the capacity the conversion was given, outLen the length it
// reported, pieceBytes the bytes of a binary piece when known, unpacked
// whether a date, time or timestamp result is the unpacked record.
Result describeResult(int32_t targetType, const unsigned char *dst, uint32_t cap, uint32_t outLen,
                      std::optional<uint32_t> pieceBytes, bool unpacked);

}  // namespace sbtool
