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

// The lane operations of the float (4 lanes) and double (2 lanes) norms.
struct F32Lanes {
  using T = float;
  using V = __m128;
  static constexpr int L = 4;
  template <bool Al>
  static V load(const T* p) { return vload_ps<Al>(p); }
  static V pair(const T* p) { return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); }
  static V one(const T* p) { return _mm_load_ss(p); }
  static V lane(V v, int k) { return _mm_set_ss(lane_ps(v, k)); }
  static T first(V v) { return _mm_cvtss_f32(v); }
  static V zero() { return _mm_setzero_ps(); }
  static V sub(V a, V b) { return _mm_sub_ps(a, b); }
  static V add(V a, V b) { return _mm_add_ps(a, b); }
  static V mul(V a, V b) { return _mm_mul_ps(a, b); }
  static V max(V a, V b) { return _mm_max_ps(a, b); }
  static V abs(V a) { return _mm_and_ps(a, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))); }
};
struct F64Lanes {
  using T = double;
  using V = __m128d;
  static constexpr int L = 2;
  template <bool Al>
  static V load(const T* p) { return vload_pd<Al>(p); }
  static V pair(const T* p) { return vload_pd<false>(p); }
  static V one(const T* p) { return _mm_load_sd(p); }
  static V lane(V v, int k) { return _mm_set_sd(k == 0 ? lo_pd(v) : hi_pd(v)); }
  static T first(V v) { return _mm_cvtsd_f64(v); }
  static V zero() { return _mm_setzero_pd(); }
  static V sub(V a, V b) { return _mm_sub_pd(a, b); }
  static V add(V a, V b) { return _mm_add_pd(a, b); }
  static V mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V max(V a, V b) { return _mm_max_pd(a, b); }
  static V abs(V a) { return _mm_and_pd(a, _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFLL))); }
};

// x (one source) or x - y (two, subtracted in the data's precision) through
// one of the loads.
template <class Ln, bool Two, class Load>
inline typename Ln::V norm_at(const typename Ln::T* x, const typename Ln::T* y, int64_t i, Load load) {
  const typename Ln::V v = load(x + i);
  if constexpr (Two) return Ln::sub(v, load(y + i));
  return v;
}

// Two accumulators A and B, all lanes from 0; op is the maximum (running
// value first) for the infinity norms, addition for L1 and L2 (of |x| or
// x*x). Head, when the first source has its natural alignment but not 16
// bytes and the length passes the h elements to the boundary: a pair into
// lanes 0 and 1 of A when h is 2 or 3, then one into lane 0 when h is odd.
// Rounds of 2L: L into A, L into B. Tail: a vector (floats), a pair, one,
// into A. Result: C = A op B, then (C1 op C3) op (C0 op C2), or C0 op C1.
template <class Ln, NormKind K, bool Two>
typename Ln::T lane_norm(const typename Ln::T* x, const typename Ln::T* y, int64_t n) {
  using T = typename Ln::T;
  using V = typename Ln::V;
  auto comb = [](V acc, V v) {
    if constexpr (K == kInf) return Ln::max(acc, Ln::abs(v));
    if constexpr (K == kL1) return Ln::add(acc, Ln::abs(v));
    return Ln::add(acc, Ln::mul(v, v));
  };
  auto pair = [](const T* p) { return Ln::pair(p); };
  auto one = [](const T* p) { return Ln::one(p); };
  auto vec = [](const T* p) { return Ln::template load<false>(p); };
  V a = Ln::zero(), b = a;
  int64_t i = 0;
  const bool natural = (addr(x) % sizeof(T)) == 0;
  if (natural && !aligned16(x)) {
    const int64_t h = to_boundary(x, sizeof(T));
    if (n > h) {
      if (h >= 2) {
        a = comb(a, norm_at<Ln, Two>(x, y, 0, pair));
        i = 2;
      }
      if ((h & 1) != 0) {
        a = comb(a, norm_at<Ln, Two>(x, y, i, one));
        ++i;
      }
    }
  }
  auto rounds = [&](auto load) {
    for (; i + 2 * Ln::L <= n; i += 2 * Ln::L) {
      a = comb(a, norm_at<Ln, Two>(x, y, i, load));
      b = comb(b, norm_at<Ln, Two>(x, y, i + Ln::L, load));
    }
  };
  if (natural && aligned16(x + i) && (!Two || aligned16(y + i))) {
    rounds([](const T* p) { return Ln::template load<true>(p); });
  } else {
    rounds(vec);
  }
  if (Ln::L == 4 && i + 4 <= n) {
    a = comb(a, norm_at<Ln, Two>(x, y, i, vec));
    i += 4;
  }
  if (i + 2 <= n) {
    a = comb(a, norm_at<Ln, Two>(x, y, i, pair));
    i += 2;
  }
  if (i < n) a = comb(a, norm_at<Ln, Two>(x, y, i, one));
  // The fold combines finished values: op without the element operation.
  auto op = [](V acc, V v) {
    if constexpr (K == kInf) return Ln::max(acc, v);
    return Ln::add(acc, v);
  };
  const V c = op(a, b);
  if constexpr (Ln::L == 4) {
    return Ln::first(op(op(Ln::lane(c, 1), Ln::lane(c, 3)), op(Ln::lane(c, 0), Ln::lane(c, 2))));
  }
  return Ln::first(op(Ln::lane(c, 0), Ln::lane(c, 1)));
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

#define SP_NORM_FLOAT_KERNELS(T, Ln, kind, suffix)                                                   \
  void SPV(sp_norm_##suffix##_k1)(const T* src, int32_t len, T* out) {                              \
    *out = lane_norm<Ln, kind, false>(src, nullptr, len);                                           \
  }                                                                                                 \
  void SPV(sp_normdiff_##suffix##_k1)(const T* src1, const T* src2, int32_t len, T* out) {          \
    *out = lane_norm<Ln, kind, true>(src1, src2, len);                                              \
  }
SP_NORM_FLOAT_KERNELS(float, F32Lanes, kInf, inf_f32)
SP_NORM_FLOAT_KERNELS(float, F32Lanes, kL1, l1_f32)
SP_NORM_FLOAT_KERNELS(float, F32Lanes, kL2, l2_f32)
SP_NORM_FLOAT_KERNELS(double, F64Lanes, kInf, inf_f64)
SP_NORM_FLOAT_KERNELS(double, F64Lanes, kL1, l1_f64)
SP_NORM_FLOAT_KERNELS(double, F64Lanes, kL2, l2_f64)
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
