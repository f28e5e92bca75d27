// Square roots of float, complex and integer vectors.
#include "sp/vector/sqrt.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "sp/core/sp_dispatch.h"
#include "sp/core/sp_exact.h"
#include "sp/core/sp_scale.h"
#include "sp/vector/vector_kernels.h"
#include "sp/vector/vector_tables.h"

namespace {

using sp::u128;

using sp::vec::check;

// ---- Float and double ----

// The negative-input marker: a quiet NaN with the sign bit set.
template <class F>
inline F neg_marker() {
  if constexpr (sizeof(F) == 4) {
    const uint32_t b = 0xffc00000u;
    F x;
    std::memcpy(&x, &b, sizeof x);
    return x;
  } else {
    const uint64_t b = 0xfff8000000000000ull;
    F x;
    std::memcpy(&x, &b, sizeof x);
    return x;
  }
}

// x > 0: the root (float roots taken in double); zeros stay; negatives and
// NaN get the marker.
template <class F>
SpStatus real_roots(const F* src, F* dst, int32_t len) {
  bool neg = false;
  for (int32_t i = 0; i < len; ++i) {
    const F x = src[i];
    if (x > 0) {
      dst[i] = static_cast<F>(std::sqrt(static_cast<double>(x)));
    } else if (x == 0) {
      dst[i] = x;
    } else {
      dst[i] = neg_marker<F>();
      neg = true;
    }
  }
  return neg ? SP_WARN_SQRT_NEGATIVE : SP_OK;
}

// Principal root of x + iy in double precision, from half the modulus.
inline void complex_root(double x, double y, double* re, double* im) {
  const double a = x / 2, b = y / 2;
  const double h = std::sqrt(a * a + b * b);
  if (a > 0) {
    *re = std::sqrt(a + h);
    *im = b / *re;
  } else if (a < 0) {
    double t = std::sqrt(h - a);
    if (b < 0) t = -t;
    *im = t;
    *re = b / t;
  } else if (b < 0) {
    *re = std::sqrt(-b);
    *im = -*re;
  } else {
    *re = std::sqrt(b);
    *im = *re;
  }
}

template <class C>
SpStatus complex_roots(const C* src, C* dst, int32_t len) {
  using F = decltype(src->re);
  for (int32_t i = 0; i < len; ++i) {
    double re, im;
    complex_root(src[i].re, src[i].im, &re, &im);
    dst[i].re = static_cast<F>(re);
    dst[i].im = static_cast<F>(im);
  }
  return SP_OK;
}

// ---- 16-bit roots through the lookup tables ----

// sf 1..8: the root of x >> 2sf, then one step up when the scaled midpoint
// above it is below x (or equal with an odd root: ties to even).
template <class Tables>
inline uint32_t root_down_scaled(const Tables& t, uint32_t x, int32_t sf) {
  const uint32_t k = sp::sqrt_lookup(t, x >> (2 * sf));
  const uint64_t e = (static_cast<uint64_t>(k) << sf) + (uint64_t{1} << (sf - 1));
  const uint64_t e2 = e * e;
  return (e2 < x || (e2 == x && (k & 1u))) ? k + 1 : k;
}

// sf -1..-3: floor root from the table, then m fraction bits decided from the
// highest, then rounded.
template <class Tables>
inline uint32_t root_up_bits(const Tables& t, uint32_t x, int32_t m) {
  uint32_t k = sp::sqrt_lookup(t, x);
  if (x < k * k) --k;
  const uint64_t big = static_cast<uint64_t>(x) << (2 * m);
  uint64_t d = static_cast<uint64_t>(k) << m;
  for (int32_t b = m - 1; b >= 0; --b) {
    d |= uint64_t{1} << b;
    if (big < d * d) d &= ~(uint64_t{1} << b);
  }
  return static_cast<uint32_t>(big > d * d + d ? d + 1 : d);
}

inline uint32_t root_double(uint32_t x, int32_t m) {
  return static_cast<uint32_t>(std::sqrt(static_cast<double>(x) * static_cast<double>(uint64_t{1} << (2 * m))) + 0.5);
}

template <bool Unsigned>
inline const auto& tables16() {
  if constexpr (Unsigned) return SpSqrtU16Tables;
  else return SpSqrtI16Tables;
}

// One element of the signed (max 32767) or unsigned (max 65535) 16-bit root.
template <bool Unsigned>
inline uint32_t root16(uint32_t x, int32_t sf) {
  const auto& t = tables16<Unsigned>();
  constexpr uint32_t kMax = Unsigned ? 65535u : 32767u;
  constexpr int32_t kBits = Unsigned ? 32 : 30;   // 2^(kBits - 2m) saturates
  constexpr int32_t kNoCap = Unsigned ? -8 : -7;  // lowest sf without a cap
  constexpr int32_t kAll = Unsigned ? -16 : -15;  // every x > 0 saturates
  if (sf == 0) return sp::sqrt_lookup(t, x);
  if (sf > 0) return sf > 8 ? 0 : root_down_scaled(t, x, sf);
  if (sf >= -3) return root_up_bits(t, x, -sf);
  if (sf >= kNoCap) return root_double(x, -sf);
  if (sf > kAll) {
    const int32_t m = -sf;
    return x >= (uint32_t{1} << (kBits - 2 * m)) ? kMax : root_double(x, m);
  }
  return x > 0 ? kMax : 0;
}

SpStatus sqrt_i16(const int16_t* src, int16_t* dst, int32_t len, int32_t sf) {
  bool neg = false;
  for (int32_t i = 0; i < len; ++i) {
    const int16_t x = src[i];
    if (x < 0) {
      dst[i] = 0;
      neg = true;
    } else {
      dst[i] = static_cast<int16_t>(root16<false>(static_cast<uint32_t>(x), sf));
    }
  }
  return neg ? SP_WARN_SQRT_NEGATIVE : SP_OK;
}

// ---- Complex 16-bit ----

inline int16_t scaled_part(double v, double scale, bool cap, bool negate) {
  double s = v * scale + 0.5;
  // Positive parts stop at 32767, a negated one at -32768.
  const double lim = negate ? 32768.0 : 32767.0;
  if (cap && s > lim) s = lim;
  const int32_t r = static_cast<int32_t>(s);
  return static_cast<int16_t>(negate ? -r : r);
}

void sqrt_ci16(const sp_ci16* src, sp_ci16* dst, int32_t len, int32_t sf) {
  const auto& t = SpSqrtI16Tables;
  for (int32_t i = 0; i < len; ++i) {
    const int32_t x = src[i].re, y = src[i].im;
    int32_t re, im;
    if (sf == 0) {
      const double s = static_cast<double>(x) * x + static_cast<double>(y) * y;
      const int32_t r = static_cast<int32_t>(std::sqrt(s) + 0.5);
      re = static_cast<int32_t>(sp::sqrt_lookup(t, static_cast<uint32_t>(r + x + 1) >> 1));
      im = static_cast<int32_t>(sp::sqrt_lookup(t, static_cast<uint32_t>(r - x + 1) >> 1));
    } else if (sf > 0 && sf <= 8) {
      const uint32_t s = static_cast<uint32_t>(x * x) + static_cast<uint32_t>(y * y);
      const uint32_t r = static_cast<uint32_t>(std::sqrt(static_cast<double>(s)));
      const uint32_t bias = 3u << (2 * sf - 1);
      const uint32_t pa = r + static_cast<uint32_t>(x), pb = r - static_cast<uint32_t>(x);  // both >= 0
      uint32_t ka = sp::sqrt_lookup(t, (pa + bias) >> (2 * sf + 1));
      uint32_t kb = sp::sqrt_lookup(t, (pb + bias) >> (2 * sf + 1));
      if (static_cast<uint64_t>(r) * r == s) {
        // An exact tie lowers an odd root to even.
        const auto tie = [sf](uint32_t k, uint32_t p) {
          const int64_t q = (static_cast<int64_t>(k) << sf) - (int64_t{1} << (sf - 1));
          return (k & 1u) && static_cast<int64_t>(p) == 2 * q * q;
        };
        if (tie(ka, pa)) --ka;
        if (tie(kb, pb)) --kb;
      }
      re = static_cast<int32_t>(ka);
      im = static_cast<int32_t>(kb);
    } else if (sf > 8) {
      re = 0;
      im = 0;
    } else {
      // m past 64 changes nothing: every nonzero part is capped by then, and
      // a zero part stays zero.
      const int32_t m = sf < -64 ? 64 : -sf;
      const double scale = std::ldexp(1.0, m);
      double r, j;
      complex_root(x, y < 0 ? -y : y, &r, &j);
      const bool cap = sf < -7;
      dst[i].re = scaled_part(r, scale, cap, false);
      dst[i].im = scaled_part(j, scale, cap, y < 0);
      continue;
    }
    dst[i].re = static_cast<int16_t>(re);
    dst[i].im = static_cast<int16_t>(y < 0 ? -im : im);
  }
}

// ---- Unsigned 8-bit ----

inline uint8_t root8(uint32_t x, int32_t sf) {
  switch (sf) {
    case 1:
      return x <= 1 ? 0 : x <= 8 ? 1 : x <= 25 ? 2 : x <= 48 ? 3 : x <= 81 ? 4 : x <= 120 ? 5 : x <= 169 ? 6 : x <= 224 ? 7 : 8;
    case 2:
      return x <= 4 ? 0 : x <= 35 ? 1 : x <= 100 ? 2 : x <= 195 ? 3 : 4;
    case 3:
      return x <= 16 ? 0 : x <= 143 ? 1 : 2;
    case 4:
      return x <= 64 ? 0 : 1;
    default:
      break;
  }
  if (sf >= 5) return 0;
  if (sf <= -8) return x > 0 ? 255 : 0;
  const int32_t m = -sf;
  static constexpr uint32_t kRead[8] = {256, 256, 256, 256, 256, 64, 16, 4};
  if (x >= kRead[m]) return 255;
  return SpSqrtU8Tables[m][x];
}

// ---- 64-bit: exact integer roots ----

// floor(sqrt(v)), digit by digit.
u128 isqrt128(u128 v) {
  u128 res = 0;
  u128 bit = static_cast<u128>(1) << 126;
  while (bit > v) bit >>= 2;
  while (bit != 0) {
    if (v >= res + bit) {
      v -= res + bit;
      res = (res >> 1) + bit;
    } else {
      res >>= 1;
    }
    bit >>= 2;
  }
  return res;
}

// sqrt(x) * 2^-sf rounded to nearest with ties to even, capped at cap.
uint64_t exact_root(uint64_t x, int32_t sf, uint64_t cap) {
  if (x == 0) return 0;
  if (sf > 0) {
    if (sf >= 64) return 0;  // sqrt(x) < 2^32
    const u128 k = isqrt128(x) >> sf;
    const u128 e = (k << sf) + (static_cast<u128>(1) << (sf - 1));
    const u128 e2 = e * e;
    const u128 r = (e2 < x || (e2 == x && (k & 1))) ? k + 1 : k;
    return r > cap ? cap : static_cast<uint64_t>(r);
  }
  const int64_t m = -static_cast<int64_t>(sf);
  // x >= 2^(b-1): the root is at least 2^((b-1)/2 + m), past any cap from 2^63.
  if (sp::bit_length(x) - 1 + 2 * m >= 126) return cap;
  const u128 big = static_cast<u128>(x) << (2 * m);
  u128 r = isqrt128(big);
  if (big > r * r + r) ++r;
  return r > cap ? cap : static_cast<uint64_t>(r);
}

SpStatus sqrt_i64(const int64_t* src, int64_t* dst, int32_t len, int32_t sf) {
  bool neg = false;
  for (int32_t i = 0; i < len; ++i) {
    const int64_t x = src[i];
    if (x < 0) {
      dst[i] = 0;
      neg = true;
    } else {
      dst[i] = static_cast<int64_t>(exact_root(static_cast<uint64_t>(x), sf, INT64_MAX));
    }
  }
  return neg ? SP_WARN_SQRT_NEGATIVE : SP_OK;
}

// Clears dst through the zero operation and reports negative sources.
template <class T>
SpStatus clear_with_warning(const T* src, int16_t* dst, int32_t len) {
  bool neg = false;
  for (int32_t i = 0; i < len; ++i) neg = neg || src[i] < 0;
  const SpStatus st = sp_zero_i16_v0(dst, len);
  if (st != SP_OK) return st;
  return neg ? SP_WARN_SQRT_NEGATIVE : SP_OK;
}

// sf 1..16 of the 32-bit root: trunc(root * 2^-sf + 1/2), an exact odd
// tie lowered to even.
inline int16_t round_half_even(double v) {
  const double e = v + 0.5;
  int32_t r = static_cast<int32_t>(e);
  if ((r & 1) && e == static_cast<double>(r)) --r;
  return static_cast<int16_t>(r);
}

int16_t root_i32_i16(int32_t x, int32_t sf) {
  const double xd = x;
  if (sf == 0) return x <= 1073676289 ? static_cast<int16_t>(std::sqrt(xd) + 0.5) : INT16_MAX;
  if (sf > 0) return round_half_even(std::sqrt(xd) * std::ldexp(1.0, -sf));
  if (sf >= -14) {
    const double v = xd * std::ldexp(1.0, -2 * sf);
    return v > 1073676289.0 ? INT16_MAX : static_cast<int16_t>(std::sqrt(v) + 0.5);
  }
  return x > 0 ? INT16_MAX : 0;
}

}  // namespace

