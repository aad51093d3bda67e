// SPDX-License-Identifier: MIT
// Page mappings for the guard-page layouts: mmap and mprotect on POSIX
// systems, VirtualAlloc and VirtualProtect on Windows (MinGW included).
#include "support/guard_pages.h"

#include <cerrno>
#include <cstring>
#include <utility>

#if defined(_WIN32)
#define ZLV_PAGES_WINDOWS 1
#include <windows.h>
#elif defined(__unix__) || defined(__APPLE__)
#define ZLV_PAGES_POSIX 1
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace testutil {
namespace {

// ---- The platform's page calls --------------------------------------------
// mapPages gives zero-filled, readable and writable pages or null (with the
// reason in *why); the others report success.

#if defined(ZLV_PAGES_WINDOWS)

size_t pageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

void *mapPages(size_t size, bool, std::string *why) {
    void *p = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!p) *why = "VirtualAlloc of " + std::to_string(size) + " bytes failed";
    return p;
}

bool protectPages(void *at, size_t size, bool readable) {
    DWORD old;
    return VirtualProtect(at, size, readable ? PAGE_READONLY : PAGE_NOACCESS, &old) != 0;
}

void unmapPages(void *at, size_t) { VirtualFree(at, 0, MEM_RELEASE); }

#elif defined(ZLV_PAGES_POSIX)

size_t pageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

void *mapPages(size_t size, bool lazy, std::string *why) {
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_NORESERVE
    if (lazy) flags |= MAP_NORESERVE;
#else
    (void)lazy;
#endif
    void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (p != MAP_FAILED) return p;
    *why = "mmap of " + std::to_string(size) + " bytes failed: " + std::strerror(errno);
    return nullptr;
}

bool protectPages(void *at, size_t size, bool readable) {
    return mprotect(at, size, readable ? PROT_READ : PROT_NONE) == 0;
}

void unmapPages(void *at, size_t size) { munmap(at, size); }

#else

constexpr const char *kNoPages = "this platform has neither mmap nor VirtualAlloc";

size_t pageSize() { return 4096; }
void *mapPages(size_t, bool, std::string *why) {
    *why = kNoPages;
    return nullptr;
}
bool protectPages(void *, size_t, bool) { return false; }
void unmapPages(void *, size_t) {}

#endif

}  // namespace

const char *pageEdgeName(PageEdge edge) {
    return edge == PageEdge::kAfterUnreadablePage ? "after an unreadable page" : "before an unreadable page";
}

// The mapping is the pages the bytes need and one more for the guard: the
// guard first and the bytes at the start of the next page, or the bytes
// ending at the end of the last page before the guard.
PageEdgeBytes::PageEdgeBytes(const void *bytes, size_t size, PageEdge edge) {
    const size_t page = pageSize();
    const size_t dataPages = size == 0 ? 1 : (size + page - 1) / page;
    mappingSize_ = (dataPages + 1) * page;
    mapping_ = mapPages(mappingSize_, false, &whyNot_);
    if (!mapping_) return;
    auto *base = static_cast<unsigned char *>(mapping_);
    bool after = edge == PageEdge::kAfterUnreadablePage;
    unsigned char *guard = after ? base : base + dataPages * page;
    unsigned char *dataPagesAt = after ? base + page : base;
    unsigned char *at = after ? dataPagesAt : guard - size;
    if (size > 0) std::memcpy(at, bytes, size);
    if (!protectPages(guard, page, false) || !protectPages(dataPagesAt, dataPages * page, true)) {
        whyNot_ = "cannot protect a page";
        unmapPages(mapping_, mappingSize_);
        mapping_ = nullptr;
        return;
    }
    data_ = at;
}

PageEdgeBytes::PageEdgeBytes(PageEdgeBytes &&other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mappingSize_(other.mappingSize_),
      data_(std::exchange(other.data_, nullptr)),
      whyNot_(std::move(other.whyNot_)) {}

PageEdgeBytes::~PageEdgeBytes() {
    if (mapping_) unmapPages(mapping_, mappingSize_);
}

PageEdgeBytes PageEdgeBytes::text(const std::string &text, PageEdge edge) {
    return PageEdgeBytes(text.c_str(), text.size() + 1, edge);
}

PageEdgeBytes PageEdgeBytes::wideText(const std::u16string &text, PageEdge edge) {
    return PageEdgeBytes(text.c_str(), 2 * (text.size() + 1), edge);
}

bool pageEdgesAvailable(std::string *why) {
    static const std::string reason = [] {
        PageEdgeBytes probe = PageEdgeBytes::text("", PageEdge::kBeforeUnreadablePage);
        return probe.ok() ? std::string() : "no guard pages: " + probe.whyNot();
    }();
    if (why) *why = reason;
    return reason.empty();
}

UntouchedPages::UntouchedPages(size_t size) : size_(size) { bytes_ = mapPages(size, true, &whyNot_); }

UntouchedPages::~UntouchedPages() {
    if (bytes_) unmapPages(bytes_, size_);
}

}  // namespace testutil
