// Dot products, processor variants: one source for variants 1 and 2.
//
// 16-bit data: PMADDWD pair sums, biased by -1 so the one pair sum that wraps
// stays in range, widened to 64-bit lanes; the sums are exact. 32-bit and
// 16-by-32-bit data: products in double, added into fixed partial sums under
// round-to-nearest, then scaled. Float data: fixed partial sums per kernel
// (see each kernel), so a result depends only on the data, the length and
// the alignment of the sources.
#include "sp/v1/variant.h"

#include <emmintrin.h>
#include <pmmintrin.h>

#include <cstdint>
#include <limits>

#include "sp/core/sp_dispatch.h"
#include "sp/v1/dot.h"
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

// The 64-bit sum S scaled to T: sf clamped to 31 (15 for a left shift into
// 16 bits), rounding to nearest with ties to even, saturation last.
template <class T>
T scale_dot(int64_t s, int32_t sf) {
  constexpr int64_t hi = std::numeric_limits<T>::max(), lo = std::numeric_limits<T>::min();
  if (sf > 0) {
    const int32_t k = sf > 31 ? 31 : sf;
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

// ---- 32-bit and 16-by-32-bit data: double sums ----

inline __m128d pd_of(__m128i v) { return _mm_cvtepi32_pd(v); }
inline __m128d pd_hi(__m128i v) { return _mm_cvtepi32_pd(_mm_shuffle_epi32(v, 0xEE)); }
inline __m128d pd_pair(const int32_t* p) { return pd_of(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); }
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
  out->re = scale_dot<T>(v[0], sf);
  out->im = scale_dot<T>(v[1], sf);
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

// Head into lane a of A until src1 is 16-byte aligned; rounds of 8:
// A += (p0, p1), B += (p2, p3), A += (p4, p5), B += (p6, p7); tail into A.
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

// ---- Entries: 16-bit data ----

SpStatus SPV(sp_dot_i16_i32_sfs)(const int16_t* src1, const int16_t* src2, int32_t len, int32_t* out, int32_t sf) {
  return dot16_entry(src1, src2, len, out, [&](int32_t* o) {
    int64_t s;
    if (len <= 256) {
      SPV(sp_dot_i16_i32_sfs_k1)(src1, src2, len, &s);
    } else {
      SPV(sp_dot_kernel_i16)(src1, src2, len, &s);
    }
    *o = scale_dot<int32_t>(s, sf);
  });
}

SpStatus SPV(sp_dot_i16_sfs)(const int16_t* src1, const int16_t* src2, int32_t len, int16_t* out, int32_t sf) {
  return dot16_entry(src1, src2, len, out, [&](int16_t* o) {
    int64_t s;
    SPV(sp_dot_kernel_i16)(src1, src2, len, &s);
    *o = scale_dot<int16_t>(s, sf);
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
