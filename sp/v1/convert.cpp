// Conversions between integer, float, double and half-precision vectors,
// processor variants 1 and 2 (one source; sp/v2/convert.cpp builds it again).
// Each entry checks its arguments and hands the whole array to its kernel;
// the kernels check nothing.
//
// Results are the baseline's in every bit, for every rounding mode and
// every scale factor, and for NaNs outside the half-precision members:
//   - float to integer clamps with the constant as minps/maxps's FIRST
//     operand, so a NaN survives the clamp, converts to 0x80000000 and
//     saturates to the destination's minimum as in the baseline (uint16 takes
//     the NaN to 0 through the other operand order);
//   - the scale multipliers are the baseline's own (2^-sf in the source's
//     precision as one normal factor, or two beyond the normal range, so a
//     zero stays zero at every sf), applied in the same order, and the
//     arithmetic runs under the caller's DAZ/FTZ as the baseline's does;
//     only the rounding control is set to nearest, and the caller's MXCSR
//     is loaded back whole afterwards;
//   - half-precision values are built with integer operations (subnormal
//     halves through an exact cvtdq2ps), so DAZ cannot flush them, and
//     subnormal halves from float are rounded once, as the baseline does.
// The half-precision conversions differ from the baseline by design:
//   - half to int16 saturates a NaN by its sign from sf -13 up (below that
//     every NaN gives -32768, as in the baseline);
//   - half to float quiets a signalling NaN (bit 22 set, payload kept);
//   - float to half gives 0x7FFF with the sign for a NaN rounding to
//     nearest, and truncating 0x7C00 with the top ten mantissa bits of the
//     quieted NaN;
//   - float to half rounds exactly 2^-25, the tie between 0 and the smallest
//     subnormal, to 0 (even) where the baseline gives 0x0001.
#include "sp/v1/variant.h"

#include "sp/v1/convert.h"

#include <cmath>
#include <type_traits>

#include "sp/core/sp_scale.h"
#include "sp/v1/stream.h"

