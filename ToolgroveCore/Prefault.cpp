#include "Prefault.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace Prefault {

namespace {

constexpr std::size_t worthIt = 256 * 1024;

std::uintptr_t pageSize() {
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

} // namespace

void block(void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    if (bytes < worthIt)
        return;
    const std::uintptr_t page = pageSize();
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
    for (std::uintptr_t at = start; at < end; at += step) {
        if (::madvise(reinterpret_cast<void*>(at), std::min(step, end - at), MADV_POPULATE_WRITE) != 0)
            break; // a system without the call refuses every step
    }
#else
    (void)data;
    (void)bytes;
#endif
}

void heap(std::size_t bytes) {
#ifdef __GLIBC__
    // Pieces the library takes from the heap itself: it maps larger ones on their own. Freed in the
    // order they were taken, they join into one free top that later allocations are cut from; the
    // library then returns its pages to the system (only their first pages were touched) but keeps
    // them open for writing.
    constexpr std::size_t piece = 120 * 1024;
    if (bytes < 4 * piece)
        return;
    std::vector<void*> pieces;
    pieces.reserve(bytes / piece + 1);
    for (std::size_t taken = 0; taken < bytes; taken += piece) {
        void* memory = std::malloc(piece);
        if (!memory)
            break;
        pieces.push_back(memory);
    }
    for (void* memory : pieces)
        std::free(memory);
#else
    (void)bytes;
#endif
}

InBackground::InBackground(void* data, std::size_t bytes) {
    if (bytes < worthIt)
        return;
    const std::uintptr_t page = pageSize();
    // Whole pages inside the block only, as above: the pages at its ends may be in use.
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(data) + bytes;
    try {
        m_thread = std::thread([this, start, end, page] {
            for (std::uintptr_t at = start; at + page <= end; at += page) {
                if (m_stop.load(std::memory_order_relaxed))
                    return;
                *reinterpret_cast<volatile char*>(at) = 0;
            }
        });
    } catch (const std::system_error&) {
    }
}

InBackground::~InBackground() {
    finish();
}

void InBackground::finish() {
    m_stop.store(true, std::memory_order_relaxed);
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace Prefault
