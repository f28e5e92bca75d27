#include "sp/v1/variant.h"
// Double-precision transform kernels and tables, written once for both
// processor variants (they run the same code).
#include "sp/v1/fft_f64_kernels.h"

#include <emmintrin.h>

#include <cstring>

#include "sp/fft/fft_kernels.h"
#include "sp/fft/fft_spec.h"
#include "sp/v1/fft_lanes.h"

namespace {

// Keeps this variant's instantiations of shared templates apart.
struct Tag {};

// ---- Stage plan ----

// Radix of the first stage of complex order n (>= 4), and of the stage that
// follows when rem index bits remain: 2 or 3 bits end the transform with
// one stage, 4 bits take two radix-4 stages, more take a radix-8 stage.
inline int32_t first_radix(int32_t n) { return n == 4 || n == 6 ? 4 : 8; }
inline int32_t next_radix(int32_t rem) { return rem == 2 || rem == 4 ? 4 : 8; }

// ---- Two neighbouring butterflies in registers ----

using P = Lanes<double>;

// 4-point transform of inputs holding residues 0, 2, 1, 3.
template <bool Inv>
SP_LANES_INLINE void bfly4(const P* p, P* x) {
  bfly4<Inv>(p[0], p[1], p[2], p[3], &x[0], &x[1], &x[2], &x[3]);
}

inline double bits_to_double(uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

// 1/sqrt(2) as double arithmetic computes it: one unit in the last place
// below the double nearest to it. The results' last bits depend on it.
const double kHalfRoot = bits_to_double(0x3FE6A09E667F3BCCull);

// 8-point transform of inputs holding residues 0, 4, 2, 6, 1, 5, 3, 7: the
// 4-point transforms E of the even and F of the odd residues, then
// X(q) = E(q) + W8^q F(q) and X(q + 4) = E(q) - W8^q F(q). W8 F is a sum
// (or difference) of the parts times c, W8^3 F the other one times -c.
template <bool Inv>
SP_LANES_INLINE void bfly8(const P* p, P* x) {
  P e[4], f[4];
  bfly4<Inv>(p, e);
  bfly4<Inv>(p + 4, f);
  const __m128d c = _mm_set1_pd(kHalfRoot), mc = _mm_set1_pd(-kHalfRoot);
  P w1, w3;
  if (!Inv) {
    w1 = {_mm_mul_pd(_mm_add_pd(f[1].re, f[1].im), c), _mm_mul_pd(_mm_sub_pd(f[1].im, f[1].re), c)};
    w3 = {_mm_mul_pd(_mm_sub_pd(f[3].re, f[3].im), mc), _mm_mul_pd(_mm_add_pd(f[3].im, f[3].re), mc)};
  } else {
    w1 = {_mm_mul_pd(_mm_sub_pd(f[1].re, f[1].im), c), _mm_mul_pd(_mm_add_pd(f[1].im, f[1].re), c)};
    w3 = {_mm_mul_pd(_mm_add_pd(f[3].re, f[3].im), mc), _mm_mul_pd(_mm_sub_pd(f[3].im, f[3].re), mc)};
  }
  x[0] = add(e[0], f[0]);
  x[4] = sub(e[0], f[0]);
  x[1] = add(e[1], w1);
  x[5] = sub(e[1], w1);
  rot_pair<Inv>(e[2], f[2], &x[2], &x[6]);
  x[3] = add(e[3], w3);
  x[7] = sub(e[3], w3);
}

template <int R, bool Inv>
SP_LANES_INLINE void bfly(const P* p, P* x) {
  if constexpr (R == 2) {
    x[0] = add(p[0], p[1]);
    x[1] = sub(p[0], p[1]);
  } else if constexpr (R == 4) {
    bfly4<Inv>(p, x);
  } else {
    bfly8<Inv>(p, x);
  }
}

// ---- Where a stage's results go (point j even: points j and j + 1) ----

inline bool aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15u) == 0; }

