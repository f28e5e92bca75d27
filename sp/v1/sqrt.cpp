// Square roots, processor variants 1 and 2 (one source; sp/v2/sqrt.cpp
// builds it again as variant 2).
//
// Integer roots (8-bit, 16-bit): 8-bit roots at sf 0 to -4 by lookup in the
// variant's own tables; the others eight lanes at a time in single precision,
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
// Wide integers into 16-bit roots: eight elements per step through the same
// estimate with one Newton step and one exact correction, made on the full
// source value (64-bit lanes where the squares pass 32 bits). 64-bit roots:
// one element at a time, a double-precision estimate made exact by integer
// steps.
//
// Float roots: SQRTPS / SQRTPD (correctly rounded, as the baseline's double
// root rounded to float is), with the baseline's zero and negative-input
// rules. Complex float roots: the baseline's formulas, two elements at a time
// in double precision. Complex 16-bit roots: sf 0 in single precision with
// exact integer corrections, sf 1 to 8 in double precision (both under
// round-to-nearest, where the baseline's results do not depend on the
// rounding), negative sf in double precision with the baseline's own
// operations under the caller's rounding. Every member gives the baseline's
// results bit for bit in every processor state.
#include "sp/v1/variant.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "sp/core/sp_dispatch.h"
#include "sp/core/sp_exact.h"
#include "sp/v1/add_frame.h"
#include "sp/v1/copy.h"
#include "sp/v1/sqrt.h"
#include "sp/v1/stream.h"
#include "sp/vector/sqrt_u8_table.h"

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

// mask ? a : b, per bit.
inline V select(V mask, V a, V b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }

// 2 f sqrt(v) from the reciprocal-root estimate and one Newton-Raphson step
// (f = 0.5 gives the root): relative error below 10^-6 where the estimate
// alone may be off by 1.5 x 2^-12.
inline __m128 refined_root(__m128 v, __m128 f) {
  const __m128 r = _mm_rsqrt_ps(v);
  const __m128 y = _mm_mul_ps(v, r);
  return _mm_mul_ps(_mm_mul_ps(y, f), _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(y, r)));
}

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
    __m128 z = kNewton ? refined_root(v, _mm_set1_ps(0.5f)) : _mm_mul_ps(v, _mm_rsqrt_ps(v));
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

// Eight non-negative 16-bit lanes through the root r.
template <Elem E, class R>
inline V eight(V x16, const R& r) {
  return pack16<E>(r.apply(_mm_unpacklo_epi16(x16, zero())), r.apply(_mm_unpackhi_epi16(x16, zero())));
}

