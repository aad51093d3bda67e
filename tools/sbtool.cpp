// SPDX-License-Identifier: MIT
// sbtool: the library's exported functions from the command line, for
// people who work on the engine. It uses nothing but the public header and
// the shared library, so it shows what any caller would see.
#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if defined(__unix__)
#include <dlfcn.h>
#include <unistd.h>
#endif

#include "values.h"
#include "zlvsbase11.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

namespace sbtool {
namespace {

// Exit statuses.
constexpr int kExitOk = 0;
// Also the status of outcomes that are no library error: a pair without a conversion, text that
// starts with no number, and a piecewise run ended by --max-calls.
constexpr int kExitFailure = 1;  // the library answered a failure status
// Thrown as UsageError from deep inside parsing and turned into this status in main, which gives
// the same status when memory for a buffer runs out.
constexpr int kExitUsage = 2;    // the command line was wrong
constexpr int kExitFault = 3;    // the library broke its own contract

// ---- The command line -------------------------------------------------------

struct Option {
    std::string_view name;   // without the leading dashes
    std::string_view value;  // the value's placeholder; empty for a flag
    std::string_view help;
};

// The parsed command line of one command. Positional arguments and option values are views into
// the strings main holds, so those strings must outlive this object.
struct Arguments {
    std::vector<std::string_view> positional;
    // Keyed by the name in the command's option table. A repeated option keeps its last value, and
    // a flag is stored with an empty value, so a flag is tested with has and not by looking at its
    // text.
    std::map<std::string_view, std::string_view> options;

