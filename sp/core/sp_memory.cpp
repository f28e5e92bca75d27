// Aligned memory. The block handed out is (raw + 39) rounded down to 32; the
// raw malloc address sits in the 8 bytes just before it, so any release can
// find it whichever allocator made the block.
#include "sp/core/sp_memory.h"

#include <cstdlib>
#include <cstring>

#include "sp/core/sp_dispatch.h"

namespace sp {

// Reserves 40 extra bytes: up to 31 lost to rounding up to a 32-byte boundary, plus the 8-byte
// header that holds the raw address. The size is computed in 64 bits, so count times elem_bytes
// does not wrap at 32 bits.
void* aligned_alloc_elems(int32_t count, int32_t elem_bytes) {
  if (count <= 0) return nullptr;
  const uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(elem_bytes) + 40u;
  void* raw = std::malloc(bytes);
  if (raw == nullptr) return nullptr;
  // Adding 39 and rounding down to 32 puts p between raw + 8 and raw + 39. So the header at p - 8
  // never starts before raw, and the requested bytes from p end inside the block. Example: raw
  // 0x1008 gives 0x102F, rounded down to 0x1020, with the header at 0x1018.
  const uintptr_t p = (reinterpret_cast<uintptr_t>(raw) + 39u) & ~static_cast<uintptr_t>(31);
  // The raw address is copied bytewise into the header, and aligned_release reads it back the same
  // way.
  std::memcpy(reinterpret_cast<void*>(p - 8), &raw, sizeof raw);
  return reinterpret_cast<void*>(p);
}

void aligned_release(void* p) {
  if (p == nullptr) return;
  void* raw;
  // Expects a block from aligned_alloc_elems: reads the header 8 bytes below p and frees the
  // address that malloc returned.
  std::memcpy(&raw, static_cast<uint8_t*>(p) - 8, sizeof raw);
  std::free(raw);
}

}  // namespace sp

extern "C" {

// Every allocator here goes through aligned_alloc_elems, so any of their blocks can be passed to
// sp_free or sp_free_aligned_v0; n counts elements, not bytes.
void* sp_malloc(int32_t n) { return sp::aligned_alloc_elems(n, 1); }
void sp_free(void* p) { sp::aligned_release(p); }
uint8_t* sp_malloc_u8_v0(int32_t n) { return static_cast<uint8_t*>(sp::aligned_alloc_elems(n, 1)); }
void sp_free_aligned_v0(void* p) { sp::aligned_release(p); }

int8_t* sp_malloc_i8(int32_t n) { return static_cast<int8_t*>(sp::aligned_alloc_elems(n, 1)); }
uint16_t* sp_malloc_u16(int32_t n) { return static_cast<uint16_t*>(sp::aligned_alloc_elems(n, 2)); }
int16_t* sp_malloc_i16(int32_t n) { return static_cast<int16_t*>(sp::aligned_alloc_elems(n, 2)); }
sp_ci8* sp_malloc_ci8(int32_t n) { return static_cast<sp_ci8*>(sp::aligned_alloc_elems(n, 2)); }
uint32_t* sp_malloc_u32(int32_t n) { return static_cast<uint32_t*>(sp::aligned_alloc_elems(n, 4)); }
int32_t* sp_malloc_i32(int32_t n) { return static_cast<int32_t*>(sp::aligned_alloc_elems(n, 4)); }
float* sp_malloc_f32(int32_t n) { return static_cast<float*>(sp::aligned_alloc_elems(n, 4)); }
sp_ci16* sp_malloc_ci16(int32_t n) { return static_cast<sp_ci16*>(sp::aligned_alloc_elems(n, 4)); }
int64_t* sp_malloc_i64(int32_t n) { return static_cast<int64_t*>(sp::aligned_alloc_elems(n, 8)); }
double* sp_malloc_f64(int32_t n) { return static_cast<double*>(sp::aligned_alloc_elems(n, 8)); }
sp_ci32* sp_malloc_ci32(int32_t n) { return static_cast<sp_ci32*>(sp::aligned_alloc_elems(n, 8)); }
sp_cf32* sp_malloc_cf32(int32_t n) { return static_cast<sp_cf32*>(sp::aligned_alloc_elems(n, 8)); }
sp_ci64* sp_malloc_ci64(int32_t n) { return static_cast<sp_ci64*>(sp::aligned_alloc_elems(n, 16)); }
sp_cf64* sp_malloc_cf64(int32_t n) { return static_cast<sp_cf64*>(sp::aligned_alloc_elems(n, 16)); }

}  // extern "C"
