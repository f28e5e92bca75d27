// Double-precision transforms of both processor variants through their public
// operations: every kind, layout, direction and flag against the long-double
// DFT (driver kernels up to complex order 14, the large-order path above);
// orders 0 to 3 and the radix-4-only orders 4 and 6 bit for bit with the
// baseline; in place, unaligned data, a caller's work buffer and a spec in a
// caller's buffer bit for bit with the plain call; variant 2 bit for bit with
// variant 1; the sizes the specs report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/dft_oracle.h"
#include "common/fft_float_api.h"
#include "common/fft_variant_api.h"
#include "common/variant_bench.h"
#include "sp/v1/fft_f64.h"

namespace {

using fftapi::Guarded;
using fftapi::random_vec;
using fftapi::same_bits;
using oracle::Layout;
using Spec = SpFftSpecF64;
using C = sp_cf64;

using fftvar::kCx;
using fftvar::kReal;
using fftvar::kSplit;
using DApi = fftvar::ApiF64;

const DApi kBase = FFTVAR_API(cf64, f64, , 0, 0);
const DApi kV1 = FFTVAR_API(cf64, f64, _v1, 1, 0);
const DApi kV2 = FFTVAR_API(cf64, f64, _v2, 2, 0);
const DApi* const kVariants[] = {&kV1, &kV2};

// Largest complex order of the driver kernels; the large-order path above.
constexpr int32_t kDirectMax = 14;

long double tol(size_t n) { return fftapi::tol<double>(n); }

// The orders a sweep visits: every order up to 10, then a few up to one past
// the direct limit (the kernels repeat their stages above).
std::vector<int32_t> sweep_orders(int32_t real_extra) {
  std::vector<int32_t> o;
  const int32_t top = vb::quick_sweeps() ? 9 : 10;
  for (int32_t k = 0; k <= top; ++k) o.push_back(k);
  if (!vb::quick_sweeps())
    for (int32_t k : {13, kDirectMax, kDirectMax + 1}) o.push_back(k + real_extra);
  return o;
}

class VariantFft64 : public ::testing::TestWithParam<const DApi*> {};

std::string variant_name(const ::testing::TestParamInfo<const DApi*>& info) {
  return "v" + std::to_string(info.param->variant);
}

// Complex and split, every flag and direction; in place gives the bits of
// out of place; the split arrays give the complex bits.
TEST_P(VariantFft64, ComplexAndSplitMatchOracle) {
  const DApi& a = *GetParam();
  if (!vb::cpu_runs(a.variant)) GTEST_SKIP() << "this processor lacks the variant's instructions";
  for (int32_t order : sweep_orders(0)) {
    SCOPED_TRACE(order);
    fftvar::complex_and_split_match_oracle(a, order, order > 10, 2100 + order, true);
  }
}

// Real transforms in the three layouts, both directions; in place gives the
// bits of out of place.
TEST_P(VariantFft64, RealMatchesOracle) {
  const DApi& a = *GetParam();
  if (!vb::cpu_runs(a.variant)) GTEST_SKIP() << "this processor lacks the variant's instructions";
  for (int32_t order : sweep_orders(1)) {
    SCOPED_TRACE(order);
    fftvar::real_matches_oracle(a, order, order > 10, 2200 + order);
  }
}

// Orders 0 to 3 run the baseline's expressions; orders 4 and 6 have only
// radix-4 stages, whose butterflies are the baseline's: the baseline's bits
// for every kind and direction. The real kinds of orders 5 and 7 run those
// complex orders.
TEST_P(VariantFft64, BaselineBitsWhereTheArithmeticIsTheSame) {
  const DApi& a = *GetParam();
  if (!vb::cpu_runs(a.variant)) GTEST_SKIP() << "this processor lacks the variant's instructions";
  for (int32_t order : {0, 1, 2, 3, 4, 5, 6, 7}) {
    const size_t n = size_t{1} << order;
    const bool cx_same = order != 5 && order != 7;
    const bool real_same = order != 4 && order != 6;
    for (int32_t flag : {8, 4}) {
      const std::vector<double> x = random_vec<double>(2 * n + 2, 2300 + order);
      Spec *v[3], *b[3];
      for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(a.alloc[k](&v[k], order, flag, 0), SP_OK);
        ASSERT_EQ(kBase.alloc[k](&b[k], order, flag, 0), SP_OK);
      }
      for (int inv = 0; inv < 2; ++inv) {
        std::vector<double> got(2 * n + 2), want(2 * n + 2), gi(n), wi(n);
        if (cx_same) {
          a.cx[inv](reinterpret_cast<const C*>(x.data()), reinterpret_cast<C*>(got.data()), v[kCx], nullptr);
          kBase.cx[inv](reinterpret_cast<const C*>(x.data()), reinterpret_cast<C*>(want.data()), b[kCx], nullptr);
          EXPECT_TRUE(same_bits(got.data(), want.data(), 2 * n)) << order << " complex " << inv;
          a.split[inv](x.data(), x.data() + n, got.data(), gi.data(), v[kSplit], nullptr);
          kBase.split[inv](x.data(), x.data() + n, want.data(), wi.data(), b[kSplit], nullptr);
          EXPECT_TRUE(same_bits(got.data(), want.data(), n) && same_bits(gi.data(), wi.data(), n))
              << order << " split " << inv;
        }
        if (real_same) {
          for (int li = 0; li < 3; ++li) {
            a.real[inv][li](x.data(), got.data(), v[kReal], nullptr);
            kBase.real[inv][li](x.data(), want.data(), b[kReal], nullptr);
            const size_t len = inv ? n : oracle::layout_len(static_cast<Layout>(li), n);
            EXPECT_TRUE(same_bits(got.data(), want.data(), len)) << order << " real " << inv << li;
          }
        }
      }
      for (int k = 0; k < 3; ++k) {
        a.free[k](v[k]);
        kBase.free[k](b[k]);
      }
    }
  }
}

