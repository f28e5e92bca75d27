// Minimum and maximum, processor variants: one source for variants 1 and 2.
//
// The integer reductions are order-free (minimum and maximum are
// idempotent), so every vector of the source is visited once or, at the
// edges, twice: short sources are padded with their first element, the last
// partial vector is an overlapping load of the last full one. Indexes come
// from a second pass for the first element equal to the extreme. The float
// and double reductions group their elements in lanes as the kernels state
// (the processor's MAXPS/MINPS with the running value first, as the
// baseline's sequential rule), so only data with NaN or zeros of both signs
// (or denormals under DAZ, which MAXPS/MINPS store as zeros) can tell them
// from the baseline.
#include "sp/v1/variant.h"

#include <emmintrin.h>
#include <pmmintrin.h>

#include <cstdint>
#include <cstring>

#include "sp/core/sp_dispatch.h"
#include "sp/v1/minmax.h"
#include "sp/v1/reduce.h"

namespace {

// ---- Order-free integer scans ----

// f(v) for vectors of E elements covering src[0..n): a short source padded
// with its first element; else the first vector unaligned, aligned vectors
// from the next 16-byte boundary (unaligned for a source that is not a
// multiple of the element size), the last vector ending at the last element.
template <class T, class F>
__attribute__((always_inline)) inline void scan(const T* p, int64_t n, F f) {
  constexpr int64_t E = 16 / sizeof(T);
  if (n < E) {
    T pad[E];
    for (int64_t k = 0; k < E; ++k) pad[k] = p[k < n ? k : 0];
    f(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pad)));
    return;
  }
  f(vload<false>(p));
  int64_t i = E;
  if ((addr(p) % sizeof(T)) == 0) {
    i = to_boundary(p, sizeof(T));
    if (i == 0) i = E;
    for (; n - i >= 2 * E; i += 2 * E) {
      f(vload<true>(p + i));
      f(vload<true>(p + i + E));
    }
    for (; n - i >= E; i += E) f(vload<true>(p + i));
  } else {
    for (; n - i >= E; i += E) f(vload<false>(p + i));
  }
  if (i < n) f(vload<false>(p + n - E));
}

template <bool Max>
inline __m128i op16(__m128i a, __m128i b) {
  return Max ? _mm_max_epi16(a, b) : _mm_min_epi16(a, b);
}
// The extreme of the eight words of v.
template <bool Max>
inline int16_t fold16(__m128i v) {
  v = op16<Max>(v, _mm_unpackhi_epi64(v, v));
  v = op16<Max>(v, _mm_shuffle_epi32(v, 0x01));
  v = op16<Max>(v, _mm_srli_epi32(v, 16));
  return static_cast<int16_t>(_mm_cvtsi128_si32(v));
}

// Lanes where x beats acc take x (no packed 32-bit maximum in SSE2).
template <bool Max>
inline __m128i op32(__m128i acc, __m128i x) {
  const __m128i m = Max ? _mm_cmpgt_epi32(x, acc) : _mm_cmpgt_epi32(acc, x);
  return _mm_or_si128(_mm_and_si128(m, x), _mm_andnot_si128(m, acc));
}
template <bool Max>
inline int32_t fold32(__m128i v) {
  v = op32<Max>(v, _mm_shuffle_epi32(v, 0x4E));
  v = op32<Max>(v, _mm_shuffle_epi32(v, 0xB1));
  return _mm_cvtsi128_si32(v);
}

template <bool Max>
int16_t extreme16(const int16_t* p, int64_t n) {
  __m128i acc = _mm_set1_epi16(p[0]);
  scan(p, n, [&](__m128i v) { acc = op16<Max>(acc, v); });
  return fold16<Max>(acc);
}

template <bool Max>
int32_t extreme32(const int32_t* p, int64_t n) {
  __m128i acc = _mm_set1_epi32(p[0]);
  scan(p, n, [&](__m128i v) { acc = op32<Max>(acc, v); });
  return fold32<Max>(acc);
}

