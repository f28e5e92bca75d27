// Square roots, processor variants 1 and 2 (one source; sp/v2/sqrt.cpp
// builds it again as variant 2).
//
// Integer roots (8-bit, 16-bit): eight lanes at a time in single precision,
// an estimate of the root within one half of the true value, then one exact
// integer correction, so every result is the baseline's exactly rounded
// value. The estimate is v * RSQRTPS(v); its documented relative error
// (1.5 x 2^-12) keeps it within one half for roots up to about 1365. Larger
// roots (sf -3 and below) take one Newton-Raphson step first, whose error
// is below 10^-6 of the root, so no result depends on a processor doing
// better than the documented bound. Nothing here reads or changes MXCSR:
// every float operation is exact or stays far inside the correction's
// margin in every rounding mode, and no value is subnormal.
//
// Float roots: SQRTPS / SQRTPD (correctly rounded, as the baseline's double
// root rounded to float is), with the baseline's zero and negative-input
// rules. Complex float roots: the baseline's formulas, two lanes at a time in
// double precision. Complex 16-bit and wide-integer roots run the baseline's
// algorithm.
#include "sp/v1/variant.h"

#include <emmintrin.h>

#include <cstdint>

#include "sp/core/sp_dispatch.h"
#include "sp/v1/add_frame.h"
#include "sp/v1/sqrt.h"
#include "sp/vector/sqrt.h"

namespace {

using frame::Arr;
using frame::check;
using frame::Cst;
using frame::kF32;
using frame::kF64;
using frame::Lanes;
using frame::run;
using frame::Shape;
using frame::V;

inline V zero() { return _mm_setzero_si128(); }

// Low 32 bits of a * b per 32-bit lane (SSE2 has no PMULLD).
inline V mullo32(V a, V b) {
  const V even = _mm_mul_epu32(a, b);
  const V odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
}

// ---- Integer roots of four non-negative 32-bit lanes -----------------------------
//
// kUp (sf <= 0, m = -sf): round(sqrt(x * 4^m)), no tie possible; y0 =
// trunc(estimate), limited to the cap, plus one where x * 4^m > y0^2 + y0.
// Where y0 is below the cap the true value lies near y0^2, so the 32-bit
// difference taken modulo 2^32 has the true sign.
// kDown (1 <= sf <= 8): sqrt(x) * 2^-sf, ties to even: y0 = trunc(estimate
// of sqrt(x * 4^-sf)), plus one where x + (y0 & 1) > ((2 y0 + 1) 2^(sf-1))^2.
enum RootKind { kUp, kDown };

template <RootKind K, bool kNewton, bool kWide>
struct Root4 {
  __m128 scale;  // kUp: 2^m; kDown: 4^-sf
  __m128 cap;    // kUp: the largest result
  V sh;          // kUp: 2m; kDown: sf - 1
  V apply(V x) const {
    const __m128 tiny = _mm_set1_ps(0x1p-119f);  // keeps 0 away from the estimate
    const V one = _mm_set1_epi32(1);
    __m128 v = _mm_cvtepi32_ps(x);
    if constexpr (K == kDown) v = _mm_mul_ps(v, scale);
    v = _mm_max_ps(v, tiny);
    const __m128 r = _mm_rsqrt_ps(v);
    __m128 z = _mm_mul_ps(v, r);
    if constexpr (kNewton) {
      z = _mm_mul_ps(_mm_mul_ps(z, _mm_set1_ps(0.5f)), _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(z, r)));
    }
    if constexpr (K == kDown) {
      const V y0 = _mm_cvttps_epi32(z);
      const V mid = _mm_sll_epi32(_mm_add_epi32(_mm_add_epi32(y0, y0), one), sh);
      const V t = _mm_madd_epi16(mid, mid);  // mid < 2^15
      return _mm_sub_epi32(y0, _mm_cmpgt_epi32(_mm_add_epi32(x, _mm_and_si128(y0, one)), t));
    } else {
      z = _mm_min_ps(_mm_mul_ps(z, scale), cap);
      const V y0 = _mm_cvttps_epi32(z);
      const V y1 = _mm_add_epi32(y0, one);
      // y0 (y0 + 1): PMADDWD while y0 < 2^15, else the full 32-bit product.
      const V p = kWide ? mullo32(y0, y1) : _mm_add_epi32(_mm_madd_epi16(y0, y0), y0);
      const V d = _mm_sub_epi32(_mm_sll_epi32(x, sh), p);
      return _mm_sub_epi32(y0, _mm_cmpgt_epi32(d, zero()));
    }
  }
};