namespace {

// An entry: the pointers, then the count, then the kernel on the whole array.
template <class K>
inline SpStatus checked(const void* src, const void* dst, int32_t len, K&& kernel) {
  if (src == nullptr || dst == nullptr) return SP_ERR_NULL;
  if (len < 1) return SP_ERR_SIZE;
  kernel();
  return SP_OK;
}

using Yes = std::true_type;
using No = std::false_type;
template <int N>
using Mults = std::integral_constant<int, N>;

// Calls f(near) with near a compile-time value.
template <class F>
inline void by_flag(bool near, F&& f) {
  if (near) {
    f(Yes{});
  } else {
    f(No{});
  }
}

// The same, nearest rounding under the rounding control set to nearest; the
// caller's MXCSR comes back.
template <class F>
inline void by_mode(bool near, F&& f) {
  if (near) {
    const uint32_t csr = nearest_begin();
    f(Yes{});
    nearest_end(csr);
  } else {
    f(No{});
  }
}

// A kernel's mode argument: 1 for nearest, 0 for truncation.
inline SpRoundMode mode_of(bool near) { return near ? SP_RND_NEAR : SP_RND_ZERO; }

// Calls f(mults) with the count of scale multiplies (0, 1 or 2) as a
// compile-time value.
template <class F>
inline void by_count(int32_t mults, F&& f) {
  if (mults == 0) {
    f(Mults<0>{});
  } else if (mults == 1) {
    f(Mults<1>{});
  } else {
    f(Mults<2>{});
  }
}

// x times the first factor, then the second: as many as Mults says.
template <int M>
inline __m128 scaled(__m128 x, __m128 m, __m128 m2) {
  if constexpr (M == 0) return x;
  if constexpr (M == 1) return _mm_mul_ps(x, m);
  if constexpr (M == 2) return _mm_mul_ps(_mm_mul_ps(x, m), m2);
}
template <int M>
inline __m128d scaled(__m128d x, __m128d m, __m128d m2) {
  if constexpr (M == 0) return x;
  if constexpr (M == 1) return _mm_mul_pd(x, m);
  if constexpr (M == 2) return _mm_mul_pd(_mm_mul_pd(x, m), m2);
}

inline __m128 splat(float v) { return _mm_set1_ps(v); }
inline __m128d splat(double v) { return _mm_set1_pd(v); }

// Runs kernel K<near, multiplies>{m, m2, extra...} over the arrays under
// the current rounding control, with `mults` of the factors first, second.
template <template <bool, int> class K, bool Near, class S, class D, class F, class... X>
inline void run_scaled(const S* src, D* dst, int32_t len, int32_t mults, F first, F second, X... extra) {
  by_count(mults, [&](auto m) {
    stream(K<Near, decltype(m)::value>{splat(first), splat(second), extra...}, dst, len, src);
  });
}

// The same, rounding to nearest when rnd asks for it (under the rounding
// control set to nearest), truncating otherwise.
template <template <bool, int> class K, class S, class D, class F, class... X>
inline void run_rounded(const S* src, D* dst, int32_t len, SpRoundMode rnd, int32_t mults, F first, F second,
                        X... extra) {
  by_mode(rnd == SP_RND_NEAR, [&](auto near) {
    run_scaled<K, decltype(near)::value>(src, dst, len, mults, first, second, extra...);
  });
}

// 2^-sf for the float-to-integer kernels: the scale routine, not called at
// sf 0 (no multiply).
inline SpConvertScale scale_for(int32_t sf) {
  return sf != 0 ? SPV(sp_convert_f32_i8_sfs_k1)(sf) : SpConvertScale{0, {1.0f, 1.0f}, 0, {1.0, 1.0}};
}

// Float (or double, wide) source to D through kernel K, scaled by 2^-sf.
template <template <bool, int> class K, bool Wide, class S, class D>
inline void run_sfs(const S* src, D* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  const SpConvertScale sc = scale_for(sf);
  if constexpr (Wide) {
    run_rounded<K>(src, dst, len, rnd, sc.f64_count, sc.f64[0], sc.f64[1]);
  } else {
    run_rounded<K>(src, dst, len, rnd, sc.f32_count, sc.f32[0], sc.f32[1]);
  }
}

// ---- Integer to float -------------------------------------------------------------

// 16 bytes of T widened to int32 lanes (16 / sizeof(T) of them).
inline void widen(__m128i x, const int8_t*, __m128i* w) {
  const __m128i z = _mm_setzero_si128();
  const __m128i lo = _mm_unpacklo_epi8(z, x), hi = _mm_unpackhi_epi8(z, x);
  w[0] = _mm_srai_epi32(_mm_unpacklo_epi16(z, lo), 24);
  w[1] = _mm_srai_epi32(_mm_unpackhi_epi16(z, lo), 24);
  w[2] = _mm_srai_epi32(_mm_unpacklo_epi16(z, hi), 24);
  w[3] = _mm_srai_epi32(_mm_unpackhi_epi16(z, hi), 24);
}
inline void widen(__m128i x, const uint8_t*, __m128i* w) {
  const __m128i z = _mm_setzero_si128();
  const __m128i lo = _mm_unpacklo_epi8(x, z), hi = _mm_unpackhi_epi8(x, z);
  w[0] = _mm_unpacklo_epi16(lo, z);
  w[1] = _mm_unpackhi_epi16(lo, z);
  w[2] = _mm_unpacklo_epi16(hi, z);
  w[3] = _mm_unpackhi_epi16(hi, z);
}
inline void widen(__m128i x, const int16_t*, __m128i* w) {
  const __m128i z = _mm_setzero_si128();
  w[0] = _mm_srai_epi32(_mm_unpacklo_epi16(z, x), 16);
  w[1] = _mm_srai_epi32(_mm_unpackhi_epi16(z, x), 16);
}
inline void widen(__m128i x, const uint16_t*, __m128i* w) {
  const __m128i z = _mm_setzero_si128();
  w[0] = _mm_unpacklo_epi16(x, z);
  w[1] = _mm_unpackhi_epi16(x, z);
}
inline void widen(__m128i x, const int32_t*, __m128i* w) { w[0] = x; }

// cvtdq2ps rounds int32 by the caller's rounding control, as the baseline's
// cvtsi2ss does; narrower integers are exact.
template <class T>
struct IntToF32 {
  static constexpr int N = 16 / sizeof(T);
  static constexpr bool kHeadOnSrc = false;
  template <bool LA, int SA>
  void step(float* d, const T* s) const {
    __m128i w[N / 4];
    widen(ld<LA>(s), s, w);
    for (int i = 0; i < N / 4; ++i) stps<SA>(d + 4 * i, _mm_cvtepi32_ps(w[i]));
  }
};

struct I32ToF64 {
  static constexpr int N = 4;
  static constexpr bool kHeadOnSrc = false;
  template <bool LA, int SA>
  void step(double* d, const int32_t* s) const {
    const __m128i x = ld<LA>(s);
    stpd<SA>(d, _mm_cvtepi32_pd(x));
    stpd<SA>(d + 2, _mm_cvtepi32_pd(_mm_srli_si128(x, 8)));
  }
};

template <class T>
inline void int_to_float(const T* src, float* dst, int32_t len) {
  stream(IntToF32<T>{}, dst, len, src);
}

// ---- Float to integer -------------------------------------------------------------

template <bool Near>
inline __m128i cvt(__m128 y) {
  return Near ? _mm_cvtps_epi32(y) : _mm_cvttps_epi32(y);
}
template <bool Near>
inline __m128i cvt(__m128d y) {
  return Near ? _mm_cvtpd_epi32(y) : _mm_cvttpd_epi32(y);
}

// Four float lanes scaled, clamped at the destination's top (a NaN passes
// and converts to 0x80000000; uint16 clamps at 0 instead, taking NaN to 0)
// and converted to int32.
template <class D, bool Near, int M>
inline __m128i f32_to_i32_lanes(__m128 x, __m128 m, __m128 m2) {
  const __m128 y = scaled<M>(x, m, m2);
  if constexpr (std::is_same_v<D, uint16_t>) {
    return cvt<Near>(_mm_max_ps(y, _mm_setzero_ps()));
  } else {
    constexpr float top = std::is_same_v<D, int8_t> ? 127.0f : std::is_same_v<D, uint8_t> ? 255.0f : 32767.0f;
    return cvt<Near>(_mm_min_ps(_mm_set1_ps(top), y));
  }
}

// Two vectors of int32 lanes saturated to D and stored (8 elements).
template <int SA>
inline void pack_store(int16_t* d, __m128i a, __m128i b) {
  st<SA>(d, _mm_packs_epi32(a, b));
}
template <int SA>
inline void pack_store(uint16_t* d, __m128i a, __m128i b) {
  // Bias into the signed range, saturate, unbias: 0..65535 pass, above 65535
  // (and the 0x80000000 of an overflow, which the bias wraps to the top)
  // give 65535.
  const __m128i bias = _mm_set1_epi32(-32768);
  const __m128i p = _mm_packs_epi32(_mm_add_epi32(a, bias), _mm_add_epi32(b, bias));
  st<SA>(d, _mm_xor_si128(p, _mm_set1_epi16(static_cast<int16_t>(0x8000))));
}
template <int SA>
inline void pack_store(int8_t* d, __m128i a, __m128i b) {
  const __m128i p = _mm_packs_epi32(a, b);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packs_epi16(p, p));
}
template <int SA>
inline void pack_store(uint8_t* d, __m128i a, __m128i b) {
  const __m128i p = _mm_packs_epi32(a, b);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(p, p));
}