    bool has(std::string_view name) const { return options.contains(name); }
    std::optional<std::string_view> get(std::string_view name) const {
        auto it = options.find(name);
        if (it == options.end()) return std::nullopt;
        return it->second;
    }
};

// One subcommand as data. parseArguments accepts the options listed here and printHelp prints the
// same list, so an option added to the table is both accepted and documented; the run function
// still has to ask for it by the same spelling.
struct Command {
    std::string_view name;
    std::string_view synopsis;  // after "sbtool "
    std::string_view summary;   // one line for the command list
    std::string_view details;   // the rest of the help text
    std::vector<Option> options;
    // Receives arguments whose option names are already checked, while the number of positional
    // ones is left for it to check through expectPositional. Returns the process's exit status.
    int (*run)(const Arguments &);
};

// "  --name VALUE        help", the help in a column of its own, wrapped to
// 80 characters.
std::string optionLine(const Option &option) {
    constexpr size_t kColumn = 22, kWidth = 80;
    std::string line = "  --" + std::string(option.name);
    if (!option.value.empty()) line += " " + std::string(option.value);
    // A head shorter than 22 characters is padded to the column: "  --cap N" has 9 and gets 13
    // spaces. A longer one, such as the 24 characters of "  --format ymd|mdy|dmy|N", stays alone
    // on its line and the help starts below it.
    line +=
        line.size() < kColumn ? std::string(kColumn - line.size(), ' ') : "\n" + std::string(kColumn, ' ');
    // The index where the current output line begins. The width test subtracts it, so that text
    // before a line break does not count toward the 80 characters.
    size_t lineStart = line.rfind('\n') == std::string::npos ? 0 : line.rfind('\n') + 1;
    std::string_view help = option.help;
    bool first = true;
    while (!help.empty()) {
        size_t gap = help.find(' ');
        std::string_view word = help.substr(0, gap);
        // The 1 is the space that would go before the word. The first word is exempt because it
        // follows the padding directly, and a word too long for the column is written whole and
        // not split.
        if (!first && line.size() - lineStart + 1 + word.size() > kWidth) {
            line += "\n" + std::string(kColumn, ' ');
            // The indent has just been appended, so the new line starts kColumn characters before
            // the end of the string, right after the line break.
            lineStart = line.size() - kColumn;
        } else if (!first) {
            line += ' ';
        }
        line += word;
        first = false;
        help = gap == std::string_view::npos ? std::string_view() : help.substr(gap + 1);
    }
    return line;
}

// The --help line is written here because no option table holds it: run answers it before
// parseArguments sees the arguments. The details text has to end with a line break, or the next
// heading would run on from it.
void printHelp(const Command &command) {
    std::cout << "usage: sbtool " << command.synopsis << "\n\n" << command.details;
    if (!command.options.empty()) {
        std::cout << "\noptions:\n";
        for (const Option &option : command.options) std::cout << optionLine(option) << "\n";
    }
    std::cout << "  --help              this text\n";
}

// Options may stand anywhere among the arguments, as --name VALUE or
// --name=VALUE; "--" ends them. A lone "-" and negative numbers are
// arguments, not options.
Arguments parseArguments(const Command &command, const std::vector<std::string_view> &args) {
    // Expects the arguments after the command's name. Wrong options throw UsageError here, before
    // the command has run or printed anything.
    Arguments parsed;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        // Testing for two dashes is what lets -42 and -inf through as values. Once "--" has been
        // seen, text such as --x is taken as it stands.
        if (optionsEnded || !arg.starts_with("--")) {
            parsed.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string_view name = arg.substr(2), value;
        // The split is at the first equals sign, so a value may contain more of them: --sep==
        // gives the name sep and the value "=".
        size_t equals = name.find('=');
        if (equals != std::string_view::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        auto option = std::find_if(command.options.begin(), command.options.end(),
                                   [&](const Option &o) { return o.name == name; });
        if (option == command.options.end())
            throw UsageError("unknown option --" + std::string(name) + " (sbtool " +
                             std::string(command.name) + " --help lists them)");
        // The next argument is taken as the value whatever it looks like, so --offset -1 works.
        // Stepping i here keeps that argument from being read again as a positional one. --cap=
        // passes this test with an empty value, which is then up to the command to judge.
        if (!option->value.empty() && equals == std::string_view::npos) {
            if (i + 1 == args.size()) throw UsageError("--" + std::string(name) + " needs a value");
            value = args[++i];
        } else if (option->value.empty() && equals != std::string_view::npos) {
            throw UsageError("--" + std::string(name) + " takes no value");
        }
        // The key is the table's own view, which points at a string literal, and not the view cut
        // from the argument.
        parsed.options[option->name] = value;
    }
    return parsed;
}

// Both bounds are inclusive; a command without arguments passes 0, 0. The exception carries the
// synopsis, so main can print the usage line without knowing the command.
void expectPositional(const Arguments &args, size_t least, size_t most, const Command &command) {
    if (args.positional.size() < least || args.positional.size() > most)
        throw UsageError("usage: sbtool " + std::string(command.synopsis) + "  (sbtool " +
                         std::string(command.name) + " --help)");
}

// Prints "label    text" lines with the labels in one column.
void printLine(std::string_view label, std::string_view text, size_t indent = 0) {
    // Text starts at column 9: "status" is followed by three spaces. A head of 9 or more
    // characters gets one space, which also keeps the unsigned subtraction from wrapping around.
    std::string head = std::string(indent, ' ') + std::string(label);
    std::cout << head << std::string(head.size() < 9 ? 9 - head.size() : 1, ' ') << text << "\n";
}

// ---- Destination buffers --------------------------------------------------------

// A destination of size bytes between two guards, so that a write outside
// what the library may touch shows as a fault. The bytes inside start as
// fill, the guards as kGuardByte.
class GuardedBuffer {
public:
    static constexpr size_t kGuard = 32;
    static constexpr unsigned char kGuardByte = 0xA5;

    // The whole block is first set to the guard byte and then the middle is overwritten with fill.
    // A size of 0 is allowed and leaves two guards side by side, with data() pointing at the
    // second.
    GuardedBuffer(size_t size, unsigned char fill)
        : size_(size), fill_(fill), bytes_(size + 2 * kGuard, kGuardByte) {
        std::fill_n(bytes_.begin() + kGuard, size, fill);
    }
    // The vector is not resized after construction, so the pointer stays valid as long as the
    // buffer object does.
    unsigned char *data() { return bytes_.data() + kGuard; }
    // Whether anything outside the first allowed bytes was written.
    bool writtenOutside(size_t allowed) const {
        // With size 16 and 4 allowed bytes, indices 32 to 35 are free, 36 to 47 must still hold
        // fill, and everything else must hold the guard byte. The test compares values, so storing
        // the byte that was already there does not count as a write.
        for (size_t i = 0; i < bytes_.size(); ++i) {
            bool guard = i < kGuard || i >= kGuard + size_;
            bool inside = !guard && i < kGuard + allowed;
            if (!inside && bytes_[i] != (guard ? kGuardByte : fill_)) return true;
        }
        return false;
    }

private:
    size_t size_;
    unsigned char fill_;
    std::vector<unsigned char> bytes_;
};

// ---- convert ------------------------------------------------------------------------

constexpr unsigned char kFill = 0xEE;  // what a destination holds before a call

// What both front ends need for a call. The source value travels separately, because it owns the
// storage that its record may point to.
struct ConvertRequest {
    int32_t sourceType;
    int32_t targetType;
    // Counted in bytes for wide targets too, not in units.
    uint32_t cap;
    int32_t dateFormat;
    char dateSep;
};

// The bytes a conversion may write: text and binary targets stay within
// the capacity; the others receive their full width, up to 16 bytes.
size_t writableBytes(int32_t targetType, uint32_t cap) {
    // An integer target with a capacity of 4 gives 16, and one with a capacity of 64 gives 64.
    // callZdbc uses the result both as the size of its buffer and as the allowed range, so the two
    // have to come from this one function.
    return isTextOrBinary(targetType) ? cap : std::max<size_t>(cap, 16);
}

// Tells the two forms of a date or time apart by length alone. Dates and times share the test
// because both records are 8 bytes long; a timestamp's record has 16. Other kinds give false.
bool resultIsUnpacked(int32_t targetType, uint32_t length) {
    Kind kind = kindOf(targetType);
    if (kind == Kind::Date || kind == Kind::Time) return length == sizeof(DateRecord);
    return kind == Kind::Timestamp && length == sizeof(TimestampRecord);
}

void printResult(const Result &result, size_t indent = 0) {
    for (const auto &[label, text] : result.lines) printLine(label, text, indent);
}

// Shows the joined pieces of a piecewise run as one value, read by the target's kind.
std::string showWhole(int32_t targetType, const std::vector<unsigned char> &bytes) {
    switch (kindOf(targetType)) {
        case Kind::Narrow:
            return quoteNarrow(bytes.data(), bytes.size());
        case Kind::Wide:
            // The byte count is halved to get units, so an odd byte at the end would not be shown.
            return quoteWide(bytes.data(), bytes.size() / 2);
        default:
            return bytes.empty() ? "(no bytes)" : hexBytes(bytes.data(), bytes.size());
    }
}

// Runs one sb_zsqlConvert and checks it against two rules: on a failure the record's leading
// fields stay as they were, and bytes around the destination are untouched. A broken rule replaces
// the exit status that the library's answer would have given.
int convertThroughZsql(const ConvertRequest &req, const SourceValue &source) {
    ValueRecord src = source.record();
    ValueRecord dst{};
    // A fixed-size result is written into the record itself, so for such a target the buffer has
    // no room of its own.
    GuardedBuffer buffer(isTextOrBinary(req.targetType) ? req.cap : 0, kFill);
    if (isTextOrBinary(req.targetType)) {
        unsigned char *pointer = buffer.data();
        // For text and binary targets the record's data area holds the address to write to, so it
        // must be in place before the call. It is copied as bytes because data is raw storage and
        // not a pointer field.
        std::memcpy(dst.data, &pointer, sizeof pointer);
    }
    // Taken after the pointer is stored and before the call, to compare with the record if the
    // call fails.
    const ValueRecord before = dst;
    int32_t status =
        sb_zsqlConvert(&dst, &src, req.targetType, req.cap, req.dateFormat, req.dateSep, nullptr);

    printLine("status", statusLabel(status));
    int exit = isSuccess(status) ? kExitOk : kExitFailure;
    if (isSuccess(status)) {
        printLine("record", "type " + typeName(dst.type) + " (" + std::to_string(dst.type) + "), length " +
                                std::to_string(dst.length) + ", truncated " + std::to_string(dst.truncated));
        // The record's length is 0 for fixed-size targets, so the form of a
        // date or time follows the documented rule: text sources give the
        // unpacked record for a capacity of exactly 8 (16).
        Kind sourceKind = kindOf(req.sourceType);
        // Only text sources can produce the unpacked form here. For a varchar source and a date
        // target, --cap 8 is read as a DateRecord, while other capacities are read as the packed
        // form.
        bool textSource = sourceKind == Kind::Narrow || sourceKind == Kind::Wide;
        bool unpacked = textSource && resultIsUnpacked(req.targetType, req.cap);
        if (isTextOrBinary(req.targetType)) {
            printResult(
                describeResult(req.targetType, buffer.data(), req.cap, dst.length, std::nullopt, unpacked));
        } else {
            // The result lies in the record, so reading stops at the end of its data area even if
            // --cap names more, say 64.
            uint32_t room = std::min<uint32_t>(req.cap, sizeof dst.data);
            printResult(describeResult(req.targetType, dst.data, room, dst.length, std::nullopt, unpacked));
        }
    } else if (std::memcmp(&before, &dst, offsetof(ValueRecord, data)) != 0) {
        std::cerr << "fault: the destination record's fields changed on a failure status\n";
        exit = kExitFault;
    } else {
        printLine("record", "unchanged");
    }
    // For a fixed-size target the buffer has size 0 and consists of guards alone, so the 16 bytes
    // allowed by writableBytes have no effect and any changed byte is a fault.
    if (buffer.writtenOutside(writableBytes(req.targetType, req.cap))) {
        std::cerr << "fault: the library wrote outside the " << req.cap << "-byte destination\n";
        exit = kExitFault;
    }
    return exit;
}

// Settings that only sb_zdbcConvert understands; runConvert refuses their options for the other
// front end. The three null flags replace an argument by a null pointer, to show how the library
// answers that.
struct ZdbcOptions {
    int32_t offset = 0;
    bool nullDst = false, nullLength = false, nullOffset = false;
    bool piecewise = false;
    // At least 1, because runConvert raises a smaller value.
    uint32_t maxCalls = 100;
};

// One call of sb_zdbcConvert, shown as a block of lines.
struct ZdbcCall {
    int32_t status;
    // The library is given a pointer to offsetAfter, while offsetBefore keeps the value handed in.
    // Their difference tells the caller whether the value moved on.
    int32_t offsetBefore, offsetAfter;
    // Left empty when the call fails or no destination is passed, so the piecewise loop can append
    // its bytes without a further test.
    Result result;
    bool fault = false;
};

// Makes one call, prints it and checks it. The offset is passed by value and comes back in the
// result, so the loop in convertThroughZdbc decides whether to carry it into the next call.
ZdbcCall callZdbc(const ConvertRequest &req, const ValueRecord &src, const ZdbcOptions &opt, int32_t offset,
                  std::string_view label, size_t indent) {
    // Put into the length before the call, so that a library that writes it back on a failure is
    // noticed by the changed value.
    constexpr uint32_t kUnset = 0xFFFFFFFF;
    ZdbcCall call{};
    // A fixed-size target may receive its full width whatever the capacity says, so the buffer is
    // at least 16 bytes for it, even with --cap 1.
    GuardedBuffer buffer(writableBytes(req.targetType, req.cap), kFill);
    uint32_t length = kUnset;
    // Both start equal. With --null-offset the library cannot change offsetAfter, so they stay
    // equal and the piecewise loop ends after one call.
    call.offsetBefore = call.offsetAfter = offset;
    call.status =
        sb_zdbcConvert(&src, req.targetType, opt.nullDst ? nullptr : buffer.data(), req.cap,
                       opt.nullLength ? nullptr : &length, opt.nullOffset ? nullptr : &call.offsetAfter,
                       req.dateFormat, req.dateSep, nullptr);
    bool success = isSuccess(call.status);
    std::string head = statusLabel(call.status);
    if (success) {
        head += "  length " + (opt.nullLength ? std::string("(no pointer)") : std::to_string(length));
        head += "  offset " + (opt.nullOffset ? std::string("(no pointer)")
                                              : std::to_string(call.offsetBefore) + " -> " +
                                                    std::to_string(call.offsetAfter));
    } else {
        head += "  (length and offset not written back)";
        // With --null-length or --null-offset the matching local keeps its starting value, so the
        // test holds without a special case.
        if (length != kUnset || call.offsetAfter != call.offsetBefore) {
            std::cerr << "fault: length or offset written back on a failure status\n";
            call.fault = true;
        }
    }
    printLine(label, head);
    if (success && !opt.nullDst) {
        std::optional<uint32_t> piece;
        // The piece's size is how far the offset moved, with a negative starting offset counted as
        // 0: from 0 to 5 and from -1 to 5 both give 5. An offset that did not move leaves the size
        // unset, and describeResult is told so.
        if (!opt.nullOffset && call.offsetAfter != call.offsetBefore)
            piece = static_cast<uint32_t>(call.offsetAfter - std::max(call.offsetBefore, 0));
        // Without a length pointer the library reports nothing, so the capacity stands in for the
        // length.
        uint32_t reported = opt.nullLength ? req.cap : length;
        call.result = describeResult(req.targetType, buffer.data(), req.cap, reported, piece,
                                     resultIsUnpacked(req.targetType, reported));
        printResult(call.result, indent);
    }
    // With --null-dst the library never received this buffer, so no byte of it may change and the
    // allowance is 0.
    if (buffer.writtenOutside(opt.nullDst ? 0 : writableBytes(req.targetType, req.cap))) {
        std::cerr << "fault: the library wrote outside the " << req.cap << "-byte destination\n";
        call.fault = true;
    }
    return call;
}

// Delivers a value through sb_zdbcConvert, in one call or piece by piece. The source must live
// through the whole run, since its record is handed to the library again on each call.
int convertThroughZdbc(const ConvertRequest &req, const SourceValue &source, const ZdbcOptions &opt) {
    ValueRecord src = source.record();
    if (!opt.piecewise) {
        ZdbcCall call = callZdbc(req, src, opt, opt.offset, "status", 0);
        // A fault outranks the status: a call that succeeded but wrote outside its buffer still
        // gives 3.
        return call.fault ? kExitFault : isSuccess(call.status) ? kExitOk : kExitFailure;
    }
    // Call until the value is delivered: go on while a call succeeds and
    // moves the offset. A well-behaved long value ends with ST_NO_DATA on the
    // call after its last piece; a conversion that is not piecewise ends at
    // its first call, which leaves the offset where it was.
    int32_t offset = opt.offset;
    std::vector<unsigned char> whole;
    uint32_t calls = 0, pieces = 0;
    bool fault = false, moved = false;
    int32_t last = ST_OK;
    for (;;) {
        // Tested before the call, so --max-calls 3 makes three calls and stops ahead of a fourth.
        // This bound is what ends the loop if the library keeps moving the offset without
        // finishing.
        if (calls == opt.maxCalls) {
            std::cout << "stopped after " << calls << " calls (--max-calls)\n";
            return kExitFailure;
        }
        ZdbcCall call = callZdbc(req, src, opt, offset, "call " + std::to_string(++calls), 2);
        // Faults add up over the calls, so a clean later piece does not hide an earlier one.
        fault |= call.fault;
        last = call.status;
        // A failure status ends the run before its piece is counted. ST_NO_DATA, the normal end of
        // a long value, leaves the loop here too.
        if (!isSuccess(call.status)) break;
        ++pieces;
        whole.insert(whole.end(), call.result.bytes.begin(), call.result.bytes.end());
        // Calling again with the same offset would give the same piece for ever. ST_TRUNCATED at
        // this point means that data is left over, which is worth a message; ST_OK means that the
        // value is complete.
        if (call.offsetAfter == call.offsetBefore) {
            if (call.status == ST_TRUNCATED)
                std::cout << "stopped: more remains but the offset did not move (a length query, no offset "
                             "pointer, or no room for any of it)\n";
            break;
        }
        // Remembered for the exit status: ST_NO_DATA is a good end only after some piece has been
        // delivered.
        moved = true;
        offset = call.offsetAfter;
    }
    if (isTextOrBinary(req.targetType) && pieces > 0 && !opt.nullDst)
        printLine("whole", showWhole(req.targetType, whole) + " in " + std::to_string(pieces) +
                               (pieces == 1 ? " piece" : " pieces"));
    if (fault) return kExitFault;
    // ST_NO_DATA on the very first call, for instance with an --offset beyond the value, counts as
    // a failure because nothing was moved.
    bool endedWell = isSuccess(last) || (last == ST_NO_DATA && moved);
    return endedWell ? kExitOk : kExitFailure;
}

// Used when --cap is absent. An 11-byte text gets 4 * 11 + 64 = 108 bytes, and a 2-byte binary
// value gets 72, of which its four wide hex digits take 8.
uint32_t defaultCapacity(int32_t targetType, const SourceValue &source) {
    // Room for the whole result: hex text of a binary value as wide text
    // takes four bytes a source byte.
    if (isTextOrBinary(targetType))
        return static_cast<uint32_t>(std::max<size_t>(64, 4 * source.valueBytes() + 64));
    uint16_t fixed = sb_zsqlTypeLength(targetType);
    // A length of 0 means that the type has no fixed one; 16 is then the width that writableBytes
    // allows in any case.
    return fixed ? fixed : 16;
}

// Declared ahead because the two refer to each other: the table below stores the function's
// address, and the function passes the table to expectPositional. The other commands follow the
// same pattern.
int runConvert(const Arguments &args);

// In the option list an empty second string makes a flag, and a filled one makes an option that
// needs a value. runConvert looks options up by these exact names.
const Command kConvert = {
    "convert",
    "convert SOURCE-TYPE VALUE TARGET-TYPE [options]",
    "convert a value from one type to another (sb_zdbcConvert, sb_zsqlConvert)",
    R"(Converts VALUE, read as a value of SOURCE-TYPE, to TARGET-TYPE through
sb_zdbcConvert (the default) or sb_zsqlConvert, and shows the status by name,
the length and offset the library reported (sb_zdbcConvert) or the record it
completed (sb_zsqlConvert), and the bytes it wrote, as text and in hex.

Types are named as in the header, without TYPE_ and in any case (varchar,
wchar, integer, timestamp, ...), or given by code (sbtool types lists them).

VALUE, by source type:
  char varchar longvarchar        text; the command line's UTF-8 is stored as
                                  ISO-8859-1, one byte a character
  wchar wvarchar longwvarchar     text, stored as UTF-16 units
  binary varbinary longvarbinary  hex digits, two a byte, 0x optional: 0a1b
  boolean                         true, false, or a byte 0 to 255
  tinyint smallint integer bigint a decimal integer in the type's range
  real float double               a decimal number, inf, -inf or nan
  date                            YEAR-MONTH-DAY: 2024-03-07
  time                            HOUR:MINUTE:SECOND[.FRACTION]: 10:20:30.5
                                  (the fraction is the digits' value: .5 is 5)
  timestamp                       'DATE TIME' or DATE: '2024-03-07 10:20:30'
  a code without a name           up to 16 hex bytes for the record's data
Dates, times and timestamps are packed as the header describes (record
length 0); --unpacked hands over the DateRecord, TimeRecord or
TimestampRecord (length 8, or 16 for a timestamp). A date or time result is
shown as the form the library wrote.

--piecewise calls sb_zdbcConvert again and again with the offset the last
call handed back, as long as each call succeeds and moves the offset, and
shows every piece: a long value then ends with ST_NO_DATA.

Exit status: 0 when the library answered ST_OK or ST_TRUNCATED (piecewise:
every piece, the closing ST_NO_DATA included), 1 on any other status, 2 for a
wrong command line, 3 when the library wrote outside the destination or
wrote back on a failure.

examples:
  sbtool convert varchar 'hello world' char --cap 5 --piecewise
  sbtool convert date 2024-03-07 varchar --format dmy --sep .
  sbtool convert integer -42 wchar --front zsql
  sbtool convert varchar '2024-03-07 10:20:30.5' timestamp --cap 16
  sbtool convert binary 0x0a1b varchar
)",
    {
        {"front", "zdbc|zsql", "the front end (default zdbc)"},
        {"cap", "N",
         "the destination's capacity in bytes (default: room for the whole result; for a fixed-size "
         "target its length, so dates come packed)"},
        {"format", "ymd|mdy|dmy|N", "date field order for text results (default ymd); a code tries others"},
        {"sep", "C", "date separator for text results, one character or 0xNN (default -)"},
        {"piecewise", "", "zdbc: call until the value is delivered, showing each piece"},
        {"offset", "N", "zdbc: the offset handed to the first call (default 0)"},
        {"max-calls", "N", "zdbc --piecewise: stop after N calls (default 100)"},
        {"unpacked", "", "a date, time or timestamp VALUE as its record, not packed"},
        {"raw", "", "a text VALUE given as hex of its bytes (wide: two a unit, low byte first)"},
        {"length", "N", "the source record's length field, instead of the value's own"},
        {"null-dst", "", "zdbc: pass no destination buffer"},
        {"null-length", "", "zdbc: pass no length pointer"},
        {"null-offset", "", "zdbc: pass no offset pointer"},
    },
    runConvert,
};

// Reads the request, prints a heading with the pair's code, then hands over to one of the two
// front ends. The positional arguments are source type, value and target type, in that order.
int runConvert(const Arguments &args) {
    expectPositional(args, 3, 3, kConvert);
    ConvertRequest req{};
    req.sourceType = parseType(args.positional[0]);
    req.targetType = parseType(args.positional[2]);
    InputOptions input;
    input.unpacked = args.has("unpacked");
    input.raw = args.has("raw");
    if (auto length = args.get("length")) input.length = parseCount(*length, "--length");
    // Built before the capacity is settled, since the default capacity depends on how many bytes
    // the value takes. It also has to stay alive until the conversion returns.
    SourceValue source(req.sourceType, args.positional[1], input);

    std::string_view front = args.get("front").value_or("zdbc");
    if (front != "zdbc" && front != "zsql") throw UsageError("--front is zdbc or zsql");
    bool zsql = front == "zsql";
    // Options without meaning for sb_zsqlConvert are refused and not ignored, so that a result is
    // not mistaken for one that they had shaped.
    for (std::string_view only :
         {"piecewise", "offset", "max-calls", "null-dst", "null-length", "null-offset"})
        if (zsql && args.has(only)) throw UsageError("--" + std::string(only) + " is for sb_zdbcConvert");

    auto cap = args.get("cap");
    req.cap = cap ? parseCount(*cap, "--cap") : defaultCapacity(req.targetType, source);
    req.dateFormat = parseDateFormat(args.get("format").value_or("ymd"));
    req.dateSep = parseSeparator(args.get("sep").value_or("-"));

    // A printable ASCII separator is shown as itself, any other as the hex of its byte, so that a
    // control character does not reach the terminal.
    std::string sep = req.dateSep >= 0x20 && req.dateSep < 0x7F
                          ? std::string(1, req.dateSep)
                          : hexBytes(reinterpret_cast<unsigned char *>(&req.dateSep), 1);
    // The code is information only: the conversion is tried even when it is 0. sb_getConvCode
    // takes the target first, and its uint8_t is widened because a stream would print it as a
    // character.
    std::cout << (zsql ? "sb_zsqlConvert " : "sb_zdbcConvert ") << typeName(req.sourceType) << " -> "
              << typeName(req.targetType) << " (code "
              << unsigned{sb_getConvCode(req.targetType, req.sourceType)} << "), capacity " << req.cap
              << ", date format " << dateFormatName(req.dateFormat) << " '" << sep << "'"
              << (args.has("piecewise") ? ", piece by piece" : "") << "\n";
    printLine("source", source.describe());
    if (zsql) return convertThroughZsql(req, source);

    ZdbcOptions opt;
    // The whole int32_t range is accepted, negative values included, so that the library's answer
    // to an unusual offset can be seen.
    if (auto offset = args.get("offset"))
        opt.offset = static_cast<int32_t>(parseInteger(*offset, INT32_MIN, INT32_MAX, "--offset"));
    // --max-calls 0 is raised to 1, so that at least one call is made.
    if (auto most = args.get("max-calls"))
        opt.maxCalls = std::max<uint32_t>(1, parseCount(*most, "--max-calls"));
    opt.nullDst = args.has("null-dst");
    opt.nullLength = args.has("null-length");
    opt.nullOffset = args.has("null-offset");
    opt.piecewise = args.has("piecewise");
    return convertThroughZdbc(req, source, opt);
}

// ---- native ---------------------------------------------------------------------------

int runNative(const Arguments &args);

const Command kNative = {
    "native",
    "native [STATEMENT | -] [options]",
    "rewrite a statement's escape clauses into native SQL (sb_zdbcNative)",
    R"(Rewrites the escape clauses of STATEMENT with sb_zdbcNative and shows the
status by name, the reported length (which counts the zero bytes the output
ends with) and the output. Without STATEMENT, or with -, the statement is
read from standard input; one line end at its end is dropped. When standard
input is a terminal, - is needed to type the statement there.

Exit status: 0 on ST_OK, 1 on any other status, 2 for a wrong command line,
3 when the library wrote outside the buffer.

examples:
  sbtool native "select * from t where d = {d '2024-03-07'}"
  echo "{call proc(1)}" | sbtool native --text-only
)",
    {
        {"cap", "N", "the output buffer's size in bytes (default: twice the statement, and 16)"},
        {"hex", "", "also show the output bytes in hex"},
        {"text-only", "", "print only the rewritten statement"},
    },
    runNative,
};

// Whether standard input is a terminal, where a statement to be read from
// it is typed by hand.
bool inputIsTerminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stdin)) != 0;
#elif defined(__unix__)
    return isatty(STDIN_FILENO) != 0;