// Index of the lowest set bit of a nonzero mask (a plain loop: the compiler
// turns its bit-scan builtin into TZCNT, which these processors lack).
inline int lowest_bit(unsigned m) {
  int k = 0;
  for (; (m & 1u) == 0; m >>= 1) ++k;
  return k;
}

// Position of the first element equal to v (present in the source), four
// (eight) elements per step.
inline int32_t first_equal32(const int32_t* p, int64_t n, int32_t v) {
  const __m128i t = _mm_set1_epi32(v);
  int64_t i = 0;
  for (; n - i >= 4; i += 4) {
    const int m = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(vload<false>(p + i), t)));
    if (m != 0) return static_cast<int32_t>(i + lowest_bit(static_cast<unsigned>(m)));
  }
  for (; i < n; ++i) {
    if (p[i] == v) return static_cast<int32_t>(i);
  }
  return 0;
}
// First element equal to a or b; 0 when none is.
inline int32_t first_equal16(const int16_t* p, int64_t n, int16_t a, int16_t b) {
  const __m128i ta = _mm_set1_epi16(a), tb = _mm_set1_epi16(b);
  int64_t i = 0;
  for (; n - i >= 8; i += 8) {
    const __m128i x = vload<false>(p + i);
    const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(x, ta), _mm_cmpeq_epi16(x, tb)));
    if (m != 0) return static_cast<int32_t>(i + lowest_bit(static_cast<unsigned>(m)) / 2);
  }
  for (; i < n; ++i) {
    if (p[i] == a || p[i] == b) return static_cast<int32_t>(i);
  }
  return 0;
}

// The largest magnitude of 16-bit data, exact (32768 for -32768), from the
// minimum and the maximum.
inline int32_t max_mag16(const int16_t* p, int64_t n) {
  __m128i mn = _mm_set1_epi16(p[0]), mx = mn;
  scan(p, n, [&](__m128i v) {
    mn = _mm_min_epi16(mn, v);
    mx = _mm_max_epi16(mx, v);
  });
  const int32_t lo = fold16<false>(mn), hi = fold16<true>(mx);
  return -lo > hi ? -lo : hi;
}
// The smallest magnitude of 16-bit data, saturated (-32768 gives 32767).
inline int16_t min_mag16(const int16_t* p, int64_t n) {
  auto mag = [](__m128i x) {
    const __m128i s = _mm_srai_epi16(x, 15);
    return _mm_subs_epi16(_mm_xor_si128(x, s), s);
  };
  __m128i acc = mag(_mm_set1_epi16(p[0]));
  scan(p, n, [&](__m128i v) { acc = _mm_min_epi16(acc, mag(v)); });
  return fold16<false>(acc);
}
// The largest magnitude of 32-bit data, exact, from the minimum and maximum.
inline uint32_t max_mag32(const int32_t* p, int64_t n) {
  __m128i mn = _mm_set1_epi32(p[0]), mx = mn;
  scan(p, n, [&](__m128i v) {
    mn = op32<false>(mn, v);
    mx = op32<true>(mx, v);
  });
  auto mag = [](int32_t x) { return x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x); };
  const uint32_t lo = mag(fold32<false>(mn)), hi = mag(fold32<true>(mx));
  return lo > hi ? lo : hi;
}
// The smallest magnitude of 32-bit data, saturated: (x XOR s) - (e XOR s),
// s the sign mask, e the mask of -2^31.
inline int32_t min_mag32(const int32_t* p, int64_t n) {
  const __m128i most = _mm_set1_epi32(INT32_MIN);
  auto mag = [&](__m128i x) {
    const __m128i s = _mm_srai_epi32(x, 31), e = _mm_cmpeq_epi32(x, most);
    return _mm_sub_epi32(_mm_xor_si128(x, s), _mm_xor_si128(e, s));
  };
  __m128i acc = mag(_mm_set1_epi32(p[0]));
  scan(p, n, [&](__m128i v) { acc = op32<false>(acc, mag(v)); });
  return fold32<false>(acc);
}

inline int16_t sat_mag16(int32_t m) { return static_cast<int16_t>(m > INT16_MAX ? INT16_MAX : m); }
inline int32_t sat_mag32(uint32_t m) { return static_cast<int32_t>(m > INT32_MAX ? INT32_MAX : m); }