template <class D, bool Near, int M>
struct F32ToSmall {
  static constexpr int N = 8;
  // 8-byte stores: align the loads instead.
  static constexpr bool kHeadOnSrc = sizeof(D) == 1;
  __m128 m, m2;
  template <bool LA, int SA>
  void step(D* d, const float* s) const {
    pack_store<SA>(d, f32_to_i32_lanes<D, Near, M>(ldps<LA>(s), m, m2),
                   f32_to_i32_lanes<D, Near, M>(ldps<LA>(s + 4), m, m2));
  }
};

template <class D>
struct ToSmall {
  template <bool Near, int M>
  using K = F32ToSmall<D, Near, M>;
};

template <class D>
inline void float_to_small(const float* src, D* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  run_sfs<ToSmall<D>::template K, false>(src, dst, len, rnd, sf);
}

// Two double lanes scaled, clamped at 2147483647.0 (a NaN passes and gives
// 0x80000000 as in the baseline) and converted: the int32 in the low half.
template <bool Near, int M>
inline __m128i f64_to_i32_lanes(__m128d x, __m128d m, __m128d m2) {
  return cvt<Near>(_mm_min_pd(_mm_set1_pd(2147483647.0), scaled<M>(x, m, m2)));
}

template <bool Near, int M>
inline __m128i f64_pairs_to_i32(__m128d lo, __m128d hi, __m128d m, __m128d m2) {
  return _mm_unpacklo_epi64(f64_to_i32_lanes<Near, M>(lo, m, m2), f64_to_i32_lanes<Near, M>(hi, m, m2));
}

