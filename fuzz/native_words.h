// SPDX-License-Identifier: MIT
// A second reading of the escape-clause rewriter, written as straight-line
// code from what the rewriter is meant to do rather than from its state
// table, so that the two can be run side by side on the same statements.
//
// It produces the whole output as an unbounded byte string (the zero bytes
// the rewriter copies from the end of the input included) and applies the
// buffer rules afterwards, so the bytes a buffer of any size must hold and
// the length a call must report both follow from one run.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "zlvsbase11.h"

namespace words {

// A statement whose last byte is a lone '-' outside quotes and clauses may
// either finish normally (the '-' is produced) or fail; the rewriter picks
// one and the comparison is told which.
enum class LoneDash { Produce, Fail };

struct Outcome {
    int32_t status;        // ST_OK or ST_BAD_ESCAPE
    std::string produced;  // every byte produced, in order
};

class Reader {
public:
    Reader(const char *text, LoneDash loneDash) : text_(text), end_(std::strlen(text)), loneDash_(loneDash) {}

    Outcome run() {
        status_ = ordinaryText();
        return {status_, out_};
    }

private:
    // What a step of the reading reports: go on with ordinary text, or the
    // statement is over (normally or by a failure).
    enum Step { Continue, Finished, Failed };

    const char *text_;
    size_t end_;
    LoneDash loneDash_;
    size_t pos_ = 0;
    std::string out_;
    int32_t status_ = ST_OK;

    bool atEnd() const { return pos_ >= end_; }
    bool atEnd(size_t ahead) const { return pos_ + ahead >= end_; }
    char at(size_t ahead = 0) const { return text_[pos_ + ahead]; }
    void produce(char c) { out_ += c; }
    void produce(const char *s) { out_ += s; }
    static bool isUpperOrLower(char c, char lower) { return c == lower || c == lower - 'a' + 'A'; }

    // The end of the input seen from ordinary text: its zero byte is copied.
    Step finishNormally() {
        produce('\0');
        return Finished;
    }
    // The end of the input inside the c_data construct once the word is
    // complete: the zero byte is copied there and once more by ordinary
    // text.
    Step finishAfterCData() {
        produce('\0');
        produce('\0');
        return Finished;
    }

    int32_t ordinaryText() {
        for (;;) {
            Step step;
            if (atEnd()) {
                step = finishNormally();
            } else {
                char c = at();
                if (c == '-') {
                    step = dash();
                } else if (c == '{') {
                    ++pos_;
                    step = clause();
                } else if (c == '"' || c == '\'') {
                    step = quoted(c);
                } else if (c == 'c' || c == 'C') {
                    step = cData();
                } else {
                    produce(c);
                    ++pos_;
                    step = Continue;
                }
            }
            if (step == Finished) return ST_OK;
            if (step == Failed) return ST_BAD_ESCAPE;
        }
    }

    // A quoted part is copied with its quotes up to the next quote of the
    // same kind; nothing inside is rewritten. A doubled quote closes and
    // reopens it, which copies it all the same.
    Step quoted(char quote) {
        produce(quote);
        ++pos_;
        for (;;) {
            if (atEnd()) return Failed;
            char c = at();
            produce(c);
            ++pos_;
            if (c == quote) return Continue;
        }
    }

    // "--(" followed by '*' opens the long form of a clause. Any other
    // continuation gives back the dashes (and parenthesis) that were held,
    // and the byte that broke the sequence is read again as ordinary text.
    Step dash() {
        if (atEnd(1)) {
            if (loneDash_ == LoneDash::Fail) return Failed;
            produce('-');
            ++pos_;
            return Continue;
        }
        if (at(1) != '-') {
            produce('-');
            ++pos_;
            return Continue;
        }
        if (atEnd(2)) return Failed;  // the statement ends with "--"
        if (at(2) != '(') {
            produce("--");
            pos_ += 2;
            return Continue;
        }
        if (atEnd(3)) return Failed;  // ... or with "--("
        if (at(3) != '*') {
            produce("--(");
            pos_ += 3;
            return Continue;
        }
        pos_ += 4;
        return longFormPrefix();
    }

    void skipBlanks() {
        while (!atEnd() && at() == ' ') ++pos_;
    }

    // A word in either case, letter by letter.
    bool word(const char *lower) {
        for (const char *w = lower; *w; ++w) {
            if (atEnd() || !isUpperOrLower(at(), *w)) return false;
            ++pos_;
        }
        return true;
    }

    bool expect(char c) {
        if (atEnd() || at() != c) return false;
        ++pos_;
        return true;
    }

    // A parenthesised name: anything up to the closing parenthesis.
    bool name() {
        if (!expect('(')) return false;
        while (!atEnd() && at() != ')') ++pos_;
        return expect(')');
    }

    // After "--(*": blanks, vendor, blanks, (name), blanks, a comma, blanks,
    // product, blanks, (name), and then a clause keyword. It produces
    // nothing; any deviation fails.
    Step longFormPrefix() {
        skipBlanks();
        if (!word("vendor")) return Failed;
        skipBlanks();
        if (!name()) return Failed;
        skipBlanks();
        if (!expect(',')) return Failed;
        skipBlanks();
        if (!word("product")) return Failed;
        skipBlanks();
        if (!name()) return Failed;
        return clause();
    }