// Pair-split units of the 16-byte aligned working area.
struct ToUnits {
  double* w;
  SP_LANES_INLINE void put(int64_t j, P v) const {
    _mm_store_pd(w + 2 * j, v.re);
    _mm_store_pd(w + 2 * j + 2, v.im);
  }
};
// Pair-split units at any alignment.
struct ToUnitsU {
  double* w;
  SP_LANES_INLINE void put(int64_t j, P v) const {
    _mm_storeu_pd(w + 2 * j, v.re);
    _mm_storeu_pd(w + 2 * j + 2, v.im);
  }
};
// Interleaved points.
template <bool Aligned>
struct ToPoints {
  double* d;
  SP_LANES_INLINE void put(int64_t j, P v) const {
    const __m128d a = _mm_unpacklo_pd(v.re, v.im), b = _mm_unpackhi_pd(v.re, v.im);
    if (Aligned) {
      _mm_store_pd(d + 2 * j, a);
      _mm_store_pd(d + 2 * j + 2, b);
    } else {
      _mm_storeu_pd(d + 2 * j, a);
      _mm_storeu_pd(d + 2 * j + 2, b);
    }
  }
};
// Two arrays.
struct ToArrays {
  double* re;
  double* im;
  SP_LANES_INLINE void put(int64_t j, P v) const {
    _mm_storeu_pd(re + j, v.re);
    _mm_storeu_pd(im + j, v.im);
  }
};

SP_LANES_INLINE P unit(const double* w, int64_t j) { return {_mm_load_pd(w + 2 * j), _mm_load_pd(w + 2 * j + 2)}; }

// ---- Stages after the first ----

// Twiddle record entry k of input m (m with its log2 R bits reversed).
constexpr int32_t kRecord4[4] = {0, 2, 1, 3};
constexpr int32_t kRecord8[8] = {0, 4, 2, 6, 1, 5, 3, 7};
template <int R>
constexpr int32_t record_of(int m) {
  return R == 2 ? m : R == 4 ? kRecord4[m] : kRecord8[m];
}

// Radix-R stage of span s over the n points of the working area w: per
// block of R s points, per pair of butterflies one record of R - 1 twiddle
// pairs. Every input of a pair is loaded before its outputs are stored.
template <int R, bool Inv, typename Out>
void stage(const double* w, int64_t n, int64_t s, const double* tw, const Out out) {
  for (int64_t b = 0; b < n; b += R * s) {
    const double* rec = tw;
    for (int64_t j = 0; j < s; j += 2, rec += 4 * (R - 1)) {
      P p[R], x[R];
      p[0] = unit(w, b + j);
#pragma GCC unroll 8
      for (int m = 1; m < R; ++m) p[m] = cmul<Inv>(unit(w, b + m * s + j), rec + 4 * (record_of<R>(m) - 1));
      bfly<R, Inv>(p, x);
#pragma GCC unroll 8
      for (int q = 0; q < R; ++q) out.put(b + q * s + j, x[q]);
    }
  }
}

// Every stage after a first of radix r0: the middle ones in place on w, the
// last one through out.
template <bool Inv, typename Out>
void stages(double* w, int64_t n, int32_t r0, const double* tw, const Out out) {
  const int32_t order = log2_of(n);
  const ToUnits self{w};
  int64_t s = r0;
  int32_t done = r0 == 4 ? 2 : 3;
  while (done < order) {
    const int32_t r = next_radix(order - done);
    const bool last = done + (r == 4 ? 2 : 3) == order;
    if (r == 4) {
      if (last)
        stage<4, Inv>(w, n, s, tw, out);
      else
        stage<4, Inv>(w, n, s, tw, self);
    } else {
      if (last)
        stage<8, Inv>(w, n, s, tw, out);
      else
        stage<8, Inv>(w, n, s, tw, self);
    }
    tw += 2 * s * (r - 1);
    s *= r;
    done += r == 4 ? 2 : 3;
  }
}

// ---- First stage ----

// Two points a and b of an interleaved array as the lanes of one pair.
struct FromPoints {
  const double* s;
  SP_LANES_INLINE P operator()(int64_t a, int64_t b) const {
    const __m128d x = _mm_loadu_pd(s + 2 * a), y = _mm_loadu_pd(s + 2 * b);
    return {_mm_unpacklo_pd(x, y), _mm_unpackhi_pd(x, y)};
  }
};
// The same from two arrays.
struct FromArrays {
  const double* re;
  const double* im;
  SP_LANES_INLINE P operator()(int64_t a, int64_t b) const {
    return {_mm_loadh_pd(_mm_load_sd(re + a), re + b), _mm_loadh_pd(_mm_load_sd(im + a), im + b)};
  }
};

