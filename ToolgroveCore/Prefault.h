#pragma once

#include "HelperThread.h"

#include <atomic>
#include <cstddef>

// Maps the pages of a large block that is about to be filled, ahead of the filling. Each page's
// first touch otherwise traps on its own, which costs more than filling it, and on virtual machines
// much more: a 10 MB block then takes longer to map than to decode into. Small blocks, systems
// without the call and any refusal are left to the usual page-by-page mapping.
namespace Prefault {

void block(void* data, std::size_t bytes);

// Grows the calling thread's heap by about `bytes` in steps of 120 KB, ahead of many small
// allocations that will use it. The C library grows a helper thread's heap a page at a time
// otherwise, and every step changes the address space under the lock that other threads' mappings
// wait for: the 50,000 small path lists of a large catalog made some 750 steps while the window was
// being built. The main thread's heap gives the memory straight back, so there it only costs a few
// calls.
void heap(std::size_t bytes);

// Maps the pages of a large block on a helper thread, a write to each page, while the caller fills
// other memory; for a block that the caller leaves alone until finish() has returned. Bulk mapping
// (as block() does) on a helper slowed the interface thread more than the mapping saved: measured
// as the window started over a 50,000-record cache, mapping 20 MB beside it in bulk held the window
// back by 6 to 8 ms, and writing to each page by about 1 ms. Small blocks, and a system that cannot
// make the thread, leave the pages to be mapped as the block is filled.
class InBackground {
public:
    InBackground(void* data, std::size_t bytes);
    ~InBackground();
    InBackground(const InBackground&) = delete;
    InBackground& operator=(const InBackground&) = delete;

    // Stops the helper where it is and waits for it; the pages it did not reach are mapped as the
    // block is filled.
    void finish();

private:
    std::atomic<bool> m_stop{false};
    HelperThread m_writer; // after the flag it reads
};

} // namespace Prefault