// The baseline's scalar magnitude scan with index (32-bit index members).
template <bool Max>
void abs_index32(const int32_t* p, int64_t n, int32_t* out, int32_t* out_index) {
  auto mag = [](int32_t x) { return x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x); };
  uint32_t m = mag(p[0]);
  int32_t k = 0;
  for (int64_t i = 1; i < n; ++i) {
    const uint32_t a = mag(p[i]);
    if (Max ? a > m : a < m) {
      m = a;
      k = static_cast<int32_t>(i);
    }
  }
  *out = sat_mag32(m);
  *out_index = k;
}

// ---- Float and double reductions ----

template <bool Max>
inline __m128 fop(__m128 acc, __m128 x) {
  return Max ? _mm_max_ps(acc, x) : _mm_min_ps(acc, x);
}
template <bool Max>
inline __m128 fop_ss(__m128 acc, const float* x) {
  return Max ? _mm_max_ss(acc, _mm_load_ss(x)) : _mm_min_ss(acc, _mm_load_ss(x));
}
template <bool Max, class F>
inline F sop(F acc, F x) {
  return Max ? (acc > x ? acc : x) : (acc < x ? acc : x);
}
template <bool Max>
inline __m128d dop(__m128d acc, __m128d x) {
  return Max ? _mm_max_pd(acc, x) : _mm_min_pd(acc, x);
}

// Lanes start as the first element. A source that is not a multiple of 4:
// groups of 4 unaligned into one accumulator. Otherwise single elements into
// lane 0 up to a 16-byte boundary (lane 0 is the result if they run out),
// one group of 4 at 16 modulo 32 (fewer left: singles into lane 0, which is
// the result), steps of 16 into four accumulators combined as
// op(op(A0, A2), op(A1, A3)), groups of 4. Then op(op(l0, l2), op(l1, l3))
// and the last 0 to 3 elements one by one.
template <bool Max>
float extreme_f32(const float* p, int64_t n) {
  __m128 acc = _mm_set1_ps(p[0]);
  int64_t i = 0;
  if ((addr(p) & 3) != 0) {
    for (; n - i >= 4; i += 4) acc = fop<Max>(acc, vload_ps<false>(p + i));
  } else {
    for (; !aligned16(p + i); ++i) {
      if (i == n) return _mm_cvtss_f32(acc);
      acc = fop_ss<Max>(acc, p + i);
    }
    if (i == n) return _mm_cvtss_f32(acc);
    if ((addr(p + i) & 31) == 16) {
      if (n - i < 4) {
        for (; i < n; ++i) acc = fop_ss<Max>(acc, p + i);
        return _mm_cvtss_f32(acc);
      }
      acc = fop<Max>(acc, _mm_load_ps(p + i));
      i += 4;
    }
    if (n - i >= 16) {
      __m128 a0 = acc, a1 = acc, a2 = acc, a3 = acc;
      for (; n - i >= 16; i += 16) {
        a0 = fop<Max>(a0, _mm_load_ps(p + i));
        a1 = fop<Max>(a1, _mm_load_ps(p + i + 4));
        a2 = fop<Max>(a2, _mm_load_ps(p + i + 8));
        a3 = fop<Max>(a3, _mm_load_ps(p + i + 12));
      }
      acc = fop<Max>(fop<Max>(a0, a2), fop<Max>(a1, a3));
    }
    for (; n - i >= 4; i += 4) acc = fop<Max>(acc, _mm_load_ps(p + i));
  }
  float r = sop<Max>(sop<Max>(lane_ps(acc, 0), lane_ps(acc, 2)), sop<Max>(lane_ps(acc, 1), lane_ps(acc, 3)));
  for (; i < n; ++i) r = sop<Max>(r, p[i]);
  return r;
}

