// Aligned memory for both processor variants. The block layout is the
// library's one (sp/core/sp_memory.cpp), shared rather than restated, so
// blocks pass freely between the allocators and releases of every variant.
#include "sp/v1/variant.h"

#include "sp/v1/memory.h"

#include "sp/core/sp_dispatch.h"
#include "sp/core/sp_memory.h"

extern "C" {

#define SP_DEFINE_ALLOCATOR(suffix, T, bytes) \
  T* SPV(sp_malloc_##suffix)(int32_t n) { return static_cast<T*>(sp::aligned_alloc_elems(n, bytes)); }
SP_VARIANT_ALLOCATORS(SP_DEFINE_ALLOCATOR)
#undef SP_DEFINE_ALLOCATOR

void SPV(sp_free_aligned)(void* p) { sp::aligned_release(p); }

}  // extern "C"