// The lane operation of the unsigned roots over one destination vector.
template <Elem E, class R>
struct RootOp : Lanes<ElemOf<E>::kW>, NegFlag<E> {
  R root;
  V operator()(V a, V) const {
    if constexpr (E == kU8) {
      const V lo = eight<E>(_mm_unpacklo_epi8(a, zero()), root), hi = eight<E>(_mm_unpackhi_epi8(a, zero()), root);
      return _mm_packus_epi16(lo, hi);
    } else {
      return eight<E>(a, root);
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

// Runs op over len elements; returns whether a negative element was met.
template <Elem E, class T, class Op>
bool run_roots(const Op& op, const T* src, T* dst, int64_t len) {
  constexpr int B = ElemOf<E>::kW == 1 ? 16 : 8;
  run<Shape<B, frame::Plain, true>>(op, Arr(src), Cst{zero()}, dst, len);
  return op.any();
}

// The scale factors past the root range (zeros above, saturation below);
// false when sf lies inside it.
template <Elem E, class T>
bool beyond_range(const T* src, T* dst, int64_t len, int32_t sf, bool& neg) {
  if (sf > ElemOf<E>::kZeroAbove) return neg = run_roots<E>(ZeroOp<E>{}, src, dst, len), true;
  if (sf < ElemOf<E>::kSignBelow) return neg = run_roots<E>(CapOp<E>{}, src, dst, len), true;
  return false;
}

// The unsigned roots of the scale-factor case over len elements.
template <Elem E, class T>
void unsigned_roots(const T* src, T* dst, int64_t len, int32_t sf) {
  using L = ElemOf<E>;
  bool neg;
  if (beyond_range<E>(src, dst, len, sf, neg)) return;
  auto go = [&](const auto& r) { run_roots<E>(RootOp<E, std::decay_t<decltype(r)>>{{}, {}, r}, src, dst, len); };
  if (sf > 0) {
    const __m128 scale = _mm_set1_ps(1.0f / static_cast<float>(1 << (2 * sf)));
    return go(Root4<kDown, false, false>{scale, {}, _mm_cvtsi32_si128(sf - 1)});
  }
  const int32_t m = -sf;
  const __m128 scale = _mm_set1_ps(static_cast<float>(1 << m)), cap = _mm_set1_ps(static_cast<float>(L::kCap));
  const V sh = _mm_cvtsi32_si128(2 * m);
  constexpr bool kWide = E == kU16;
  // The estimate alone is close enough for roots up to 1365 (sf 0 to -2).
  if (m < 3) return go(Root4<kUp, false, kWide>{scale, cap, sh});
  go(Root4<kUp, true, kWide>{scale, cap, sh});
}

// ---- Signed 16-bit roots -------------------------------------------------------------

inline bool neg16(V seen) { return (_mm_movemask_epi8(seen) & 0xAAAA) != 0; }

inline __m128 i16_cap() { return _mm_set1_ps(static_cast<float>(ElemOf<kI16>::kCap)); }

// A lane kernel's eight results: negative lanes give 0.
template <class R>
inline V i16_lanes(V x, const R& r) {
  return eight<kI16>(_mm_max_epi16(x, zero()), r);
}

// Calls f(lane) with the lane kernel of sf (-14..8) and its constants.
template <class F>
inline int32_t with_i16_lane(int32_t sf, F f) {
  if (sf == 0) return f([](V x) { return SPV(sp_sqrt_i16_ip_sfs_k3)(x); });
  if (sf == 1) return f([](V x) { return SPV(sp_sqrt_i16_ip_sfs_k4)(x); });
  if (sf > 1) {
    const __m128 scale = _mm_set1_ps(1.0f / static_cast<float>(1 << (2 * sf)));
    const V sh = _mm_cvtsi32_si128(sf - 1);
    return f([=](V x) { return SPV(sp_sqrt_i16_ip_sfs_k5)(x, scale, sh); });
  }
  const __m128 scale = _mm_set1_ps(static_cast<float>(1 << -sf));
  const V sh = _mm_cvtsi32_si128(-2 * sf);
  // The estimate alone is close enough for roots up to 1365 (sf -1, -2);
  // from sf -3 on the refined one serves.
  if (sf > -3) return f([=](V x) { return SPV(sp_sqrt_i16_ip_sfs_k6)(x, scale, sh); });
  return f([=](V x) { return SPV(sp_sqrt_i16_ip_sfs_k7)(x, scale, sh); });
}

// n (1 to 7) elements through one lane-kernel call on a local copy (the
// other lanes 0: no lane's result depends on another).
template <class L>
inline int32_t i16_partial(L lane, const int16_t* src, int16_t* dst, int64_t n) {
  alignas(16) int16_t b[8] = {};
  std::memcpy(b, src, static_cast<size_t>(n) * sizeof *b);
  const V x = _mm_load_si128(reinterpret_cast<const V*>(b));
  _mm_store_si128(reinterpret_cast<V*>(b), lane(x));
  std::memcpy(dst, b, static_cast<size_t>(n) * sizeof *b);
  return neg16(x) ? 1 : 0;
}

// n steps of eight elements; returns the OR of the loaded vectors.
template <bool LA, int SA, class L>
inline V i16_steps(L lane, const int16_t* s, int16_t* d, int64_t n) {
  V seen = zero();
  for (; n > 0; --n, s += 8, d += 8) {
    const V x = ld<LA>(s);
    seen = _mm_or_si128(seen, x);
    st<SA>(d, lane(x));
  }
  return seen;
}

// Head up to the destination's 16-byte boundary and tail through the
// partial step, eight elements per step between them.
template <class L>
inline int32_t i16_driver(L lane, const int16_t* src, int16_t* dst, int64_t len, int32_t sf) {
  int32_t neg = 0;
  int64_t i = 0;
  const uintptr_t a = reinterpret_cast<uintptr_t>(dst) & 15u;
  if (a != 0 && a % 2 == 0) {
    i = std::min<int64_t>(len, static_cast<int64_t>(16 - a) / 2);
    neg = SPV(sp_sqrt_i16_ip_sfs_k8)(src, dst, static_cast<int32_t>(i), sf);
  }
  const int64_t n = (len - i) / 8;
  V seen;
  if (a % 2 != 0) {
    seen = i16_steps<false, kStoreU>(lane, src + i, dst + i, n);
  } else if (aligned16(src + i)) {
    seen = i16_steps<true, kStoreA>(lane, src + i, dst + i, n);
  } else {
    seen = i16_steps<false, kStoreA>(lane, src + i, dst + i, n);
  }
  i += 8 * n;
  if (i < len) neg |= SPV(sp_sqrt_i16_ip_sfs_k8)(src + i, dst + i, static_cast<int32_t>(len - i), sf);
  return neg | (neg16(seen) ? 1 : 0);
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

inline __m128d abs_pd(__m128d x) { return _mm_andnot_pd(_mm_set1_pd(-0.0), x); }

// ---- Complex float roots -----------------------------------------------------------
// The baseline's principal root, two elements at a time in double precision
// with the same operations per element: a = x/2, b = y/2, h = sqrt(a a + b b);
// a > 0: re = sqrt(a + h), im = b / re; a < 0: im = +-sqrt(h - a) (the sign
// of b), re = b / im; otherwise (zero or NaN) re = sqrt(+-b) (b made
// non-negative when it is below 0), im = re with the sign of b. h - a for a
// < 0 is a + h to the bit, so each lane takes one root of its own input and
// one quotient of its own divisor.
struct CRoot {
  __m128d re, im;
};
inline CRoot croot(__m128d x, __m128d y) {
  const __m128d half = _mm_set1_pd(0.5), z = _mm_setzero_pd();
  const __m128d a = _mm_mul_pd(x, half), b = _mm_mul_pd(y, half);
  const __m128d h = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(a, a), _mm_mul_pd(b, b)));
  const __m128d gt = _mm_cmpgt_pd(a, z), lt = _mm_cmplt_pd(a, z), either = _mm_or_pd(gt, lt);
  const __m128d bneg = _mm_and_pd(_mm_cmplt_pd(b, z), _mm_set1_pd(-0.0));
  auto pick = [](__m128d m, __m128d yes, __m128d no) { return _mm_or_pd(_mm_and_pd(m, yes), _mm_andnot_pd(m, no)); };
  const __m128d r = _mm_sqrt_pd(pick(either, _mm_add_pd(abs_pd(a), h), _mm_xor_pd(b, bneg)));
  const __m128d t = _mm_xor_pd(r, bneg);  // a < 0: the imaginary part
  // Divisor r (a > 0) or t (a < 0); 1 where no quotient is taken.
  const __m128d q = _mm_div_pd(b, pick(either, pick(lt, t, r), _mm_set1_pd(1.0)));
  return {pick(lt, q, r), pick(gt, q, t)};
}

// Four complex floats per step: widened, rooted, rounded back.
struct CRootsF32 {
  static constexpr int N = 4;
  static constexpr bool kHeadOnSrc = false;
  template <bool LA, int SA>
  void step(sp_cf32* d, const sp_cf32* s) const {
    const float* f = reinterpret_cast<const float*>(s);
    const SpSqrtCf32Parts w = SPV(sp_sqrt_cf32_ip_k2)(ldps<LA>(f), ldps<LA>(f + 4));
    float* o = reinterpret_cast<float*>(d);
    stps<SA>(o, _mm_unpacklo_ps(w.re, w.im));
    stps<SA>(o + 4, _mm_unpackhi_ps(w.re, w.im));
  }
};
// Four complex doubles per step.
struct CRootsF64 {
  static constexpr int N = 4;
  static constexpr bool kHeadOnSrc = false;
  template <bool LA, int SA>
  void step(sp_cf64* d, const sp_cf64* s) const {
    const double* f = reinterpret_cast<const double*>(s);
    double* o = reinterpret_cast<double*>(d);
    for (int k = 0; k < 4; k += 2) {
      const __m128d e0 = ldpd<LA>(f + 2 * k), e1 = ldpd<LA>(f + 2 * k + 2);
      const CRoot r = croot(_mm_unpacklo_pd(e0, e1), _mm_unpackhi_pd(e0, e1));
      stpd<SA>(o + 2 * k, _mm_unpacklo_pd(r.re, r.im));
      stpd<SA>(o + 2 * k + 2, _mm_unpackhi_pd(r.re, r.im));
    }
  }
};


// ---- Wide integers into 16-bit roots -----------------------------------------------
// Eight elements per step: a single-precision estimate with one Newton step
// (within 10^-6 of the root, so within one half of it), truncated to y0, then
// one exact integer correction on the unrounded source.

constexpr int32_t kBelowTop = 1073676288;  // 32767^2 - 1: every larger square rounds to 32767 or more

inline V nonneg32(V x) { return _mm_andnot_si128(_mm_srai_epi32(x, 31), x); }
inline V nonneg64(V x) { return _mm_andnot_si128(_mm_shuffle_epi32(_mm_srai_epi32(x, 31), 0xF5), x); }

// The low and the high halves of four 64-bit lanes (two vectors), as 32-bit lanes.
inline V low_halves(V a, V b) {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}
inline V high_halves(V a, V b) {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}

// sf -14 to 0 (m = -sf), four int32 lanes: round(sqrt(x 4^m)), or 32768 for
// any root from 32767.5 up (the packing saturates it). An x above
// (2^31 - 1) >> 2m has such a root and stands in as 32767^2 - 1.
struct UpLanes {
  V sh;     // 2m
  V bound;  // (2^31 - 1) >> 2m
  V operator()(V x) const {
    x = nonneg32(x);
    const V big = _mm_cmpgt_epi32(x, bound);
    const V X = select(big, _mm_set1_epi32(kBelowTop), _mm_sll_epi32(x, sh));
    const __m128 v = _mm_max_ps(_mm_cvtepi32_ps(X), _mm_set1_ps(0.5f));
    const __m128 y = _mm_min_ps(refined_root(v, _mm_set1_ps(0.5f)), _mm_set1_ps(32767.0f));
    const V y0 = _mm_cvttps_epi32(y);
    // Up one where X > y0^2 + y0, that is where the root passes y0 + 1/2.
    return _mm_sub_epi32(y0, _mm_cmpgt_epi32(_mm_sub_epi32(X, y0), _mm_madd_epi16(y0, y0)));
  }
};

// Four int64 lanes (two vectors) limited to [0, 32767^2 - 1] in 32-bit
// lanes: at sf <= 0 every larger x has a root of 32767 or more.
struct ClampedUpLanes {
  UpLanes up;
  V operator()(V a, V b) const {
    const V lo = low_halves(a, b), hi = high_halves(a, b);
    const V bias = _mm_set1_epi32(INT32_MIN);
    const V small = _mm_andnot_si128(_mm_cmpgt_epi32(_mm_xor_si128(lo, bias), _mm_set1_epi32(kBelowTop ^ INT32_MIN)),
                                     _mm_cmpeq_epi32(hi, zero()));
    return up(_mm_andnot_si128(_mm_srai_epi32(hi, 31), select(small, lo, _mm_set1_epi32(kBelowTop))));
  }
};

// All ones in the lanes where the 64-bit value (two vectors of two) is negative.
inline V negative64(V a, V b) { return _mm_srai_epi32(high_halves(a, b), 31); }

// sf 1 to 16, four int32 lanes: sqrt(x) 2^-sf, ties to even. The estimate
// takes the factor 2^(-sf-1) in its Newton step, so it approximates the
// scaled root directly; y0 goes up one where x + (y0 & 1) > ((2 y0 + 1)
// 2^(sf-1))^2, compared in 64-bit lanes (the square passes 2^32).
struct DownLanes {
  __m128 f;  // 2^(-sf-1)
  V sh;      // sf - 1
  V operator()(V x) const {
    x = nonneg32(x);
    const V one = _mm_set1_epi32(1);
    const V y0 = _mm_cvttps_epi32(refined_root(_mm_max_ps(_mm_cvtepi32_ps(x), f), f));
    const V t = _mm_add_epi32(x, _mm_and_si128(y0, one));  // up to 2^31, unsigned
    const V mid = _mm_add_epi32(_mm_add_epi32(y0, y0), one);
    auto diff = [&](V tt, V mm) {  // mid^2 - t, 64-bit lanes
      const V m = _mm_sll_epi64(mm, sh);
      return _mm_sub_epi64(_mm_mul_epu32(m, m), tt);
    };
    const V lo = diff(_mm_unpacklo_epi32(t, zero()), _mm_unpacklo_epi32(mid, zero()));
    const V hi = diff(_mm_unpackhi_epi32(t, zero()), _mm_unpackhi_epi32(mid, zero()));
    return _mm_sub_epi32(y0, negative64(lo, hi));
  }
};

// sf 1 to 32, four int64 lanes (two vectors): the estimate from C = x >> 2sf
// (or 2^31 - 1 where that does not fit), whose root lies within one of
// floor(sqrt(x) 2^-sf); then y0 goes up one where x + (y0 & 1) > (y0^2 + y0)
// 4^sf + 4^(sf-1), the square of (2 y0 + 1) 2^(sf-1), tested on the full
// 64-bit x. Shifts by 64 give 0.
struct Down64Lanes {
  V sh;       // 2 sf
  V quarter;  // 4^(sf-1), both 64-bit lanes
  V operator()(V a, V b) const {
    a = nonneg64(a), b = nonneg64(b);
    const V ca = _mm_srl_epi64(a, sh), cb = _mm_srl_epi64(b, sh);
    const V lo = low_halves(ca, cb);
    const V fits = _mm_and_si128(_mm_cmpeq_epi32(high_halves(ca, cb), zero()), _mm_cmpgt_epi32(lo, _mm_set1_epi32(-1)));
    const __m128 v = _mm_max_ps(_mm_cvtepi32_ps(select(fits, lo, _mm_set1_epi32(INT32_MAX))), _mm_set1_ps(0.5f));
    const __m128 y = _mm_min_ps(refined_root(v, _mm_set1_ps(0.5f)), _mm_set1_ps(32767.0f));
    const V y0 = _mm_cvttps_epi32(y), y1 = _mm_add_epi32(y0, _mm_set1_epi32(1));
    const V odd = _mm_set1_epi64x(1);
    // 4^(sf-1) - (y0 & 1) - (x - ((y0^2 + y0) << 2sf)): negative where y0 goes up.
    auto test = [&](V x, V y, V yp1) {
      const V p = _mm_sll_epi64(_mm_mul_epu32(y, yp1), sh);
      return _mm_sub_epi64(_mm_sub_epi64(quarter, _mm_and_si128(y, odd)), _mm_sub_epi64(x, p));
    };
    const V ta = test(a, _mm_unpacklo_epi32(y0, zero()), _mm_unpacklo_epi32(y1, zero()));
    const V tb = test(b, _mm_unpackhi_epi32(y0, zero()), _mm_unpackhi_epi32(y1, zero()));
    return _mm_sub_epi32(y0, negative64(ta, tb));
  }
};

// Eight int32 or int64 sources into eight 16-bit roots through a lane
// kernel, with the OR of every loaded vector for the negative-input flag.
template <class S, class L>
struct WideRoots {
  static constexpr int N = 8;
  static constexpr bool kHeadOnSrc = false;
  L lanes;
  mutable V seen = zero();
  template <bool LA, int SA>
  void step(int16_t* d, const S* s) const {
    if constexpr (sizeof(S) == 4) {
      const V a = ld<LA>(s), b = ld<LA>(s + 4);
      seen = _mm_or_si128(seen, _mm_or_si128(a, b));
      st<SA>(d, lanes(a, b));
    } else {
      const V a = ld<LA>(s), b = ld<LA>(s + 2), c = ld<LA>(s + 4), e = ld<LA>(s + 6);
      seen = _mm_or_si128(seen, _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, e)));
      st<SA>(d, lanes(a, b, c, e));
    }
  }
  bool negative() const {
    return (sizeof(S) == 4 ? _mm_movemask_ps(_mm_castsi128_ps(seen)) : _mm_movemask_pd(_mm_castsi128_pd(seen))) != 0;
  }
};

