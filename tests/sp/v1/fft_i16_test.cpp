// 16-bit transforms of both processor variants: the engine's real transforms
// within 1 LSB of the baseline; every kind and layout against the
// long-double DFT; the integer path (orders 1..3) and order 0 bit for bit
// with the baseline; sizes; statuses; dispatch; a spec refused by the other
// variants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/dft_oracle.h"
#include "common/fft_float_api.h"
#include "common/variant_bench.h"
#include "sp/core/sp_dispatch.h"
#include "sp/fft/fft_i16.h"
#include "sp/v1/fft_i16.h"

namespace {

using oracle::Layout;
using Spec = SpFftSpecI16;

struct I16Api {
  int variant;
  // For the baseline row V is empty, so the size, complex spec and transform pointers take the
  // unsuffixed public names, while the split and real alloc, bufsize and free pointers and the
  // in-place pk2 pointers take the _v0 names through R.
  decltype(&sp_fft_get_size_ci16) size[3];  // complex, split, real
  decltype(&sp_fft_init_alloc_ci16) alloc[3];
  decltype(&sp_fft_get_bufsize_ci16) bufsize[3];
  decltype(&sp_fft_free_ci16) free[3];
  // Index 0 is forward and 1 is inverse, here and in split and pk2_ip; real is indexed by
  // direction, then by layout in the order pk2, pkn, half.
  decltype(&sp_fft_fwd_ci16_sfs) cx[2];
  decltype(&sp_fft_fwd_split_i16_sfs) split[2];
  decltype(&sp_fft_fwd_pk2_i16_sfs) real[2][3];
  decltype(&sp_fft_fwd_pk2_i16_ip_sfs_v0) pk2_ip[2];
};

// Pastes V onto the size, complex-spec and transform names and R onto the split and real spec
// functions and the in-place pk2 entries, filling the I16Api fields in declaration order.
#define I16API(V, R, NUM)                                                                                         \
  I16Api {                                                                                                        \
    NUM, {sp_fft_get_size_ci16##V, sp_fft_get_size_split_i16##V, sp_fft_get_size_real_i16##V},                   \
        {sp_fft_init_alloc_ci16##V, sp_fft_init_alloc_split_i16##R, sp_fft_init_alloc_real_i16##R},               \
        {sp_fft_get_bufsize_ci16##V, sp_fft_get_bufsize_split_i16##R, sp_fft_get_bufsize_real_i16##R},            \
        {sp_fft_free_ci16##V, sp_fft_free_split_i16##R, sp_fft_free_real_i16##R},                                 \
        {sp_fft_fwd_ci16_sfs##V, sp_fft_inv_ci16_sfs##V}, {sp_fft_fwd_split_i16_sfs##V, sp_fft_inv_split_i16_sfs##V}, \
        {{sp_fft_fwd_pk2_i16_sfs##V, sp_fft_fwd_pkn_i16_sfs##V, sp_fft_fwd_half_i16_sfs##V},                      \
         {sp_fft_inv_pk2_i16_sfs##V, sp_fft_inv_pkn_i16_sfs##V, sp_fft_inv_half_i16_sfs##V}},                     \
        {sp_fft_fwd_pk2_i16_ip_sfs##R, sp_fft_inv_pk2_i16_ip_sfs##R},                                             \
  }

const I16Api kBase = I16API(, _v0, 0);
const I16Api kV1 = I16API(_v1, _v1, 1);
const I16Api kV2 = I16API(_v2, _v2, 2);
// Only the two processor variants are parameters; kBase is the reference every comparison runs
// against.
const I16Api* const kVariants[] = {&kV1, &kV2};

// The tests turn a layout into an index with static_cast<int> and use it as real[...][li], so this
// order must match the layout order in the real rows of the macro.
constexpr Layout kLayouts[] = {Layout::Pk2, Layout::Pkn, Layout::Half};

// Uniform integers in [-amp, amp] from a seeded mt19937, so each seed gives the same vector on
// every run; amp 32767 never yields -32768.
std::vector<int16_t> random_i16(size_t n, uint32_t seed, int amp) {
  std::mt19937 g(seed);
  std::uniform_int_distribution<int> d(-amp, amp);
  std::vector<int16_t> v(n);
  for (auto& e : v) e = static_cast<int16_t>(d(g));
  return v;
}

class VariantI16 : public ::testing::TestWithParam<const I16Api*> {};

// Gives parameterised test names such as "v1" and "v2".
std::string variant_name(const ::testing::TestParamInfo<const I16Api*>& info) {
  return "v" + std::to_string(info.param->variant);
}

// The engine's transforms: real specs of orders 6 and 8, no scaling, the
// accurate hint, in place pk2 with its scale factors; every output within 1 of
// the baseline's.
TEST_P(VariantI16, EngineTransformsWithinOneOfBaseline) {
  const I16Api& a = *GetParam();
  if (!vb::cpu_runs(a.variant)) GTEST_SKIP() << "this processor lacks the variant's instructions";
  for (int32_t order : {6, 8}) {
    const size_t n = size_t{1} << order;
    Spec *vs = nullptr, *bs = nullptr;
    // Index 2 is the real kind, the only one with in-place pk2 entries.
    ASSERT_EQ(a.alloc[2](&vs, order, SP_FFT_NO_DIV, SP_HINT_ACCURATE), SP_OK);
    ASSERT_EQ(kBase.alloc[2](&bs, order, SP_FFT_NO_DIV, SP_HINT_ACCURATE), SP_OK);
    int32_t vw = 0, bw = 0;
    ASSERT_EQ(a.bufsize[2](vs, &vw), SP_OK);
    ASSERT_EQ(kBase.bufsize[2](bs, &bw), SP_OK);
    // Each side gets a buffer of its own reported size, because the variants and the baseline
    // report different work sizes (2088 and 1048 bytes at order 8 in the dispatch test).
    std::vector<uint8_t> vwork(static_cast<size_t>(vw)), bwork(static_cast<size_t>(bw));
    for (int trial = 0; trial < 20; ++trial) {
      for (int inv = 0; inv < 2; ++inv) {
        // The inverse of order 6 scales by 2^-6 and every other case by 2^-8; a shift equal to the
        // order brings a sum of n full-scale values back into range, e.g. 256 x 32767 / 2^8 =
        // 32767.
        const int32_t sf = inv && order == 6 ? 6 : 8;
        // The seed differs per trial, order and direction; odd trials use the full 16-bit range,
        // even trials stay within ±3000.
        const std::vector<int16_t> x = random_i16(n, 900 + 10 * trial + order + inv, trial % 2 ? 32767 : 3000);
        std::vector<int16_t> got = x, want = x;
        // got and want both start as x and are transformed in place.
        ASSERT_EQ(a.pk2_ip[inv](got.data(), vs, sf, vwork.data()), SP_OK);
        ASSERT_EQ(kBase.pk2_ip[inv](want.data(), bs, sf, bwork.data()), SP_OK);
        // ASSERT stops at the first bin off by more than 1, so one failing trial does not flood
        // the log.
        for (size_t k = 0; k < n; ++k)
          ASSERT_LE(std::abs(got[k] - want[k]), 1) << "order " << order << " inv " << inv << " at " << k;
      }
    }
    EXPECT_EQ(a.free[2](vs), SP_OK);
    EXPECT_EQ(kBase.free[2](bs), SP_OK);
  }
}

// Rounded float results within 1 of the exact transform scaled by 2^-sf
// (plus the float transform's own error), for every kind and layout.
TEST_P(VariantI16, MatchesOracle) {
  const I16Api& a = *GetParam();
  if (!vb::cpu_runs(a.variant)) GTEST_SKIP() << "this processor lacks the variant's instructions";
  // Orders up to 8 under quick sweeps, otherwise up to 11.
  for (int32_t order = 0; order <= (vb::quick_sweeps() ? 8 : 11); ++order) {
    SCOPED_TRACE(order);
    const size_t n = size_t{1} << order;
    // sf grows with the order, e.g. order 11 gives sf 5 and scale 2^-5.
    const int32_t sf = order / 2;
    const long double scale = std::ldexp(1.0L, -sf);
    const std::vector<int16_t> x = random_i16(2 * n + 2, 1000 + order, 2000);
    for (int32_t hint : {SP_HINT_FAST, SP_HINT_ACCURATE}) {
      auto close = [&](const int16_t* got, const std::vector<long double>& want) {
        long double big = 0;
        for (long double w : want) big = std::fmax(big, std::fabs(w));
        // One LSB for rounding plus the float transform's tolerance, taken relative to the largest
        // expected magnitude.
        const long double lim = 1.0L + big * fftapi::tol<float>(n) * 2;
        for (size_t k = 0; k < want.size(); ++k) {
          // The expected value is clamped to the int16 range, so a saturated output counts as
          // right.
          const long double w = std::fmax(-32768.0L, std::fmin(32767.0L, want[k]));
          if (std::fabs(got[k] - w) > lim) return false;
        }
        return true;
      };
      Spec *cs = nullptr, *ss = nullptr, *rs = nullptr;
      ASSERT_EQ(a.alloc[0](&cs, order, SP_FFT_NO_DIV, hint), SP_OK);
      ASSERT_EQ(a.alloc[1](&ss, order, SP_FFT_NO_DIV, hint), SP_OK);
      ASSERT_EQ(a.alloc[2](&rs, order, SP_FFT_NO_DIV, hint), SP_OK);
      for (int inv = 0; inv < 2; ++inv) {
        std::vector<oracle::Cx> xc(n);
        for (size_t k = 0; k < n; ++k) xc[k] = {static_cast<long double>(x[2 * k]), static_cast<long double>(x[2 * k + 1])};
        // Sign -1 is the forward DFT and +1 the inverse; with no division the expected result is
        // the plain DFT times 2^-sf.
        const auto want = oracle::scaled(oracle::interleave(oracle::dft(xc, inv ? 1 : -1)), scale);
        std::vector<int16_t> got(2 * n);
        ASSERT_EQ(a.cx[inv](reinterpret_cast<const sp_ci16*>(x.data()), reinterpret_cast<sp_ci16*>(got.data()), cs, sf,
                            nullptr),
                  SP_OK);
        EXPECT_TRUE(close(got.data(), want)) << "complex inv " << inv << " hint " << hint;
        std::vector<int16_t> re(n), im(n);
        for (size_t k = 0; k < n; ++k) re[k] = x[2 * k], im[k] = x[2 * k + 1];
        // The split transform runs in place on re and im, which are then interleaved so the same
        // check applies.
        ASSERT_EQ(a.split[inv](re.data(), im.data(), re.data(), im.data(), ss, sf, nullptr), SP_OK);
        for (size_t k = 0; k < n; ++k) got[2 * k] = re[k], got[2 * k + 1] = im[k];
        EXPECT_TRUE(close(got.data(), want)) << "split inv " << inv << " hint " << hint;
      }
      // The forward spectrum of the first n entries of x, read as real samples.
      const auto rspec = oracle::dft(oracle::from_real(x.data(), n), -1);
      for (Layout lay : kLayouts) {
        const int li = static_cast<int>(lay);
        const size_t len = oracle::layout_len(lay, n);
        std::vector<int16_t> got(len + 2);
        ASSERT_EQ(a.real[0][li](x.data(), got.data(), rs, sf, nullptr), SP_OK);
        EXPECT_TRUE(close(got.data(), oracle::scaled(oracle::pack_real(rspec, lay), scale))) << "real fwd " << li;
        // Inverse of a small Hermitian spectrum: back to N x / 2^sf.
        std::vector<long double> packed = oracle::pack_real(oracle::dft(oracle::from_real(x.data(), n), -1), lay);
        std::vector<int16_t> spec_in(len);
        // The spectrum is divided by 4n and rounded so that the inverse input is small; e.g. for n
        // = 8 every packed bin is divided by 32.
        for (size_t k = 0; k < len; ++k) spec_in[k] = static_cast<int16_t>(std::lround(packed[k] / (4 * n)));
        // The expected inverse is built from the rounded int16 bins that are actually passed, not
        // from the exact spectrum, so rounding the input adds no error.
        const auto spec_exact = oracle::unpack_real(spec_in.data(), n, lay);
        const auto back_want = oracle::scaled(oracle::reals(oracle::dft(spec_exact, 1)), scale);
        std::vector<int16_t> back(n);
        ASSERT_EQ(a.real[1][li](spec_in.data(), back.data(), rs, sf, nullptr), SP_OK);
        EXPECT_TRUE(close(back.data(), back_want)) << "real inv " << li;
      }
      a.free[0](cs);
      a.free[1](ss);
      a.free[2](rs);
    }
  }
}

// Order 0 (any hint) and the integer path (hint 0 or 1, orders 1..3) give the
// baseline's bits for every kind, layout, flag and scale factor.
TEST_P(VariantI16, IntegerPathIsTheBaselineBits) {
  const I16Api& a = *GetParam();
  if (!vb::cpu_runs(a.variant)) GTEST_SKIP() << "this processor lacks the variant's instructions";
  // Orders 0 to 3, every flag, and scale factors that include a negative one.
  for (int32_t order = 0; order <= 3; ++order) {
    const size_t n = size_t{1} << order;
    for (int32_t flag : {1, 2, 4, 8}) {
      for (int32_t sf : {-2, 0, 1, 3}) {
        const std::vector<int16_t> x = random_i16(2 * n + 2, 1100 + order * 7 + flag + sf, 32767);
        Spec* v[3];
        Spec* b[3];
        for (int k = 0; k < 3; ++k) {
          // The fast hint selects the integer path that these orders compare bit for bit.
          ASSERT_EQ(a.alloc[k](&v[k], order, flag, SP_HINT_FAST), SP_OK);
          ASSERT_EQ(kBase.alloc[k](&b[k], order, flag, SP_HINT_FAST), SP_OK);
        }
        for (int inv = 0; inv < 2; ++inv) {
          std::vector<int16_t> g(2 * n + 2), w(2 * n + 2);
          a.cx[inv](reinterpret_cast<const sp_ci16*>(x.data()), reinterpret_cast<sp_ci16*>(g.data()), v[0], sf, nullptr);
          kBase.cx[inv](reinterpret_cast<const sp_ci16*>(x.data()), reinterpret_cast<sp_ci16*>(w.data()), b[0], sf,
                        nullptr);
          EXPECT_EQ(g, w) << order << " complex";
          // The split inputs are the first n values of x as real parts and the next n as imaginary
          // parts.
          std::vector<int16_t> gr(x.begin(), x.begin() + n), gi(x.begin() + n, x.begin() + 2 * n), wr = gr, wi = gi;
          a.split[inv](gr.data(), gi.data(), gr.data(), gi.data(), v[1], sf, nullptr);
          kBase.split[inv](wr.data(), wi.data(), wr.data(), wi.data(), b[1], sf, nullptr);
          EXPECT_TRUE(gr == wr && gi == wi) << order << " split";
          for (int li = 0; li < 3; ++li) {
            // Both outputs are zeroed so that entries a layout leaves unwritten compare equal,
            // since g and w are compared whole.
            std::fill(g.begin(), g.end(), 0);
            std::fill(w.begin(), w.end(), 0);
            a.real[inv][li](x.data(), g.data(), v[2], sf, nullptr);
            kBase.real[inv][li](x.data(), w.data(), b[2], sf, nullptr);
            EXPECT_EQ(g, w) << order << " real " << inv << li;
            // In place: the inverse pkn form moves its bins up before it
            // writes slots 0 and 1.
            std::vector<int16_t> ip(x.begin(), x.begin() + static_cast<long>(2 * n + 2));
            a.real[inv][li](ip.data(), ip.data(), v[2], sf, nullptr);
            // The forward half layout writes n+2 values (2 at order 0, 6 at order 2); every other
            // case writes n, and only those are compared with the baseline's out-of-place result.
            const long len = static_cast<long>(!inv && li == 2 ? (n == 1 ? 2 : n + 2) : n);
            EXPECT_TRUE(std::equal(w.begin(), w.begin() + len, ip.begin()))
                << order << " real in place " << inv << li;
          }
        }
        // Each iteration allocates six specs, so all are freed before the next flag and scale.
        for (int k = 0; k < 3; ++k) {
          a.free[k](v[k]);
          kBase.free[k](b[k]);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, VariantI16, ::testing::ValuesIn(kVariants), variant_name);

// The expected spec, init and work bytes for each kind, order and hint.
TEST(VariantI16Sizes, ReportedSizes) {
  struct Case {
    int kind;  // 0 complex, 1 split, 2 real
    int32_t order, hint, spec, init, work;
  };
  // The rows for hint -1 and the accurate hint at order 1 hold the same sizes, while the fast hint
  // at order 1 reports different spec and init sizes.
  const Case cases[] = {
      {2, 6, SP_HINT_ACCURATE, 816, 112, 552}, {2, 8, SP_HINT_ACCURATE, 2448, 304, 2088},
      {1, 6, SP_HINT_ACCURATE, 848, 112, 1056}, {1, 8, SP_HINT_ACCURATE, 2576, 304, 4128},
      {2, 3, SP_HINT_FAST, 208, 32, 56},        {2, 4, SP_HINT_FAST, 400, 64, 168},
      {2, 1, SP_HINT_ACCURATE, 240, 16, 32},    {2, 1, SP_HINT_FAST, 144, 32, 32},
      {2, 1, -1, 240, 16, 32},                  {0, 0, SP_HINT_FAST, 88, 0, 0},
  };
  for (const I16Api* a : kVariants) {
    if (!vb::cpu_runs(a->variant)) continue;
    for (const Case& c : cases) {
      int32_t s = 0, i = 0, w = 0;
      ASSERT_EQ(a->size[c.kind](c.order, SP_FFT_NO_DIV, c.hint, &s, &i, &w), SP_OK);
      EXPECT_EQ(s, c.spec) << c.kind << " " << c.order;
      EXPECT_EQ(i, c.init) << c.kind << " " << c.order;
      EXPECT_EQ(w, c.work) << c.kind << " " << c.order;
    }
    // The stored work bytes of the engine's specs, through the work query.
    Spec* sp = nullptr;
    int32_t wb = 0;
    // The work query of an allocated real spec of order 8 must give the same 2088 bytes as the
    // size query in the table.
    ASSERT_EQ(a->alloc[2](&sp, 8, SP_FFT_NO_DIV, SP_HINT_ACCURATE), SP_OK);
    EXPECT_EQ(a->bufsize[2](sp, &wb), SP_OK);
    EXPECT_EQ(wb, 2088);
    a->free[2](sp);
    // Orders whose sizes do not fit 32 bits: the baseline's status.
    int32_t s = 0, i = 0, w = 0;
    // Order 30 must give the baseline's status, whatever that status is.
    EXPECT_EQ(a->size[0](30, 8, SP_HINT_ACCURATE, &s, &i, &w),
              kBase.size[0](30, 8, SP_HINT_ACCURATE, &s, &i, &w));
  }
}

TEST(VariantI16Status, ChecksInTheBaselineOrder) {
  const I16Api* all[] = {&kBase, &kV1, &kV2};
  for (const I16Api* a : all) {
    if (!vb::cpu_runs(a->variant)) continue;
    Spec* s = nullptr;
    int32_t x = 0;
    // Order 31 with a null spec-size pointer gives the order error, so the order is checked before
    // that pointer.
    EXPECT_EQ(a->size[2](31, 8, 0, nullptr, &x, &x), SP_ERR_FFT_ORDER);
    EXPECT_EQ(a->size[2](4, 8, 0, nullptr, &x, &x), SP_ERR_NULL);
    // For alloc the null output pointer is reported before the bad order.
    EXPECT_EQ(a->alloc[2](nullptr, 31, 8, 0), SP_ERR_NULL);
    EXPECT_EQ(a->alloc[2](&s, 31, 8, 0), SP_ERR_FFT_ORDER);
    // Flag 3 is refused.
    EXPECT_EQ(a->alloc[2](&s, 4, 3, 0), SP_ERR_FFT_FLAG);
    ASSERT_EQ(a->alloc[2](&s, 6, 8, SP_HINT_ACCURATE), SP_OK);
    std::vector<int16_t> d(64);
    EXPECT_EQ(a->pk2_ip[0](d.data(), nullptr, 0, nullptr), SP_ERR_NULL);
    EXPECT_EQ(a->pk2_ip[0](nullptr, s, 0, nullptr), SP_ERR_NULL);
    // A real spec given to a complex transform is refused by kind.
    EXPECT_EQ(a->cx[0](reinterpret_cast<sp_ci16*>(d.data()), reinterpret_cast<sp_ci16*>(d.data()), s, 0, nullptr),
              SP_ERR_SPEC_KIND);
    EXPECT_EQ(a->bufsize[2](s, nullptr), SP_ERR_NULL);
    // Free through the wrong kind is refused and leaves the spec alive for the real free after it.
    EXPECT_EQ(a->free[1](s), SP_ERR_SPEC_KIND);
    EXPECT_EQ(a->free[2](s), SP_OK);
  }
}

// A spec's embedded tables fit only the build that made it: the others
// refuse it, but every build's free releases it.
TEST(VariantI16Status, SpecOfAnotherVariantIsRefusedButReleased) {
  const I16Api* all[] = {&kBase, &kV1, &kV2};
  // Every ordered pair of distinct builds that this processor can run.
  for (const I16Api* maker : all) {
    if (!vb::cpu_runs(maker->variant)) continue;
    for (const I16Api* user : all) {
      if (!vb::cpu_runs(user->variant)) continue;
      if (user == maker) continue;
      SCOPED_TRACE(::testing::Message() << maker->variant << " used by " << user->variant);
      Spec* s = nullptr;
      ASSERT_EQ(maker->alloc[2](&s, 6, SP_FFT_NO_DIV, SP_HINT_ACCURATE), SP_OK);
      // d is filled with 7 so that the test can show a refused call left the data unchanged.
      std::vector<int16_t> d(64, 7), before = d;
      int32_t wb = 0;
      EXPECT_EQ(user->pk2_ip[0](d.data(), s, 0, nullptr), SP_ERR_SPEC_KIND);
      EXPECT_EQ(d, before);
      EXPECT_EQ(user->bufsize[2](s, &wb), SP_ERR_SPEC_KIND);
      // Even the build that refuses to use the spec releases it.
      EXPECT_EQ(user->free[2](s), SP_OK);
    }
  }
}

// The public entries reach the variant of the selected column.
TEST(VariantI16Dispatch, EntriesRunTheSelectedVariant) {
  // The global selection is saved and restored at the end so later tests see the original variant.
  const SpVariant saved = sp_get_variant();
  for (SpVariant v : {0, 1, 2}) {
    if (!vb::cpu_runs(v)) continue;
    // Storing the index chooses which build the public entries reach; the spec records that build
    // in its variant field.
    sp_variant_index.store(v);
    Spec* s = nullptr;
    ASSERT_EQ(sp_fft_init_alloc_real_i16(&s, 8, SP_FFT_NO_DIV, SP_HINT_ACCURATE), SP_OK);
    EXPECT_EQ(s->variant, v);
    int32_t wb = 0;
    EXPECT_EQ(sp_fft_get_bufsize_real_i16(s, &wb), SP_OK);
    // The baseline reports 1048 work bytes and both variants 2088.
    EXPECT_EQ(wb, v == 0 ? 1048 : 2088);
    std::vector<int16_t> d(256, 100);
    std::vector<uint8_t> work(static_cast<size_t>(wb));
    EXPECT_EQ(sp_fft_fwd_pk2_i16_ip_sfs(d.data(), s, 8, work.data()), SP_OK);
    EXPECT_EQ(d[0], 100);  // 256 x 100 / 2^8
    // Only the status is checked after the inverse.
    EXPECT_EQ(sp_fft_inv_pk2_i16_ip_sfs(d.data(), s, 0, work.data()), SP_OK);
    EXPECT_EQ(sp_fft_free_real_i16(s), SP_OK);
    ASSERT_EQ(sp_fft_init_alloc_split_i16(&s, 6, SP_FFT_NO_DIV, SP_HINT_ACCURATE), SP_OK);
    EXPECT_EQ(sp_fft_get_bufsize_split_i16(s, &wb), SP_OK);
    // For the order 6 split spec the baseline reports 528 bytes and the variants 1056.
    EXPECT_EQ(wb, v == 0 ? 528 : 1056);
    EXPECT_EQ(sp_fft_free_split_i16(s), SP_OK);
  }
  sp_variant_index.store(saved);
}

}  // namespace
