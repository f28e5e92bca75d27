// Norms, processor variants: one source for variants 1 and 2.
//
// 16-bit data are exact: packed minimum and maximum for the largest
// magnitude, unsigned saturating differences of sign-biased values for the
// absolute differences, 32-bit lane sums (at most 65536 elements per call)
// for the L1 sums, PMADDWD squares added into 64 bits for the L2 sums. Float
// and double norms run one skeleton per element operation (|x| combined by
// maximum, |x| or x*x by addition) over two accumulators A and B; see
// float_norm for the order of the partial lanes.
#include "sp/v1/variant.h"

#include <emmintrin.h>
#include <pmmintrin.h>

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "sp/core/sp_dispatch.h"
#include "sp/v1/norm.h"
#include "sp/v1/reduce.h"
#include "sp/vector/vector_tables.h"

namespace {

// ---- 16-bit data ----

inline uint32_t mag16(int16_t x) { return static_cast<uint32_t>(x < 0 ? -static_cast<int32_t>(x) : x); }
inline uint32_t magdiff16(int16_t x, int16_t y) {
  const int32_t d = static_cast<int32_t>(x) - y;
  return static_cast<uint32_t>(d < 0 ? -d : d);
}

// |x| of eight words as unsigned 16-bit values (-32768 gives 32768).
inline __m128i abs16u(__m128i x) {
  const __m128i s = _mm_srai_epi16(x, 15);
  return _mm_sub_epi16(_mm_xor_si128(x, s), s);
}
// |x - y| of eight word pairs as unsigned 16-bit values (0..65535): both
// biased into unsigned order, then the two saturating differences ORed.
inline __m128i absdiff16u(__m128i x, __m128i y) {
  const __m128i bias = _mm_set1_epi16(-32768);
  const __m128i a = _mm_xor_si128(x, bias), b = _mm_xor_si128(y, bias);
  return _mm_or_si128(_mm_subs_epu16(a, b), _mm_subs_epu16(b, a));
}
// Unsigned 16-bit maximum without PMAXUW.
inline __m128i max_u16(__m128i acc, __m128i d) { return _mm_adds_epu16(_mm_subs_epu16(acc, d), d); }

// Adds eight unsigned words, zero-extended, to the 32-bit lanes of acc.
inline __m128i add_words_u32(__m128i acc, __m128i w) {
  const __m128i z = _mm_setzero_si128();
  return _mm_add_epi32(acc, _mm_add_epi32(_mm_unpacklo_epi16(w, z), _mm_unpackhi_epi16(w, z)));
}
inline uint64_t hsum_u32(__m128i v) {
  uint32_t t[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(t), v);
  return static_cast<uint64_t>(t[0]) + t[1] + t[2] + t[3];
}

// Head elements up to a 16-byte boundary of p (none for an odd p, or when
// the boundary lies past the end); the vector loop then loads p aligned.
inline int64_t head16(const int16_t* p, int64_t n) {
  if ((addr(p) & 1) != 0) return 0;
  const int64_t h = to_boundary(p, 2);
  return h < n ? h : 0;
}

// Sum of f(i) over one or two 16-bit sources in vectors of eight words:
// f_vec maps the words at i to unsigned words, which are summed in 32-bit
// lanes; the scalar head and tail use f_one. At most 65536 elements.
template <bool Aligned, class FV, class F1>
uint64_t sum_words_run(int64_t from, int64_t n, FV f_vec, F1 f_one) {
  __m128i acc0 = _mm_setzero_si128(), acc1 = acc0;
  int64_t i = from;
  for (; i + 16 <= n; i += 16) {
    acc0 = add_words_u32(acc0, f_vec(i, std::integral_constant<bool, Aligned>{}));
    acc1 = add_words_u32(acc1, f_vec(i + 8, std::integral_constant<bool, Aligned>{}));
  }
  if (i + 8 <= n) {
    acc0 = add_words_u32(acc0, f_vec(i, std::integral_constant<bool, false>{}));
    i += 8;
  }
  uint64_t s = hsum_u32(_mm_add_epi32(acc0, acc1));
  for (; i < n; ++i) s += f_one(i);
  return s;
}

template <class FV, class F1>
uint64_t sum_words(const int16_t* lead, bool others_aligned_with_lead, int64_t n, FV f_vec, F1 f_one) {
  const int64_t h = head16(lead, n);
  uint64_t s = 0;
  for (int64_t i = 0; i < h; ++i) s += f_one(i);
  if (h > 0 || aligned16(lead)) {
    if (others_aligned_with_lead) return s + sum_words_run<true>(h, n, f_vec, f_one);
  }
  return s + sum_words_run<false>(h, n, f_vec, f_one);
}

// Sum of squares: PMADDWD of the words with themselves gives 32-bit pair
// sums of at most 2^31, taken unsigned into 64-bit lanes.
template <bool Aligned>
uint64_t sumsq16_run(const int16_t* a, int64_t n) {
  __m128i lo0 = _mm_setzero_si128(), hi0 = lo0, lo1 = lo0, hi1 = lo0;
  int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i x0 = vload<Aligned>(a + i), x1 = vload<Aligned>(a + i + 8);
    add_wide_u(_mm_madd_epi16(x0, x0), lo0, hi0);
    add_wide_u(_mm_madd_epi16(x1, x1), lo1, hi1);
  }
  if (i + 8 <= n) {
    const __m128i x = vload<false>(a + i);
    add_wide_u(_mm_madd_epi16(x, x), lo0, hi0);
    i += 8;
  }
  if (i + 4 <= n) {
    const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i));
    add_wide_u(_mm_madd_epi16(x, x), lo1, hi1);
    i += 4;
  }
  uint64_t s = static_cast<uint64_t>(hsum64(_mm_add_epi64(_mm_add_epi64(lo0, hi0), _mm_add_epi64(lo1, hi1))));
  for (; i < n; ++i) s += static_cast<uint64_t>(mag16(a[i]) * mag16(a[i]));
  return s;
}

