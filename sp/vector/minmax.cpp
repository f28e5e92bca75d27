// Minimum and maximum.
#include "sp/vector/minmax.h"

#include <cstdint>
#include <limits>

#include "sp/core/sp_dispatch.h"
#include "sp/vector/vector_kernels.h"

namespace {

using sp::vec::check;
using sp::vec::opaque;

// max2 and min2 return a on ties; for the integer types used with them the choice cannot be seen.
template <class T>
inline T max2(T a, T b) { return a < b ? b : a; }
template <class T>
inline T min2(T a, T b) { return b < a ? b : a; }

// Four elements per step into two running extremes, folded at the end.
template <class T, bool Max>
T extreme_by_four(const T* src, int32_t len) {
  // Both running extremes start at src[0], so len must be at least 1 before this is called;
  // reading src[0] again in the first block is harmless.
  T m0 = src[0], m1 = src[0];
  int32_t i = 0;
  // Example: len = 10 runs blocks at 0 and 4, leaves i = 8, folds m0 and m1, then the tail loop
  // takes elements 8 and 9.
  for (; i + 4 <= len; i += 4) {
    if constexpr (Max) {
      m0 = max2(m0, max2(src[i], src[i + 1]));
      m1 = max2(m1, max2(src[i + 2], src[i + 3]));
    } else {
      m0 = min2(m0, min2(src[i], src[i + 1]));
      m1 = min2(m1, min2(src[i + 2], src[i + 3]));
    }
  }
  T m = Max ? max2(m0, m1) : min2(m0, m1);
  for (; i < len; ++i) m = Max ? max2(m, src[i]) : min2(m, src[i]);
  return m;
}

template <class T, bool Max>
T extreme_from(const T* src, int32_t len, T start) {
  // Starting at INT32_MIN (maximum) or INT32_MAX (minimum) cannot change the result, since every
  // element lies within that range.
  T m = start;
  for (int32_t i = 0; i < len; ++i) m = Max ? max2(m, src[i]) : min2(m, src[i]);
  return m;
}

// m = x unless m > x (maximum) or m < x (minimum), from the first element;
// m takes x's own bits (a denormal stays one under DAZ).
template <class F, bool Max>
F float_extreme(const F* src, int32_t len) {
  F m = src[0];
  for (int32_t i = 1; i < len; ++i) {
    const F x = src[i];
    // Comparisons with NaN are false, so x replaces m unless m is strictly beyond it: for the
    // maximum, [1, NaN, 2] gives NaN then 2, [1, NaN] ends in NaN, and [0.0, -0.0] ends in -0.0
    // because equal values also replace.
    if (opaque(Max ? !(m > x) : !(m < x))) m = x;
  }
  return m;
}

template <bool Max>
SpStatus index_extreme(const int32_t* src, int32_t len, int32_t* out, int32_t* out_index) {
  // Strict comparison keeps the first index of the extreme; if every element equals the starting
  // value, nothing is replaced and m = INT32_MIN (or INT32_MAX) with k = 0 is still correct.
  int32_t m = Max ? INT32_MIN : INT32_MAX;
  int32_t k = 0;
  for (int32_t i = 0; i < len; ++i) {
    if (Max ? src[i] > m : src[i] < m) {
      m = src[i];
      k = i;
    }
  }
  *out = m;
  *out_index = k;
  return SP_OK;
}

// Exact magnitudes: 16-bit ones in 32 bits, 32-bit ones as unsigned.
inline uint32_t mag(int16_t x) { return static_cast<uint32_t>(x < 0 ? -static_cast<int32_t>(x) : x); }
// Negating in unsigned arithmetic makes INT32_MIN give 2147483648 without overflow; the int16
// version likewise yields 32768 for -32768 in 32 bits.
inline uint32_t mag(int32_t x) { return x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x); }

template <class T>
inline T sat_mag(uint32_t m) {
  // Magnitudes above T's maximum are clamped to it: 32768 becomes 32767 for int16, 2147483648
  // becomes 2147483647 for int32.
  constexpr uint32_t lim = static_cast<uint32_t>(std::numeric_limits<T>::max());
  return static_cast<T>(m > lim ? lim : m);
}