// Eight int32 sources (two vectors) or eight int64 (four) through the four-
// lane operation, packed with signed saturation.
template <class L>
inline V pack_lanes(const L& l, V a, V b) {
  return _mm_packs_epi32(l(a), l(b));
}
template <class L>
inline V pack_lanes(const L& l, V a, V b, V c, V d) {
  return _mm_packs_epi32(l(a, b), l(c, d));
}

// The constants of sf -14..0 (m = -sf).
inline UpLanes up_lanes(int32_t sf) { return {_mm_cvtsi32_si128(-2 * sf), _mm_set1_epi32(INT32_MAX >> (-2 * sf))}; }

// -14 <= sf <= 16 (int32) or 32 (int64), through the lane kernel of sf;
// returns whether a negative element was met.
template <class S>
bool wide_roots(const S* src, int16_t* dst, int64_t len, int32_t sf) {
  auto go = [&](auto lanes) {
    const WideRoots<S, decltype(lanes)> k{lanes};
    stream(k, dst, len, src);
    return k.negative();
  };
  if constexpr (sizeof(S) == 4) {
    if (sf == 0) return go([](V a, V b) { return SPV(sp_sqrt_i32_i16_sfs_k2)(a, b); });
    if (sf > 0) {
      // 2^(-sf-1) from its exponent field.
      const __m128 f = _mm_castsi128_ps(_mm_set1_epi32((126 - sf) << 23));
      const V sh = _mm_cvtsi32_si128(sf - 1);
      return go([=](V a, V b) { return SPV(sp_sqrt_i32_i16_sfs_k3)(a, b, f, sh); });
    }
    const UpLanes u = up_lanes(sf);
    return go([=](V a, V b) { return SPV(sp_sqrt_i32_i16_sfs_k4)(a, b, u.sh, u.bound); });
  } else {
    if (sf == 0) return go([](V a, V b, V c, V d) { return SPV(sp_sqrt_i64_i16_sfs_k2)(a, b, c, d); });
    if (sf > 0) {
      const V sh = _mm_cvtsi32_si128(2 * sf), quarter = _mm_set1_epi64x(int64_t{1} << (2 * sf - 2));
      return go([=](V a, V b, V c, V d) { return SPV(sp_sqrt_i64_i16_sfs_k3)(a, b, c, d, sh, quarter); });
    }
    const UpLanes u = up_lanes(sf);
    if (sf >= -8) return go([=](V a, V b, V c, V d) { return SPV(sp_sqrt_i64_i16_sfs_k4)(a, b, c, d, u.sh, u.bound); });
    return go([=](V a, V b, V c, V d) { return SPV(sp_sqrt_i64_i16_sfs_k5)(a, b, c, d, u.sh, u.bound); });
  }
}

