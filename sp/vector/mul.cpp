// Multiplication. Integer products are formed exactly (64 bits, 128 bits for
// complex 32-bit parts), then scaled with the case chosen once per call. Past
// a member's zero threshold every scaled product rounds to 0 and the
// destination is cleared without reading the sources.
#include "sp/vector/mul.h"

#include <cmath>

#include "sp/core/sp_scale.h"
#include "sp/vector/copy.h"
#include "sp/vector/vector_kernels.h"

using namespace sp::vec;

namespace {

// Zero thresholds: above them |product| * 2^-sf < 1/2 (or = 1/2, a tie to 0).
constexpr int32_t kZeroU8 = 16;      // u8 x u8 <= 65025
// The threshold is the largest sf that can still give a nonzero result. For i16, (-32768)^2 =
// 2^30, and at sf 31 that is 2^30 * 2^-31 = 1/2, a tie that rounds to even 0. For u8, 65025 at sf
// 16 is about 0.99 and rounds to 1, while at sf 17 it is about 0.496 and rounds to 0.
constexpr int32_t kZeroI16 = 30;     // i16 x i16, |p| <= 2^30
constexpr int32_t kZeroU16I16 = 31;  // u16 x i16, |p| < 2^31
constexpr int32_t kZeroCI16 = 31;    // complex i16 parts, |p| <= 2^31
constexpr int32_t kZeroI32 = 62;     // i32 x i32, |p| <= 2^62
// Complex i32 parts can reach 2^63, which does not fit in int64. This is why cmul32 forms them in
// sp::i128.
constexpr int32_t kZeroCI32 = 63;    // complex i32 parts, |p| <= 2^63

// Chooses between clearing and scaling once per call, not per element. value(j) must return the
// exact product for output j as int64; store_sfs64 scales it by 2^-sf and stores it into D.
template <class D, class F>
inline SpStatus scaled_products(D* dst, int64_t n, int32_t sf, int32_t zero_above, F value) {
  if (sf > zero_above) return zero_n(dst, n, sizeof(D));
  store_sfs64(dst, n, sf, value);
  return SP_OK;
}

// dst[j] = a[j] * b[j] scaled; checks a, b, dst.
template <class D, class S1, class S2>
SpStatus mul_vv_sfs(const S1* a, const S2* b, D* dst, int64_t n, int32_t sf, int32_t zero_above) {
  const SpStatus st = check(n, a, b, dst);
  if (st != SP_OK) return st;
  // Widening one factor to int64 before the multiply keeps every product exact: i32 x i32 is at
  // most 2^62 in magnitude, and u16 x i16 keeps its sign.
  return scaled_products(dst, n, sf, zero_above, [=](int64_t j) { return static_cast<int64_t>(a[j]) * b[j]; });
}

// dst[j] = src[j] * val scaled, with the constant shortcuts; checks src, dst.
template <class T>
SpStatus mulc_sfs(const T* src, T val, T* dst, int64_t n, int32_t sf, int32_t zero_above) {
  const SpStatus st = check(n, src, dst);
  if (st != SP_OK) return st;
  // Clears without reading src, whatever sf is, since 0 scaled by any power of two is still 0.
  if (val == 0) return zero_n(dst, n, sizeof(T));
  // Only at sf 0 is each product the element itself, which already fits T; at any other sf the
  // values must go through scaling.
  if (val == 1 && sf == 0) return src == dst ? SP_OK : copy_n(src, dst, n, sizeof(T));
  return scaled_products(dst, n, sf, zero_above, [=](int64_t j) { return static_cast<int64_t>(src[j]) * val; });
}

// Saturating products without a scale factor.
template <class T>
SpStatus mul_sat(const T* a, const T* b, T* dst, int64_t n) {
  const SpStatus st = check(n, a, b, dst);
  if (st != SP_OK) return st;
  // Forms the product in int64 and then clamps it, so for i16 (-32768) * (-32768) = 1073741824 is
  // stored as 32767.
  for (int64_t j = 0; j < n; ++j) dst[j] = sp::sat<T>(static_cast<int64_t>(a[j]) * b[j]);
  return SP_OK;
}

// The exact complex product a * b as {re, im} in W.
template <class W, class A, class B>
inline std::pair<W, W> cmul_exact(const A& a, const B& b) {
  // Casting the first factor of each product to W makes the whole multiply and the subtraction or
  // addition happen in W, so nothing wraps before scaling.
  return {static_cast<W>(a.re) * b.re - static_cast<W>(a.im) * b.im,
          static_cast<W>(a.re) * b.im + static_cast<W>(a.im) * b.re};
}

// Complex 16-bit products: dst[k] = a[k] * b(k), with b a vector or a
// constant; dst may be a or the vector behind b.
template <class B>
SpStatus cmul16(const sp_ci16* a, B b, sp_ci16* dst, int64_t n, int32_t sf) {
  // Past the threshold both parts are cleared: n elements of 4 bytes, two int16 parts each.
  if (sf > kZeroCI16) return zero_n(dst, n, 4);
  store_sfs_pairs(scalars(dst), n, sf, [=](int64_t k) { return cmul_exact<int64_t>(a[k], b(k)); });
  return SP_OK;
}

// Complex 32-bit products in 128 bits.
template <class B>
SpStatus cmul32(const sp_ci32* a, B b, sp_ci32* dst, int64_t n, int32_t sf) {
  // Clears 2 * n scalars of 4 bytes, the re and im parts of each sp_ci32.
  if (sf > kZeroCI32) return zero_n(dst, 2 * n, 4);
  store_sfs_pairs(scalars(dst), n, sf, [=](int64_t k) { return cmul_exact<sp::i128>(a[k], b(k)); });
  return SP_OK;
}

// Vec and Const let one kernel take its second operand either as a vector or as a constant,
// through b(k).
template <class T>
struct Vec {
  const T* p;
  T operator()(int64_t k) const { return p[k]; }
};
template <class T>
struct Const {
  T v;
  T operator()(int64_t) const { return v; }
};

// Float products in the precision of F.
template <class F, class B>
SpStatus mul_f(const F* a, B b, F* dst, int64_t n) {
  // Does no checks of its own; every caller runs check first. Each product is rounded once in F.
  for (int64_t j = 0; j < n; ++j) dst[j] = a[j] * b(j);
  return SP_OK;
}

template <class C, class B>
SpStatus mul_cf(const C* a, B b, C* dst, int64_t n) {
  for (int64_t k = 0; k < n; ++k) {
    // x and y are copied before dst[k].re is written. When dst is a or the vector behind b,
    // computing im would otherwise read the new re.
    const C x = a[k];
    const C y = b(k);
    dst[k].re = x.re * y.re - x.im * y.im;
    dst[k].im = x.re * y.im + x.im * y.re;
  }
  return SP_OK;
}

// Real float constants: 1 or NaN keeps (or copies) the data, 0 clears it.
template <class F>
SpStatus mulc_f(const F* src, F val, F* dst, int32_t len) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  // Tested before the zero case, so a NaN constant copies the data and is never compared with 0.
  if (ueq(val, F(1))) return src == dst ? SP_OK : copy_n(src, dst, len, sizeof(F));
  // -0.0 also compares equal to 0 and takes this path. zero_n writes zero bytes, so every element
  // becomes +0 whatever src holds.
  if (val == F(0)) return zero_n(dst, len, sizeof(F));
  // Complex constants have no such shortcuts; they always go through mul_cf.
  return mul_f(src, Const<F>{val}, dst, len);
}

