// Aligned allocation: alignment, the saved raw pointer, sizes and releases
// across allocators.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>

#include "sp/core/sp_dispatch.h"

#if defined(__SANITIZE_ADDRESS__)
// Exported by the AddressSanitizer runtime: the size malloc was asked for.
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace {

void* raw_of(const void* p) {
  void* raw;
  std::memcpy(&raw, static_cast<const uint8_t*>(p) - 8, sizeof raw);
  return raw;
}

// The bytes malloc was asked for (exact under ASan, a lower bound otherwise).
size_t requested_bytes(void* raw) {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_allocated_size(raw);
#else
  return malloc_usable_size(raw);
#endif
}

void check_block(void* p, size_t bytes) {
  ASSERT_NE(p, nullptr);
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  EXPECT_EQ(a % 32, 0u);
  const uintptr_t raw = reinterpret_cast<uintptr_t>(raw_of(p));
  EXPECT_GE(a - raw, 8u);
  EXPECT_LE(a - raw, 39u);
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(requested_bytes(raw_of(p)), bytes + 40);
#else
  EXPECT_GE(requested_bytes(raw_of(p)), bytes + 40);
#endif
  std::memset(p, 0xa5, bytes);  // the caller's bytes are all usable
}

TEST(AlignedMemory, AlignmentAndSavedPointer) {
  for (int32_t n : {1, 2, 31, 32, 33, 100, 4096}) {
    void* p = sp_malloc(n);
    check_block(p, static_cast<size_t>(n));
    sp_free(p);
    uint8_t* q = sp_malloc_u8(n);  // dispatched entry
    check_block(q, static_cast<size_t>(n));
    sp_free_aligned(q);
  }
}

TEST(AlignedMemory, NonPositiveSizesGiveNull) {
  for (int32_t n : {0, -1, -5, INT32_MIN}) {
    EXPECT_EQ(sp_malloc(n), nullptr);
    EXPECT_EQ(sp_malloc_u8(n), nullptr);
    EXPECT_EQ(sp_malloc_u8_v0(n), nullptr);
    EXPECT_EQ(sp_malloc_cf64(n), nullptr);
    EXPECT_EQ(sp_malloc_i16(n), nullptr);
  }
}

TEST(AlignedMemory, TypedAllocatorsRequestCountTimesElement) {
  struct {
    void* (*alloc)(int32_t);
    size_t elem;
  } cases[] = {
      {[](int32_t n) -> void* { return sp_malloc_i8(n); }, 1},
      {[](int32_t n) -> void* { return sp_malloc_u16(n); }, 2},
      {[](int32_t n) -> void* { return sp_malloc_i16(n); }, 2},
      {[](int32_t n) -> void* { return sp_malloc_ci8(n); }, 2},
      {[](int32_t n) -> void* { return sp_malloc_u32(n); }, 4},
      {[](int32_t n) -> void* { return sp_malloc_i32(n); }, 4},
      {[](int32_t n) -> void* { return sp_malloc_f32(n); }, 4},
      {[](int32_t n) -> void* { return sp_malloc_ci16(n); }, 4},
      {[](int32_t n) -> void* { return sp_malloc_i64(n); }, 8},
      {[](int32_t n) -> void* { return sp_malloc_f64(n); }, 8},
      {[](int32_t n) -> void* { return sp_malloc_ci32(n); }, 8},
      {[](int32_t n) -> void* { return sp_malloc_cf32(n); }, 8},
      {[](int32_t n) -> void* { return sp_malloc_ci64(n); }, 16},
      {[](int32_t n) -> void* { return sp_malloc_cf64(n); }, 16},
  };
  for (auto& c : cases) {
    void* p = c.alloc(3);
    check_block(p, 3 * c.elem);  // sp_malloc_cf64(3): 48 + 40 = 88 bytes
    sp_free(p);
  }
}

TEST(AlignedMemory, ReleasesAcceptNullAndEachOthersBlocks) {
  sp_free(nullptr);
  sp_free_aligned(nullptr);
  sp_free_aligned_v0(nullptr);
  // A block from one allocator released by the other (ASan would report a
  // mismatch or leak if the raw pointer were wrong).
  sp_free_aligned(sp_malloc(64));
  sp_free(sp_malloc_u8(64));
  sp_free_aligned(sp_malloc_cf32(5));
}

}  // namespace