template <bool Near, int M>
struct F64ToI32 {
  static constexpr int N = 4;
  static constexpr bool kHeadOnSrc = false;
  __m128d m, m2;
  template <bool LA, int SA>
  void step(int32_t* d, const double* s) const {
    st<SA>(d, f64_pairs_to_i32<Near, M>(ldpd<LA>(s), ldpd<LA>(s + 2), m, m2));
  }
};

// Float to int32: unscaled in single precision, where only 2^31 and above
// (not NaN) need the fix from 0x80000000 to 2147483647; scaled in double
// precision like the baseline, so the double multiplier's range holds.
template <bool Near, int M>
struct F32ToI32 {
  static constexpr int N = 8;
  static constexpr bool kHeadOnSrc = false;
  __m128d m, m2;
  template <bool A>
  inline __m128i four(const float* s) const {
    const __m128 x = ldps<A>(s);
    if constexpr (M != 0) {
      return f64_pairs_to_i32<Near, M>(_mm_cvtps_pd(x), _mm_cvtps_pd(_mm_movehl_ps(x, x)), m, m2);
    } else {
      const __m128i over = _mm_castps_si128(_mm_cmpge_ps(x, _mm_set1_ps(2147483648.0f)));
      return _mm_xor_si128(cvt<Near>(x), over);
    }
  }
  template <bool LA, int SA>
  void step(int32_t* d, const float* s) const {
    st<SA>(d, four<LA>(s));
    st<SA>(d + 4, four<LA>(s + 4));
  }
};

// ---- Half precision ---------------------------------------------------------------

// Four half words (zero-extended in 32-bit lanes) as floats, exactly; a
// NaN comes out quiet.
inline __m128 f16_lanes_to_f32(__m128i w) {
  const __m128i sign = _mm_slli_epi32(_mm_and_si128(w, _mm_set1_epi32(0x8000)), 16);
  const __m128i mag = _mm_and_si128(w, _mm_set1_epi32(0x7fff));
  const __m128i e = _mm_and_si128(w, _mm_set1_epi32(0x7c00));
  const __m128i rebias = _mm_set1_epi32(112 << 23);
  // Normal, infinite and NaN halves: rebias the exponent (twice for 31, which
  // lands on 255); the mantissa and any NaN payload move up, and a NaN gets
  // the quiet bit.
  __m128i n = _mm_add_epi32(_mm_slli_epi32(mag, 13), rebias);
  n = _mm_add_epi32(n, _mm_and_si128(_mm_cmpeq_epi32(e, _mm_set1_epi32(0x7c00)), rebias));
  n = _mm_or_si128(n, _mm_and_si128(_mm_cmpgt_epi32(mag, _mm_set1_epi32(0x7c00)), _mm_set1_epi32(0x400000)));
  // Subnormal halves: mantissa times 2^-24, exact and normal as a float.
  const __m128 sub = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(w, _mm_set1_epi32(0x3ff))), _mm_set1_ps(0x1p-24f));
  const __m128i is_sub = _mm_cmpeq_epi32(e, _mm_setzero_si128());
  const __m128i r = _mm_or_si128(_mm_and_si128(is_sub, _mm_castps_si128(sub)), _mm_andnot_si128(is_sub, n));
  return _mm_castsi128_ps(_mm_or_si128(r, sign));
}

struct F16ToF32 {
  static constexpr int N = 8;
  static constexpr bool kHeadOnSrc = false;
  template <bool LA, int SA>
  void step(float* d, const sp_f16* s) const {
    const __m128i x = ld<LA>(s), z = _mm_setzero_si128();
    stps<SA>(d, f16_lanes_to_f32(_mm_unpacklo_epi16(x, z)));
    stps<SA>(d + 4, f16_lanes_to_f32(_mm_unpackhi_epi16(x, z)));
  }
};