#else
    return false;
#endif
}

#if defined(_WIN32)
constexpr std::string_view kEndOfInput = "Ctrl-Z and Enter";
#else
constexpr std::string_view kEndOfInput = "Ctrl-D";
#endif

// Gets the statement from the argument or standard input, calls sb_zdbcNative once, and prints
// either the bare output or a labelled report.
int runNative(const Arguments &args) {
    expectPositional(args, 0, 1, kNative);
    std::string text;
    if (args.positional.empty() || args.positional[0] == "-") {
        // Without a statement a terminal would wait for one unannounced: the
        // statement is asked for, and "-" says that it is to be typed.
        if (inputIsTerminal()) {
            // A missing statement at a terminal is a usage error. With an explicit "-" the prompt
            // goes to standard error, so that redirected output holds the result alone.
            if (args.positional.empty())
                throw UsageError(
                    "no statement given, and standard input is a terminal: give the statement, "
                    "or - to type it");
            std::cerr << "sbtool: type the statement, then " << kEndOfInput << "\n";
        }
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        // The order matters: removing the line feed first exposes the carriage return of a Windows
        // line end. One line end goes at most, so of two blank lines at the end one stays.
        if (text.ends_with('\n')) text.pop_back();
        if (text.ends_with('\r')) text.pop_back();
    } else {
        text = args.positional[0];
    }
    auto capArg = args.get("cap");
    // A statement of 40 bytes gets 2 * 40 + 16 = 96. An empty one still gets 16.
    uint32_t cap = capArg ? parseCount(*capArg, "--cap") : static_cast<uint32_t>(2 * text.size() + 16);
    // Filled with zero and not with kFill, because the output's end is found by searching for a
    // zero byte, also after a failure that left no terminator.
    GuardedBuffer buffer(cap, 0);
    constexpr uint64_t kUnset = ~uint64_t{0};
    uint64_t length = kUnset;
    // The statement is passed as a C string without a length, so a zero byte within the input ends
    // it for the library.
    int32_t status = sb_zdbcNative(text.c_str(), reinterpret_cast<char *>(buffer.data()), cap, &length);
    const unsigned char *out = buffer.data();
    // The search is bounded by the capacity, so output that fills the buffer to its last byte is
    // not read past its end. With --cap 0 nothing is read.
    size_t shown = strnlen(reinterpret_cast<const char *>(out), cap);
    int exit = status == ST_OK ? kExitOk : kExitFailure;
    if (buffer.writtenOutside(cap)) {
        std::cerr << "fault: the library wrote outside the " << cap << "-byte buffer\n";
        exit = kExitFault;
    }
    // Standard output carries the statement and nothing else in this mode, which suits a pipe. On
    // a failure the part already produced is still printed and the status goes to standard error.
    if (args.has("text-only")) {
        std::cout << std::string(reinterpret_cast<const char *>(out), shown) << "\n";
        if (status != ST_OK) std::cerr << "sbtool native: " << statusLabel(status) << "\n";
        return exit;
    }
    std::cout << "sb_zdbcNative, buffer of " << cap << " bytes\n";
    printLine("input", quoteNarrow(reinterpret_cast<const unsigned char *>(text.data()), text.size()));
    printLine("status", statusLabel(status));
    if (status == ST_OK) {
        printLine("length", std::to_string(length));
        printLine("native", quoteNarrow(out, shown));
        // One byte more than the reported length is shown, as far as the buffer reaches, so the
        // capacity bounds the read whatever length the library gives.
        if (args.has("hex"))
            printLine("bytes", hexBytes(out, static_cast<size_t>(std::min<uint64_t>(length + 1, cap))));
    } else {
        printLine("so far", quoteNarrow(out, shown) + " (what was produced before the failure)");
        if (args.has("hex")) printLine("bytes", hexBytes(out, shown));
        // Any value other than the starting one means that the library stored a length although it
        // failed.
        if (length != kUnset) {
            std::cerr << "fault: the length was written on a failure status\n";
            exit = kExitFault;
        }
    }
    return exit;
}