// Element types of the integer roots: signed 16-bit (negatives give 0 and
// raise the flag), unsigned 16-bit and unsigned 8-bit.
enum Elem { kI16, kU16, kU8 };

template <Elem E>
struct ElemOf;
template <>
struct ElemOf<kI16> {
  static constexpr int kW = 2, kZeroAbove = 8, kSignBelow = -14, kCap = 32767;
};
template <>
struct ElemOf<kU16> {
  static constexpr int kW = 2, kZeroAbove = 8, kSignBelow = -15, kCap = 65535;
};
template <>
struct ElemOf<kU8> {
  static constexpr int kW = 1, kZeroAbove = 4, kSignBelow = -7, kCap = 255;
};

// Flag of the signed lanes: the OR of every loaded vector.
template <Elem E>
struct NegFlag {
  mutable V acc = zero();
  void see(V a) const {
    if constexpr (E == kI16) acc = _mm_or_si128(acc, a);
  }
  bool any() const { return (_mm_movemask_epi8(acc) & 0xAAAA) != 0; }
};

// Packs two vectors of 32-bit results (0..cap + 1) into 16-bit lanes,
// saturating at the cap.
template <Elem E>
inline V pack16(V lo, V hi) {
  if constexpr (E == kU16) {
    const V bias = _mm_set1_epi32(32768);
    return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(lo, bias), _mm_sub_epi32(hi, bias)), _mm_set1_epi16(-32768));
  } else {
    return _mm_packs_epi32(lo, hi);
  }
}

// The lane operation over one destination vector.
template <Elem E, class R>
struct RootOp : Lanes<ElemOf<E>::kW>, NegFlag<E> {
  R root;
  V eight(V x16) const {  // eight non-negative 16-bit lanes
    return pack16<E>(root.apply(_mm_unpacklo_epi16(x16, zero())), root.apply(_mm_unpackhi_epi16(x16, zero())));
  }
  V operator()(V a, V) const {
    this->see(a);
    if constexpr (E == kU8) {
      return _mm_packus_epi16(eight(_mm_unpacklo_epi8(a, zero())), eight(_mm_unpackhi_epi8(a, zero())));
    } else {
      return eight(E == kI16 ? _mm_max_epi16(a, zero()) : a);
    }
  }
};

// Past the zero threshold every result is 0; below the shift range every
// positive input saturates.
template <Elem E>
struct ZeroOp : Lanes<ElemOf<E>::kW>, NegFlag<E> {
  V operator()(V a, V) const {
    this->see(a);
    return zero();
  }
};
template <Elem E>
struct CapOp : Lanes<ElemOf<E>::kW>, NegFlag<E> {
  V operator()(V a, V) const {
    this->see(a);
    if constexpr (E == kU8) return _mm_xor_si128(_mm_cmpeq_epi8(a, zero()), _mm_set1_epi32(-1));
    if constexpr (E == kU16) return _mm_xor_si128(_mm_cmpeq_epi16(a, zero()), _mm_set1_epi32(-1));
    return _mm_and_si128(_mm_cmpgt_epi16(a, zero()), _mm_set1_epi16(32767));
  }
};

// Runs the root of the scale-factor case over len elements; returns whether
// a negative element was met.
template <Elem E, class T>
bool int_roots(const T* src, T* dst, int64_t len, int32_t sf) {
  using L = ElemOf<E>;
  constexpr int B = L::kW == 1 ? 16 : 8;
  using Sh = Shape<B, frame::Plain, true>;
  auto go = [&](const auto& op) {
    run<Sh>(op, Arr(src), Cst{zero()}, dst, len);
    return op.any();
  };
  if (sf > L::kZeroAbove) return go(ZeroOp<E>{});
  if (sf < L::kSignBelow) return go(CapOp<E>{});
  if (sf > 0) {
    const Root4<kDown, false, false> r{_mm_set1_ps(1.0f / static_cast<float>(1 << (2 * sf))), {}, _mm_cvtsi32_si128(sf - 1)};
    return go(RootOp<E, decltype(r)>{{}, {}, r});
  }
  const int32_t m = -sf;
  const __m128 scale = _mm_set1_ps(static_cast<float>(1 << m)), cap = _mm_set1_ps(static_cast<float>(L::kCap));
  const V sh = _mm_cvtsi32_si128(2 * m);
  constexpr bool kWide = E == kU16;
  // The estimate alone is close enough for roots up to 1365 (sf 0 to -2).
  if (m < 3) {
    const Root4<kUp, false, kWide> r{scale, cap, sh};
    return go(RootOp<E, decltype(r)>{{}, {}, r});
  }
  const Root4<kUp, true, kWide> r{scale, cap, sh};
  return go(RootOp<E, decltype(r)>{{}, {}, r});
}