// Half to int16: the exact float value, scaled and converted as float to
// int16 is (+inf saturates up, -inf and a NaN down). nan_mantissa is 0x3FF
// in every word from sf -13 up, 0 below: the mantissa of an exponent-31 word
// is cleared by it, so a NaN saturates by its sign as an infinity does.
template <bool Near, int M>
struct F16ToI16 {
  static constexpr int N = 8;
  static constexpr bool kHeadOnSrc = false;
  __m128 m, m2;
  __m128i nan_mantissa;
  template <bool LA, int SA>
  void step(int16_t* d, const sp_f16* s) const {
    const __m128i e31 = _mm_set1_epi16(0x7c00), z = _mm_setzero_si128();
    __m128i x = ld<LA>(s);
    x = _mm_andnot_si128(_mm_and_si128(_mm_cmpeq_epi16(_mm_and_si128(x, e31), e31), nan_mantissa), x);
    pack_store<SA>(d, f32_to_i32_lanes<int16_t, Near, M>(f16_lanes_to_f32(_mm_unpacklo_epi16(x, z)), m, m2),
                   f32_to_i32_lanes<int16_t, Near, M>(f16_lanes_to_f32(_mm_unpackhi_epi16(x, z)), m, m2));
  }
};

// Half to int16 over the arrays under the current rounding control. Nonzero
// finite halves lie in [2^-24, 65504]: from sf 40 up every one gives 0, from
// -40 down every one saturates, and 2^40 keeps 0 x 2^-sf at 0.
template <bool Near>
inline void f16_to_i16(const sp_f16* src, int16_t* dst, int32_t len, int32_t sf, int16_t nan_mantissa) {
  const int32_t k = sf > 40 ? 40 : (sf < -40 ? -40 : sf);
  run_scaled<F16ToI16, Near>(src, dst, len, k != 0 ? 1 : 0, std::ldexp(1.0f, -k), 1.0f,
                             _mm_set1_epi16(nan_mantissa));
}

// Int16 to half from the exact float's bit pattern b: rounded at bit 13 by
// adding 0xFFF plus bit 13 (ties to even), rebiased from 127 to 15.
template <bool Near>
inline __m128i i16_lanes_to_f16(__m128i v) {
  __m128i a = _mm_and_si128(_mm_castps_si128(_mm_cvtepi32_ps(v)), _mm_set1_epi32(0x7fffffff));
  if constexpr (Near) {
    const __m128i bit13 = _mm_and_si128(_mm_srli_epi32(a, 13), _mm_set1_epi32(1));
    a = _mm_add_epi32(a, _mm_add_epi32(bit13, _mm_set1_epi32(0xfff)));
  }
  return _mm_sub_epi32(_mm_srli_epi32(a, 13), _mm_set1_epi32(112 << 10));
}

template <bool Near>
struct I16ToF16 {
  static constexpr int N = 8;
  static constexpr bool kHeadOnSrc = false;
  template <bool LA, int SA>
  void step(sp_f16* d, const int16_t* s) const {
    const __m128i x = ld<LA>(s), z = _mm_setzero_si128();
    const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(z, x), 16);
    const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(z, x), 16);
    // Nonzero magnitudes fit 15 bits; zero lanes are masked to 0.
    const __m128i h = _mm_packs_epi32(i16_lanes_to_f16<Near>(lo), i16_lanes_to_f16<Near>(hi));
    const __m128i sign = _mm_and_si128(x, _mm_set1_epi16(static_cast<int16_t>(0x8000)));
    st<SA>(d, _mm_or_si128(_mm_andnot_si128(_mm_cmpeq_epi16(x, z), h), sign));
  }
};