// Both lanes start as the first element, which counts as taken when the
// source is 8 modulo 16. Steps of 8 into four accumulators (pairs by
// position) combined as op(op(A0, A1), op(A2, A3)); then 4 (two pairs in
// turn), 2, and a last single into the low lane; the result op(high, low).
template <bool Max, bool Aligned>
double extreme_f64_run(const double* p, int64_t i, int64_t n, __m128d acc) {
  if (n - i >= 8) {
    __m128d a0 = acc, a1 = acc, a2 = acc, a3 = acc;
    for (; n - i >= 8; i += 8) {
      a0 = dop<Max>(a0, vload_pd<Aligned>(p + i));
      a1 = dop<Max>(a1, vload_pd<Aligned>(p + i + 2));
      a2 = dop<Max>(a2, vload_pd<Aligned>(p + i + 4));
      a3 = dop<Max>(a3, vload_pd<Aligned>(p + i + 6));
    }
    acc = dop<Max>(dop<Max>(a0, a1), dop<Max>(a2, a3));
  }
  if (n - i >= 4) {
    acc = dop<Max>(acc, vload_pd<Aligned>(p + i));
    acc = dop<Max>(acc, vload_pd<Aligned>(p + i + 2));
    i += 4;
  }
  if (n - i >= 2) {
    acc = dop<Max>(acc, vload_pd<Aligned>(p + i));
    i += 2;
  }
  if (i < n) acc = Max ? _mm_max_sd(acc, _mm_load_sd(p + i)) : _mm_min_sd(acc, _mm_load_sd(p + i));
  return sop<Max>(hi_pd(acc), lo_pd(acc));
}
template <bool Max>
double extreme_f64(const double* p, int64_t n) {
  const __m128d acc = _mm_set1_pd(p[0]);
  const int64_t i = (addr(p) & 8) != 0 ? 1 : 0;
  return aligned16(p + i) ? extreme_f64_run<Max, true>(p, i, n, acc) : extreme_f64_run<Max, false>(p, i, n, acc);
}

// ---- Element-wise forms ----

// dst[i] = op(src[i], dst[i]) for whole vectors, then element by element.
template <class T, class V, class S>
void every(const T* src, T* dst, int64_t n, V vop, S sop1) {
  constexpr int64_t E = 16 / sizeof(T);
  int64_t i = 0;
  for (; n - i >= E; i += E) {
    const __m128i r = vop(vload<false>(src + i), vload<false>(dst + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), r);
  }
  for (; i < n; ++i) dst[i] = sop1(src[i], dst[i]);
}

// a where take_a is set, else b: the elements' own bits. The mask is hidden
// from the optimiser: clang sees a compare of a and b picking one of them and
// emits MINPS/MAXPS, which under DAZ write a zero in place of a denormal.
inline __m128i pick_bits(__m128 take_a, __m128i a, __m128i b) {
  __m128i m = _mm_castps_si128(take_a);
  __asm__("" : "+x"(m));
  return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
}

template <class P, class Fin>
inline SpStatus mm_entry(int32_t len, const P* src, const void* out, Fin finish) {
  const SpStatus st = vcheck(len, src, out);
  if (st != SP_OK) return st;
  finish();
  return SP_OK;
}

}  // namespace

