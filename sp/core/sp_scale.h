// Scale-factor rule shared by the integer families: the exact result times
// 2^-sf, rounded to nearest with ties to even, saturated to the destination.
// Float scale factors 2^-sf for any int32 sf are computed in constant time.
#ifndef SP_CORE_SP_SCALE_H
#define SP_CORE_SP_SCALE_H

#include <cmath>
#include <cstdint>
#include <cstring>

#include "sp/core/sp_exact.h"

namespace sp {

// 2^-sf as a double, for any int32 sf. Past +-1100 the result no longer
// changes (0 or infinity), so the exponent is clamped there; ldexp is exact.
inline double pow2_neg(int32_t sf) {
  int32_t e = sf > 1100 ? 1100 : (sf < -1100 ? -1100 : sf);
  return std::ldexp(1.0, -e);
}
inline float pow2_neg_f(int32_t sf) {
  int32_t e = sf > 300 ? 300 : (sf < -300 ? -300 : sf);
  return std::ldexp(1.0f, -e);
}

// 2^-sf for the conversions, as two normal powers of two applied one after
// the other: x * first * second. A single factor becomes 0 or infinity once
// sf leaves the type's normal range, and 0 x infinity is a NaN: a zero would
// store the negative limit and an infinity at a large positive sf the same.
// Two normal factors keep a zero a zero and an infinity infinite, and give
// the exact product wherever it is representable (a step that rounds only
// ever does so below the smallest normal, where the end result is below 1/2
// anyway). `twice` is false, and second 1, while 2^-sf is itself normal:
// then x * first alone is the product. Past the clamps (+-2 times the normal
// range) no finite nonzero value changes its stored result any more.
template <class F>
struct Pow2Split {
  F first;
  F second;
  bool twice;
};

template <class F>
inline Pow2Split<F> pow2_neg_split(int32_t sf) {
  // 2^-s is normal for s in lo..hi.
  constexpr int32_t lo = sizeof(F) == 4 ? -127 : -1023;
  constexpr int32_t hi = sizeof(F) == 4 ? 126 : 1022;
  const int32_t s = sf < 2 * lo ? 2 * lo : (sf > 2 * hi ? 2 * hi : sf);
  const int32_t a = s < lo ? lo : (s > hi ? hi : s);
  return Pow2Split<F>{std::ldexp(F(1), -a), std::ldexp(F(1), a - s), a != s};
}

// 2^-s as a double from its exponent field 1023 - s (field clamped to
// 0..2047: 0 for s >= 1023, infinity for s <= -1024); ldexp(1, -s) exactly
// in between, without a library call.
inline double pow2_neg_field(int32_t s) {
  int64_t e = 1023 - static_cast<int64_t>(s);
  if (e < 0) e = 0;
  if (e > 2047) e = 2047;
  const uint64_t bits = static_cast<uint64_t>(e) << 52;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// val 2^-sf as one double, for a float val and any sf: exact while sf
// stays within +-600, and past that no finite nonzero float times it
// changes its rounded result any more (the products of floats by constants
// fall back on it where val 2^-sf is no normal float).
inline double scaled_val_f64(float val, int32_t sf) {
  return static_cast<double>(val) * pow2_neg_field(sf < -600 ? -600 : (sf > 600 ? 600 : sf));
}

// A double sum d of integer products to int32: sf clamped to -31..93, the
// scaled value clamped to the int32 range, then rounded to nearest with ties
// to even by adding one half away from zero, truncating, and stepping an odd
// tie back toward zero. The addition of the half rounds in the caller's
// mode, so a scaled value with more than 53 significant bits may round
// otherwise than exactly.
inline int32_t scale_double_i32(double d, int32_t sf) {
  const int32_t s = sf < -31 ? -31 : (sf > 93 ? 93 : sf);
  double x = d * pow2_neg_field(s);
  if (x < -2147483648.0) x = -2147483648.0;
  if (x > 2147483647.0) x = 2147483647.0;
  const double y = x < 0.0 ? x - 0.5 : x + 0.5;
  int64_t t = static_cast<int64_t>(y);
  if ((t & 1) != 0 && y == static_cast<double>(t)) t += t > 0 ? -1 : 1;
  return static_cast<int32_t>(t);
}

}  // namespace sp

#endif  // SP_CORE_SP_SCALE_H
