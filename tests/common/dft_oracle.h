// Test oracle: a naive discrete Fourier transform in long double, plus the
// real-spectrum layouts and an error measure for comparing a fast transform
// against it. Header-only; O(N^2), meant for N up to a few thousand.
#ifndef TESTS_COMMON_DFT_ORACLE_H
#define TESTS_COMMON_DFT_ORACLE_H

#include <cmath>
#include <cstdint>
#include <vector>

namespace oracle {

struct Cx {
  long double re = 0, im = 0;
};

// X(k) = sum x(n) e^(sign 2 pi i n k / N); sign -1 forward, +1 inverse.
// Unscaled. The angle is reduced exactly (n k mod N) before the cosine.
inline std::vector<Cx> dft(const std::vector<Cx>& x, int sign) {
  const size_t n = x.size();
  std::vector<Cx> out(n);
  const long double two_pi = 6.283185307179586476925286766559L;
  std::vector<long double> c(n), s(n);
  for (size_t k = 0; k < n; ++k) {
    const long double a = two_pi * static_cast<long double>(k) / static_cast<long double>(n);
    c[k] = std::cos(a);
    s[k] = std::sin(a) * sign;
  }
  for (size_t k = 0; k < n; ++k) {
    long double re = 0, im = 0;
    size_t idx = 0;
    for (size_t j = 0; j < n; ++j) {
      re += x[j].re * c[idx] - x[j].im * s[idx];
      im += x[j].re * s[idx] + x[j].im * c[idx];
      idx += k;
      if (idx >= n) idx -= n;
    }
    out[k] = {re, im};
  }
  return out;
}

// The same transform by recursive radix-2 decimation in long double, for
// power-of-two N too long for the naive sum; each twiddle is computed
// directly from its exact angle. Checked against dft() in the tests.
inline void fft_rec(Cx* x, size_t n, size_t stride, Cx* out, int sign, const std::vector<Cx>& w, size_t wstep) {
  if (n == 1) {
    out[0] = x[0];
    return;
  }
  fft_rec(x, n / 2, stride * 2, out, sign, w, wstep * 2);
  fft_rec(x + stride, n / 2, stride * 2, out + n / 2, sign, w, wstep * 2);
  for (size_t k = 0; k < n / 2; ++k) {
    const Cx tw = w[k * wstep];
    const Cx o = out[k + n / 2], e = out[k];
    const Cx t = {o.re * tw.re - o.im * tw.im, o.re * tw.im + o.im * tw.re};
    out[k] = {e.re + t.re, e.im + t.im};
    out[k + n / 2] = {e.re - t.re, e.im - t.im};
  }
}
inline std::vector<Cx> fft(std::vector<Cx> x, int sign) {
  const size_t n = x.size();
  std::vector<Cx> w(n / 2 + 1), out(n);
  const long double two_pi = 6.283185307179586476925286766559L;
  for (size_t k = 0; k < w.size(); ++k) {
    const long double a = two_pi * static_cast<long double>(k) / static_cast<long double>(n);
    w[k] = {std::cos(a), sign * std::sin(a)};
  }
  if (n > 0) fft_rec(x.data(), n, 1, out.data(), sign, w, 1);
  return out;
}

// Complex data from interleaved (re, im) scalars.
template <typename T>
std::vector<Cx> from_interleaved(const T* v, size_t n) {
  std::vector<Cx> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = {static_cast<long double>(v[2 * i]), static_cast<long double>(v[2 * i + 1])};
  return x;
}
template <typename T>
std::vector<Cx> from_split(const T* re, const T* im, size_t n) {
  std::vector<Cx> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = {static_cast<long double>(re[i]), static_cast<long double>(im[i])};
  return x;
}
template <typename T>
std::vector<Cx> from_real(const T* v, size_t n) {
  std::vector<Cx> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = {static_cast<long double>(v[i]), 0};
  return x;
}

enum class Layout { Pk2, Pkn, Half };

// Length of a real spectrum of N points in a layout (half holds N + 2, but
// only X(0), 0 for N = 1).
inline size_t layout_len(Layout l, size_t n) { return l == Layout::Half ? (n == 1 ? 2 : n + 2) : n; }

// The spectrum X(0..N/2) of a real signal written in a layout.
inline std::vector<long double> pack_real(const std::vector<Cx>& spec, Layout l) {
  const size_t n = spec.size();
  std::vector<long double> out(layout_len(l, n), 0.0L);
  if (n == 1) {
    out[0] = spec[0].re;
    return out;
  }
  const size_t h = n / 2;
  switch (l) {
    case Layout::Pk2:
      out[0] = spec[0].re;
      out[1] = spec[h].re;
      for (size_t k = 1; k < h; ++k) out[2 * k] = spec[k].re, out[2 * k + 1] = spec[k].im;
      break;
    case Layout::Pkn:
      out[0] = spec[0].re;
      for (size_t k = 1; k < h; ++k) out[2 * k - 1] = spec[k].re, out[2 * k] = spec[k].im;
      out[n - 1] = spec[h].re;
      break;
    case Layout::Half:
      for (size_t k = 0; k <= h; ++k) out[2 * k] = spec[k].re, out[2 * k + 1] = (k == 0 || k == h) ? 0 : spec[k].im;
      break;
  }
  return out;
}

// The full Hermitian spectrum of N points from a layout.
template <typename T>
std::vector<Cx> unpack_real(const T* v, size_t n, Layout l) {
  std::vector<Cx> s(n);
  if (n == 1) {
    s[0] = {static_cast<long double>(v[0]), 0};
    return s;
  }
  const size_t h = n / 2;
  auto at = [&](size_t k) -> Cx {
    if (k == 0) return {static_cast<long double>(v[0]), 0};
    if (k == h) {
      const size_t pos = l == Layout::Pk2 ? 1 : (l == Layout::Pkn ? n - 1 : n);
      return {static_cast<long double>(v[pos]), 0};
    }
    const size_t p = l == Layout::Pkn ? 2 * k - 1 : 2 * k;
    return {static_cast<long double>(v[p]), static_cast<long double>(v[p + 1])};
  };
  for (size_t k = 0; k <= h; ++k) s[k] = at(k);
  for (size_t k = h + 1; k < n; ++k) s[k] = {s[n - k].re, -s[n - k].im};
  return s;
}

// Largest absolute difference over the largest magnitude of the reference
// (both measured per scalar part): a relative error of the whole vector.
template <typename T>
long double rel_error(const T* got, const std::vector<long double>& want) {
  long double maxdiff = 0, maxref = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    maxdiff = std::fmax(maxdiff, std::fabs(static_cast<long double>(got[i]) - want[i]));
    maxref = std::fmax(maxref, std::fabs(want[i]));
  }
  return maxref == 0 ? maxdiff : maxdiff / maxref;
}

inline std::vector<long double> interleave(const std::vector<Cx>& x) {
  std::vector<long double> v(2 * x.size());
  for (size_t i = 0; i < x.size(); ++i) v[2 * i] = x[i].re, v[2 * i + 1] = x[i].im;
  return v;
}
inline std::vector<long double> reals(const std::vector<Cx>& x) {
  std::vector<long double> v(x.size());
  for (size_t i = 0; i < x.size(); ++i) v[i] = x[i].re;
  return v;
}
inline std::vector<long double> scaled(std::vector<long double> v, long double f) {
  for (auto& e : v) e *= f;
  return v;
}

// Tolerance for an N-point transform in a type with unit roundoff eps:
// a few units in the last place times log2 N.
inline long double tolerance(long double eps, size_t n) {
  long double lg = 1;
  for (size_t m = n; m > 1; m >>= 1) lg += 1;
  return 4.0L * eps * lg;
}

}  // namespace oracle

#endif  // TESTS_COMMON_DFT_ORACLE_H
