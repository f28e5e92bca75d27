// Scale-factor rule shared by the integer families: the exact result times
// 2^-sf, rounded to nearest with ties to even, saturated to the destination.
// Float scale factors 2^-sf for any int32 sf are computed in constant time.
#ifndef SP_CORE_SP_SCALE_H
#define SP_CORE_SP_SCALE_H

#include <cmath>
#include <cstdint>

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

}  // namespace sp

#endif  // SP_CORE_SP_SCALE_H
