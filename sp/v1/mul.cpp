// Multiplication, processor variants 1 and 2 (one source; sp/v2/mul.cpp
// builds it again). Statuses and case boundaries are the baseline's, and so
// are the results but for the last two points:
//   - 8- and 16-bit integer products are exact in 32-bit lanes (pmullw and
//     pmulhw, pmaddwd for complex sums, the one sum of 2^31 marked and
//     handled apart); scaling rounds with ties to even by the same integer
//     formula as the baseline and packssdw saturates;
//   - 32-bit products go through double precision only where that is exact
//     (no scale factor, or a constant below 2^21 in magnitude); the other
//     cases, and the complex 32-bit forms, are exact scalar code;
//   - float products use the baseline's operations in the same order, so
//     only the payload picked between two NaNs can differ;
//   - float-to-int16 products are clamped and converted by cvtps2dq: halves
//     to even, the unscaled form in the caller's rounding mode, the scaled
//     one at nearest whatever the caller set (NaN to 32767);
//   - int16 products into float convert the exact product (a zero is +0.0).
// The int16 and floating-point members hand each case to a named kernel: a
// line on the element-wise frame (sp/v1/add_frame.h) that gives its lane
// operation, block size and memory policy. The 8-bit, unsigned-by-signed,
// complex int16, 32-bit element-wise and float-to-int16 members hand theirs
// to named kernels on the loop frame of sp/v1/stream.h (sp_mulc_ci16_sfs,
// which has none, runs the same steps itself); the rest run on it directly.
#include "sp/v1/variant.h"

#include "sp/v1/mul.h"

#include <bit>
#include <limits>
#include <type_traits>

#include "sp/core/sp_dispatch.h"
#include "sp/core/sp_scale.h"
#include "sp/v1/add.h"
#include "sp/v1/copy.h"
#include "sp/v1/mul_cf32.h"
#include "sp/v1/stream.h"

namespace {

template <class... P>
inline SpStatus args(int64_t len, const P*... p) {
  if ((!p || ...)) return SP_ERR_NULL;
  if (len < 1) return SP_ERR_SIZE;
  return SP_OK;
}

// Where the scaled result is 0 for every product (|p| 2^-sf <= 1/2).
constexpr int32_t kZeroU8 = 16;
constexpr int32_t kZeroI16 = 30;
constexpr int32_t kZeroU16I16 = 31;
constexpr int32_t kZeroCI16 = 31;
constexpr int32_t kZeroI32 = 62;
constexpr int32_t kZeroCI32 = 63;

// ---- Zero and copy of the destination's element size -----------------------------

inline SpStatus zero(uint8_t* d, int32_t n) { return SPV(sp_zero_u8)(d, n); }
inline SpStatus zero(int16_t* d, int32_t n) { return SPV(sp_zero_i16)(d, n); }
inline SpStatus zero(int32_t* d, int32_t n) { return SPV(sp_zero_i32)(d, n); }
inline SpStatus zero(sp_ci16* d, int32_t n) { return SPV(sp_zero_ci16)(d, n); }
inline SpStatus zero(sp_ci32* d, int32_t n) { return SPV(sp_zero_ci32)(d, n); }
inline SpStatus zero(float* d, int32_t n) { return SPV(sp_zero_f32)(d, n); }
inline SpStatus zero(double* d, int32_t n) { return SPV(sp_zero_f64)(d, n); }
inline SpStatus copy(const uint8_t* s, uint8_t* d, int32_t n) { return SPV(sp_copy_u8)(s, d, n); }
inline SpStatus copy(const int16_t* s, int16_t* d, int32_t n) { return SPV(sp_copy_i16)(s, d, n); }
inline SpStatus copy(const int32_t* s, int32_t* d, int32_t n) { return SPV(sp_copy_i32)(s, d, n); }
inline SpStatus copy(const float* s, float* d, int32_t n) { return SPV(sp_copy_f32)(s, d, n); }
inline SpStatus copy(const double* s, double* d, int32_t n) { return SPV(sp_copy_f64)(s, d, n); }

// ---- Exact scalar scaling ------------------------------------------------------------

using i128 = __int128;

template <class T>
inline T sat_to(i128 v) {
  using L = std::numeric_limits<T>;
  return v > L::max() ? L::max() : (v < L::min() ? L::min() : static_cast<T>(v));
}

// v 2^-sf with ties to even, saturated; |v| <= 2^63 and sf <= 64 here.
template <class T>
inline T scale_exact(i128 v, int32_t sf) {
  if (sf > 0) {
    i128 q = v >> sf;
    const i128 r = v - q * (static_cast<i128>(1) << sf);
    const i128 half = static_cast<i128>(1) << (sf - 1);
    if (r > half || (r == half && (q & 1) != 0)) ++q;
    return sat_to<T>(q);
  }
  // Past 2^40 every nonzero value has long saturated.
  const int32_t s = sf < -40 ? 40 : -sf;
  return sat_to<T>(v * (static_cast<i128>(1) << s));
}

template <class T, class F>
inline void exact_loop(T* d, int64_t n, int32_t sf, F value) {
  for (int64_t j = 0; j < n; ++j) d[j] = scale_exact<T>(value(j), sf);
}

// Complex 32-bit products a x b, both parts read before either is written.
template <class B>
inline void exact_cmul32(const sp_ci32* a, B b, sp_ci32* d, int64_t n, int32_t sf) {
  for (int64_t k = 0; k < n; ++k) {
    const sp_ci32 x = a[k], y = b(k);
    const i128 re = static_cast<i128>(x.re) * y.re - static_cast<i128>(x.im) * y.im;
    const i128 im = static_cast<i128>(x.re) * y.im + static_cast<i128>(x.im) * y.re;
    d[k].re = scale_exact<int32_t>(re, sf);
    d[k].im = scale_exact<int32_t>(im, sf);
  }
}

// ---- Scaling int32 lanes ----------------------------------------------------------

enum { kSat = 0, kShr = 1, kShl = 2 };
template <int C>
using Case = std::integral_constant<int, C>;

struct Scale {
  __m128i cnt;  // sf - 1 (right shifts)
  __m128i add;  // 2^(sf-1) - 1
  __m128i up;   // 16 - s for left shifts by s = min(-sf, 16)
};

inline Scale make_scale(int32_t sf) {
  Scale k{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
  if (sf > 0) {
    k.cnt = _mm_cvtsi32_si128(sf - 1);
    k.add = _mm_set1_epi32(static_cast<int32_t>((uint32_t{1} << (sf - 1)) - 1u));
  } else if (sf < 0) {
    k.up = _mm_cvtsi32_si128(16 - (sf < -16 ? 16 : -sf));
  }
  return k;
}

// Calls f(case, scale) with the case of sf: no scaling, rounding right
// shift, saturating left shift.
template <class F>
inline void by_case(int32_t sf, F&& f) {
  const Scale k = make_scale(sf);
  if (sf == 0) {
    f(Case<kSat>{}, k);
  } else if (sf > 0) {
    f(Case<kShr>{}, k);
  } else {
    f(Case<kShl>{}, k);
  }
}

// x 2^-sf with ties to even, as (h + ((l + 2^(sf-1) - 1 + bit sf of x) >> 1))
// >> (sf - 1) with h = x >> 1 and l = x & 1, so no sum leaves 32 bits even for
// |x| up to 2^31. Lanes marked in over hold 2^31 (read as INT32_MIN).
template <bool Over>
inline __m128i shr_even(__m128i p, __m128i over, const Scale& k) {
  const __m128i one = _mm_set1_epi32(1);
  __m128i h = _mm_srai_epi32(p, 1);
  if constexpr (Over) h = _mm_xor_si128(h, _mm_and_si128(over, _mm_set1_epi32(INT32_MIN)));
  const __m128i bit = _mm_and_si128(_mm_srl_epi32(h, k.cnt), one);
  const __m128i c = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_and_si128(p, one), k.add), bit), 1);
  return _mm_sra_epi32(_mm_add_epi32(h, c), k.cnt);
}

// Eight int32 results (p0: lanes 0-3, p1: 4-7) scaled by the case and
// saturated to int16. A left shift saturates to 16 bits first, then moves
// the word up by s inside its 32-bit lane and saturates again.
template <int C, bool Over = false>
inline __m128i finish16(__m128i p0, __m128i p1, const Scale& k, __m128i o0 = _mm_setzero_si128(),
                        __m128i o1 = _mm_setzero_si128()) {
  if constexpr (C == kShr) {
    return _mm_packs_epi32(shr_even<Over>(p0, o0, k), shr_even<Over>(p1, o1, k));
  } else {
    if constexpr (Over) {  // 2^31 saturates up
      p0 = _mm_xor_si128(p0, o0);
      p1 = _mm_xor_si128(p1, o1);
    }
    const __m128i q = _mm_packs_epi32(p0, p1);
    if constexpr (C == kSat) return q;
    const __m128i z = _mm_setzero_si128();
    return _mm_packs_epi32(_mm_sra_epi32(_mm_unpacklo_epi16(z, q), k.up),
                           _mm_sra_epi32(_mm_unpackhi_epi16(z, q), k.up));
  }
}

// ---- 8- and 16-bit products --------------------------------------------------------

// Exact int32 products of eight int16 pairs: elements 0-3 in lo, 4-7 in hi.
inline void prod_i16(__m128i a, __m128i b, __m128i& lo, __m128i& hi) {
  const __m128i l = _mm_mullo_epi16(a, b), h = _mm_mulhi_epi16(a, b);
  lo = _mm_unpacklo_epi16(l, h);
  hi = _mm_unpackhi_epi16(l, h);
}

