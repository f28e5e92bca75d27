// Small-order kernels of both processor variants: every named kernel, and
// every entry of each variant's tables, gives the baseline's bits for its
// role (kind, direction, scaling, order), out of place and in place; a few
// figures of the roles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/fft_float_api.h"
#include "common/variant_bench.h"
#include "sp/fft/fft_f32.h"
#include "sp/fft/fft_f64.h"
#include "sp/v1/fft_small.h"

namespace {

using fftapi::random_vec;
using fftapi::same_bits;

template <typename T>
struct Tables;
template <>
struct Tables<float> {
  using Entry = SpFftSmallEntry32;
  static constexpr const SpFftSmallKernel32* base = SpFftSmallKernels32;
  static constexpr const Entry* variant[2] = {SpFftSmallKernels32_v1, SpFftSmallKernels32_v2};
};
template <>
struct Tables<double> {
  using Entry = SpFftSmallEntry64;
  static constexpr const SpFftSmallKernel64* base = SpFftSmallKernels64;
  static constexpr const Entry* variant[2] = {SpFftSmallKernels64_v1, SpFftSmallKernels64_v2};
};

// A named kernel and the table index of its role.
template <typename E>
struct Role {
  int index;
  E kernel;
};

// The six kernels of one name part P (direction INV, order ORD) of variant
// V, each with the index its role takes: 16 kind + 8 inverse + 4 scaled +
// order.
#define ROLES(V, P, INV, ORD, CX, RS)                                                        \
  {8 * INV + ORD, {.cx = sp_fft_##P##_##CX##V}}, {8 * INV + 4 + ORD, {.cx_scaled = sp_fft_##P##_scaled_##CX##V}}, \
      {16 + 8 * INV + ORD, {.split = sp_fft_##P##_split_##RS##V}},                          \
      {20 + 8 * INV + ORD, {.split_scaled = sp_fft_##P##_scaled_split_##RS##V}},            \
      {32 + 8 * INV + ORD, {.real = sp_fft_##P##_real_##RS##V}},                            \
      {36 + 8 * INV + ORD, {.real_scaled = sp_fft_##P##_scaled_real_##RS##V}}
#define ALL_ROLES(V, CX, RS)                                                                 \
  {ROLES(V, small1, 0, 0, CX, RS), ROLES(V, small2, 0, 1, CX, RS), ROLES(V, fwd_small4, 0, 2, CX, RS), \
   ROLES(V, inv_small4, 1, 2, CX, RS), ROLES(V, fwd_small8, 0, 3, CX, RS), ROLES(V, inv_small8, 1, 3, CX, RS)}

const std::vector<Role<SpFftSmallEntry32>> kRoles32[2] = {ALL_ROLES(_v1, cf32, f32), ALL_ROLES(_v2, cf32, f32)};
const std::vector<Role<SpFftSmallEntry64>> kRoles64[2] = {ALL_ROLES(_v1, cf64, f64), ALL_ROLES(_v2, cf64, f64)};

template <typename T>
const std::vector<Role<typename Tables<T>::Entry>>& roles(int v) {
  if constexpr (sizeof(T) == 4)
    return kRoles32[v];
  else
    return kRoles64[v];
}

template <typename T, typename E>
void run(const E& e, int index, const T* s0, const T* s1, T* d0, T* d1, T f) {
  const bool scaled = (index & 4) != 0;
  switch (index >> 4) {
    case 0:
      return sp::fft::small_run<0>(e, scaled, s0, s1, d0, d1, f);
    case 1:
      return sp::fft::small_run<1>(e, scaled, s0, s1, d0, d1, f);
    default:
      return sp::fft::small_run<2>(e, scaled, s0, s1, d0, d1, f);
  }
}

// Kernel e in role index gives the baseline table's bits on random data
// (complex data use the first array, two floats a point), out of place and
// in place.
template <typename T, typename E>
void expect_baseline_bits(const E& e, int index, uint32_t seed) {
  const size_t n = size_t{2} << (index & 3);
  const T f = static_cast<T>(0.3711);
  const std::vector<T> a = random_vec<T>(n, seed), b = random_vec<T>(n, seed + 1);
  std::vector<T> want0(n, T(7)), want1(n, T(7)), got0(n, T(7)), got1(n, T(7));
  Tables<T>::base[index](a.data(), b.data(), want0.data(), want1.data(), f);
  run<T>(e, index, a.data(), b.data(), got0.data(), got1.data(), f);
  EXPECT_TRUE(same_bits(got0.data(), want0.data(), n) && same_bits(got1.data(), want1.data(), n)) << index;
  // In place: only the values the kernel writes (both arrays for split).
  const int kind = index >> 4;
  const size_t used0 = kind == 0 ? n : n / 2, used1 = kind == 1 ? n / 2 : 0;
  std::vector<T> ip0 = a, ip1 = b;
  run<T>(e, index, ip0.data(), ip1.data(), ip0.data(), ip1.data(), f);
  EXPECT_TRUE(same_bits(ip0.data(), want0.data(), used0) && same_bits(ip1.data(), want1.data(), used1))
      << index << " in place";
}

template <typename T>
class VariantFftSmall : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(VariantFftSmall, Precisions);

// Each named kernel in its role, and each table entry, against the
// baseline's table entry of that role.
TYPED_TEST(VariantFftSmall, NamedKernelsAndTablesHoldTheBaselineRoles) {
  using T = TypeParam;
  for (int v = 0; v < 2; ++v) {
    if (!vb::cpu_runs(v + 1)) continue;
    SCOPED_TRACE(v + 1);
    for (const auto& r : roles<T>(v)) expect_baseline_bits<T>(r.kernel, r.index, 100 + r.index);
    for (int i = 0; i < 48; ++i) expect_baseline_bits<T>(Tables<T>::variant[v][i], i, 200 + i);
  }
}

// Figures: the 4-point complex kernels on an impulse at 1, the order-0 copy
// of a negative zero and a NaN, the 8-point real pair returning 8 x.
TYPED_TEST(VariantFftSmall, Figures) {
  using T = TypeParam;
  using C = sp::fft::Cx<T>;
  for (int v = 0; v < 2; ++v) {
    if (!vb::cpu_runs(v + 1)) continue;
    SCOPED_TRACE(v + 1);
    const auto* tab = Tables<T>::variant[v];
    const C imp[4] = {{0, 0}, {1, 0}, {0, 0}, {0, 0}};
    C y[4];
    tab[2].cx(imp, y);
    const T fwd[8] = {1, 0, 0, -1, -1, 0, 0, 1};
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(y[k].re == fwd[2 * k] && y[k].im == fwd[2 * k + 1]) << k;
    tab[10].cx(imp, y);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(y[k].re == fwd[2 * k] && y[k].im == -fwd[2 * k + 1]) << k;
    const C odd[1] = {{T(-0.0), std::numeric_limits<T>::quiet_NaN()}};
    C z[1];
    tab[0].cx(odd, z);
    EXPECT_TRUE(same_bits(&z[0].re, &odd[0].re, 2));
    const std::vector<T> x = random_vec<T>(8, 7);
    T spec[8], back[8];
    tab[32 + 3].real(x.data(), spec);
    tab[40 + 3].real(spec, back);
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(back[k], 8 * x[k], 1e-5) << k;
  }
}

}  // namespace
