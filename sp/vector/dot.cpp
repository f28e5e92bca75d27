// Dot products. Each member checks its arguments and runs one accumulation
// loop (a kernel for the 16-bit and same-precision float data, inline for the
// double-accumulated 32-bit and f32-to-f64 data), then stores the result.
#include "sp/vector/dot.h"

#include <cmath>

#include "sp/core/sp_scale.h"
#include "sp/vector/vector_kernels.h"

using namespace sp::vec;

namespace {

// 64-bit sums to a W-bit result: the scale rule, with any sf above 31 taken
// as 31.
template <class T>
inline T scale_rule_a(int64_t v, int32_t sf) {
  if (sf == 0) return sp::sat<T>(v);
  // A positive sf shifts right through sp::round_shift_even64, with the shift capped at 31: sf =
  // 40 shifts by 31 exactly as sf = 31 does.
  if (sf > 0) return sp::sat<T>(sp::round_shift_even64(v, sf > 31 ? 31 : sf));
  // A negative sf shifts left by -sf, capped at 31. The cap is tested before negating, so sf =
  // INT32_MIN becomes a shift of 31 and is never negated.
  return sp::shl_sat_to<T>(v, sf < -31 ? 31 : -sf);
}

// Double sums to int32 (sp/core/sp_scale.h).
inline int32_t scale_rule_b(double d, int32_t sf) { return sp::scale_double_i32(d, sf); }

// Passes the pointers to check in the order src1, src2, out, the order dot.h gives for null
// reports.
template <class A, class B, class O>
inline SpStatus check3(const A* a, const B* b, int32_t len, const O* out) {
  return check(len, a, b, out);
}

}  // namespace

extern "C" {

// ---- Kernels ----

void sp_dot_kernel_i16(const int16_t* src1, const int16_t* src2, int32_t len, int64_t* sum) {
  // The 64-bit sum is exact for any len: each product has magnitude at most 2^30, from
  // (-32768)*(-32768), and 2^31 - 1 such terms stay below 2^61.
  int64_t s = 0;
  // Both factors are int32 after promotion, so each product is formed in 32 bits, where it always
  // fits, before being added to the 64-bit sum.
  for (int32_t i = 0; i < len; ++i) s += static_cast<int32_t>(src1[i]) * src2[i];
  *sum = s;
}

void sp_dot_kernel_ci16(const sp_ci16* src1, const sp_ci16* src2, int32_t len, int64_t sum[2]) {
  int64_t re = 0, im = 0;
  for (int32_t i = 0; i < len; ++i) {
    const sp_ci16 a = src1[i], b = src2[i];
    re += static_cast<int64_t>(static_cast<int32_t>(a.re) * b.re) - static_cast<int32_t>(a.im) * b.im;
    // The first product is widened before the second is added or subtracted, because the pair can
    // leave the int32 range: with every part -32768, the imaginary terms give 2^30 + 2^30 = 2^31,
    // one past INT32_MAX.
    im += static_cast<int64_t>(static_cast<int32_t>(a.re) * b.im) + static_cast<int32_t>(a.im) * b.re;
  }
  sum[0] = re;
  sum[1] = im;
}

void sp_dot_kernel_i16_ci16(const int16_t* src1, const sp_ci16* src2, int32_t len, int64_t sum[2]) {
  int64_t re = 0, im = 0;
  for (int32_t i = 0; i < len; ++i) {
    // The real element multiplies both parts of the complex one; each product fits in int32 as in
    // the real kernel.
    re += static_cast<int32_t>(src1[i]) * src2[i].re;
    im += static_cast<int32_t>(src1[i]) * src2[i].im;
  }
  sum[0] = re;
  sum[1] = im;
}

}  // extern "C"

