// Internal pieces of the baseline vector families that the processor
// variants reuse or are checked against: the byte and element fill kernels
// behind copy, zero and fill, the dot-product accumulation kernels, and the
// small loop templates the families share (argument checks, the scale-factor
// loops). Kernels check nothing.
#ifndef SP_VECTOR_VECTOR_KERNELS_H
#define SP_VECTOR_VECTOR_KERNELS_H

#include <cmath>
#include <cstdint>
#include <utility>

#include "sp/core/sp_dispatch.h"
#include "sp/core/sp_exact.h"
#include "sp/sp.h"

extern "C" {

// ---- Copy, zero and fill kernels (byte counts in 64 bits) ----
// Copies nbytes bytes in ascending address order.
void sp_copy_bytes(const void* src, void* dst, int64_t nbytes);
void sp_zero_bytes(void* dst, int64_t nbytes);
// Sets nbytes bytes to the low byte of val.
void sp_set_bytes(int32_t val, void* dst, int64_t nbytes);
// Fill count elements of 16, 32, 64 or 128 bits with a bit pattern.
void sp_set_kernel_i16(int16_t val, void* dst, int64_t count);
void sp_set_kernel_i32(int32_t val, void* dst, int64_t count);
void sp_set_kernel_i64(int64_t val, void* dst, int64_t count);
void sp_set_kernel_ci64(int64_t re, int64_t im, void* dst, int64_t count);

// ---- Dot-product kernels: the sum or sums through the last argument ----
// 16-bit data: exact 64-bit sums (two for complex results, real first).
void sp_dot_kernel_i16(const int16_t* src1, const int16_t* src2, int32_t len, int64_t* sum);
void sp_dot_kernel_ci16(const sp_ci16* src1, const sp_ci16* src2, int32_t len, int64_t sum[2]);
void sp_dot_kernel_i16_ci16(const int16_t* src1, const sp_ci16* src2, int32_t len, int64_t sum[2]);
// Single precision: multiply and add in float, index order.
void sp_dot_kernel_f32(const float* src1, const float* src2, int32_t len, float* sum);
void sp_dot_kernel_cf32(const sp_cf32* src1, const sp_cf32* src2, int32_t len, sp_cf32* sum);
void sp_dot_kernel_f32_cf32(const float* src1, const sp_cf32* src2, int32_t len, sp_cf32* sum);
// Double precision, index order.
void sp_dot_kernel_f64(const double* src1, const double* src2, int32_t len, double* sum);
void sp_dot_kernel_cf64(const sp_cf64* src1, const sp_cf64* src2, int32_t len, sp_cf64* sum);
void sp_dot_kernel_f64_cf64(const double* src1, const sp_cf64* src2, int32_t len, sp_cf64* sum);

}  // extern "C"

