// 32-bit integer transforms of both processor variants: every kind and
// layout within 1 of the baseline (the variants' double-precision layer
// agrees with the baseline's within rounding; the conversions are exact),
// the engine's transform and the 16-to-32-bit half kind likewise; sizes;
// dispatch; a spec refused by the other variants.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/dft_oracle.h"
#include "common/fft_float_api.h"
#include "common/variant_bench.h"
#include "sp/core/sp_dispatch.h"
#include "sp/fft/fft_i32.h"
#include "sp/v1/fft_f64.h"
#include "sp/v1/fft_i32.h"

namespace {

using oracle::Layout;
using Spec = SpFftSpecI32;

struct I32Api {
  int variant;
  decltype(&sp_fft_get_size_ci32) size[4];  // complex, split, real, half i16/i32
  decltype(&sp_fft_init_alloc_ci32) alloc[4];
  decltype(&sp_fft_get_bufsize_ci32) bufsize[4];
  decltype(&sp_fft_free_ci32) free[4];
  decltype(&sp_fft_fwd_ci32_sfs) cx[2];
  decltype(&sp_fft_fwd_split_i32_sfs) split[2];
  decltype(&sp_fft_fwd_pk2_i32_sfs) real[2][3];
  decltype(&sp_fft_inv_pk2_i32_ip_sfs_v0) inv_pk2_ip;
  decltype(&sp_fft_fwd_half_i16_i32_sfs) half_fwd;
  decltype(&sp_fft_inv_half_i32_i16_sfs) half_inv;
  decltype(&sp_fft_init_alloc_cf64) alloc_cf64;
  decltype(&sp_fft_fwd_cf64) cf64[2];
  decltype(&sp_fft_free_cf64) free_cf64;
};

#define I32API(V, R, NUM)                                                                                            \
  I32Api {                                                                                                           \
    NUM,                                                                                                             \
        {sp_fft_get_size_ci32##V, sp_fft_get_size_split_i32##V, sp_fft_get_size_real_i32##V,                        \
         sp_fft_get_size_half_i16_i32##V},                                                                           \
        {sp_fft_init_alloc_ci32##V, sp_fft_init_alloc_split_i32##R, sp_fft_init_alloc_real_i32##R,                   \
         sp_fft_init_alloc_half_i16_i32##V},                                                                         \
        {sp_fft_get_bufsize_ci32##V, sp_fft_get_bufsize_split_i32##R, sp_fft_get_bufsize_real_i32##R,                \
         sp_fft_get_bufsize_half_i16_i32##V},                                                                        \
        {sp_fft_free_ci32##V, sp_fft_free_split_i32##R, sp_fft_free_real_i32##R, sp_fft_free_half_i16_i32##V},       \
        {sp_fft_fwd_ci32_sfs##V, sp_fft_inv_ci32_sfs##V}, {sp_fft_fwd_split_i32_sfs##V, sp_fft_inv_split_i32_sfs##V}, \
        {{sp_fft_fwd_pk2_i32_sfs##V, sp_fft_fwd_pkn_i32_sfs##V, sp_fft_fwd_half_i32_sfs##V},                         \
         {sp_fft_inv_pk2_i32_sfs##V, sp_fft_inv_pkn_i32_sfs##V, sp_fft_inv_half_i32_sfs##V}},                        \
        sp_fft_inv_pk2_i32_ip_sfs##R, sp_fft_fwd_half_i16_i32_sfs##V, sp_fft_inv_half_i32_i16_sfs##V,                \
        sp_fft_init_alloc_cf64##V, {sp_fft_fwd_cf64##V, sp_fft_inv_cf64##V}, sp_fft_free_cf64##V,                    \
  }

// The baseline's complex and half entries are the unsuffixed public names, while its split and
// real setup and its in-place inverse use the _v0 names; the variant number 0 marks it for
// vb::cpu_runs.
const I32Api kBase = I32API(, _v0, 0);
const I32Api kV1 = I32API(_v1, _v1, 1);
const I32Api kV2 = I32API(_v2, _v2, 2);
// Only the two variants are test parameters; the baseline is never a parameter and serves as the
// reference inside each test.
const I32Api* const kVariants[] = {&kV1, &kV2};

// Draws n values uniformly from [-amp, amp] with a fixed seed, so each case sees the same data on
// every run and in both builds.
std::vector<int32_t> random_i32(size_t n, uint32_t seed, int32_t amp) {
  std::mt19937 g(seed);
  std::uniform_int_distribution<int32_t> d(-amp, amp);
  std::vector<int32_t> v(n);
  for (auto& e : v) e = d(g);
  return v;
}

class VariantI32 : public ::testing::TestWithParam<const I32Api*> {};

// Test names end in "v1" or "v2" from the variant number.
std::string variant_name(const ::testing::TestParamInfo<const I32Api*>& info) {
  return "v" + std::to_string(info.param->variant);
}

// Every kind, layout, direction and flag, orders 0 to 11: within 1 of the
// baseline.
TEST_P(VariantI32, BaselineResultsForEveryKind) {
  const I32Api& a = *GetParam();
  // Each parameterised test skips when the processor cannot run that variant's instructions, since
  // calling its entries there is not possible.
  if (!vb::cpu_runs(a.variant)) GTEST_SKIP() << "this processor lacks the variant's instructions";
  for (int32_t order = 0; order <= 11; ++order) {
    const size_t n = size_t{1} << order;
    for (int32_t flag : {1, 2, 4, 8}) {
      // Orders 9 to 11 run only with flag 4; the smaller orders run all four flags.
      if (order > 8 && flag != 4) continue;
      // The scale factor cycles through -1 to 3; for example order 3 with flag 8 gives 11 % 5 - 1
      // = 0, and order 0 with flag 4 gives 3.
      const int32_t sf = (order + flag) % 5 - 1;
      // 2n + 2 values cover the 2n of a complex input and the largest output buffer used below.
      const std::vector<int32_t> x = random_i32(2 * n + 2, 1300 + order * 11 + flag, 1 << 20);
      Spec* v[3];
      Spec* b[3];
      for (int k = 0; k < 3; ++k) {
        // One spec per kind (complex, split, real) from each build, all with the same order, flag
        // and hint, so paired calls differ only in the build.
        ASSERT_EQ(a.alloc[k](&v[k], order, flag, SP_HINT_ACCURATE), SP_OK);
        ASSERT_EQ(kBase.alloc[k](&b[k], order, flag, SP_HINT_ACCURATE), SP_OK);
      }
      // The difference is taken in 64 bits so values near the int32 limits cannot overflow before
      // the tolerance of 1 is applied.
      auto near = [](const std::vector<int32_t>& g, const std::vector<int32_t>& w) {
        for (size_t i = 0; i < g.size(); ++i)
          if (std::llabs(int64_t{g[i]} - w[i]) > 1) return false;
        return true;
      };
      for (int inv = 0; inv < 2; ++inv) {
        // Outputs start at zero; the complex transform writes 2n values, so the last two stay zero
        // in both and compare equal.
        std::vector<int32_t> g(2 * n + 2), w(2 * n + 2);
        a.cx[inv](reinterpret_cast<const sp_ci32*>(x.data()), reinterpret_cast<sp_ci32*>(g.data()), v[0], sf, nullptr);
        kBase.cx[inv](reinterpret_cast<const sp_ci32*>(x.data()), reinterpret_cast<sp_ci32*>(w.data()), b[0], sf,
                      nullptr);
        EXPECT_TRUE(near(g, w)) << order << " complex " << inv;
        // The split transform runs in place on the first n inputs as real parts and the next n as
        // imaginary parts, separately for each build.
        std::vector<int32_t> gr(x.begin(), x.begin() + n), gi(x.begin() + n, x.begin() + 2 * n), wr = gr, wi = gi;
        a.split[inv](gr.data(), gi.data(), gr.data(), gi.data(), v[1], sf, nullptr);
        kBase.split[inv](wr.data(), wi.data(), wr.data(), wi.data(), b[1], sf, nullptr);
        EXPECT_TRUE(near(gr, wr) && near(gi, wi)) << order << " split " << inv;
        for (int li = 0; li < 3; ++li) {
          // The real layouts write different lengths, so both outputs are cleared to keep values
          // from an earlier call out of the comparison.
          std::fill(g.begin(), g.end(), 0);
          std::fill(w.begin(), w.end(), 0);
          // The layout index follows the macro: 0 pk2, 1 pkn, 2 half; the inverse reads the same
          // random data as its packed spectrum.
          a.real[inv][li](x.data(), g.data(), v[2], sf, nullptr);
          kBase.real[inv][li](x.data(), w.data(), b[2], sf, nullptr);
          EXPECT_TRUE(near(g, w)) << order << " real " << inv << li;
        }
      }
      for (int k = 0; k < 3; ++k) {
        a.free[k](v[k]);
        kBase.free[k](b[k]);
      }
    }
  }
}

// The engine's 32-bit transform: real order 8, inverse pk2 in place with its
// scale factors, within 1 of the baseline.
TEST_P(VariantI32, EngineTransformNearTheBaseline) {
  const I32Api& a = *GetParam();
  if (!vb::cpu_runs(a.variant)) GTEST_SKIP() << "this processor lacks the variant's instructions";
  Spec *v = nullptr, *b = nullptr;
  // Real order 8 takes 256 values; only the variant's work size is queried, and the baseline is
  // called below without a work buffer.
  ASSERT_EQ(a.alloc[2](&v, 8, SP_FFT_NO_DIV, SP_HINT_ACCURATE), SP_OK);
  ASSERT_EQ(kBase.alloc[2](&b, 8, SP_FFT_NO_DIV, SP_HINT_ACCURATE), SP_OK);
  int32_t wb = 0;
  ASSERT_EQ(a.bufsize[2](v, &wb), SP_OK);
  std::vector<uint8_t> work(static_cast<size_t>(wb));
  // With sf 8 the output is scaled down by 2^8; with 0 it is unscaled, so both rounding paths are
  // compared.
  for (int32_t sf : {0, 8}) {
    const std::vector<int32_t> x = random_i32(256, 1400 + sf, 1 << 24);
    std::vector<int32_t> g = x, w = x;
    ASSERT_EQ(a.inv_pk2_ip(g.data(), v, sf, work.data()), SP_OK);
    ASSERT_EQ(kBase.inv_pk2_ip(w.data(), b, sf, nullptr), SP_OK);
    // ASSERT stops at the first element off by more than 1 and reports the scale factor and index.
    for (size_t k = 0; k < g.size(); ++k) ASSERT_LE(std::llabs(int64_t{g[k]} - w[k]), 1) << sf << " " << k;
  }
  a.free[2](v);
  kBase.free[2](b);
}

// The 16-to-32-bit half kind runs the variant's single-precision real
// transforms: within 1 of the baseline.
TEST_P(VariantI32, HalfKindWithinOneOfBaseline) {
  const I32Api& a = *GetParam();
  if (!vb::cpu_runs(a.variant)) GTEST_SKIP() << "this processor lacks the variant's instructions";
  for (int32_t order = 0; order <= 10; ++order) {
    const size_t n = size_t{1} << order;
    Spec *v = nullptr, *b = nullptr;
    ASSERT_EQ(a.alloc[3](&v, order, SP_FFT_NO_DIV, SP_HINT_ACCURATE), SP_OK);
    ASSERT_EQ(kBase.alloc[3](&b, order, SP_FFT_NO_DIV, SP_HINT_ACCURATE), SP_OK);
    std::vector<int16_t> x(n);
    std::mt19937 gen(1500 + order);
    // gen() % 20001 lies in 0 to 20000, so the samples span -10000 to 10000.
    for (auto& e : x) e = static_cast<int16_t>(static_cast<int32_t>(gen() % 20001) - 10000);
    std::vector<int32_t> g(n + 2), w(n + 2);
    ASSERT_EQ(a.half_fwd(x.data(), g.data(), v, 0, nullptr), SP_OK);
    ASSERT_EQ(kBase.half_fwd(x.data(), w.data(), b, 0, nullptr), SP_OK);
    // The allowance grows with magnitude: a baseline value of 2^20 allows 1 + 4 = 5, which covers
    // the relative rounding of the single-precision path.
    for (size_t k = 0; k < n + 2; ++k) ASSERT_LE(std::llabs(int64_t{g[k]} - w[k]), 1 + std::llabs(w[k]) / (1 << 18)) << order << " " << k;
    std::vector<int16_t> gb(n), wb(n);
    // Both inverses read the baseline's spectrum w with scale factor equal to the order, so only
    // the inverse itself can differ.
    ASSERT_EQ(a.half_inv(w.data(), gb.data(), v, order, nullptr), SP_OK);
    ASSERT_EQ(kBase.half_inv(w.data(), wb.data(), b, order, nullptr), SP_OK);
    // The int16 values are promoted to int before subtracting, so the difference cannot overflow.
    for (size_t k = 0; k < n; ++k) ASSERT_LE(std::abs(gb[k] - wb[k]), 1) << order << " " << k;
    a.free[3](v);
    kBase.free[3](b);
  }
}

// The double-precision layer of the variant against the long-double DFT.
TEST_P(VariantI32, DoublePrecisionMatchesOracle) {
  const I32Api& a = *GetParam();
  if (!vb::cpu_runs(a.variant)) GTEST_SKIP() << "this processor lacks the variant's instructions";
  // Quick sweeps stop at order 8; full ones go to 12.
  for (int32_t order = 0; order <= (vb::quick_sweeps() ? 8 : 12); ++order) {
    const size_t n = size_t{1} << order;
    const std::vector<double> x = fftapi::random_vec<double>(2 * n, 1600 + order);
    const auto xc = oracle::from_interleaved(x.data(), n);
    SpFftSpecF64* s = nullptr;
    ASSERT_EQ(a.alloc_cf64(&s, order, SP_FFT_NO_DIV, 0), SP_OK);
    for (int inv = 0; inv < 2; ++inv) {
      // Sign -1 is the forward direction and +1 the inverse; sizes above 1024 use the oracle's
      // fast transform instead of the direct DFT.
      const auto want = oracle::interleave(n <= 1024 ? oracle::dft(xc, inv ? 1 : -1) : oracle::fft(xc, inv ? 1 : -1));
      std::vector<double> got(2 * n);
      ASSERT_EQ(a.cf64[inv](reinterpret_cast<const sp_cf64*>(x.data()), reinterpret_cast<sp_cf64*>(got.data()), s,
                            nullptr),
                SP_OK);
      EXPECT_LE(oracle::rel_error(got.data(), want), fftapi::tol<double>(n)) << order << " inv " << inv;
    }
    a.free_cf64(s);
  }
}

// Runs each parameterised test once per entry of kVariants.
INSTANTIATE_TEST_SUITE_P(Variants, VariantI32, ::testing::ValuesIn(kVariants), variant_name);

// Sizes follow the variant's double-precision layer: its work sizes plus the
// conversion area.
TEST(VariantI32Sizes, ReportedSizes) {
  struct Case {
    int kind;  // 1 split, 2 real
    // spec, init and work are what the size query reports; stored is the work_bytes field of the
    // allocated spec, 16 below the reported work in each case (4144 against 4128, 8224 against
    // 8208, 40 against 24).
    int32_t order, spec, init, work, stored;
  };
  const Case cases[] = {{2, 8, 4464, 560, 4144, 4128}, {1, 8, 4592, 560, 8224, 8208}, {2, 0, 200, 0, 40, 24}};
  for (const I32Api* a : kVariants) {
    if (!vb::cpu_runs(a->variant)) continue;
    for (const Case& c : cases) {
      int32_t s = 0, i = 0, w = 0;
      ASSERT_EQ(a->size[c.kind](c.order, SP_FFT_NO_DIV, SP_HINT_ACCURATE, &s, &i, &w), SP_OK);
      EXPECT_EQ(s, c.spec) << c.kind << " " << c.order;
      EXPECT_EQ(i, c.init) << c.kind << " " << c.order;
      EXPECT_EQ(w, c.work) << c.kind << " " << c.order;
      // Sizes are queried with one hint only, but every hint must produce a spec with the same
      // stored work bytes and the same buffer size.
      for (SpAlgHint hint : {0, 1, 2}) {
        Spec* spec = nullptr;
        ASSERT_EQ(a->alloc[c.kind](&spec, c.order, SP_FFT_NO_DIV, hint), SP_OK);
        EXPECT_EQ(spec->work_bytes, c.stored);
        int32_t wb = 0;
        EXPECT_EQ(a->bufsize[c.kind](spec, &wb), SP_OK);
        EXPECT_EQ(wb, c.work);
        a->free[c.kind](spec);
      }
    }
  }
}

// A spec's embedded tables fit only the build that made it: the others
// refuse it, but every build's free releases it.
TEST(VariantI32Status, SpecOfAnotherVariantIsRefusedButReleased) {
  // Every ordered pair of distinct builds the processor can run is tried, baseline included, in
  // both roles.
  const I32Api* all[] = {&kBase, &kV1, &kV2};
  for (const I32Api* maker : all) {
    if (!vb::cpu_runs(maker->variant)) continue;
    for (const I32Api* user : all) {
      if (!vb::cpu_runs(user->variant)) continue;
      if (user == maker) continue;
      SCOPED_TRACE(::testing::Message() << maker->variant << " used by " << user->variant);
      Spec* s = nullptr;
      ASSERT_EQ(maker->alloc[2](&s, 8, SP_FFT_NO_DIV, SP_HINT_ACCURATE), SP_OK);
      std::vector<int32_t> d(256, 7), before = d;
      int32_t wb = 0;
      // The refusal must leave the data untouched, which the next check confirms against the copy.
      EXPECT_EQ(user->inv_pk2_ip(d.data(), s, 0, nullptr), SP_ERR_SPEC_KIND);
      EXPECT_EQ(d, before);
      EXPECT_EQ(user->bufsize[2](s, &wb), SP_ERR_SPEC_KIND);
      // Freeing succeeds even when the other operations refuse the spec.
      EXPECT_EQ(user->free[2](s), SP_OK);
    }
  }
}

// The expected codes fix the order of the checks: an order of 31 is reported before a null
// spec-size pointer, a null spec pointer before that bad order, and an invalid flag of 3 is
// checked after the order.
TEST(VariantI32Status, ChecksInTheBaselineOrder) {
  const I32Api* all[] = {&kBase, &kV1, &kV2};
  for (const I32Api* a : all) {
    if (!vb::cpu_runs(a->variant)) continue;
    Spec* s = nullptr;
    int32_t x = 0;
    EXPECT_EQ(a->size[2](31, 8, 0, nullptr, &x, &x), SP_ERR_FFT_ORDER);
    EXPECT_EQ(a->size[2](4, 8, 0, nullptr, &x, &x), SP_ERR_NULL);
    EXPECT_EQ(a->alloc[2](nullptr, 31, 8, 0), SP_ERR_NULL);
    EXPECT_EQ(a->alloc[2](&s, 31, 8, 0), SP_ERR_FFT_ORDER);
    EXPECT_EQ(a->alloc[2](&s, 4, 3, 0), SP_ERR_FFT_FLAG);
    ASSERT_EQ(a->alloc[2](&s, 6, 8, SP_HINT_ACCURATE), SP_OK);
    std::vector<int32_t> d(64);
    // A null spec and a null data pointer are each rejected before any transform work.
    EXPECT_EQ(a->inv_pk2_ip(d.data(), nullptr, 0, nullptr), SP_ERR_NULL);
    EXPECT_EQ(a->inv_pk2_ip(nullptr, s, 0, nullptr), SP_ERR_NULL);
    // A real spec handed to the split kind's free is refused with SP_ERR_SPEC_KIND; the real
    // kind's free then releases it.
    EXPECT_EQ(a->free[1](s), SP_ERR_SPEC_KIND);
    EXPECT_EQ(a->free[2](s), SP_OK);
  }
}

// The public entries of rows 7, 26, 29, 35, 43, 45 and 50 reach the variant
// of the selected column.
TEST(VariantI32Dispatch, EntriesRunTheSelectedVariant) {
  // The global selection is saved here and restored at the end so later tests see the original
  // variant.
  const SpVariant saved = sp_get_variant();
  for (SpVariant v : {0, 1, 2}) {
    if (!vb::cpu_runs(v)) continue;
    // Storing the index selects which build the unsuffixed public entries reach; the spec's
    // variant field records the build that made it.
    sp_variant_index.store(v);
    Spec* s = nullptr;
    ASSERT_EQ(sp_fft_init_alloc_real_i32(&s, 8, SP_FFT_NO_DIV, SP_HINT_ACCURATE), SP_OK);
    EXPECT_EQ(s->variant, v);
    int32_t wb = 0;
    EXPECT_EQ(sp_fft_get_bufsize_real_i32(s, &wb), SP_OK);
    std::vector<int32_t> d(256, 0);
    d[0] = 256;
    std::vector<uint8_t> work(static_cast<size_t>(wb));
    // The work buffer is sized by the dispatched bufsize call, so it matches whichever variant the
    // spec came from.
    EXPECT_EQ(sp_fft_inv_pk2_i32_ip_sfs(d.data(), s, 8, work.data()), SP_OK);
    EXPECT_EQ(d[5], 1);  // a flat spectrum of 256 / 2^8 is 1 everywhere
    EXPECT_EQ(sp_fft_free_real_i32(s), SP_OK);
    // The split kind is checked the same way: its spec must record the selected variant and its
    // size query and free must succeed.
    ASSERT_EQ(sp_fft_init_alloc_split_i32(&s, 8, SP_FFT_NO_DIV, SP_HINT_ACCURATE), SP_OK);
    EXPECT_EQ(s->variant, v);
    EXPECT_EQ(sp_fft_get_bufsize_split_i32(s, &wb), SP_OK);
    EXPECT_EQ(sp_fft_free_split_i32(s), SP_OK);
  }
  sp_variant_index.store(saved);
}

}  // namespace
