/*
 * Returns freed heap memory through glibc's malloc_trim; elsewhere compiles to an empty function.
 */
#include "screens/board/board_heap_trim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velta {

void boardReleaseFreeHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace velta