// ---- code and matrix ---------------------------------------------------------------

int runCode(const Arguments &args);

const Command kCode = {
    "code",
    "code SOURCE-TYPE TARGET-TYPE",
    "the conversion code of a pair of types (sb_getConvCode)",
    R"(Shows the conversion code from SOURCE-TYPE to TARGET-TYPE that
sb_getConvCode(TARGET-TYPE, SOURCE-TYPE) answers: 1 to 184, or 0 when the
pair has no conversion. Note that the library takes the target first; this
command, like convert, takes the source first.

Exit status: 0 when the pair converts, 1 when it does not, 2 for a wrong
command line.

example:
  sbtool code wchar char
)",
    {},
    runCode,
};

// The command line names the source first and the library wants the target first, so the two are
// swapped in the call. Exchanging them would show the code of the opposite conversion.
int runCode(const Arguments &args) {
    expectPositional(args, 2, 2, kCode);
    int32_t source = parseType(args.positional[0]), target = parseType(args.positional[1]);
    uint8_t code = sb_getConvCode(target, source);
    std::cout << typeName(source) << " -> " << typeName(target) << ": " << unsigned{code}
              << (code ? "" : " (no conversion)") << "\n";
    return code ? kExitOk : kExitFailure;
}

// Type codes looked at for the matrix; the library knows 0 to 26, and a few
// beyond show that unknown codes convert to nothing.
constexpr int32_t kFirstCode = 0, kLastCode = 31;

