// Butterfly arithmetic of the variant transform kernels on split lanes,
// written once for both precisions: a register holds the same part (real or
// imaginary) of 4 neighbouring single-precision or 2 double-precision points.
// Only for processor-variant sources: each includes it into its own unnamed
// namespace.
#ifndef SP_V1_FFT_LANES_H
#define SP_V1_FFT_LANES_H

#include <emmintrin.h>

#include <cstdint>

namespace {

// The butterflies work on a few lane pairs at once: inlined, they stay in
// registers.
#define SP_LANES_INLINE [[gnu::always_inline]] inline

SP_LANES_INLINE __m128 vadd(__m128 a, __m128 b) { return _mm_add_ps(a, b); }
SP_LANES_INLINE __m128d vadd(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
SP_LANES_INLINE __m128 vsub(__m128 a, __m128 b) { return _mm_sub_ps(a, b); }
SP_LANES_INLINE __m128d vsub(__m128d a, __m128d b) { return _mm_sub_pd(a, b); }
SP_LANES_INLINE __m128 vmul(__m128 a, __m128 b) { return _mm_mul_ps(a, b); }
SP_LANES_INLINE __m128d vmul(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }
SP_LANES_INLINE __m128 vload(const float* p) { return _mm_load_ps(p); }
SP_LANES_INLINE __m128d vload(const double* p) { return _mm_load_pd(p); }

template <typename S>
struct VecOf;
template <>
struct VecOf<float> {
  using type = __m128;
};
template <>
struct VecOf<double> {
  using type = __m128d;
};

// Real parts and imaginary parts of neighbouring points of scalar type S.
template <typename S>
struct Lanes {
  using V = typename VecOf<S>::type;
  V re, im;
};

template <typename S>
SP_LANES_INLINE Lanes<S> add(Lanes<S> a, Lanes<S> b) {
  return {vadd(a.re, b.re), vadd(a.im, b.im)};
}
template <typename S>
SP_LANES_INLINE Lanes<S> sub(Lanes<S> a, Lanes<S> b) {
  return {vsub(a.re, b.re), vsub(a.im, b.im)};
}

// x times the twiddles at w (a register of real parts, then one of
// imaginary parts), or times their conjugates (inverse). Each product is
// rounded, then added or subtracted.
template <bool Inv, typename S>
SP_LANES_INLINE Lanes<S> cmul(Lanes<S> x, const S* w) {
  constexpr int kLanes = 16 / sizeof(S);
  const typename Lanes<S>::V wr = vload(w), wi = vload(w + kLanes);
  if (!Inv) return {vsub(vmul(wr, x.re), vmul(wi, x.im)), vadd(vmul(wr, x.im), vmul(wi, x.re))};
  return {vadd(vmul(wr, x.re), vmul(wi, x.im)), vsub(vmul(wr, x.im), vmul(wi, x.re))};
}

// b -+ i d (forward: b - i d, inverse: b + i d) and b +- i d. The rotation
// is an exchange of parts with one exact sign change, folded into the sum:
// x + (-y) and x - y round alike.
template <bool Inv, typename S>
SP_LANES_INLINE void rot_pair(Lanes<S> b, Lanes<S> d, Lanes<S>* minus, Lanes<S>* plus) {
  if (!Inv) {
    *minus = {vadd(b.re, d.im), vsub(b.im, d.re)};
    *plus = {vsub(b.re, d.im), vadd(b.im, d.re)};
  } else {
    *minus = {vsub(b.re, d.im), vadd(b.im, d.re)};
    *plus = {vadd(b.re, d.im), vsub(b.im, d.re)};
  }
}

// 4-point transform of p0..p3 given in bit-reversed order (residues 0, 2,
// 1, 3).
template <bool Inv, typename S>
SP_LANES_INLINE void bfly4(Lanes<S> p0, Lanes<S> p1, Lanes<S> p2, Lanes<S> p3, Lanes<S>* x0, Lanes<S>* x1,
                           Lanes<S>* x2, Lanes<S>* x3) {
  const Lanes<S> a = add(p0, p1), b = sub(p0, p1), c = add(p2, p3), d = sub(p2, p3);
  *x0 = add(a, c);
  *x2 = sub(a, c);
  rot_pair<Inv>(b, d, x1, x3);
}

inline int32_t log2_of(int64_t n) { return 63 - __builtin_clzll(static_cast<uint64_t>(n)); }

}  // namespace

#endif  // SP_V1_FFT_LANES_H