// Unaligned element access (destinations need not be element-aligned).
template <class T>
inline T load1(const T* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
inline void store1(T* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// sf below -14: 32767 for every positive element, 0 otherwise.
template <class S>
bool saturated_roots(const S* src, int16_t* dst, int64_t len) {
  bool neg = false;
  for (int64_t i = 0; i < len; ++i) {
    const S x = load1(src + i);
    neg = neg || x < 0;
    store1<int16_t>(dst + i, x > 0 ? INT16_MAX : 0);
  }
  return neg;
}

template <class S>
bool any_negative(const S* src, int64_t len) {
  for (int64_t i = 0; i < len; ++i) {
    if (load1(src + i) < 0) return true;
  }
  return false;
}

// ---- 64-bit roots --------------------------------------------------------------------

// floor(sqrt(v)) for v < 2^126: a double-precision estimate, one integer
// Newton step where the root passes the 53 bits a double holds, then exact
// steps of one.
inline uint64_t isqrt(sp::u128 v) {
  sp::u128 r = static_cast<uint64_t>(std::sqrt(static_cast<double>(v)));
  if ((v >> 104) != 0) r = (r + v / r) >> 1;
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return static_cast<uint64_t>(r);
}

// sqrt(x) 2^-sf rounded to nearest, ties to even, saturated to INT64_MAX.
int64_t root64(int64_t x, int32_t sf) {
  if (x <= 0) return 0;
  const uint64_t ux = static_cast<uint64_t>(x);
  if (sf > 32) return 0;  // below one half
  if (sf > 0) {
    const uint64_t k = isqrt(ux) >> sf;
    const sp::u128 mid = (static_cast<sp::u128>(k) << sf) + (static_cast<sp::u128>(1) << (sf - 1));
    const sp::u128 sq = mid * mid;
    return static_cast<int64_t>(k + ((sq < ux || (sq == ux && (k & 1))) ? 1 : 0));
  }
  // sqrt(x 4^m) is at least 2^63 once x 4^m reaches 2^126.
  const int64_t m = -static_cast<int64_t>(sf);
  if (63 - __builtin_clzll(ux) + 2 * m >= 126) return INT64_MAX;
  const sp::u128 big = static_cast<sp::u128>(ux) << (2 * m);
  const uint64_t r = isqrt(big);
  // No tie: up one where big > r^2 + r.
  const sp::u128 up = big > static_cast<sp::u128>(r) * r + r ? 1 : 0;
  return r + up > INT64_MAX ? INT64_MAX : static_cast<int64_t>(r + up);
}

// ---- Complex 16-bit roots ------------------------------------------------------------
// Four elements per vector; the parts widened to 32-bit lanes.

struct CParts {
  V re, im, n;  // n = re^2 + im^2, 2^31 (as unsigned) for -32768 - 32768i
};
inline CParts cparts(V z) { return {_mm_srai_epi32(_mm_slli_epi32(z, 16), 16), _mm_srai_epi32(z, 16), _mm_madd_epi16(z, z)}; }

// Four 32-bit real and imaginary parts back to complex int16, saturated.
inline V cpack(V re, V im) { return _mm_packs_epi32(_mm_unpacklo_epi32(re, im), _mm_unpackhi_epi32(re, im)); }

inline V negate_where(V x, V mask) { return _mm_sub_epi32(_mm_xor_si128(x, mask), mask); }

// sf 0 (under round-to-nearest): R = |z| rounded to nearest (estimate, then
// exact correction on n, unsigned), then the rounded roots of
// ceil((R + re) / 2) and ceil((R - re) / 2) (never a tie: the root of an
// integer never ends in one half), the second negated where im < 0.
struct CUnitLanes {
  V operator()(V z) const {
    const CParts p = cparts(z);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 nf = _mm_max_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_cvtepi32_ps(p.n)), half);
    const V m = _mm_cvttps_epi32(refined_root(nf, half));
    const V bias = _mm_set1_epi32(INT32_MIN);
    const V mm1 = mullo32(m, _mm_add_epi32(m, _mm_set1_epi32(1)));
    const V r = _mm_sub_epi32(m, _mm_cmpgt_epi32(_mm_xor_si128(p.n, bias), _mm_xor_si128(mm1, bias)));
    const V one = _mm_set1_epi32(1);
    auto root = [&](V k) {
      return _mm_cvtps_epi32(refined_root(_mm_max_ps(_mm_cvtepi32_ps(k), _mm_set1_ps(0x1p-119f)), half));
    };
    const V re = root(_mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(r, p.re), one), 1));
    const V im = root(_mm_srai_epi32(_mm_add_epi32(_mm_sub_epi32(r, p.re), one), 1));
    return cpack(re, negate_where(im, _mm_srai_epi32(p.im, 31)));
  }
};