// ---- Float roots -----------------------------------------------------------------
// x > 0: the correctly rounded root; a zero (a denormal under DAZ included,
// as the baseline's comparison sees it) stays as it is; anything else (a
// negative or NaN) becomes the negative-input marker and raises the flag.
// Lanes that are not positive take the root of +0, so no exception is raised
// beyond the baseline's.
template <class F>
struct FloatRoot : Lanes<sizeof(F), sizeof(F), sizeof(F), sizeof(F) == 4 ? kF32 : kF64> {
  mutable V bad = zero();
  V operator()(V a, V) const {
    if constexpr (sizeof(F) == 4) {
      const __m128 x = _mm_castsi128_ps(a), z = _mm_setzero_ps();
      const __m128 gt = _mm_cmpgt_ps(x, z), eq = _mm_cmpeq_ps(x, z);
      const __m128 r = _mm_sqrt_ps(_mm_and_ps(x, gt));
      const __m128 other = _mm_andnot_ps(_mm_or_ps(gt, eq), _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(0xFFC00000u))));
      bad = _mm_or_si128(bad, _mm_castps_si128(other));
      return _mm_castps_si128(_mm_or_ps(_mm_or_ps(_mm_and_ps(gt, r), _mm_and_ps(eq, x)), other));
    } else {
      const __m128d x = _mm_castsi128_pd(a), z = _mm_setzero_pd();
      const __m128d gt = _mm_cmpgt_pd(x, z), eq = _mm_cmpeq_pd(x, z);
      const __m128d r = _mm_sqrt_pd(_mm_and_pd(x, gt));
      const __m128d other = _mm_andnot_pd(_mm_or_pd(gt, eq), _mm_castsi128_pd(_mm_set1_epi64x(static_cast<int64_t>(0xFFF8000000000000ull))));
      bad = _mm_or_si128(bad, _mm_castpd_si128(other));
      return _mm_castpd_si128(_mm_or_pd(_mm_or_pd(_mm_and_pd(gt, r), _mm_and_pd(eq, x)), other));
    }
  }
  bool any() const { return _mm_movemask_epi8(_mm_cmpeq_epi8(bad, zero())) != 0xFFFF; }
};

template <class F>
bool float_roots(const F* src, F* dst, int64_t len) {
  const FloatRoot<F> op{};
  run<Shape<16 / sizeof(F) * 2>>(op, Arr(src), Cst{zero()}, dst, len);
  return op.any();
}

// ---- Complex float roots -----------------------------------------------------------
// The baseline's principal root, two lanes at a time in double precision with
// the same operations: a = x/2, b = y/2, h = sqrt(a a + b b); a > 0: re =
// sqrt(a + h), im = b / re; a < 0: im = +-sqrt(h - a) (the sign of b), re =
// b / im; otherwise (zero or NaN) re = sqrt(|b|), im = re with the sign of b.
// Every lane computes all three forms and keeps its own, so each result
// comes from the same IEEE operations as the baseline's.
struct CRoot {
  __m128d re, im;
};
inline CRoot croot(__m128d x, __m128d y) {
  const __m128d half = _mm_set1_pd(0.5), z = _mm_setzero_pd();
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d a = _mm_mul_pd(x, half), b = _mm_mul_pd(y, half);
  const __m128d h = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(a, a), _mm_mul_pd(b, b)));
  const __m128d gt = _mm_cmpgt_pd(a, z), lt = _mm_cmplt_pd(a, z), bneg = _mm_and_pd(_mm_cmplt_pd(b, z), sign);
  const __m128d re_p = _mm_sqrt_pd(_mm_add_pd(a, h));
  const __m128d im_p = _mm_div_pd(b, re_p);
  const __m128d im_n = _mm_xor_pd(_mm_sqrt_pd(_mm_sub_pd(h, a)), bneg);
  const __m128d re_n = _mm_div_pd(b, im_n);
  const __m128d re_z = _mm_sqrt_pd(_mm_xor_pd(b, bneg));
  const __m128d im_z = _mm_xor_pd(re_z, bneg);
  const __m128d other = _mm_andnot_pd(_mm_or_pd(gt, lt), _mm_castsi128_pd(_mm_set1_epi32(-1)));
  auto pick = [&](__m128d p, __m128d n, __m128d o) {
    return _mm_or_pd(_mm_or_pd(_mm_and_pd(gt, p), _mm_and_pd(lt, n)), _mm_and_pd(other, o));
  };
  return {pick(re_p, re_n, re_z), pick(im_p, im_n, im_z)};
}

