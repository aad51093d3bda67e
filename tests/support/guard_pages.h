// SPDX-License-Identifier: MIT
// Memory laid out against pages the process cannot touch, so that a read
// one byte outside the bytes a test hands over faults in every build, not
// only under the address sanitizer; and large mappings whose pages cost
// nothing until they are touched.
//
// Where the platform cannot protect or map pages this way, ok() is false
// and whyNot() says why: the tests that need these layouts skip with that
// message.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace testutil {

// Which side of the bytes the unreadable page lies on.
enum class PageEdge {
    kAfterUnreadablePage,   // the first byte is the first of a page, the page before is unreadable
    kBeforeUnreadablePage,  // the last byte is the last of a page, the page after is unreadable
};

const char *pageEdgeName(PageEdge edge);

// A read-only copy of some bytes against an unreadable page. The copy
// itself is read-only too, so a write into a source faults as well.
class PageEdgeBytes {
public:
    PageEdgeBytes(const void *bytes, size_t size, PageEdge edge);
    ~PageEdgeBytes();
    PageEdgeBytes(PageEdgeBytes &&other) noexcept;
    PageEdgeBytes(const PageEdgeBytes &) = delete;
    PageEdgeBytes &operator=(const PageEdgeBytes &) = delete;
    PageEdgeBytes &operator=(PageEdgeBytes &&) = delete;

    // Narrow text with its terminator, or wide text with its terminating
    // unit: with kBeforeUnreadablePage the terminator is the page's last
    // byte (last unit).
    static PageEdgeBytes text(const std::string &text, PageEdge edge);
    static PageEdgeBytes wideText(const std::u16string &text, PageEdge edge);

    bool ok() const { return data_ != nullptr; }
    const std::string &whyNot() const { return whyNot_; }
    const void *data() const { return data_; }
    const char *chars() const { return static_cast<const char *>(data_); }
    const char16_t *units() const { return static_cast<const char16_t *>(data_); }

private:
    void *mapping_ = nullptr;
    size_t mappingSize_ = 0;
    const void *data_ = nullptr;
    std::string whyNot_;
};

// Whether PageEdgeBytes works here (found once); *why, when given,
// receives the reason when not.
bool pageEdgesAvailable(std::string *why = nullptr);

// Runs check(text) on a copy of the text (terminator included) in ordinary
// memory, then, where pages can be protected, on copies against an
// unreadable page on either side, each under a trace naming its place.
// PageEdges.AvailableHere reports, as a skipped test, a platform where only
// the first runs.
template <typename Unit, typename Check>
void inEveryPlacement(const std::basic_string<Unit> &text, Check check) {
    {
        SCOPED_TRACE("text in ordinary memory");
        const std::basic_string<Unit> copy = text;
        check(copy.c_str());
    }
    if (!pageEdgesAvailable()) return;
    for (PageEdge edge : {PageEdge::kAfterUnreadablePage, PageEdge::kBeforeUnreadablePage}) {
        SCOPED_TRACE(std::string("text ") + pageEdgeName(edge));
        PageEdgeBytes placed(text.c_str(), sizeof(Unit) * (text.size() + 1), edge);
        ASSERT_TRUE(placed.ok()) << placed.whyNot();
        check(static_cast<const Unit *>(placed.data()));
    }
}

// size bytes of zero-filled, writable memory whose pages are only made real
// when touched: a value of gigabytes of which a test touches a few pages.
class UntouchedPages {
public:
    explicit UntouchedPages(size_t size);
    ~UntouchedPages();
    UntouchedPages(const UntouchedPages &) = delete;
    UntouchedPages &operator=(const UntouchedPages &) = delete;

    bool ok() const { return bytes_ != nullptr; }
    const std::string &whyNot() const { return whyNot_; }
    unsigned char *bytes() const { return static_cast<unsigned char *>(bytes_); }
    size_t size() const { return size_; }

private:
    void *bytes_ = nullptr;
    size_t size_ = 0;
    std::string whyNot_;
};

}  // namespace testutil
