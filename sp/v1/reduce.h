// Pieces the variant reduction families (dot products, sums, minimum and
// maximum, norms) share: the baseline's argument checks, the 64-bit widening
// of 32-bit lane sums, horizontal folds, and the guard that runs a
// double-precision kernel under round-to-nearest. Included only by variant
// sources; everything here is file-local to each of them.
#ifndef SP_V1_REDUCE_H
#define SP_V1_REDUCE_H

#include <emmintrin.h>
#include <pmmintrin.h>

#include <cstdint>
#include <limits>

#include "sp/core/sp_scale.h"
#include "sp/sp.h"
#include "sp/v1/rounding.h"

namespace {

// Pointers first, in argument order, then the length.
template <class... P>
inline SpStatus vcheck(int32_t len, const P*... p) {
  if (((p == nullptr) || ...)) return SP_ERR_NULL;
  if (len < 1) return SP_ERR_SIZE;
  return SP_OK;
}

// ---- Loads chosen once per call ----

template <bool Aligned>
inline __m128i vload(const void* p) {
  if constexpr (Aligned) {
    return _mm_load_si128(static_cast<const __m128i*>(p));
  } else {
    return _mm_lddqu_si128(static_cast<const __m128i*>(p));
  }
}
template <bool Aligned>
inline __m128 vload_ps(const float* p) {
  if constexpr (Aligned) {
    return _mm_load_ps(p);
  } else {
    return _mm_castsi128_ps(_mm_lddqu_si128(reinterpret_cast<const __m128i*>(p)));
  }
}
template <bool Aligned>
inline __m128d vload_pd(const double* p) {
  if constexpr (Aligned) {
    return _mm_load_pd(p);
  } else {
    return _mm_castsi128_pd(_mm_lddqu_si128(reinterpret_cast<const __m128i*>(p)));
  }
}

inline bool aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }
inline uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Elements of `size` bytes from p to the next 16-byte boundary (0 when p is
// already there); meaningful when p is a multiple of size.
inline int64_t to_boundary(const void* p, int64_t size) {
  return static_cast<int64_t>((16 - (addr(p) & 15)) & 15) / size;
}

// ---- Integer lanes ----

// Adds the four int32 lanes of v, sign-extended, to two int64 accumulators:
// lanes 0 and 1 to lo, lanes 2 and 3 to hi.
inline void add_wide(__m128i v, __m128i& lo, __m128i& hi) {
  const __m128i s = _mm_srai_epi32(v, 31);
  lo = _mm_add_epi64(lo, _mm_unpacklo_epi32(v, s));
  hi = _mm_add_epi64(hi, _mm_unpackhi_epi32(v, s));
}
// The same for unsigned lanes (zero-extended).
inline void add_wide_u(__m128i v, __m128i& lo, __m128i& hi) {
  const __m128i z = _mm_setzero_si128();
  lo = _mm_add_epi64(lo, _mm_unpacklo_epi32(v, z));
  hi = _mm_add_epi64(hi, _mm_unpackhi_epi32(v, z));
}

// A PMADDWD pair sum lies in [-2^31 + 2^16, 2^31]; only 2^31 (both products
// (-32768)^2) wraps. One less is always in range: the caller adds back the
// number of pair sums so treated.
inline __m128i pair_sum_biased(__m128i a, __m128i b) {
  return _mm_add_epi32(_mm_madd_epi16(a, b), _mm_set1_epi32(-1));
}

inline int64_t lane64(__m128i v, int k) {
  int64_t t[2];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(t), v);
  return t[k];
}
// Both int64 lanes added, wrapping (the exact sums never wrap; this keeps
// intermediate lane values that carry a bias free of undefined behaviour).
inline int64_t hsum64(__m128i v) {
  return static_cast<int64_t>(static_cast<uint64_t>(lane64(v, 0)) + static_cast<uint64_t>(lane64(v, 1)));
}

// An exact sum s (|s| < 2^62) times 2^-sf, saturated to T: a right shift by
// min(sf, right_max) rounds to nearest with ties to even; a left shift by
// -sf (at most the width of T less one) saturates by sign.
template <class T>
T scale_exact(int64_t s, int32_t sf, int32_t right_max) {
  constexpr int64_t hi = std::numeric_limits<T>::max(), lo = std::numeric_limits<T>::min();
  if (sf > 0) {
    const int32_t k = sf > right_max ? right_max : sf;
    s = (s + (int64_t{1} << (k - 1)) - 1 + ((s >> k) & 1)) >> k;
  } else if (sf < 0) {
    constexpr int32_t kmax = sizeof(T) == 2 ? 15 : 31;
    const int32_t k = sf < -kmax ? kmax : -sf;
    if (s > (hi >> k)) return static_cast<T>(hi);
    if (s < (lo >> k)) return static_cast<T>(lo);
    return static_cast<T>(static_cast<int64_t>(static_cast<uint64_t>(s) << k));
  }
  return static_cast<T>(s > hi ? hi : (s < lo ? lo : s));
}

// ---- Double lanes ----

inline double lo_pd(__m128d v) { return _mm_cvtsd_f64(v); }
inline double hi_pd(__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
inline float lane_ps(__m128 v, int k) {
  float t[4];
  _mm_storeu_ps(t, v);
  return t[k];
}

// ---- Rounding for the double-summed integer kernels ----
//
// The kernel runs under round-to-nearest (sp/v1/rounding.h); the result is
// pinned to memory before the caller's MXCSR comes back.
inline uint32_t nearest_enter() { return nearest_begin(); }
template <class T>
inline void nearest_leave(uint32_t csr, T& result) {
  __asm__ volatile("" : "+m"(result)::"memory");
  nearest_end(csr);
}

// x (a double under round-to-nearest) clamped to the int32 range, then
// converted to the nearest integer, ties to even.
inline int32_t sat_round_i32(double x) {
  if (x > 2147483647.0) return INT32_MAX;
  if (x < -2147483648.0) return INT32_MIN;
  return _mm_cvtsd_si32(_mm_set_sd(x));
}

// 2^-s from its exponent field (sp/core/sp_scale.h).
using sp::pow2_neg_field;

}  // namespace

#endif  // SP_V1_REDUCE_H
