// Dot products, processor variants: one source for variants 1 and 2.
//
// 16-bit data: PMADDWD pair sums, biased by -1 so the one pair sum that wraps
// stays in range, widened to 64-bit lanes; the sums are exact. 32-bit and
// 16-by-32-bit data: products in double, added into fixed partial sums under
// round-to-nearest whatever the caller set, then scaled and rounded to
// nearest (ties to even). Float data: fixed partial sums per kernel (see
// each kernel), so a result depends only on the data, the length and the
// alignment of the sources.
#include "sp/v1/variant.h"

#include <emmintrin.h>
#include <pmmintrin.h>

#include <cstdint>
#include <limits>
#include <utility>

#include "sp/core/sp_dispatch.h"
#include "sp/core/sp_scale.h"
#include "sp/v1/dot.h"
#include "sp/v1/dot_f32.h"
#include "sp/v1/reduce.h"

namespace {

// ---- 16-bit data: exact sums ----

inline int64_t prod16(int16_t a, int16_t b) { return static_cast<int32_t>(a) * b; }

// Steps of 16, 8 and 4 elements (PMADDWD), then single elements. Both
// addresses' alignment is chosen once; the sum is exact.
template <bool AlignA, bool AlignB>
int64_t dot16_run(const int16_t* a, const int16_t* b, int64_t n) {
  __m128i lo0 = _mm_setzero_si128(), hi0 = lo0, lo1 = lo0, hi1 = lo0;
  int64_t bias = 0;
  int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    add_wide(pair_sum_biased(vload<AlignA>(a + i), vload<AlignB>(b + i)), lo0, hi0);
    add_wide(pair_sum_biased(vload<AlignA>(a + i + 8), vload<AlignB>(b + i + 8)), lo1, hi1);
  }
  bias += i / 2;
  if (i + 8 <= n) {
    add_wide(pair_sum_biased(vload<false>(a + i), vload<false>(b + i)), lo0, hi0);
    bias += 4;
    i += 8;
  }
  if (i + 4 <= n) {
    const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + i));
    add_wide(pair_sum_biased(x, y), lo1, hi1);  // lanes 2 and 3 add 0 - 1 each
    bias += 4;
    i += 4;
  }
  int64_t s = hsum64(_mm_add_epi64(_mm_add_epi64(lo0, hi0), _mm_add_epi64(lo1, hi1))) + bias;
  for (; i < n; ++i) s += prod16(a[i], b[i]);
  return s;
}

int64_t dot16(const int16_t* a, const int16_t* b, int64_t n) {
  if (aligned16(a)) return aligned16(b) ? dot16_run<true, true>(a, b, n) : dot16_run<true, false>(a, b, n);
  return dot16_run<false, false>(a, b, n);
}

// (r0, i0, r1, i1 | r2, i2, r3, i3) -> (r0, r1, i0, i1 | r2, r3, i2, i3)
inline __m128i split_parts(__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xD8), 0xD8); }
// (r0, r1, i0, i1 | ...) -> (i0, i1, r0, r1 | ...)
inline __m128i swap_parts(__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x4E), 0x4E); }

// Complex by complex: sums of ar.br, ai.bi (P) and ai.br, ar.bi (Q) from
// pairs of neighbouring elements, so no 16-bit value is negated.
void dotc16(const int16_t* a, const int16_t* b, int64_t n, int64_t sum[2]) {
  __m128i plo = _mm_setzero_si128(), phi = plo, qlo = plo, qhi = plo;
  int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i x = split_parts(vload<false>(a + 2 * i));
    const __m128i y = split_parts(vload<false>(b + 2 * i));
    add_wide(pair_sum_biased(x, y), plo, phi);
    add_wide(pair_sum_biased(swap_parts(x), y), qlo, qhi);
  }
  const __m128i p = _mm_add_epi64(plo, phi), q = _mm_add_epi64(qlo, qhi);
  // Each lane of p and q took i / 2 biased pair sums; they cancel in the real part.
  int64_t re = lane64(p, 0) - lane64(p, 1);
  int64_t im = hsum64(q) + i;
  for (; i < n; ++i) {
    const int16_t ar = a[2 * i], ai = a[2 * i + 1], br = b[2 * i], bi = b[2 * i + 1];
    re += prod16(ar, br) - prod16(ai, bi);
    im += prod16(ar, bi) + prod16(ai, br);
  }
  sum[0] = re;
  sum[1] = im;
}

