// Aligned allocation shared by every allocator of the library.
#ifndef SP_CORE_SP_MEMORY_H
#define SP_CORE_SP_MEMORY_H

#include <cstdint>

#include "sp/sp.h"

namespace sp {
// A 32-byte aligned block of count * elem_bytes bytes (computed in 64 bits),
// or null for count < 1 or an exhausted heap.
void* aligned_alloc_elems(int32_t count, int32_t elem_bytes);
// Releases a block of any allocator of the library (null: nothing).
void aligned_release(void* p);
}  // namespace sp

#endif  // SP_CORE_SP_MEMORY_H