// Types whose rows and columns hold the same codes convert alike; the matrix
// shows one row and one column for each such group, in code order.
std::vector<std::vector<int32_t>> typeGroups(std::vector<int32_t> &inert) {
    // A type's signature holds, for each of the 32 codes looked at, the code of converting from
    // the type and the code of converting to it: 64 entries in a fixed order. Two types are
    // grouped only if all of these agree.
    auto signature = [](int32_t type) {
        std::vector<uint8_t> codes;
        for (int32_t other = kFirstCode; other <= kLastCode; ++other) {
            codes.push_back(sb_getConvCode(other, type));
            codes.push_back(sb_getConvCode(type, other));
        }
        return codes;
    };
    std::vector<std::vector<int32_t>> groups;
    // Runs parallel to groups: entry i is the signature shared by the types in groups[i], so both
    // must grow together.
    std::vector<std::vector<uint8_t>> signatures;
    for (int32_t type = kFirstCode; type <= kLastCode; ++type) {
        auto codes = signature(type);
        // Types without any conversion get no row or column. Of these, codes from 1 to 26 that
        // have no name are reported through inert, while 0 and 27 to 31 are passed over in
        // silence.
        if (std::all_of(codes.begin(), codes.end(), [](uint8_t c) { return c == 0; })) {
            if (findType(type) == nullptr && type >= 1 && type <= 26) inert.push_back(type);
            continue;
        }
        auto same = std::find(signatures.begin(), signatures.end(), codes);
        // Codes are visited in rising order, so a group's first member is its lowest code, and the
        // matrix uses that member to stand for the group.
        if (same != signatures.end()) {
            groups[static_cast<size_t>(same - signatures.begin())].push_back(type);
        } else {
            signatures.push_back(codes);
            groups.push_back({type});
        }
    }
    return groups;
}