// Real by complex: each real value doubled against (br, bi) pairs.
void dotrc16(const int16_t* a, const int16_t* b, int64_t n, int64_t sum[2]) {
  __m128i lo = _mm_setzero_si128(), hi = lo, lo2 = lo, hi2 = lo;
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i x = vload<false>(a + i);
    const __m128i y0 = split_parts(vload<false>(b + 2 * i));
    const __m128i y1 = split_parts(vload<false>(b + 2 * i + 8));
    add_wide(pair_sum_biased(_mm_unpacklo_epi32(x, x), y0), lo, hi);
    add_wide(pair_sum_biased(_mm_unpackhi_epi32(x, x), y1), lo2, hi2);
  }
  const __m128i t = _mm_add_epi64(_mm_add_epi64(lo, hi), _mm_add_epi64(lo2, hi2));
  int64_t re = lane64(t, 0) + i / 2, im = lane64(t, 1) + i / 2;
  for (; i < n; ++i) {
    re += prod16(a[i], b[2 * i]);
    im += prod16(a[i], b[2 * i + 1]);
  }
  sum[0] = re;
  sum[1] = im;
}

// ---- 32-bit and 16-by-32-bit data: double sums ----

inline __m128d pd_of(__m128i v) { return _mm_cvtepi32_pd(v); }
inline __m128d pd_hi(__m128i v) { return _mm_cvtepi32_pd(_mm_shuffle_epi32(v, 0xEE)); }
inline __m128d pd_pair(const int32_t* p) { return pd_of(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); }
inline __m128d pd_pair_f(const float* p) {
  return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
inline __m128d add_lo(__m128d acc, double p) { return _mm_add_sd(acc, _mm_set_sd(p)); }
inline double dprod(double a, double b) { return a * b; }

// The multiplier 2^-sf of the double-summed members: 1.0 for sf 0, else from
// the exponent field with sf clamped to -31..93.
inline double dot_multiplier(int32_t sf) {
  if (sf == 0) return 1.0;
  return pow2_neg_field(sf < -31 ? -31 : (sf > 93 ? 93 : sf));
}

template <class A, class B, class O, class K>
inline SpStatus dot_scaled_entry(const A* src1, const B* src2, int32_t len, O* out, int32_t sf, K kernel) {
  const SpStatus st = vcheck(len, src1, src2, out);
  if (st != SP_OK) return st;
  const double m = dot_multiplier(sf);
  kernel(src1, src2, len, out, &m);
  return SP_OK;
}

// ---- Entries over the exact 16-bit kernels ----

template <class A, class B, class O, class Fin>
inline SpStatus dot16_entry(const A* src1, const B* src2, int32_t len, O* out, Fin finish) {
  const SpStatus st = vcheck(len, src1, src2, out);
  if (st != SP_OK) return st;
  finish(out);
  return SP_OK;
}

template <class T, class C>
inline void store_pair(C* out, const int64_t v[2], int32_t sf) {
  out->re = scale_exact<T>(v[0], sf, 31);
  out->im = scale_exact<T>(v[1], sf, 31);
}

}  // namespace