inline __m128d low_pd(V x) { return _mm_cvtepi32_pd(x); }
inline __m128d high_pd(V x) { return _mm_cvtepi32_pd(_mm_shuffle_epi32(x, 0xEE)); }

// The four elements of z in two halves of two double lanes: part(n, re, im,
// Re, |Im|) with n = |z|^2 (2^31 for -32768 - 32768i); cvt(a, b) turns two
// halves into four int32 lanes; |Im| is negated where im < 0.
template <class Part, class Cvt>
inline V complex_halves(V z, Part part, Cvt cvt) {
  const CParts p = cparts(z);
  __m128d re[2], im[2];
  for (int h = 0; h < 2; ++h) {
    auto half = [h](V x) { return h == 0 ? low_pd(x) : high_pd(x); };
    part(abs_pd(half(p.n)), half(p.re), half(p.im), re[h], im[h]);
  }
  return cpack(cvt(re[0], re[1]), negate_where(cvt(im[0], im[1]), _mm_srai_epi32(p.im, 31)));
}

// sf 1 to 8 (under round-to-nearest): Re = sqrt((|z| + re) s), |Im| =
// sqrt((|z| - re) s), s = 2^(-2sf-1), converted to nearest with ties to even.
// An exact tie has an integer |z| and then every step is exact; elsewhere the
// root lies far from one half in the units of these roundings.
struct CDownLanes {
  __m128d s;
  V operator()(V z) const {
    return complex_halves(
        z,
        [this](__m128d n, __m128d x, __m128d, __m128d& re, __m128d& im) {
          const __m128d mod = _mm_sqrt_pd(n);
          re = _mm_sqrt_pd(_mm_mul_pd(_mm_add_pd(mod, x), s));
          im = _mm_sqrt_pd(_mm_mul_pd(_mm_sub_pd(mod, x), s));
        },
        [](__m128d a, __m128d b) { return _mm_unpacklo_epi64(_mm_cvtpd_epi32(a), _mm_cvtpd_epi32(b)); });
  }
};