// Steps of the float-to-16-bit rounding: halves go away from zero; when the
// truncated value is odd the result is nudged by 2^-23 away from zero.
inline float round_halves_away(float x) {
  // Only moves x by a half toward the next integer away from zero, plus the nudge; trunc_sat16
  // does the final truncation. For example, 2.5 becomes 3.0 and then 3, 2.4 becomes 2.9 and then
  // 2, and -2.5 gives -3.
  const float t = std::trunc(x);
  const bool positive = x > 0.0f;
  float y = positive ? x + 0.5f : x - 0.5f;
  if (std::fmod(t, 2.0f) != 0.0f) y = positive ? y + 0x1p-23f : y - 0x1p-23f;
  return y;
}

// Truncate toward zero and saturate to 16 bits; NaN gives 0.
inline int16_t trunc_sat16(float x) {
  if (std::isnan(x)) return 0;
  if (x >= 32768.0f) return INT16_MAX;
  if (x <= -32769.0f) return INT16_MIN;
  // The earlier tests leave x in (-32769, 32768), so the int32 conversion is defined and truncates
  // into range. For example, -32768.7 gives -32768, and 40000.0 is caught above as 32767.
  return static_cast<int16_t>(static_cast<int32_t>(x));
}

}  // namespace

extern "C" {

// ---- Unsigned 8-bit ----

SpStatus sp_mulc_u8_ip_sfs(uint8_t val, uint8_t* srcdst, int32_t len, int32_t sf) {
  // The in-place form passes srcdst as both source and destination.
  return mulc_sfs<uint8_t>(srcdst, val, srcdst, len, sf, kZeroU8);
}
SpStatus sp_mulc_u8_sfs(const uint8_t* src, uint8_t val, uint8_t* dst, int32_t len, int32_t sf) {
  return mulc_sfs<uint8_t>(src, val, dst, len, sf, kZeroU8);
}
SpStatus sp_mul_u8_ip_sfs(const uint8_t* src, uint8_t* srcdst, int32_t len, int32_t sf) {
  return mul_vv_sfs(src, srcdst, srcdst, len, sf, kZeroU8);
}
SpStatus sp_mul_u8_sfs(const uint8_t* src1, const uint8_t* src2, uint8_t* dst, int32_t len, int32_t sf) {
  return mul_vv_sfs(src1, src2, dst, len, sf, kZeroU8);
}
SpStatus sp_mul_u8_i16(const uint8_t* src1, const uint8_t* src2, int16_t* dst, int32_t len) {
  const SpStatus st = check(len, src1, src2, dst);
  if (st != SP_OK) return st;
  // The product is formed in int32 and only its low 16 bits are kept, so 255 * 255 = 65025 is
  // stored as -511.
  for (int32_t j = 0; j < len; ++j) dst[j] = sp::wrap16(static_cast<int32_t>(src1[j]) * src2[j]);
  return SP_OK;
}

// ---- Signed 16-bit ----

SpStatus sp_mulc_i16_ip(int16_t val, int16_t* srcdst, int32_t len) {
  const SpStatus st = check(len, srcdst);
  // When val is 1 this returns the SP_OK from check, leaving the data as it is; a failed check
  // returns its error code.
  if (st != SP_OK || val == 1) return st;
  if (val == 0) return sp_zero_i16_v0(srcdst, len);
  // Saturates the int32 product, so 20000 * 2 = 40000 is stored as 32767.
  for (int32_t j = 0; j < len; ++j) srcdst[j] = sp::sat16(static_cast<int32_t>(srcdst[j]) * val);
  return SP_OK;
}
SpStatus sp_mulc_i16_ip_sfs(int16_t val, int16_t* srcdst, int32_t len, int32_t sf) {
  return mulc_sfs<int16_t>(srcdst, val, srcdst, len, sf, kZeroI16);
}
SpStatus sp_mulc_i16_sfs_v0(const int16_t* src, int16_t val, int16_t* dst, int32_t len, int32_t sf) {
  return mulc_sfs<int16_t>(src, val, dst, len, sf, kZeroI16);
}
SpStatus sp_mulc_ci16_ip_sfs(sp_ci16 val, sp_ci16* srcdst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, srcdst);
  if (st != SP_OK) return st;
  // cmul16 does no checks, so each complex wrapper runs check before calling it.
  return cmul16(srcdst, Const<sp_ci16>{val}, srcdst, len, sf);
}
SpStatus sp_mulc_ci16_sfs(const sp_ci16* src, sp_ci16 val, sp_ci16* dst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  return cmul16(src, Const<sp_ci16>{val}, dst, len, sf);
}
SpStatus sp_mul_i16_ip(const int16_t* src, int16_t* srcdst, int32_t len) { return mul_sat(src, srcdst, srcdst, len); }
SpStatus sp_mul_i16_ip_sfs(const int16_t* src, int16_t* srcdst, int32_t len, int32_t sf) {
  return mul_vv_sfs(src, srcdst, srcdst, len, sf, kZeroI16);
}
SpStatus sp_mul_ci16_ip_sfs(const sp_ci16* src, sp_ci16* srcdst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src, srcdst);
  if (st != SP_OK) return st;
  // In place: srcdst is both the vector behind b and the destination.
  return cmul16(src, Vec<sp_ci16>{srcdst}, srcdst, len, sf);
}
SpStatus sp_mul_i16(const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len) {
  return mul_sat(src1, src2, dst, len);
}
SpStatus sp_mul_i16_f32(const int16_t* src1, const int16_t* src2, float* dst, int32_t len) {
  const SpStatus st = check(len, src1, src2, dst);
  if (st != SP_OK) return st;
  // Both conversions to float are exact, but each product is rounded to the nearest float; 32767 *
  // 32767 needs 30 bits.
  for (int32_t j = 0; j < len; ++j) dst[j] = static_cast<float>(src1[j]) * static_cast<float>(src2[j]);
  return SP_OK;
}
SpStatus sp_mul_i16_i32_sfs(const int16_t* src1, const int16_t* src2, int32_t* dst, int32_t len, int32_t sf) {
  // At sf 0 even the largest product, 2^30, fits int32 without saturating.
  return mul_vv_sfs(src1, src2, dst, len, sf, kZeroI16);
}
SpStatus sp_mul_i16_sfs_v0(const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len, int32_t sf) {
  return mul_vv_sfs(src1, src2, dst, len, sf, kZeroI16);
}
SpStatus sp_mul_u16_i16_sfs(const uint16_t* src1, const int16_t* src2, int16_t* dst, int32_t len, int32_t sf) {
  // The largest magnitude here is 65535 * 32768, just under 2^31, so results stop at sf 31 rather
  // than 30.
  return mul_vv_sfs(src1, src2, dst, len, sf, kZeroU16I16);
}
SpStatus sp_mul_ci16_sfs(const sp_ci16* src1, const sp_ci16* src2, sp_ci16* dst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src1, src2, dst);
  if (st != SP_OK) return st;
  return cmul16(src1, Vec<sp_ci16>{src2}, dst, len, sf);
}

