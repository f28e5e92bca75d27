// Sums, processor variants: one source for variants 1 and 2.
//
// 32-bit data: sign-extended into 64-bit lanes, exact. 16-bit data: PMADDWD
// against ones into 32-bit lanes, closed into 64 bits every 65536 elements
// (no lane can overflow within a block), held as an exact double and scaled
// through 2^-sf under round-to-nearest. Float data: the partial sums each
// kernel states, so a result depends only on the data, the length and the
// source's alignment.
#include "sp/v1/variant.h"

#include <emmintrin.h>
#include <pmmintrin.h>

#include <cstdint>

#include "sp/core/sp_exact.h"
#include "sp/core/sp_dispatch.h"
#include "sp/v1/reduce.h"
#include "sp/v1/sum.h"

namespace {

constexpr int64_t kBlock16 = 65536;

// Exact sum of 16-bit data: eight words per load, pair sums against ones in
// 32-bit lanes, the lanes closed into 64 bits after each block.
template <bool Aligned>
int64_t sum16_run(const int16_t* p, int64_t n) {
  const __m128i ones = _mm_set1_epi16(1);
  int64_t total = 0;
  int64_t i = 0;
  while (n - i >= 8) {
    const int64_t end = n - i > kBlock16 ? i + kBlock16 : n;
    __m128i a = _mm_setzero_si128(), b = a;
    for (; end - i >= 16; i += 16) {
      a = _mm_add_epi32(a, _mm_madd_epi16(vload<Aligned>(p + i), ones));
      b = _mm_add_epi32(b, _mm_madd_epi16(vload<Aligned>(p + i + 8), ones));
    }
    if (end - i >= 8) {
      a = _mm_add_epi32(a, _mm_madd_epi16(vload<false>(p + i), ones));
      i += 8;
    }
    __m128i lo = _mm_setzero_si128(), hi = lo;
    add_wide(_mm_add_epi32(a, b), lo, hi);
    total += hsum64(_mm_add_epi64(lo, hi));
  }
  for (; i < n; ++i) total += p[i];
  return total;
}

int64_t sum16(const int16_t* p, int64_t n) {
  int64_t h = (addr(p) & 1) == 0 ? to_boundary(p, 2) : 0;
  if (h > n) h = n;
  int64_t s = 0;
  for (int64_t i = 0; i < h; ++i) s += p[i];
  return s + (aligned16(p + h) ? sum16_run<true>(p + h, n - h) : sum16_run<false>(p + h, n - h));
}

// Complex 16-bit data: real and imaginary words separated in each load, so
// lanes 0 and 2 carry real pair sums and lanes 1 and 3 imaginary ones.
void sumc16(const int16_t* p, int64_t n, int64_t out[2]) {
  const __m128i ones = _mm_set1_epi16(1);
  int64_t re = 0, im = 0;
  int64_t i = 0;
  while (n - i >= 4) {
    const int64_t end = n - i > kBlock16 ? i + kBlock16 : n;
    __m128i a = _mm_setzero_si128();
    for (; end - i >= 4; i += 4) {
      const __m128i v = vload<false>(p + 2 * i);
      a = _mm_add_epi32(a, _mm_madd_epi16(_mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xD8), 0xD8), ones));
    }
    __m128i lo = _mm_setzero_si128(), hi = lo;
    add_wide(a, lo, hi);
    const __m128i t = _mm_add_epi64(lo, hi);
    re += lane64(t, 0);
    im += lane64(t, 1);
  }
  for (; i < n; ++i) {
    re += p[2 * i];
    im += p[2 * i + 1];
  }
  out[0] = re;
  out[1] = im;
}

// An exact sum held in a double times 2^-sf (from its exponent field),
// clamped and rounded to nearest; 0 stays 0 for every sf. Call under
// round-to-nearest.
inline int32_t scale_sum16(double v, int32_t sf) {
  if (v == 0.0) return 0;
  return sat_round_i32(v * pow2_neg_field(sf));
}

// ---- Single precision, hint 1: blocks of 32768 floats ----

constexpr int64_t kBlockF32 = 32768;

