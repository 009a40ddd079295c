#pragma once

#include <cstddef>

// Maps the pages of a large block that is about to be filled, ahead of the filling. Each page's
// first touch otherwise traps on its own, which costs more than filling it, and on virtual machines
// much more: a 10 MB block then takes longer to map than to decode into. Small blocks, systems
// without the call and any refusal are left to the usual page-by-page mapping.
namespace Prefault {

void block(void* data, std::size_t bytes);

} // namespace Prefault