// Radix-R first stage into the pair-split working area w, two groups at a
// time (group g in the low lanes, g + 1 in the high ones). Group g's inputs
// are at(g, t), t = 0 .. R - 1 in the butterfly's order; its outputs are
// points R g .. R g + R - 1. at() gives every input of the two groups
// before anything is stored, so w may hold the input itself.
template <int R, bool Inv, typename Load, typename At>
void first_stage(const Load& load, const At& at, double* w, int64_t n) {
  for (int64_t g = 0; g < n / R; g += 2) {
    P p[R], x[R];
#pragma GCC unroll 8
    for (int t = 0; t < R; ++t) p[t] = load(at(g, t), at(g + 1, t));
    bfly<R, Inv>(p, x);
#pragma GCC unroll 4
    for (int q = 0; q < R; q += 2) {
      _mm_store_pd(w + 2 * (R * g + q), _mm_unpacklo_pd(x[q].re, x[q + 1].re));
      _mm_store_pd(w + 2 * (R * g + q) + 2, _mm_unpacklo_pd(x[q].im, x[q + 1].im));
      _mm_store_pd(w + 2 * (R * (g + 1) + q), _mm_unpackhi_pd(x[q].re, x[q + 1].re));
      _mm_store_pd(w + 2 * (R * (g + 1) + q) + 2, _mm_unpackhi_pd(x[q].im, x[q + 1].im));
    }
  }
}

// First stage on natural-order input read through the index table: radix-4
// group g starts at point rev[g] / 2, radix-8 group g takes its two halves
// from entries 2 g and 2 g + 1; the quarters follow in the order 0, 2, 1, 3.
template <bool Inv, typename Load>
int32_t first_natural(const Load& load, double* w, int64_t n, const int32_t* rev) {
  const int32_t r0 = first_radix(log2_of(n));
  const int64_t off[4] = {0, n / 2, n / 4, 3 * n / 4};
  if (r0 == 4) {
    first_stage<4, Inv>(load, [&](int64_t g, int t) { return rev[g] / 2 + off[t]; }, w, n);
  } else {
    first_stage<8, Inv>(load, [&](int64_t g, int t) { return rev[2 * g + t / 4] / 2 + off[t % 4]; }, w, n);
  }
  return r0;
}

// First stage on bit-reversed input: group g is points R g .. R g + R - 1.
template <bool Inv, typename Load>
int32_t first_reversed(const Load& load, double* w, int64_t n) {
  const int32_t r0 = first_radix(log2_of(n));
  if (r0 == 4)
    first_stage<4, Inv>(load, [](int64_t g, int t) { return 4 * g + t; }, w, n);
  else
    first_stage<8, Inv>(load, [](int64_t g, int t) { return 8 * g + t; }, w, n);
  return r0;
}

// ---- Eight points ----

// The 8-point transform of the points at idx[0..7] (the butterfly's order)
// of src, every point read before any is written; results through out.
template <bool Inv, typename Out>
void eight(const double* src, const int* idx, const Out& out) {
  const FromPoints load{src};
  P p[8], x[8];
  for (int t = 0; t < 8; ++t) p[t] = load(idx[t], idx[t]);
  bfly8<Inv>(p, x);
  for (int q = 0; q < 8; q += 2) {
    // Low lanes: points q and q + 1 as one pair.
    const P v = {_mm_unpacklo_pd(x[q].re, x[q + 1].re), _mm_unpacklo_pd(x[q].im, x[q + 1].im)};
    out.put(q, v);
  }
}

