// Copy, zero and fill, written once for both processor variants.
//
// The entries check as the baseline does and hand a byte count (copy, zero)
// or an element count (fill) to a kernel, inlined: the engine's short calls
// would otherwise spend more on the calls and frames than on the stores, so
// the kernels' paths for large blocks (cache lookup, streaming) stay out of
// line and the ones for cached blocks need no frame. Blocks that fit in the cache are
// written with aligned 16-byte stores in 64-byte rounds; only blocks of the
// order of the largest cache the processor names (looked up at every such
// call) go out with non-temporal stores and a store fence, so one large call
// does not evict the caller's working set. The fills keep their pattern in
// phase at any destination address.
#include "sp/v1/variant.h"

#include "sp/v1/copy.h"

#include <bit>

#include "sp/core/sp_dispatch.h"
#include "sp/v1/copy_parts.h"
#if SP_VARIANT == 2
#include "sp/v2/copy_bytes.h"  // variant 2's own copy kernel
#endif

namespace {

// ---- Variant 1's copy kernel (variant 2's is its own design) ----

#if SP_VARIANT == 1
// Below 64 bytes. Under 8: byte by byte from the last. Otherwise the last 8
// bytes, then the 8-byte units at the destination's 8-byte boundaries going
// down, then the first 8 bytes when the units left any of them.
[[gnu::always_inline]] inline void short_copy(const u8* s, u8* d, int64_t n) {
  if (n < 8) {
    for (int64_t i = n - 1; i >= 0; --i) d[i] = s[i];
    return;
  }
  st8(d + n - 8, ld8(s + n - 8));
  int64_t lowest = n - 8;
  const uintptr_t base = addr(d);
  for (int64_t i = static_cast<int64_t>(((base + static_cast<uintptr_t>(n) - 9) & ~uintptr_t{7}) - base); i > 0;
       i -= 8) {
    st8(d + i, ld8(s + i));
    lowest = i;
  }
  if (lowest > 0) st8(d, ld8(s));
}

// Both 16-byte aligned: 64-byte rounds of four loads then four stores, up to
// three 16-byte moves, the short copy of the last 0..15 bytes.
[[gnu::always_inline]] inline void copy_aligned(const u8* s, u8* d, int64_t n) {
  for (; n >= 64; n -= 64, s += 64, d += 64) {
    const __m128i a = lda(s), b = lda(s + 16), c = lda(s + 32), e = lda(s + 48);
    sta(d, a);
    sta(d + 16, b);
    sta(d + 32, c);
    sta(d + 48, e);
  }
  if (n == 0) [[likely]] return;  // the engine's blocks are whole rounds
  if (n >= 16) {
    sta(d, lda(s));
    if (n >= 32) sta(d + 16, lda(s + 16));
    if (n >= 48) sta(d + 32, lda(s + 32));
    s += n & 48;
    d += n & 48;
    n &= 15;
  }
  if (n != 0) short_copy(s, d, n);
}

// Destination aligned, at least 64 bytes, not streamed.
[[gnu::always_inline]] inline void copy_cached(const u8* s, u8* d, int64_t n) {
  if (aligned16(s)) {
    copy_aligned(s, d, n);
  } else {
    n = copy_rounds_unaligned_src<true>(s, d, n);
    short_copy(s, d, n);
  }
}

struct Copy {
  static constexpr int64_t kStreamFrom = kLargeBytes;
  static constexpr bool kPerCore = true;
  static constexpr int64_t kTouchStep = 128;
  [[gnu::always_inline]] static void short_copy(const u8* s, u8* d, int64_t n) { ::short_copy(s, d, n); }
  [[gnu::always_inline]] static void copy_aligned(const u8* s, u8* d, int64_t n) { ::copy_aligned(s, d, n); }
  [[gnu::always_inline]] static void copy_cached(const u8* s, u8* d, int64_t n) { ::copy_cached(s, d, n); }
};
#endif

// ---- Zero and fill ----

// Fewer than 16 bytes at d from an 8-byte pattern in phase with d: for 8 to
// 15 an 8-byte store at the start (unless exactly 8) and one ending at the
// last byte; 4 to 7 the same with 4-byte stores; below that single bytes (E
// 1) or one 2-byte element (E 2). Elements of E bytes keep their phase since
// n is a multiple of E.
template <int E>
[[gnu::always_inline]] inline void small_fill(u8* d, int64_t n, uint64_t p8) {
  if (n >= 8) {
    if (n > 8) st8(d, p8);
    st8(d + n - 8, p8);
  } else if (n >= 4) {
    if (n > 4) st4(d, static_cast<uint32_t>(p8));
    st4(d + n - 4, static_cast<uint32_t>(p8));
  } else if constexpr (E == 1) {
    for (int64_t i = 0; i < n; ++i) d[i] = static_cast<u8>(p8);
  } else if (n == 2) {
    st2(d, static_cast<uint16_t>(p8));
  }
}

// d 16-byte aligned, n bytes (a multiple of E): 64-byte rounds of aligned
// stores, up to three 16-byte stores, the overlapping small stores.
template <int E>
[[gnu::always_inline]] inline void fill_rounds(u8* d, int64_t n, __m128i p) {
  // An inlined zero pattern would let the compiler turn these loops into a
  // library call; the empty asm keeps the pattern's value out of its sight.
  asm("" : "+x"(p));
  for (; n >= 64; n -= 64, d += 64) {
    sta(d, p);
    sta(d + 16, p);
    sta(d + 32, p);
    sta(d + 48, p);
  }
  if (n == 0) [[likely]] return;  // the engine's blocks are whole rounds
  if (n >= 16) {
    sta(d, p);
    if (n >= 32) sta(d + 16, p);
    if (n >= 48) sta(d + 32, p);
    d += n & 48;
    n &= 15;
  }
  if (n != 0) small_fill<E>(d, n, static_cast<uint64_t>(_mm_cvtsi128_si64(p)));
}

// d 16-byte aligned: MOVNTDQ over the whole 16-byte units, the store fence,
// the small stores for the last 0..15 bytes.
template <int E>
inline void fill_stream(u8* d, int64_t n, __m128i p) {
  const int64_t whole = n & ~int64_t{15};
  for (int64_t i = 0; i < whole; i += 16) stnt(d + i, p);
  _mm_sfence();
  small_fill<E>(d + whole, n - whole, static_cast<uint64_t>(_mm_cvtsi128_si64(p)));
}

// More than 524288 bytes left on an aligned destination: streaming when a
// cache size is known that they reach, the 64-byte rounds otherwise. Out of
// line, so that the lookup's call costs short calls no frame.
[[gnu::noinline]] void fill_bytes_large(u8* d, int64_t n, __m128i p) {
  const uint64_t size = cache_size_bytes(false);
  if (size != 0 && size <= static_cast<uint64_t>(n)) fill_stream<1>(d, n, p);
  else fill_rounds<1>(d, n, p);
}

// Zero and byte fill: small stores below 16 bytes; else 1-, 2-, 4- and
// 8-byte stores up to the 16-byte boundary, then the large path or the
// 64-byte rounds.
[[gnu::always_inline]] inline void fill_bytes(u8* d, int64_t n, __m128i p) {
  const uint64_t p8 = static_cast<uint64_t>(_mm_cvtsi128_si64(p));
  if (n < 16) {
    small_fill<1>(d, n, p8);
    return;
  }
  if (const uintptr_t mis = addr(d) & 15u) {
    const uintptr_t head = 16 - mis;
    if (head & 1) *d++ = static_cast<u8>(p8);
    if (head & 2) st2(d, static_cast<uint16_t>(p8)), d += 2;
    if (head & 4) st4(d, static_cast<uint32_t>(p8)), d += 4;
    if (head & 8) st8(d, p8), d += 8;
    n -= static_cast<int64_t>(head);
    if (n == 0) return;
  }
  if (n > kLargeBytes) fill_bytes_large(d, n, p);
  else fill_rounds<1>(d, n, p);
}

// Single elements of E bytes (unaligned stores).
template <int E>
inline void fill_each(u8* d, int64_t count, __m128i p) {
  const uint64_t p8 = static_cast<uint64_t>(_mm_cvtsi128_si64(p));
  for (int64_t i = 0; i < count; ++i, d += E) {
    if constexpr (E == 2) st2(d, static_cast<uint16_t>(p8));
    else if constexpr (E == 4) st4(d, static_cast<uint32_t>(p8));
    else if constexpr (E == 8) st8(d, p8);
    else stu(d, p);
  }
}

// Above `large` elements: single elements up to the 16-byte boundary, then
// streaming when the remaining count exceeds the cache size in elements, the
// 64-byte rounds otherwise. Out of line like the other large paths.
template <int E>
[[gnu::noinline]] void fill_typed_large(u8* d, int64_t count, __m128i p) {
  for (; (addr(d) & 15u) != 0 && count > 0; --count, d += E) fill_each<E>(d, 1, p);
  const uint64_t size = cache_size_bytes(false);
  if (size != 0 && static_cast<uint64_t>(count) > size / E) {
    fill_stream<E>(d, count * E, p);
    return;
  }
  fill_rounds<E>(d, count * E, p);
}

// 2-, 4- and 8-byte fills on an address that is a multiple of E, pattern p in
// phase with d. Up to `large` elements: small stores below 16 bytes, else one
// unaligned 16-byte store, on from the next 16-byte boundary with the 64-byte
// rounds.
template <int E>
[[gnu::always_inline]] inline void fill_typed(u8* d, int64_t count, __m128i p, int64_t large) {
  if (count > large) {
    fill_typed_large<E>(d, count, p);
    return;
  }
  const int64_t n = count * E;
  if (n < 16) {
    small_fill<E>(d, n, static_cast<uint64_t>(_mm_cvtsi128_si64(p)));
    return;
  }
  stu(d, p);
  const int64_t step = 16 - static_cast<int64_t>(addr(d) & 15u);
  fill_rounds<E>(d + step, n - step, p);
}

// The 16-byte pattern of one E-byte value (its bytes repeated).
template <int E>
inline __m128i repeat(const void* pattern) {
  if constexpr (E == 1) return _mm_set1_epi8(static_cast<char>(*static_cast<const u8*>(pattern)));
  else if constexpr (E == 2) return _mm_set1_epi16(static_cast<short>(ld2(static_cast<const u8*>(pattern))));
  else if constexpr (E == 4) return _mm_set1_epi32(static_cast<int>(ld4(static_cast<const u8*>(pattern))));
  else if constexpr (E == 8) return _mm_set1_epi64x(static_cast<long long>(ld8(static_cast<const u8*>(pattern))));
  else return ldu(static_cast<const u8*>(pattern));
}

// A destination that is half an element off its natural alignment: the
// element at the start and at the end, the value's halves exchanged, and the
// rest filled from half an element further on, where its aligned stores lay
// down the same bytes. Returns false when nothing is left.
template <int E>
inline bool half_exchange(u8*& d, int64_t& count, __m128i& p) {
  fill_each<E>(d, 1, p);
  fill_each<E>(d + (count - 1) * E, 1, p);
  // Rotating the repeated pattern by half an element gives the exchanged value.
  p = _mm_or_si128(_mm_srli_si128(p, E / 2), _mm_slli_si128(p, 16 - E / 2));
  d += E / 2;
  count -= 1;
  return count > 0;
}

// ---- Fill kernels of 2-, 4-, 8- and 16-byte patterns ----

[[gnu::always_inline]] inline void set_i16(const void* pattern, u8* d, int64_t count) {
  const __m128i p = repeat<2>(pattern);
  if (addr(d) & 1u) fill_each<2>(d, count, p);
  else fill_typed<2>(d, count, p, 524288);
}

[[gnu::always_inline]] inline void set_i32(const void* pattern, u8* d, int64_t count) {
  __m128i p = repeat<4>(pattern);
  if (addr(d) & 1u) {
    fill_each<4>(d, count, p);
    return;
  }
  if ((addr(d) & 3u) == 2 && !half_exchange<4>(d, count, p)) return;
  fill_typed<4>(d, count, p, 262144);
}

[[gnu::always_inline]] inline void set_i64(const void* pattern, u8* d, int64_t count) {
  __m128i p = repeat<8>(pattern);
  if (addr(d) & 3u) {
    fill_each<8>(d, count, p);
    return;
  }
  if ((addr(d) & 7u) == 4 && !half_exchange<8>(d, count, p)) return;
  fill_typed<8>(d, count, p, 131072);
}

inline void set_ci64(const void* pattern, u8* d, int64_t count) {
  __m128i p = repeat<16>(pattern);
  if (addr(d) & 7u) {
    fill_each<16>(d, count, p);
    return;
  }
  if ((addr(d) & 15u) == 8) {
    // The pair's first value at the start, its second in the last 8 bytes,
    // then count - 1 exchanged pairs from 8 bytes on.
    st8(d, static_cast<uint64_t>(_mm_cvtsi128_si64(p)));
    p = _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 0, 3, 2));
    st8(d + count * 16 - 8, static_cast<uint64_t>(_mm_cvtsi128_si64(p)));
    d += 8;
    if (--count == 0) return;
  }
  if (count > 65536) {
    const uint64_t size = cache_size_bytes(false);
    if (size != 0 && static_cast<uint64_t>(count) > size / 16) {
      for (; count > 0; --count, d += 16) stnt(d, p);
      _mm_sfence();
      return;
    }
  }
  for (; count >= 4; count -= 4, d += 64) {
    sta(d, p);
    sta(d + 16, p);
    sta(d + 32, p);
    sta(d + 48, p);
  }
  for (; count > 0; --count, d += 16) sta(d, p);
}

