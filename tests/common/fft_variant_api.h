// Test helper: the single- and double-precision transforms of one processor
// variant (or the baseline) behind one record, and the status checks both
// precisions share.
#ifndef TESTS_COMMON_FFT_VARIANT_API_H
#define TESTS_COMMON_FFT_VARIANT_API_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/fft_float_api.h"
#include "common/variant_bench.h"
#include "sp/v1/fft_f32.h"
#include "sp/v1/fft_f64.h"

namespace fftvar {

enum Kind { kCx = 0, kSplit = 1, kReal = 2 };

// One variant's operations in precision T; tables by Kind.
template <typename SpecT, typename CT, typename T>
struct Api {
  using Spec = SpecT;
  using C = CT;
  using Elem = T;
  int variant;
  int32_t fused_max;  // largest complex order of the fused kernels (single precision)
  SpStatus (*size[3])(int32_t, int32_t, SpAlgHint, int32_t*, int32_t*, int32_t*);
  SpStatus (*alloc[3])(Spec**, int32_t, int32_t, SpAlgHint);
  SpStatus (*init[3])(Spec**, int32_t, int32_t, SpAlgHint, uint8_t*, uint8_t*);
  SpStatus (*bufsize[3])(const Spec*, int32_t*);
  SpStatus (*free[3])(Spec*);
  SpStatus (*cx[2])(const C*, C*, const Spec*, uint8_t*);
  SpStatus (*split[2])(const T*, const T*, T*, T*, const Spec*, uint8_t*);
  SpStatus (*real[2][3])(const T*, T*, const Spec*, uint8_t*);
};
using ApiF32 = Api<SpFftSpecF32, sp_cf32, float>;
using ApiF64 = Api<SpFftSpecF64, sp_cf64, double>;

// CS: the complex suffix (cf32), S: the real one (f32), V: the variant's.
#define FFTVAR_API(CS, S, V, NUM, FUSED)                                                                  \
  {                                                                                                       \
    NUM, FUSED, {sp_fft_get_size_##CS##V, sp_fft_get_size_split_##S##V, sp_fft_get_size_real_##S##V},     \
        {sp_fft_init_alloc_##CS##V, sp_fft_init_alloc_split_##S##V, sp_fft_init_alloc_real_##S##V},        \
        {sp_fft_init_##CS##V, sp_fft_init_split_##S##V, sp_fft_init_real_##S##V},                          \
        {sp_fft_get_bufsize_##CS##V, sp_fft_get_bufsize_split_##S##V, sp_fft_get_bufsize_real_##S##V},     \
        {sp_fft_free_##CS##V, sp_fft_free_split_##S##V, sp_fft_free_real_##S##V},                          \
        {sp_fft_fwd_##CS##V, sp_fft_inv_##CS##V}, {sp_fft_fwd_split_##S##V, sp_fft_inv_split_##S##V},      \
        {{sp_fft_fwd_pk2_##S##V, sp_fft_fwd_pkn_##S##V, sp_fft_fwd_half_##S##V},                           \
         {sp_fft_inv_pk2_##S##V, sp_fft_inv_pkn_##S##V, sp_fft_inv_half_##S##V}},                          \
  }

// Argument errors give the baseline's statuses in the baseline's order.
template <typename A>
void checks_in_baseline_order(const A& a) {
  using Spec = typename A::Spec;
  using C = typename A::C;
  Spec* s = nullptr;
  int32_t x = 0;
  EXPECT_EQ(a.size[kCx](31, 8, 0, nullptr, &x, &x), SP_ERR_FFT_ORDER);
  EXPECT_EQ(a.size[kCx](5, 8, 0, nullptr, &x, &x), SP_ERR_NULL);
  EXPECT_EQ(a.size[kReal](5, 8, 0, nullptr, &x, &x), SP_ERR_NULL);
  EXPECT_EQ(a.alloc[kCx](nullptr, 31, 8, 0), SP_ERR_NULL);
  EXPECT_EQ(a.alloc[kCx](&s, -1, 8, 0), SP_ERR_FFT_ORDER);
  EXPECT_EQ(a.alloc[kReal](&s, -1, 8, 0), SP_ERR_FFT_ORDER);
  EXPECT_EQ(a.alloc[kSplit](&s, 5, 3, 0), SP_ERR_FFT_FLAG);
  EXPECT_EQ(a.init[kCx](&s, 5, 8, 0, nullptr, nullptr), SP_ERR_NULL);
  std::vector<uint8_t> buf(4096);
  EXPECT_EQ(a.init[kCx](&s, 5, 8, 0, buf.data(), nullptr), SP_ERR_NULL);
  EXPECT_EQ(a.init[kReal](&s, 5, 8, 0, buf.data(), nullptr), SP_ERR_NULL);
  EXPECT_EQ(a.init[kReal](&s, 3, 8, 0, buf.data(), nullptr), SP_OK);  // small orders need no init buffer
  ASSERT_EQ(a.alloc[kCx](&s, 5, 8, 0), SP_OK);
  std::vector<typename A::Elem> d(64);
  C* dc = reinterpret_cast<C*>(d.data());
  EXPECT_EQ(a.cx[0](nullptr, dc, nullptr, nullptr), SP_ERR_NULL);
  EXPECT_EQ(a.real[0][0](d.data(), d.data(), s, nullptr), SP_ERR_SPEC_KIND);
  EXPECT_EQ(a.cx[0](nullptr, dc, s, nullptr), SP_ERR_NULL);
  EXPECT_EQ(a.split[1](d.data(), d.data(), d.data(), nullptr, s, nullptr), SP_ERR_SPEC_KIND);
  EXPECT_EQ(a.bufsize[kCx](s, nullptr), SP_ERR_NULL);
  EXPECT_EQ(a.free[kSplit](s), SP_ERR_SPEC_KIND);
  EXPECT_EQ(a.free[kCx](s), SP_OK);
}

// A spec's tables fit only the kernels of the build that made it: every
// other build (the baseline included) refuses it before touching the data,
// but every build's free releases it (under ASan a spec left allocated is a
// leak).
template <typename A>
void spec_of_another_variant_is_refused_but_released(const A* const (&all)[3]) {
  using Spec = typename A::Spec;
  using C = typename A::C;
  using T = typename A::Elem;
  for (const Kind kind : {kCx, kSplit, kReal}) {
    for (const A* maker : all) {
      if (!vb::cpu_runs(maker->variant)) continue;
      for (const A* user : all) {
        if (!vb::cpu_runs(user->variant)) continue;
        SCOPED_TRACE(::testing::Message() << maker->variant << " used by " << user->variant << ", kind " << kind);
        Spec* s = nullptr;
        ASSERT_EQ(maker->alloc[kind](&s, kind == kReal ? 8 : 7, 8, 0), SP_OK);
        std::vector<T> d(256, 1), before = d;
        SpStatus st;
        if (kind == kCx)
          st = user->cx[0](reinterpret_cast<C*>(d.data()), reinterpret_cast<C*>(d.data()), s, nullptr);
        else if (kind == kSplit)
          st = user->split[0](d.data(), d.data() + 128, d.data(), d.data() + 128, s, nullptr);
        else
          st = user->real[1][0](d.data(), d.data(), s, nullptr);
        int32_t wb = 0;
        const SpStatus want = user == maker ? SP_OK : SP_ERR_SPEC_KIND;
        EXPECT_EQ(st, want);
        EXPECT_EQ(user->bufsize[kind](s, &wb), want);
        if (user != maker) {
          EXPECT_TRUE(fftapi::same_bits(d.data(), before.data(), d.size()));
        }
        EXPECT_EQ(user->free[kind](s), SP_OK);
      }
    }
  }
}

// Complex and split transforms of one order, every flag (big: flag 4
// only, the scaling steps are the same at every order) and direction,
// against the oracle; in place gives the bits of out of place for both.
// split_is_complex: the split arrays must hold the complex result's bits,
// otherwise they are held to the oracle's tolerance.
template <typename A>
void complex_and_split_match_oracle(const A& a, int32_t order, bool big, uint32_t seed, bool split_is_complex) {
  using T = typename A::Elem;
  using C = typename A::C;
  const size_t n = size_t{1} << order;
  const std::vector<T> x = fftapi::random_vec<T>(2 * n, seed);
  const auto xc = oracle::from_interleaved(x.data(), n);
  const std::vector<long double> want[2] = {oracle::interleave(fftapi::ref(xc, -1)),
                                            oracle::interleave(fftapi::ref(xc, +1))};
  for (int32_t flag : {8, 1, 2, 4}) {
    if (big && flag != 4) continue;
    SCOPED_TRACE(flag);
    typename A::Spec *cs = nullptr, *ss = nullptr;
    ASSERT_EQ(a.alloc[kCx](&cs, order, flag, 0), SP_OK);
    ASSERT_EQ(a.alloc[kSplit](&ss, order, flag, 0), SP_OK);
    for (int inv = 0; inv < 2; ++inv) {
      const auto w = oracle::scaled(want[inv], fftapi::flag_factor(flag, inv, n));
      fftapi::Guarded<T> dst(2 * n);
      ASSERT_EQ(a.cx[inv](reinterpret_cast<const C*>(x.data()), reinterpret_cast<C*>(dst.data()), cs, nullptr), SP_OK);
      EXPECT_TRUE(dst.intact());
      EXPECT_LE(oracle::rel_error(dst.data(), w), fftapi::tol<T>(n)) << "complex inv " << inv;
      std::vector<T> ip = x;
      ASSERT_EQ(a.cx[inv](reinterpret_cast<C*>(ip.data()), reinterpret_cast<C*>(ip.data()), cs, nullptr), SP_OK);
      EXPECT_TRUE(fftapi::same_bits(ip.data(), dst.data(), 2 * n)) << "in place, inv " << inv;
      // Split: the same values in two arrays, out of place and in place.
      fftapi::Guarded<T> re(n), im(n);
      for (size_t k = 0; k < n; ++k) re.data()[k] = x[2 * k], im.data()[k] = x[2 * k + 1];
      std::vector<T> ore(n), oim(n);
      ASSERT_EQ(a.split[inv](re.data(), im.data(), ore.data(), oim.data(), ss, nullptr), SP_OK);
      ASSERT_EQ(a.split[inv](re.data(), im.data(), re.data(), im.data(), ss, nullptr), SP_OK);
      EXPECT_TRUE(re.intact() && im.intact());
      EXPECT_TRUE(fftapi::same_bits(re.data(), ore.data(), n) && fftapi::same_bits(im.data(), oim.data(), n))
          << "split in place";
      std::vector<T> got(2 * n);
      for (size_t k = 0; k < n; ++k) got[2 * k] = re.data()[k], got[2 * k + 1] = im.data()[k];
      if (split_is_complex)
        EXPECT_TRUE(fftapi::same_bits(got.data(), dst.data(), 2 * n)) << "split against complex, inv " << inv;
      else
        EXPECT_LE(oracle::rel_error(got.data(), w), fftapi::tol<T>(n)) << "split inv " << inv;
    }
    EXPECT_EQ(a.free[kCx](cs), SP_OK);
    EXPECT_EQ(a.free[kSplit](ss), SP_OK);
  }
}

// Real transforms of one order in the three layouts (big: flag 2 and pk2
// only, the same driver steps as smaller orders), both directions, against
// the oracle; in place gives the bits of out of place; the inverse of the
// oracle's spectrum returns N x.
template <typename A>
void real_matches_oracle(const A& a, int32_t order, bool big, uint32_t seed) {
  using T = typename A::Elem;
  using oracle::Layout;
  const size_t n = size_t{1} << order;
  const std::vector<T> x = fftapi::random_vec<T>(n, seed);
  const auto spec_want = fftapi::ref(oracle::from_real(x.data(), n), -1);
  for (int32_t flag : {8, 1, 2, 4}) {
    if (big && flag != 2) continue;
    SCOPED_TRACE(flag);
    typename A::Spec* s = nullptr;
    ASSERT_EQ(a.alloc[kReal](&s, order, flag, 0), SP_OK);
    for (Layout lay : {Layout::Pk2, Layout::Pkn, Layout::Half}) {
      if (big && lay != Layout::Pk2) continue;
      SCOPED_TRACE(static_cast<int>(lay));
      const size_t len = oracle::layout_len(lay, n);
      const int li = static_cast<int>(lay);
      fftapi::Guarded<T> fwd(len);
      ASSERT_EQ(a.real[0][li](x.data(), fwd.data(), s, nullptr), SP_OK);
      EXPECT_TRUE(fwd.intact());
      const auto packed = oracle::pack_real(spec_want, lay);
      EXPECT_LE(oracle::rel_error(fwd.data(), oracle::scaled(packed, fftapi::flag_factor(flag, false, n))),
                fftapi::tol<T>(n));
      std::vector<T> ip(len, T(0));
      std::copy(x.begin(), x.end(), ip.begin());
      ASSERT_EQ(a.real[0][li](ip.data(), ip.data(), s, nullptr), SP_OK);
      EXPECT_TRUE(fftapi::same_bits(ip.data(), fwd.data(), len));
      // Inverse of an exact spectrum (the oracle's, rounded to T).
      std::vector<T> spec_in(len);
      for (size_t k = 0; k < len; ++k) spec_in[k] = static_cast<T>(packed[k]);
      fftapi::Guarded<T> back(n);
      ASSERT_EQ(a.real[1][li](spec_in.data(), back.data(), s, nullptr), SP_OK);
      EXPECT_TRUE(back.intact());
      const auto xs = oracle::scaled(oracle::reals(oracle::from_real(x.data(), n)),
                                     static_cast<long double>(n) * fftapi::flag_factor(flag, true, n));
      EXPECT_LE(oracle::rel_error(back.data(), xs), 2 * fftapi::tol<T>(n));
      std::vector<T> ipb = spec_in;
      ASSERT_EQ(a.real[1][li](ipb.data(), ipb.data(), s, nullptr), SP_OK);
      EXPECT_TRUE(fftapi::same_bits(ipb.data(), back.data(), n)) << "inverse in place";
    }
    EXPECT_EQ(a.free[kReal](s), SP_OK);
  }
}

}  // namespace fftvar

#endif  // TESTS_COMMON_FFT_VARIANT_API_H
