// Aligned memory, processor variants 1 and 2: the typed allocators and the
// release. Same block layout as every allocator of the library, so a block
// from any of them may be released by any release.
//
// Dispatched (declared in sp/core/sp_dispatch.h): sp_malloc_u8 (row 41),
// sp_free_aligned (row 23), _v1 and _v2.
#ifndef SP_V1_MEMORY_H
#define SP_V1_MEMORY_H

#include "sp/sp.h"
#include "sp/v1/variant.h"

// The typed allocators: (suffix, element type, element bytes).
#define SP_VARIANT_ALLOCATORS(X) \
  X(u8, uint8_t, 1)              \
  X(i8, int8_t, 1)               \
  X(u16, uint16_t, 2)            \
  X(i16, int16_t, 2)             \
  X(ci8, sp_ci8, 2)              \
  X(u32, uint32_t, 4)            \
  X(i32, int32_t, 4)             \
  X(f32, float, 4)               \
  X(ci16, sp_ci16, 4)            \
  X(i64, int64_t, 8)             \
  X(f64, double, 8)              \
  X(ci32, sp_ci32, 8)            \
  X(cf32, sp_cf32, 8)            \
  X(ci64, sp_ci64, 16)           \
  X(cf64, sp_cf64, 16)

extern "C" {

// n elements, 32-byte aligned; null for n < 1 or an exhausted heap.
#define SP_DECLARE_ALLOCATOR(suffix, T, bytes) SP_VARIANT_DECL(T*, sp_malloc_##suffix, (int32_t n))
SP_VARIANT_ALLOCATORS(SP_DECLARE_ALLOCATOR)
#undef SP_DECLARE_ALLOCATOR

// Null: nothing.
SP_VARIANT_DECL(void, sp_free_aligned, (void* p))

}  // extern "C"

#endif  // SP_V1_MEMORY_H
