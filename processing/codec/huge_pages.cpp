#include "processing/codec/huge_pages.h"

#include <cstdint>
#include <cstdlib>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

constexpr size_t HUGE_PAGE = size_t(2) << 20;

#ifdef __linux__
// Gives `advice` for the whole pages of `page` bytes inside [data, data + size).
void advise_whole_pages(void* data, size_t size, size_t page, int advice) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (start + page - 1) / page * page;
    const uintptr_t end = (start + size) / page * page;
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, advice);
}
#endif

} // namespace

void advise_huge_pages(void* data, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    advise_whole_pages(data, size, HUGE_PAGE, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void* allocate_huge(size_t size) {
    if (size >= 4 * HUGE_PAGE) {
        const size_t rounded = (size + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        void* block = std::aligned_alloc(HUGE_PAGE, rounded);
        if (block)
            advise_huge_pages(block, rounded);
        return block;
    }
    return std::malloc(size);
}

void give_back_pages(void* data, size_t size) {
#if defined(__linux__) && defined(MADV_DONTNEED)
    advise_whole_pages(data, size, size_t(sysconf(_SC_PAGESIZE)), MADV_DONTNEED);
#else
    (void)data;
    (void)size;
#endif
}