inline __m128i select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Float to half magnitude (no sign) for four lanes: normal halves by integer
// rounding at bit 13, subnormal halves as |x| 2^24 converted once (nearest,
// ties to even, or truncated); overflow 0x7C00. A NaN gives 0x7FFF
// rounding to nearest, else 0x7C00 with its quieted mantissa's top ten bits.
template <bool Near>
inline __m128i f32_lanes_to_f16(__m128 x) {
  const __m128i a = _mm_and_si128(_mm_castps_si128(x), _mm_set1_epi32(0x7fffffff));
  __m128i n = a;
  if constexpr (Near) {
    const __m128i bit13 = _mm_and_si128(_mm_srli_epi32(a, 13), _mm_set1_epi32(1));
    n = _mm_add_epi32(a, _mm_add_epi32(bit13, _mm_set1_epi32(0xfff)));
  }
  n = _mm_sub_epi32(_mm_srli_epi32(n, 13), _mm_set1_epi32(112 << 10));
  const __m128i s = cvt<Near>(_mm_mul_ps(_mm_castsi128_ps(a), _mm_set1_ps(0x1p24f)));
  const __m128i normal = _mm_cmpgt_epi32(a, _mm_set1_epi32(0x387fffff));  // 2^-14 and up
  const __m128i big = _mm_cmpgt_epi32(a, _mm_set1_epi32(Near ? 0x477fefff : 0x477fffff));
  const __m128i nan = _mm_cmpgt_epi32(a, _mm_set1_epi32(0x7f800000));
  __m128i r = select(normal, n, s);
  r = select(big, _mm_set1_epi32(0x7c00), r);
  const __m128i nan_bits =
      Near ? _mm_set1_epi32(0x7fff)
           : _mm_and_si128(_mm_or_si128(_mm_srli_epi32(a, 13), _mm_set1_epi32(0x200)), _mm_set1_epi32(0x7fff));
  return select(nan, nan_bits, r);
}

template <bool Near>
struct F32ToF16 {
  static constexpr int N = 8;
  static constexpr bool kHeadOnSrc = false;
  template <bool LA, int SA>
  void step(sp_f16* d, const float* s) const {
    const __m128 x0 = ldps<LA>(s), x1 = ldps<LA>(s + 4);
    const __m128i h = _mm_packs_epi32(f32_lanes_to_f16<Near>(x0), f32_lanes_to_f16<Near>(x1));
    const __m128i sign = _mm_packs_epi32(_mm_srai_epi32(_mm_castps_si128(x0), 31),
                                         _mm_srai_epi32(_mm_castps_si128(x1), 31));
    st<SA>(d, _mm_or_si128(h, _mm_and_si128(sign, _mm_set1_epi16(static_cast<int16_t>(0x8000)))));
  }
};

// Whole steps of k over n elements (a multiple of 2 K::N) on 16-byte aligned
// arrays, two steps per pass: stream()'s aligned body without its setup.
template <class K, class D, class S>
inline void aligned_pairs(const K& k, D* d, const S* s, int64_t n) {
  for (; n > 0; n -= 2 * K::N, d += 2 * K::N, s += 2 * K::N) {
    k.template step<true, kStoreA>(d, s);
    k.template step<true, kStoreA>(d + K::N, s + K::N);
  }
}

// The full paths out of line, so the fast ones keep a short prologue.
[[gnu::noinline]] void i16_to_f32_framed(const int16_t* src, float* dst, int32_t len) {
  SPV(sp_convert_i16_f32_k1)(src, dst, len);
}
[[gnu::noinline]] void f32_to_i16_near_framed(const float* src, int16_t* dst, int32_t len, int32_t sf) {
  SPV(sp_convert_f32_i16_sfs_k1)(src, dst, len, SP_RND_NEAR, sf);
}

inline bool whole_aligned_pairs(const void* d, const void* s, int32_t len) {
  return (len & 15) == 0 && aligned16(d) && aligned16(s);
}

}  // namespace

