// Complex float products for the variant multiplication kernels: one
// product formula, with the duplication of the second operand's real and
// imaginary parts as a policy (variant 1 duplicates with the SSE3 moves,
// variant 2's own kernels with shuffles of one loaded register).
// Variant sources only; file-local to each including translation unit.
#ifndef SP_V1_MUL_CF32_H
#define SP_V1_MUL_CF32_H

#include <pmmintrin.h>

#include "sp/sp.h"
#include "sp/v1/stream.h"

namespace {

struct DupSse3 {
  static constexpr int64_t kStreamAbove = 10922 * 4;  // long products bypass the caches
  static __m128 re(__m128 y) { return _mm_moveldup_ps(y); }
  static __m128 im(__m128 y) { return _mm_movehdup_ps(y); }
};

// (xr yr - xi yi, xi yr + xr yi) for two complex floats: the baseline's
// products, and its sums up to the order of the two terms of im (which only
// decides the payload when both are NaNs).
template <class Dup>
inline __m128 cmul_ps(__m128 x, __m128 y, Dup) {
  const __m128 t1 = _mm_mul_ps(x, Dup::re(y));
  const __m128 t2 = _mm_mul_ps(_mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 3, 0, 1)), Dup::im(y));
  return _mm_addsub_ps(t1, t2);
}

template <class Dup>
struct MulCF32 {
  static constexpr int N = 4;
  static constexpr bool kHeadOnSrc = false;
  static constexpr int64_t kStreamAbove = Dup::kStreamAbove;
  template <bool LA, int SA>
  void step(sp_cf32* d, const sp_cf32* a, const sp_cf32* b) const {
    const float* x = &a->re;
    const float* y = &b->re;
    stps<SA>(&d->re, cmul_ps(ldps<LA>(x), ldps<LA>(y), Dup{}));
    stps<SA>(&d[2].re, cmul_ps(ldps<LA>(x + 4), ldps<LA>(y + 4), Dup{}));
  }
};

}  // namespace

#endif  // SP_V1_MUL_CF32_H