extern "C" {

// ---- Kernels: 16-bit data ----

void SPV(sp_dot_kernel_i16)(const int16_t* src1, const int16_t* src2, int32_t len, int64_t* sum) {
  // Head to a 16-byte boundary of src1 (an odd src1 never gets there and
  // runs unaligned), then aligned src1 loads.
  int64_t head = (addr(src1) & 1) == 0 ? to_boundary(src1, 2) : 0;
  if (head > len) head = len;
  int64_t s = 0;
  for (int64_t i = 0; i < head; ++i) s += prod16(src1[i], src2[i]);
  *sum = s + dot16(src1 + head, src2 + head, len - head);
}

void SPV(sp_dot_i16_i32_sfs_k1)(const int16_t* src1, const int16_t* src2, int64_t len, int64_t* sum) {
  *sum = aligned16(src1) && aligned16(src2) ? dot16_run<true, true>(src1, src2, len)
                                            : dot16_run<false, false>(src1, src2, len);
}

void SPV(sp_dot_kernel_ci16)(const sp_ci16* src1, const sp_ci16* src2, int32_t len, int64_t sum[2]) {
  dotc16(reinterpret_cast<const int16_t*>(src1), reinterpret_cast<const int16_t*>(src2), len, sum);
}

void SPV(sp_dot_kernel_i16_ci16)(const int16_t* src1, const sp_ci16* src2, int32_t len, int64_t sum[2]) {
  dotrc16(src1, reinterpret_cast<const int16_t*>(src2), len, sum);
}

// ---- Kernels: double sums of integer products ----

// Rounds of 6 while 12 or more remain: A += (p0, p1), B += (p2, p3),
// A += (p4, p5); the rest into lane a of A.
void SPV(sp_dot_i32_sfs_k1)(const int32_t* src1, const int32_t* src2, int32_t len, int32_t* out, const double* mul) {
  const uint32_t csr = nearest_enter();
  __m128d a = _mm_setzero_pd(), b = a;
  int64_t i = 0;
  for (; len - i >= 12; i += 6) {
    a = _mm_add_pd(a, _mm_mul_pd(pd_pair(src1 + i), pd_pair(src2 + i)));
    b = _mm_add_pd(b, _mm_mul_pd(pd_pair(src1 + i + 2), pd_pair(src2 + i + 2)));
    a = _mm_add_pd(a, _mm_mul_pd(pd_pair(src1 + i + 4), pd_pair(src2 + i + 4)));
  }
  for (; i < len; ++i) a = add_lo(a, dprod(src1[i], src2[i]));
  const __m128d s = _mm_add_pd(a, b);
  int32_t r = sat_round_i32((lo_pd(s) + hi_pd(s)) * *mul);
  nearest_leave(csr, r);
  *out = r;
}

// Head of single products into lane a of A until src1 is 16-byte aligned
// (an odd src1 never is: every product goes there); rounds of 8:
// A += (p0, p1), B += (p2, p3), A += (p4, p5), B += (p6, p7); the tail into
// lane a of A. The result is (A.a + B.a) + (A.b + B.b) times *mul.
void SPV(sp_dot_i16_i32_i32_sfs_k1)(const int16_t* src1, const int32_t* src2, int32_t len, int32_t* out,
                                    const double* mul) {
  const uint32_t csr = nearest_enter();
  __m128d a = _mm_setzero_pd(), b = a;
  int64_t i = 0;
  int64_t head = (addr(src1) & 1) == 0 ? to_boundary(src1, 2) : len;
  if (head > len) head = len;
  for (; i < head; ++i) a = add_lo(a, dprod(src1[i], src2[i]));
  for (; len - i >= 8; i += 8) {
    const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(src1 + i));
    const __m128i x03 = _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
    const __m128i x47 = _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16);
    const __m128i y03 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src2 + i));
    const __m128i y47 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src2 + i + 4));
    a = _mm_add_pd(a, _mm_mul_pd(pd_of(x03), pd_of(y03)));
    b = _mm_add_pd(b, _mm_mul_pd(pd_hi(x03), pd_hi(y03)));
    a = _mm_add_pd(a, _mm_mul_pd(pd_of(x47), pd_of(y47)));
    b = _mm_add_pd(b, _mm_mul_pd(pd_hi(x47), pd_hi(y47)));
  }
  for (; i < len; ++i) a = add_lo(a, dprod(src1[i], src2[i]));
  const __m128d s = _mm_add_pd(a, b);
  int32_t r = sat_round_i32((lo_pd(s) + hi_pd(s)) * *mul);
  nearest_leave(csr, r);
  *out = r;
}

// A += ar.(br, bi), B += ai.(br, bi), element by element; the result is
// (A.a - B.b, A.b + B.a).
void SPV(sp_dot_ci32_sfs_k1)(const sp_ci32* src1, const sp_ci32* src2, int32_t len, sp_ci32* out, const double* mul) {
  const uint32_t csr = nearest_enter();
  __m128d a = _mm_setzero_pd(), b = a;
  for (int64_t i = 0; i < len; ++i) {
    const __m128d y = pd_pair(&src2[i].re);
    a = _mm_add_pd(a, _mm_mul_pd(_mm_set1_pd(src1[i].re), y));
    b = _mm_add_pd(b, _mm_mul_pd(_mm_set1_pd(src1[i].im), y));
  }
  const double m = *mul;
  sp_ci32 r{sat_round_i32((lo_pd(a) - hi_pd(b)) * m), sat_round_i32((hi_pd(a) + lo_pd(b)) * m)};
  nearest_leave(csr, r);
  *out = r;
}