// Magnitude scan from the first element, replacing on strictly larger
// (smaller) magnitudes, so the first occurrence keeps the index.
template <class T, bool Max>
void abs_extreme(const T* src, int32_t len, T* out, int32_t* out_index) {
  // Example for the maximum: [3, -5, 5] moves to index 1 with magnitude 5, and the later 5 does
  // not replace it, so out = 5 and the index is 1.
  uint32_t m = mag(src[0]);
  int32_t k = 0;
  for (int32_t i = 1; i < len; ++i) {
    const uint32_t a = mag(src[i]);
    if (Max ? a > m : a < m) {
      m = a;
      k = i;
    }
  }
  *out = sat_mag<T>(m);
  // out_index may be null; the callers check only src and out.
  if (out_index != nullptr) *out_index = k;
}

template <class T, bool Max>
SpStatus abs_member(const T* src, int32_t len, T* out) {
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  abs_extreme<T, Max>(src, len, out, nullptr);
  return SP_OK;
}

template <class T, bool Max>
SpStatus abs_index_member(const T* src, int32_t len, T* out, int32_t* out_index) {
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  abs_extreme<T, Max>(src, len, out, out_index);
  return SP_OK;
}

template <class T, bool Max>
SpStatus every_int(const T* src, T* srcdst, int32_t len) {
  // Only src and srcdst are checked; each srcdst[i] is read before being overwritten with the
  // smaller or larger of the pair.
  const SpStatus st = check(len, src, srcdst);
  if (st != SP_OK) return st;
  for (int32_t i = 0; i < len; ++i) srcdst[i] = Max ? max2(src[i], srcdst[i]) : min2(src[i], srcdst[i]);
  return SP_OK;
}

template <bool Max>
SpStatus every_f32(const float* src, float* srcdst, int32_t len) {
  const SpStatus st = check(len, src, srcdst);
  if (st != SP_OK) return st;
  for (int32_t i = 0; i < len; ++i) {
    // Only a strict comparison replaces, so a NaN in src never replaces and a NaN in srcdst is
    // never replaced: src = NaN, srcdst = 1 keeps 1, and src = 1, srcdst = NaN keeps NaN.
    if (opaque(Max ? src[i] > srcdst[i] : src[i] < srcdst[i])) srcdst[i] = src[i];
  }
  return SP_OK;
}

}  // namespace

