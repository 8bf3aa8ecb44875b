/*
 * Allocates zeroed anonymous memory with mmap and owns it until release unmaps it. Requests of 2
 * MB or more map one extra large page, trim the unaligned head and the tail, and ask for huge
 * pages with madvise. When mmap fails, the object stays empty and data() is null.
 */
#include "ip_data/large_pages.h"

#include <cstdint>
#include <sys/mman.h>
#include <utility>

namespace {

constexpr size_t kLargePage = size_t(2) << 20;

} // namespace

LargePages::LargePages(size_t length) {
    if (length == 0)
        return;
    if (length < kLargePage) {
        // Small: plain pages, a 2 MB page would be mostly zeroed for nothing.
        void* mapping =
            mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            return;
        mapping_ = mapping;
        // Here the mapping is exactly the length asked for. In the large case it is rounded up, so
        // release and makeReadOnly use mappingLength_ and not length_.
        mappingLength_ = length;
        data_ = static_cast<unsigned char*>(mapping);
        length_ = length;
        return;
    }
    // Room to start on a boundary; the unused ends are given back.
    const size_t rounded = (length + kLargePage - 1) / kLargePage * kLargePage;
    void* mapping = mmap(nullptr, rounded + kLargePage, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return;
    auto* start = static_cast<unsigned char*>(mapping);
    auto* aligned = reinterpret_cast<unsigned char*>(
        (reinterpret_cast<uintptr_t>(start) + kLargePage - 1) & ~uintptr_t(kLargePage - 1));
    if (aligned > start)
        munmap(start, size_t(aligned - start));
    // This works out to one large page minus the head already unmapped. With start 0.5 MB past a
    // boundary, the head is 1.5 MB and the tail 0.5 MB.
    const size_t after = size_t(start + rounded + kLargePage - (aligned + rounded));
    if (after > 0)
        munmap(aligned + rounded, after);
    // The advice's result is ignored: without huge pages, the memory still works in ordinary
    // pages.
    madvise(aligned, rounded, MADV_HUGEPAGE);
    mapping_ = aligned;
    mappingLength_ = rounded;
    data_ = aligned;
    length_ = length;
}

LargePages::~LargePages() {
    release();
}

// The default member initializers leave the mapping null, so the release inside the assignment
// unmaps nothing.
LargePages::LargePages(LargePages&& other) noexcept {
    *this = std::move(other);
}

LargePages& LargePages::operator=(LargePages&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        length_ = std::exchange(other.length_, 0);
        mapping_ = std::exchange(other.mapping_, nullptr);
        mappingLength_ = std::exchange(other.mappingLength_, 0);
    }
    return *this;
}

void LargePages::makeReadOnly() {
    if (mapping_)
        mprotect(mapping_, mappingLength_, PROT_READ);
}

void LargePages::release() {
    if (mapping_)
        munmap(mapping_, mappingLength_);
    mapping_ = nullptr;
    data_ = nullptr;
    length_ = 0;
    mappingLength_ = 0;
}