// ---- 32-bit ----

SpStatus sp_mulc_i32_ip_sfs_v0(int32_t val, int32_t* srcdst, int32_t len, int32_t sf) {
  return mulc_sfs<int32_t>(srcdst, val, srcdst, len, sf, kZeroI32);
}
SpStatus sp_mulc_i32_sfs(const int32_t* src, int32_t val, int32_t* dst, int32_t len, int32_t sf) {
  return mulc_sfs<int32_t>(src, val, dst, len, sf, kZeroI32);
}
SpStatus sp_mulc_ci32_ip_sfs(sp_ci32 val, sp_ci32* srcdst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, srcdst);
  if (st != SP_OK) return st;
  return cmul32(srcdst, Const<sp_ci32>{val}, srcdst, len, sf);
}
SpStatus sp_mulc_ci32_sfs(const sp_ci32* src, sp_ci32 val, sp_ci32* dst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  return cmul32(src, Const<sp_ci32>{val}, dst, len, sf);
}
SpStatus sp_mul_i32_ci32_ip_sfs(const int32_t* src, sp_ci32* srcdst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src, srcdst);
  if (st != SP_OK) return st;
  // Treats the complex array as 2 * len int32 scalars. Scalar j is multiplied by the real element
  // src[j >> 1], so scalars 4 and 5 (re and im of element 2) both use src[2].
  const int32_t* b = scalars(srcdst);
  return scaled_products(scalars(srcdst), 2 * static_cast<int64_t>(len), sf, kZeroI32,
                         [=](int64_t j) { return static_cast<int64_t>(src[j >> 1]) * b[j]; });
}
SpStatus sp_mul_i32_ci32_sfs(const int32_t* src1, const sp_ci32* src2, sp_ci32* dst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src1, src2, dst);
  if (st != SP_OK) return st;
  const int32_t* b = scalars(src2);
  return scaled_products(scalars(dst), 2 * static_cast<int64_t>(len), sf, kZeroI32,
                         [=](int64_t j) { return static_cast<int64_t>(src1[j >> 1]) * b[j]; });
}
SpStatus sp_mul_i32_ip_sfs(const int32_t* src, int32_t* srcdst, int32_t len, int32_t sf) {
  return mul_vv_sfs(src, srcdst, srcdst, len, sf, kZeroI32);
}
SpStatus sp_mul_i32_sfs(const int32_t* src1, const int32_t* src2, int32_t* dst, int32_t len, int32_t sf) {
  return mul_vv_sfs(src1, src2, dst, len, sf, kZeroI32);
}
SpStatus sp_mul_ci32_ip_sfs(const sp_ci32* src, sp_ci32* srcdst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src, srcdst);
  if (st != SP_OK) return st;
  return cmul32(src, Vec<sp_ci32>{srcdst}, srcdst, len, sf);
}
SpStatus sp_mul_ci32_sfs(const sp_ci32* src1, const sp_ci32* src2, sp_ci32* dst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src1, src2, dst);
  if (st != SP_OK) return st;
  return cmul32(src1, Vec<sp_ci32>{src2}, dst, len, sf);
}