// Rounds of 4 while 8 or more remain: elements 0 and 2 into A, 1 and 3 into
// B; the rest into A; the result is A + B.
void SPV(sp_dot_i32_ci32_ci32_sfs_k1)(const int32_t* src1, const sp_ci32* src2, int32_t len, sp_ci32* out,
                                      const double* mul) {
  const uint32_t csr = nearest_enter();
  __m128d a = _mm_setzero_pd(), b = a;
  auto term = [&](int64_t k) { return _mm_mul_pd(_mm_set1_pd(src1[k]), pd_pair(&src2[k].re)); };
  int64_t i = 0;
  for (; len - i >= 8; i += 4) {
    a = _mm_add_pd(a, term(i));
    b = _mm_add_pd(b, term(i + 1));
    a = _mm_add_pd(a, term(i + 2));
    b = _mm_add_pd(b, term(i + 3));
  }
  for (; i < len; ++i) a = _mm_add_pd(a, term(i));
  const __m128d s = _mm_add_pd(a, b);
  const double m = *mul;
  sp_ci32 r{sat_round_i32(lo_pd(s) * m), sat_round_i32(hi_pd(s) * m)};
  nearest_leave(csr, r);
  *out = r;
}

// ---- Kernels: float data ----

#if SP_VARIANT == 1
// 16 or more elements: sixteen partial lanes by position modulo 16 (four
// accumulators); a head of single products into lane 0 brings the second
// source (the first, when only it is a multiple of 4) to a 16-byte boundary;
// when neither is a multiple of 4 every product goes that way.
void SPV(sp_dot_kernel_f32)(const float* src1, const float* src2, int32_t len, float* out) {
  if (len <= 15) {
    *out = dot_f32_short(src1, src2, len);
    return;
  }
  const float* x = src1;
  const float* y = src2;
  F32Acc s;
  int64_t i = 0;
  if (!(aligned16(x) && aligned16(y))) {
    if ((addr(x) & 3) != 0 && (addr(y) & 3) != 0) {
      dot_f32_singles(x, y, i, len, s);
      *out = dot_f32_finish(x, y, i, len, s);
      return;
    }
    if ((addr(y) & 3) != 0) std::swap(x, y);
    dot_f32_singles(x, y, i, to_boundary(y, 4), s);
  }
  if (aligned16(x + i)) {
    dot_f32_rounds16<true>(x, y, i, len, s);
  } else {
    dot_f32_rounds16<false>(x, y, i, len, s);
  }
  *out = dot_f32_finish(x, y, i, len, s);
}
#endif

// Complex float sums A (even elements in half 0, odd in half 1) and B of
// x.(yr, yi): rounds of 12 (elements 0-1, 4-5, 8-9 into A, 2-3, 6-7, 10-11
// into B) or of 6 (0-1 and 4-5 into A, 2-3 into B) when y is not a multiple
// of 8, or is 8 modulo 16 while x is not a multiple of 4. A head element
// (y at 8 modulo 16) and the tail go into half 0 of A. Result: A + B, then
// half 0 + half 1.
void SPV(sp_dot_kernel_f32_cf32)(const float* src1, const sp_cf32* src2, int32_t len, sp_cf32* out) {
  const float* y = &src2[0].re;
  __m128 a = _mm_setzero_ps(), b = a;
  // Elements k and k + 1: (x_k, x_k, x_k+1, x_k+1) times (y_k, y_k+1).
  auto two = [&](int64_t k) {
    const __m128 xx = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src1 + k)));
    return _mm_mul_ps(_mm_unpacklo_ps(xx, xx), _mm_castsi128_ps(_mm_lddqu_si128(reinterpret_cast<const __m128i*>(y + 2 * k))));
  };
  auto one = [&](int64_t k) {  // (x_k, x_k, 0, 0) times (y_k, 0)
    const __m128 xs = _mm_load_ss(src1 + k);
    return _mm_mul_ps(_mm_unpacklo_ps(xs, xs),
                      _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + 2 * k))));
  };
  int64_t i = 0;
  const uintptr_t ya = addr(y) & 15;
  bool twelve = ya == 0;
  if (ya == 8) {
    a = _mm_add_ps(a, one(0));
    i = 1;
    twelve = (addr(src1) & 3) == 0;
  }
  if (twelve) {
    for (; len - i >= 12; i += 12) {
      a = _mm_add_ps(a, two(i));
      b = _mm_add_ps(b, two(i + 2));
      a = _mm_add_ps(a, two(i + 4));
      b = _mm_add_ps(b, two(i + 6));
      a = _mm_add_ps(a, two(i + 8));
      b = _mm_add_ps(b, two(i + 10));
    }
  } else {
    for (; len - i >= 6; i += 6) {
      a = _mm_add_ps(a, two(i));
      b = _mm_add_ps(b, two(i + 2));
      a = _mm_add_ps(a, two(i + 4));
    }
  }
  for (; i < len; ++i) a = _mm_add_ps(a, one(i));
  const __m128 t = _mm_add_ps(a, b);
  *out = sp_cf32{lane_ps(t, 0) + lane_ps(t, 2), lane_ps(t, 1) + lane_ps(t, 3)};
}