extern "C" {

// ---- Float members ----

SpStatus sp_sqrt_f32_ip(float* srcdst, int32_t len) {
  const SpStatus st = check(len, srcdst);
  return st != SP_OK ? st : real_roots(srcdst, srcdst, len);
}
SpStatus sp_sqrt_f32(const float* src, float* dst, int32_t len) {
  const SpStatus st = check(len, src, dst);
  return st != SP_OK ? st : real_roots(src, dst, len);
}
SpStatus sp_sqrt_f64_ip(double* srcdst, int32_t len) {
  const SpStatus st = check(len, srcdst);
  return st != SP_OK ? st : real_roots(srcdst, srcdst, len);
}
SpStatus sp_sqrt_f64(const double* src, double* dst, int32_t len) {
  const SpStatus st = check(len, src, dst);
  return st != SP_OK ? st : real_roots(src, dst, len);
}
SpStatus sp_sqrt_cf32_ip(sp_cf32* srcdst, int32_t len) {
  const SpStatus st = check(len, srcdst);
  return st != SP_OK ? st : complex_roots(srcdst, srcdst, len);
}
SpStatus sp_sqrt_cf32(const sp_cf32* src, sp_cf32* dst, int32_t len) {
  const SpStatus st = check(len, src, dst);
  return st != SP_OK ? st : complex_roots(src, dst, len);
}
SpStatus sp_sqrt_cf64_ip(sp_cf64* srcdst, int32_t len) {
  const SpStatus st = check(len, srcdst);
  return st != SP_OK ? st : complex_roots(srcdst, srcdst, len);
}
SpStatus sp_sqrt_cf64(const sp_cf64* src, sp_cf64* dst, int32_t len) {
  const SpStatus st = check(len, src, dst);
  return st != SP_OK ? st : complex_roots(src, dst, len);
}

// ---- 16-bit members ----

SpStatus sp_sqrt_i16_ip_sfs_v0(int16_t* srcdst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, srcdst);
  return st != SP_OK ? st : sqrt_i16(srcdst, srcdst, len, sf);
}
SpStatus sp_sqrt_i16_sfs(const int16_t* src, int16_t* dst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src, dst);
  return st != SP_OK ? st : sqrt_i16(src, dst, len, sf);
}

