// Conversions between integer, float, double and half-precision vectors.
#include "sp/vector/convert.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "sp/core/sp_exact.h"
#include "sp/core/sp_scale.h"
#include "sp/vector/vector_kernels.h"
#include "sp/vector/vector_tables.h"

namespace {

constexpr struct IntToFloatStorage {
  float v[384];
  constexpr IntToFloatStorage() : v() {
    for (int i = 0; i < 384; ++i) v[i] = static_cast<float>(i - 128);
  }
} kIntToFloat{};

}  // namespace

extern "C" {
const float* const SpIntToFloatTable = kIntToFloat.v + 128;
}

namespace {

using sp::vec::check;

// The processor's rounding conversion follows the MXCSR rounding field;
// under round-to-nearest (the usual state) it gives exactly the nearest-even
// integer of the fraction test below, in one instruction and no branch.
inline bool mxcsr_rounds_nearest() { return (_mm_getcsr() & 0x6000u) == 0; }

template <class F>
inline int64_t hw_round(F v) {
  if constexpr (std::is_same_v<F, float>) {
    return _mm_cvtss_si64(_mm_set_ss(v));
  } else {
    return _mm_cvtsd_si64(_mm_set_sd(v));
  }
}

// Saturate, then round by the mode, in the working precision F. maxv is the
// value at or above which MAX is stored (normally MAX itself). Hw: the
// caller has checked that the processor rounds to nearest.
template <class T, class F, bool Hw>
inline T to_int(F v, SpRoundMode rnd, F maxv) {
  using L = std::numeric_limits<T>;
  if (v >= maxv) return L::max();
  if constexpr (std::is_signed_v<T>) {
    if (!(v > static_cast<F>(L::min()))) return L::min();  // also NaN
  } else {
    if (!(v > static_cast<F>(0))) return 0;  // also NaN
  }
  if constexpr (Hw) {
    return static_cast<T>(hw_round(v));  // in range: strictly inside (MIN, maxv)
  }
  // The processor's truncating conversion: |v| < 2^32 here, and the
  // truncated value is exactly representable in F, so t is trunc(v) without
  // a library call and whatever the caller's rounding mode.
  int64_t n = static_cast<int64_t>(v);
  const F t = static_cast<F>(n);
  if (rnd == SP_RND_NEAR) {
    // Nearest, ties to even, from the exact fraction: v + 1/2 rounded in F
    // would turn the float just above one half into a false tie at 1.
    const F r = v - t;  // exact
    const F half = static_cast<F>(0.5);
    if (r > half || (r == half && (n & 1) != 0)) {
      ++n;
    } else if (r < -half || (r == -half && (n & 1) != 0)) {
      --n;
    }
  }
  return static_cast<T>(n);
}

// dst[i] = to_int(value(i)) for every i, the rounding path chosen once.
template <class T, class F, class Value>
inline void convert_each(T* dst, int32_t len, SpRoundMode rnd, F maxv, Value value) {
  if (rnd == SP_RND_NEAR && mxcsr_rounds_nearest()) {
    for (int32_t i = 0; i < len; ++i) dst[i] = to_int<T, F, true>(value(i), rnd, maxv);
  } else {
    for (int32_t i = 0; i < len; ++i) dst[i] = to_int<T, F, false>(value(i), rnd, maxv);
  }
}

// dst[i] = to_int(value(i) * 2^-sf): unscaled at sf 0, one factor while
// 2^-sf is a normal F, two beyond (so 0 stays 0 and infinity infinite).
template <class T, class F, class Value>
inline void scaled_each(T* dst, int32_t len, SpRoundMode rnd, F maxv, int32_t sf, Value value) {
  if (sf == 0) {
    convert_each<T, F>(dst, len, rnd, maxv, value);
    return;
  }
  const sp::Pow2Split<F> m = sp::pow2_neg_split<F>(sf);
  if (m.twice) {
    convert_each<T, F>(dst, len, rnd, maxv, [&](int32_t i) { return value(i) * m.first * m.second; });
  } else {
    convert_each<T, F>(dst, len, rnd, maxv, [&](int32_t i) { return value(i) * m.first; });
  }
}

// Float source, float working precision (8- and 16-bit destinations).
template <class T>
SpStatus float_to_small(const float* src, T* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  const float maxv = static_cast<float>(std::numeric_limits<T>::max());
  scaled_each<T, float>(dst, len, rnd, maxv, sf, [src](int32_t i) { return src[i]; });
  return SP_OK;
}

inline uint32_t f32_bits(float x) {
  uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}
inline float f32_from_bits(uint32_t b) {
  float x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

}  // namespace

extern "C" {

SpStatus sp_convert_i8_f32(const int8_t* src, float* dst, int32_t len) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  for (int32_t i = 0; i < len; ++i) dst[i] = SpIntToFloatTable[src[i]];
  return SP_OK;
}

SpStatus sp_convert_u8_f32(const uint8_t* src, float* dst, int32_t len) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  for (int32_t i = 0; i < len; ++i) dst[i] = SpIntToFloatTable[src[i]];
  return SP_OK;
}