// A caller's work buffer (any alignment), unaligned data and a spec in a
// caller's buffer give the bits of the plain call.
TEST_P(VariantFft64, BuffersAndAlignmentKeepTheBits) {
  const DApi& a = *GetParam();
  if (!vb::cpu_runs(a.variant)) GTEST_SKIP() << "this processor lacks the variant's instructions";
  for (int32_t order : {3, 4, 5, 8, 11, kDirectMax + 1}) {
    if (order > 11 && vb::quick_sweeps()) continue;
    SCOPED_TRACE(order);
    const size_t n = size_t{1} << order;
    const std::vector<double> x = random_vec<double>(2 * n, 2400 + order);
    for (int kind : {kCx, kReal}) {
      SCOPED_TRACE(kind);
      Spec* s = nullptr;
      ASSERT_EQ(a.alloc[kind](&s, order, 4, 0), SP_OK);
      auto run = [&](const double* src, double* dst, const Spec* sp, uint8_t* work) {
        return kind == kCx ? a.cx[0](reinterpret_cast<const C*>(src), reinterpret_cast<C*>(dst), sp, work)
                           : a.real[1][0](src, dst, sp, work);
      };
      const size_t len = kind == kCx ? 2 * n : n;
      std::vector<double> plain(len);
      ASSERT_EQ(run(x.data(), plain.data(), s, nullptr), SP_OK);
      int32_t wb = 0;
      ASSERT_EQ(a.bufsize[kind](s, &wb), SP_OK);
      Guarded<uint8_t> work(static_cast<size_t>(wb), 8);
      for (size_t off : {0u, 8u}) {
        Guarded<double> src(len, off), dst(len, off);
        std::copy(x.begin(), x.begin() + static_cast<ptrdiff_t>(len), src.data());
        ASSERT_EQ(run(src.data(), dst.data(), s, work.data()), SP_OK);
        EXPECT_TRUE(same_bits(dst.data(), plain.data(), len)) << off;
        ASSERT_EQ(run(src.data(), src.data(), s, wb > 0 ? work.data() : nullptr), SP_OK);
        EXPECT_TRUE(same_bits(src.data(), plain.data(), len)) << "in place " << off;
        EXPECT_TRUE(dst.intact() && src.intact() && work.intact());
      }
      int32_t sb = 0, ib = 0, wq = 0;
      ASSERT_EQ(a.size[kind](order, 4, 0, &sb, &ib, &wq), SP_OK);
      EXPECT_EQ(wq, wb);
      Guarded<uint8_t> sbuf(static_cast<size_t>(sb) - 3, 3), ibuf(ib == 0 ? 1 : static_cast<size_t>(ib) - 5, 5);
      Spec* cs = nullptr;
      ASSERT_EQ(a.init[kind](&cs, order, 4, 0, sbuf.data(), ib == 0 ? nullptr : ibuf.data()), SP_OK);
      std::vector<double> again(len);
      ASSERT_EQ(run(x.data(), again.data(), cs, nullptr), SP_OK);
      EXPECT_TRUE(same_bits(again.data(), plain.data(), len));
      EXPECT_TRUE(sbuf.intact() && ibuf.intact());
      EXPECT_EQ(a.free[kind](cs), SP_OK);
      EXPECT_EQ(a.free[kind](cs), SP_ERR_SPEC_KIND);
      a.free[kind](s);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, VariantFft64, ::testing::ValuesIn(kVariants), variant_name);

// The variants share their plans, tables and constants: the same bits.
TEST(VariantFft64Bits, VariantTwoIsVariantOne) {
  if (!vb::cpu_runs(1) || !vb::cpu_runs(2)) GTEST_SKIP() << "this processor lacks a variant's instructions";
  for (int32_t order = 3; order <= (vb::quick_sweeps() ? 9 : kDirectMax); ++order) {
    const size_t n = size_t{1} << order;
    const std::vector<double> x = random_vec<double>(2 * n, 2500 + order);
    for (int inv = 0; inv < 2; ++inv) {
      std::vector<double> r[2];
      for (int v = 0; v < 2; ++v) {
        Spec* s = nullptr;
        ASSERT_EQ(kVariants[v]->alloc[kReal](&s, order + 1, 8, 0), SP_OK);
        r[v].resize(2 * n);
        kVariants[v]->real[inv][0](x.data(), r[v].data(), s, nullptr);
        kVariants[v]->free[kReal](s);
      }
      EXPECT_TRUE(same_bits(r[0].data(), r[1].data(), 2 * n)) << order << " inv " << inv;
    }
  }
}

// Order 23 takes two levels (its rows of order 15 are levels of their own):
// bins against the long-double sum, the split arrays give the complex bits,
// and the inverse returns N times the input. Too large for the sanitizer
// builds and emulated runs; one variant (the other runs the same code).
TEST(VariantFft64Large, TwoLevels) {
  if (KELVRAD_TEST_SANITIZED) GTEST_SKIP() << "too large under the sanitizers";
  if (vb::quick_sweeps()) GTEST_SKIP() << "too large under emulation";
  for (const DApi* a : {&kV2}) {
    if (!vb::cpu_runs(a->variant)) continue;
    constexpr int32_t order = 23;
    const size_t n = size_t{1} << order;
    const std::vector<double> x = random_vec<double>(2 * n, 2600 + a->variant);
    Spec *cs = nullptr, *ss = nullptr;
    ASSERT_EQ(a->alloc[kCx](&cs, order, 8, 0), SP_OK);
    ASSERT_EQ(a->alloc[kSplit](&ss, order, 8, 0), SP_OK);
    std::vector<double> y(2 * n);
    ASSERT_EQ(a->cx[0](reinterpret_cast<const C*>(x.data()), reinterpret_cast<C*>(y.data()), cs, nullptr), SP_OK);
    // Bins at multiples of N/1024 need only 1024 distinct twiddles.
    constexpr size_t kSteps = 1024;
    const long double two_pi = 6.283185307179586476925286766559L;
    std::vector<long double> wc(kSteps), ws(kSteps);
    for (size_t i = 0; i < kSteps; ++i) {
      wc[i] = std::cos(two_pi * static_cast<long double>(i) / kSteps);
      ws[i] = -std::sin(two_pi * static_cast<long double>(i) / kSteps);
    }
    long double maxref = 0, maxdiff = 0;
    for (size_t a : {size_t{0}, size_t{1}, size_t{333}, size_t{512}, size_t{1023}}) {
      const size_t k = a * (n / kSteps);
      long double re = 0, im = 0;
      for (size_t j = 0, t = 0; j < n; ++j, t = (t + a) % kSteps) {
        re += x[2 * j] * wc[t] - x[2 * j + 1] * ws[t];
        im += x[2 * j] * ws[t] + x[2 * j + 1] * wc[t];
      }
      maxref = std::fmax(maxref, std::fmax(std::fabs(re), std::fabs(im)));
      maxdiff = std::fmax(maxdiff, std::fmax(std::fabs(y[2 * k] - re), std::fabs(y[2 * k + 1] - im)));
    }
    EXPECT_LE(maxdiff, 2 * tol(n) * std::sqrt(static_cast<long double>(n)) * maxref / 64) << a->variant;
    std::vector<double> re(n), im(n);
    for (size_t k = 0; k < n; ++k) re[k] = x[2 * k], im[k] = x[2 * k + 1];
    ASSERT_EQ(a->split[0](re.data(), im.data(), re.data(), im.data(), ss, nullptr), SP_OK);
    bool same = true;
    for (size_t k = 0; k < n && same; ++k) same = re[k] == y[2 * k] && im[k] == y[2 * k + 1];
    EXPECT_TRUE(same) << "split against complex";
    ASSERT_EQ(a->cx[1](reinterpret_cast<const C*>(y.data()), reinterpret_cast<C*>(y.data()), cs, nullptr), SP_OK);
    long double err = 0;
    for (size_t k = 0; k < 2 * n; ++k)
      err = std::fmax(err, std::fabs(y[k] / static_cast<long double>(n) - x[k]));
    EXPECT_LE(err, 2 * tol(n)) << "round trip";
    a->free[kCx](cs);
    a->free[kSplit](ss);
  }
}

// ---- Sizes and statuses ----

TEST(VariantFft64Sizes, ReportedSizes) {
  struct Case {
    int kind;
    int32_t order, spec, init, work;
  };
  const Case cases[] = {{kCx, 4, 464, 64, 272},       {kCx, 8, 4544, 544, 4112}, {kCx, 10, 17600, 2080, 16400},
                        {kReal, 4, 448, 64, 144},     {kReal, 8, 4416, 544, 2064}, {kSplit, 8, 4544, 544, 4112},
                        {kCx, 3, 152, 0, 0},          {kReal, 0, 152, 0, 0},     {kSplit, 2, 152, 0, 0},
                        // The four-step path: its level table of 16 N bytes and the rows' direct table.
                        {kCx, 15, 622784, 65568, 65552}, {kCx, 16, 1179840, 131104, 65552},
                        {kReal, 16, 1147072, 131104, 65552}};
  for (const DApi* a : kVariants) {
    if (!vb::cpu_runs(a->variant)) continue;
    for (const Case& c : cases) {
      int32_t s = 0, i = 0, w = 0;
      ASSERT_EQ(a->size[c.kind](c.order, 8, 0, &s, &i, &w), SP_OK);
      EXPECT_EQ(s, c.spec) << c.kind << " " << c.order;
      EXPECT_EQ(i, c.init) << c.kind << " " << c.order;
      EXPECT_EQ(w, c.work) << c.kind << " " << c.order;
    }
    // The engine's real spec of order 8 stores 2048 work bytes.
    Spec* s = nullptr;
    ASSERT_EQ(a->alloc[kReal](&s, 8, 8, 0), SP_OK);
    EXPECT_EQ(s->work_bytes, 2048);
    a->free[kReal](s);
    // Orders whose sizes do not fit 32 bits are refused as the baseline does.
    int32_t x = 0;
    EXPECT_EQ(a->size[kCx](30, 8, 0, &x, &x, &x), kBase.size[kCx](30, 8, 0, &x, &x, &x));
    EXPECT_EQ(a->alloc[kCx](&s, 30, 8, 0), SP_ERR_NO_MEMORY);
  }
}

TEST(VariantFft64Status, ChecksInTheBaselineOrder) {
  for (const DApi* a : kVariants)
    if (vb::cpu_runs(a->variant)) fftvar::checks_in_baseline_order(*a);
}

TEST(VariantFft64Status, SpecOfAnotherVariantIsRefusedButReleased) {
  const DApi* const all[] = {&kBase, &kV1, &kV2};
  fftvar::spec_of_another_variant_is_refused_but_released(all);
}

}  // namespace