extern "C" {

// ---- Entries ----

SpStatus SPV(sp_convert_i8_f32)(const int8_t* src, float* dst, int32_t len) {
  return checked(src, dst, len, [&] { SPV(sp_convert_i8_f32_k1)(src, dst, len); });
}
SpStatus SPV(sp_convert_u8_f32)(const uint8_t* src, float* dst, int32_t len) {
  return checked(src, dst, len, [&] { SPV(sp_convert_u8_f32_k1)(src, dst, len); });
}
SpStatus SPV(sp_convert_i16_f32)(const int16_t* src, float* dst, int32_t len) {
  return checked(src, dst, len, [&] { SPV(sp_convert_i16_f32_k1)(src, dst, len); });
}
SpStatus SPV(sp_convert_u16_f32)(const uint16_t* src, float* dst, int32_t len) {
  return checked(src, dst, len, [&] { SPV(sp_convert_u16_f32_k1)(src, dst, len); });
}
SpStatus SPV(sp_convert_i32_f32)(const int32_t* src, float* dst, int32_t len) {
  return checked(src, dst, len, [&] { SPV(sp_convert_i32_f32_k1)(src, dst, len); });
}
SpStatus SPV(sp_convert_i32_f64)(const int32_t* src, double* dst, int32_t len) {
  return checked(src, dst, len, [&] { SPV(sp_convert_i32_f64_k1)(src, dst, len); });
}

SpStatus SPV(sp_convert_f32_i8_sfs)(const float* src, int8_t* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  return checked(src, dst, len, [&] { SPV(sp_convert_f32_i8_sfs_k2)(src, dst, len, rnd, sf); });
}
SpStatus SPV(sp_convert_f32_u8_sfs)(const float* src, uint8_t* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  return checked(src, dst, len, [&] { SPV(sp_convert_f32_u8_sfs_k1)(src, dst, len, rnd, sf); });
}
SpStatus SPV(sp_convert_f32_i16_sfs)(const float* src, int16_t* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  return checked(src, dst, len, [&] { SPV(sp_convert_f32_i16_sfs_k1)(src, dst, len, rnd, sf); });
}
SpStatus SPV(sp_convert_f32_u16_sfs)(const float* src, uint16_t* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  return checked(src, dst, len, [&] { SPV(sp_convert_f32_u16_sfs_k1)(src, dst, len, rnd, sf); });
}
SpStatus SPV(sp_convert_f32_i32_sfs)(const float* src, int32_t* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  return checked(src, dst, len, [&] { SPV(sp_convert_f32_i32_sfs_k1)(src, dst, len, rnd, sf); });
}
SpStatus SPV(sp_convert_f64_i32_sfs)(const double* src, int32_t* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  return checked(src, dst, len, [&] { SPV(sp_convert_f64_i32_sfs_k1)(src, dst, len, rnd, sf); });
}

SpStatus SPV(sp_convert_f16_i16_sfs)(const sp_f16* src, int16_t* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  return checked(src, dst, len, [&] { SPV(sp_convert_f16_i16_sfs_k1)(src, dst, len, rnd, sf); });
}
SpStatus SPV(sp_convert_f16_f32)(const sp_f16* src, float* dst, int32_t len) {
  return checked(src, dst, len, [&] { SPV(sp_convert_f16_f32_k1)(src, dst, len); });
}
SpStatus SPV(sp_convert_i16_f16)(const int16_t* src, sp_f16* dst, int32_t len, SpRoundMode rnd) {
  return checked(src, dst, len, [&] { SPV(sp_convert_i16_f16_k1)(src, dst, len, mode_of(rnd == SP_RND_NEAR)); });
}
SpStatus SPV(sp_convert_f32_f16)(const float* src, sp_f16* dst, int32_t len, SpRoundMode rnd) {
  return checked(src, dst, len, [&] { SPV(sp_convert_f32_f16_k1)(src, dst, len, rnd); });
}

// The transforms' conversions: the caller has checked the pointers and
// len >= 1. Aligned whole blocks (the transforms' usual case) skip the
// checks and the head/tail frame; anything else takes the full path.
void SPV(sp_convert_i16_f32_body)(const int16_t* src, float* dst, int32_t len) {
  if (whole_aligned_pairs(dst, src, len)) {
    aligned_pairs(IntToF32<int16_t>{}, dst, src, len);
  } else {
    i16_to_f32_framed(src, dst, len);
  }
}
void SPV(sp_convert_f32_i16_near_body)(const float* src, int16_t* dst, int32_t len, int32_t sf) {
  // sf 0 runs unscaled; outside -127..126 the factor needs the library.
  if (sf != 0 && sf >= -127 && sf <= 126 && whole_aligned_pairs(dst, src, len)) {
    const F32ToSmall<int16_t, true, 1> k{_mm_set1_ps(pow2_neg_f32(sf)), _mm_set1_ps(1.0f)};
    const uint32_t csr = nearest_begin();
    aligned_pairs(k, dst, src, len);
    nearest_end(csr);
  } else {
    f32_to_i16_near_framed(src, dst, len, sf);
  }
}

// ---- Kernels ----

void SPV(sp_convert_i8_f32_k1)(const int8_t* src, float* dst, int32_t len) { int_to_float(src, dst, len); }
void SPV(sp_convert_u8_f32_k1)(const uint8_t* src, float* dst, int32_t len) { int_to_float(src, dst, len); }
void SPV(sp_convert_i16_f32_k1)(const int16_t* src, float* dst, int32_t len) { int_to_float(src, dst, len); }
void SPV(sp_convert_u16_f32_k1)(const uint16_t* src, float* dst, int32_t len) { int_to_float(src, dst, len); }
void SPV(sp_convert_i32_f32_k1)(const int32_t* src, float* dst, int32_t len) { int_to_float(src, dst, len); }
void SPV(sp_convert_i32_f64_k1)(const int32_t* src, double* dst, int32_t len) { stream(I32ToF64{}, dst, len, src); }

SpConvertScale SPV(sp_convert_f32_i8_sfs_k1)(int32_t sf) {
  // The usual case, one normal factor in both precisions, straight from bits.
  if (sf >= -127 && sf <= 126) return SpConvertScale{1, {pow2_neg_f32(sf), 1.0f}, 1, {sp::pow2_neg_field(sf), 1.0}};
  const sp::Pow2Split<float> f = sp::pow2_neg_split<float>(sf);
  const sp::Pow2Split<double> d = sp::pow2_neg_split<double>(sf);
  return SpConvertScale{f.twice ? 2 : 1, {f.first, f.second}, d.twice ? 2 : 1, {d.first, d.second}};
}
void SPV(sp_convert_f32_i8_sfs_k2)(const float* src, int8_t* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  float_to_small(src, dst, len, rnd, sf);
}
void SPV(sp_convert_f32_u8_sfs_k1)(const float* src, uint8_t* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  float_to_small(src, dst, len, rnd, sf);
}
void SPV(sp_convert_f32_i16_sfs_k1)(const float* src, int16_t* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  float_to_small(src, dst, len, rnd, sf);
}
void SPV(sp_convert_f32_u16_sfs_k1)(const float* src, uint16_t* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  float_to_small(src, dst, len, rnd, sf);
}
void SPV(sp_convert_f32_i32_sfs_k1)(const float* src, int32_t* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  run_sfs<F32ToI32, true>(src, dst, len, rnd, sf);
}
void SPV(sp_convert_f64_i32_sfs_k1)(const double* src, int32_t* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  run_sfs<F64ToI32, true>(src, dst, len, rnd, sf);
}

// From sf -13 up a NaN half saturates by its sign (k2); below, every NaN
// goes down, as in the baseline.
void SPV(sp_convert_f16_i16_sfs_k1)(const sp_f16* src, int16_t* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  by_mode(rnd == SP_RND_NEAR, [&](auto near) {
    if (sf <= -14) {
      f16_to_i16<decltype(near)::value>(src, dst, len, sf, 0);
    } else {
      SPV(sp_convert_f16_i16_sfs_k2)(src, dst, len, mode_of(near), sf);
    }
  });
}
// Under the caller's rounding control (k1 sets it to nearest for mode 1).
void SPV(sp_convert_f16_i16_sfs_k2)(const sp_f16* src, int16_t* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  by_flag(rnd == SP_RND_NEAR, [&](auto near) { f16_to_i16<decltype(near)::value>(src, dst, len, sf, 0x3ff); });
}
void SPV(sp_convert_f16_f32_k1)(const sp_f16* src, float* dst, int32_t len) { stream(F16ToF32{}, dst, len, src); }

void SPV(sp_convert_i16_f16_k1)(const int16_t* src, sp_f16* dst, int32_t len, SpRoundMode rnd) {
  by_flag(rnd == SP_RND_NEAR, [&](auto near) { stream(I16ToF16<decltype(near)::value>{}, dst, len, src); });
}
// Truncation needs no rounding control: only nearest sets it.
void SPV(sp_convert_f32_f16_k1)(const float* src, sp_f16* dst, int32_t len, SpRoundMode rnd) {
  by_mode(rnd == SP_RND_NEAR, [&](auto near) { SPV(sp_convert_f32_f16_k2)(src, dst, len, mode_of(near)); });
}
void SPV(sp_convert_f32_f16_k2)(const float* src, sp_f16* dst, int32_t len, SpRoundMode rnd) {
  by_flag(rnd == SP_RND_NEAR, [&](auto near) { stream(F32ToF16<decltype(near)::value>{}, dst, len, src); });
}

}  // extern "C"
