#pragma once

namespace velta {

// Hands the heap's free pages back to the system. A rush builds and frees many cards; the allocator
// keeps what was freed for later, so without this the board stays at its rush size for the rest of
// the service. Does nothing where the allocator cannot.
void boardReleaseFreeHeap();

} // namespace velta