std::string groupLabel(const std::vector<int32_t> &group) {
    std::string label;
    for (int32_t type : group) label += (label.empty() ? "" : ", ") + typeName(type);
    return label;
}

// A code of 0 means no conversion and is shown as a dash.
std::string cell(uint8_t code) { return code ? std::to_string(code) : "-"; }

int runMatrix(const Arguments &args);

const Command kMatrix = {
    "matrix",
    "matrix [--markdown]",
    "every conversion code, as a table with type names (sb_getConvCode)",
    R"(Shows the conversion code of every pair of types, read from the library
with sb_getConvCode: one row for each source, one column for each target.
Types that convert alike (char, varchar and longvarchar, for one) share a
row and a column, named by their first type. A dash marks a pair without a
conversion.
)",
    {{"markdown", "", "print the table in Markdown, as the README shows it"}},
    runMatrix,
};

// Prints the same groups as a Markdown table or as aligned text. Asking the library about the
// first type of two groups is enough, since members of a group have equal codes in both
// directions.
int runMatrix(const Arguments &args) {
    expectPositional(args, 0, 0, kMatrix);
    std::vector<int32_t> inert;
    auto groups = typeGroups(inert);
    std::string inertList;
    for (int32_t type : inert) inertList += (inertList.empty() ? "" : ", ") + std::to_string(type);

    if (args.has("markdown")) {
        std::cout << "| source \\ target |";
        for (const auto &target : groups) std::cout << " " << typeName(target.front()) << " |";
        std::cout << "\n|---|";
        // The colon at the right makes a column of numbers align right in Markdown. The label
        // column, written just before, has none.
        for (size_t i = 0; i < groups.size(); ++i) std::cout << "---:|";
        std::cout << "\n";
        for (const auto &source : groups) {
            std::cout << "| " << groupLabel(source) << " |";
            for (const auto &target : groups)
                std::cout << " " << cell(sb_getConvCode(target.front(), source.front())) << " |";
            std::cout << "\n";
        }
        if (!inertList.empty())
            std::cout << "\nType codes " << inertList << " convert to and from nothing.\n";
        return kExitOk;
    }

    // The widest label has to be known before the first line is printed, because the heading is
    // indented by it. It is also the bound that keeps the padding of the rows from going below
    // zero.
    size_t labelWidth = 0;
    for (const auto &group : groups) labelWidth = std::max(labelWidth, groupLabel(group).size());
    std::vector<size_t> widths;
    std::cout << "conversion codes: rows are sources, columns targets; - is no conversion\n\n"
              << std::string(labelWidth, ' ');
    for (const auto &target : groups) {
        // At least 3, as a uint8_t code takes up to three digits; a narrower column would make the
        // unsigned padding below wrap around. A longer type name widens its column.
        widths.push_back(std::max<size_t>(3, typeName(target.front()).size()));
        std::string name = typeName(target.front());
        std::cout << "  " << std::string(widths.back() - name.size(), ' ') << name;
    }
    std::cout << "\n";
    for (const auto &source : groups) {
        std::string label = groupLabel(source);
        std::cout << label << std::string(labelWidth - label.size(), ' ');
        for (size_t i = 0; i < groups.size(); ++i) {
            std::string text = cell(sb_getConvCode(groups[i].front(), source.front()));
            std::cout << "  " << std::string(widths[i] - text.size(), ' ') << text;
        }
        std::cout << "\n";
    }
    if (!inertList.empty()) std::cout << "\ntype codes " << inertList << " convert to and from nothing\n";
    return kExitOk;
}

// ---- types, check, double --------------------------------------------------------------

int runTypes(const Arguments &args);

const Command kTypes = {
    "types",
    "types",
    "the type codes, their names and fixed lengths (sb_zsqlTypeLength)",
    R"(Lists the type codes 1 to 26 with their names and the fixed length that
sb_zsqlTypeLength answers (0: the length varies), and whether the type
converts to anything.
)",
    {},
    runTypes,
};

// Covers codes 1 to 26, with gaps in the numbering shown as reserved.
int runTypes(const Arguments &args) {
    expectPositional(args, 0, 0, kTypes);
    std::cout << "code  name           length  converts\n";
    for (int32_t code = 1; code <= 26; ++code) {
        bool converts = false;
        // Looks in both directions, so a type that is only a source or only a target still counts
        // as converting.
        for (int32_t other = kFirstCode; other <= kLastCode; ++other)
            converts |= sb_getConvCode(other, code) != 0 || sb_getConvCode(code, other) != 0;
        // Null for a code without a name, so the pointer is tested before the name is read.
        const TypeInfo *type = findType(code);
        std::string name = type ? std::string(type->name) : "(reserved)";
        char line[80];
        // The padding lines the values up under the heading printed above, so the widths and that
        // heading have to change together. snprintf keeps the line within its 80 bytes.
        std::snprintf(line, sizeof line, "%4d  %-13s  %6u  %s", code, name.c_str(),
                      unsigned{sb_zsqlTypeLength(code)}, converts ? "yes" : "no");
        std::cout << line << "\n";
    }
    return kExitOk;
}

