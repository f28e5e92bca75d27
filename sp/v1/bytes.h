// Small loads and stores of the variant kernels: unaligned scalar moves of
// 2, 4 and 8 bytes, aligned and unaligned 16-byte moves, the non-temporal
// store, address tests. Included only by variant sources (file-local).
#ifndef SP_V1_BYTES_H
#define SP_V1_BYTES_H

#include <emmintrin.h>
#include <pmmintrin.h>

#include <cstdint>
#include <cstring>

namespace {

using u8 = uint8_t;

inline uint64_t ld8(const u8* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline uint32_t ld4(const u8* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint16_t ld2(const u8* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void st8(u8* p, uint64_t v) { std::memcpy(p, &v, 8); }
inline void st4(u8* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void st2(u8* p, uint16_t v) { std::memcpy(p, &v, 2); }

inline __m128i ldu(const u8* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i lda(const u8* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline void stu(u8* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline void sta(u8* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
inline void stnt(u8* p, __m128i v) { _mm_stream_si128(reinterpret_cast<__m128i*>(p), v); }

inline uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
inline bool aligned16(const void* p) { return (addr(p) & 15u) == 0; }

}  // namespace

#endif  // SP_V1_BYTES_H
