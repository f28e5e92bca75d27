// Float transform kernels written once for float and double: the small-order
// straight-line kernels, the radix-4 kernels (interleaved and split share one
// stage routine over a stride), scaling, twiddle-table builders from the
// quarter-wave sine table, and the real split and merge steps.
//
// Interleaved complex data is viewed as re = p, im = p + 1 with stride 2;
// split data as re, im with stride 1.
#ifndef SP_FFT_FFT_KERNELS_H
#define SP_FFT_FFT_KERNELS_H

#include <cstdint>

#include "sp/fft/fft_spec.h"

namespace sp::fft {

template <typename T>
struct CxOf;
template <>
struct CxOf<float> {
  using type = sp_cf32;
};
template <>
struct CxOf<double> {
  using type = sp_cf64;
};
template <typename T>
using Cx = typename CxOf<T>::type;

// inline: an explicit specialisation of a variable template is not
// implicitly inline, so without it every translation unit would define it.
template <typename T>
inline constexpr T kRsqrt2 = T(0.7071067811865476);
template <>
inline constexpr float kRsqrt2<float> = 0.70710677f;
template <typename T>
inline constexpr T kSqrt2 = T(1.4142135623730951);
template <>
inline constexpr float kSqrt2<float> = 1.4142135f;

// ---- Reading the quarter-wave sine table ----

// (cos, -sin) of 2 pi a / N for any a (reduced mod N), from the sine table
// sine whose entries step by stride per unit of a (q = N/4 units per quarter).
// Negations are 0 - v, so a zero entry stays +0. Tag keeps a processor
// variant's instantiation apart from the baseline's.
template <typename T, typename Tag = void>
inline Cx<T> twiddle_at(const T* sine, int64_t stride, int64_t q, int64_t a) {
  a &= 4 * q - 1;
  Cx<T> w;
  if (a <= q) {
    w.re = sine[stride * (q - a)];
    w.im = T(0) - sine[stride * a];
  } else if (a <= 2 * q) {
    w.re = T(0) - sine[stride * (a - q)];
    w.im = T(0) - sine[stride * (2 * q - a)];
  } else if (a <= 3 * q) {
    w.re = T(0) - sine[stride * (3 * q - a)];
    w.im = sine[stride * (a - 2 * q)];
  } else {
    w.re = sine[stride * (a - 3 * q)];
    w.im = sine[stride * (4 * q - a)];
  }
  return w;
}

// Radix-4 twiddles of order m: entries j = 0..M/4 of W^j, W^2j, W^3j.
template <typename T>
uint8_t* twiddles_init(int32_t m, const T* sine, int32_t sine_order, uint8_t* out) {
  Cx<T>* tw = reinterpret_cast<Cx<T>*>(out);
  const int64_t mm = int64_t{1} << m;
  const int64_t q = mm / 4, stride = int64_t{1} << (sine_order - m);
  for (int64_t j = 0; j <= q; ++j) {
    tw[3 * j] = twiddle_at(sine, stride, q, j);
    tw[3 * j + 1] = twiddle_at(sine, stride, q, 2 * j);
    tw[3 * j + 2] = twiddle_at(sine, stride, q, 3 * j);
  }
  return align16(tw + 3 * (q + 1));
}

// Real split table: N/4 entries (0.5 cos t, 0.5 - 0.5 sin t), in double.
template <typename T>
uint8_t* real_fwd_twiddles(int32_t order, const T* sine, uint8_t* out) {
  Cx<T>* t = reinterpret_cast<Cx<T>*>(out);
  const int64_t q = (int64_t{1} << order) / 4;
  for (int64_t k = 0; k < q; ++k) {
    t[k].re = static_cast<T>(0.5 * static_cast<double>(sine[q - k]));
    t[k].im = static_cast<T>(0.5 - 0.5 * static_cast<double>(sine[k]));
  }
  return align16(t + q);
}

// Real merge table: N/4 entries (cos t, -sin t).
template <typename T>
uint8_t* real_inv_twiddles(int32_t order, const T* sine, uint8_t* out) {
  Cx<T>* t = reinterpret_cast<Cx<T>*>(out);
  const int64_t q = (int64_t{1} << order) / 4;
  for (int64_t k = 0; k < q; ++k) {
    t[k].re = sine[q - k];
    t[k].im = T(0) - sine[k];
  }
  return align16(t + q);
}

template <typename T>
inline void scale(T* d, int64_t n, T f) {
  const int64_t n4 = n - n % 4;
  int64_t i = 0;
  for (; i < n4; i += 4) {
    d[i] *= f;
    d[i + 1] *= f;
    d[i + 2] *= f;
    d[i + 3] *= f;
  }
  for (; i < n; ++i) d[i] *= f;
}

// ---- Radix-4 kernels ----

// First stage: radix-4 butterflies over every group of 4.
template <typename T, int S, bool Inv>
inline void stage_first(T* re, T* im, int64_t m) {
  for (int64_t b = 0; b < m; b += 4) {
    T* r = re + S * b;
    T* i = im + S * b;
    const T s0r = r[0] + r[S], s0i = i[0] + i[S];
    const T d0r = r[0] - r[S], d0i = i[0] - i[S];
    const T s1r = r[2 * S] + r[3 * S], s1i = i[2 * S] + i[3 * S];
    const T d1r = r[2 * S] - r[3 * S], d1i = i[2 * S] - i[3 * S];
    r[0] = s0r + s1r;
    i[0] = s0i + s1i;
    r[2 * S] = s0r - s1r;
    i[2 * S] = s0i - s1i;
    // (d0) -+ i (d1): -i (x + iy) = y - ix
    if (!Inv) {
      r[S] = d0r + d1i;
      i[S] = d0i - d1r;
      r[3 * S] = d0r - d1i;
      i[3 * S] = d0i + d1r;
    } else {
      r[S] = d0r - d1i;
      i[S] = d0i + d1r;
      r[3 * S] = d0r + d1i;
      i[3 * S] = d0i - d1r;
    }
  }
}

// Radix-2 stage over groups of 8 with twiddles 1, (1 -+ i) c, -+i, (-1 -+ i) c.
template <typename T, int S, bool Inv>
inline void stage_r2_8(T* re, T* im, int64_t m, T c) {
  const T sg = Inv ? T(-1) : T(1);  // sign of the -i terms
  for (int64_t b = 0; b < m; b += 8) {
    T* r = re + S * b;
    T* i = im + S * b;
    for (int k = 0; k < 4; ++k) {
      T br = r[S * (k + 4)], bi = i[S * (k + 4)];
      T tr, ti;
      switch (k) {
        case 0:
          tr = br;
          ti = bi;
          break;
        case 1:  // (1 - i sg) c (br + i bi)
          tr = (br + sg * bi) * c;
          ti = (bi - sg * br) * c;
          break;
        case 2:  // -i sg (br + i bi)
          tr = sg * bi;
          ti = T(0) - sg * br;
          break;
        default:  // (-1 - i sg) c (br + i bi)
          tr = (sg * bi - br) * c;
          ti = (T(0) - bi - sg * br) * c;
          break;
      }
      const T ar = r[S * k], ai = i[S * k];
      r[S * k] = ar + tr;
      i[S * k] = ai + ti;
      r[S * (k + 4)] = ar - tr;
      i[S * (k + 4)] = ai - ti;
    }
  }
}

// One radix-4 stage of span l over all groups: table entry k * m / l.
template <typename T, int S, bool Inv>
inline void stage_r4(T* re, T* im, int64_t m, int64_t l, const Cx<T>* tw) {
  const int64_t q = l / 4, step = m / l;
  for (int64_t b = 0; b < m; b += l) {
    T* r = re + S * b;
    T* i = im + S * b;
    for (int64_t k = 0; k < q; ++k) {
      const Cx<T>* w = tw + 3 * (k * step);
      const T w1r = w[0].re, w2r = w[1].re, w3r = w[2].re;
      const T w1i = Inv ? T(0) - w[0].im : w[0].im;
      const T w2i = Inv ? T(0) - w[1].im : w[1].im;
      const T w3i = Inv ? T(0) - w[2].im : w[2].im;
      const int64_t p0 = S * k, p1 = S * (k + q), p2 = S * (k + 2 * q), p3 = S * (k + 3 * q);
      const T ar = r[p0], ai = i[p0];
      const T br = r[p1] * w2r - i[p1] * w2i, bi = r[p1] * w2i + i[p1] * w2r;
      const T cr = r[p2] * w1r - i[p2] * w1i, ci = r[p2] * w1i + i[p2] * w1r;
      const T dr = r[p3] * w3r - i[p3] * w3i, di = r[p3] * w3i + i[p3] * w3r;
      const T sr = ar + br, si = ai + bi, tr = ar - br, ti = ai - bi;
      const T ur = cr + dr, ui = ci + di, vr = cr - dr, vi = ci - di;
      r[p0] = sr + ur;
      i[p0] = si + ui;
      r[p2] = sr - ur;
      i[p2] = si - ui;
      if (!Inv) {
        r[p1] = tr + vi;
        i[p1] = ti - vr;
        r[p3] = tr - vi;
        i[p3] = ti + vr;
      } else {
        r[p1] = tr - vi;
        i[p1] = ti + vr;
        r[p3] = tr + vi;
        i[p3] = ti - vr;
      }
    }
  }
}

// Radix-2 butterfly on elements pa and pb: a + w b, a - w b.
template <typename T>
inline void butterfly2(T* re, T* im, int64_t pa, int64_t pb, T wr, T wi) {
  const T br = re[pb] * wr - im[pb] * wi, bi = re[pb] * wi + im[pb] * wr;
  const T ar = re[pa], ai = im[pa];
  re[pa] = ar + br;
  im[pa] = ai + bi;
  re[pb] = ar - br;
  im[pb] = ai - bi;
}

// Final radix-2 stage of span m (split kernels, odd orders).
template <typename T, int S, bool Inv>
inline void stage_r2_last(T* re, T* im, int64_t m, const Cx<T>* tw) {
  const int64_t h = m / 2, q = m / 4;
  for (int64_t k = 0; k < h; ++k) {
    T wr, wi;
    if (k == 0) {
      wr = T(1);
      wi = T(0);
    } else if (k < q) {
      wr = tw[3 * k].re;
      wi = tw[3 * k].im;
    } else if (k == q) {
      wr = T(0);
      wi = T(-1);
    } else {  // -i w(k - q)
      const int64_t l = k - q;
      const T vr = l == 0 ? T(1) : tw[3 * l].re, vi = l == 0 ? T(0) : tw[3 * l].im;
      wr = vi;
      wi = T(0) - vr;
    }
    if (Inv) wi = T(0) - wi;
    butterfly2<T>(re, im, S * k, S * (k + h), wr, wi);
  }
}

inline int32_t log2_of(int64_t m) {
  int32_t k = 0;
  while ((int64_t{1} << k) < m) ++k;
  return k;
}

// Interleaved kernel: first stage, a radix-2 stage of span 8 for odd orders,
// then radix-4 stages up to the whole length.
template <typename T, bool Inv>
void radix4_cx(Cx<T>* data, int64_t m, const Cx<T>* tw) {
  if (m < 4) return;
  T* re = &data[0].re;
  T* im = &data[0].im;
  stage_first<T, 2, Inv>(re, im, m);
  int64_t l = 16;
  if (log2_of(m) & 1) {
    stage_r2_8<T, 2, Inv>(re, im, m, tw[3 * (m / 8)].re);
    l = 32;
  }
  for (; l <= m; l *= 4) stage_r4<T, 2, Inv>(re, im, m, l, tw);
}

// Split kernel: first stage, radix-4 stages, and for odd orders one final
// radix-2 stage over the whole length.
template <typename T, bool Inv>
void radix4_split(T* re, T* im, int64_t m, const Cx<T>* tw) {
  if (m < 4) return;
  stage_first<T, 1, Inv>(re, im, m);
  int64_t l = 16;
  for (; l <= m; l *= 4) stage_r4<T, 1, Inv>(re, im, m, l, tw);
  if (log2_of(m) & 1) stage_r2_last<T, 1, Inv>(re, im, m, tw);
}

// ---- Real split and merge steps ----

template <typename T>
void real_post(Cx<T>* z, int64_t m, int32_t kase, const Cx<T>* t) {
  if (m <= 1) return;
  for (int64_t k = 1; k < m / 2; ++k) {
    const T d = z[k].re, f = z[k].im, e = z[m - k].re, g = z[m - k].im;
    const T h = t[k].re, l = t[k].im;
    const T dr = d - e, si = f + g;
    const T p = l * dr + h * si;
    const T q = si * l - dr * h;
    z[k].re = e + p;
    z[k].im = q - g;
    z[m - k].re = d - p;
    z[m - k].im = q - f;
  }
  if (kase > 0) z[m / 2].im = T(0) - z[m / 2].im;
}

template <typename T>
void real_pre(const Cx<T>* x, Cx<T>* z, int64_t m, int32_t kase, const Cx<T>* t) {
  if (m <= 1) return;
  for (int64_t k = 1; k < m / 2; ++k) {
    const T d = x[k].re, f = x[k].im, e = x[m - k].re, g = x[m - k].im;
    const T h = t[k].re, l = t[k].im;
    const T dr = d - e, si = f + g, sr = d + e, di = f - g;
    const T s = l * dr - h * si;
    const T r = dr * h + si * l;
    z[k].re = sr + s;
    z[k].im = di + r;
    z[m - k].re = sr - s;
    z[m - k].im = r - di;
  }
  const T mr = x[m / 2].re, mi = x[m / 2].im;
  z[m / 2].re = T(2) * mr;
  z[m / 2].im = kase > 0 ? T(2) * mi : T(-2) * mi;
}

// ---- Small-order kernels (orders 0..3) ----
// Complex and split share one body over a stride; Sc multiplies the first
// sums and differences by the factor.

// Tag keeps a processor variant's instantiations (compiled for its own
// instruction set) apart from the baseline's.
template <typename T, int S, bool Inv, bool Sc, int Order, typename Tag = void>
void small_cx(const T* sr, const T* si, T* dr, T* di, T f) {
  auto mul = [f](T v) { return Sc ? v * f : v; };
  if constexpr (Order == 0) {
    dr[0] = mul(sr[0]);
    di[0] = mul(si[0]);
  } else if constexpr (Order == 1) {
    const T ar = sr[0], ai = si[0], br = sr[S], bi = si[S];
    dr[0] = mul(ar + br);
    di[0] = mul(ai + bi);
    dr[S] = mul(ar - br);
    di[S] = mul(ai - bi);
  } else if constexpr (Order == 2) {
    const T ar = mul(sr[0] + sr[2 * S]), ai = mul(si[0] + si[2 * S]);
    const T br = mul(sr[0] - sr[2 * S]), bi = mul(si[0] - si[2 * S]);
    const T cr = mul(sr[S] + sr[3 * S]), ci = mul(si[S] + si[3 * S]);
    const T xr = mul(sr[S] - sr[3 * S]), xi = mul(si[S] - si[3 * S]);
    dr[0] = ar + cr;
    di[0] = ai + ci;
    dr[2 * S] = ar - cr;
    di[2 * S] = ai - ci;
    if (!Inv) {  // b -+ i d
      dr[S] = br + xi;
      di[S] = bi - xr;
      dr[3 * S] = br - xi;
      di[3 * S] = bi + xr;
    } else {
      dr[S] = br - xi;
      di[S] = bi + xr;
      dr[3 * S] = br + xi;
      di[3 * S] = bi - xr;
    }
  } else {
    T er[4], ei[4], orr[4], oi[4];
    // 4-point transforms of the even (x0, x2, x4, x6) and odd samples.
    for (int p = 0; p < 2; ++p) {
      const int o = p;  // 0 even, 1 odd
      const T x0r = sr[S * (o + 0)], x0i = si[S * (o + 0)];
      const T x1r = sr[S * (o + 2)], x1i = si[S * (o + 2)];
      const T x2r = sr[S * (o + 4)], x2i = si[S * (o + 4)];
      const T x3r = sr[S * (o + 6)], x3i = si[S * (o + 6)];
      const T ar = mul(x0r + x2r), ai = mul(x0i + x2i), br = mul(x0r - x2r), bi = mul(x0i - x2i);
      const T cr = mul(x1r + x3r), ci = mul(x1i + x3i), xr = mul(x1r - x3r), xi = mul(x1i - x3i);
      T* yr = p == 0 ? er : orr;
      T* yi = p == 0 ? ei : oi;
      yr[0] = ar + cr;
      yi[0] = ai + ci;
      yr[2] = ar - cr;
      yi[2] = ai - ci;
      if (!Inv) {
        yr[1] = br + xi;
        yi[1] = bi - xr;
        yr[3] = br - xi;
        yi[3] = bi + xr;
      } else {
        yr[1] = br - xi;
        yi[1] = bi + xr;
        yr[3] = br + xi;
        yi[3] = bi - xr;
      }
    }
    const T c = kRsqrt2<T>;
    const T sg = Inv ? T(-1) : T(1);
    T tr[4], ti[4];
    tr[0] = orr[0];
    ti[0] = oi[0];
    tr[1] = (orr[1] + sg * oi[1]) * c;  // (1 - i sg) c o
    ti[1] = (oi[1] - sg * orr[1]) * c;
    tr[2] = sg * oi[2];  // -i sg o
    ti[2] = T(0) - sg * orr[2];
    tr[3] = (sg * oi[3] - orr[3]) * c;  // (-1 - i sg) c o
    ti[3] = (T(0) - oi[3] - sg * orr[3]) * c;
    for (int k = 0; k < 4; ++k) {
      dr[S * k] = er[k] + tr[k];
      di[S * k] = ei[k] + ti[k];
      dr[S * (k + 4)] = er[k] - tr[k];
      di[S * (k + 4)] = ei[k] - ti[k];
    }
  }
}

// Real forward kernels: N reals to pk2.
template <typename T, bool Sc, int Order, typename Tag = void>
void small_real_fwd(const T* x, T* y, T f) {
  auto mul = [f](T v) { return Sc ? v * f : v; };
  if constexpr (Order == 0) {
    y[0] = mul(x[0]);
  } else if constexpr (Order == 1) {
    const T a = x[0], b = x[1];
    y[0] = mul(a + b);
    y[1] = mul(a - b);
  } else if constexpr (Order == 2) {
    const T s02 = mul(x[0] + x[2]), s13 = mul(x[1] + x[3]);
    const T d02 = mul(x[0] - x[2]), d31 = mul(x[3] - x[1]);
    y[0] = s02 + s13;
    y[1] = s02 - s13;
    y[2] = d02;
    y[3] = d31;
  } else {
    const T c = kRsqrt2<T>;
    const T a = mul(x[0] + x[4]), b = mul(x[2] + x[6]), p = mul(x[0] - x[4]), q = mul(x[2] - x[6]);
    const T u = mul(x[1] + x[5]), v = mul(x[3] + x[7]), s = mul(x[1] - x[5]), t = mul(x[3] - x[7]);
    const T l = (s - t) * c;
    const T e = (T(0) - (s + t)) * c;
    y[0] = (a + b) + (u + v);
    y[1] = (a + b) - (u + v);
    y[2] = p + l;
    y[3] = e - q;
    y[4] = a - b;
    y[5] = v - u;
    y[6] = p - l;
    y[7] = q + e;
  }
}

// Real inverse kernels: pk2 to N reals (N times the signal when plain).
template <typename T, bool Sc, int Order, typename Tag = void>
void small_real_inv(const T* x, T* y, T f) {
  auto mul = [f](T v) { return Sc ? v * f : v; };
  if constexpr (Order == 0) {
    y[0] = mul(x[0]);
  } else if constexpr (Order == 1) {
    const T a = x[0], b = x[1];
    y[0] = mul(a + b);
    y[1] = mul(a - b);
  } else if constexpr (Order == 2) {
    const T p = mul(x[0] + x[1]), q = mul(x[0] - x[1]);
    const T r = mul(T(2) * x[2]), i = mul(T(2) * x[3]);
    y[0] = p + r;
    y[1] = q - i;
    y[2] = p - r;
    y[3] = q + i;
  } else {
    const T rr = kSqrt2<T>;
    const T x0 = x[0], x4 = x[1], r1 = x[2], i1 = x[3], r2 = x[4], i2 = x[5], r3 = x[6], i3 = x[7];
    const T p = mul(x0 + x4), q = mul(x0 - x4);
    const T a2 = mul(T(2) * r2), b2 = mul(T(2) * i2);
    const T s = mul(T(2) * (r1 + r3)), t = mul(T(2) * (i1 - i3));
    const T u = mul(r1 - r3), v = mul(i1 + i3);
    const T m = (u - v) * rr;
    const T n = (T(0) - (u + v)) * rr;
    y[0] = p + a2 + s;
    y[4] = p + a2 - s;
    y[2] = p - a2 - t;
    y[6] = p - a2 + t;
    y[1] = q - b2 + m;
    y[5] = q - b2 - m;
    y[3] = q + b2 + n;
    y[7] = q + b2 - n;
  }
}

// The 48-entry table of one precision, in a uniform shape:
// (s0, s1, d0, d1, factor); complex and real kernels ignore s1 and d1.
template <typename T>
using SmallFn = void (*)(const T*, const T*, T*, T*, T);

template <typename T, bool Inv, bool Sc, int Order, typename Tag = void>
void small_cx_entry(const T* s, const T*, T* d, T*, T f) {
  small_cx<T, 2, Inv, Sc, Order, Tag>(s, s + 1, d, d + 1, f);
}
template <typename T, bool Inv, bool Sc, int Order, typename Tag = void>
void small_split_entry(const T* sr, const T* si, T* dr, T* di, T f) {
  small_cx<T, 1, Inv, Sc, Order, Tag>(sr, si, dr, di, f);
}
template <typename T, bool Inv, bool Sc, int Order, typename Tag = void>
void small_real_entry(const T* s, const T*, T* d, T*, T f) {
  if constexpr (Inv)
    small_real_inv<T, Sc, Order, Tag>(s, d, f);
  else
    small_real_fwd<T, Sc, Order, Tag>(s, d, f);
}

#define SP_FFT_SMALL_ROW(fam, T, inv, sc, Tag) \
  &fam<T, inv, sc, 0, Tag>, &fam<T, inv, sc, 1, Tag>, &fam<T, inv, sc, 2, Tag>, &fam<T, inv, sc, 3, Tag>
#define SP_FFT_SMALL_FAMILY(fam, T, Tag)                                                            \
  SP_FFT_SMALL_ROW(fam, T, false, false, Tag), SP_FFT_SMALL_ROW(fam, T, false, true, Tag),           \
      SP_FFT_SMALL_ROW(fam, T, true, false, Tag), SP_FFT_SMALL_ROW(fam, T, true, true, Tag)
// The table of one precision; Tag void for the baseline, a variant's own
// type for a processor variant.
#define SP_FFT_SMALL_TABLE_TAG(T, Tag)                                                              \
  {SP_FFT_SMALL_FAMILY(sp::fft::small_cx_entry, T, Tag), SP_FFT_SMALL_FAMILY(sp::fft::small_split_entry, T, Tag), \
   SP_FFT_SMALL_FAMILY(sp::fft::small_real_entry, T, Tag)}
#define SP_FFT_SMALL_TABLE(T) SP_FFT_SMALL_TABLE_TAG(T, void)

}  // namespace sp::fft

#endif  // SP_FFT_FFT_KERNELS_H
