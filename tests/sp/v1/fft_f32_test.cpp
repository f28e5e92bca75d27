// Single-precision transforms of both processor variants: every kind, layout,
// direction and flag against the long-double DFT (direct, fused, radix-4 and
// large orders); the small orders bit for bit with the baseline; in place,
// unaligned and work-buffer cases bit for bit with the plain call; variant 1
// and 2 bit for bit where their stage plans agree; sizes; statuses; a spec
// refused by every variant but its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/fft_float_api.h"
#include "common/fft_variant_api.h"
#include "common/variant_bench.h"
#include "sp/v1/fft_f32.h"
#include "sp/v1/fft_f32_kernels.h"

namespace {

using fftapi::Guarded;
using fftapi::random_vec;
using fftapi::same_bits;
using Spec = SpFftSpecF32;
using C = sp_cf32;

using fftvar::kCx;
using fftvar::kReal;
using fftvar::kSplit;
using VApi = fftvar::ApiF32;

const VApi kBase = FFTVAR_API(cf32, f32, , 0, 0);
const VApi kV1 = FFTVAR_API(cf32, f32, _v1, 1, 15);
const VApi kV2 = FFTVAR_API(cf32, f32, _v2, 2, 16);
const VApi* const kVariants[] = {&kV1, &kV2};

class VariantFft : public ::testing::TestWithParam<const VApi*> {};

std::string variant_name(const ::testing::TestParamInfo<const VApi*>& info) {
  return "v" + std::to_string(info.param->variant);
}

// ---- Against the oracle ----

// Complex and split, every flag and direction, out of place and in place
// (same bits), up to one order past the variant's large-order threshold.
TEST_P(VariantFft, ComplexAndSplitMatchOracle) {
  const VApi& a = *GetParam();
  if (!vb::cpu_runs(a.variant)) GTEST_SKIP() << "this processor lacks the variant's instructions";
  for (int32_t order = 0; order <= a.fused_max + 2; ++order) {
    if (order > 12 && order < a.fused_max) continue;  // the same kernels as the orders around
    if (order > 9 && vb::quick_sweeps()) continue;  // the long-double oracle takes minutes under emulation
    SCOPED_TRACE(order);
    fftvar::complex_and_split_match_oracle(a, order, order > 12, 300 + order, false);
  }
}

// Real transforms in the three layouts, both directions, out of place and in
// place (same bits); the inverse of the forward result returns N x.
TEST_P(VariantFft, RealMatchesOracle) {
  const VApi& a = *GetParam();
  if (!vb::cpu_runs(a.variant)) GTEST_SKIP() << "this processor lacks the variant's instructions";
  for (int32_t order = 0; order <= a.fused_max + 3; ++order) {
    if (order > 12 && order <= a.fused_max) continue;
    if (order > 9 && vb::quick_sweeps()) continue;
    SCOPED_TRACE(order);
    fftvar::real_matches_oracle(a, order, order > 12, 400 + order);
  }
}

// ---- Bits ----

// Orders 0..3 run the baseline's arithmetic: the same bits for every kind.
TEST_P(VariantFft, SmallOrdersAreTheBaselineBits) {
  const VApi& a = *GetParam();
  if (!vb::cpu_runs(a.variant)) GTEST_SKIP() << "this processor lacks the variant's instructions";
  for (int32_t order = 0; order <= 3; ++order) {
    const size_t n = size_t{1} << order;
    for (int32_t flag : {8, 4}) {
      const std::vector<float> x = random_vec<float>(2 * n + 2, 500 + order);
      Spec *vb = nullptr, *bb = nullptr, *vr = nullptr, *br = nullptr;
      ASSERT_EQ(a.alloc[kCx](&vb, order, flag, 0), SP_OK);
      ASSERT_EQ(kBase.alloc[kCx](&bb, order, flag, 0), SP_OK);
      ASSERT_EQ(a.alloc[kReal](&vr, order, flag, 0), SP_OK);
      ASSERT_EQ(kBase.alloc[kReal](&br, order, flag, 0), SP_OK);
      for (int inv = 0; inv < 2; ++inv) {
        std::vector<float> got(2 * n + 2), want(2 * n + 2);
        a.cx[inv](reinterpret_cast<const C*>(x.data()), reinterpret_cast<C*>(got.data()), vb, nullptr);
        kBase.cx[inv](reinterpret_cast<const C*>(x.data()), reinterpret_cast<C*>(want.data()), bb, nullptr);
        EXPECT_TRUE(same_bits(got.data(), want.data(), 2 * n)) << order << " complex " << inv;
        for (int li = 0; li < 3; ++li) {
          a.real[inv][li](x.data(), got.data(), vr, nullptr);
          kBase.real[inv][li](x.data(), want.data(), br, nullptr);
          EXPECT_TRUE(same_bits(got.data(), want.data(), n)) << order << " real " << inv << li;
        }
      }
      a.free[kCx](vb);
      kBase.free[kCx](bb);
      a.free[kReal](vr);
      kBase.free[kReal](br);
    }
  }
}

// A given work buffer (unaligned), unaligned data and a spec in a caller's
// buffer give the bits of the plain call.
TEST_P(VariantFft, BuffersAndAlignmentKeepTheBits) {
  const VApi& a = *GetParam();
  if (!vb::cpu_runs(a.variant)) GTEST_SKIP() << "this processor lacks the variant's instructions";
  for (int32_t order : {4, 5, 7, 10, a.fused_max + 1, a.fused_max + 2}) {
    if (order > 12 && vb::quick_sweeps()) continue;
    SCOPED_TRACE(order);
    const size_t n = size_t{1} << order;
    const std::vector<float> x = random_vec<float>(2 * n, 600 + order);
    Spec* s = nullptr;
    ASSERT_EQ(a.alloc[kCx](&s, order, 8, 0), SP_OK);
    std::vector<float> plain(2 * n);
    ASSERT_EQ(a.cx[0](reinterpret_cast<const C*>(x.data()), reinterpret_cast<C*>(plain.data()), s, nullptr), SP_OK);
    int32_t wb = 0;
    ASSERT_EQ(a.bufsize[kCx](s, &wb), SP_OK);
    ASSERT_GT(wb, 0);
    Guarded<uint8_t> work(static_cast<size_t>(wb), 4);
    for (size_t off : {0u, 4u, 8u}) {
      Guarded<float> src(2 * n, off), dst(2 * n, off);
      std::copy(x.begin(), x.end(), src.data());
      ASSERT_EQ(a.cx[0](reinterpret_cast<const C*>(src.data()), reinterpret_cast<C*>(dst.data()), s, work.data()),
                SP_OK);
      EXPECT_TRUE(same_bits(dst.data(), plain.data(), 2 * n)) << off;
      EXPECT_TRUE(dst.intact() && work.intact());
    }
    // Eight points (real order 4, both variants) and sixteen (complex order
    // 4, variant 1) never touch the work area, even in place.
    if (order == 4) {
      Spec* rs = nullptr;
      ASSERT_EQ(a.alloc[kReal](&rs, 4, 8, 0), SP_OK);
      const std::vector<uint8_t> pat(static_cast<size_t>(wb) + 64, 0x5A);
      std::vector<uint8_t> wk = pat;
      std::vector<float> ip(x.begin(), x.end());
      ASSERT_EQ(a.real[0][0](ip.data(), ip.data(), rs, wk.data()), SP_OK);
      ASSERT_EQ(a.real[1][0](ip.data(), ip.data(), rs, wk.data()), SP_OK);
      EXPECT_EQ(wk, pat) << "eight points";
      if (a.variant == 1) {
        ASSERT_EQ(a.cx[0](reinterpret_cast<C*>(ip.data()), reinterpret_cast<C*>(ip.data()), s, wk.data()), SP_OK);
        EXPECT_EQ(wk, pat) << "sixteen points";
      }
      a.free[kReal](rs);
    }
    // The same spec built in a caller's buffer.
    int32_t sb = 0, ib = 0, wq = 0;
    ASSERT_EQ(a.size[kCx](order, 8, 0, &sb, &ib, &wq), SP_OK);
    EXPECT_EQ(wq, wb);
    std::vector<uint8_t> sbuf(static_cast<size_t>(sb)), ibuf(static_cast<size_t>(ib));
    Spec* cs = nullptr;
    ASSERT_EQ(a.init[kCx](&cs, order, 8, 0, sbuf.data() + 3, ibuf.data() + 5), SP_OK);
    std::vector<float> again(2 * n);
    ASSERT_EQ(a.cx[0](reinterpret_cast<const C*>(x.data()), reinterpret_cast<C*>(again.data()), cs, nullptr), SP_OK);
    EXPECT_TRUE(same_bits(again.data(), plain.data(), 2 * n));
    EXPECT_EQ(a.free[kCx](cs), SP_OK);
    EXPECT_EQ(a.free[kCx](cs), SP_ERR_SPEC_KIND);
    a.free[kCx](s);
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, VariantFft, ::testing::ValuesIn(kVariants), variant_name);

// The two variants share every stage plan but at orders 7, 8, 10 and 13, and
// variant 1's permutation plus radix-4 kernel at order 16 is variant 2's fused
// kernel: the same bits there.
TEST(VariantFftPlans, VariantsAgreeWherePlansAgree) {
  if (!vb::cpu_runs(1) || !vb::cpu_runs(2)) GTEST_SKIP() << "this processor lacks a variant's instructions";
  for (int32_t order : {3, 4, 5, 6, 9, 11, 12, 14, 15, 16}) {
    if (order > 12 && vb::quick_sweeps()) continue;
    const size_t n = size_t{1} << order;
    const std::vector<float> x = random_vec<float>(2 * n, 700 + order);
    for (int inv = 0; inv < 2; ++inv) {
      std::vector<float> r[2];
      for (int v = 0; v < 2; ++v) {
        Spec* s = nullptr;
        ASSERT_EQ(kVariants[v]->alloc[kCx](&s, order, 8, 0), SP_OK);
        r[v].resize(2 * n);
        kVariants[v]->cx[inv](reinterpret_cast<const C*>(x.data()), reinterpret_cast<C*>(r[v].data()), s, nullptr);
        kVariants[v]->free[kCx](s);
      }
      EXPECT_TRUE(same_bits(r[0].data(), r[1].data(), 2 * n)) << order << " inv " << inv;
    }
  }
}

// ---- Sizes and statuses ----

TEST(VariantFftSizes, ReportedSizes) {
  struct Case {
    bool real;
    int32_t order, spec, init, work;
  };
  const Case cases[] = {{true, 6, 720, 96, 272},  {true, 8, 2352, 288, 1040}, {false, 4, 320, 48, 144},
                        {true, 4, 304, 48, 80},   {false, 2, 144, 0, 0},      {true, 3, 144, 0, 0}};
  for (const VApi* a : kVariants) {
    if (!vb::cpu_runs(a->variant)) continue;
    for (const Case& c : cases) {
      int32_t s = 0, i = 0, w = 0;
      ASSERT_EQ((c.real ? a->size[kReal] : a->size[kCx])(c.order, 8, 0, &s, &i, &w), SP_OK);
      EXPECT_EQ(s, c.spec) << c.real << c.order;
      EXPECT_EQ(i, c.init) << c.real << c.order;
      EXPECT_EQ(w, c.work) << c.real << c.order;
    }
    // Direct sizes up to the variant's direct limit: work 8N + 16.
    int32_t s = 0, i = 0, w = 0;
    ASSERT_EQ(a->size[kCx](a->fused_max + 1, 8, 0, &s, &i, &w), SP_OK);
    EXPECT_EQ(w, (8 << (a->fused_max + 1)) + 16);
    // The large-order path: tables of the row order's direct kernel and of
    // each level, work for the widest column group (or the rows).
    const struct {
      int32_t order, spec, init, work;
    } large[] = {
        {a->fused_max + 2, 0, 0, 0},  // checked against the formula below
        {25, a->variant == 1 ? 303169712 : 303038640, 33554448 + 16, a->variant == 1 ? 262160 : 1048592},
    };
    for (const auto& c : large) {
      ASSERT_EQ(a->size[kCx](c.order, 8, 0, &s, &i, &w), SP_OK) << c.order;
      if (c.spec != 0) {
        EXPECT_EQ(s, c.spec) << c.order;
        EXPECT_EQ(i, c.init) << c.order;
        EXPECT_EQ(w, c.work) << c.order;
      }
    }
    // First large order: one level of 2^p rows (p = 3 at 17, 4 at 18).
    {
      const int32_t n = a->fused_max + 2, p = n == 17 ? 3 : 4, wo = n == 17 ? 9 : 10;
      const int64_t nn = int64_t{1} << n, mm = nn >> p;
      const int64_t rev = (nn + 19) & ~int64_t{15};
      ASSERT_EQ(a->size[kCx](n, 8, 0, &s, &i, &w), SP_OK);
      EXPECT_EQ(s, 8 * mm + 16 + 8 * nn + rev + 144);
      EXPECT_EQ(i, rev + 16);
      EXPECT_EQ(w, std::max(8 * mm, int64_t{8} << wo) + 16);
    }
    // Orders whose sizes do not fit 32 bits are refused as the baseline does.
    EXPECT_EQ(a->size[kCx](30, 8, 0, &s, &i, &w), kBase.size[kCx](30, 8, 0, &s, &i, &w));
  }
}

TEST(VariantFftStatus, ChecksInTheBaselineOrder) {
  for (const VApi* a : kVariants)
    if (vb::cpu_runs(a->variant)) fftvar::checks_in_baseline_order(*a);
}

TEST(VariantFftStatus, SpecOfAnotherVariantIsRefusedButReleased) {
  const VApi* const all[] = {&kBase, &kV1, &kV2};
  fftvar::spec_of_another_variant_is_refused_but_released(all);
}

}  // namespace