// ---- Float and double norms ----

enum NormKind { kInf, kL1, kL2 };

template <NormKind K>
inline __m128 f_elem(__m128 v) {
  if constexpr (K == kL2) {
    return _mm_mul_ps(v, v);
  } else {
    return _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
  }
}
template <NormKind K>
inline __m128 f_comb(__m128 acc, __m128 e) {
  if constexpr (K == kInf) {
    return _mm_max_ps(acc, e);
  } else {
    return _mm_add_ps(acc, e);
  }
}
template <NormKind K>
inline __m128d d_elem(__m128d v) {
  if constexpr (K == kL2) {
    return _mm_mul_pd(v, v);
  } else {
    return _mm_and_pd(v, _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFLL)));
  }
}
template <NormKind K>
inline __m128d d_comb(__m128d acc, __m128d e) {
  if constexpr (K == kInf) {
    return _mm_max_pd(acc, e);
  } else {
    return _mm_add_pd(acc, e);
  }
}

// Loads of x (one source) or x - y (two sources, subtracted in the
// precision of the data): 4 lanes, a pair (upper lanes 0), one (upper 0).
template <bool Two>
struct FloatSrc {
  const float* a;
  const float* b;
  template <bool Al>
  __m128 vec(int64_t i) const {
    const __m128 x = vload_ps<Al>(a + i);
    if constexpr (Two) return _mm_sub_ps(x, vload_ps<Al>(b + i));
    return x;
  }
  __m128 pair(int64_t i) const {
    const __m128 x = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i)));
    if constexpr (Two) return _mm_sub_ps(x, _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + i))));
    return x;
  }
  __m128 one(int64_t i) const {
    const __m128 x = _mm_load_ss(a + i);
    if constexpr (Two) return _mm_sub_ps(x, _mm_load_ss(b + i));
    return x;
  }
};

template <NormKind K, bool Two, bool Al>
inline void float_rounds(const FloatSrc<Two>& s, int64_t& i, int64_t n, __m128& a, __m128& b) {
  for (; i + 8 <= n; i += 8) {
    a = f_comb<K>(a, f_elem<K>(s.template vec<Al>(i)));
    b = f_comb<K>(b, f_elem<K>(s.template vec<Al>(i + 4)));
  }
}