// A += xr.(yr, yi) and B += xi.(yr, yi), even elements in half 0 and odd in
// half 1 (steps of 4 while 8 remain, then of 2), a last single element in
// half 0. When neither source is 16-byte aligned and one is a multiple of 8,
// its first element goes into half 0 first. Result per half
// (Srr - Sii, Sri + Sir), then half 0 + half 1.
void SPV(sp_dot_kernel_cf32)(const sp_cf32* src1, const sp_cf32* src2, int32_t len, sp_cf32* out) {
  const float* x = &src1[0].re;
  const float* y = &src2[0].re;
  __m128 a = _mm_setzero_ps(), b = a;
  auto add2 = [&](__m128 xv, __m128 yv) {
    a = _mm_add_ps(a, _mm_mul_ps(_mm_moveldup_ps(xv), yv));
    b = _mm_add_ps(b, _mm_mul_ps(_mm_movehdup_ps(xv), yv));
  };
  auto add1 = [&](int64_t k) {
    add2(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + 2 * k))),
         _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + 2 * k))));
  };
  auto ld = [](const float* p) { return _mm_castsi128_ps(_mm_lddqu_si128(reinterpret_cast<const __m128i*>(p))); };
  int64_t i = 0;
  if (!aligned16(x) && !aligned16(y) && ((addr(x) & 7) == 0 || (addr(y) & 7) == 0)) {
    add1(0);
    i = 1;
  }
  for (; len - i >= 8; i += 4) {
    add2(ld(x + 2 * i), ld(y + 2 * i));
    add2(ld(x + 2 * i + 4), ld(y + 2 * i + 4));
  }
  for (; len - i >= 2; i += 2) add2(ld(x + 2 * i), ld(y + 2 * i));
  if (i < len) add1(i);
  const __m128 r = _mm_addsub_ps(a, _mm_shuffle_ps(b, b, 0xB1));
  *out = sp_cf32{lane_ps(r, 0) + lane_ps(r, 2), lane_ps(r, 1) + lane_ps(r, 3)};
}

// Eight double lanes L0..L7 (A0..A3) by position modulo 8 when both sources
// are 16-byte aligned (after a head), pairs into A0, a last single into
// lane a; otherwise rounds of 6 into A0..A2 and singles into lane a of A0.
// The head of single products into lane a of A0 brings the second source
// (the first, when only it is a multiple of 8) to a 16-byte boundary; when
// neither is a multiple of 8 every product goes that way. Result:
// (A0 + A1) + (A2 + A3), then lane a + lane b.
void SPV(sp_dot_kernel_f64)(const double* src1, const double* src2, int32_t len, double* out) {
  const double* x = src1;
  const double* y = src2;
  __m128d c0 = _mm_setzero_pd(), c1 = c0, c2 = c0, c3 = c0;
  auto prod = [&](int64_t k) { return _mm_mul_pd(vload_pd<false>(x + k), vload_pd<false>(y + k)); };
  auto single = [&](int64_t k) { c0 = _mm_add_sd(c0, _mm_set_sd(x[k] * y[k])); };
  int64_t i = 0;
  bool eight = aligned16(x) && aligned16(y);
  if (!eight) {
    if ((addr(x) & 7) != 0 && (addr(y) & 7) != 0) {
      for (; i < len; ++i) single(i);
    } else {
      if ((addr(y) & 7) != 0) std::swap(x, y);
      if (!aligned16(y)) single(i++);
      eight = aligned16(x + i);
    }
  }
  if (eight) {
    for (; len - i >= 8; i += 8) {
      c0 = _mm_add_pd(c0, prod(i));
      c1 = _mm_add_pd(c1, prod(i + 2));
      c2 = _mm_add_pd(c2, prod(i + 4));
      c3 = _mm_add_pd(c3, prod(i + 6));
    }
    for (; len - i >= 2; i += 2) c0 = _mm_add_pd(c0, prod(i));
  } else {
    for (; len - i >= 6; i += 6) {
      c0 = _mm_add_pd(c0, prod(i));
      c1 = _mm_add_pd(c1, prod(i + 2));
      c2 = _mm_add_pd(c2, prod(i + 4));
    }
  }
  for (; i < len; ++i) single(i);
  const __m128d t = _mm_add_pd(_mm_add_pd(c0, c1), _mm_add_pd(c2, c3));
  *out = lo_pd(t) + hi_pd(t);
}