constexpr int kNatural8[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kReversed8[8] = {0, 1, 2, 3, 4, 5, 6, 7};

// ---- Kernel bodies ----

template <bool Inv>
void driver_cx(const sp_cf64* src, sp_cf64* dst, int32_t n, const double* tw, const int32_t* rev, uint8_t* work) {
  const double* s = &src[0].re;
  double* d = &dst[0].re;
  if (n == 8) {
    if (aligned16(d))
      eight<Inv>(s, kNatural8, ToPoints<true>{d});
    else
      eight<Inv>(s, kNatural8, ToPoints<false>{d});
    return;
  }
  double* w = src != dst && aligned16(d) ? d : reinterpret_cast<double*>(work);
  const int32_t r0 = first_natural<Inv>(FromPoints{s}, w, n, rev);
  if (aligned16(d))
    stages<Inv>(w, n, r0, tw, ToPoints<true>{d});
  else
    stages<Inv>(w, n, r0, tw, ToPoints<false>{d});
}

template <bool Inv>
void inplace_cx(sp_cf64* data, int32_t n, const double* tw, uint8_t* work, int32_t layout) {
  double* d = &data[0].re;
  const bool al = aligned16(d);
  if (n == 8) {
    if (layout == 1)
      eight<Inv>(d, kReversed8, ToPoints<true>{d});
    else
      eight<Inv>(d, kReversed8, ToUnits{d});
    return;
  }
  double* w = al ? d : reinterpret_cast<double*>(work);
  const int32_t r0 = first_reversed<Inv>(FromPoints{d}, w, n);
  if (layout == 1) {
    if (al)
      stages<Inv>(w, n, r0, tw, ToPoints<true>{d});
    else
      stages<Inv>(w, n, r0, tw, ToPoints<false>{d});
  } else {
    if (al)
      stages<Inv>(w, n, r0, tw, ToUnits{d});
    else
      stages<Inv>(w, n, r0, tw, ToUnitsU{d});
  }
}

template <bool Inv>
void driver_split(const double* sre, const double* sim, double* dre, double* dim, int32_t n, const double* tw,
                  const int32_t* rev, uint8_t* work) {
  double* w = reinterpret_cast<double*>(work);
  const int32_t r0 = first_natural<Inv>(FromArrays{sre, sim}, w, n, rev);
  stages<Inv>(w, n, r0, tw, ToArrays{dre, dim});
}

template <bool Inv>
void inplace_split(double* re, double* im, int32_t n, const double* tw, uint8_t* work) {
  double* w = reinterpret_cast<double*>(work);
  const int32_t r0 = first_reversed<Inv>(FromArrays{re, im}, w, n);
  stages<Inv>(w, n, r0, tw, ToArrays{re, im});
}

// ---- Real steps ----

// Bins a and b of interleaved data as the lanes of one pair, and back.
inline P bins(const double* z, int64_t a, int64_t b) { return FromPoints{z}(a, b); }
inline void put_lo(double* z, int64_t a, P v) { _mm_storeu_pd(z + 2 * a, _mm_unpacklo_pd(v.re, v.im)); }
inline void put_hi(double* z, int64_t a, P v) { _mm_storeu_pd(z + 2 * a, _mm_unpackhi_pd(v.re, v.im)); }

// Bins k, k + 1 (k odd) against M - k, M - k - 1 per step; the last step's
// second lanes meet at bin M/2, which is left for the caller's fix-up.
template <typename Body>
void real_steps(const double* x, double* z, int64_t m, const double* t, const Body& body) {
  for (int64_t k = 1; k < m / 2; k += 2, t += 4) {
    const P a = bins(x, k, k + 1), b = bins(x, m - k, m - k - 1);
    P lo, hi;
    body(a, b, _mm_load_pd(t), _mm_load_pd(t + 2), &lo, &hi);
    put_lo(z, k, lo);
    put_lo(z, m - k, hi);
    if (k + 1 < m / 2) {
      put_hi(z, k + 1, lo);
      put_hi(z, m - k - 1, hi);
    }
  }
}

void real_post(double* z, int64_t m, const double* t) {
  real_steps(z, z, m, t, [](P a, P b, __m128d c, __m128d s, P* lo, P* hi) {
    const __m128d dr = _mm_sub_pd(a.re, b.re), si = _mm_add_pd(a.im, b.im);
    const __m128d tt = _mm_add_pd(_mm_mul_pd(c, si), _mm_mul_pd(s, dr));
    const __m128d u = _mm_sub_pd(_mm_mul_pd(s, si), _mm_mul_pd(c, dr));
    *lo = {_mm_add_pd(b.re, tt), _mm_sub_pd(u, b.im)};
    *hi = {_mm_sub_pd(a.re, tt), _mm_sub_pd(u, a.im)};
  });
  z[m + 1] = 0.0 - z[m + 1];
}

void real_pre(const double* x, double* z, int64_t m, const double* t) {
  const double mr = x[m], mi = x[m + 1];
  real_steps(x, z, m, t, [](P a, P b, __m128d c, __m128d s, P* lo, P* hi) {
    const __m128d sr = _mm_add_pd(a.re, b.re), dr = _mm_sub_pd(a.re, b.re);
    const __m128d si = _mm_add_pd(a.im, b.im), di = _mm_sub_pd(a.im, b.im);
    const __m128d tt = _mm_sub_pd(_mm_mul_pd(s, dr), _mm_mul_pd(c, si));
    const __m128d v = _mm_add_pd(_mm_mul_pd(s, si), _mm_mul_pd(c, dr));
    *lo = {_mm_add_pd(sr, tt), _mm_add_pd(di, v)};
    *hi = {_mm_sub_pd(sr, tt), _mm_sub_pd(v, di)};
  });
  z[m] = 2.0 * mr;
  z[m + 1] = -2.0 * mi;
}

}  // namespace