// Unsigned a times signed b: the signed high half plus b where a's top bit
// is set (a = a_signed + 2^16 there).
inline void prod_u16_i16(__m128i a, __m128i b, __m128i& lo, __m128i& hi) {
  const __m128i l = _mm_mullo_epi16(a, b);
  const __m128i h = _mm_add_epi16(_mm_mulhi_epi16(a, b), _mm_and_si128(_mm_srai_epi16(a, 15), b));
  lo = _mm_unpacklo_epi16(l, h);
  hi = _mm_unpackhi_epi16(l, h);
}

struct VecU16I16 {
  template <bool LA>
  void get(__m128i& lo, __m128i& hi, const uint16_t* a, const int16_t* b) const {
    prod_u16_i16(ld<LA>(a), ld<LA>(b), lo, hi);
  }
};

// Past every left shift only the sign is left: 32767 or -32768 by the signed
// factor's sign, 0 where a factor is 0; no multiplication.
struct U16I16Sign {
  static constexpr int N = 8;
  static constexpr bool kHeadOnSrc = false;
  template <bool LA, int SA>
  void step(int16_t* d, const uint16_t* a, const int16_t* b) const {
    const __m128i x = ld<LA>(a), y = ld<LA>(b), z = _mm_setzero_si128();
    const __m128i zero_factor = _mm_or_si128(_mm_cmpeq_epi16(x, z), _mm_cmpeq_epi16(y, z));
    st<SA>(d, _mm_andnot_si128(zero_factor, _mm_xor_si128(_mm_srai_epi16(y, 15), _mm_set1_epi16(32767))));
  }
};

// Eight products to int16.
template <int C, class P>
struct ToI16 {
  static constexpr int N = 8;
  static constexpr bool kHeadOnSrc = false;
  P prod;
  Scale k;
  template <bool LA, int SA, class... S>
  void step(int16_t* d, const S*... s) const {
    __m128i lo, hi;
    prod.template get<LA>(lo, hi, s...);
    st<SA>(d, finish16<C>(lo, hi, k));
  }
};

// ---- Lane operations of the multiplication kernels' frame ---------------------------

using frame::Arr;
using frame::Cst;
using frame::Dst;
using frame::Lanes;
using frame::NtAbove;
using frame::NtaAbove;
using frame::NtAligned;
using frame::NtSrcUnalignedOrAbove;
using frame::NtT0Aligned;
using frame::NtT0From;
using frame::T0Ahead;
using frame::V;

// Eight int16 products (the second input an array or the constant in every
// word), scaled by the case and saturated to int16.
template <int C>
struct I16Prod : Lanes<2> {
  Scale k;
  V operator()(V a, V b) const {
    __m128i lo, hi;
    prod_i16(a, b, lo, hi);
    return finish16<C>(lo, hi, k);
  }
};
// Past every left shift only the sign of the product is left: 32767 or
// -32768 by the factors' signs, 0 where one is 0; no multiplication.
struct I16ProdSign : Lanes<2> {
  V operator()(V a, V b) const {
    const V z = _mm_setzero_si128();
    const V zero_factor = _mm_or_si128(_mm_cmpeq_epi16(a, z), _mm_cmpeq_epi16(b, z));
    const V limit = _mm_sub_epi16(_mm_set1_epi16(32767), _mm_srai_epi16(_mm_xor_si128(a, b), 15));
    return _mm_andnot_si128(zero_factor, limit);
  }
};

// Four int16 products at full width (sf >= 0: no saturation is needed).
template <int C>
struct I16ProdI32 : Lanes<4, 2, 2> {
  Scale k;
  V operator()(V a, V b) const {
    __m128i lo, hi;
    prod_i16(a, b, lo, hi);
    if constexpr (C == kShr) lo = shr_even<false>(lo, lo, k);
    return lo;
  }
};

// Four exact int16 products converted to float, rounded once by the
// caller's rounding control (a zero product is +0.0).
struct I16ProdF32 : Lanes<4, 2, 2, frame::kF32> {
  V operator()(V a, V b) const {
    __m128i lo, hi;
    prod_i16(a, b, lo, hi);
    return _mm_castps_si128(_mm_cvtepi32_ps(lo));
  }
};

// One IEEE product per lane (the constant forms: the constant in every lane).
struct MulF32 : Lanes<4, 4, 4, frame::kF32> {
  V operator()(V a, V b) const {
    return _mm_castps_si128(_mm_mul_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b)));
  }
};
struct MulF64 : Lanes<8, 8, 8, frame::kF64> {
  V operator()(V a, V b) const {
    return _mm_castpd_si128(_mm_mul_pd(_mm_castsi128_pd(a), _mm_castsi128_pd(b)));
  }
};

// (xr yr - xi yi, xi yr + xr yi) for one complex double.
inline __m128d cmul_pd(__m128d x, __m128d y) {
  const __m128d t1 = _mm_mul_pd(x, _mm_movedup_pd(y));
  const __m128d t2 = _mm_mul_pd(_mm_shuffle_pd(x, x, 1), _mm_unpackhi_pd(y, y));
  return _mm_addsub_pd(t1, t2);
}
struct CMulF64 : Lanes<16, 16, 16, frame::kF64> {
  V operator()(V a, V b) const { return _mm_castpd_si128(cmul_pd(_mm_castsi128_pd(a), _mm_castsi128_pd(b))); }
};

inline Cst splat_f32(float v) { return {_mm_castps_si128(_mm_set1_ps(v))}; }
inline Cst splat_f64(double v) { return {_mm_castpd_si128(_mm_set1_pd(v))}; }
inline Cst splat_cf32(sp_cf32 v) { return {_mm_castps_si128(_mm_setr_ps(v.re, v.im, v.re, v.im))}; }
inline Cst splat_cf64(sp_cf64 v) { return {_mm_castpd_si128(_mm_setr_pd(v.re, v.im))}; }
inline Cst splat_i16(int16_t v) { return {_mm_set1_epi16(v)}; }

// Sixteen unsigned byte products (at most 65025, so unsigned 16-bit).
struct VecU8 {
  template <bool LA>
  void get(__m128i& lo, __m128i& hi, const uint8_t* a, const uint8_t* b) const {
    const __m128i x = ld<LA>(a), y = ld<LA>(b), z = _mm_setzero_si128();
    lo = _mm_mullo_epi16(_mm_unpacklo_epi8(x, z), _mm_unpacklo_epi8(y, z));
    hi = _mm_mullo_epi16(_mm_unpackhi_epi8(x, z), _mm_unpackhi_epi8(y, z));
  }
};
struct ConstU8 {
  __m128i v;  // the constant in every 16-bit lane
  template <bool LA>
  void get(__m128i& lo, __m128i& hi, const uint8_t* a) const {
    const __m128i x = ld<LA>(a), z = _mm_setzero_si128();
    lo = _mm_mullo_epi16(_mm_unpacklo_epi8(x, z), v);
    hi = _mm_mullo_epi16(_mm_unpackhi_epi8(x, z), v);
  }
};

inline ConstU8 const_u8(uint8_t v) { return {_mm_set1_epi16(v)}; }

template <int C, class P>
struct ToU8 {
  static constexpr int N = 16;
  static constexpr bool kHeadOnSrc = false;
  P prod;
  Scale k;
  static inline __m128i eight(__m128i p16, const Scale& k) {
    const __m128i z = _mm_setzero_si128();
    return finish16<C>(_mm_unpacklo_epi16(p16, z), _mm_unpackhi_epi16(p16, z), k);
  }
  template <bool LA, int SA, class... S>
  void step(uint8_t* d, const S*... s) const {
    __m128i lo, hi;
    prod.template get<LA>(lo, hi, s...);
    st<SA>(d, _mm_packus_epi16(eight(lo, k), eight(hi, k)));
  }
};

// The low 16 bits of sixteen byte products.
struct U8ToI16 {
  static constexpr int N = 16;
  static constexpr bool kHeadOnSrc = false;
  template <bool LA, int SA>
  void step(int16_t* d, const uint8_t* a, const uint8_t* b) const {
    __m128i lo, hi;
    VecU8{}.get<LA>(lo, hi, a, b);
    st<SA>(d, lo);
    st<SA>(d + 8, hi);
  }
};

// Complex int16 products of four elements: re and im in int32 lanes; im is
// 2^31 (read as INT32_MIN) only when all four factors are -32768.
inline void cprod16(__m128i a, __m128i b, __m128i& re, __m128i& im, __m128i& over) {
  const __m128i swapped = _mm_shufflehi_epi16(_mm_shufflelo_epi16(b, 0xB1), 0xB1);
  im = _mm_madd_epi16(a, swapped);
  over = _mm_cmpeq_epi32(im, _mm_set1_epi32(INT32_MIN));
  __m128i lo, hi;
  prod_i16(a, b, lo, hi);
  const __m128 l = _mm_castsi128_ps(lo), h = _mm_castsi128_ps(hi);
  re = _mm_sub_epi32(_mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(2, 0, 2, 0))),
                     _mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(3, 1, 3, 1))));
}

struct VecCI16 {
  template <bool LA>
  void get(__m128i& re, __m128i& im, __m128i& over, const sp_ci16* a, const sp_ci16* b) const {
    cprod16(ld<LA>(a), ld<LA>(b), re, im, over);
  }
};
struct ConstCI16 {
  __m128i v;  // the constant in every element
  template <bool LA>
  void get(__m128i& re, __m128i& im, __m128i& over, const sp_ci16* a) const {
    cprod16(ld<LA>(a), v, re, im, over);
  }
};

