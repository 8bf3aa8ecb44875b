#pragma once

#include <cstddef>

// Zeroed anonymous memory of a few megabytes or more, in 2 MB pages where the system gives
// them: the mapping starts on a 2 MB boundary, so that all of it can be, and a page fault
// (costly on virtual machines) serves 2 MB rather than 4 KB.
class LargePages {
public:
    LargePages() = default;
    explicit LargePages(size_t length);
    ~LargePages();
    LargePages(LargePages&& other) noexcept;
    LargePages& operator=(LargePages&& other) noexcept;
    LargePages(const LargePages&) = delete;
    LargePages& operator=(const LargePages&) = delete;

    // Null when the memory could not be had (or for none).
    unsigned char* data() const { return data_; }
    size_t length() const { return length_; }
    // No more writes: a stray one faults.
    void makeReadOnly();

private:
    void release();
    unsigned char* data_ = nullptr;
    size_t length_ = 0;
    void* mapping_ = nullptr;
    size_t mappingLength_ = 0;
};
