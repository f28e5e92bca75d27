// Shared by the multiplication kernels of both variants: the kernels' loop
// shape and the complex float product, with the duplication of the second
// operand's real and imaginary parts as a policy (variant 1 duplicates with
// the SSE3 moves, variant 2's own kernels with shuffles of one loaded
// register).
// Variant sources only; file-local to each including translation unit.
#ifndef SP_V1_MUL_CF32_H
#define SP_V1_MUL_CF32_H

#include <pmmintrin.h>

#include "sp/sp.h"
#include "sp/v1/add_frame.h"

namespace {

// A multiplication kernel's loop: blocks of B elements with memory policy
// M; short lengths, head and tail one element at a time.
template <int B, class M = frame::Plain>
using MulShape = frame::Shape<B, M, false, true>;

struct DupSse3 {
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

// Complex float products, element by element or by a constant laid out as
// (re, im, re, im).
template <class Dup>
struct CMulF32 : frame::Lanes<8, 8, 8, frame::kF32> {
  frame::V operator()(frame::V a, frame::V b) const {
    return _mm_castps_si128(cmul_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), Dup{}));
  }
};

}  // namespace

#endif  // SP_V1_MUL_CF32_H
