#pragma once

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

} // namespace Prefault
