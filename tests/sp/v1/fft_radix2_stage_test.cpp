// The radix-2 column stage of the variants' large-order path (no path calls
// it): on two rows holding the M-point transforms of the even and the odd
// samples, with the level table's twiddles of that stage, it completes the
// 2M-point transform (a naive DFT the reference), in both directions, out of
// place and in place alike, for every group; both variants give the same
// bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/fft_float_api.h"
#include "common/variant_bench.h"
#include "sp/v1/fft_f32_kernels.h"
#include "sp/v1/fft_f64_kernels.h"

namespace {

using fftapi::same_bits;
using Cl = std::complex<long double>;

template <typename T>
using Stage = void (*)(const T*, T*, int64_t, int64_t, const T*);

template <typename T>
struct K;
template <>
struct K<float> {
  static constexpr Stage<float> stage[2][2] = {{sp_fft_large_fwd_cf32_k1_v1, sp_fft_large_inv_cf32_k1_v1},
                                               {sp_fft_large_fwd_cf32_k1_v2, sp_fft_large_inv_cf32_k1_v2}};
};
template <>
struct K<double> {
  static constexpr Stage<double> stage[2][2] = {{sp_fft_large_fwd_cf64_k1_v1, sp_fft_large_inv_cf64_k1_v1},
                                                {sp_fft_large_fwd_cf64_k1_v2, sp_fft_large_inv_cf64_k1_v2}};
};

std::vector<Cl> dft(const std::vector<Cl>& x, int sign) {
  const size_t n = x.size();
  std::vector<Cl> y(n);
  for (size_t k = 0; k < n; ++k)
    for (size_t j = 0; j < n; ++j) y[k] += x[j] * std::polar(1.0L, sign * 2 * M_PIl * (j * k % n) / n);
  return y;
}

// Units of L values: L real parts, then L imaginary parts.
template <typename T>
void put(std::vector<T>& buf, size_t pos, Cl v) {
  constexpr size_t L = 16 / sizeof(T);
  buf[2 * L * (pos / L) + pos % L] = static_cast<T>(v.real());
  buf[2 * L * (pos / L) + L + pos % L] = static_cast<T>(v.imag());
}
template <typename T>
Cl get(const std::vector<T>& buf, size_t pos) {
  constexpr size_t L = 16 / sizeof(T);
  return {buf[2 * L * (pos / L) + pos % L], buf[2 * L * (pos / L) + L + pos % L]};
}

template <typename T>
class VariantFftRadix2Stage : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(VariantFftRadix2Stage, Precisions);

TYPED_TEST(VariantFftRadix2Stage, CompletesTheTransformOfEvenAndOddRows) {
  using T = TypeParam;
  constexpr size_t L = 16 / sizeof(T);
  constexpr size_t g = 16, groups = 3, n = 2 * g;  // a group: rows of M = g points, P = 2
  // Twiddles of the stage: per L positions i, cos then -sin of 2 pi (i + t) / N.
  std::vector<T> tw(2 * g);
  for (size_t i = 0; i < g; ++i) {
    const long double a = 2 * M_PIl * i / n;
    tw[2 * L * (i / L) + i % L] = static_cast<T>(std::cos(a));
    tw[2 * L * (i / L) + L + i % L] = static_cast<T>(-std::sin(a));
  }
  const std::vector<T> r = fftapi::random_vec<T>(2 * n * groups, 11);
  for (int inv = 0; inv < 2; ++inv) {
    const int sign = inv ? 1 : -1;
    std::vector<T> in(2 * n * groups);
    std::vector<std::vector<Cl>> want(groups);
    for (size_t b = 0; b < groups; ++b) {
      std::vector<Cl> x(n), half[2] = {std::vector<Cl>(g), std::vector<Cl>(g)};
      for (size_t j = 0; j < n; ++j) x[j] = {r[2 * (b * n + j)], r[2 * (b * n + j) + 1]};
      for (size_t t = 0; t < g; ++t) half[0][t] = x[2 * t], half[1][t] = x[2 * t + 1];
      for (int row = 0; row < 2; ++row) {
        const std::vector<Cl> y = dft(half[row], sign);
        for (size_t u = 0; u < g; ++u) put<T>(in, b * n + row * g + u, y[u]);
      }
      want[b] = dft(x, sign);
    }
    std::vector<T> out[2];
    for (int v = 0; v < 2; ++v) {
      if (!vb::cpu_runs(v + 1)) continue;
      SCOPED_TRACE(::testing::Message() << "variant " << v + 1 << " inv " << inv);
      out[v].assign(in.size(), T(0));
      K<T>::stage[v][inv](in.data(), out[v].data(), g, groups, tw.data());
      long double err = 0, top = 0;
      for (size_t b = 0; b < groups; ++b)
        for (size_t k = 0; k < n; ++k) {
          err = std::max(err, std::abs(get<T>(out[v], b * n + k) - want[b][k]));
          top = std::max(top, std::abs(want[b][k]));
        }
      EXPECT_LE(err, 8 * std::numeric_limits<T>::epsilon() * top * std::log2(n));
      std::vector<T> ip = in;
      K<T>::stage[v][inv](ip.data(), ip.data(), g, groups, tw.data());
      EXPECT_TRUE(same_bits(ip.data(), out[v].data(), ip.size()));
    }
    if (vb::cpu_runs(1) && vb::cpu_runs(2)) {
      EXPECT_TRUE(same_bits(out[0].data(), out[1].data(), in.size()));
    }
  }
}

}  // namespace
