#include "Prefault.h"

#include <algorithm>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace Prefault {

void block(void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    constexpr std::size_t worthIt = 256 * 1024;
    if (bytes < worthIt)
        return;
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // Whole pages inside the block only: the pages at its ends may belong to other allocations too.
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end <= start)
        return;
#ifdef MADV_HUGEPAGE
    // Where the system leaves large pages to the program's choice, a block in large pages needs one
    // mapping per 2 MB instead of one per 4 KB.
    ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
    // In steps: the system holds the address-space lock while it maps a step, and another thread
    // that maps or unmaps meanwhile (the interface thread loads libraries and fonts as a cache is
    // read) then waits for one step, not for the whole block.
    constexpr std::uintptr_t step = 256 * 1024;
    for (std::uintptr_t at = start; at < end; at += step)
        ::madvise(reinterpret_cast<void*>(at), std::min(step, end - at), MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace Prefault