extern "C" {

// ---- Kernels ----

void SPV(sp_max_f32_k1)(const float* src, int32_t len, float* out) { *out = extreme_f32<true>(src, len); }
void SPV(sp_min_f32_k1)(const float* src, int32_t len, float* out) { *out = extreme_f32<false>(src, len); }
void SPV(sp_max_f64_k1)(const double* src, int32_t len, double* out) { *out = extreme_f64<true>(src, len); }
void SPV(sp_min_f64_k1)(const double* src, int32_t len, double* out) { *out = extreme_f64<false>(src, len); }
void SPV(sp_max_i16_k1)(const int16_t* src, int32_t len, int16_t* out) { *out = extreme16<true>(src, len); }
void SPV(sp_min_i16_k1)(const int16_t* src, int32_t len, int16_t* out) { *out = extreme16<false>(src, len); }
void SPV(sp_max_i32_k1)(const int32_t* src, int32_t len, int32_t* out) { *out = extreme32<true>(src, len); }
void SPV(sp_min_i32_k1)(const int32_t* src, int32_t len, int32_t* out) { *out = extreme32<false>(src, len); }

void SPV(sp_max_index_i32_k1)(const int32_t* src, int32_t len, int32_t* out, int32_t* out_index) {
  const int32_t v = extreme32<true>(src, len);
  *out = v;
  *out_index = first_equal32(src, len, v);
}
void SPV(sp_min_index_i32_k1)(const int32_t* src, int32_t len, int32_t* out, int32_t* out_index) {
  const int32_t v = extreme32<false>(src, len);
  *out = v;
  *out_index = first_equal32(src, len, v);
}

void SPV(sp_max_abs_i16_k1)(const int16_t* src, int32_t len, int16_t* out) { *out = sat_mag16(max_mag16(src, len)); }
void SPV(sp_min_abs_i16_k1)(const int16_t* src, int32_t len, int16_t* out) { *out = min_mag16(src, len); }

// The first element whose exact magnitude is the largest, whichever its
// sign (the baseline's first occurrence).
void SPV(sp_max_abs_index_i16_k1)(const int16_t* src, int32_t len, int16_t* out, int32_t* out_index) {
  const int32_t m = max_mag16(src, len);
  *out = sat_mag16(m);
  *out_index = first_equal16(src, len, static_cast<int16_t>(-m), static_cast<int16_t>(m > INT16_MAX ? -m : m));
}
// The first element of the smallest exact magnitude: a saturated 32767
// matches 32767 and -32767 only, so -32768 is reported (at 0) only when
// every element is -32768.
void SPV(sp_min_abs_index_i16_k1)(const int16_t* src, int32_t len, int16_t* out, int32_t* out_index) {
  const int16_t m = min_mag16(src, len);
  *out = m;
  *out_index = first_equal16(src, len, m, static_cast<int16_t>(-m));
}

void SPV(sp_max_abs_i32_k1)(const int32_t* src, int32_t len, int32_t* out) { *out = sat_mag32(max_mag32(src, len)); }
void SPV(sp_min_abs_i32_k1)(const int32_t* src, int32_t len, int32_t* out) { *out = min_mag32(src, len); }

void SPV(sp_min_every_i16_ip_k1)(const int16_t* src, int16_t* srcdst, int32_t len) {
  every(src, srcdst, len, [](__m128i a, __m128i b) { return _mm_min_epi16(a, b); },
        [](int16_t a, int16_t b) { return b < a ? b : a; });
}
void SPV(sp_max_every_i16_ip_k1)(const int16_t* src, int16_t* srcdst, int32_t len) {
  every(src, srcdst, len, [](__m128i a, __m128i b) { return _mm_max_epi16(a, b); },
        [](int16_t a, int16_t b) { return a < b ? b : a; });
}
void SPV(sp_min_every_i32_ip_k1)(const int32_t* src, int32_t* srcdst, int32_t len) {
  every(src, srcdst, len, [](__m128i a, __m128i b) { return op32<false>(a, b); },
        [](int32_t a, int32_t b) { return b < a ? b : a; });
}
void SPV(sp_max_every_i32_ip_k1)(const int32_t* src, int32_t* srcdst, int32_t len) {
  every(src, srcdst, len, [](__m128i a, __m128i b) { return op32<true>(a, b); },
        [](int32_t a, int32_t b) { return a < b ? b : a; });
}
// src[i] < srcdst[i] ? src[i] : srcdst[i]: srcdst stays where either is NaN
// or both are zeros, as in the baseline. A compare picks the element's own
// bits: MINPS would turn a denormal that DAZ reads as zero into a zero, the
// baseline keeps it.
void SPV(sp_min_every_f32_ip_k1)(const float* src, float* srcdst, int32_t len) {
  every(reinterpret_cast<const int32_t*>(src), reinterpret_cast<int32_t*>(srcdst), len,
        [](__m128i a, __m128i b) { return pick_bits(_mm_cmplt_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b)), a, b); },
        [](int32_t a, int32_t b) {
          float x, y;
          std::memcpy(&x, &a, 4);
          std::memcpy(&y, &b, 4);
          return x < y ? a : b;
        });
}
void SPV(sp_max_every_f32_ip_k1)(const float* src, float* srcdst, int32_t len) {
  every(reinterpret_cast<const int32_t*>(src), reinterpret_cast<int32_t*>(srcdst), len,
        [](__m128i a, __m128i b) { return pick_bits(_mm_cmpgt_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b)), a, b); },
        [](int32_t a, int32_t b) {
          float x, y;
          std::memcpy(&x, &a, 4);
          std::memcpy(&y, &b, 4);
          return x > y ? a : b;
        });
}

