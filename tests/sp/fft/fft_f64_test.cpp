// Double-precision specifics: the exact sizes, and the kernels and tables of
// both precisions checked on the figures they must give.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "common/fft_float_api.h"
#include "sp/fft/sine_table.h"

namespace {

// One expected size query: whether the real or the complex function is asked, the order, and the
// three byte counts it must report for the spec, the init scratch and the work area.
struct SizeCase {
  bool real;
  int32_t order;
  int32_t spec, init, work;
};

// Every row is queried with flag 8 and hint 0, so only the kind and the order vary between rows.
TEST(FftF64Sizes, ExactFigures) {
  const SizeCase cases[] = {
      {false, 0, 152, 0, 0},       {true, 3, 152, 0, 0},        {false, 4, 464, 64, 0},
      {true, 4, 448, 64, 0},       {false, 9, 8896, 1056, 0},   {true, 10, 17088, 2080, 0},
      {false, 12, 74192, 9280, 1040},
  };
  for (const SizeCase& c : cases) {
    // The outputs start at -1 so that an output the query leaves unwritten fails the comparison
    // instead of matching by chance.
    int32_t s = -1, i = -1, w = -1;
    // The conditional picks the function pointer by kind; ASSERT stops at a refused query so the
    // checks below never read unset outputs.
    ASSERT_EQ((c.real ? sp_fft_get_size_real_f64 : sp_fft_get_size_cf64)(c.order, 8, 0, &s, &i, &w), SP_OK);
    EXPECT_EQ(s, c.spec) << c.real << " " << c.order;
    EXPECT_EQ(i, c.init) << c.real << " " << c.order;
    EXPECT_EQ(w, c.work) << c.real << " " << c.order;
  }
}

// Single-precision sizes; real order 0 and complex order 3 report the same spec bytes with no init
// or work need.
TEST(FftF32Sizes, ExactFigures) {
  const SizeCase cases[] = {
      {false, 3, 144, 0, 0},       {true, 0, 144, 0, 0},        {false, 4, 320, 48, 0},
      {true, 4, 304, 48, 0},       {false, 10, 9392, 1056, 0},  {false, 13, 76224, 9296, 1040},
  };
  for (const SizeCase& c : cases) {
    int32_t s = -1, i = -1, w = -1;
    ASSERT_EQ((c.real ? sp_fft_get_size_real_f32 : sp_fft_get_size_cf32)(c.order, 8, 0, &s, &i, &w), SP_OK);
    EXPECT_EQ(s, c.spec) << c.real << " " << c.order;
    EXPECT_EQ(i, c.init) << c.real << " " << c.order;
    EXPECT_EQ(w, c.work) << c.real << " " << c.order;
  }
}

// K maps an element type to its kernel table and table builders, so each typed test body runs
// unchanged for float and double.
template <typename T>
struct K;
template <>
struct K<float> {
  static constexpr const SpFftSmallKernel32* table = SpFftSmallKernels32;
  static constexpr auto twiddles = sp_fft_twiddles_init_f32;
  static constexpr auto real_fwd = sp_fft_real_fwd_twiddles_f32;
  static constexpr auto real_inv = sp_fft_real_inv_twiddles_f32;
  static constexpr auto post = sp_fft_real_post_f32;
  static constexpr auto pre = sp_fft_real_pre_f32;
  static constexpr auto sine = sp_sine_table_f32;
};
template <>
struct K<double> {
  static constexpr const SpFftSmallKernel64* table = SpFftSmallKernels64;
  static constexpr auto twiddles = sp_fft_twiddles_init_f64;
  static constexpr auto real_fwd = sp_fft_real_fwd_twiddles_f64;
  static constexpr auto real_inv = sp_fft_real_inv_twiddles_f64;
  static constexpr auto post = sp_fft_real_post_f64;
  static constexpr auto pre = sp_fft_real_pre_f64;
  static constexpr auto sine = sp_sine_table_f64;
};

// Each TYPED_TEST in this suite is instantiated once for float and once for double.
template <typename T>
class FloatKernels : public ::testing::Test {};
using FloatTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(FloatKernels, FloatTypes);

// Kernel index: 16 family + 8 inverse + 4 scaled + order.
template <typename T>
std::vector<T> run(int idx, std::vector<T> src, T f = T(0), bool in_place = false) {
  // The destination starts at 99 so that an element the kernel leaves unwritten fails the
  // comparison.
  std::vector<T> dst(src.size(), T(99));
  T* d = in_place ? src.data() : dst.data();
  // Imaginary arrays are null here because the interleaved and real kernels take data only through
  // the first and third pointers; f is the scale factor, 0 for unscaled kernels.
  K<T>::table[idx](src.data(), nullptr, d, nullptr, f);
  // Returns whichever buffer received the result, so in-place and out-of-place calls are compared
  // against the same figures.
  return in_place ? src : dst;
}

TYPED_TEST(FloatKernels, SmallKernelFigures) {
  using T = TypeParam;
  using V = std::vector<T>;
  // Indices follow the rule above: 2 is a 4-point forward, 10 = 8 + 2 its inverse, 5 = 4 + 1 a
  // scaled 2-point, 6 = 4 + 2 a scaled 4-point, 34 = 32 + 2 the real 4-point forward and 42 = 32 +
  // 8 + 2 its inverse.
  for (bool ip : {false, true}) {
    // Complex 4-point forward: (1,0,0,0) -> ones; (0,1,0,0) -> 1, -i, -1, i.
    EXPECT_EQ(run<T>(2, V{1, 0, 0, 0, 0, 0, 0, 0}, 0, ip), (V{1, 0, 1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(run<T>(2, V{0, 0, 1, 0, 0, 0, 0, 0}, 0, ip), (V{1, 0, 0, -1, -1, 0, 0, 1}));
    // The inverse of the same impulse has conjugate twiddles: 1, i, -1, -i.
    EXPECT_EQ(run<T>(10, V{0, 0, 1, 0, 0, 0, 0, 0}, 0, ip), (V{1, 0, 0, 1, -1, 0, 0, -1}));
    // Scaled: 2-point with 0.5 maps (2, 4) to (3, -1); 4-point ones with 0.25 to an impulse.
    EXPECT_EQ(run<T>(5, V{2, 0, 4, 0}, T(0.5), ip), (V{3, 0, -1, 0}));
    // (2 + 4) * 0.5 = 3 and (2 - 4) * 0.5 = -1 above; here four ones sum to 4, times 0.25 gives 1
    // in bin 0 and 0 elsewhere.
    EXPECT_EQ(run<T>(6, V{1, 0, 1, 0, 1, 0, 1, 0}, T(0.25), ip), (V{1, 0, 0, 0, 0, 0, 0, 0}));
    // Real 4-point: 1, 2, 3, 4 -> pk2 10, -2, -2, 2 -> 4, 8, 12, 16.
    EXPECT_EQ(run<T>(34, V{1, 2, 3, 4}, 0, ip), (V{10, -2, -2, 2}));
    // Reading the packed figures: X0 = 10 and X2 = -2 come first, then X1 = -2 + 2i; the inverse
    // is unnormalized, hence four times the input.
    EXPECT_EQ(run<T>(42, V{10, -2, -2, 2}, 0, ip), (V{4, 8, 12, 16}));
  }
  // Complex 8-point of x1 = 1: X1 = (1 - i)/sqrt(2) to within one ulp.
  V x(16, T(0));
  // Element 2 is the real part of x1, so the 8-point forward (index 3) gives X1 = W^1.
  x[2] = 1;
  const V y = run<T>(3, x);
  const T r = static_cast<T>(std::sqrt(0.5));
  // The tolerance is the gap from r to the next representable value above it, one ulp in T.
  EXPECT_NEAR(y[2], r, std::nextafter(r, T(1)) - r);
  EXPECT_NEAR(y[3], -r, std::nextafter(r, T(1)) - r);
  // Split kernels agree with the complex ones.
  V re{1, 2, 3, 4, 5, 6, 7, 8}, im{-1, 0, 2, 1, 0, 3, -2, 1};
  V cx(16);
  // The same complex data interleaved, so the split and interleaved kernels see identical values.
  for (int i = 0; i < 8; ++i) cx[2 * i] = re[i], cx[2 * i + 1] = im[i];
  for (int inv = 0; inv < 2; ++inv) {
    const V c = run<T>(8 * inv + 3, cx);
    V dr(8), di(8);
    // Split kernels sit 16 indices above their interleaved twins and take separate re and im
    // arrays for input and output; exact equality is required.
    K<T>::table[16 + 8 * inv + 3](re.data(), im.data(), dr.data(), di.data(), T(0));
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(dr[i], c[2 * i]) << i;
      EXPECT_EQ(di[i], c[2 * i + 1]) << i;
    }
  }
}

TYPED_TEST(FloatKernels, TablesFromTheQuarterWaveSine) {
  using T = TypeParam;
  alignas(16) T sine[64];
  // The builder returns the byte just past what it wrote, so callers can lay tables out one after
  // another.
  uint8_t* end = K<T>::sine(4, sine);
  // Order 4 gives N/4 + 1 = 5 entries, sin(k*pi/8) for k = 0..4; sin(3*pi/8) is written as
  // cos(pi/8).
  const T want[5] = {T(0), static_cast<T>(std::sin(M_PI / 8)), static_cast<T>(std::sin(M_PI / 4)),
                     static_cast<T>(std::cos(M_PI / 8)), T(1)};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(sine[k], want[k]) << k;
  // Five entries take 20 or 40 bytes; the expected ends, 32 and 48, are those counts rounded up to
  // 16.
  EXPECT_EQ(end, reinterpret_cast<uint8_t*>(sine) + (sizeof(T) == 4 ? 32 : 48));
  // Radix-4 twiddles of M = 16: 5 entries; entry 0 all ones, entry 4 is
  // W^4, W^8, W^12 = -i, -1, i.
  using C = typename fftapi::Api<T>::C;
  alignas(16) C tw[32];
  // Five entries of three complex values make 15; 15 * 8 = 120 rounds to 128 for float, 15 * 16 =
  // 240 stays for double.
  EXPECT_EQ(K<T>::twiddles(4, sine, 4, reinterpret_cast<uint8_t*>(tw)), reinterpret_cast<uint8_t*>(tw) + (sizeof(T) == 4 ? 128 : 240));
  // Entry k holds three values, so entry 4 begins at tw[12].
  const T e0[6] = {1, 0, 1, 0, 1, 0}, e4[6] = {0, -1, -1, 0, 0, 1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tw[i].re, e0[2 * i]);
    EXPECT_EQ(tw[i].im, e0[2 * i + 1]);
    EXPECT_EQ(tw[12 + i].re, e4[2 * i]);
    EXPECT_EQ(tw[12 + i].im, e4[2 * i + 1]);
  }
  // Read from a finer table at a stride, the same values.
  alignas(16) T fine[64];
  K<T>::sine(6, fine);
  alignas(16) C tw2[32];
  // The order-6 table has four times the resolution, so the builder reads it at stride 4 and must
  // give the order-4 values to within 1e-7.
  K<T>::twiddles(4, fine, 6, reinterpret_cast<uint8_t*>(tw2));
  for (int i = 0; i < 15; ++i) {
    EXPECT_NEAR(tw2[i].re, tw[i].re, 1e-7);
    EXPECT_NEAR(tw2[i].im, tw[i].im, 1e-7);
  }
  // Real split table entry 0 is (0.5, 0.5); merge table entry k is (cos, -sin).
  alignas(16) C rf[8], ri[8];
  K<T>::real_fwd(4, sine, reinterpret_cast<uint8_t*>(rf));
  K<T>::real_inv(4, sine, reinterpret_cast<uint8_t*>(ri));
  EXPECT_EQ(rf[0].re, T(0.5));
  EXPECT_EQ(rf[0].im, T(0.5));
  // Entry 1 of the merge table is (cos(pi/8), -sin(pi/8)), which are sine[3] and -sine[1] of the
  // order-4 table.
  EXPECT_EQ(ri[1].re, sine[3]);
  EXPECT_EQ(ri[1].im, -sine[1]);
}

// Split step, then the bin-0 steps, then the merge step give back twice the
// input spectrum.
TYPED_TEST(FloatKernels, SplitThenMergeDoublesTheSpectrum) {
  using T = TypeParam;
  using C = typename fftapi::Api<T>::C;
  for (int32_t order : {4, 6, 9}) {
    // A real length of 2^order is handled as m complex values, half as many.
    const int32_t m = 1 << (order - 1);
    // The sine table is sized N/4 plus eight spare entries, and each twiddle table m/2 plus four.
    std::vector<T> sine((1 << order) / 4 + 8);
    K<T>::sine(order, sine.data());
    std::vector<C> tf(m / 2 + 4), ti(m / 2 + 4);
    K<T>::real_fwd(order, sine.data(), reinterpret_cast<uint8_t*>(tf.data()));
    K<T>::real_inv(order, sine.data(), reinterpret_cast<uint8_t*>(ti.data()));
    // Seeding by order makes each order's random spectrum reproducible.
    std::mt19937 g(order);
    std::uniform_real_distribution<double> d(-1, 1);
    std::vector<C> z(m);
    for (auto& e : z) e = C{static_cast<T>(d(g)), static_cast<T>(d(g))};
    std::vector<C> w = z;
    const T a = w[0].re, b = w[0].im;
    // The bin-0 step before the split kernel: bin 0 is replaced by (a + b, a - b).
    w[0] = C{a + b, a - b};
    K<T>::post(w.data(), m, 1, tf.data());
    // The bin-0 step after it applies the same sum and difference to what post left in bin 0.
    const T x0 = w[0].re, xh = w[0].im;
    w[0] = C{x0 + xh, x0 - xh};
    // The merge runs in place with direction -1 and the inverse table; the result must be 2z
    // within 1e-5, which the float instance also meets.
    K<T>::pre(w.data(), w.data(), m, -1, ti.data());
    for (int32_t k = 0; k < m; ++k) {
      EXPECT_NEAR(w[k].re, 2 * z[k].re, 1e-5) << k;
      EXPECT_NEAR(w[k].im, 2 * z[k].im, 1e-5) << k;
    }
  }
}

}  // namespace