// ---- Entry helpers ----

[[gnu::always_inline]] inline SpStatus copy_elems(const void* src, void* dst, int32_t len, int64_t elem) {
  if (src == nullptr || dst == nullptr) return SP_ERR_NULL;
  if (len < 1) return SP_ERR_SIZE;
  copy_kernel<Copy>(static_cast<const u8*>(src), static_cast<u8*>(dst), static_cast<int64_t>(len) * elem);
  return SP_OK;
}

[[gnu::always_inline]] inline SpStatus zero_elems(void* dst, int32_t len, int64_t elem) {
  if (dst == nullptr) return SP_ERR_NULL;
  if (len < 1) return SP_ERR_SIZE;
  fill_bytes(static_cast<u8*>(dst), static_cast<int64_t>(len) * elem, _mm_setzero_si128());
  return SP_OK;
}

}  // namespace

extern "C" {

// ---- Kernels ----

void* SPV(sp_copy_bytes)(const void* src, void* dst, int64_t nbytes) {
  copy_kernel<Copy>(static_cast<const u8*>(src), static_cast<u8*>(dst), nbytes);
  return dst;
}

void* SPV(sp_zero_bytes)(void* dst, int64_t nbytes) {
  fill_bytes(static_cast<u8*>(dst), nbytes, _mm_setzero_si128());
  return dst;
}

void* SPV(sp_set_bytes_k1)(const void* pattern, void* dst, int64_t nbytes) {
  fill_bytes(static_cast<u8*>(dst), nbytes, repeat<1>(pattern));
  return dst;
}

void* SPV(sp_set_kernel_i16_k1)(const void* pattern, void* dst, int64_t count) {
  set_i16(pattern, static_cast<u8*>(dst), count);
  return dst;
}
void* SPV(sp_set_kernel_i32_k1)(const void* pattern, void* dst, int64_t count) {
  set_i32(pattern, static_cast<u8*>(dst), count);
  return dst;
}
void* SPV(sp_set_kernel_i64_k1)(const void* pattern, void* dst, int64_t count) {
  set_i64(pattern, static_cast<u8*>(dst), count);
  return dst;
}
void* SPV(sp_set_kernel_ci64_k1)(const void* pattern, void* dst, int64_t count) {
  set_ci64(pattern, static_cast<u8*>(dst), count);
  return dst;
}

uint64_t SPV(sp_cache_size_bytes)(int32_t per_core) { return cache_size_bytes(per_core != 0); }

// ---- Fill wrappers ----

void SPV(sp_set_bytes)(int32_t val, void* dst, int64_t nbytes) {
  const u8 b = static_cast<u8>(val & 0xFF);
  SPV(sp_set_bytes_k1)(&b, dst, nbytes);
}
void SPV(sp_set_kernel_i16)(int16_t val, void* dst, int64_t count) { SPV(sp_set_kernel_i16_k1)(&val, dst, count); }
void SPV(sp_set_kernel_i32)(int32_t val, void* dst, int64_t count) { SPV(sp_set_kernel_i32_k1)(&val, dst, count); }
void SPV(sp_set_kernel_i64)(int64_t val, void* dst, int64_t count) { SPV(sp_set_kernel_i64_k1)(&val, dst, count); }
void SPV(sp_set_kernel_ci64)(int64_t re, int64_t im, void* dst, int64_t count) {
  const int64_t pair[2] = {re, im};
  SPV(sp_set_kernel_ci64_k1)(pair, dst, count);
}

// ---- Copy ----

SpStatus SPV(sp_copy_u8)(const uint8_t* src, uint8_t* dst, int32_t len) { return copy_elems(src, dst, len, 1); }
SpStatus SPV(sp_copy_i16)(const int16_t* src, int16_t* dst, int32_t len) { return copy_elems(src, dst, len, 2); }
SpStatus SPV(sp_copy_ci16)(const sp_ci16* src, sp_ci16* dst, int32_t len) { return copy_elems(src, dst, len, 4); }
SpStatus SPV(sp_copy_f32)(const float* src, float* dst, int32_t len) { return copy_elems(src, dst, len, 4); }
SpStatus SPV(sp_copy_i32)(const int32_t* src, int32_t* dst, int32_t len) { return copy_elems(src, dst, len, 4); }
SpStatus SPV(sp_copy_cf32)(const sp_cf32* src, sp_cf32* dst, int32_t len) { return copy_elems(src, dst, len, 8); }
SpStatus SPV(sp_copy_f64)(const double* src, double* dst, int32_t len) { return copy_elems(src, dst, len, 8); }
SpStatus SPV(sp_copy_ci32)(const sp_ci32* src, sp_ci32* dst, int32_t len) { return copy_elems(src, dst, len, 8); }
SpStatus SPV(sp_copy_i64)(const int64_t* src, int64_t* dst, int32_t len) { return copy_elems(src, dst, len, 8); }
SpStatus SPV(sp_copy_cf64)(const sp_cf64* src, sp_cf64* dst, int32_t len) { return copy_elems(src, dst, len, 16); }
SpStatus SPV(sp_copy_ci64)(const sp_ci64* src, sp_ci64* dst, int32_t len) { return copy_elems(src, dst, len, 16); }

// ---- Zero ----

SpStatus SPV(sp_zero_u8)(uint8_t* dst, int32_t len) { return zero_elems(dst, len, 1); }
SpStatus SPV(sp_zero_i16)(int16_t* dst, int32_t len) { return zero_elems(dst, len, 2); }
SpStatus SPV(sp_zero_ci16)(sp_ci16* dst, int32_t len) { return zero_elems(dst, len, 4); }
SpStatus SPV(sp_zero_f32)(float* dst, int32_t len) { return zero_elems(dst, len, 4); }
SpStatus SPV(sp_zero_i32)(int32_t* dst, int32_t len) { return zero_elems(dst, len, 4); }
SpStatus SPV(sp_zero_cf32)(sp_cf32* dst, int32_t len) { return zero_elems(dst, len, 8); }
SpStatus SPV(sp_zero_f64)(double* dst, int32_t len) { return zero_elems(dst, len, 8); }
SpStatus SPV(sp_zero_ci32)(sp_ci32* dst, int32_t len) { return zero_elems(dst, len, 8); }
SpStatus SPV(sp_zero_i64)(int64_t* dst, int32_t len) { return zero_elems(dst, len, 8); }
SpStatus SPV(sp_zero_cf64)(sp_cf64* dst, int32_t len) { return zero_elems(dst, len, 16); }
SpStatus SPV(sp_zero_ci64)(sp_ci64* dst, int32_t len) { return zero_elems(dst, len, 16); }

// ---- Fill ----

#define SP_SET_BODY(call)                 \
  if (dst == nullptr) return SP_ERR_NULL; \
  if (len < 1) return SP_ERR_SIZE;        \
  call;                                   \
  return SP_OK

SpStatus SPV(sp_set_u8)(int32_t val, uint8_t* dst, int32_t len) { SP_SET_BODY(SPV(sp_set_bytes)(val, dst, len)); }
SpStatus SPV(sp_set_i16)(int16_t val, int16_t* dst, int32_t len) {
  SP_SET_BODY(set_i16(&val, reinterpret_cast<u8*>(dst), len));
}
SpStatus SPV(sp_set_ci16)(sp_ci16 val, sp_ci16* dst, int32_t len) {
  SP_SET_BODY(SPV(sp_set_kernel_i32)(std::bit_cast<int32_t>(val), dst, len));
}
SpStatus SPV(sp_set_i32)(int32_t val, int32_t* dst, int32_t len) {
  SP_SET_BODY(set_i32(&val, reinterpret_cast<u8*>(dst), len));
}
SpStatus SPV(sp_set_f32)(float val, float* dst, int32_t len) {
  SP_SET_BODY(SPV(sp_set_kernel_i32)(std::bit_cast<int32_t>(val), dst, len));
}
SpStatus SPV(sp_set_cf32)(sp_cf32 val, sp_cf32* dst, int32_t len) {
  SP_SET_BODY(SPV(sp_set_kernel_i64)(std::bit_cast<int64_t>(val), dst, len));
}
SpStatus SPV(sp_set_ci32)(sp_ci32 val, sp_ci32* dst, int32_t len) {
  SP_SET_BODY(SPV(sp_set_kernel_i64)(std::bit_cast<int64_t>(val), dst, len));
}
SpStatus SPV(sp_set_i64)(int64_t val, int64_t* dst, int32_t len) {
  SP_SET_BODY(set_i64(&val, reinterpret_cast<u8*>(dst), len));
}
SpStatus SPV(sp_set_f64)(double val, double* dst, int32_t len) {
  SP_SET_BODY(SPV(sp_set_kernel_i64)(std::bit_cast<int64_t>(val), dst, len));
}
SpStatus SPV(sp_set_ci64)(sp_ci64 val, sp_ci64* dst, int32_t len) {
  SP_SET_BODY(SPV(sp_set_kernel_ci64)(val.re, val.im, dst, len));
}
SpStatus SPV(sp_set_cf64)(sp_cf64 val, sp_cf64* dst, int32_t len) {
  SP_SET_BODY(SPV(sp_set_kernel_ci64)(std::bit_cast<int64_t>(val.re), std::bit_cast<int64_t>(val.im), dst, len));
}
#undef SP_SET_BODY

}  // extern "C"