SpStatus sp_convert_i16_f32(const int16_t* src, float* dst, int32_t len) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  for (int32_t i = 0; i < len; ++i) dst[i] = static_cast<float>(src[i]);
  return SP_OK;
}

SpStatus sp_convert_u16_f32(const uint16_t* src, float* dst, int32_t len) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  for (int32_t i = 0; i < len; ++i) dst[i] = static_cast<float>(src[i]);
  return SP_OK;
}

SpStatus sp_convert_i32_f64(const int32_t* src, double* dst, int32_t len) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  for (int32_t i = 0; i < len; ++i) dst[i] = static_cast<double>(src[i]);
  return SP_OK;
}

SpStatus sp_convert_i32_f32(const int32_t* src, float* dst, int32_t len) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  // cvtsi2ss rounds by the MXCSR rounding field.
  for (int32_t i = 0; i < len; ++i) dst[i] = static_cast<float>(src[i]);
  return SP_OK;
}

SpStatus sp_convert_f32_i8_sfs(const float* src, int8_t* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  return float_to_small<int8_t>(src, dst, len, rnd, sf);
}
SpStatus sp_convert_f32_u8_sfs(const float* src, uint8_t* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  return float_to_small<uint8_t>(src, dst, len, rnd, sf);
}
SpStatus sp_convert_f32_i16_sfs(const float* src, int16_t* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  return float_to_small<int16_t>(src, dst, len, rnd, sf);
}
SpStatus sp_convert_f32_u16_sfs(const float* src, uint16_t* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  return float_to_small<uint16_t>(src, dst, len, rnd, sf);
}

SpStatus sp_convert_f64_i32_sfs(const double* src, int32_t* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  scaled_each<int32_t, double>(dst, len, rnd, 2147483647.0, sf, [src](int32_t i) { return src[i]; });
  return SP_OK;
}

SpStatus sp_convert_f32_i32_sfs(const float* src, int32_t* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  if (sf == 0) {
    // 2147483647 is not a float; its nearest float 2^31 is the bound.
    convert_each<int32_t, double>(dst, len, rnd, 2147483648.0, [src](int32_t i) { return static_cast<double>(src[i]); });
  } else {
    scaled_each<int32_t, double>(dst, len, rnd, 2147483647.0, sf,
                                 [src](int32_t i) { return static_cast<double>(src[i]); });
  }
  return SP_OK;
}

