/*
 * Trims a buffer to its whole 2 MiB blocks and advises only those.
 */
#include "platform/core/HugePages.h"

#include <cstdint>

#include <sys/mman.h>

namespace fw {

void AdviseHugePages(void* p, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t huge = std::uintptr_t(1) << 21;  // a huge page on x86-64 and most others
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    // The start rounds up and the end down: 3 to 9 MiB advises 4 to 8.
    const std::uintptr_t first = (start + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (start + bytes) & ~(huge - 1);
    if (first < end)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

}  // namespace fw
