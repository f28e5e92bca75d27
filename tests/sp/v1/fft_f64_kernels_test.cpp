// Double-precision kernels and tables of both processor variants: the
// twiddle tables' values and extent per stage plan; the in-place kernels on
// bit-reversed input, the driver kernels at every alignment, in place or
// not, and the split kernels all give the same bits; the inverse is the
// conjugate of the forward transform of the conjugate, bit for bit; the real
// steps and the vector steps give the baseline's bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/fft_float_api.h"
#include "common/variant_bench.h"
#include "sp/fft/fft_f64.h"
#include "sp/fft/sine_table.h"
#include "sp/v1/fft_f32_kernels.h"
#include "sp/v1/fft_f64_kernels.h"

namespace {

using fftapi::bit_reversed;
using fftapi::Guarded;
using fftapi::random_vec;
using fftapi::same_bits;
using C = sp_cf64;

struct KApi {
  int variant;
  decltype(&sp_fft_twiddles_init_f64_v1) twiddles;
  decltype(&sp_fft_real_fwd_twiddles_f64_v1) real_tw[2];
  decltype(&sp_bitrev_index_table_init_v1) index_table;
  decltype(&sp_fft_radix4_fwd_cf64_v1) driver[2];
  decltype(&sp_fft_radix4_fwd_cf64_copy2_v1) inplace[2];
  decltype(&sp_fft_radix4_fwd_split_f64_v1) split[2];
  decltype(&sp_fft_radix4_fwd_split_f64_copy2_v1) split2[2];
  decltype(&sp_fft_real_post_f64_v1) post;
  decltype(&sp_fft_real_pre_f64_v1) pre;
  decltype(&sp_scale_f64_v1) scale;
  decltype(&sp_fft_mul_cf64_v1) mul;
  decltype(&sp_fft_conj_cf64_v1) conj;
  decltype(&sp_fft_zero_cf64_v1) zero;
};

#define KAPI(V, NUM)                                                                                           \
  KApi {                                                                                                       \
    NUM, sp_fft_twiddles_init_f64##V, {sp_fft_real_fwd_twiddles_f64##V, sp_fft_real_inv_twiddles_f64##V},     \
        sp_bitrev_index_table_init##V, {sp_fft_radix4_fwd_cf64##V, sp_fft_radix4_inv_cf64##V},                 \
        {sp_fft_radix4_fwd_cf64_copy2##V, sp_fft_radix4_inv_cf64_copy2##V},                                    \
        {sp_fft_radix4_fwd_split_f64##V, sp_fft_radix4_inv_split_f64##V},                                      \
        {sp_fft_radix4_fwd_split_f64_copy2##V, sp_fft_radix4_inv_split_f64_copy2##V}, sp_fft_real_post_f64##V, \
        sp_fft_real_pre_f64##V, sp_scale_f64##V, sp_fft_mul_cf64##V, sp_fft_conj_cf64##V, sp_fft_zero_cf64##V, \
  }

const KApi kV1 = KAPI(_v1, 1);
const KApi kV2 = KAPI(_v2, 2);
const KApi* const kVariants[] = {&kV1, &kV2};

std::vector<double> sine_table(int32_t order) {
  std::vector<double> s((size_t{1} << order) / 4 + 8);
  sp_sine_table_f64(order, s.data());
  return s;
}

// A spec's tables for complex order n, in 16-byte aligned storage.
struct Tables {
  std::vector<double> tw;
  std::vector<int32_t> rev;
  Tables(const KApi& a, int32_t n) : tw(2 * (size_t{1} << n) + 2), rev((size_t{1} << n) / 4 + 8) {
    const std::vector<double> sine = sine_table(n);
    a.twiddles(n, sine.data(), n, reinterpret_cast<uint8_t*>(tw.data()));
    a.index_table(n, rev.data());
  }
};

// Interleaved points from the pair-split layout.
std::vector<double> from_units(const double* u, size_t points) {
  std::vector<double> v(2 * points);
  for (size_t p = 0; p < points; p += 2) {
    v[2 * p] = u[2 * p];
    v[2 * p + 2] = u[2 * p + 1];
    v[2 * p + 1] = u[2 * p + 2];
    v[2 * p + 3] = u[2 * p + 3];
  }
  return v;
}

std::vector<double> conj(std::vector<double> v) {
  for (size_t i = 1; i < v.size(); i += 2) v[i] = -v[i];
  return v;
}

class VariantFft64Kernels : public ::testing::TestWithParam<const KApi*> {};

std::string variant_name(const ::testing::TestParamInfo<const KApi*>& info) {
  return "v" + std::to_string(info.param->variant);
}

// ---- Tables ----

// The first record of order 4 holds cos 0, cos pi/8, +0, -sin pi/8 for k = 1,
// then k = 2 and 3, each an entry of the sine table; a sine table twice as
// fine gives the same values; the tables fill the complex values their
// stage plans need and no more; order 3 writes nothing.
TEST_P(VariantFft64Kernels, TwiddleTables) {
  const KApi& a = *GetParam();
  if (!vb::cpu_runs(a.variant)) GTEST_SKIP() << "this processor lacks the variant's instructions";
  const std::vector<double> s4 = sine_table(4), s5 = sine_table(5);
  Guarded<double> t4(32), t5(32);
  EXPECT_EQ(a.twiddles(4, s4.data(), 4, reinterpret_cast<uint8_t*>(t4.data())),
            reinterpret_cast<uint8_t*>(t4.data()) + 256);
  a.twiddles(4, s5.data(), 5, reinterpret_cast<uint8_t*>(t5.data()));
  const double* r = t4.data();
  const double first[12] = {s4[4], s4[3], 0.0 - s4[0], 0.0 - s4[1],   // k = 1: W^0, W^1
                            s4[4], s4[2], 0.0 - s4[0], 0.0 - s4[2],   // k = 2: W^0, W^2
                            s4[4], s4[1], 0.0 - s4[0], 0.0 - s4[3]};  // k = 3: W^0, W^3
  EXPECT_TRUE(same_bits(r, first, 12));
  EXPECT_FALSE(std::signbit(r[2]));
  EXPECT_TRUE(same_bits(t4.data(), t5.data(), 24));
  Guarded<double> t3(16);
  t3.snapshot();
  EXPECT_EQ(a.twiddles(3, s4.data(), 4, reinterpret_cast<uint8_t*>(t3.data())),
            reinterpret_cast<uint8_t*>(t3.data()));
  EXPECT_TRUE(t3.unchanged());
  const size_t filled[] = {12, 24, 60, 120, 248, 504, 1016, 2040, 4088, 8184, 16376};
  for (int32_t n = 4; n <= 14; ++n) {
    const size_t points = size_t{1} << n;
    const std::vector<double> sine = sine_table(n);
    std::vector<double> t(2 * points, -7.0);
    a.twiddles(n, sine.data(), n, reinterpret_cast<uint8_t*>(t.data()));
    size_t last = 0;
    for (size_t i = 0; i < t.size(); ++i)
      if (t[i] != -7.0) last = i + 1;
    EXPECT_EQ((last + 1) / 2, filled[n - 4]) << n;
  }
}

// Real-step tables of real order 4: bins (1, 2) and (3, 4); bin 4's inverse
// entries are cos pi/2 = sine[0] and -sin pi/2 = -1.
TEST_P(VariantFft64Kernels, RealTwiddleTables) {
  const KApi& a = *GetParam();
  if (!vb::cpu_runs(a.variant)) GTEST_SKIP() << "this processor lacks the variant's instructions";
  const std::vector<double> s = sine_table(4);
  Guarded<double> f(8), i(8);
  EXPECT_EQ(a.real_tw[0](4, s.data(), reinterpret_cast<uint8_t*>(f.data())), reinterpret_cast<uint8_t*>(f.data()) + 64);
  a.real_tw[1](4, s.data(), reinterpret_cast<uint8_t*>(i.data()));
  const double fwd[8] = {0.5 * s[3], 0.5 * s[2], 0.5 - 0.5 * s[1], 0.5 - 0.5 * s[2],
                         0.5 * s[1], 0.5 * s[0], 0.5 - 0.5 * s[3], 0.5 - 0.5 * s[4]};
  const double inv[8] = {s[3], s[2], 0.0 - s[1], 0.0 - s[2], s[1], s[0], 0.0 - s[3], 0.0 - s[4]};
  EXPECT_TRUE(same_bits(f.data(), fwd, 8));
  EXPECT_TRUE(same_bits(i.data(), inv, 8));
  EXPECT_EQ(i.data()[7], -1.0);
  EXPECT_TRUE(f.intact() && i.intact());
}

// ---- Complex and split kernels ----

// Per order: the driver kernel out of place between aligned buffers is the
// reference; the in-place kernel on bit-reversed data (layout 1 interleaved,
// 0 and 2 pair-split), the driver kernel in place and from or into buffers
// 8 bytes off, and the split kernels give its bits.
TEST_P(VariantFft64Kernels, EveryRoadGivesTheSameBits) {
  const KApi& a = *GetParam();
  if (!vb::cpu_runs(a.variant)) GTEST_SKIP() << "this processor lacks the variant's instructions";
  for (int32_t n = 3; n <= (vb::quick_sweeps() ? 10 : 14); ++n) {
    SCOPED_TRACE(n);
    const size_t points = size_t{1} << n;
    const Tables t(a, n);
    const std::vector<double> x = random_vec<double>(2 * points, 3100 + n);
    const std::vector<double> xr = bit_reversed(x, n);
    for (int inv = 0; inv < 2; ++inv) {
      SCOPED_TRACE(inv);
      Guarded<uint8_t> work(16 * points);
      Guarded<double> src(2 * points), ref(2 * points);
      src.load(x);
      a.driver[inv](reinterpret_cast<const C*>(src.data()), reinterpret_cast<C*>(ref.data()),
                    static_cast<int32_t>(points), t.tw.data(), t.rev.data(), work.data());
      EXPECT_TRUE(src.unchanged() && work.unchanged() && ref.intact()) << "aligned out of place uses no work area";
      for (int32_t layout : {1, 0, 2}) {
        Guarded<double> d(2 * points);
        d.load(xr);
        work.snapshot();
        a.inplace[inv](reinterpret_cast<C*>(d.data()), static_cast<int32_t>(points), t.tw.data(), work.data(), layout);
        EXPECT_TRUE(work.unchanged()) << "aligned data needs no work area";
        const std::vector<double> got = layout == 1 ? d.values() : from_units(d.data(), points);
        EXPECT_TRUE(same_bits(got.data(), ref.data(), 2 * points)) << "in-place kernel, layout " << layout;
      }
      if (n > 3) {
        Guarded<double> d(2 * points, 8);
        d.load(xr);
        a.inplace[inv](reinterpret_cast<C*>(d.data()), static_cast<int32_t>(points), t.tw.data(), work.data(), 1);
        EXPECT_TRUE(same_bits(d.data(), ref.data(), 2 * points)) << "in-place kernel, data 8 bytes off";
      }
      Guarded<double> ip(2 * points);
      ip.load(x);
      a.driver[inv](reinterpret_cast<const C*>(ip.data()), reinterpret_cast<C*>(ip.data()),
                    static_cast<int32_t>(points), t.tw.data(), t.rev.data(), work.data());
      EXPECT_TRUE(same_bits(ip.data(), ref.data(), 2 * points)) << "in place";
      Guarded<double> s8(2 * points, 8), d8(2 * points, 8);
      s8.load(x);
      a.driver[inv](reinterpret_cast<const C*>(s8.data()), reinterpret_cast<C*>(d8.data()),
                    static_cast<int32_t>(points), t.tw.data(), t.rev.data(), work.data());
      EXPECT_TRUE(same_bits(d8.data(), ref.data(), 2 * points)) << "8 bytes off";
      EXPECT_TRUE(ip.intact() && d8.intact() && work.intact());
      if (n == 3) continue;  // the split kernels start at 16 points
      std::vector<double> re(points), im(points), rre(points), rim(points);
      for (size_t k = 0; k < points; ++k) re[k] = x[2 * k], im[k] = x[2 * k + 1];
      for (size_t k = 0; k < points; ++k) rre[k] = xr[2 * k], rim[k] = xr[2 * k + 1];
      Guarded<double> dre(points, 8), dim(points);
      a.split[inv](re.data(), im.data(), dre.data(), dim.data(), static_cast<int32_t>(points), t.tw.data(),
                   t.rev.data(), work.data());
      a.split[inv](re.data(), im.data(), re.data(), im.data(), static_cast<int32_t>(points), t.tw.data(), t.rev.data(),
                   work.data());
      a.split2[inv](rre.data(), rim.data(), static_cast<int32_t>(points), t.tw.data(), work.data());
      std::vector<double> g1(2 * points), g2(2 * points), g3(2 * points);
      for (size_t k = 0; k < points; ++k) {
        g1[2 * k] = dre.data()[k], g1[2 * k + 1] = dim.data()[k];
        g2[2 * k] = re[k], g2[2 * k + 1] = im[k];
        g3[2 * k] = rre[k], g3[2 * k + 1] = rim[k];
      }
      EXPECT_TRUE(same_bits(g1.data(), ref.data(), 2 * points)) << "split";
      EXPECT_TRUE(same_bits(g2.data(), ref.data(), 2 * points)) << "split in place";
      EXPECT_TRUE(same_bits(g3.data(), ref.data(), 2 * points)) << "split on bit-reversed input";
      EXPECT_TRUE(dre.intact() && dim.intact());
    }
  }
}

// The inverse of x is the conjugate of the forward transform of conj(x);
// an impulse at 0 transforms to all ones.
TEST_P(VariantFft64Kernels, InverseIsTheConjugatedForward) {
  const KApi& a = *GetParam();
  if (!vb::cpu_runs(a.variant)) GTEST_SKIP() << "this processor lacks the variant's instructions";
  for (int32_t n : {3, 4, 5, 6, 7, 8, 9, 12}) {
    const size_t points = size_t{1} << n;
    const Tables t(a, n);
    const std::vector<double> x = random_vec<double>(2 * points, 3200 + n), cx = conj(x);
    std::vector<uint8_t> work(16 * points + 16);
    uint8_t* w = reinterpret_cast<uint8_t*>(sp::fft::align16(work.data()));
    std::vector<double> inv(2 * points), fwd(2 * points);
    a.driver[1](reinterpret_cast<const C*>(x.data()), reinterpret_cast<C*>(inv.data()), static_cast<int32_t>(points),
                t.tw.data(), t.rev.data(), w);
    a.driver[0](reinterpret_cast<const C*>(cx.data()), reinterpret_cast<C*>(fwd.data()), static_cast<int32_t>(points),
                t.tw.data(), t.rev.data(), w);
    const std::vector<double> back = conj(fwd);
    EXPECT_TRUE(same_bits(inv.data(), back.data(), 2 * points)) << n;
    std::vector<double> imp(2 * points, 0.0), one(2 * points);
    imp[0] = 1.0;
    a.driver[0](reinterpret_cast<const C*>(imp.data()), reinterpret_cast<C*>(one.data()), static_cast<int32_t>(points),
                t.tw.data(), t.rev.data(), w);
    for (size_t k = 0; k < points; ++k) ASSERT_TRUE(one[2 * k] == 1.0 && one[2 * k + 1] == 0.0) << n << " " << k;
  }
}

// ---- Real and vector steps ----

// The real steps against the baseline's, from the same sine table: the same
// bits, out of place and in place; pair 0 is left alone.
TEST_P(VariantFft64Kernels, RealStepsAreTheBaselineBits) {
  const KApi& a = *GetParam();
  if (!vb::cpu_runs(a.variant)) GTEST_SKIP() << "this processor lacks the variant's instructions";
  for (int32_t order : {4, 5, 8, 11}) {
    SCOPED_TRACE(order);
    const size_t m = (size_t{1} << order) / 2;
    const std::vector<double> sine = sine_table(order);
    std::vector<double> vt[2], bt[2];
    for (int d = 0; d < 2; ++d) {
      vt[d].resize(m + 2);
      bt[d].resize(m + 2);
      a.real_tw[d](order, sine.data(), reinterpret_cast<uint8_t*>(vt[d].data()));
    }
    sp_fft_real_fwd_twiddles_f64(order, sine.data(), reinterpret_cast<uint8_t*>(bt[0].data()));
    sp_fft_real_inv_twiddles_f64(order, sine.data(), reinterpret_cast<uint8_t*>(bt[1].data()));
    const std::vector<double> z = random_vec<double>(2 * m, 3300 + order);
    std::vector<double> got = z, want = z;
    a.post(got.data(), static_cast<int32_t>(m), 1, vt[0].data());
    sp_fft_real_post_f64(reinterpret_cast<C*>(want.data()), static_cast<int32_t>(m), 1,
                         reinterpret_cast<const C*>(bt[0].data()));
    EXPECT_TRUE(same_bits(got.data(), want.data(), 2 * m)) << "post-step";
    std::vector<double> out(2 * m, 5.0), bout(2 * m, 5.0), ip = z;
    a.pre(z.data(), out.data(), static_cast<int32_t>(m), -1, vt[1].data());
    a.pre(ip.data(), ip.data(), static_cast<int32_t>(m), -1, vt[1].data());
    sp_fft_real_pre_f64(reinterpret_cast<const C*>(z.data()), reinterpret_cast<C*>(bout.data()),
                        static_cast<int32_t>(m), -1, reinterpret_cast<const C*>(bt[1].data()));
    EXPECT_TRUE(same_bits(out.data(), bout.data(), 2 * m)) << "pre-step";
    EXPECT_TRUE(same_bits(ip.data() + 2, bout.data() + 2, 2 * m - 2)) << "pre-step in place";
    EXPECT_TRUE(out[0] == 5.0 && out[1] == 5.0);
  }
}

// Scaling, complex product, conjugate and zero fill: the baseline's bits at
// every count, nothing past the count (nothing at all for a count of 0).
TEST_P(VariantFft64Kernels, VectorStepsAreTheBaselineBits) {
  const KApi& a = *GetParam();
  if (!vb::cpu_runs(a.variant)) GTEST_SKIP() << "this processor lacks the variant's instructions";
  for (int32_t count : {0, 1, 2, 3, 4, 5, 7, 8, 9, 33}) {
    SCOPED_TRACE(count);
    const size_t c = static_cast<size_t>(count);
    const std::vector<double> x = random_vec<double>(2 * c + 2, 3400 + count);
    const std::vector<double> y = random_vec<double>(2 * c + 2, 3500 + count);
    Guarded<double> g(2 * c + 2, 8);
    std::vector<double> w = x;
    g.load(x);
    a.scale(g.data(), count, 0.3);
    sp_scale_f64(w.data(), count, 0.3);
    EXPECT_TRUE(same_bits(g.data(), w.data(), 2 * c + 2) && g.intact()) << "scale";
    g.load(x);
    a.mul(reinterpret_cast<const C*>(x.data()), reinterpret_cast<const C*>(y.data()), reinterpret_cast<C*>(g.data()),
          count);
    sp_fft_mul_cf64(reinterpret_cast<const C*>(x.data()), reinterpret_cast<const C*>(y.data()),
                    reinterpret_cast<C*>(w.data()), count);
    EXPECT_TRUE(same_bits(g.data(), w.data(), 2 * c) && g.intact()) << "mul";
    a.conj(reinterpret_cast<const C*>(x.data()), reinterpret_cast<C*>(g.data()), count);
    sp_fft_conj_cf64(reinterpret_cast<const C*>(x.data()), reinterpret_cast<C*>(w.data()), count);
    EXPECT_TRUE(same_bits(g.data(), w.data(), 2 * c)) << "conj";
    g.load(x);
    a.zero(reinterpret_cast<C*>(g.data()), count);
    for (size_t i = 0; i < 2 * c + 2; ++i) ASSERT_EQ(g.data()[i], i < 2 * c ? 0.0 : x[i]) << "zero " << i;
  }
  std::vector<double> d = {1.0, 2.0};
  a.scale(d.data(), -3, 9.0);
  EXPECT_TRUE(d[0] == 1.0 && d[1] == 2.0);
}

INSTANTIATE_TEST_SUITE_P(Variants, VariantFft64Kernels, ::testing::ValuesIn(kVariants), variant_name);

}  // namespace