    // The keyword of a clause, after its opening brace or the long-form
    // prefix. Blanks and line feeds before it are dropped; it is read in
    // lower case only.
    Step clause() {
        while (!atEnd() && (at() == ' ' || at() == '\n')) ++pos_;
        if (atEnd()) return Failed;
        switch (at()) {
            case 'd':  // {d '...'}: an at sign in place of the d
                ++pos_;
                produce('@');
                return literal();
            case 't':  // {t '...'} or {ts '...'}
                ++pos_;
                if (atEnd() || (at() != ' ' && at() != 's')) return Failed;
                ++pos_;
                produce('@');
                return literal();
            case 'f':  // {fn ...}: the fn goes, its blank stays
                ++pos_;
                if (!expect('n') || !expect(' ')) return Failed;
                produce(' ');
                return body();
            case 'o':  // {oj ...}: likewise
                ++pos_;
                if (!expect('j') || !expect(' ')) return Failed;
                produce(' ');
                return body();
            case 'c':  // {call ...}: the word stays, with its blank
                ++pos_;
                if (!expect('a') || !expect('l') || !expect('l') || !expect(' ')) return Failed;
                produce("call ");
                return body();
            case 'e':
                return escapeCharacter();
            default:
                return Failed;
        }
    }

    // After the at sign: blanks, then an apostrophe-quoted literal copied
    // with its apostrophes, then the clause body.
    Step literal() {
        skipBlanks();
        if (atEnd() || at() != '\'') return Failed;
        return quoted('\'') == Failed ? Failed : body();
    }

    // {escape 'c'}: the word, blanks, an apostrophe, one character, blanks,
    // an apostrophe; all copied but the blanks after the character. The
    // statement may end anywhere in here and then finishes as ordinary text
    // does.
    Step escapeCharacter() {
        for (const char *w = "escape"; *w; ++w) {
            if (atEnd()) return finishNormally();
            if (at() != *w) return Failed;
            produce(*w);
            ++pos_;
        }
        for (;;) {
            if (atEnd()) return finishNormally();
            if (at() != ' ') break;
            produce(' ');
            ++pos_;
        }
        if (at() != '\'') return Failed;
        produce('\'');
        ++pos_;
        if (atEnd()) return finishNormally();
        produce(at());  // the escape character, whatever it is
        ++pos_;
        for (;;) {
            if (atEnd()) return finishNormally();
            if (at() != ' ') break;
            ++pos_;
        }
        if (at() != '\'') return Failed;
        produce('\'');
        ++pos_;
        return body();
    }

    // The clause body is copied up to a closing brace or up to "*)--",
    // which are dropped. Quotes and braces inside it are not tracked. A
    // '*', "*)" or "*)-" that does not go on to "*)--" is given back and the
    // byte that broke it is read again as body.
    Step body() {
        for (;;) {
            if (atEnd()) return Failed;
            char c = at();
            if (c == '}') {
                ++pos_;
                return Continue;
            }
            if (c == '*') {
                static const char closer[] = "*)--";
                size_t matched = 1;
                while (matched < 4) {
                    if (atEnd(matched)) return Failed;
                    if (at(matched) != closer[matched]) break;
                    ++matched;
                }
                if (matched == 4) {
                    pos_ += 4;
                    return Continue;
                }
                out_.append(closer, matched);
                pos_ += matched;
                continue;
            }
            produce(c);
            ++pos_;
        }
    }

    // c or C, then _data (either case) is copied; so are blanks and
    // bracketed parts after it. If s and t (either case) then follow,
    // everything up to and including the next opening brace is copied, and
    // that brace opens no clause. A byte that breaks off the words is copied
    // and not looked at again.
    Step cData() {
        produce(at());
        ++pos_;
        static const char rest[] = "_data";
        for (const char *w = rest; *w; ++w) {
            if (atEnd()) return finishNormally();
            char c = at();
            produce(c);
            ++pos_;
            if (!(c == *w || (*w != '_' && isUpperOrLower(c, *w)))) return Continue;
        }
        for (;;) {  // blanks and bracketed parts
            if (atEnd()) return finishAfterCData();
            char c = at();
            if (c == ' ') {
                produce(c);
                ++pos_;
            } else if (c == '[') {
                for (;;) {
                    if (atEnd()) return finishAfterCData();
                    char b = at();
                    produce(b);
                    ++pos_;
                    if (b == ']') break;
                }
            } else {
                break;
            }
        }
        for (char lower : {'s', 't'}) {
            if (atEnd()) return finishAfterCData();
            char c = at();
            produce(c);
            ++pos_;
            if (!isUpperOrLower(c, lower)) return Continue;
        }
        for (;;) {
            if (atEnd()) return finishAfterCData();
            char c = at();
            produce(c);
            ++pos_;
            if (c == '{') return Continue;
        }
    }
};

// What a buffer of size bytes holds after the call, and the length the call
// reports (written only on ST_OK). Produced bytes go to the buffer while
// they fit; a finished output gets one more zero byte, or, when it filled
// the buffer, a zero byte in its last place.
struct BufferView {
    int32_t status;
    std::string bytes;  // the first min(produced, size) bytes after finishing
    uint64_t reported;  // meaningful for ST_OK only
};

inline BufferView inBuffer(const Outcome &outcome, uint64_t size) {
    BufferView view{outcome.status, {}, 0};
    uint64_t count = outcome.produced.size();
    uint64_t kept = count < size ? count : size;
    view.bytes = outcome.produced.substr(0, kept);
    if (outcome.status != ST_OK) return view;
    if (count < size) {
        view.bytes += '\0';
        view.reported = count + 1;
    } else if (size > 0) {
        view.bytes[size - 1] = '\0';
        view.reported = size - 1;
    }
    return view;
}

inline Outcome rewrite(const char *text, LoneDash loneDash) { return Reader(text, loneDash).run(); }

}  // namespace words