// Over: an imaginary sum may be 2^31 (not where a constant's imaginary part
// is other than -32768), so the lanes that read INT32_MIN are marked.
template <int C, class P, bool Over = true>
struct ToCI16 {
  static constexpr int N = 4;
  static constexpr bool kHeadOnSrc = false;
  P prod;
  Scale k;
  template <bool LA, int SA, class... S>
  void step(sp_ci16* d, const S*... s) const {
    __m128i re, im, over;
    prod.template get<LA>(re, im, over, s...);
    const __m128i r = finish16<C, Over>(re, im, k, _mm_setzero_si128(), over);
    st<SA>(d, _mm_unpacklo_epi16(r, _mm_srli_si128(r, 8)));
  }
};

// Streams kernel make(case, scale) for the case of sf.
template <class Make, class D, class... S>
inline void run_scaled(int32_t sf, Make make, D* d, int64_t n, const S*... s) {
  by_case(sf, [&](auto c, const Scale& k) { stream(make(c, k), d, n, s...); });
}

inline __m128i bcast_ci16(sp_ci16 v) {
  return _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(v.re)) |
                                             (static_cast<uint32_t>(static_cast<uint16_t>(v.im)) << 16)));
}

// ---- 32-bit products in double precision ----------------------------------------

// Four products a x b, exact in double (|a x b| < 2^53) or far past the
// int32 range; Scaled multiplies by 2^-sf (exact) and rounds to nearest under
// the rounding control set to nearest, else truncates the exact value.
template <bool Scaled>
inline __m128i mul_i32_lanes(__m128i a, __m128i b, __m128d m) {
  const auto two = [&](__m128i x, __m128i y) {
    __m128d p = _mm_mul_pd(_mm_cvtepi32_pd(x), _mm_cvtepi32_pd(y));
    if constexpr (Scaled) p = _mm_mul_pd(p, m);
    p = _mm_max_pd(_mm_min_pd(p, _mm_set1_pd(2147483647.0)), _mm_set1_pd(-2147483648.0));
    return Scaled ? _mm_cvtpd_epi32(p) : _mm_cvttpd_epi32(p);
  };
  return _mm_unpacklo_epi64(two(a, b), two(_mm_srli_si128(a, 8), _mm_srli_si128(b, 8)));
}

template <bool Scaled>
struct MulI32 {
  static constexpr int N = 4;
  static constexpr bool kHeadOnSrc = false;
  __m128d m;
  template <bool LA, int SA>
  void step(int32_t* d, const int32_t* a, const int32_t* b) const {
    st<SA>(d, mul_i32_lanes<Scaled>(ld<LA>(a), ld<LA>(b), m));
  }
};
template <bool Scaled>
struct MulcI32 {
  static constexpr int N = 4;
  static constexpr bool kHeadOnSrc = false;
  __m128d m;
  __m128i v;
  template <bool LA, int SA>
  void step(int32_t* d, const int32_t* a) const {
    st<SA>(d, mul_i32_lanes<Scaled>(ld<LA>(a), v, m));
  }
};

// ---- Entries shared by the integer families -----------------------------------------

// src x val scaled, with the constant shortcuts of the baseline (0 clears, 1
// at sf 0 keeps or copies, past the zero threshold clears).
template <class T, class Kernel>
inline SpStatus mulc_int(const T* src, T val, T* dst, int32_t len, int32_t sf, int32_t zero_above, Kernel kernel) {
  const SpStatus st = args(len, src, dst);
  if (st != SP_OK) return st;
  if (val == 0) return zero(dst, len);
  if (val == 1 && sf == 0) return src == dst ? SP_OK : copy(src, dst, len);
  if (sf > zero_above) return zero(dst, len);
  kernel();
  return SP_OK;
}

// Element-wise products: checks, the zero threshold, then the kernel.
template <class D, class Kernel, class... S>
inline SpStatus mul_int(D* dst, int32_t len, int32_t sf, int32_t zero_above, Kernel kernel, const S*... src) {
  const SpStatus st = args(len, src..., dst);
  if (st != SP_OK) return st;
  if (sf > zero_above) return zero(dst, len);
  kernel();
  return SP_OK;
}

template <int C>
using U16I16 = ToI16<C, VecU16I16>;
template <int C>
using CI16 = ToCI16<C, VecCI16>;
// Over where the constant's imaginary part is -32768.
template <int C, bool Over>
using CI16C = ToCI16<C, ConstCI16, Over>;

// 32-bit constant: double lanes when exact, else exact scalar code.
inline void mulc_i32_kernel(const int32_t* src, int32_t val, int32_t* dst, int32_t len, int32_t sf) {
  const __m128i v = _mm_set1_epi32(val);
  if (sf == 0) {
    stream(MulcI32<false>{_mm_setzero_pd(), v}, dst, len, src);
  } else if (val >= -(1 << 21) && val <= (1 << 21)) {
    // |product| <= 2^52: exact, and so is its product with 2^-sf; from sf
    // -32 down every nonzero product saturates.
    const __m128d m = _mm_set1_pd(pow2_neg_f64(sf < -32 ? -32 : sf));
    const uint32_t csr = nearest_begin();
    stream(MulcI32<true>{m, v}, dst, len, src);
    nearest_end(csr);
  } else {
    exact_loop(dst, len, sf, [=](int64_t j) { return static_cast<i128>(src[j]) * val; });
  }
}

// Exact products a x b scaled by sf (any sf up to the zero threshold).
inline void mul_i32_exact(const int32_t* a, const int32_t* b, int32_t* d, int32_t len, int32_t sf) {
  exact_loop(d, len, sf, [=](int64_t j) { return static_cast<i128>(a[j]) * b[j]; });
}
// From sf -32 down only the product's sign is left.
constexpr int32_t kSignOnlyI32 = -32;

// ---- Floats ---------------------------------------------------------------------------

// Real float constants: 1 or NaN keeps (or copies) the data, 0 clears it;
// any other constant goes to the kernel.
template <class F, class Kernel>
inline SpStatus mulc_f(const F* src, F val, F* dst, int32_t len, Kernel kernel) {
  const SpStatus st = args(len, src, dst);
  if (st != SP_OK) return st;
  if (!(val < F(1)) && !(val > F(1))) return src == dst ? SP_OK : copy(src, dst, len);
  if (val == F(0)) return zero(dst, len);
  kernel();
  return SP_OK;
}

// The checks, then the kernel.
template <class D, class Kernel, class... S>
inline SpStatus checked(D* dst, int32_t len, Kernel kernel, const S*... src) {
  const SpStatus st = args(len, src..., dst);
  if (st != SP_OK) return st;
  kernel();
  return SP_OK;
}

// ---- Float times a constant into int16 ------------------------------------------------

// Lanes clamped to the int16 range (the product as minps's first operand:
// a NaN comes out as 32767), converted by the rounding control in force and
// saturated by its sign however large.
inline __m128i to_i16_lanes(__m128 x) {
  return _mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(x, _mm_set1_ps(32767.0f)), _mm_set1_ps(-32768.0f)));
}
inline __m128i to_i16_lanes(__m128d x) {
  return _mm_cvtpd_epi32(_mm_max_pd(_mm_min_pd(x, _mm_set1_pd(32767.0)), _mm_set1_pd(-32768.0)));
}

// Each float times the multiplier m in single precision.
struct MulcF32I16 {
  static constexpr int N = 8;
  static constexpr bool kHeadOnSrc = false;
  __m128 m;
  template <bool LA, int SA>
  void step(int16_t* d, const float* s) const {
    st<SA>(d, _mm_packs_epi32(to_i16_lanes(_mm_mul_ps(ldps<LA>(s), m)), to_i16_lanes(_mm_mul_ps(ldps<LA>(s + 4), m))));
  }
};

// The same where val 2^-sf is no normal float: each float times val 2^-sf
// as one exact double product, so no factor overflows or underflows on the
// way (0 stays 0, an infinity saturates by its sign).
struct MulcF32I16Wide {
  static constexpr int N = 8;
  static constexpr bool kHeadOnSrc = false;
  __m128d m;
  __m128i four(__m128 x) const {
    const __m128i lo = to_i16_lanes(_mm_mul_pd(_mm_cvtps_pd(x), m));
    const __m128i hi = to_i16_lanes(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(x, x)), m));
    return _mm_unpacklo_epi64(lo, hi);
  }
  template <bool LA, int SA>
  void step(int16_t* d, const float* s) const {
    st<SA>(d, _mm_packs_epi32(four(ldps<LA>(s)), four(ldps<LA>(s + 4))));
  }
};

// Round-to-nearest for the call; afterwards only the caller's rounding
// field is put back, so exception flags raised meanwhile stay raised.
template <class F>
inline void at_nearest(F&& f) {
  const uint32_t saved = nearest_begin();
  f();
  nearest_end_rounding(saved);
}

}  // namespace