// Complex sums C0..C3 of x.(yr, yi): by position modulo 4 when y is 16-byte
// aligned; otherwise rounds of 3 (positions 0 and 2 into C2, 1 into C3);
// the rest into C0. Result (C0 + C1) + (C2 + C3).
void SPV(sp_dot_kernel_f64_cf64)(const double* src1, const sp_cf64* src2, int32_t len, sp_cf64* out) {
  const double* y = &src2[0].re;
  __m128d c0 = _mm_setzero_pd(), c1 = c0, c2 = c0, c3 = c0;
  auto term = [&](int64_t k) { return _mm_mul_pd(_mm_set1_pd(src1[k]), vload_pd<false>(y + 2 * k)); };
  int64_t i = 0;
  if (aligned16(y)) {
    for (; len - i >= 4; i += 4) {
      c0 = _mm_add_pd(c0, term(i));
      c1 = _mm_add_pd(c1, term(i + 1));
      c2 = _mm_add_pd(c2, term(i + 2));
      c3 = _mm_add_pd(c3, term(i + 3));
    }
  } else {
    for (; len - i >= 3; i += 3) {
      c2 = _mm_add_pd(c2, term(i));
      c3 = _mm_add_pd(c3, term(i + 1));
      c2 = _mm_add_pd(c2, term(i + 2));
    }
  }
  for (; i < len; ++i) c0 = _mm_add_pd(c0, term(i));
  const __m128d t = _mm_add_pd(_mm_add_pd(c0, c1), _mm_add_pd(c2, c3));
  *out = sp_cf64{lo_pd(t), hi_pd(t)};
}

// A of xr.(yr, yi) and B of xi.(yr, yi) over all elements in order; the
// result is (A.re - B.im, A.im + B.re).
void SPV(sp_dot_kernel_cf64)(const sp_cf64* src1, const sp_cf64* src2, int32_t len, sp_cf64* out) {
  __m128d a = _mm_setzero_pd(), b = a;
  for (int64_t i = 0; i < len; ++i) {
    const __m128d yv = vload_pd<false>(&src2[i].re);
    a = _mm_add_pd(a, _mm_mul_pd(_mm_set1_pd(src1[i].re), yv));
    b = _mm_add_pd(b, _mm_mul_pd(_mm_set1_pd(src1[i].im), yv));
  }
  *out = sp_cf64{lo_pd(a) - hi_pd(b), hi_pd(a) + lo_pd(b)};
}

// Float products in double (exact): rounds of 6, A += (p0, p1),
// B += (p2, p3), A += (p4, p5); the rest into lane a of B; the result is
// lane a + lane b of A + B.
void SPV(sp_dot_f32_f64_k1)(const float* src1, const float* src2, int32_t len, double* out) {
  __m128d a = _mm_setzero_pd(), b = a;
  auto pair = [&](int64_t k) { return _mm_mul_pd(pd_pair_f(src1 + k), pd_pair_f(src2 + k)); };
  int64_t i = 0;
  for (; len - i >= 6; i += 6) {
    a = _mm_add_pd(a, pair(i));
    b = _mm_add_pd(b, pair(i + 2));
    a = _mm_add_pd(a, pair(i + 4));
  }
  for (; i < len; ++i) b = add_lo(b, static_cast<double>(src1[i]) * static_cast<double>(src2[i]));
  const __m128d s = _mm_add_pd(a, b);
  *out = lo_pd(s) + hi_pd(s);
}

// Complex A, B of x.(yr, yi) in double: a head element into A when x is 4
// modulo 8; rounds of 4 (0 and 2 into A, 1 and 3 into B); the rest into B;
// the result is A + B.
void SPV(sp_dot_f32_cf32_cf64_k1)(const float* src1, const sp_cf32* src2, int32_t len, sp_cf64* out) {
  __m128d a = _mm_setzero_pd(), b = a;
  auto term = [&](int64_t k) { return _mm_mul_pd(_mm_set1_pd(src1[k]), pd_pair_f(&src2[k].re)); };
  int64_t i = 0;
  if ((addr(src1) & 7) == 4) a = _mm_add_pd(a, term(i++));
  for (; len - i >= 4; i += 4) {
    a = _mm_add_pd(a, term(i));
    b = _mm_add_pd(b, term(i + 1));
    a = _mm_add_pd(a, term(i + 2));
    b = _mm_add_pd(b, term(i + 3));
  }
  for (; i < len; ++i) b = _mm_add_pd(b, term(i));
  const __m128d s = _mm_add_pd(a, b);
  *out = sp_cf64{lo_pd(s), hi_pd(s)};
}