// One block in single precision: four accumulators over steps of 16 folded
// as (V0 + V2) + (V1 + V3), then groups of 4, a pair into lanes 0 and 1, a
// single into lane 0; the two partial sums are lanes 0 + 2 and 1 + 3. The
// position moves past the block.
template <bool Aligned>
inline sp_f32_parts sum_block_f32(const float** pos, int64_t n) {
  const float* p = *pos;
  *pos = p + n;
  __m128 v0 = _mm_setzero_ps();
  int64_t i = 0;
  if (n >= 16) {
    __m128 v1 = v0, v2 = v0, v3 = v0;
    for (; n - i >= 16; i += 16) {
      v0 = _mm_add_ps(v0, vload_ps<Aligned>(p + i));
      v1 = _mm_add_ps(v1, vload_ps<Aligned>(p + i + 4));
      v2 = _mm_add_ps(v2, vload_ps<Aligned>(p + i + 8));
      v3 = _mm_add_ps(v3, vload_ps<Aligned>(p + i + 12));
    }
    v0 = _mm_add_ps(_mm_add_ps(v0, v2), _mm_add_ps(v1, v3));
  }
  for (; n - i >= 4; i += 4) v0 = _mm_add_ps(v0, vload_ps<false>(p + i));
  if (n - i >= 2) {
    v0 = _mm_add_ps(v0, _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i))));
    i += 2;
  }
  if (i < n) v0 = _mm_add_ss(v0, _mm_load_ss(p + i));
  return {lane_ps(v0, 0) + lane_ps(v0, 2), lane_ps(v0, 1) + lane_ps(v0, 3)};
}

// Head floats (to a 16-byte boundary, at most 3) into lane a of D, each
// followed by `after_head` (the complex sum swaps its lanes); then the
// blocks, their partial sums into lanes a and b. Returns the head length.
template <class AfterHead>
int64_t sum_f32_blocks_into(const float* p, int64_t n, double d[2], AfterHead after_head) {
  int64_t i = 0;
  while (i < n && ((addr(p + i) >> 2) & 3) != 0) {
    d[0] += static_cast<double>(p[i++]);
    after_head();
  }
  const int64_t head = i;
  if (i == n) return head;
  const bool aligned = (addr(p) & 3) == 0;
  const float* q = p + i;
  do {
    const int32_t m = static_cast<int32_t>(n - i > kBlockF32 ? kBlockF32 : n - i);
    const sp_f32_parts part = aligned ? SPV(sp_sum_block_f32_aligned)(&q, m) : SPV(sp_sum_block_f32_unaligned)(&q, m);
    d[0] += static_cast<double>(part.even);
    d[1] += static_cast<double>(part.odd);
    i += m;
  } while (i < n);
  return head;
}

// ---- Double-precision accumulation ----

inline __m128d pd_from_f32(const float* p) {
  return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

}  // namespace