// ---- Entries ----

#define SP_MM_ENTRY(name, T)                                                          \
  SpStatus SPV(name)(const T* src, int32_t len, T* out) {                             \
    return mm_entry(len, src, out, [&] { SPV(name##_k1)(src, len, out); });           \
  }
SP_MM_ENTRY(sp_max_f32, float)
SP_MM_ENTRY(sp_min_f32, float)
SP_MM_ENTRY(sp_max_f64, double)
SP_MM_ENTRY(sp_min_f64, double)
SP_MM_ENTRY(sp_max_i16, int16_t)
SP_MM_ENTRY(sp_min_i16, int16_t)
SP_MM_ENTRY(sp_max_i32, int32_t)
SP_MM_ENTRY(sp_max_abs_i16, int16_t)
SP_MM_ENTRY(sp_min_abs_i16, int16_t)
SP_MM_ENTRY(sp_max_abs_i32, int32_t)
SP_MM_ENTRY(sp_min_abs_i32, int32_t)
#undef SP_MM_ENTRY

// Computed in the entry (no kernel call).
SpStatus SPV(sp_min_i32)(const int32_t* src, int32_t len, int32_t* out_min) {
  return mm_entry(len, src, out_min, [&] { *out_min = extreme32<false>(src, len); });
}

#define SP_MM_INDEX_ENTRY(name, T, plain, body)                                          \
  SpStatus SPV(name)(const T* src, int32_t len, T* out, int32_t* out_index) {            \
    const SpStatus st = vcheck(len, src, out);                                           \
    if (st != SP_OK) return st;                                                          \
    if (out_index == nullptr) return SPV(plain)(src, len, out);                          \
    body;                                                                                \
    return SP_OK;                                                                        \
  }
SP_MM_INDEX_ENTRY(sp_max_index_i32, int32_t, sp_max_i32, SPV(sp_max_index_i32_k1)(src, len, out, out_index))
SP_MM_INDEX_ENTRY(sp_min_index_i32, int32_t, sp_min_i32, SPV(sp_min_index_i32_k1)(src, len, out, out_index))
SP_MM_INDEX_ENTRY(sp_max_abs_index_i16, int16_t, sp_max_abs_i16, SPV(sp_max_abs_index_i16_k1)(src, len, out, out_index))
SP_MM_INDEX_ENTRY(sp_min_abs_index_i16, int16_t, sp_min_abs_i16, SPV(sp_min_abs_index_i16_k1)(src, len, out, out_index))
SP_MM_INDEX_ENTRY(sp_max_abs_index_i32, int32_t, sp_max_abs_i32, (abs_index32<true>(src, len, out, out_index)))
SP_MM_INDEX_ENTRY(sp_min_abs_index_i32, int32_t, sp_min_abs_i32, (abs_index32<false>(src, len, out, out_index)))
#undef SP_MM_INDEX_ENTRY

#define SP_EVERY_ENTRY(name, T)                                                  \
  SpStatus SPV(name)(const T* src, T* srcdst, int32_t len) {                     \
    return mm_entry(len, src, srcdst, [&] { SPV(name##_k1)(src, srcdst, len); }); \
  }
SP_EVERY_ENTRY(sp_min_every_i16_ip, int16_t)
SP_EVERY_ENTRY(sp_max_every_i16_ip, int16_t)
SP_EVERY_ENTRY(sp_min_every_i32_ip, int32_t)
SP_EVERY_ENTRY(sp_max_every_i32_ip, int32_t)
SP_EVERY_ENTRY(sp_min_every_f32_ip, float)
SP_EVERY_ENTRY(sp_max_every_f32_ip, float)
#undef SP_EVERY_ENTRY

}  // extern "C"