// sf below 0 (m = -sf, at most 64), under the caller's rounding: the larger
// part P = sqrt((|z| + |re|) s) and the smaller Q = |im| s / P with s =
// 2^(2m-1), which are sqrt(a + h) 2^m and (b / sqrt(a + h)) 2^m for a =
// |re| / 2, b = |im| / 2, h = |z| / 2 to the bit (powers of two scale out of
// every rounding). re >= 0 takes Re = P, re < 0 Re = Q; re > 0 takes |Im| =
// Q, else P. Each part plus one half, limited to 32767 (32768 for a
// negated part), truncated.
struct CUpLanes {
  __m128d s;
  V operator()(V z) const {
    return complex_halves(
        z,
        [this](__m128d n, __m128d x, __m128d y, __m128d& re, __m128d& im) {
          const __m128d zero_pd = _mm_setzero_pd(), half = _mm_set1_pd(0.5);
          const __m128d big = _mm_sqrt_pd(_mm_mul_pd(_mm_add_pd(_mm_sqrt_pd(n), abs_pd(x)), s));
          const __m128d small = _mm_div_pd(_mm_mul_pd(abs_pd(y), s), _mm_max_pd(big, half));
          const __m128d ge = _mm_cmpge_pd(x, zero_pd), gt = _mm_cmpgt_pd(x, zero_pd);
          const __m128d r = _mm_or_pd(_mm_and_pd(ge, big), _mm_andnot_pd(ge, small));
          const __m128d i = _mm_or_pd(_mm_and_pd(gt, small), _mm_andnot_pd(gt, big));
          const __m128d lim = _mm_add_pd(_mm_set1_pd(32767.0), _mm_and_pd(_mm_cmplt_pd(y, zero_pd), _mm_set1_pd(1.0)));
          re = _mm_min_pd(_mm_add_pd(r, half), _mm_set1_pd(32767.0));
          im = _mm_min_pd(_mm_add_pd(i, half), lim);
        },
        [](__m128d a, __m128d b) { return _mm_unpacklo_epi64(_mm_cvttpd_epi32(a), _mm_cvttpd_epi32(b)); });
  }
};

// Eight complex int16 per step, two vectors through the lane operation.
template <class L>
struct CRoots16 {
  static constexpr int N = 8;
  static constexpr bool kHeadOnSrc = false;
  L lanes;
  template <bool LA, int SA>
  void step(sp_ci16* d, const sp_ci16* s) const {
    const V a = lanes(ld<LA>(s)), b = lanes(ld<LA>(s + 4));
    st<SA>(d, a);
    st<SA>(d + 4, b);
  }
};

template <class L>
void complex16_roots(const sp_ci16* src, sp_ci16* dst, int64_t len, L lanes, bool nearest) {
  const uint32_t csr = nearest ? nearest_begin() : 0;
  stream(CRoots16<L>{lanes}, dst, len, src);
  if (nearest) nearest_end(csr);
}

// Checks the arrays, runs roots() and reports the negative inputs it met.
template <class S, class D, class Roots>
SpStatus entry(const S* src, D* dst, int32_t len, Roots roots) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  return roots() ? SP_WARN_SQRT_NEGATIVE : SP_OK;
}

// The variant's own 8-bit root tables.
constexpr U8Tables kU8Tables{};
constexpr const uint8_t* kU8Roots[8] = {kU8Tables.m0.v, kU8Tables.m1.v, kU8Tables.m2.v, kU8Tables.m3.v,
                                        kU8Tables.m4.v, kU8Tables.m5.v, kU8Tables.m6.v, kU8Tables.m7.v};

// 2^(-2sf-1) in both lanes, from its exponent field. Past sf -64 every
// nonzero part is limited already and a zero part stays zero.
inline __m128d half_inverse_square(int32_t sf) {
  const int64_t k = sf < -64 ? -64 : sf;
  return _mm_castsi128_pd(_mm_set1_epi64x((1022 - 2 * k) << 52));
}

// The 16-bit results of a wide source: sf below -14 here, sf above `top`
// (every root below one half) through the zero operation and a scan for
// negatives, the rest through the driver.
template <class S>
SpStatus wide_entry(const S* src, int16_t* dst, int32_t len, int32_t sf, int32_t top,
                    int32_t (*driver)(const S*, int16_t*, int32_t, int32_t)) {
  return entry(src, dst, len, [=] {
    if (sf < -14) return saturated_roots(src, dst, len);
    if (sf > top) {
      SPV(sp_zero_i16)(dst, len);
      return any_negative(src, len);
    }
    return driver(src, dst, len, sf) != 0;
  });
}

}  // namespace

// Drivers are flattened: the lane kernels they call run inline in their
// loops (each lane kernel's own symbol serves direct callers).
#define SP_SQRT_DRIVER __attribute__((flatten))