int runCheck(const Arguments &args);

const Command kCheck = {
    "check",
    "check date|time VALUE",
    "check a date or a time record (sb_checkDate, sb_checkTime)",
    R"(Checks a DateRecord given as YEAR-MONTH-DAY with sb_checkDate, or a
TimeRecord given as HOUR:MINUTE:SECOND[.FRACTION] with sb_checkTime, and
shows the status by name. The fields may lie outside their ranges (up to
65535, the year up to 2147483647), so that the checks can be tried.

Each field is checked against its own range only: sb_checkDate takes any
day from 1 to 31 in any month (2024-02-31 passes; the tool then says that
the month has fewer days), and sb_checkTime does not check the fraction.

Exit status: 0 on ST_OK, 1 on any other status, 2 for a wrong command line.

examples:
  sbtool check date 2024-02-31
  sbtool check time 24:00:00
)",
    {},
    runCheck,
};

// The days of a month in the Gregorian calendar, month 1 to 12.
unsigned daysInMonth(int32_t year, unsigned month) {
    // The month must be 1 to 12, since month - 1 indexes the table unchecked. 2024 and 2000 are
    // leap years; 1900 is not, being divisible by 100 but not by 400.
    constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The fields are parsed without holding them to their ranges, so that the library, not the tool,
// passes judgement on them.
int runCheck(const Arguments &args) {
    expectPositional(args, 2, 2, kCheck);
    std::string_view what = args.positional[0];
    int32_t status;
    std::string note;
    if (what == "date") {
        DateRecord date = parseDateFields(args.positional[1]);
        status = sb_checkDate(&date);
        // The month is tested again before daysInMonth uses it as an index, so the lookup does not
        // depend on the library's answer. For 2024-02-31 the status is ST_OK and 31 exceeds 29, so
        // the note is added; the exit status stays 0.
        if (status == ST_OK && date.month >= 1 && date.month <= 12 &&
            date.day > daysInMonth(date.year, date.month))
            note = "the day is checked against 1 to 31 only, not against the month: month " +
                   std::to_string(date.month) + " of " + std::to_string(date.year) + " has " +
                   std::to_string(daysInMonth(date.year, date.month)) + " days";
    } else if (what == "time") {
        TimeRecord time = parseTimeFields(args.positional[1]);
        status = sb_checkTime(&time);
    } else {
        throw UsageError("sbtool check date VALUE, or sbtool check time VALUE");
    }
    std::cout << (what == "date" ? "sb_checkDate " : "sb_checkTime ") << args.positional[1] << ": "
              << statusLabel(status) << "\n";
    if (!note.empty()) printLine("note", note);
    return status == ST_OK ? kExitOk : kExitFailure;
}

int runDouble(const Arguments &args);

const Command kDouble = {
    "double",
    "double TEXT [--wide]",
    "read floating-point text (sb_ascToDouble, sb_wcsToDouble)",
    R"(Reads TEXT with sb_ascToDouble (narrow, ISO-8859-1) or, with --wide,
sb_wcsToDouble (UTF-16), and shows the double and its bits. The functions
read the number at the start of the text, after white space, and give 0
when there is none; the tool then says so.

Exit status: 0 when the text starts with a number, 1 when it does not, 2
for a wrong command line.

examples:
  sbtool double 1.5e3
  sbtool double -inf --wide
)",
    {{"wide", "", "read the text as wide text with sb_wcsToDouble"}},
    runDouble,
};

// Whether text starts as the number readers take it: after white space and
// a sign, a digit, a point and a digit, or the word inf or nan in any case.
// Text that does not is read as 0 without a word said.
bool startsWithNumber(std::string_view text) {
    // Mirrors the readers' rule on the tool's side, since a returned 0 alone does not tell "0"
    // from "abc". Text that is empty or all white space ends here.
    size_t i = text.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string_view::npos) return false;
    // The sign may have been the last character, leaving i equal to the size, so the tests below
    // check their bounds. For "-.5", i is 1, the point is found there and the digit at 2 makes it
    // a number.
    if (text[i] == '+' || text[i] == '-') ++i;
    auto digit = [&](size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    // Setting bit 0x20 turns an upper-case ASCII letter into its lower-case form, 'I' (0x49) into
    // 'i' (0x69), so the word compared with must be lower case. Only the start is matched, so
    // "infinity" passes as well.
    auto word = [&](std::string_view w) {
        if (text.size() - i < w.size()) return false;
        for (size_t k = 0; k < w.size(); ++k)
            if ((text[i + k] | 0x20) != w[k]) return false;
        return true;
    };
    return digit(i) || (i < text.size() && text[i] == '.' && digit(i + 1)) || word("inf") || word("nan");
}

int runDouble(const Arguments &args) {
    expectPositional(args, 1, 1, kDouble);
    InputOptions input;
    double value;
    if (args.has("wide")) {
        // Owns the bytes that the record points to, so the library is called inside this block,
        // before the value goes out of scope. The narrow branch does the same.
        SourceValue text(TYPE_WVARCHAR, args.positional[0], input);
        ValueRecord record = text.record();
        const char16_t *units;
        // The record's data area holds the address of the text; it is copied out as bytes because
        // the area is raw storage.
        std::memcpy(&units, record.data, sizeof units);
        value = sb_wcsToDouble(units);
    } else {
        SourceValue text(TYPE_VARCHAR, args.positional[0], input);
        ValueRecord record = text.record();
        const char *bytes;
        std::memcpy(&bytes, record.data, sizeof bytes);
        value = sb_ascToDouble(bytes);
    }
    uint64_t bits;
    // Copying the bytes reads the double's representation without breaking the aliasing rules. 1.5
    // shows as 0x3FF8000000000000.
    std::memcpy(&bits, &value, sizeof bits);
    char line[64];
    std::snprintf(line, sizeof line, "0x%016" PRIX64, bits);
    std::cout << (args.has("wide") ? "sb_wcsToDouble " : "sb_ascToDouble ")
              << quoteNarrow(reinterpret_cast<const unsigned char *>(args.positional[0].data()),
                             args.positional[0].size())
              << "\n";
    printLine("value", showDouble(value));
    printLine("bits", line);
    // The value and its bits have been printed by now, so the user sees the 0 as well as the
    // reason for it. The check looks at the text as typed, for wide input too.
    if (!startsWithNumber(args.positional[0])) {
        std::cerr << "sbtool: no number at the start of the text, which reads as 0\n";
        return kExitFailure;
    }
    return kExitOk;
}

// ---- version -----------------------------------------------------------------------------