// Head (when the first source is a multiple of 4 but not of 16 and the
// length passes the h elements to the boundary): a pair into lanes 0, 1 of
// A when h is 2 or 3, then one into lane 0 when h is 1 or 3. Rounds of 8:
// elements 0-3 into A, 4-7 into B. Tail: 4 into A, a pair into lanes 0, 1,
// one into lane 0. Result: C = A op B, then (C1 op C3) op (C0 op C2).
template <NormKind K, bool Two>
float float_norm(const float* x, const float* y, int64_t n) {
  const FloatSrc<Two> s{x, y};
  __m128 a = _mm_setzero_ps(), b = a;
  int64_t i = 0;
  const bool mult4 = (addr(x) & 3) == 0;
  if (mult4 && !aligned16(x)) {
    const int64_t h = to_boundary(x, 4);
    if (n > h) {
      if (h >= 2) {
        a = f_comb<K>(a, f_elem<K>(s.pair(0)));
        i = 2;
      }
      if ((h & 1) != 0) {
        a = f_comb<K>(a, f_elem<K>(s.one(i)));
        ++i;
      }
    }
  }
  if (mult4 && aligned16(x + i) && (!Two || aligned16(y + i))) {
    float_rounds<K, Two, true>(s, i, n, a, b);
  } else {
    float_rounds<K, Two, false>(s, i, n, a, b);
  }
  if (i + 4 <= n) {
    a = f_comb<K>(a, f_elem<K>(s.template vec<false>(i)));
    i += 4;
  }
  if (i + 2 <= n) {
    a = f_comb<K>(a, f_elem<K>(s.pair(i)));
    i += 2;
  }
  if (i < n) a = f_comb<K>(a, f_elem<K>(s.one(i)));
  const __m128 c = f_comb<K>(a, b);
  const __m128 c13 = f_comb<K>(_mm_set_ss(lane_ps(c, 1)), _mm_set_ss(lane_ps(c, 3)));
  const __m128 c02 = f_comb<K>(_mm_set_ss(lane_ps(c, 0)), _mm_set_ss(lane_ps(c, 2)));
  return _mm_cvtss_f32(f_comb<K>(c13, c02));
}

template <bool Two>
struct DoubleSrc {
  const double* a;
  const double* b;
  template <bool Al>
  __m128d vec(int64_t i) const {
    const __m128d x = vload_pd<Al>(a + i);
    if constexpr (Two) return _mm_sub_pd(x, vload_pd<Al>(b + i));
    return x;
  }
  __m128d one(int64_t i) const {
    const __m128d x = _mm_load_sd(a + i);
    if constexpr (Two) return _mm_sub_pd(x, _mm_load_sd(b + i));
    return x;
  }
};

template <NormKind K, bool Two, bool Al>
inline void double_rounds(const DoubleSrc<Two>& s, int64_t& i, int64_t n, __m128d& a, __m128d& b) {
  for (; i + 4 <= n; i += 4) {
    a = d_comb<K>(a, d_elem<K>(s.template vec<Al>(i)));
    b = d_comb<K>(b, d_elem<K>(s.template vec<Al>(i + 2)));
  }
}

// Head: one element into the low lane of A when the first source is 8
// modulo 16. Rounds of 4: two into A, two into B. Tail: a pair into A, one
// into the low lane. Result: C = A op B, then C.lo op C.hi.
template <NormKind K, bool Two>
double double_norm(const double* x, const double* y, int64_t n) {
  const DoubleSrc<Two> s{x, y};
  __m128d a = _mm_setzero_pd(), b = a;
  int64_t i = 0;
  const bool mult8 = (addr(x) & 7) == 0;
  if (mult8 && !aligned16(x)) {
    a = d_comb<K>(a, d_elem<K>(s.one(0)));
    i = 1;
  }
  if (mult8 && (!Two || aligned16(y + i))) {
    double_rounds<K, Two, true>(s, i, n, a, b);
  } else {
    double_rounds<K, Two, false>(s, i, n, a, b);
  }
  if (i + 2 <= n) {
    a = d_comb<K>(a, d_elem<K>(s.template vec<false>(i)));
    i += 2;
  }
  if (i < n) a = d_comb<K>(a, d_elem<K>(s.one(i)));
  const __m128d c = d_comb<K>(a, b);
  return _mm_cvtsd_f64(d_comb<K>(c, _mm_unpackhi_pd(c, c)));
}

// ---- Entry shapes ----

template <class... P, class Fin>
inline SpStatus norm_entry(int32_t len, Fin finish, const P*... p) {
  const SpStatus st = vcheck(len, p...);
  if (st != SP_OK) return st;
  finish();
  return SP_OK;
}

}  // namespace

