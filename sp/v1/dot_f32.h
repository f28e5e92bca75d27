// The single-precision dot-product pieces that variant 1's kernel and
// variant 2's own kernel share: the short form, the tail and the final fold.
// Included by sp/v1/dot.cpp and sp/v2/dot_f32.cpp only.
#ifndef SP_V1_DOT_F32_H
#define SP_V1_DOT_F32_H

#include <emmintrin.h>
#include <pmmintrin.h>

#include <cstdint>

#include "sp/v1/reduce.h"

namespace {

// Products 0-3, 4-7, 8-11, 12-15 of a step into four accumulators.
struct F32Acc {
  __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
};

inline __m128 f32_pair(const float* x, const float* y) {
  const __m128 a = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x)));
  return _mm_mul_ps(a, _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y))));
}
inline __m128 f32_one(const float* x, const float* y) { return _mm_mul_ss(_mm_load_ss(x), _mm_load_ss(y)); }

// 15 elements or fewer: even positions into lane 0, odd into lane 1, in
// pairs; the result is (odd + a last single product) + even.
inline float dot_f32_short(const float* x, const float* y, int64_t n) {
  __m128 v = _mm_setzero_ps();
  int64_t i = 0;
  for (; n - i >= 2; i += 2) v = _mm_add_ps(v, f32_pair(x + i, y + i));
  float odd = lane_ps(v, 1);
  if (i < n) odd += x[i] * y[i];
  return odd + lane_ps(v, 0);
}

// Steps of 16 from position i while 16 or more remain, y aligned, x aligned
// or not.
template <bool AlignX>
inline void dot_f32_rounds16(const float* x, const float* y, int64_t& i, int64_t n, F32Acc& s) {
  for (; n - i >= 16; i += 16) {
    s.a0 = _mm_add_ps(s.a0, _mm_mul_ps(vload_ps<AlignX>(x + i), _mm_load_ps(y + i)));
    s.a1 = _mm_add_ps(s.a1, _mm_mul_ps(vload_ps<AlignX>(x + i + 4), _mm_load_ps(y + i + 4)));
    s.a2 = _mm_add_ps(s.a2, _mm_mul_ps(vload_ps<AlignX>(x + i + 8), _mm_load_ps(y + i + 8)));
    s.a3 = _mm_add_ps(s.a3, _mm_mul_ps(vload_ps<AlignX>(x + i + 12), _mm_load_ps(y + i + 12)));
  }
}

// Single products into lane 0 of A0 from position i up to `to`.
inline void dot_f32_singles(const float* x, const float* y, int64_t& i, int64_t to, F32Acc& s) {
  for (; i < to; ++i) s.a0 = _mm_add_ss(s.a0, f32_one(x + i, y + i));
}

// Tail (pairs into lanes 0 and 1 of A0, then one product into lane 0) and
// fold: T = (A0 + A1) + (A2 + A3), then (T1 + T3) + (T0 + T2).
inline float dot_f32_finish(const float* x, const float* y, int64_t i, int64_t n, F32Acc& s) {
  for (; n - i >= 2; i += 2) s.a0 = _mm_add_ps(s.a0, f32_pair(x + i, y + i));
  dot_f32_singles(x, y, i, n, s);
  const __m128 t = _mm_add_ps(_mm_add_ps(s.a0, s.a1), _mm_add_ps(s.a2, s.a3));
  const float u0 = lane_ps(t, 0) + lane_ps(t, 2), u1 = lane_ps(t, 1) + lane_ps(t, 3);
  return u1 + u0;
}

}  // namespace

#endif  // SP_V1_DOT_F32_H