extern "C" {

uint8_t* SPV(sp_fft_twiddles_init_f64)(int32_t n, const double* sine, int32_t sine_order, uint8_t* out) {
  if (n <= 3) return out;
  const int64_t nn = int64_t{1} << n, ns = int64_t{1} << sine_order;
  double* p = reinterpret_cast<double*>(out);
  int64_t s = first_radix(n);
  int32_t done = s == 4 ? 2 : 3;
  while (done < n) {
    const int32_t r = next_radix(n - done);
    const int64_t len = r * s;
    for (int64_t j = 0; j < s; j += 2) {
      for (int64_t k = 1; k < r; ++k, p += 4) {
        const sp_cf64 w0 = sp::fft::twiddle_at<double, Tag>(sine, ns / len, len / 4, k * j);
        const sp_cf64 w1 = sp::fft::twiddle_at<double, Tag>(sine, ns / len, len / 4, k * (j + 1));
        p[0] = w0.re;
        p[1] = w1.re;
        p[2] = w0.im;
        p[3] = w1.im;
      }
    }
    s = len;
    done += r == 4 ? 2 : 3;
  }
  return out + 16 * nn;
}

uint8_t* SPV(sp_fft_real_fwd_twiddles_f64)(int32_t order, const double* sine, uint8_t* out) {
  double* p = reinterpret_cast<double*>(out);
  const int64_t q = (int64_t{1} << order) / 4;
  for (int64_t k = 1; k < q; k += 2, p += 4) {
    p[0] = 0.5 * sine[q - k];
    p[1] = 0.5 * sine[q - k - 1];
    p[2] = 0.5 - 0.5 * sine[k];
    p[3] = 0.5 - 0.5 * sine[k + 1];
  }
  return out + 16 * q;
}

uint8_t* SPV(sp_fft_real_inv_twiddles_f64)(int32_t order, const double* sine, uint8_t* out) {
  double* p = reinterpret_cast<double*>(out);
  const int64_t q = (int64_t{1} << order) / 4;
  for (int64_t k = 1; k < q; k += 2, p += 4) {
    p[0] = sine[q - k];
    p[1] = sine[q - k - 1];
    p[2] = 0.0 - sine[k];
    p[3] = 0.0 - sine[k + 1];
  }
  return out + 16 * q;
}

void SPV(sp_fft_radix4_fwd_cf64)(const sp_cf64* src, sp_cf64* dst, int32_t n, const double* tw, const int32_t* rev,
                                 uint8_t* work) {
  driver_cx<false>(src, dst, n, tw, rev, work);
}
void SPV(sp_fft_radix4_inv_cf64)(const sp_cf64* src, sp_cf64* dst, int32_t n, const double* tw, const int32_t* rev,
                                 uint8_t* work) {
  driver_cx<true>(src, dst, n, tw, rev, work);
}
void SPV(sp_fft_radix4_fwd_cf64_copy2)(sp_cf64* data, int32_t n, const double* tw, uint8_t* work, int32_t layout) {
  inplace_cx<false>(data, n, tw, work, layout);
}
void SPV(sp_fft_radix4_inv_cf64_copy2)(sp_cf64* data, int32_t n, const double* tw, uint8_t* work, int32_t layout) {
  inplace_cx<true>(data, n, tw, work, layout);
}
void SPV(sp_fft_radix4_fwd_split_f64)(const double* sre, const double* sim, double* dre, double* dim, int32_t n,
                                      const double* tw, const int32_t* rev, uint8_t* work) {
  driver_split<false>(sre, sim, dre, dim, n, tw, rev, work);
}
void SPV(sp_fft_radix4_inv_split_f64)(const double* sre, const double* sim, double* dre, double* dim, int32_t n,
                                      const double* tw, const int32_t* rev, uint8_t* work) {
  driver_split<true>(sre, sim, dre, dim, n, tw, rev, work);
}
void SPV(sp_fft_radix4_fwd_split_f64_copy2)(double* re, double* im, int32_t n, const double* tw, uint8_t* work) {
  inplace_split<false>(re, im, n, tw, work);
}
void SPV(sp_fft_radix4_inv_split_f64_copy2)(double* re, double* im, int32_t n, const double* tw, uint8_t* work) {
  inplace_split<true>(re, im, n, tw, work);
}

void SPV(sp_fft_large_fwd_cf64_k1)(const double* src, double* dst, int64_t g, int64_t groups, const double* tw) {
  stage<2, false>(src, 2 * g * groups, g, tw, ToUnits{dst});
}
void SPV(sp_fft_large_inv_cf64_k1)(const double* src, double* dst, int64_t g, int64_t groups, const double* tw) {
  stage<2, true>(src, 2 * g * groups, g, tw, ToUnits{dst});
}
void SPV(sp_fft_large_fwd_cf64_k2)(const double* src, double* dst, int64_t g, int64_t groups, const double* tw) {
  stage<4, false>(src, 4 * g * groups, g, tw, ToUnits{dst});
}
void SPV(sp_fft_large_inv_cf64_k2)(const double* src, double* dst, int64_t g, int64_t groups, const double* tw) {
  stage<4, true>(src, 4 * g * groups, g, tw, ToUnits{dst});
}
void SPV(sp_fft_large_fwd_cf64_k3)(double* data, int64_t g, int64_t groups, const double* tw) {
  stage<8, false>(data, 8 * g * groups, g, tw, ToUnits{data});
}
void SPV(sp_fft_large_inv_cf64_k3)(double* data, int64_t g, int64_t groups, const double* tw) {
  stage<8, true>(data, 8 * g * groups, g, tw, ToUnits{data});
}

void SPV(sp_fft_real_post_f64)(double* data, int32_t m, int32_t, const double* table) { real_post(data, m, table); }
void SPV(sp_fft_real_pre_f64)(const double* src, double* dst, int32_t m, int32_t, const double* table) {
  real_pre(src, dst, m, table);
}

void SPV(sp_scale_f64)(double* data, int64_t count, double factor) {
  const __m128d f = _mm_set1_pd(factor);
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    _mm_storeu_pd(data + i, _mm_mul_pd(_mm_loadu_pd(data + i), f));
    _mm_storeu_pd(data + i + 2, _mm_mul_pd(_mm_loadu_pd(data + i + 2), f));
  }
  for (; i < count; ++i) data[i] *= factor;
}

void SPV(sp_fft_mul_cf64)(const sp_cf64* a, const sp_cf64* b, sp_cf64* dst, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    const double re = a[i].re * b[i].re - a[i].im * b[i].im;
    const double im = a[i].re * b[i].im + a[i].im * b[i].re;
    dst[i].re = re;
    dst[i].im = im;
  }
}
void SPV(sp_fft_conj_cf64)(const sp_cf64* src, sp_cf64* dst, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    dst[i].re = src[i].re;
    dst[i].im = 0.0 - src[i].im;
  }
}
void SPV(sp_fft_zero_cf64)(sp_cf64* dst, int64_t count) {
  for (int64_t i = 0; i < count; ++i) dst[i].re = dst[i].im = 0.0;
}

}  // extern "C"