int runVersion(const Arguments &args);

const Command kVersion = {
    "version",
    "version",
    "the versions of the tool and of the header it was built with",
    R"(Shows the tool's version, the version of the zlvsbase11.h it was compiled
with (ZLVSBASE11_VERSION_STRING and ZLVSBASE11_VERSION_NUMBER), and the file
of the shared library it loaded, where the system can tell (a tool linked
with the static library names none). The library itself exports no
version: its soname carries the major number. sbtool --version does the
same.
)",
    {},
    runVersion,
};

// The file the library's code was loaded from, or "" where the system
// cannot tell or the library is linked into the tool (a static build).
std::string loadedLibrary() {
#if defined(__unix__) && !defined(ZLVSBASE11_STATIC)
    // dladdr looks up which loaded file contains the address of an exported function. It returns 0
    // when it finds none, and the name it gives belongs to the loader, so it is copied into the
    // returned string.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&sb_getConvCode), &info) != 0 && info.dli_fname != nullptr)
        return info.dli_fname;
#endif
    return "";
}

int runVersion(const Arguments &args) {
    expectPositional(args, 0, 0, kVersion);
    std::cout << "sbtool " << ZLV_TOOL_VERSION << "\n";
    // The version string is joined to the literals beside it by the compiler, so that macro has to
    // be a string literal; the number is converted at run time.
    printLine("header", "zlvsbase11.h " ZLVSBASE11_VERSION_STRING " (ZLVSBASE11_VERSION_NUMBER " +
                            std::to_string(ZLVSBASE11_VERSION_NUMBER) + ")");
    std::string library = loadedLibrary();
    if (!library.empty()) printLine("library", library);
    return kExitOk;
}

// ---- main --------------------------------------------------------------------------------

const Command *const kCommands[] = {&kConvert, &kNative, &kCode,   &kMatrix,
                                    &kTypes,   &kCheck,  &kDouble, &kVersion};

void printOverview() {
    std::cout << R"(sbtool: the zlvsbase11 library's exported functions from the command line

usage: sbtool COMMAND [ARGUMENTS] [OPTIONS]
       sbtool help COMMAND, or sbtool COMMAND --help, for a command's own help
       sbtool --version, for the versions of the tool and the header

commands:
)";
    for (const Command *command : kCommands) {
        std::string name(command->name);
        // Names are padded to 10 characters. A command name longer than that would make the
        // unsigned subtraction wrap around, so the width has to grow with it.
        std::cout << "  " << name << std::string(10 - name.size(), ' ') << command->summary << "\n";
    }
    std::cout << R"(
Types are named as in the header, without TYPE_ (char, varchar, wchar,
integer, timestamp, ...), or given by code; statuses are shown by name.

exit status: 0 success; 1 the library answered a failure status (or no
conversion, a bad date or time, or text without a number); 2 a wrong command
line; 3 the library broke its contract (wrote outside a buffer, or wrote
back on a failure).

examples:
  sbtool convert varchar 'hello world' char --cap 5 --piecewise
  sbtool convert date 2024-03-07 varchar --format dmy --sep /
  sbtool native "select {fn ucase(name)} from t"
  sbtool matrix
)";
}

// Never returns null: an unknown name throws, which is why the callers dereference the result at
// once.
const Command *findCommand(std::string_view name) {
    for (const Command *command : kCommands)
        if (command->name == name) return command;
    throw UsageError("unknown command \"" + std::string(name) + "\" (sbtool --help lists them)");
}

// Expects the arguments without the program's name. It settles version and help requests itself
// and otherwise parses the rest for the command and runs it.
int run(const std::vector<std::string_view> &args) {
    if (args.empty()) {
        std::cerr << "usage: sbtool COMMAND [ARGUMENTS] [OPTIONS]\n"
                     "       sbtool --help, for the commands and what they do\n";
        return kExitUsage;
    }
    std::string_view first = args[0];
    // Goes through the version command's own parser, so surplus arguments are refused just as in
    // "sbtool version".
    if (first == "--version") return kVersion.run(parseArguments(kVersion, {args.begin() + 1, args.end()}));
    if (first == "--help" || first == "-h" || first == "help") {
        // Only the first name after help is looked at; an unknown one is reported as a usage error
        // by findCommand.
        if (args.size() > 1) {
            printHelp(*findCommand(args[1]));
        } else {
            printOverview();
        }
        return kExitOk;
    }
    const Command &command = *findCommand(first);
    std::vector<std::string_view> rest(args.begin() + 1, args.end());
    // Searched before parsing, so that help is shown even when other arguments are missing or
    // wrong. The search stops at "--", after which --help is an ordinary argument.
    for (std::string_view arg : rest) {
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            printHelp(command);
            return kExitOk;
        }
    }
    return command.run(parseArguments(command, rest));
}

}  // namespace
}  // namespace sbtool

#if defined(_WIN32)
// Windows hands a program's narrow arguments over in the ANSI code page,
// which cannot carry every character a value may hold; the tool reads the
// UTF-16 command line instead and works in UTF-8, as elsewhere.
std::vector<std::string> utf8Arguments() {
    std::vector<std::string> out;
    int count = 0;
    // Returns one block holding all the strings, or null on failure. The loop tests for null, so a
    // failure gives an empty list.
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; wide && i < count; ++i) {
        // The length -1 makes the function count the terminating zero, so the size covers it: an
        // argument of one two-byte character gives 3.
        int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        // When the conversion reports no size, one zero byte is kept, which becomes an empty
        // argument. Later arguments thus keep their positions.
        std::string arg(n > 0 ? static_cast<size_t>(n) : 1, '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), n, nullptr, nullptr);
        // Drops the terminator that the conversion wrote, so that it does not become part of the
        // argument's text.
        arg.resize(std::strlen(arg.c_str()));
        out.push_back(arg);
    }
    // The block has to be released with LocalFree, and only once the strings have been converted.
    LocalFree(wide);
    return out;
}
#endif

// Turns the arguments into views, leaves the work to run and maps exceptions to exit statuses.
int main(int argc, char **argv) {
#if defined(_WIN32)
    (void)argc;
    (void)argv;
    // Holds the text that the views below refer to, so it must live as long as they do, which is
    // until run returns.
    const std::vector<std::string> utf8 = utf8Arguments();
    // Skips the program's name, unless the list is empty because the command line could not be
    // read.
    std::vector<std::string_view> args(utf8.begin() + (utf8.empty() ? 0 : 1), utf8.end());
#else
    std::vector<std::string_view> args(argv + 1, argv + argc);
#endif
    try {
        return sbtool::run(args);
    } catch (const sbtool::UsageError &error) {
        std::cerr << "sbtool: " << error.what() << "\n";
        return sbtool::kExitUsage;
    } catch (const std::bad_alloc &) {
        // Reached, for example, when --cap asks for more memory than the system will give. The
        // size came from the command line, so it is reported with the usage status.
        std::cerr << "sbtool: not enough memory for the buffers asked for\n";
        return sbtool::kExitUsage;
    }
}
