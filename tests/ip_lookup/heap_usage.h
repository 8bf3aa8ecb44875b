#pragma once

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZORVELTA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVELTA_TEST_ASAN 1
#endif
#endif

#ifdef ZORVELTA_TEST_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// Bytes the process has allocated and not freed, right now. Unlike the resident size this
// does not count memory that the allocator keeps after a free (or, under AddressSanitizer,
// holds in quarantine), so it shows what a program keeps, not what it once used.
inline long long liveHeapBytes() {
#ifdef ZORVELTA_TEST_ASAN
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#endif
}
