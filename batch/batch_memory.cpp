#include "batch/batch_memory.h"

#include <cstdlib> // tells whether the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void BatchMemory::tuneAllocator() {
#if defined(__GLIBC__)
    // Fixed values switch off glibc's own adjustment for good; these are the highest values
    // it reaches by itself once large pictures have been freed, so they suit the rest of the
    // program too.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

BatchMemory::~BatchMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