// Two complex floats per vector: widened, rooted, rounded back.
struct CRootF32 : Lanes<8, 8, 8, kF32> {
  V operator()(V a, V) const {
    const __m128 v = _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(a), 0xD8);  // x0 x1 y0 y1
    const CRoot r = croot(_mm_cvtps_pd(v), _mm_cvtps_pd(_mm_movehl_ps(v, v)));
    const __m128 re = _mm_cvtpd_ps(r.re), im = _mm_cvtpd_ps(r.im);
    return _mm_castps_si128(_mm_unpacklo_ps(re, im));
  }
};
// One complex double per vector.
struct CRootF64 : Lanes<16, 16, 16, kF64> {
  V operator()(V a, V) const {
    const __m128d v = _mm_castsi128_pd(a);
    const CRoot r = croot(_mm_unpacklo_pd(v, v), _mm_unpackhi_pd(v, v));
    return _mm_castpd_si128(_mm_unpacklo_pd(r.re, r.im));
  }
};

template <class Op, class C>
void complex_roots(const C* src, C* dst, int64_t len) {
  run<Shape<32 / sizeof(C)>>(Op{}, Arr(src), Cst{zero()}, dst, len);
}

// Checks the arrays, runs roots() and reports the negative inputs it met.
template <class S, class D, class Roots>
SpStatus entry(const S* src, D* dst, int32_t len, Roots roots) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  return roots() ? SP_WARN_SQRT_NEGATIVE : SP_OK;
}

}  // namespace