extern "C" {

// ---- Kernels: float and double ----

#define SP_NORM_FLOAT_KERNELS(T, fn, kind, suffix)                                                   \
  void SPV(sp_norm_##suffix##_k1)(const T* src, int32_t len, T* out) {                              \
    *out = fn<kind, false>(src, nullptr, len);                                                      \
  }                                                                                                 \
  void SPV(sp_normdiff_##suffix##_k1)(const T* src1, const T* src2, int32_t len, T* out) {          \
    *out = fn<kind, true>(src1, src2, len);                                                         \
  }
SP_NORM_FLOAT_KERNELS(float, float_norm, kInf, inf_f32)
SP_NORM_FLOAT_KERNELS(float, float_norm, kL1, l1_f32)
SP_NORM_FLOAT_KERNELS(float, float_norm, kL2, l2_f32)
SP_NORM_FLOAT_KERNELS(double, double_norm, kInf, inf_f64)
SP_NORM_FLOAT_KERNELS(double, double_norm, kL1, l1_f64)
SP_NORM_FLOAT_KERNELS(double, double_norm, kL2, l2_f64)
#undef SP_NORM_FLOAT_KERNELS

// ---- Kernels: 16-bit data ----

void SPV(sp_norm_inf_i16_f32_k1)(const int16_t* src, int32_t len, int32_t* out) {
  __m128i mn = _mm_set1_epi16(32767), mx = _mm_set1_epi16(-32768);
  int64_t i = 0;
  for (; i + 8 <= len; i += 8) {
    const __m128i x = vload<false>(src + i);
    mn = _mm_min_epi16(mn, x);
    mx = _mm_max_epi16(mx, x);
  }
  int16_t t_mn[8], t_mx[8];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(t_mn), mn);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(t_mx), mx);
  int32_t lo = 32767, hi = -32768;
  for (int k = 0; k < 8; ++k) {
    lo = t_mn[k] < lo ? t_mn[k] : lo;
    hi = t_mx[k] > hi ? t_mx[k] : hi;
  }
  for (; i < len; ++i) {
    lo = src[i] < lo ? src[i] : lo;
    hi = src[i] > hi ? src[i] : hi;
  }
  *out = -lo > hi ? -lo : hi;
}

void SPV(sp_normdiff_inf_i16_f32_k1)(const int16_t* src1, const int16_t* src2, int32_t len, uint64_t* out) {
  __m128i mx = _mm_setzero_si128();
  int64_t i = 0;
  for (; i + 8 <= len; i += 8) mx = max_u16(mx, absdiff16u(vload<false>(src1 + i), vload<false>(src2 + i)));
  uint16_t t[8];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(t), mx);
  uint32_t m = 0;
  for (int k = 0; k < 8; ++k) m = t[k] > m ? t[k] : m;
  for (; i < len; ++i) {
    const uint32_t d = magdiff16(src1[i], src2[i]);
    m = d > m ? d : m;
  }
  *out = m;
}

void SPV(sp_norm_l1_kernel_i16)(const int16_t* src, int32_t len, uint32_t* out) {
  const uint64_t s = sum_words(
      src, true, len, [&](int64_t i, auto al) { return abs16u(vload<decltype(al)::value>(src + i)); },
      [&](int64_t i) { return mag16(src[i]); });
  *out = static_cast<uint32_t>(s);
}

void SPV(sp_normdiff_l1_kernel_i16)(const int16_t* src1, const int16_t* src2, int32_t len, uint64_t* out) {
  const bool same = ((addr(src1) ^ addr(src2)) & 15) == 0;
  *out = sum_words(
      src1, same, len,
      [&](int64_t i, auto al) {
        return absdiff16u(vload<decltype(al)::value>(src1 + i), vload<decltype(al)::value>(src2 + i));
      },
      [&](int64_t i) { return magdiff16(src1[i], src2[i]); });
}

void SPV(sp_norm_l2_i16_f32_k1)(const int16_t* src, int32_t len, int64_t* out) {
  const int64_t h = head16(src, len);
  uint64_t s = 0;
  for (int64_t i = 0; i < h; ++i) s += static_cast<uint64_t>(mag16(src[i]) * mag16(src[i]));
  s += h > 0 || aligned16(src) ? sumsq16_run<true>(src + h, len - h) : sumsq16_run<false>(src + h, len - h);
  *out = static_cast<int64_t>(s);
}

// Two elements per step from the end, the first element last for an odd
// length (the sum is exact, so the order does not show).
void SPV(sp_normdiff_l2_i16_f32_k1)(const int16_t* src1, const int16_t* src2, int32_t len, int64_t* out) {
  uint64_t s0 = 0, s1 = 0;
  int64_t i = len;
  for (; i >= 2; i -= 2) {
    const uint64_t d0 = magdiff16(src1[i - 1], src2[i - 1]), d1 = magdiff16(src1[i - 2], src2[i - 2]);
    s0 += d0 * d0;
    s1 += d1 * d1;
  }
  if (i == 1) {
    const uint64_t d = magdiff16(src1[0], src2[0]);
    s0 += d * d;
  }
  *out = static_cast<int64_t>(s0 + s1);
}