extern "C" {

// The 16-bit maximum and minimum use the four-wide scan; the 32-bit ones use a plain scan from the
// type's limit.
SpStatus sp_max_i16_v0(const int16_t* src, int32_t len, int16_t* out_max) {
  const SpStatus st = check(len, src, out_max);
  if (st != SP_OK) return st;
  *out_max = extreme_by_four<int16_t, true>(src, len);
  return SP_OK;
}

SpStatus sp_min_i16_v0(const int16_t* src, int32_t len, int16_t* out_min) {
  const SpStatus st = check(len, src, out_min);
  if (st != SP_OK) return st;
  *out_min = extreme_by_four<int16_t, false>(src, len);
  return SP_OK;
}

SpStatus sp_max_i32_v0(const int32_t* src, int32_t len, int32_t* out_max) {
  const SpStatus st = check(len, src, out_max);
  if (st != SP_OK) return st;
  *out_max = extreme_from<int32_t, true>(src, len, INT32_MIN);
  return SP_OK;
}

SpStatus sp_min_i32(const int32_t* src, int32_t len, int32_t* out_min) {
  const SpStatus st = check(len, src, out_min);
  if (st != SP_OK) return st;
  *out_min = extreme_from<int32_t, false>(src, len, INT32_MAX);
  return SP_OK;
}

SpStatus sp_max_f32(const float* src, int32_t len, float* out_max) {
  const SpStatus st = check(len, src, out_max);
  if (st != SP_OK) return st;
  *out_max = float_extreme<float, true>(src, len);
  return SP_OK;
}
SpStatus sp_max_f64(const double* src, int32_t len, double* out_max) {
  const SpStatus st = check(len, src, out_max);
  if (st != SP_OK) return st;
  *out_max = float_extreme<double, true>(src, len);
  return SP_OK;
}
SpStatus sp_min_f32(const float* src, int32_t len, float* out_min) {
  const SpStatus st = check(len, src, out_min);
  if (st != SP_OK) return st;
  *out_min = float_extreme<float, false>(src, len);
  return SP_OK;
}
SpStatus sp_min_f64(const double* src, int32_t len, double* out_min) {
  const SpStatus st = check(len, src, out_min);
  if (st != SP_OK) return st;
  *out_min = float_extreme<double, false>(src, len);
  return SP_OK;
}

SpStatus sp_max_index_i32_v0(const int32_t* src, int32_t len, int32_t* out_max, int32_t* out_index) {
  const SpStatus st = check(len, src, out_max);
  if (st != SP_OK) return st;
  // Without an index pointer the value-only member runs, repeating the same checks.
  if (out_index == nullptr) return sp_max_i32_v0(src, len, out_max);
  return index_extreme<true>(src, len, out_max, out_index);
}

SpStatus sp_min_index_i32(const int32_t* src, int32_t len, int32_t* out_min, int32_t* out_index) {
  const SpStatus st = check(len, src, out_min);
  if (st != SP_OK) return st;
  if (out_index == nullptr) return sp_min_i32(src, len, out_min);
  return index_extreme<false>(src, len, out_min, out_index);
}

// The abs members report the clamped magnitude of the largest or smallest element, not the element
// itself, so a negative element yields a positive result.
SpStatus sp_max_abs_i16_v0(const int16_t* src, int32_t len, int16_t* out) {
  return abs_member<int16_t, true>(src, len, out);
}
SpStatus sp_max_abs_i32_v0(const int32_t* src, int32_t len, int32_t* out) {
  return abs_member<int32_t, true>(src, len, out);
}
SpStatus sp_min_abs_i16(const int16_t* src, int32_t len, int16_t* out) {
  return abs_member<int16_t, false>(src, len, out);
}
SpStatus sp_min_abs_i32(const int32_t* src, int32_t len, int32_t* out) {
  return abs_member<int32_t, false>(src, len, out);
}

SpStatus sp_max_abs_index_i16(const int16_t* src, int32_t len, int16_t* out, int32_t* out_index) {
  return abs_index_member<int16_t, true>(src, len, out, out_index);
}
SpStatus sp_max_abs_index_i32(const int32_t* src, int32_t len, int32_t* out, int32_t* out_index) {
  return abs_index_member<int32_t, true>(src, len, out, out_index);
}
SpStatus sp_min_abs_index_i16(const int16_t* src, int32_t len, int16_t* out, int32_t* out_index) {
  return abs_index_member<int16_t, false>(src, len, out, out_index);
}
SpStatus sp_min_abs_index_i32(const int32_t* src, int32_t len, int32_t* out, int32_t* out_index) {
  return abs_index_member<int32_t, false>(src, len, out, out_index);
}

SpStatus sp_min_every_i16_ip_v0(const int16_t* src, int16_t* srcdst, int32_t len) {
  return every_int<int16_t, false>(src, srcdst, len);
}
SpStatus sp_min_every_i32_ip(const int32_t* src, int32_t* srcdst, int32_t len) {
  return every_int<int32_t, false>(src, srcdst, len);
}
SpStatus sp_max_every_i16_ip(const int16_t* src, int16_t* srcdst, int32_t len) {
  return every_int<int16_t, true>(src, srcdst, len);
}
SpStatus sp_max_every_i32_ip(const int32_t* src, int32_t* srcdst, int32_t len) {
  return every_int<int32_t, true>(src, srcdst, len);
}
SpStatus sp_min_every_f32_ip(const float* src, float* srcdst, int32_t len) {
  return every_f32<false>(src, srcdst, len);
}
SpStatus sp_max_every_f32_ip(const float* src, float* srcdst, int32_t len) {
  return every_f32<true>(src, srcdst, len);
}

}  // extern "C"