// ---- Floats ----

SpStatus sp_mulc_f32_ip(float val, float* srcdst, int32_t len) { return mulc_f(srcdst, val, srcdst, len); }
SpStatus sp_mulc_f32(const float* src, float val, float* dst, int32_t len) { return mulc_f(src, val, dst, len); }
SpStatus sp_mulc_f64_ip(double val, double* srcdst, int32_t len) { return mulc_f(srcdst, val, srcdst, len); }
SpStatus sp_mulc_f64(const double* src, double val, double* dst, int32_t len) { return mulc_f(src, val, dst, len); }

// Defines six members for each float precision. Each one runs check on its pointers and len, then
// calls mul_f or mul_cf.
#define SP_MUL_F_MEMBERS(F, C, sfx)                                                           \
  SpStatus sp_mulc_c##sfx##_ip(C val, C* srcdst, int32_t len) {                               \
    const SpStatus st = check(len, srcdst);                                                   \
    return st != SP_OK ? st : mul_cf(srcdst, Const<C>{val}, srcdst, len);                     \
  }                                                                                           \
  SpStatus sp_mulc_c##sfx(const C* src, C val, C* dst, int32_t len) {                         \
    const SpStatus st = check(len, src, dst);                                                 \
    return st != SP_OK ? st : mul_cf(src, Const<C>{val}, dst, len);                           \
  }                                                                                           \
  SpStatus sp_mul_##sfx##_ip(const F* src, F* srcdst, int32_t len) {                          \
    const SpStatus st = check(len, src, srcdst);                                              \
    return st != SP_OK ? st : mul_f(src, Vec<F>{srcdst}, srcdst, len);                        \
  }                                                                                           \
  SpStatus sp_mul_##sfx(const F* src1, const F* src2, F* dst, int32_t len) {                  \
    const SpStatus st = check(len, src1, src2, dst);                                          \
    return st != SP_OK ? st : mul_f(src1, Vec<F>{src2}, dst, len);                            \
  }                                                                                           \
  SpStatus sp_mul_c##sfx##_ip(const C* src, C* srcdst, int32_t len) {                         \
    const SpStatus st = check(len, src, srcdst);                                              \
    return st != SP_OK ? st : mul_cf(src, Vec<C>{srcdst}, srcdst, len);                       \
  }                                                                                           \
  SpStatus sp_mul_c##sfx(const C* src1, const C* src2, C* dst, int32_t len) {                 \
    const SpStatus st = check(len, src1, src2, dst);                                          \
    return st != SP_OK ? st : mul_cf(src1, Vec<C>{src2}, dst, len);                           \
  }