extern "C" {

// ---- Kernels: integer data ----

void SPV(sp_sum_i32_sfs_k1)(const int32_t* src, int32_t len, int32_t* out, int32_t sf) {
  int64_t s = 0;
  int64_t i = 0;
  for (; i < len && !aligned16(src + i); ++i) s += src[i];
  __m128i a = _mm_setzero_si128(), b = a, c = a, d = a;
  for (; len - i >= 8; i += 8) {
    add_wide(_mm_load_si128(reinterpret_cast<const __m128i*>(src + i)), a, b);
    add_wide(_mm_load_si128(reinterpret_cast<const __m128i*>(src + i + 4)), c, d);
  }
  s += hsum64(_mm_add_epi64(_mm_add_epi64(a, b), _mm_add_epi64(c, d)));
  for (; i < len; ++i) s += src[i];
  *out = scale_exact<int32_t>(s, sf, 63);
}

void SPV(sp_sum_i16_i32_sfs_k2)(const int16_t* src, double* sum, int32_t len) {
  *sum = static_cast<double>(sum16(src, len));
}

int32_t SPV(sp_sum_i16_i32_sfs_k3)(const double* sum, int32_t sf) {
  const uint32_t csr = nearest_enter();
  int32_t r = scale_sum16(*sum, sf);
  nearest_leave(csr, r);
  return r;
}

int32_t SPV(sp_sum_i16_i32_sfs_k1)(const int16_t* src, int32_t len, int32_t sf) {
  double s;
  SPV(sp_sum_i16_i32_sfs_k2)(src, &s, len);
  return SPV(sp_sum_i16_i32_sfs_k3)(&s, sf);
}

void SPV(sp_sum_ci16_ci32_sfs_k2)(const sp_ci16* src, double sum[2], int32_t len) {
  int64_t v[2];
  sumc16(reinterpret_cast<const int16_t*>(src), len, v);
  sum[0] = static_cast<double>(v[0]);
  sum[1] = static_cast<double>(v[1]);
}

void SPV(sp_sum_ci16_ci32_sfs_k3)(const double sum[2], sp_ci32* out, int32_t sf) {
  const uint32_t csr = nearest_enter();
  sp_ci32 r{scale_sum16(sum[0], sf), scale_sum16(sum[1], sf)};
  nearest_leave(csr, r);
  *out = r;
}

void SPV(sp_sum_ci16_ci32_sfs_k1)(const sp_ci16* src, int32_t len, sp_ci32* out, int32_t sf) {
  double s[2];
  SPV(sp_sum_ci16_ci32_sfs_k2)(src, s, len);
  SPV(sp_sum_ci16_ci32_sfs_k3)(s, out, sf);
}

// ---- Kernels: float data ----

sp_f32_parts SPV(sp_sum_block_f32_aligned)(const float** pos, int32_t count) {
  return sum_block_f32<true>(pos, count);
}
sp_f32_parts SPV(sp_sum_block_f32_unaligned)(const float** pos, int32_t count) {
  return sum_block_f32<false>(pos, count);
}

void SPV(sp_sum_f32_blocks)(const float* src, int32_t len, double* sum) {
  double d[2] = {0.0, 0.0};
  sum_f32_blocks_into(src, len, d, [] {});
  *sum = d[0] + d[1];
}

// The 2 len floats of a complex vector: lane a takes the head floats and
// the lanes swap after each, so the block sums land on the right parts.
void SPV(sp_sum_cf32_blocks)(const sp_cf32* src, int32_t len, double sum[2]) {
  double d[2] = {0.0, 0.0};
  const int64_t head = sum_f32_blocks_into(&src[0].re, 2 * static_cast<int64_t>(len), d, [&] {
    const double t = d[0];
    d[0] = d[1];
    d[1] = t;
  });
  const bool odd = (head & 1) != 0;
  sum[0] = odd ? d[1] : d[0];
  sum[1] = odd ? d[0] : d[1];
}

// Four two-lane sums D0..D3 (eight double lanes): the first float into lane
// a of D0 when the source is 4 modulo 8; steps of 8 floats; D0 += D2,
// D1 += D3; a group of 4 into D0 and D1, a pair into D0, a single into lane
// a of D0; the result (D0 + D1), lane a + lane b.
void SPV(sp_sum_f32_double)(const float* src, int32_t len, double* sum) {
  __m128d d0 = _mm_setzero_pd(), d1 = d0, d2 = d0, d3 = d0;
  int64_t i = 0;
  if ((addr(src) & 7) == 4) d0 = _mm_add_sd(d0, _mm_set_sd(src[i++]));
  for (; len - i >= 8; i += 8) {
    d0 = _mm_add_pd(d0, pd_from_f32(src + i));
    d1 = _mm_add_pd(d1, pd_from_f32(src + i + 2));
    d2 = _mm_add_pd(d2, pd_from_f32(src + i + 4));
    d3 = _mm_add_pd(d3, pd_from_f32(src + i + 6));
  }
  d0 = _mm_add_pd(d0, d2);
  d1 = _mm_add_pd(d1, d3);
  if (len - i >= 4) {
    d0 = _mm_add_pd(d0, pd_from_f32(src + i));
    d1 = _mm_add_pd(d1, pd_from_f32(src + i + 2));
    i += 4;
  }
  if (len - i >= 2) {
    d0 = _mm_add_pd(d0, pd_from_f32(src + i));
    i += 2;
  }
  if (i < len) d0 = _mm_add_sd(d0, _mm_set_sd(src[i]));
  d0 = _mm_add_pd(d0, d1);
  *sum = lo_pd(d0) + hi_pd(d0);
}

// Four complex double sums by position in steps of 4; D0 += D2, D1 += D3;
// a pair into D0 and D1, a single into D0; the result D0 + D1.
void SPV(sp_sum_cf32_double)(const sp_cf32* src, int32_t len, double sum[2]) {
  __m128d d0 = _mm_setzero_pd(), d1 = d0, d2 = d0, d3 = d0;
  int64_t i = 0;
  for (; len - i >= 4; i += 4) {
    d0 = _mm_add_pd(d0, pd_from_f32(&src[i].re));
    d1 = _mm_add_pd(d1, pd_from_f32(&src[i + 1].re));
    d2 = _mm_add_pd(d2, pd_from_f32(&src[i + 2].re));
    d3 = _mm_add_pd(d3, pd_from_f32(&src[i + 3].re));
  }
  d0 = _mm_add_pd(d0, d2);
  d1 = _mm_add_pd(d1, d3);
  if (len - i >= 2) {
    d0 = _mm_add_pd(d0, pd_from_f32(&src[i].re));
    d1 = _mm_add_pd(d1, pd_from_f32(&src[i + 1].re));
    i += 2;
  }
  if (i < len) d0 = _mm_add_pd(d0, pd_from_f32(&src[i].re));
  d0 = _mm_add_pd(d0, d1);
  sum[0] = lo_pd(d0);
  sum[1] = hi_pd(d0);
}

double SPV(sp_sum_f32_hint)(const float* src, int32_t len, SpAlgHint hint) {
  double s;
  if (hint == SP_HINT_FAST) {
    SPV(sp_sum_f32_blocks)(src, len, &s);
  } else {
    SPV(sp_sum_f32_double)(src, len, &s);
  }
  return static_cast<double>(static_cast<float>(s));
}

void SPV(sp_sum_cf32_hint)(const sp_cf32* src, int32_t len, double sum[2], SpAlgHint hint) {
  if (hint == SP_HINT_FAST) {
    SPV(sp_sum_cf32_blocks)(src, len, sum);
  } else {
    SPV(sp_sum_cf32_double)(src, len, sum);
  }
}

// A0 = (x0, 0) when the source is 8 modulo 16; steps of 8 into A0..A3 (two
// lanes each), folded as (A0 + A1) + (A2 + A3); a group of 4 and a pair into
// A0 pair by pair, a single into lane a; the result lane b + lane a.
void SPV(sp_sum_f64_k1)(const double* src, int32_t len, double* out) {
  __m128d a0 = _mm_setzero_pd();
  int64_t i = 0;
  if ((addr(src) & 15) == 8) a0 = _mm_set_sd(src[i++]);
  auto ld = [&](int64_t k) { return vload_pd<false>(src + k); };
  if (len - i >= 8) {
    __m128d a1 = _mm_setzero_pd(), a2 = a1, a3 = a1;
    for (; len - i >= 8; i += 8) {
      a0 = _mm_add_pd(a0, ld(i));
      a1 = _mm_add_pd(a1, ld(i + 2));
      a2 = _mm_add_pd(a2, ld(i + 4));
      a3 = _mm_add_pd(a3, ld(i + 6));
    }
    a0 = _mm_add_pd(_mm_add_pd(a0, a1), _mm_add_pd(a2, a3));
  }
  for (; len - i >= 2; i += 2) a0 = _mm_add_pd(a0, ld(i));
  if (i < len) a0 = _mm_add_sd(a0, _mm_set_sd(src[i]));
  *out = hi_pd(a0) + lo_pd(a0);
}

// When bit 3 of the address is set, lane b starts as the first real part and
// the doubles that follow are read as (imaginary, next real) pairs, the last
// imaginary part added at the end. 16-byte aligned pairs go in steps of 4
// into A0..A3, folded as (A0 + A2) + (A1 + A3), the last 0 to 3 pairs into
// A0; unaligned pairs one at a time into A0.
void SPV(sp_sum_cf64_k1)(const sp_cf64* src, int32_t len, sp_cf64* out) {
  const double* p = &src[0].re;
  int64_t pairs = len;
  __m128d a0 = _mm_setzero_pd();
  const bool shifted = (addr(p) & 8) != 0;
  if (shifted) {
    a0 = _mm_set_pd(p[0], 0.0);
    ++p;
    --pairs;
  }
  int64_t i = 0;
  auto pair = [&](int64_t k) { return vload_pd<false>(p + 2 * k); };
  if (aligned16(p)) {
    if (pairs >= 4) {
      __m128d a1 = _mm_setzero_pd(), a2 = a1, a3 = a1;
      for (; pairs - i >= 4; i += 4) {
        a0 = _mm_add_pd(a0, pair(i));
        a1 = _mm_add_pd(a1, pair(i + 1));
        a2 = _mm_add_pd(a2, pair(i + 2));
        a3 = _mm_add_pd(a3, pair(i + 3));
      }
      a0 = _mm_add_pd(_mm_add_pd(a0, a2), _mm_add_pd(a1, a3));
    }
  }
  for (; i < pairs; ++i) a0 = _mm_add_pd(a0, pair(i));
  if (shifted) {
    a0 = _mm_add_sd(a0, _mm_set_sd(p[2 * pairs]));
    *out = sp_cf64{hi_pd(a0), lo_pd(a0)};
  } else {
    *out = sp_cf64{lo_pd(a0), hi_pd(a0)};
  }
}

// ---- Entries ----

SpStatus SPV(sp_sum_i32_sfs)(const int32_t* src, int32_t len, int32_t* out, int32_t sf) {
  const SpStatus st = vcheck(len, src, out);
  if (st != SP_OK) return st;
  SPV(sp_sum_i32_sfs_k1)(src, len, out, sf);
  return SP_OK;
}

SpStatus SPV(sp_sum_i16_i32_sfs)(const int16_t* src, int32_t len, int32_t* out, int32_t sf) {
  const SpStatus st = vcheck(len, src, out);
  if (st != SP_OK) return st;
  *out = SPV(sp_sum_i16_i32_sfs_k1)(src, len, sf);
  return SP_OK;
}

SpStatus SPV(sp_sum_i16_sfs)(const int16_t* src, int32_t len, int16_t* out, int32_t sf) {
  int32_t v = 0;
  const SpStatus st = SPV(sp_sum_i16_i32_sfs)(src, len, out == nullptr ? nullptr : &v, sf);
  if (st != SP_OK) return st;
  *out = sp::sat16(v);
  return SP_OK;
}

SpStatus SPV(sp_sum_ci16_ci32_sfs)(const sp_ci16* src, int32_t len, sp_ci32* out, int32_t sf) {
  const SpStatus st = vcheck(len, src, out);
  if (st != SP_OK) return st;
  SPV(sp_sum_ci16_ci32_sfs_k1)(src, len, out, sf);
  return SP_OK;
}

SpStatus SPV(sp_sum_ci16_sfs)(const sp_ci16* src, int32_t len, sp_ci16* out, int32_t sf) {
  sp_ci32 v{};
  const SpStatus st = SPV(sp_sum_ci16_ci32_sfs)(src, len, out == nullptr ? nullptr : &v, sf);
  if (st != SP_OK) return st;
  *out = sp_ci16{sp::sat16(v.re), sp::sat16(v.im)};
  return SP_OK;
}

SpStatus SPV(sp_sum_f32)(const float* src, int32_t len, float* out, SpAlgHint hint) {
  const SpStatus st = vcheck(len, src, out);
  if (st != SP_OK) return st;
  *out = static_cast<float>(SPV(sp_sum_f32_hint)(src, len, hint));
  return SP_OK;
}

SpStatus SPV(sp_sum_cf32)(const sp_cf32* src, int32_t len, sp_cf32* out, SpAlgHint hint) {
  const SpStatus st = vcheck(len, src, out);
  if (st != SP_OK) return st;
  double s[2];
  SPV(sp_sum_cf32_hint)(src, len, s, hint);
  *out = sp_cf32{static_cast<float>(s[0]), static_cast<float>(s[1])};
  return SP_OK;
}

SpStatus SPV(sp_sum_f64)(const double* src, int32_t len, double* out) {
  const SpStatus st = vcheck(len, src, out);
  if (st != SP_OK) return st;
  SPV(sp_sum_f64_k1)(src, len, out);
  return SP_OK;
}

SpStatus SPV(sp_sum_cf64)(const sp_cf64* src, int32_t len, sp_cf64* out) {
  const SpStatus st = vcheck(len, src, out);
  if (st != SP_OK) return st;
  SPV(sp_sum_cf64_k1)(src, len, out);
  return SP_OK;
}

}  // extern "C"