namespace {

// Same-precision float kernels: F multiply, F add, index order.
template <class F>
inline F dot_real(const F* a, const F* b, int32_t len) {
  // The running sum is held in F, so for float data it is a float sum; sp_dot_f32_f64 feeds the
  // same data to dot_dbl instead.
  F s = 0;
  for (int32_t i = 0; i < len; ++i) s += a[i] * b[i];
  return s;
}
template <class C>
inline C dot_complex(const C* a, const C* b, int32_t len) {
  C s{0, 0};
  for (int32_t i = 0; i < len; ++i) {
    // Products are not conjugated. Example: a = (1, 2), b = (3, 4) gives re = 1*3 - 2*4 = -5 and
    // im = 1*4 + 2*3 = 10.
    s.re += a[i].re * b[i].re - a[i].im * b[i].im;
    s.im += a[i].re * b[i].im + a[i].im * b[i].re;
  }
  return s;
}
template <class F, class C>
inline C dot_real_complex(const F* a, const C* b, int32_t len) {
  C s{0, 0};
  for (int32_t i = 0; i < len; ++i) {
    // The real factor scales both parts: a = 2, b = (3, 4) adds (6, 8).
    s.re += a[i] * b[i].re;
    s.im += a[i] * b[i].im;
  }
  return s;
}

// Double accumulation of any real data (each factor converted to double).
template <class A, class B>
inline double dot_dbl(const A* a, const B* b, int32_t len) {
  double s = 0;
  // Each factor is converted to double before multiplying. For float data every product is exact,
  // since two 24-bit significands need at most 48 bits; an int32 product can exceed double's
  // 53-bit significand and is then rounded.
  for (int32_t i = 0; i < len; ++i) s += static_cast<double>(a[i]) * static_cast<double>(b[i]);
  return s;
}
template <class A, class B>
inline sp_cf64 dot_dbl_complex(const A* a, const B* b, int32_t len) {
  sp_cf64 s{0, 0};
  for (int32_t i = 0; i < len; ++i) {
    const double ar = a[i].re, ai = a[i].im, br = b[i].re, bi = b[i].im;
    s.re += ar * br - ai * bi;
    s.im += ar * bi + ai * br;
  }
  return s;
}
template <class A, class B>
inline sp_cf64 dot_dbl_real_complex(const A* a, const B* b, int32_t len) {
  sp_cf64 s{0, 0};
  for (int32_t i = 0; i < len; ++i) {
    const double ar = a[i], br = b[i].re, bi = b[i].im;
    s.re += ar * br;
    s.im += ar * bi;
  }
  return s;
}

}  // namespace

extern "C" {

// Kernels check nothing; a len of zero or less skips the loop and stores a zero sum.
void sp_dot_kernel_f32(const float* src1, const float* src2, int32_t len, float* sum) {
  *sum = dot_real(src1, src2, len);
}
void sp_dot_kernel_cf32(const sp_cf32* src1, const sp_cf32* src2, int32_t len, sp_cf32* sum) {
  *sum = dot_complex(src1, src2, len);
}
void sp_dot_kernel_f32_cf32(const float* src1, const sp_cf32* src2, int32_t len, sp_cf32* sum) {
  *sum = dot_real_complex(src1, src2, len);
}
void sp_dot_kernel_f64(const double* src1, const double* src2, int32_t len, double* sum) {
  *sum = dot_real(src1, src2, len);
}
void sp_dot_kernel_cf64(const sp_cf64* src1, const sp_cf64* src2, int32_t len, sp_cf64* sum) {
  *sum = dot_complex(src1, src2, len);
}
void sp_dot_kernel_f64_cf64(const double* src1, const sp_cf64* src2, int32_t len, sp_cf64* sum) {
  *sum = dot_real_complex(src1, src2, len);
}

// ---- 16-bit data, exact 64-bit sums ----

SpStatus sp_dot_i16_i32_sfs_v0(const int16_t* src1, const int16_t* src2, int32_t len, int32_t* out, int32_t sf) {
  // Checks run before the kernel, so out is untouched on any error.
  const SpStatus st = check3(src1, src2, len, out);
  if (st != SP_OK) return st;
  int64_t v;
  sp_dot_kernel_i16(src1, src2, len, &v);
  *out = scale_rule_a<int32_t>(v, sf);
  return SP_OK;
}

// Same exact sum as the int32 member, brought to int16 by scale_rule_a<int16_t>; the sf cap at 31
// applies here too.
SpStatus sp_dot_i16_sfs_v0(const int16_t* src1, const int16_t* src2, int32_t len, int16_t* out, int32_t sf) {
  const SpStatus st = check3(src1, src2, len, out);
  if (st != SP_OK) return st;
  int64_t v;
  sp_dot_kernel_i16(src1, src2, len, &v);
  *out = scale_rule_a<int16_t>(v, sf);
  return SP_OK;
}

// No scaling: the kernel writes the exact 64-bit sum straight into out.
SpStatus sp_dot_i16_i64_v0(const int16_t* src1, const int16_t* src2, int32_t len, int64_t* out) {
  const SpStatus st = check3(src1, src2, len, out);
  if (st != SP_OK) return st;
  sp_dot_kernel_i16(src1, src2, len, out);
  return SP_OK;
}

// The exact sum is rounded once on conversion to float; sums beyond 2^24 may lose low bits, e.g.
// 16777217 becomes 16777216.
SpStatus sp_dot_i16_f32(const int16_t* src1, const int16_t* src2, int32_t len, float* out) {
  const SpStatus st = check3(src1, src2, len, out);
  if (st != SP_OK) return st;
  int64_t v;
  sp_dot_kernel_i16(src1, src2, len, &v);
  *out = static_cast<float>(v);
  return SP_OK;
}

}  // extern "C"