void sp_sqrt_kernel_u16(const uint16_t* src, uint16_t* dst, int32_t len, int32_t sf) {
  for (int32_t i = 0; i < len; ++i) dst[i] = static_cast<uint16_t>(root16<true>(src[i], sf));
}
SpStatus sp_sqrt_u16_ip_sfs(uint16_t* srcdst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, srcdst);
  if (st != SP_OK) return st;
  sp_sqrt_kernel_u16(srcdst, srcdst, len, sf);
  return SP_OK;
}
SpStatus sp_sqrt_u16_sfs(const uint16_t* src, uint16_t* dst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  sp_sqrt_kernel_u16(src, dst, len, sf);
  return SP_OK;
}

void sp_sqrt_kernel_u8(const uint8_t* src, uint8_t* dst, int32_t len, int32_t sf) {
  for (int32_t i = 0; i < len; ++i) dst[i] = root8(src[i], sf);
}
SpStatus sp_sqrt_u8_ip_sfs(uint8_t* srcdst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, srcdst);
  if (st != SP_OK) return st;
  sp_sqrt_kernel_u8(srcdst, srcdst, len, sf);
  return SP_OK;
}
SpStatus sp_sqrt_u8_sfs(const uint8_t* src, uint8_t* dst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  sp_sqrt_kernel_u8(src, dst, len, sf);
  return SP_OK;
}