SP_MUL_F_MEMBERS(float, sp_cf32, f32)
SP_MUL_F_MEMBERS(double, sp_cf64, f64)
#undef SP_MUL_F_MEMBERS

SpStatus sp_mulc_f32_i16(const float* src, float val, int16_t* dst, int32_t len) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  // The product is rounded once in single precision before the 16-bit rounding, so 2.5f * 1 gives
  // 3.
  for (int32_t j = 0; j < len; ++j) dst[j] = trunc_sat16(round_halves_away(src[j] * val));
  return SP_OK;
}

SpStatus sp_mulc_f32_i16_sfs(const float* src, float val, int16_t* dst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  // With val 1 and sf -140, 2^140 overflows float to infinity. A denormal src of 2^-130 would then
  // give infinity, which clamps to 32767, although the exact product is 1024.
  const float v = val * sp::pow2_neg_f(sf);
  // A multiplier that overflowed to infinity or vanished to 0 from a finite
  // nonzero val would saturate a tiny product or zero a large one (and turn
  // a zero into 0 x infinity): then each product is the float nearest the
  // exact one instead, from val 2^-sf in double.
  const bool exact = val != 0.0f && std::isfinite(val) && (v == 0.0f || std::isinf(v));
  const double e = sp::scaled_val_f64(val, sf);
  for (int32_t j = 0; j < len; ++j) {
    // On the exact path the product is formed in double and rounded once to float.
    float x = exact ? static_cast<float>(static_cast<double>(src[j]) * e) : src[j] * v;
    // Infinities become the bounds here. NaN fails both comparisons, passes through unchanged, and
    // trunc_sat16 turns it into 0.
    if (x < -32768.0f) x = -32768.0f;
    if (x > 32767.0f) x = 32767.0f;
    dst[j] = trunc_sat16(round_halves_away(x));
  }
  return SP_OK;
}

}  // extern "C"
