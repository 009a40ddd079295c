#include "Prefault.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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

namespace {

// Writes to each whole page inside the block (the pages at its ends may be in use) until `stop`.
std::function<void()> pageWriter(void* data, std::size_t bytes, const std::atomic<bool>& stop) {
    if (bytes < worthIt)
        return {};
    const std::uintptr_t page = pageSize();
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(data) + bytes;
    return [start, end, page, &stop] {
        for (std::uintptr_t at = start; at + page <= end && !stop.load(std::memory_order_relaxed); at += page)
            *reinterpret_cast<volatile char*>(at) = 0;
    };
}

} // namespace

InBackground::InBackground(void* data, std::size_t bytes) : m_writer(pageWriter(data, bytes, m_stop)) {}

InBackground::~InBackground() {
    finish();
}

void InBackground::finish() {
    m_stop.store(true, std::memory_order_relaxed);
    m_writer.join();
}

} // namespace Prefault
