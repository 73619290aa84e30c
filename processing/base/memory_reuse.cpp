#include "processing/base/memory_reuse.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void keep_freed_memory_for_reuse() {
#if defined(__GLIBC__)
    // Blocks up to this size come from the heap, not from maps of their own.
    constexpr int MMAP_THRESHOLD = 32 << 20;
    // Freed heap is given back once this much lies unused at its top: a
    // sheet's cells reuse what the previous cells freed, and an idle window
    // keeps no more than this.
    constexpr int TRIM_THRESHOLD = 64 << 20;
    mallopt(M_MMAP_THRESHOLD, MMAP_THRESHOLD);
    mallopt(M_TRIM_THRESHOLD, TRIM_THRESHOLD);
#endif
}