// A += xr.(yr, yi) and B += xi.(yr, yi) in double, element by element; the
// result is (A.a - B.b, A.b + B.a).
void SPV(sp_dot_cf32_cf64_k1)(const sp_cf32* src1, const sp_cf32* src2, int32_t len, sp_cf64* out) {
  __m128d a = _mm_setzero_pd(), b = a;
  for (int64_t i = 0; i < len; ++i) {
    const __m128d yv = pd_pair_f(&src2[i].re);
    a = _mm_add_pd(a, _mm_mul_pd(_mm_set1_pd(src1[i].re), yv));
    b = _mm_add_pd(b, _mm_mul_pd(_mm_set1_pd(src1[i].im), yv));
  }
  *out = sp_cf64{lo_pd(a) - hi_pd(b), hi_pd(a) + lo_pd(b)};
}

// ---- Entries: float data ----

#define SP_DOT_FLOAT_ENTRY(name, A, B, O, kernel)                             \
  SpStatus SPV(name)(const A* src1, const B* src2, int32_t len, O* out) {     \
    const SpStatus st = vcheck(len, src1, src2, out);                         \
    if (st != SP_OK) return st;                                               \
    SPV(kernel)(src1, src2, len, out);                                        \
    return SP_OK;                                                             \
  }
SP_DOT_FLOAT_ENTRY(sp_dot_f32_f64, float, float, double, sp_dot_f32_f64_k1)
SP_DOT_FLOAT_ENTRY(sp_dot_cf32_cf64, sp_cf32, sp_cf32, sp_cf64, sp_dot_cf32_cf64_k1)
SP_DOT_FLOAT_ENTRY(sp_dot_f32_cf32_cf64, float, sp_cf32, sp_cf64, sp_dot_f32_cf32_cf64_k1)
SP_DOT_FLOAT_ENTRY(sp_dot_f32, float, float, float, sp_dot_kernel_f32)
SP_DOT_FLOAT_ENTRY(sp_dot_cf32, sp_cf32, sp_cf32, sp_cf32, sp_dot_kernel_cf32)
SP_DOT_FLOAT_ENTRY(sp_dot_f32_cf32, float, sp_cf32, sp_cf32, sp_dot_kernel_f32_cf32)
SP_DOT_FLOAT_ENTRY(sp_dot_f64, double, double, double, sp_dot_kernel_f64)
SP_DOT_FLOAT_ENTRY(sp_dot_cf64, sp_cf64, sp_cf64, sp_cf64, sp_dot_kernel_cf64)
SP_DOT_FLOAT_ENTRY(sp_dot_f64_cf64, double, sp_cf64, sp_cf64, sp_dot_kernel_f64_cf64)
#undef SP_DOT_FLOAT_ENTRY

// ---- Entries: 16-bit data ----

SpStatus SPV(sp_dot_i16_i32_sfs)(const int16_t* src1, const int16_t* src2, int32_t len, int32_t* out, int32_t sf) {
  return dot16_entry(src1, src2, len, out, [&](int32_t* o) {
    int64_t s;
    if (len <= 256) {
      SPV(sp_dot_i16_i32_sfs_k1)(src1, src2, len, &s);
    } else {
      SPV(sp_dot_kernel_i16)(src1, src2, len, &s);
    }
    *o = scale_exact<int32_t>(s, sf, 31);
  });
}

SpStatus SPV(sp_dot_i16_sfs)(const int16_t* src1, const int16_t* src2, int32_t len, int16_t* out, int32_t sf) {
  return dot16_entry(src1, src2, len, out, [&](int16_t* o) {
    int64_t s;
    SPV(sp_dot_kernel_i16)(src1, src2, len, &s);
    *o = scale_exact<int16_t>(s, sf, 31);
  });
}

SpStatus SPV(sp_dot_i16_i64)(const int16_t* src1, const int16_t* src2, int32_t len, int64_t* out) {
  return dot16_entry(src1, src2, len, out, [&](int64_t* o) { SPV(sp_dot_kernel_i16)(src1, src2, len, o); });
}