SpStatus sp_convert_f16_i16_sfs(const sp_f16* src, int16_t* dst, int32_t len, SpRoundMode rnd, int32_t sf) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  for (int32_t i = 0; i < len; ++i) {
    const uint32_t h = src[i];
    const bool neg = (h & 0x8000u) != 0;
    const int32_t e = static_cast<int32_t>((h >> 10) & 0x1fu);
    const uint32_t frac = h & 0x3ffu;
    if (e == 31) {  // +inf saturates up; -inf and every NaN saturate down
      dst[i] = (frac == 0 && !neg) ? INT16_MAX : INT16_MIN;
      continue;
    }
    // |value| = mant * 2^(e - 25), subnormals with e taken as 1.
    const int64_t mant = e == 0 ? frac : (frac | 0x400u);
    const int64_t sh = static_cast<int64_t>(e == 0 ? 1 : e) - 25 - static_cast<int64_t>(sf);
    int64_t mag;
    if (mant == 0) {
      mag = 0;
    } else if (sh >= 0) {
      mag = sh > 20 ? (int64_t{1} << 40) : (mant << sh);  // mant < 2^11: any sh > 4 saturates
    } else if (sh < -40) {
      mag = 0;  // below 2^-29 of a unit: rounds to 0 in both modes
    } else {
      const int32_t n = static_cast<int32_t>(-sh);
      mag = rnd == SP_RND_NEAR ? static_cast<int64_t>(sp::round_shift_even(mant, n)) : (mant >> n);
    }
    dst[i] = sp::sat<int16_t>(neg ? -mag : mag);
  }
  return SP_OK;
}

SpStatus sp_convert_i16_f16(const int16_t* src, sp_f16* dst, int32_t len, SpRoundMode rnd) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  for (int32_t i = 0; i < len; ++i) {
    if (src[i] == 0) {
      dst[i] = 0;
      continue;
    }
    const uint32_t b = f32_bits(static_cast<float>(src[i]));
    uint32_t a = b & 0x7fffffffu;
    if (rnd == SP_RND_NEAR) a += 0xfffu + ((a >> 13) & 1u);
    dst[i] = static_cast<sp_f16>(((b >> 16) & 0x8000u) | ((a >> 13) - (112u << 10)));
  }
  return SP_OK;
}

SpStatus sp_convert_f16_f32(const sp_f16* src, float* dst, int32_t len) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  for (int32_t i = 0; i < len; ++i) {
    const uint32_t h = src[i];
    const uint32_t sign = (h & 0x8000u) << 16;
    const uint32_t e = (h >> 10) & 0x1fu;
    const uint32_t frac = h & 0x3ffu;
    if (e == 31) {
      dst[i] = f32_from_bits(sign | 0x7f800000u | (frac << 13));
    } else if (e != 0) {
      dst[i] = f32_from_bits(sign | ((e + 112u) << 23) | (frac << 13));
    } else {
      const float m = static_cast<float>(frac) * 0x1p-24f;
      dst[i] = sign ? -m : m;
    }
  }
  return SP_OK;
}

SpStatus sp_convert_f32_f16(const float* src, sp_f16* dst, int32_t len, SpRoundMode rnd) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  const bool near = rnd == SP_RND_NEAR;
  for (int32_t i = 0; i < len; ++i) {
    const uint32_t b = f32_bits(src[i]);
    const uint32_t sign = (b >> 16) & 0x8000u;
    const uint32_t a = b & 0x7fffffffu;
    const uint32_t e = a >> 23;
    uint32_t h;
    if (e == 255) {
      h = (a & 0x7fffffu) ? 0x7dffu : 0x7c00u;
    } else if (near) {
      if (e < 102) {
        h = 0;
      } else if (a >= 0x477ff000u) {  // 65520 and above
        h = 0x7c00u;
      } else if (e < 113) {
        // Subnormal: the magnitude in units of 2^-24, ties to even, except
        // that exactly 2^-25 gives the smallest subnormal.
        const uint32_t mant = (a & 0x7fffffu) | 0x800000u;
        h = a == 0x33000000u ? 1u : static_cast<uint32_t>(sp::round_shift_even(mant, static_cast<int32_t>(126 - e)));
      } else {
        h = ((a + 0xfffu + ((a >> 13) & 1u)) >> 13) - (112u << 10);
      }
    } else {
      if (a >= 0x47800000u) {  // 65536 and above
        h = 0x7c00u;
      } else if (e < 103) {  // below 2^-24
        h = 0;
      } else if (e < 113) {
        const uint32_t mant = (a & 0x7fffffu) | 0x800000u;
        h = mant >> (126 - e);
      } else {
        h = (a >> 13) - (112u << 10);
      }
    }
    dst[i] = static_cast<sp_f16>(sign | h);
  }
  return SP_OK;
}

}  // extern "C"
