// Aligned-memory variants against the baseline allocators: the same block
// layout and request size for every element type, null for counts below 1,
// and blocks released by any release of the library.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <vector>

#include "sp/core/sp_dispatch.h"
#include "sp/sp.h"
#include "sp/v1/memory.h"
#include "tests/common/variant_bench.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace {

uintptr_t raw_of(const void* p) {
  uintptr_t raw;
  std::memcpy(&raw, static_cast<const uint8_t*>(p) - 8, sizeof raw);
  return raw;
}

// The size of the raw block. Under ASan it is exactly what malloc was asked
// for; otherwise it is the usable size, which depends on the heap's history
// (a reused free chunk may be larger than the request), so only a lower
// bound can be checked there.
size_t block_size(const void* p) {
  const auto* raw = reinterpret_cast<const void*>(raw_of(p));
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_allocated_size(raw);
#else
  return malloc_usable_size(const_cast<void*>(raw));
#endif
}

// "" when the variant's block is laid out as the baseline's for a request of
// `bytes` bytes.
std::string same_block(void* base, void* var, size_t bytes) {
  if ((base == nullptr) != (var == nullptr)) return "null differs";
  if (var == nullptr) return "";
  const uintptr_t a = reinterpret_cast<uintptr_t>(var);
  if (a % 32 != 0) return "not 32-byte aligned";
  if (a - raw_of(var) < 8 || a - raw_of(var) > 39) return "raw pointer not 8..39 bytes below";
#if defined(__SANITIZE_ADDRESS__)
  if (block_size(var) != block_size(base)) return "request size differs";
#else
  (void)base;
#endif
  if (raw_of(var) + block_size(var) < a + bytes) return "block ends before the last element";
  return "";
}

TEST(AlignedMemoryVariants, EveryAllocatorLaysOutTheBaselinesBlock) {
  using Release = void (*)(void*);
  const Release releases[] = {&sp_free, &sp_free_aligned_v0, &sp_free_aligned_v1, &sp_free_aligned_v2};
  int which = 0;
  for (int v : vb::variants()) {
    for (int32_t n : {-5, 0, 1, 2, 3, 31, 1000}) {
#define SP_CHECK_ALLOCATOR(suffix, T, bytes)                                                       \
  {                                                                                                \
    T* base = sp_malloc_##suffix##_baseline(n);                                                    \
    T* var = VB_PICK_PLAIN(sp_malloc_##suffix, v)(n);                                              \
    const size_t need = static_cast<size_t>(n > 0 ? n : 0) * (bytes);                              \
    EXPECT_EQ(same_block(base, var, need), "") << "sp_malloc_" #suffix " v" << v << " n " << n;    \
    if (var != nullptr) std::memset(var, 0x5A, need);                                              \
    releases[which++ % 4](var);                                                                    \
    sp_free(base);                                                                                 \
  }
#define sp_malloc_u8_baseline sp_malloc_u8_v0
#define sp_malloc_i8_baseline sp_malloc_i8
#define sp_malloc_u16_baseline sp_malloc_u16
#define sp_malloc_i16_baseline sp_malloc_i16
#define sp_malloc_ci8_baseline sp_malloc_ci8
#define sp_malloc_u32_baseline sp_malloc_u32
#define sp_malloc_i32_baseline sp_malloc_i32
#define sp_malloc_f32_baseline sp_malloc_f32
#define sp_malloc_ci16_baseline sp_malloc_ci16
#define sp_malloc_i64_baseline sp_malloc_i64
#define sp_malloc_f64_baseline sp_malloc_f64
#define sp_malloc_ci32_baseline sp_malloc_ci32
#define sp_malloc_cf32_baseline sp_malloc_cf32
#define sp_malloc_ci64_baseline sp_malloc_ci64
#define sp_malloc_cf64_baseline sp_malloc_cf64
      SP_VARIANT_ALLOCATORS(SP_CHECK_ALLOCATOR)
#undef SP_CHECK_ALLOCATOR
    }
  }
}

// Blocks of every allocator go back through every release (ASan reports a
// wrong pointer handed to free).
TEST(AlignedMemoryVariants, ReleasesTakeEveryAllocatorsBlocks) {
  using Alloc = uint8_t* (*)(int32_t);
  using Release = void (*)(void*);
  const Alloc allocs[] = {&sp_malloc_u8_v0, &sp_malloc_u8_v1, &sp_malloc_u8_v2,
                          [](int32_t n) { return static_cast<uint8_t*>(sp_malloc(n)); }};
  const Release releases[] = {&sp_free, &sp_free_aligned_v0, &sp_free_aligned_v1, &sp_free_aligned_v2};
  for (Alloc a : allocs) {
    for (Release r : releases) {
      uint8_t* p = a(64);
      ASSERT_NE(p, nullptr);
      std::memset(p, 1, 64);
      r(p);
    }
  }
  sp_free_aligned_v1(nullptr);
  sp_free_aligned_v2(nullptr);
}

}  // namespace