SpStatus SPV(sp_dot_i16_f32)(const int16_t* src1, const int16_t* src2, int32_t len, float* out) {
  return dot16_entry(src1, src2, len, out, [&](float* o) {
    int64_t s;
    SPV(sp_dot_kernel_i16)(src1, src2, len, &s);
    *o = static_cast<float>(s);
  });
}

#define SP_DOT_C16_ENTRY(name, A, O, kernel, store)                                  \
  SpStatus SPV(name)(const A* src1, const sp_ci16* src2, int32_t len, O* out) {     \
    return dot16_entry(src1, src2, len, out, [&](O* o) {                             \
      int64_t v[2];                                                                  \
      SPV(kernel)(src1, src2, len, v);                                               \
      store;                                                                         \
    });                                                                              \
  }
#define SP_DOT_C16_ENTRY_SFS(name, A, O, T, kernel)                                           \
  SpStatus SPV(name)(const A* src1, const sp_ci16* src2, int32_t len, O* out, int32_t sf) {  \
    return dot16_entry(src1, src2, len, out, [&](O* o) {                                      \
      int64_t v[2];                                                                           \
      SPV(kernel)(src1, src2, len, v);                                                        \
      store_pair<T>(o, v, sf);                                                                \
    });                                                                                       \
  }
SP_DOT_C16_ENTRY_SFS(sp_dot_ci16_ci32_sfs, sp_ci16, sp_ci32, int32_t, sp_dot_kernel_ci16)
SP_DOT_C16_ENTRY_SFS(sp_dot_ci16_sfs, sp_ci16, sp_ci16, int16_t, sp_dot_kernel_ci16)
SP_DOT_C16_ENTRY_SFS(sp_dot_i16_ci16_ci32_sfs, int16_t, sp_ci32, int32_t, sp_dot_kernel_i16_ci16)
SP_DOT_C16_ENTRY_SFS(sp_dot_i16_ci16_ci16_sfs, int16_t, sp_ci16, int16_t, sp_dot_kernel_i16_ci16)
SP_DOT_C16_ENTRY(sp_dot_ci16_ci64, sp_ci16, sp_ci64, sp_dot_kernel_ci16, (*o = sp_ci64{v[0], v[1]}))
SP_DOT_C16_ENTRY(sp_dot_i16_ci16_ci64, int16_t, sp_ci64, sp_dot_kernel_i16_ci16, (*o = sp_ci64{v[0], v[1]}))
SP_DOT_C16_ENTRY(sp_dot_ci16_cf32, sp_ci16, sp_cf32, sp_dot_kernel_ci16,
                 (*o = sp_cf32{static_cast<float>(v[0]), static_cast<float>(v[1])}))
SP_DOT_C16_ENTRY(sp_dot_i16_ci16_cf32, int16_t, sp_cf32, sp_dot_kernel_i16_ci16,
                 (*o = sp_cf32{static_cast<float>(v[0]), static_cast<float>(v[1])}))
#undef SP_DOT_C16_ENTRY
#undef SP_DOT_C16_ENTRY_SFS

// ---- Entries: double sums of integer products ----

SpStatus SPV(sp_dot_i32_sfs)(const int32_t* src1, const int32_t* src2, int32_t len, int32_t* out, int32_t sf) {
  return dot_scaled_entry(src1, src2, len, out, sf, SPV(sp_dot_i32_sfs_k1));
}
SpStatus SPV(sp_dot_i16_i32_i32_sfs)(const int16_t* src_i16, const int32_t* src_i32, int32_t len, int32_t* out,
                                     int32_t sf) {
  return dot_scaled_entry(src_i16, src_i32, len, out, sf, SPV(sp_dot_i16_i32_i32_sfs_k1));
}
SpStatus SPV(sp_dot_ci32_sfs)(const sp_ci32* src1, const sp_ci32* src2, int32_t len, sp_ci32* out, int32_t sf) {
  return dot_scaled_entry(src1, src2, len, out, sf, SPV(sp_dot_ci32_sfs_k1));
}
SpStatus SPV(sp_dot_i32_ci32_ci32_sfs)(const int32_t* src1, const sp_ci32* src2, int32_t len, sp_ci32* out,
                                       int32_t sf) {
  return dot_scaled_entry(src1, src2, len, out, sf, SPV(sp_dot_i32_ci32_ci32_sfs_k1));
}

}  // extern "C"