extern "C" {

// ---- Unsigned 8-bit ----

// A non-zero constant past a left shift by 7 leaves 255 for every non-zero
// byte and 0 for a zero one: the addition family's non-zero kernels.
SpStatus SPV(sp_mulc_u8_ip_sfs)(uint8_t val, uint8_t* srcdst, int32_t len, int32_t sf) {
  return mulc_int(srcdst, val, srcdst, len, sf, kZeroU8, [&] {
    if (sf == 0) {
      SPV(sp_mulc_u8_ip_sfs_k1)(val, srcdst, len);
    } else if (sf < -7) {
      SPV(sp_addc_u8_ip_sfs_k4)(srcdst, len);
    } else if (sf < 0) {
      SPV(sp_mulc_u8_ip_sfs_k4)(val, srcdst, len, -sf);
    } else if (sf == 1) {
      SPV(sp_mulc_u8_ip_sfs_k2)(val, srcdst, len);
    } else {
      SPV(sp_mulc_u8_ip_sfs_k3)(val, srcdst, len, sf);
    }
  });
}
SpStatus SPV(sp_mulc_u8_sfs)(const uint8_t* src, uint8_t val, uint8_t* dst, int32_t len, int32_t sf) {
  return mulc_int(src, val, dst, len, sf, kZeroU8, [&] {
    if (sf == 0) {
      SPV(sp_mulc_u8_sfs_k1)(src, val, dst, len);
    } else if (sf < -7) {
      SPV(sp_addc_u8_sfs_k4)(src, dst, len);
    } else if (sf < 0) {
      SPV(sp_mulc_u8_sfs_k4)(src, val, dst, len, -sf);
    } else if (sf == 1) {
      SPV(sp_mulc_u8_sfs_k2)(src, val, dst, len);
    } else {
      SPV(sp_mulc_u8_sfs_k3)(src, val, dst, len, sf);
    }
  });
}
SpStatus SPV(sp_mul_u8_ip_sfs)(const uint8_t* src, uint8_t* srcdst, int32_t len, int32_t sf) {
  return mul_int(
      srcdst, len, sf, kZeroU8,
      [&] {
        if (sf == 0) {
          SPV(sp_mul_u8_ip_sfs_k1)(src, srcdst, len);
        } else if (sf == 1) {
          SPV(sp_mul_u8_ip_sfs_k2)(src, srcdst, len);
        } else if (sf > 1) {
          SPV(sp_mul_u8_ip_sfs_k3)(src, srcdst, len, sf);
        } else if (sf < -7) {
          SPV(sp_mul_u8_ip_sfs_k4)(src, srcdst, len);
        } else {
          SPV(sp_mul_u8_ip_sfs_k5)(src, srcdst, len, -sf);
        }
      },
      src);
}
SpStatus SPV(sp_mul_u8_sfs)(const uint8_t* src1, const uint8_t* src2, uint8_t* dst, int32_t len, int32_t sf) {
  return mul_int(
      dst, len, sf, kZeroU8,
      [&] {
        if (sf == 0) {
          SPV(sp_mul_u8_sfs_k1)(src1, src2, dst, len);
        } else if (sf == 1) {
          SPV(sp_mul_u8_sfs_k2)(src1, src2, dst, len);
        } else if (sf > 1) {
          SPV(sp_mul_u8_sfs_k3)(src1, src2, dst, len, sf);
        } else if (sf < -7) {
          SPV(sp_mul_u8_sfs_k4)(src1, src2, dst, len);
        } else {
          SPV(sp_mul_u8_sfs_k5)(src1, src2, dst, len, -sf);
        }
      },
      src1, src2);
}
SpStatus SPV(sp_mul_u8_i16)(const uint8_t* src1, const uint8_t* src2, int16_t* dst, int32_t len) {
  return checked(dst, len, [&] { SPV(sp_mul_u8_i16_k1)(src1, src2, dst, len); }, src1, src2);
}

// The unsigned 8-bit kernels: the products scaled by their case (sf 0,
// rounding right shifts, left shifts by n; a shift of 8 stands for every
// shift past 7, where only a zero product stays 0) and packed to 0..255.
// Each inlined whole (flatten), so that it holds its own loop, as the memory
// audit reads it; likewise the 32-bit and float-to-int16 kernels below.
[[gnu::flatten]] void SPV(sp_mulc_u8_ip_sfs_k1)(uint8_t val, uint8_t* srcdst, int32_t len) {
  stream(ToU8<kSat, ConstU8>{const_u8(val), make_scale(0)}, srcdst, len, srcdst);
}
[[gnu::flatten]] void SPV(sp_mulc_u8_ip_sfs_k2)(uint8_t val, uint8_t* srcdst, int32_t len) {
  stream(ToU8<kShr, ConstU8>{const_u8(val), make_scale(1)}, srcdst, len, srcdst);
}
[[gnu::flatten]] void SPV(sp_mulc_u8_ip_sfs_k3)(uint8_t val, uint8_t* srcdst, int32_t len, int32_t sf) {
  stream(ToU8<kShr, ConstU8>{const_u8(val), make_scale(sf)}, srcdst, len, srcdst);
}
[[gnu::flatten]] void SPV(sp_mulc_u8_ip_sfs_k4)(uint8_t val, uint8_t* srcdst, int32_t len, int32_t n) {
  stream(ToU8<kShl, ConstU8>{const_u8(val), make_scale(-n)}, srcdst, len, srcdst);
}
[[gnu::flatten]] void SPV(sp_mulc_u8_sfs_k1)(const uint8_t* src, uint8_t val, uint8_t* dst, int32_t len) {
  stream(ToU8<kSat, ConstU8>{const_u8(val), make_scale(0)}, dst, len, src);
}
[[gnu::flatten]] void SPV(sp_mulc_u8_sfs_k2)(const uint8_t* src, uint8_t val, uint8_t* dst, int32_t len) {
  stream(ToU8<kShr, ConstU8>{const_u8(val), make_scale(1)}, dst, len, src);
}
[[gnu::flatten]] void SPV(sp_mulc_u8_sfs_k3)(const uint8_t* src, uint8_t val, uint8_t* dst, int32_t len, int32_t sf) {
  stream(ToU8<kShr, ConstU8>{const_u8(val), make_scale(sf)}, dst, len, src);
}
[[gnu::flatten]] void SPV(sp_mulc_u8_sfs_k4)(const uint8_t* src, uint8_t val, uint8_t* dst, int32_t len, int32_t n) {
  stream(ToU8<kShl, ConstU8>{const_u8(val), make_scale(-n)}, dst, len, src);
}
[[gnu::flatten]] void SPV(sp_mul_u8_ip_sfs_k1)(const uint8_t* src, uint8_t* srcdst, int32_t len) {
  stream(ToU8<kSat, VecU8>{{}, make_scale(0)}, srcdst, len, src, srcdst);
}
[[gnu::flatten]] void SPV(sp_mul_u8_ip_sfs_k2)(const uint8_t* src, uint8_t* srcdst, int32_t len) {
  stream(ToU8<kShr, VecU8>{{}, make_scale(1)}, srcdst, len, src, srcdst);
}
[[gnu::flatten]] void SPV(sp_mul_u8_ip_sfs_k3)(const uint8_t* src, uint8_t* srcdst, int32_t len, int32_t sf) {
  stream(ToU8<kShr, VecU8>{{}, make_scale(sf)}, srcdst, len, src, srcdst);
}
[[gnu::flatten]] void SPV(sp_mul_u8_ip_sfs_k4)(const uint8_t* src, uint8_t* srcdst, int32_t len) {
  stream(ToU8<kShl, VecU8>{{}, make_scale(-8)}, srcdst, len, src, srcdst);
}
[[gnu::flatten]] void SPV(sp_mul_u8_ip_sfs_k5)(const uint8_t* src, uint8_t* srcdst, int32_t len, int32_t n) {
  stream(ToU8<kShl, VecU8>{{}, make_scale(-n)}, srcdst, len, src, srcdst);
}
[[gnu::flatten]] void SPV(sp_mul_u8_sfs_k1)(const uint8_t* src1, const uint8_t* src2, uint8_t* dst, int32_t len) {
  stream(ToU8<kSat, VecU8>{{}, make_scale(0)}, dst, len, src1, src2);
}
[[gnu::flatten]] void SPV(sp_mul_u8_sfs_k2)(const uint8_t* src1, const uint8_t* src2, uint8_t* dst, int32_t len) {
  stream(ToU8<kShr, VecU8>{{}, make_scale(1)}, dst, len, src1, src2);
}
[[gnu::flatten]] void SPV(sp_mul_u8_sfs_k3)(const uint8_t* src1, const uint8_t* src2, uint8_t* dst, int32_t len, int32_t sf) {
  stream(ToU8<kShr, VecU8>{{}, make_scale(sf)}, dst, len, src1, src2);
}
[[gnu::flatten]] void SPV(sp_mul_u8_sfs_k4)(const uint8_t* src1, const uint8_t* src2, uint8_t* dst, int32_t len) {
  stream(ToU8<kShl, VecU8>{{}, make_scale(-8)}, dst, len, src1, src2);
}
[[gnu::flatten]] void SPV(sp_mul_u8_sfs_k5)(const uint8_t* src1, const uint8_t* src2, uint8_t* dst, int32_t len, int32_t n) {
  stream(ToU8<kShl, VecU8>{{}, make_scale(-n)}, dst, len, src1, src2);
}
[[gnu::flatten]] void SPV(sp_mul_u8_i16_k1)(const uint8_t* src1, const uint8_t* src2, int16_t* dst, int32_t len) {
  stream(U8ToI16{}, dst, len, src1, src2);
}

// ---- Signed 16-bit ----

SpStatus SPV(sp_mulc_i16_ip)(int16_t val, int16_t* srcdst, int32_t len) {
  const SpStatus st = args(len, srcdst);
  if (st != SP_OK || val == 1) return st;
  if (val == 0) return zero(srcdst, len);
  SPV(sp_mulc_i16_ip_k1)(val, srcdst, len);
  return SP_OK;
}
SpStatus SPV(sp_mulc_i16_ip_sfs)(int16_t val, int16_t* srcdst, int32_t len, int32_t sf) {
  return mulc_int(srcdst, val, srcdst, len, sf, kZeroI16, [&] {
    if (sf == 0) {
      SPV(sp_mulc_i16_ip_k1)(val, srcdst, len);
    } else if (sf == 1) {
      SPV(sp_mulc_i16_ip_sfs_k2)(val, srcdst, len);
    } else if (sf > 1) {
      SPV(sp_mulc_i16_ip_sfs_k1)(val, srcdst, len, sf);
    } else if (sf >= -15) {
      SPV(sp_mulc_i16_ip_sfs_k4)(val, srcdst, len, -sf);
    } else {
      SPV(sp_mulc_i16_ip_sfs_k3)(val, srcdst, len);
    }
  });
}
SpStatus SPV(sp_mulc_i16_sfs)(const int16_t* src, int16_t val, int16_t* dst, int32_t len, int32_t sf) {
  return mulc_int(src, val, dst, len, sf, kZeroI16, [&] {
    if (sf == 0) {
      SPV(sp_mulc_i16_sfs_k1)(src, val, dst, len);
    } else if (sf > 0) {
      SPV(sp_mulc_i16_sfs_k3)(src, val, dst, len, sf);
    } else if (sf >= -15) {
      SPV(sp_mulc_i16_sfs_k5)(src, val, dst, len, -sf);
    } else {
      SPV(sp_mulc_i16_sfs_k4)(src, val, dst, len);
    }
  });
}
SpStatus SPV(sp_mulc_ci16_ip_sfs)(sp_ci16 val, sp_ci16* srcdst, int32_t len, int32_t sf) {
  return mul_int(srcdst, len, sf, kZeroCI16, [&] {
    const bool edge = val.im == INT16_MIN;
    if (sf == 0) {
      (edge ? SPV(sp_mulc_ci16_ip_sfs_k2) : SPV(sp_mulc_ci16_ip_sfs_k1))(val, srcdst, len);
    } else if (sf == 1) {
      (edge ? SPV(sp_mulc_ci16_ip_sfs_k6) : SPV(sp_mulc_ci16_ip_sfs_k5))(val, srcdst, len);
    } else if (sf > 1) {
      (edge ? SPV(sp_mulc_ci16_ip_sfs_k4) : SPV(sp_mulc_ci16_ip_sfs_k3))(val, srcdst, len, sf);
    } else if (sf >= -15) {
      (edge ? SPV(sp_mulc_ci16_ip_sfs_k9) : SPV(sp_mulc_ci16_ip_sfs_k10))(val, srcdst, len, -sf);
    } else {
      (edge ? SPV(sp_mulc_ci16_ip_sfs_k8) : SPV(sp_mulc_ci16_ip_sfs_k7))(val, srcdst, len);
    }
  });
}
// No kernels of its own: the in-place kernels' loops, run from src into dst.
SpStatus SPV(sp_mulc_ci16_sfs)(const sp_ci16* src, sp_ci16 val, sp_ci16* dst, int32_t len, int32_t sf) {
  return mul_int(
      dst, len, sf, kZeroCI16,
      [&] {
        const __m128i v = bcast_ci16(val);
        by_case(sf, [&](auto c, const Scale& k) {
          constexpr int C = decltype(c)::value;
          if (val.im == INT16_MIN) {
            stream(CI16C<C, true>{{v}, k}, dst, len, src);
          } else {
            stream(CI16C<C, false>{{v}, k}, dst, len, src);
          }
        });
      },
      src);
}
SpStatus SPV(sp_mul_i16_ip)(const int16_t* src, int16_t* srcdst, int32_t len) {
  return checked(srcdst, len, [&] { SPV(sp_mul_i16_ip_k1)(src, srcdst, len); }, src);
}
SpStatus SPV(sp_mul_i16_ip_sfs)(const int16_t* src, int16_t* srcdst, int32_t len, int32_t sf) {
  return mul_int(
      srcdst, len, sf, kZeroI16,
      [&] {
        if (sf == 0) {
          SPV(sp_mul_i16_ip_k1)(src, srcdst, len);
        } else if (sf == 1) {
          SPV(sp_mul_i16_ip_sfs_k1)(src, srcdst, len);
        } else if (sf > 1) {
          SPV(sp_mul_i16_ip_sfs_k2)(src, srcdst, len, sf);
        } else if (sf >= -15) {
          SPV(sp_mul_i16_ip_sfs_k4)(src, srcdst, len, -sf);
        } else {
          SPV(sp_mul_i16_ip_sfs_k3)(src, srcdst, len);
        }
      },
      src);
}
SpStatus SPV(sp_mul_ci16_ip_sfs)(const sp_ci16* src, sp_ci16* srcdst, int32_t len, int32_t sf) {
  return mul_int(
      srcdst, len, sf, kZeroCI16,
      [&] {
        if (sf == 0) {
          SPV(sp_mul_ci16_ip_sfs_k1)(src, srcdst, len);
        } else if (sf == 1) {
          SPV(sp_mul_ci16_ip_sfs_k3)(src, srcdst, len);
        } else if (sf > 1) {
          SPV(sp_mul_ci16_ip_sfs_k2)(src, srcdst, len, sf);
        } else if (sf >= -15) {
          SPV(sp_mul_ci16_ip_sfs_k5)(src, srcdst, len, -sf);
        } else {
          SPV(sp_mul_ci16_ip_sfs_k4)(src, srcdst, len);
        }
      },
      src);
}
SpStatus SPV(sp_mul_i16)(const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len) {
  return checked(dst, len, [&] { SPV(sp_mul_i16_k1)(src1, src2, dst, len); }, src1, src2);
}
SpStatus SPV(sp_mul_i16_f32)(const int16_t* src1, const int16_t* src2, float* dst, int32_t len) {
  return checked(dst, len, [&] { SPV(sp_mul_i16_f32_k1)(src1, src2, dst, len); }, src1, src2);
}
SpStatus SPV(sp_mul_i16_i32_sfs)(const int16_t* src1, const int16_t* src2, int32_t* dst, int32_t len, int32_t sf) {
  return mul_int(
      dst, len, sf, kZeroI16,
      [&] {
        if (sf == 0) {
          SPV(sp_mul_i16_i32_sfs_k1)(src1, src2, dst, len);
        } else if (sf == 1) {
          SPV(sp_mul_i16_i32_sfs_k2)(src1, src2, dst, len);
        } else if (sf > 1) {
          SPV(sp_mul_i16_i32_sfs_k3)(src1, src2, dst, len, sf);
        } else {
          exact_loop(dst, len, sf, [=](int64_t j) { return static_cast<i128>(src1[j]) * src2[j]; });
        }
      },
      src1, src2);
}
SpStatus SPV(sp_mul_i16_sfs)(const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len, int32_t sf) {
  return mul_int(
      dst, len, sf, kZeroI16,
      [&] {
        if (sf == 0) {
          SPV(sp_mul_i16_k1)(src1, src2, dst, len);
        } else if (sf == 1) {
          SPV(sp_mul_i16_sfs_k1)(src1, src2, dst, len);
        } else if (sf > 1) {
          SPV(sp_mul_i16_sfs_k2)(src1, src2, dst, len, sf);
        } else if (sf >= -15) {
          SPV(sp_mul_i16_sfs_k4)(src1, src2, dst, len, -sf);
        } else {
          SPV(sp_mul_i16_sfs_k3)(src1, src2, dst, len);
        }
      },
      src1, src2);
}
SpStatus SPV(sp_mul_u16_i16_sfs)(const uint16_t* src1, const int16_t* src2, int16_t* dst, int32_t len, int32_t sf) {
  return mul_int(
      dst, len, sf, kZeroU16I16,
      [&] {
        if (sf == 0) {
          SPV(sp_mul_u16_i16_sfs_k1)(src1, src2, dst, len);
        } else if (sf == 1) {
          SPV(sp_mul_u16_i16_sfs_k2)(src1, src2, dst, len);
        } else if (sf > 1) {
          SPV(sp_mul_u16_i16_sfs_k3)(src1, src2, dst, len, sf);
        } else if (sf >= -14) {
          SPV(sp_mul_u16_i16_sfs_k4)(src1, src2, dst, len, -sf);
        } else {
          SPV(sp_mul_u16_i16_sfs_k5)(src1, src2, dst, len);
        }
      },
      src1, src2);
}
SpStatus SPV(sp_mul_ci16_sfs)(const sp_ci16* src1, const sp_ci16* src2, sp_ci16* dst, int32_t len, int32_t sf) {
  return mul_int(
      dst, len, sf, kZeroCI16,
      [&] {
        if (sf == 0) {
          SPV(sp_mul_ci16_sfs_k2)(src1, src2, dst, len);
        } else if (sf == 1) {
          SPV(sp_mul_ci16_sfs_k4)(src1, src2, dst, len);
        } else if (sf > 1) {
          SPV(sp_mul_ci16_sfs_k3)(src1, src2, dst, len, sf);
        } else if (sf >= -15) {
          SPV(sp_mul_ci16_sfs_k1)(src1, src2, dst, len, -sf);
        } else {
          SPV(sp_mul_ci16_sfs_k5)(src1, src2, dst, len);
        }
      },
      src1, src2);
}

// ---- 32-bit ----

SpStatus SPV(sp_mulc_i32_ip_sfs)(int32_t val, int32_t* srcdst, int32_t len, int32_t sf) {
  return mulc_int(srcdst, val, srcdst, len, sf, kZeroI32, [&] { mulc_i32_kernel(srcdst, val, srcdst, len, sf); });
}
SpStatus SPV(sp_mulc_i32_sfs)(const int32_t* src, int32_t val, int32_t* dst, int32_t len, int32_t sf) {
  return mulc_int(src, val, dst, len, sf, kZeroI32, [&] { mulc_i32_kernel(src, val, dst, len, sf); });
}
SpStatus SPV(sp_mulc_ci32_ip_sfs)(sp_ci32 val, sp_ci32* srcdst, int32_t len, int32_t sf) {
  return mul_int(srcdst, len, sf, kZeroCI32, [&] { exact_cmul32(srcdst, [=](int64_t) { return val; }, srcdst, len, sf); });
}
SpStatus SPV(sp_mulc_ci32_sfs)(const sp_ci32* src, sp_ci32 val, sp_ci32* dst, int32_t len, int32_t sf) {
  return mul_int(dst, len, sf, kZeroCI32, [&] { exact_cmul32(src, [=](int64_t) { return val; }, dst, len, sf); }, src);
}
SpStatus SPV(sp_mul_i32_ci32_ip_sfs)(const int32_t* src, sp_ci32* srcdst, int32_t len, int32_t sf) {
  return mul_int(
      srcdst, len, sf, kZeroI32,
      [&] {
        int32_t* b = &srcdst->re;
        exact_loop(b, 2 * static_cast<int64_t>(len), sf, [=](int64_t j) { return static_cast<i128>(src[j >> 1]) * b[j]; });
      },
      src);
}
SpStatus SPV(sp_mul_i32_ci32_sfs)(const int32_t* src1, const sp_ci32* src2, sp_ci32* dst, int32_t len, int32_t sf) {
  return mul_int(
      dst, len, sf, kZeroI32,
      [&] {
        const int32_t* b = &src2->re;
        exact_loop(&dst->re, 2 * static_cast<int64_t>(len), sf,
                   [=](int64_t j) { return static_cast<i128>(src1[j >> 1]) * b[j]; });
      },
      src1, src2);
}
SpStatus SPV(sp_mul_i32_ip_sfs)(const int32_t* src, int32_t* srcdst, int32_t len, int32_t sf) {
  return mul_int(
      srcdst, len, sf, kZeroI32,
      [&] {
        if (sf == 0) {
          SPV(sp_mul_i32_ip_sfs_k1)(src, srcdst, len);
        } else if (sf <= kSignOnlyI32) {
          mul_i32_exact(src, srcdst, srcdst, len, kSignOnlyI32);
        } else {
          SPV(sp_mul_i32_ip_sfs_k2)(src, srcdst, len, sf);
        }
      },
      src);
}
SpStatus SPV(sp_mul_i32_sfs)(const int32_t* src1, const int32_t* src2, int32_t* dst, int32_t len, int32_t sf) {
  return mul_int(
      dst, len, sf, kZeroI32,
      [&] {
        if (sf == 0) {
          SPV(sp_mul_i32_sfs_k1)(src1, src2, dst, len);
        } else if (sf <= kSignOnlyI32) {
          mul_i32_exact(src1, src2, dst, len, kSignOnlyI32);
        } else {
          SPV(sp_mul_i32_sfs_k2)(src1, src2, dst, len, sf);
        }
      },
      src1, src2);
}

// sf 0 in double lanes (exact up to 2^53, saturated past it); the scaled
// products in exact integer arithmetic.
[[gnu::flatten]] void SPV(sp_mul_i32_ip_sfs_k1)(const int32_t* src, int32_t* srcdst, int32_t len) {
  stream(MulI32<false>{_mm_setzero_pd()}, srcdst, len, src, srcdst);
}
[[gnu::flatten]] void SPV(sp_mul_i32_ip_sfs_k2)(const int32_t* src, int32_t* srcdst, int32_t len, int32_t sf) {
  mul_i32_exact(src, srcdst, srcdst, len, sf);
}
[[gnu::flatten]] void SPV(sp_mul_i32_sfs_k1)(const int32_t* src1, const int32_t* src2, int32_t* dst, int32_t len) {
  stream(MulI32<false>{_mm_setzero_pd()}, dst, len, src1, src2);
}
[[gnu::flatten]] void SPV(sp_mul_i32_sfs_k2)(const int32_t* src1, const int32_t* src2, int32_t* dst, int32_t len, int32_t sf) {
  mul_i32_exact(src1, src2, dst, len, sf);
}
SpStatus SPV(sp_mul_ci32_ip_sfs)(const sp_ci32* src, sp_ci32* srcdst, int32_t len, int32_t sf) {
  return mul_int(srcdst, len, sf, kZeroCI32, [&] { exact_cmul32(src, [=](int64_t k) { return srcdst[k]; }, srcdst, len, sf); }, src);
}
SpStatus SPV(sp_mul_ci32_sfs)(const sp_ci32* src1, const sp_ci32* src2, sp_ci32* dst, int32_t len, int32_t sf) {
  return mul_int(
      dst, len, sf, kZeroCI32, [&] { exact_cmul32(src1, [=](int64_t k) { return src2[k]; }, dst, len, sf); }, src1, src2);
}

// ---- Floats ----

SpStatus SPV(sp_mulc_f32_ip)(float val, float* srcdst, int32_t len) {
  return mulc_f(srcdst, val, srcdst, len, [&] { SPV(sp_mulc_f32_ip_k1)(srcdst, len, val); });
}
SpStatus SPV(sp_mulc_f32)(const float* src, float val, float* dst, int32_t len) {
  return mulc_f(src, val, dst, len, [&] { SPV(sp_mulc_f32_k1)(src, dst, len, val); });
}
SpStatus SPV(sp_mulc_f64_ip)(double val, double* srcdst, int32_t len) {
  return mulc_f(srcdst, val, srcdst, len, [&] { SPV(sp_mulc_f64_ip_k1)(srcdst, len, val); });
}
SpStatus SPV(sp_mulc_f64)(const double* src, double val, double* dst, int32_t len) {
  return mulc_f(src, val, dst, len, [&] { SPV(sp_mulc_f64_k1)(src, dst, len, val); });
}
SpStatus SPV(sp_mul_f32_ip)(const float* src, float* srcdst, int32_t len) {
  return checked(srcdst, len, [&] { SPV(sp_mul_f32_ip_k1)(src, srcdst, len); }, src);
}
SpStatus SPV(sp_mul_f32)(const float* src1, const float* src2, float* dst, int32_t len) {
  return checked(dst, len, [&] { SPV(sp_mul_f32_k1)(src1, src2, dst, len); }, src1, src2);
}
SpStatus SPV(sp_mul_f64_ip)(const double* src, double* srcdst, int32_t len) {
  return checked(srcdst, len, [&] { SPV(sp_mul_f64_ip_k1)(src, srcdst, len); }, src);
}
SpStatus SPV(sp_mul_f64)(const double* src1, const double* src2, double* dst, int32_t len) {
  return checked(dst, len, [&] { SPV(sp_mul_f64_k1)(src1, src2, dst, len); }, src1, src2);
}
SpStatus SPV(sp_mulc_cf32_ip)(sp_cf32 val, sp_cf32* srcdst, int32_t len) {
  return checked(srcdst, len, [&] { SPV(sp_mulc_cf32_ip_k1)(srcdst, len, val); });
}
SpStatus SPV(sp_mulc_cf32)(const sp_cf32* src, sp_cf32 val, sp_cf32* dst, int32_t len) {
  return checked(dst, len, [&] { SPV(sp_mulc_cf32_k1)(src, dst, len, val); }, src);
}
SpStatus SPV(sp_mul_cf32_ip)(const sp_cf32* src, sp_cf32* srcdst, int32_t len) {
  return checked(srcdst, len, [&] { SPV(sp_mul_cf32_ip_k1)(src, srcdst, len); }, src);
}
SpStatus SPV(sp_mul_cf32)(const sp_cf32* src1, const sp_cf32* src2, sp_cf32* dst, int32_t len) {
  return checked(dst, len, [&] { SPV(sp_mul_cf32_k1)(src1, src2, dst, len); }, src1, src2);
}
SpStatus SPV(sp_mulc_cf64_ip)(sp_cf64 val, sp_cf64* srcdst, int32_t len) {
  return checked(srcdst, len, [&] { SPV(sp_mulc_cf64_ip_k1)(srcdst, len, val); });
}
SpStatus SPV(sp_mulc_cf64)(const sp_cf64* src, sp_cf64 val, sp_cf64* dst, int32_t len) {
  return checked(dst, len, [&] { SPV(sp_mulc_cf64_k1)(src, dst, len, val); }, src);
}
SpStatus SPV(sp_mul_cf64_ip)(const sp_cf64* src, sp_cf64* srcdst, int32_t len) {
  return checked(srcdst, len, [&] { SPV(sp_mul_cf64_ip_k1)(src, srcdst, len); }, src);
}
SpStatus SPV(sp_mul_cf64)(const sp_cf64* src1, const sp_cf64* src2, sp_cf64* dst, int32_t len) {
  return checked(dst, len, [&] { SPV(sp_mul_cf64_k1)(src1, src2, dst, len); }, src1, src2);
}

// ---- Kernels ----
// Each is one frame run: the lane operation, the two inputs (an array, the
// destination itself, or a constant), the block size and the memory policy.
// Above about 1 MiB of data the long-vector policies keep results out of the
// caches (non-temporal stores) or bring in-place data ahead of use
// (prefetches); in-place data is never written with non-temporal stores but
// in sp_mulc_cf32_ip_k1 and sp_mul_cf64_ip_k1.

using frame::run;

void SPV(sp_mul_i16_k1)(const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len) {
  run<MulShape<16>>(I16Prod<kSat>{{}, make_scale(0)}, Arr(src1), Arr(src2), dst, len);
}
void SPV(sp_mul_i16_sfs_k1)(const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len) {
  run<MulShape<8>>(I16Prod<kShr>{{}, make_scale(1)}, Arr(src1), Arr(src2), dst, len);
}
void SPV(sp_mul_i16_sfs_k2)(const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len, int32_t sf) {
  run<MulShape<8>>(I16Prod<kShr>{{}, make_scale(sf)}, Arr(src1), Arr(src2), dst, len);
}
void SPV(sp_mul_i16_sfs_k3)(const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len) {
  run<MulShape<16>>(I16ProdSign{}, Arr(src1), Arr(src2), dst, len);
}
void SPV(sp_mul_i16_sfs_k4)(const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len, int32_t s) {
  run<MulShape<8>>(I16Prod<kShl>{{}, make_scale(-s)}, Arr(src1), Arr(src2), dst, len);
}
void SPV(sp_mul_i16_ip_k1)(const int16_t* src, int16_t* srcdst, int32_t len) {
  run<MulShape<16>>(I16Prod<kSat>{{}, make_scale(0)}, Arr(src), Dst{}, srcdst, len);
}
void SPV(sp_mul_i16_ip_sfs_k1)(const int16_t* src, int16_t* srcdst, int32_t len) {
  run<MulShape<8>>(I16Prod<kShr>{{}, make_scale(1)}, Arr(src), Dst{}, srcdst, len);
}
void SPV(sp_mul_i16_ip_sfs_k2)(const int16_t* src, int16_t* srcdst, int32_t len, int32_t sf) {
  run<MulShape<8>>(I16Prod<kShr>{{}, make_scale(sf)}, Arr(src), Dst{}, srcdst, len);
}
void SPV(sp_mul_i16_ip_sfs_k3)(const int16_t* src, int16_t* srcdst, int32_t len) {
  run<MulShape<16>>(I16ProdSign{}, Arr(src), Dst{}, srcdst, len);
}
void SPV(sp_mul_i16_ip_sfs_k4)(const int16_t* src, int16_t* srcdst, int32_t len, int32_t s) {
  run<MulShape<8>>(I16Prod<kShl>{{}, make_scale(-s)}, Arr(src), Dst{}, srcdst, len);
}

void SPV(sp_mulc_i16_sfs_k1)(const int16_t* src, int16_t val, int16_t* dst, int32_t len) {
  run<MulShape<16>>(I16Prod<kSat>{{}, make_scale(0)}, Arr(src), splat_i16(val), dst, len);
}
void SPV(sp_mulc_i16_sfs_k2)(const int16_t* src, int16_t val, int16_t* dst, int32_t len) {
  run<MulShape<8>>(I16Prod<kShr>{{}, make_scale(1)}, Arr(src), splat_i16(val), dst, len);
}
void SPV(sp_mulc_i16_sfs_k3)(const int16_t* src, int16_t val, int16_t* dst, int32_t len, int32_t sf) {
  run<MulShape<8>>(I16Prod<kShr>{{}, make_scale(sf)}, Arr(src), splat_i16(val), dst, len);
}
void SPV(sp_mulc_i16_sfs_k4)(const int16_t* src, int16_t val, int16_t* dst, int32_t len) {
  run<MulShape<16>>(I16ProdSign{}, Arr(src), splat_i16(val), dst, len);
}
void SPV(sp_mulc_i16_sfs_k5)(const int16_t* src, int16_t val, int16_t* dst, int32_t len, int32_t s) {
  run<MulShape<16>>(I16Prod<kShl>{{}, make_scale(-s)}, Arr(src), splat_i16(val), dst, len);
}
void SPV(sp_mulc_i16_ip_k1)(int16_t val, int16_t* srcdst, int32_t len) {
  run<MulShape<16>>(I16Prod<kSat>{{}, make_scale(0)}, Dst{}, splat_i16(val), srcdst, len);
}
void SPV(sp_mulc_i16_ip_sfs_k1)(int16_t val, int16_t* srcdst, int32_t len, int32_t sf) {
  run<MulShape<8>>(I16Prod<kShr>{{}, make_scale(sf)}, Dst{}, splat_i16(val), srcdst, len);
}
void SPV(sp_mulc_i16_ip_sfs_k2)(int16_t val, int16_t* srcdst, int32_t len) {
  run<MulShape<8>>(I16Prod<kShr>{{}, make_scale(1)}, Dst{}, splat_i16(val), srcdst, len);
}
void SPV(sp_mulc_i16_ip_sfs_k3)(int16_t val, int16_t* srcdst, int32_t len) {
  run<MulShape<16>>(I16ProdSign{}, Dst{}, splat_i16(val), srcdst, len);
}
void SPV(sp_mulc_i16_ip_sfs_k4)(int16_t val, int16_t* srcdst, int32_t len, int32_t s) {
  run<MulShape<16>>(I16Prod<kShl>{{}, make_scale(-s)}, Dst{}, splat_i16(val), srcdst, len);
}

// The unsigned-by-signed and complex 16-bit kernels: one run of the loop
// frame of sp/v1/stream.h each, inlined whole (flatten) so that every kernel
// holds its own loop, as the memory audit reads it.
[[gnu::flatten]] void SPV(sp_mul_u16_i16_sfs_k1)(const uint16_t* src1, const int16_t* src2, int16_t* dst, int32_t len) {
  stream(U16I16<kSat>{{}, make_scale(0)}, dst, len, src1, src2);
}
[[gnu::flatten]] void SPV(sp_mul_u16_i16_sfs_k2)(const uint16_t* src1, const int16_t* src2, int16_t* dst, int32_t len) {
  stream(U16I16<kShr>{{}, make_scale(1)}, dst, len, src1, src2);
}
[[gnu::flatten]] void SPV(sp_mul_u16_i16_sfs_k3)(const uint16_t* src1, const int16_t* src2, int16_t* dst, int32_t len, int32_t sf) {
  stream(U16I16<kShr>{{}, make_scale(sf)}, dst, len, src1, src2);
}
[[gnu::flatten]] void SPV(sp_mul_u16_i16_sfs_k4)(const uint16_t* src1, const int16_t* src2, int16_t* dst, int32_t len, int32_t s) {
  stream(U16I16<kShl>{{}, make_scale(-s)}, dst, len, src1, src2);
}
[[gnu::flatten]] void SPV(sp_mul_u16_i16_sfs_k5)(const uint16_t* src1, const int16_t* src2, int16_t* dst, int32_t len) {
  stream(U16I16Sign{}, dst, len, src1, src2);
}

[[gnu::flatten]] void SPV(sp_mulc_ci16_ip_sfs_k1)(sp_ci16 val, sp_ci16* srcdst, int32_t len) {
  stream(CI16C<kSat, false>{{bcast_ci16(val)}, make_scale(0)}, srcdst, len, srcdst);
}
[[gnu::flatten]] void SPV(sp_mulc_ci16_ip_sfs_k2)(sp_ci16 val, sp_ci16* srcdst, int32_t len) {
  stream(CI16C<kSat, true>{{bcast_ci16(val)}, make_scale(0)}, srcdst, len, srcdst);
}
[[gnu::flatten]] void SPV(sp_mulc_ci16_ip_sfs_k3)(sp_ci16 val, sp_ci16* srcdst, int32_t len, int32_t sf) {
  stream(CI16C<kShr, false>{{bcast_ci16(val)}, make_scale(sf)}, srcdst, len, srcdst);
}
[[gnu::flatten]] void SPV(sp_mulc_ci16_ip_sfs_k4)(sp_ci16 val, sp_ci16* srcdst, int32_t len, int32_t sf) {
  stream(CI16C<kShr, true>{{bcast_ci16(val)}, make_scale(sf)}, srcdst, len, srcdst);
}
[[gnu::flatten]] void SPV(sp_mulc_ci16_ip_sfs_k5)(sp_ci16 val, sp_ci16* srcdst, int32_t len) {
  stream(CI16C<kShr, false>{{bcast_ci16(val)}, make_scale(1)}, srcdst, len, srcdst);
}
[[gnu::flatten]] void SPV(sp_mulc_ci16_ip_sfs_k6)(sp_ci16 val, sp_ci16* srcdst, int32_t len) {
  stream(CI16C<kShr, true>{{bcast_ci16(val)}, make_scale(1)}, srcdst, len, srcdst);
}
[[gnu::flatten]] void SPV(sp_mulc_ci16_ip_sfs_k7)(sp_ci16 val, sp_ci16* srcdst, int32_t len) {
  stream(CI16C<kShl, false>{{bcast_ci16(val)}, make_scale(-16)}, srcdst, len, srcdst);
}
[[gnu::flatten]] void SPV(sp_mulc_ci16_ip_sfs_k8)(sp_ci16 val, sp_ci16* srcdst, int32_t len) {
  stream(CI16C<kShl, true>{{bcast_ci16(val)}, make_scale(-16)}, srcdst, len, srcdst);
}
[[gnu::flatten]] void SPV(sp_mulc_ci16_ip_sfs_k9)(sp_ci16 val, sp_ci16* srcdst, int32_t len, int32_t s) {
  stream(CI16C<kShl, true>{{bcast_ci16(val)}, make_scale(-s)}, srcdst, len, srcdst);
}
[[gnu::flatten]] void SPV(sp_mulc_ci16_ip_sfs_k10)(sp_ci16 val, sp_ci16* srcdst, int32_t len, int32_t s) {
  stream(CI16C<kShl, false>{{bcast_ci16(val)}, make_scale(-s)}, srcdst, len, srcdst);
}

[[gnu::flatten]] void SPV(sp_mul_ci16_ip_sfs_k1)(const sp_ci16* src, sp_ci16* srcdst, int32_t len) {
  stream(CI16<kSat>{{}, make_scale(0)}, srcdst, len, src, srcdst);
}
[[gnu::flatten]] void SPV(sp_mul_ci16_ip_sfs_k2)(const sp_ci16* src, sp_ci16* srcdst, int32_t len, int32_t sf) {
  stream(CI16<kShr>{{}, make_scale(sf)}, srcdst, len, src, srcdst);
}
[[gnu::flatten]] void SPV(sp_mul_ci16_ip_sfs_k3)(const sp_ci16* src, sp_ci16* srcdst, int32_t len) {
  stream(CI16<kShr>{{}, make_scale(1)}, srcdst, len, src, srcdst);
}
[[gnu::flatten]] void SPV(sp_mul_ci16_ip_sfs_k4)(const sp_ci16* src, sp_ci16* srcdst, int32_t len) {
  stream(CI16<kShl>{{}, make_scale(-16)}, srcdst, len, src, srcdst);
}
[[gnu::flatten]] void SPV(sp_mul_ci16_ip_sfs_k5)(const sp_ci16* src, sp_ci16* srcdst, int32_t len, int32_t s) {
  stream(CI16<kShl>{{}, make_scale(-s)}, srcdst, len, src, srcdst);
}
[[gnu::flatten]] void SPV(sp_mul_ci16_sfs_k1)(const sp_ci16* src1, const sp_ci16* src2, sp_ci16* dst, int32_t len, int32_t s) {
  stream(CI16<kShl>{{}, make_scale(-s)}, dst, len, src1, src2);
}
[[gnu::flatten]] void SPV(sp_mul_ci16_sfs_k2)(const sp_ci16* src1, const sp_ci16* src2, sp_ci16* dst, int32_t len) {
  stream(CI16<kSat>{{}, make_scale(0)}, dst, len, src1, src2);
}
[[gnu::flatten]] void SPV(sp_mul_ci16_sfs_k3)(const sp_ci16* src1, const sp_ci16* src2, sp_ci16* dst, int32_t len, int32_t sf) {
  stream(CI16<kShr>{{}, make_scale(sf)}, dst, len, src1, src2);
}
[[gnu::flatten]] void SPV(sp_mul_ci16_sfs_k4)(const sp_ci16* src1, const sp_ci16* src2, sp_ci16* dst, int32_t len) {
  stream(CI16<kShr>{{}, make_scale(1)}, dst, len, src1, src2);
}
[[gnu::flatten]] void SPV(sp_mul_ci16_sfs_k5)(const sp_ci16* src1, const sp_ci16* src2, sp_ci16* dst, int32_t len) {
  stream(CI16<kShl>{{}, make_scale(-16)}, dst, len, src1, src2);
}

// More than 32768 blocks (1 MiB of results) with all three arrays aligned.
void SPV(sp_mul_i16_i32_sfs_k1)(const int16_t* src1, const int16_t* src2, int32_t* dst, int32_t len) {
  run<MulShape<8, NtAligned<32768>>>(I16ProdI32<kSat>{{}, make_scale(0)}, Arr(src1), Arr(src2), dst, len);
}
void SPV(sp_mul_i16_i32_sfs_k2)(const int16_t* src1, const int16_t* src2, int32_t* dst, int32_t len) {
  run<MulShape<8, NtAligned<32768>>>(I16ProdI32<kShr>{{}, make_scale(1)}, Arr(src1), Arr(src2), dst, len);
}
void SPV(sp_mul_i16_i32_sfs_k3)(const int16_t* src1, const int16_t* src2, int32_t* dst, int32_t len, int32_t sf) {
  run<MulShape<8, NtAligned<32768>>>(I16ProdI32<kShr>{{}, make_scale(sf)}, Arr(src1), Arr(src2), dst, len);
}
void SPV(sp_mul_i16_f32_k1)(const int16_t* src1, const int16_t* src2, float* dst, int32_t len) {
  run<MulShape<8, NtT0Aligned<32768>>>(I16ProdF32{}, Arr(src1), Arr(src2), dst, len);
}

void SPV(sp_mulc_f32_ip_k1)(float* srcdst, int32_t len, float val) {
  run<MulShape<8, NtaAbove<262144, 8, 64>>>(MulF32{}, Dst{}, splat_f32(val), srcdst, len);
}
void SPV(sp_mulc_f32_k1)(const float* src, float* dst, int32_t len, float val) {
  run<MulShape<8, NtSrcUnalignedOrAbove<16384>>>(MulF32{}, Arr(src), splat_f32(val), dst, len);
}
void SPV(sp_mul_f32_ip_k1)(const float* src, float* srcdst, int32_t len) {
  run<MulShape<8, T0Ahead>>(MulF32{}, Arr(src), Dst{}, srcdst, len);
}
void SPV(sp_mul_f32_k1)(const float* src1, const float* src2, float* dst, int32_t len) {
  run<MulShape<8>>(MulF32{}, Arr(src1), Arr(src2), dst, len);
}
void SPV(sp_mulc_cf32_ip_k1)(sp_cf32* srcdst, int32_t len, sp_cf32 val) {
  run<MulShape<2, NtAbove<65536>>>(CMulF32<DupSse3>{}, Dst{}, splat_cf32(val), srcdst, len);
}
void SPV(sp_mulc_cf32_k1)(const sp_cf32* src, sp_cf32* dst, int32_t len, sp_cf32 val) {
  run<MulShape<4, NtAligned<16384>>>(CMulF32<DupSse3>{}, Arr(src), splat_cf32(val), dst, len);
}
#if SP_VARIANT == 1
// Variant 2 has kernels of its own (sp/v2/mul_cf32.cpp).
void SPV(sp_mul_cf32_ip_k1)(const sp_cf32* src, sp_cf32* srcdst, int32_t len) {
  run<MulShape<4>>(CMulF32<DupSse3>{}, Arr(src), Dst{}, srcdst, len);
}
void SPV(sp_mul_cf32_k1)(const sp_cf32* src1, const sp_cf32* src2, sp_cf32* dst, int32_t len) {
  run<MulShape<4, NtAligned<10922>>>(CMulF32<DupSse3>{}, Arr(src1), Arr(src2), dst, len);
}
#endif
void SPV(sp_mulc_f64_ip_k1)(double* srcdst, int32_t len, double val) {
  run<MulShape<4, NtaAbove<131072, 4>>>(MulF64{}, Dst{}, splat_f64(val), srcdst, len);
}
void SPV(sp_mulc_f64_k1)(const double* src, double* dst, int32_t len, double val) {
  run<MulShape<4>>(MulF64{}, Arr(src), splat_f64(val), dst, len);
}
void SPV(sp_mul_f64_ip_k1)(const double* src, double* srcdst, int32_t len) {
  run<MulShape<4, T0Ahead>>(MulF64{}, Arr(src), Dst{}, srcdst, len);
}
void SPV(sp_mul_f64_k1)(const double* src1, const double* src2, double* dst, int32_t len) {
  run<MulShape<4, NtT0From<10922>>>(MulF64{}, Arr(src1), Arr(src2), dst, len);
}
void SPV(sp_mulc_cf64_ip_k1)(sp_cf64* srcdst, int32_t len, sp_cf64 val) {
  run<MulShape<1, NtaAbove<65536, 1>>>(CMulF64{}, Dst{}, splat_cf64(val), srcdst, len);
}
void SPV(sp_mulc_cf64_k1)(const sp_cf64* src, sp_cf64* dst, int32_t len, sp_cf64 val) {
  run<MulShape<2>>(CMulF64{}, Arr(src), splat_cf64(val), dst, len);
}
void SPV(sp_mul_cf64_ip_k1)(const sp_cf64* src, sp_cf64* srcdst, int32_t len) {
  run<MulShape<2, NtAbove<16384>>>(CMulF64{}, Arr(src), Dst{}, srcdst, len);
}
void SPV(sp_mul_cf64_k1)(const sp_cf64* src1, const sp_cf64* src2, sp_cf64* dst, int32_t len) {
  run<MulShape<2, NtAbove<10922>>>(CMulF64{}, Arr(src1), Arr(src2), dst, len);
}

SpStatus SPV(sp_mulc_f32_i16)(const float* src, float val, int16_t* dst, int32_t len) {
  return checked(dst, len, [&] { SPV(sp_mulc_f32_i16_k1)(src, dst, len, val); }, src);
}
SpStatus SPV(sp_mulc_f32_i16_sfs)(const float* src, float val, int16_t* dst, int32_t len, int32_t sf) {
  return checked(dst, len, [&] { SPV(sp_mulc_f32_i16_sfs_k1)(src, dst, len, sf, val); }, src);
}

// Converted in the caller's rounding mode.
[[gnu::flatten]] void SPV(sp_mulc_f32_i16_k1)(const float* src, int16_t* dst, int32_t len, float val) {
  stream(MulcF32I16{_mm_set1_ps(val)}, dst, len, src);
}
// Converted to nearest, ties to even, whatever the caller set. The
// multiplier val 2^-sf is formed once, in the caller's mode. It is kept in
// double past the normal powers of single precision (sf outside -127..126),
// and wherever the float multiplier is no normal number though val is not
// zero: one that overflowed would turn a zero into 0 x infinity and a tiny
// product into a saturated one, one below the normals may have lost bits.
[[gnu::flatten]] void SPV(sp_mulc_f32_i16_sfs_k1)(const float* src, int16_t* dst, int32_t len, int32_t sf, float val) {
  if (sf >= -127 && sf <= 126) {
    float m = val * pow2_neg_f32(sf);
    __asm__ volatile("" : "+x"(m));
    // Exponent fields, read as bits (the caller's DAZ has no say here).
    const uint32_t e = (std::bit_cast<uint32_t>(m) >> 23) & 0xFFu;
    if ((e != 0 && e != 0xFFu) || (std::bit_cast<uint32_t>(val) << 1) == 0) {
      at_nearest([&] { stream(MulcF32I16{_mm_set1_ps(m)}, dst, len, src); });
      return;
    }
  }
  __m128d m = _mm_set1_pd(sp::scaled_val_f64(val, sf));
  __asm__ volatile("" : "+x"(m));
  at_nearest([&] { stream(MulcF32I16Wide{m}, dst, len, src); });
}

}  // extern "C"