// ---- Entries: float and double ----

#define SP_NORM_FLOAT_ENTRIES(T, suffix, l2_suffix)                                                     \
  SpStatus SPV(sp_norm_inf_##suffix)(const T* src, int32_t len, T* out) {                              \
    return norm_entry(len, [&] { SPV(sp_norm_inf_##suffix##_k1)(src, len, out); }, src, out);          \
  }                                                                                                    \
  SpStatus SPV(sp_norm_l1_##suffix)(const T* src, int32_t len, T* out) {                               \
    return norm_entry(len, [&] { SPV(sp_norm_l1_##suffix##_k1)(src, len, out); }, src, out);           \
  }                                                                                                    \
  SpStatus SPV(sp_norm_l2_##suffix)(const T* src, int32_t len, T* out) {                               \
    return norm_entry(                                                                                 \
        len,                                                                                           \
        [&] {                                                                                          \
          T s;                                                                                         \
          SPV(sp_norm_l2_##suffix##_k1)(src, len, &s);                                                 \
          *out = static_cast<T>(std::sqrt(static_cast<double>(s)));                                    \
        },                                                                                             \
        src, out);                                                                                     \
  }                                                                                                    \
  SpStatus SPV(sp_normdiff_inf_##suffix)(const T* src1, const T* src2, int32_t len, T* out) {          \
    return norm_entry(                                                                                 \
        len, [&] { SPV(sp_normdiff_inf_##suffix##_k1)(src1, src2, len, out); }, src1, src2, out);      \
  }                                                                                                    \
  SpStatus SPV(sp_normdiff_l1_##suffix)(const T* src1, const T* src2, int32_t len, T* out) {           \
    return norm_entry(                                                                                 \
        len, [&] { SPV(sp_normdiff_l1_##suffix##_k1)(src1, src2, len, out); }, src1, src2, out);       \
  }                                                                                                    \
  SpStatus SPV(sp_normdiff_l2_##suffix)(const T* src1, const T* src2, int32_t len, T* out) {           \
    return norm_entry(                                                                                 \
        len,                                                                                           \
        [&] {                                                                                          \
          T s;                                                                                         \
          SPV(sp_normdiff_l2_##suffix##_k1)(src1, src2, len, &s);                                      \
          *out = static_cast<T>(std::sqrt(static_cast<double>(s)));                                    \
        },                                                                                             \
        src1, src2, out);                                                                              \
  }
SP_NORM_FLOAT_ENTRIES(float, f32, l2_f32)
SP_NORM_FLOAT_ENTRIES(double, f64, l2_f64)
#undef SP_NORM_FLOAT_ENTRIES

}  // extern "C"

namespace {

// ---- 16-bit raw results, one source or two ----

struct I16One {
  const int16_t* s;
  uint64_t inf(int32_t len) const {
    int32_t m;
    SPV(sp_norm_inf_i16_f32_k1)(s, len, &m);
    return static_cast<uint64_t>(m);
  }
  uint64_t l1_block(int64_t at, int32_t n) const {
    uint32_t part;
    SPV(sp_norm_l1_kernel_i16)(s + at, n, &part);
    return part;
  }
  uint64_t l2sqr(int32_t len) const {
    int64_t v;
    SPV(sp_norm_l2_i16_f32_k1)(s, len, &v);
    return static_cast<uint64_t>(v);
  }
};
struct I16Two {
  const int16_t* a;
  const int16_t* b;
  uint64_t inf(int32_t len) const {
    uint64_t m;
    SPV(sp_normdiff_inf_i16_f32_k1)(a, b, len, &m);
    return m;
  }
  uint64_t l1_block(int64_t at, int32_t n) const {
    uint64_t part;
    SPV(sp_normdiff_l1_kernel_i16)(a + at, b + at, n, &part);
    return static_cast<uint32_t>(part);
  }
  uint64_t l2sqr(int32_t len) const {
    int64_t v;
    SPV(sp_normdiff_l2_i16_f32_k1)(a, b, len, &v);
    return static_cast<uint64_t>(v);
  }
};

// Blocks of 65536 elements, their 32-bit sums added in 64 bits.
template <class S>
uint64_t l1_total(const S& s, int32_t len) {
  uint64_t total = 0;
  int64_t at = 0;
  for (; len - at > 65536; at += 65536) total += s.l1_block(at, 65536);
  return total + s.l1_block(at, static_cast<int32_t>(len - at));
}

}  // namespace

extern "C" {

// ---- Entries: 16-bit data ----

#define SP_NORM_I16_ENTRIES(pre, Src, ...)                                                             \
  SpStatus SPV(pre##_inf_i16_f32)(SP_NORM_ARGS(__VA_ARGS__), float* out) {                             \
    return norm_entry(len, [&] { *out = static_cast<float>(Src{__VA_ARGS__}.inf(len)); }, __VA_ARGS__, out); \
  }                                                                                                    \
  SpStatus SPV(pre##_inf_i16_i32_sfs)(SP_NORM_ARGS(__VA_ARGS__), int32_t* out, int32_t sf) {            \
    return norm_entry(len, [&] { *out = sp_norm_rule_t(Src{__VA_ARGS__}.inf(len), sf); }, __VA_ARGS__, out); \
  }                                                                                                    \
  SpStatus SPV(pre##_l1_i16_f32)(SP_NORM_ARGS(__VA_ARGS__), float* out) {                              \
    return norm_entry(                                                                                 \
        len, [&] { *out = static_cast<float>(l1_total(Src{__VA_ARGS__}, len)); }, __VA_ARGS__, out);    \
  }                                                                                                    \
  SpStatus SPV(pre##_l1_i16_i32_sfs)(SP_NORM_ARGS(__VA_ARGS__), int32_t* out, int32_t sf) {             \
    return norm_entry(                                                                                 \
        len, [&] { *out = sp_norm_rule_t(l1_total(Src{__VA_ARGS__}, len), sf); }, __VA_ARGS__, out);    \
  }                                                                                                    \
  SpStatus SPV(pre##_l1_i16_i64_sfs)(SP_NORM_ARGS(__VA_ARGS__), int64_t* out, int32_t sf) {             \
    return norm_entry(                                                                                 \
        len, [&] { *out = sp_norm_rule_w(static_cast<int64_t>(l1_total(Src{__VA_ARGS__}, len)), sf); }, \
        __VA_ARGS__, out);                                                                             \
  }                                                                                                    \
  SpStatus SPV(pre##_l2_i16_f32)(SP_NORM_ARGS(__VA_ARGS__), float* out) {                              \
    return norm_entry(                                                                                 \
        len,                                                                                           \
        [&] { *out = static_cast<float>(std::sqrt(static_cast<double>(Src{__VA_ARGS__}.l2sqr(len)))); }, \
        __VA_ARGS__, out);                                                                             \
  }                                                                                                    \
  SpStatus SPV(pre##_l2_i16_i32_sfs)(SP_NORM_ARGS(__VA_ARGS__), int32_t* out, int32_t sf) {             \
    return norm_entry(len, [&] { *out = sp_norm_rule_r(Src{__VA_ARGS__}.l2sqr(len), sf); }, __VA_ARGS__, out); \
  }                                                                                                    \
  SpStatus SPV(pre##_l2sqr_i16_i64_sfs)(SP_NORM_ARGS(__VA_ARGS__), int64_t* out, int32_t sf) {          \
    return norm_entry(                                                                                 \
        len, [&] { *out = sp_norm_rule_w(static_cast<int64_t>(Src{__VA_ARGS__}.l2sqr(len)), sf); },     \
        __VA_ARGS__, out);                                                                             \
  }

#define SP_NORM_ARGS(...) SP_NORM_ARGS_(__VA_ARGS__, 2, 1)
#define SP_NORM_ARGS_(a, b, n, ...) SP_NORM_ARGS_##n(a, b)
#define SP_NORM_ARGS_1(a, b) const int16_t* a, int32_t len
#define SP_NORM_ARGS_2(a, b) const int16_t* a, const int16_t* b, int32_t len
SP_NORM_I16_ENTRIES(sp_norm, I16One, src)
SP_NORM_I16_ENTRIES(sp_normdiff, I16Two, src1, src2)
#undef SP_NORM_ARGS
#undef SP_NORM_ARGS_
#undef SP_NORM_ARGS_1
#undef SP_NORM_ARGS_2
#undef SP_NORM_I16_ENTRIES

}  // extern "C"