extern "C" {

// ---- Kernels ----

// 16-bit signed roots: nonzero when a negative element was met.
int32_t SPV(sp_sqrt_i16_ip_sfs_k2)(const int16_t* src, int16_t* dst, int32_t len, int32_t sf) {
  return int_roots<kI16>(src, dst, len, sf) ? 1 : 0;
}
int32_t SPV(sp_sqrt_i16_ip_sfs_k1)(int16_t* srcdst, int32_t len, int32_t sf) {
  return SPV(sp_sqrt_i16_ip_sfs_k2)(srcdst, srcdst, len, sf);
}
void SPV(sp_sqrt_kernel_u16)(const uint16_t* src, uint16_t* dst, int32_t len, int32_t sf) {
  int_roots<kU16>(src, dst, len, sf);
}
void SPV(sp_sqrt_kernel_u8)(const uint8_t* src, uint8_t* dst, int32_t len, int32_t sf) {
  int_roots<kU8>(src, dst, len, sf);
}
int32_t SPV(sp_sqrt_f32_ip_k2)(const float* src, float* dst, int32_t len) { return float_roots(src, dst, len); }
int32_t SPV(sp_sqrt_f64_ip_k1)(const double* src, double* dst, int32_t len) { return float_roots(src, dst, len); }

// ---- Entries ----
// In-place entries pass their array as both source and destination; the
// check then tests it once, as the baseline does.

SpStatus SPV(sp_sqrt_i16_ip_sfs)(int16_t* srcdst, int32_t len, int32_t sf) {
  return entry(srcdst, srcdst, len, [=] { return SPV(sp_sqrt_i16_ip_sfs_k1)(srcdst, len, sf) != 0; });
}
SpStatus SPV(sp_sqrt_i16_sfs)(const int16_t* src, int16_t* dst, int32_t len, int32_t sf) {
  return entry(src, dst, len, [=] { return SPV(sp_sqrt_i16_ip_sfs_k2)(src, dst, len, sf) != 0; });
}
SpStatus SPV(sp_sqrt_u16_ip_sfs)(uint16_t* srcdst, int32_t len, int32_t sf) {
  return SPV(sp_sqrt_u16_sfs)(srcdst, srcdst, len, sf);
}
SpStatus SPV(sp_sqrt_u16_sfs)(const uint16_t* src, uint16_t* dst, int32_t len, int32_t sf) {
  return entry(src, dst, len, [=] { return SPV(sp_sqrt_kernel_u16)(src, dst, len, sf), false; });
}
SpStatus SPV(sp_sqrt_u8_ip_sfs)(uint8_t* srcdst, int32_t len, int32_t sf) {
  return SPV(sp_sqrt_u8_sfs)(srcdst, srcdst, len, sf);
}
SpStatus SPV(sp_sqrt_u8_sfs)(const uint8_t* src, uint8_t* dst, int32_t len, int32_t sf) {
  return entry(src, dst, len, [=] { return SPV(sp_sqrt_kernel_u8)(src, dst, len, sf), false; });
}
SpStatus SPV(sp_sqrt_f32_ip)(float* srcdst, int32_t len) { return SPV(sp_sqrt_f32)(srcdst, srcdst, len); }
SpStatus SPV(sp_sqrt_f32)(const float* src, float* dst, int32_t len) {
  return entry(src, dst, len, [=] { return SPV(sp_sqrt_f32_ip_k2)(src, dst, len) != 0; });
}
SpStatus SPV(sp_sqrt_f64_ip)(double* srcdst, int32_t len) { return SPV(sp_sqrt_f64)(srcdst, srcdst, len); }
SpStatus SPV(sp_sqrt_f64)(const double* src, double* dst, int32_t len) {
  return entry(src, dst, len, [=] { return SPV(sp_sqrt_f64_ip_k1)(src, dst, len) != 0; });
}
SpStatus SPV(sp_sqrt_cf32_ip)(sp_cf32* srcdst, int32_t len) { return SPV(sp_sqrt_cf32)(srcdst, srcdst, len); }
SpStatus SPV(sp_sqrt_cf32)(const sp_cf32* src, sp_cf32* dst, int32_t len) {
  return entry(src, dst, len, [=] { return complex_roots<CRootF32>(src, dst, len), false; });
}
SpStatus SPV(sp_sqrt_cf64_ip)(sp_cf64* srcdst, int32_t len) { return SPV(sp_sqrt_cf64)(srcdst, srcdst, len); }
SpStatus SPV(sp_sqrt_cf64)(const sp_cf64* src, sp_cf64* dst, int32_t len) {
  return entry(src, dst, len, [=] { return complex_roots<CRootF64>(src, dst, len), false; });
}

// The complex 16-bit and wide-integer members run the baseline's algorithm
// (the baseline's own functions, so the two cannot drift apart).
SpStatus SPV(sp_sqrt_ci16_ip_sfs)(sp_ci16* srcdst, int32_t len, int32_t sf) {
  return sp_sqrt_ci16_ip_sfs(srcdst, len, sf);
}
SpStatus SPV(sp_sqrt_ci16_sfs)(const sp_ci16* src, sp_ci16* dst, int32_t len, int32_t sf) {
  return sp_sqrt_ci16_sfs(src, dst, len, sf);
}
SpStatus SPV(sp_sqrt_i64_ip_sfs)(int64_t* srcdst, int32_t len, int32_t sf) { return sp_sqrt_i64_ip_sfs(srcdst, len, sf); }
SpStatus SPV(sp_sqrt_i64_sfs)(const int64_t* src, int64_t* dst, int32_t len, int32_t sf) {
  return sp_sqrt_i64_sfs(src, dst, len, sf);
}
SpStatus SPV(sp_sqrt_i32_i16_sfs)(const int32_t* src, int16_t* dst, int32_t len, int32_t sf) {
  return sp_sqrt_i32_i16_sfs(src, dst, len, sf);
}
SpStatus SPV(sp_sqrt_i64_i16_sfs)(const int64_t* src, int16_t* dst, int32_t len, int32_t sf) {
  return sp_sqrt_i64_i16_sfs(src, dst, len, sf);
}

}  // extern "C"