namespace sp::vec {

// ---- Argument checks ----

template <class... P>
inline bool any_null(const P*... p) {
  return ((p == nullptr) || ...);
}

// Pointers first (in argument order), then the length.
template <class... P>
inline SpStatus check(int64_t len, const P*... p) {
  if (any_null(p...)) return SP_ERR_NULL;
  if (len < 1) return SP_ERR_SIZE;
  return SP_OK;
}

// Zero or copy n elements of elem_bytes each, with the checks of the zero and
// copy members. Counts are 64-bit so the complex forms can pass 2 len.
inline SpStatus zero_n(void* dst, int64_t n, int32_t elem_bytes) {
  if (dst == nullptr) return SP_ERR_NULL;
  if (n < 1) return SP_ERR_SIZE;
  sp_zero_bytes(dst, n * elem_bytes);
  return SP_OK;
}
inline SpStatus copy_n(const void* src, void* dst, int64_t n, int32_t elem_bytes) {
  if (src == nullptr || dst == nullptr) return SP_ERR_NULL;
  if (n < 1) return SP_ERR_SIZE;
  sp_copy_bytes(src, dst, n * elem_bytes);
  return SP_OK;
}

// ---- Float constants ----

// The unordered comparison of the float shortcuts: a NaN constant counts as
// equal to anything.
template <class F>
inline bool ueq(F a, F b) {
  return __builtin_isunordered(a, b) || a == b;
}

// c out of the optimiser's sight. A float comparison that picks one of the
// two values it compared is what MINSS/MAXSS (MINPS/MAXPS) compute, and
// compilers emit them for it; under DAZ they write a zero in place of a
// denormal. A pick made through this keeps the element's own bits with any
// compiler and at any optimisation level.
inline bool opaque(bool c) {
  __asm__("" : "+r"(c));
  return c;
}

// ---- Scale-factor loops ----
//
// dst[j] = value(j) times 2^-sf, rounded to nearest with ties to even and
// saturated to T, for j in [0, n). The case of sf is chosen once, outside the
// loop. value(j) is read before dst[j] is written, so dst may be a source.

// Exact values that fit in int64.
template <class T, class F>
inline void store_sfs64(T* dst, int64_t n, int32_t sf, F value) {
  if (sf == 0) {
    for (int64_t j = 0; j < n; ++j) dst[j] = sp::sat<T>(value(j));
  } else if (sf > 0) {
    for (int64_t j = 0; j < n; ++j) dst[j] = sp::sat<T>(sp::round_shift_even64(value(j), sf));
  } else {
    const int32_t s = sf < -64 ? 64 : -sf;
    for (int64_t j = 0; j < n; ++j) dst[j] = sp::shl_sat_to<T>(value(j), s);
  }
}

// Exact values that need 128 bits (complex 32-bit products).
template <class T, class F>
inline void store_sfs128(T* dst, int64_t n, int32_t sf, F value) {
  for (int64_t j = 0; j < n; ++j) dst[j] = sp::scale_sfs<T>(value(j), sf);
}

// Complex results whose parts read both parts of the element they replace:
// value(k) gives the pair {re, im} of element k (W is int64_t or i128); both
// parts are formed before either is stored.
template <class T, class F>
inline void store_sfs_pairs(T* dst, int64_t n, int32_t sf, F value) {
  auto put = [&](auto scale) {
    for (int64_t k = 0; k < n; ++k) {
      const auto v = value(k);
      const T re = scale(v.first), im = scale(v.second);
      dst[2 * k] = re;
      dst[2 * k + 1] = im;
    }
  };
  using W = decltype(value(0).first);
  if constexpr (sizeof(W) > 8) {
    put([sf](W v) { return sp::scale_sfs<T>(v, sf); });
  } else if (sf == 0) {
    put([](W v) { return sp::sat<T>(v); });
  } else if (sf > 0) {
    put([sf](W v) { return sp::sat<T>(sp::round_shift_even64(v, sf)); });
  } else {
    const int32_t s = sf < -64 ? 64 : -sf;
    put([s](W v) { return sp::shl_sat_to<T>(v, s); });
  }
}

// Scalar views of complex vectors (the complex types are plain pairs).
inline int16_t* scalars(sp_ci16* p) { return reinterpret_cast<int16_t*>(p); }
inline const int16_t* scalars(const sp_ci16* p) { return reinterpret_cast<const int16_t*>(p); }
inline int32_t* scalars(sp_ci32* p) { return reinterpret_cast<int32_t*>(p); }
inline const int32_t* scalars(const sp_ci32* p) { return reinterpret_cast<const int32_t*>(p); }
inline float* scalars(sp_cf32* p) { return reinterpret_cast<float*>(p); }
inline const float* scalars(const sp_cf32* p) { return reinterpret_cast<const float*>(p); }
inline double* scalars(sp_cf64* p) { return reinterpret_cast<double*>(p); }
inline const double* scalars(const sp_cf64* p) { return reinterpret_cast<const double*>(p); }

}  // namespace sp::vec

#endif  // SP_VECTOR_VECTOR_KERNELS_H