extern "C" {

// ---- Signed 16-bit roots ----

V SPV(sp_sqrt_i16_ip_sfs_k3)(V x) {
  return i16_lanes(x, Root4<kUp, false, false>{_mm_set1_ps(1.0f), i16_cap(), _mm_cvtsi32_si128(0)});
}
V SPV(sp_sqrt_i16_ip_sfs_k4)(V x) {
  return i16_lanes(x, Root4<kDown, false, false>{_mm_set1_ps(0.25f), {}, _mm_cvtsi32_si128(0)});
}
V SPV(sp_sqrt_i16_ip_sfs_k5)(V x, __m128 scale, V sh) {
  return i16_lanes(x, Root4<kDown, false, false>{scale, {}, sh});
}
V SPV(sp_sqrt_i16_ip_sfs_k6)(V x, __m128 scale, V sh) {
  return i16_lanes(x, Root4<kUp, false, false>{scale, i16_cap(), sh});
}
V SPV(sp_sqrt_i16_ip_sfs_k7)(V x, __m128 scale, V sh) {
  return i16_lanes(x, Root4<kUp, true, false>{scale, i16_cap(), sh});
}
__attribute__((noinline)) SP_SQRT_DRIVER int32_t SPV(sp_sqrt_i16_ip_sfs_k8)(const int16_t* src, int16_t* dst,
                                                                            int32_t n, int32_t sf) {
  return with_i16_lane(sf, [&](auto lane) { return i16_partial(lane, src, dst, n); });
}
SP_SQRT_DRIVER int32_t SPV(sp_sqrt_i16_ip_sfs_k9)(const int16_t* src, int16_t* dst, int32_t len, int32_t sf) {
  return with_i16_lane(sf, [&](auto lane) { return i16_driver(lane, src, dst, len, sf); });
}
int32_t SPV(sp_sqrt_i16_ip_sfs_k2)(const int16_t* src, int16_t* dst, int32_t len, int32_t sf) {
  bool neg;
  if (beyond_range<kI16>(src, dst, len, sf, neg)) return neg ? 1 : 0;
  return SPV(sp_sqrt_i16_ip_sfs_k9)(src, dst, len, sf);
}
int32_t SPV(sp_sqrt_i16_ip_sfs_k1)(int16_t* srcdst, int32_t len, int32_t sf) {
  return SPV(sp_sqrt_i16_ip_sfs_k2)(srcdst, srcdst, len, sf);
}

// ---- Unsigned roots ----

void SPV(sp_sqrt_kernel_u16)(const uint16_t* src, uint16_t* dst, int32_t len, int32_t sf) {
  unsigned_roots<kU16>(src, dst, len, sf);
}
const uint8_t* const* SPV(sp_sqrt_u8_tables)(void) { return kU8Roots; }
// Single bytes up to the destination's 4-byte boundary, then four lookups
// per store.
void SPV(sp_sqrt_kernel_u8_k1)(const uint8_t* src, uint8_t* dst, int32_t len, const uint8_t* table) {
  int64_t i = 0;
  for (; i < len && (reinterpret_cast<uintptr_t>(dst + i) & 3u) != 0; ++i) dst[i] = table[src[i]];
  for (; len - i >= 4; i += 4) {
    const uint32_t w = table[src[i]] | uint32_t{table[src[i + 1]]} << 8 | uint32_t{table[src[i + 2]]} << 16 |
                       uint32_t{table[src[i + 3]]} << 24;
    std::memcpy(dst + i, &w, 4);
  }
  for (; i < len; ++i) dst[i] = table[src[i]];
}
void SPV(sp_sqrt_kernel_u8)(const uint8_t* src, uint8_t* dst, int32_t len, int32_t sf) {
  if (sf <= 0 && sf >= -4) return SPV(sp_sqrt_kernel_u8_k1)(src, dst, len, SPV(sp_sqrt_u8_tables)()[-sf]);
  unsigned_roots<kU8>(src, dst, len, sf);
}

// ---- Float roots ----

int32_t SPV(sp_sqrt_f32_ip_k2)(const float* src, float* dst, int32_t len) { return float_roots(src, dst, len); }
int32_t SPV(sp_sqrt_f32_ip_k1)(float* srcdst, int32_t len) { return SPV(sp_sqrt_f32_ip_k2)(srcdst, srcdst, len); }
int32_t SPV(sp_sqrt_f64_ip_k1)(const double* src, double* dst, int32_t len) { return float_roots(src, dst, len); }

SpSqrtCf32Parts SPV(sp_sqrt_cf32_ip_k2)(__m128 v0, __m128 v1) {
  const __m128 x = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(2, 0, 2, 0)), y = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 1, 3, 1));
  const CRoot lo = croot(_mm_cvtps_pd(x), _mm_cvtps_pd(y));
  const CRoot hi = croot(_mm_cvtps_pd(_mm_movehl_ps(x, x)), _mm_cvtps_pd(_mm_movehl_ps(y, y)));
  return {_mm_movelh_ps(_mm_cvtpd_ps(lo.re), _mm_cvtpd_ps(hi.re)),
          _mm_movelh_ps(_mm_cvtpd_ps(lo.im), _mm_cvtpd_ps(hi.im))};
}
SP_SQRT_DRIVER void SPV(sp_sqrt_cf32_ip_k3)(const sp_cf32* src, sp_cf32* dst, int32_t len) {
  stream(CRootsF32{}, dst, len, src);
}
void SPV(sp_sqrt_cf32_ip_k1)(sp_cf32* srcdst, int32_t len) { SPV(sp_sqrt_cf32_ip_k3)(srcdst, srcdst, len); }
void SPV(sp_sqrt_cf64_ip_k1)(const sp_cf64* src, sp_cf64* dst, int32_t len) { stream(CRootsF64{}, dst, len, src); }

// ---- Complex 16-bit roots ----

V SPV(sp_sqrt_ci16_ip_sfs_k3)(V z) { return CUnitLanes{}(z); }
V SPV(sp_sqrt_ci16_ip_sfs_k6)(V z, __m128d s) { return CDownLanes{s}(z); }
V SPV(sp_sqrt_ci16_ip_sfs_k8)(V z, __m128d s) { return CUpLanes{s}(z); }
SP_SQRT_DRIVER void SPV(sp_sqrt_ci16_ip_sfs_k4)(const sp_ci16* src, sp_ci16* dst, int32_t len, int32_t) {
  complex16_roots(src, dst, len, [](V z) { return SPV(sp_sqrt_ci16_ip_sfs_k3)(z); }, true);
}
// sf 1 to 8 under round-to-nearest; below 0 the stable pair of formulas
// under the caller's rounding, as the baseline.
SP_SQRT_DRIVER void SPV(sp_sqrt_ci16_ip_sfs_k5)(const sp_ci16* src, sp_ci16* dst, int32_t len, int32_t sf) {
  const __m128d s = half_inverse_square(sf);
  if (sf > 0) return complex16_roots(src, dst, len, [s](V z) { return SPV(sp_sqrt_ci16_ip_sfs_k6)(z, s); }, true);
  complex16_roots(src, dst, len, [s](V z) { return SPV(sp_sqrt_ci16_ip_sfs_k8)(z, s); }, false);
}
SP_SQRT_DRIVER void SPV(sp_sqrt_ci16_ip_sfs_k7)(const sp_ci16* src, sp_ci16* dst, int32_t len, int32_t sf) {
  const __m128d s = half_inverse_square(sf);
  complex16_roots(src, dst, len, [s](V z) { return SPV(sp_sqrt_ci16_ip_sfs_k8)(z, s); }, false);
}
void SPV(sp_sqrt_ci16_ip_sfs_k2)(const sp_ci16* src, sp_ci16* dst, int32_t len, int32_t sf) {
  if (sf == 0) {
    SPV(sp_sqrt_ci16_ip_sfs_k4)(src, dst, len, sf);
  } else if (sf > 8) {
    SPV(sp_zero_ci16)(dst, len);
  } else if (sf >= -23) {
    SPV(sp_sqrt_ci16_ip_sfs_k5)(src, dst, len, sf);
  } else {
    SPV(sp_sqrt_ci16_ip_sfs_k7)(src, dst, len, sf);
  }
}
void SPV(sp_sqrt_ci16_ip_sfs_k1)(sp_ci16* srcdst, int32_t len, int32_t sf) {
  SPV(sp_sqrt_ci16_ip_sfs_k2)(srcdst, srcdst, len, sf);
}