namespace {

// The complex 16-bit members: two exact sums, then one conversion per part.
template <class B, class Out, class Kernel, class Conv>
inline SpStatus dot_c16(const void* a, const B* b, int32_t len, Out* out, Kernel kernel, Conv conv) {
  // a is taken as const void* because src1 is int16_t or sp_ci16 here; it is used only for the
  // null check, and the typed pointers reach the kernel through the lambda's captures.
  const SpStatus st = check3(a, b, len, out);
  if (st != SP_OK) return st;
  int64_t v[2];
  // kernel fills v[0] (re) and v[1] (im) before conv writes out, so out is written only after the
  // checks pass.
  kernel(v);
  conv(v, out);
  return SP_OK;
}

template <class T, class Out>
inline void store_rule_a(const int64_t v[2], Out* out, int32_t sf) {
  // Both parts use the same sf but are scaled independently, so one part can clip while the other
  // does not.
  out->re = scale_rule_a<T>(v[0], sf);
  out->im = scale_rule_a<T>(v[1], sf);
}

}  // namespace

extern "C" {

SpStatus sp_dot_ci16_ci32_sfs(const sp_ci16* src1, const sp_ci16* src2, int32_t len, sp_ci32* out, int32_t sf) {
  // The lambdas capture by reference; dot_c16 calls them before returning, so the captured
  // arguments stay valid.
  return dot_c16(
      src1, src2, len, out, [&](int64_t* v) { sp_dot_kernel_ci16(src1, src2, len, v); },
      [&](const int64_t* v, sp_ci32* o) { store_rule_a<int32_t>(v, o, sf); });
}
SpStatus sp_dot_i16_ci16_ci32_sfs(const int16_t* src1, const sp_ci16* src2, int32_t len, sp_ci32* out, int32_t sf) {
  return dot_c16(
      src1, src2, len, out, [&](int64_t* v) { sp_dot_kernel_i16_ci16(src1, src2, len, v); },
      [&](const int64_t* v, sp_ci32* o) { store_rule_a<int32_t>(v, o, sf); });
}
SpStatus sp_dot_ci16_sfs(const sp_ci16* src1, const sp_ci16* src2, int32_t len, sp_ci16* out, int32_t sf) {
  return dot_c16(
      src1, src2, len, out, [&](int64_t* v) { sp_dot_kernel_ci16(src1, src2, len, v); },
      [&](const int64_t* v, sp_ci16* o) { store_rule_a<int16_t>(v, o, sf); });
}
SpStatus sp_dot_i16_ci16_ci16_sfs(const int16_t* src1, const sp_ci16* src2, int32_t len, sp_ci16* out, int32_t sf) {
  return dot_c16(
      src1, src2, len, out, [&](int64_t* v) { sp_dot_kernel_i16_ci16(src1, src2, len, v); },
      [&](const int64_t* v, sp_ci16* o) { store_rule_a<int16_t>(v, o, sf); });
}
SpStatus sp_dot_ci16_ci64(const sp_ci16* src1, const sp_ci16* src2, int32_t len, sp_ci64* out) {
  return dot_c16(
      src1, src2, len, out, [&](int64_t* v) { sp_dot_kernel_ci16(src1, src2, len, v); },
      [](const int64_t* v, sp_ci64* o) { *o = sp_ci64{v[0], v[1]}; });
}
SpStatus sp_dot_i16_ci16_ci64(const int16_t* src1, const sp_ci16* src2, int32_t len, sp_ci64* out) {
  return dot_c16(
      src1, src2, len, out, [&](int64_t* v) { sp_dot_kernel_i16_ci16(src1, src2, len, v); },
      [](const int64_t* v, sp_ci64* o) { *o = sp_ci64{v[0], v[1]}; });
}
SpStatus sp_dot_i16_ci16_cf32(const int16_t* src1, const sp_ci16* src2, int32_t len, sp_cf32* out) {
  return dot_c16(
      src1, src2, len, out, [&](int64_t* v) { sp_dot_kernel_i16_ci16(src1, src2, len, v); },
      [](const int64_t* v, sp_cf32* o) { *o = sp_cf32{static_cast<float>(v[0]), static_cast<float>(v[1])}; });
}
// Each part is converted to float separately from its exact sum.
SpStatus sp_dot_ci16_cf32(const sp_ci16* src1, const sp_ci16* src2, int32_t len, sp_cf32* out) {
  return dot_c16(
      src1, src2, len, out, [&](int64_t* v) { sp_dot_kernel_ci16(src1, src2, len, v); },
      [](const int64_t* v, sp_cf32* o) { *o = sp_cf32{static_cast<float>(v[0]), static_cast<float>(v[1])}; });
}

// ---- 32-bit data, double sums ----

SpStatus sp_dot_i32_sfs_v0(const int32_t* src1, const int32_t* src2, int32_t len, int32_t* out, int32_t sf) {
  // Unlike the 16-bit members, these sums are in double, so a long int32 sum can round before
  // sp::scale_double_i32 applies sf.
  const SpStatus st = check3(src1, src2, len, out);
  if (st != SP_OK) return st;
  *out = scale_rule_b(dot_dbl(src1, src2, len), sf);
  return SP_OK;
}
SpStatus sp_dot_i16_i32_i32_sfs_v0(const int16_t* src_i16, const int32_t* src_i32, int32_t len, int32_t* out,
                                   int32_t sf) {
  const SpStatus st = check3(src_i16, src_i32, len, out);
  if (st != SP_OK) return st;
  *out = scale_rule_b(dot_dbl(src_i16, src_i32, len), sf);
  return SP_OK;
}
SpStatus sp_dot_ci32_sfs(const sp_ci32* src1, const sp_ci32* src2, int32_t len, sp_ci32* out, int32_t sf) {
  const SpStatus st = check3(src1, src2, len, out);
  if (st != SP_OK) return st;
  // Both parts come from one double accumulation and are scaled separately with the same sf.
  const sp_cf64 d = dot_dbl_complex(src1, src2, len);
  *out = sp_ci32{scale_rule_b(d.re, sf), scale_rule_b(d.im, sf)};
  return SP_OK;
}
SpStatus sp_dot_i32_ci32_ci32_sfs(const int32_t* src1, const sp_ci32* src2, int32_t len, sp_ci32* out, int32_t sf) {
  const SpStatus st = check3(src1, src2, len, out);
  if (st != SP_OK) return st;
  const sp_cf64 d = dot_dbl_real_complex(src1, src2, len);
  *out = sp_ci32{scale_rule_b(d.re, sf), scale_rule_b(d.im, sf)};
  return SP_OK;
}

// ---- Float data ----

SpStatus sp_dot_f32_f64(const float* src1, const float* src2, int32_t len, double* out) {
  // Float products are exact in double, so only the additions round; sp_dot_f32 sums the same data
  // in float.
  const SpStatus st = check3(src1, src2, len, out);
  if (st != SP_OK) return st;
  *out = dot_dbl(src1, src2, len);
  return SP_OK;
}
SpStatus sp_dot_cf32_cf64(const sp_cf32* src1, const sp_cf32* src2, int32_t len, sp_cf64* out) {
  const SpStatus st = check3(src1, src2, len, out);
  if (st != SP_OK) return st;
  *out = dot_dbl_complex(src1, src2, len);
  return SP_OK;
}
SpStatus sp_dot_f32_cf32_cf64(const float* src1, const sp_cf32* src2, int32_t len, sp_cf64* out) {
  const SpStatus st = check3(src1, src2, len, out);
  if (st != SP_OK) return st;
  *out = dot_dbl_real_complex(src1, src2, len);
  return SP_OK;
}

// Defines members that check and then let the kernel store through out directly, with no
// conversion step.
#define SP_DOT_KERNEL_MEMBER(name, A, B, O, kernel)                      \
  SpStatus name(const A* src1, const B* src2, int32_t len, O* out) {     \
    const SpStatus st = check3(src1, src2, len, out);                    \
    if (st != SP_OK) return st;                                          \
    kernel(src1, src2, len, out);                                        \
    return SP_OK;                                                        \
  }
SP_DOT_KERNEL_MEMBER(sp_dot_f32, float, float, float, sp_dot_kernel_f32)
SP_DOT_KERNEL_MEMBER(sp_dot_cf32, sp_cf32, sp_cf32, sp_cf32, sp_dot_kernel_cf32)
SP_DOT_KERNEL_MEMBER(sp_dot_f32_cf32, float, sp_cf32, sp_cf32, sp_dot_kernel_f32_cf32)
SP_DOT_KERNEL_MEMBER(sp_dot_f64, double, double, double, sp_dot_kernel_f64)
SP_DOT_KERNEL_MEMBER(sp_dot_cf64, sp_cf64, sp_cf64, sp_cf64, sp_dot_kernel_cf64)
SP_DOT_KERNEL_MEMBER(sp_dot_f64_cf64, double, sp_cf64, sp_cf64, sp_dot_kernel_f64_cf64)
#undef SP_DOT_KERNEL_MEMBER

}  // extern "C"