SpStatus sp_sqrt_ci16_ip_sfs(sp_ci16* srcdst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, srcdst);
  if (st != SP_OK) return st;
  sqrt_ci16(srcdst, srcdst, len, sf);
  return SP_OK;
}
SpStatus sp_sqrt_ci16_sfs(const sp_ci16* src, sp_ci16* dst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  sqrt_ci16(src, dst, len, sf);
  return SP_OK;
}

// ---- 32- and 64-bit members ----

SpStatus sp_sqrt_i64_ip_sfs(int64_t* srcdst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, srcdst);
  return st != SP_OK ? st : sqrt_i64(srcdst, srcdst, len, sf);
}
SpStatus sp_sqrt_i64_sfs(const int64_t* src, int64_t* dst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src, dst);
  return st != SP_OK ? st : sqrt_i64(src, dst, len, sf);
}

SpStatus sp_sqrt_i32_i16_sfs(const int32_t* src, int16_t* dst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  if (sf > 16) return clear_with_warning(src, dst, len);
  bool neg = false;
  for (int32_t i = 0; i < len; ++i) {
    if (src[i] < 0) {
      dst[i] = 0;
      neg = true;
    } else {
      dst[i] = root_i32_i16(src[i], sf);
    }
  }
  return neg ? SP_WARN_SQRT_NEGATIVE : SP_OK;
}

SpStatus sp_sqrt_i64_i16_sfs(const int64_t* src, int16_t* dst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  if (sf > 32) return clear_with_warning(src, dst, len);
  bool neg = false;
  for (int32_t i = 0; i < len; ++i) {
    if (src[i] < 0) {
      dst[i] = 0;
      neg = true;
    } else {
      dst[i] = static_cast<int16_t>(exact_root(static_cast<uint64_t>(src[i]), sf, INT16_MAX));
    }
  }
  return neg ? SP_WARN_SQRT_NEGATIVE : SP_OK;
}

}  // extern "C"