// ---- Wide sources into 16-bit roots ----

V SPV(sp_sqrt_i32_i16_sfs_k2)(V a, V b) { return pack_lanes(up_lanes(0), a, b); }
V SPV(sp_sqrt_i32_i16_sfs_k3)(V a, V b, __m128 f, V sh) { return pack_lanes(DownLanes{f, sh}, a, b); }
V SPV(sp_sqrt_i32_i16_sfs_k4)(V a, V b, V sh, V bound) { return pack_lanes(UpLanes{sh, bound}, a, b); }
V SPV(sp_sqrt_i64_i16_sfs_k2)(V a, V b, V c, V d) { return pack_lanes(ClampedUpLanes{up_lanes(0)}, a, b, c, d); }
V SPV(sp_sqrt_i64_i16_sfs_k3)(V a, V b, V c, V d, V sh, V quarter) {
  return pack_lanes(Down64Lanes{sh, quarter}, a, b, c, d);
}
V SPV(sp_sqrt_i64_i16_sfs_k4)(V a, V b, V c, V d, V sh, V bound) {
  return pack_lanes(ClampedUpLanes{{sh, bound}}, a, b, c, d);
}
V SPV(sp_sqrt_i64_i16_sfs_k5)(V a, V b, V c, V d, V sh, V bound) {
  return pack_lanes(ClampedUpLanes{{sh, bound}}, a, b, c, d);
}
SP_SQRT_DRIVER int32_t SPV(sp_sqrt_i32_i16_sfs_k1)(const int32_t* src, int16_t* dst, int32_t len, int32_t sf) {
  return wide_roots(src, dst, len, sf) ? 1 : 0;
}
SP_SQRT_DRIVER int32_t SPV(sp_sqrt_i64_i16_sfs_k1)(const int64_t* src, int16_t* dst, int32_t len, int32_t sf) {
  return wide_roots(src, dst, len, sf) ? 1 : 0;
}

// 64-bit roots, one element at a time.
int32_t SPV(sp_sqrt_i64_ip_sfs_k1)(const int64_t* src, int64_t* dst, int32_t len, int32_t sf) {
  bool neg = false;
  for (int64_t i = 0; i < len; ++i) {
    const int64_t x = load1(src + i);
    neg = neg || x < 0;
    store1(dst + i, root64(x, sf));
  }
  return neg ? 1 : 0;
}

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
SpStatus SPV(sp_sqrt_f32_ip)(float* srcdst, int32_t len) {
  return entry(srcdst, srcdst, len, [=] { return SPV(sp_sqrt_f32_ip_k1)(srcdst, len) != 0; });
}
SpStatus SPV(sp_sqrt_f32)(const float* src, float* dst, int32_t len) {
  return entry(src, dst, len, [=] { return SPV(sp_sqrt_f32_ip_k2)(src, dst, len) != 0; });
}
SpStatus SPV(sp_sqrt_f64_ip)(double* srcdst, int32_t len) { return SPV(sp_sqrt_f64)(srcdst, srcdst, len); }
SpStatus SPV(sp_sqrt_f64)(const double* src, double* dst, int32_t len) {
  return entry(src, dst, len, [=] { return SPV(sp_sqrt_f64_ip_k1)(src, dst, len) != 0; });
}
SpStatus SPV(sp_sqrt_cf32_ip)(sp_cf32* srcdst, int32_t len) {
  return entry(srcdst, srcdst, len, [=] { return SPV(sp_sqrt_cf32_ip_k1)(srcdst, len), false; });
}
SpStatus SPV(sp_sqrt_cf32)(const sp_cf32* src, sp_cf32* dst, int32_t len) {
  return entry(src, dst, len, [=] { return SPV(sp_sqrt_cf32_ip_k3)(src, dst, len), false; });
}
SpStatus SPV(sp_sqrt_cf64_ip)(sp_cf64* srcdst, int32_t len) { return SPV(sp_sqrt_cf64)(srcdst, srcdst, len); }
SpStatus SPV(sp_sqrt_cf64)(const sp_cf64* src, sp_cf64* dst, int32_t len) {
  return entry(src, dst, len, [=] { return SPV(sp_sqrt_cf64_ip_k1)(src, dst, len), false; });
}
SpStatus SPV(sp_sqrt_ci16_ip_sfs)(sp_ci16* srcdst, int32_t len, int32_t sf) {
  return entry(srcdst, srcdst, len, [=] { return SPV(sp_sqrt_ci16_ip_sfs_k1)(srcdst, len, sf), false; });
}
SpStatus SPV(sp_sqrt_ci16_sfs)(const sp_ci16* src, sp_ci16* dst, int32_t len, int32_t sf) {
  return entry(src, dst, len, [=] { return SPV(sp_sqrt_ci16_ip_sfs_k2)(src, dst, len, sf), false; });
}
SpStatus SPV(sp_sqrt_i64_ip_sfs)(int64_t* srcdst, int32_t len, int32_t sf) {
  return entry(srcdst, srcdst, len, [=] { return SPV(sp_sqrt_i64_ip_sfs_k1)(srcdst, srcdst, len, sf) != 0; });
}
SpStatus SPV(sp_sqrt_i64_sfs)(const int64_t* src, int64_t* dst, int32_t len, int32_t sf) {
  return entry(src, dst, len, [=] { return SPV(sp_sqrt_i64_ip_sfs_k1)(src, dst, len, sf) != 0; });
}
SpStatus SPV(sp_sqrt_i32_i16_sfs)(const int32_t* src, int16_t* dst, int32_t len, int32_t sf) {
  return wide_entry(src, dst, len, sf, 16, &SPV(sp_sqrt_i32_i16_sfs_k1));
}
SpStatus SPV(sp_sqrt_i64_i16_sfs)(const int64_t* src, int16_t* dst, int32_t len, int32_t sf) {
  return wide_entry(src, dst, len, sf, 32, &SPV(sp_sqrt_i64_i16_sfs_k1));
}

}  // extern "C"
