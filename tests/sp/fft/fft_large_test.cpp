// Float transforms above the direct radix-4 limit (four-step and blocked
// paths): against a long-double reference transform (itself checked against
// the naive DFT), round trips, exact identities, work areas, and one long
// transform that exercises blocked rows and nested levels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "common/dft_oracle.h"
#include "common/fft_float_api.h"
#include "sp/fft/fft_large.h"

namespace {

using fftapi::Api;
using fftapi::Guarded;
using fftapi::random_vec;
using fftapi::same_bits;
using fftapi::tol;
using oracle::Layout;

template <typename T>
class LargeFft : public ::testing::Test {};
using FloatTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(LargeFft, FloatTypes);

// The reference transform used for long lengths agrees with the naive sum.
TEST(LargeFftOracle, RecursiveReferenceMatchesNaiveDft) {
  for (size_t n : {1u, 2u, 8u, 64u, 512u}) {
    const std::vector<double> x = random_vec<double>(2 * n, 7);
    const auto xc = oracle::from_interleaved(x.data(), n);
    for (int sign : {-1, 1}) {
      const auto a = oracle::interleave(oracle::fft(xc, sign));
      const auto b = oracle::interleave(oracle::dft(xc, sign));
      long double maxd = 0;
      for (size_t i = 0; i < a.size(); ++i) maxd = std::fmax(maxd, std::fabs(a[i] - b[i]));
      EXPECT_LT(maxd, 1e-15L * static_cast<long double>(n)) << n;
    }
  }
}

// Orders just above the direct limit up to 16: complex and split, both
// directions, flags 8 and 4; flag 1 and 2 are exactly 2^-order times flag 8;
// in place equals out of place and a null work area equals a supplied one.
TYPED_TEST(LargeFft, ComplexAndSplitMatchReference) {
  using T = TypeParam;
  using A = Api<T>;
  using C = typename A::C;
  for (int32_t order = A::kDirect + 1; order <= 16; ++order) {
    SCOPED_TRACE(order);
    const size_t n = size_t{1} << order;
    const std::vector<T> x = random_vec<T>(2 * n, 1000 + order);
    const auto xc = oracle::from_interleaved(x.data(), n);
    const std::vector<long double> want[2] = {oracle::interleave(oracle::fft(xc, -1)),
                                              oracle::interleave(oracle::fft(xc, +1))};
    std::vector<T> plain[2];
    for (int32_t flag : {8, 4, 1, 2}) {
      SCOPED_TRACE(flag);
      typename A::Spec *cs = nullptr, *ss = nullptr;
      ASSERT_EQ(A::alloc_cx(&cs, order, flag, 0), SP_OK);
      ASSERT_EQ(A::alloc_split(&ss, order, flag, 0), SP_OK);
      int32_t wb = -1;
      ASSERT_EQ(A::bufsize_cx(cs, &wb), SP_OK);
      for (int inv = 0; inv < 2; ++inv) {
        const bool scaled_dir = flag == 4 || (flag == 1 && !inv) || (flag == 2 && inv);
        Guarded<T> dst(2 * n);
        ASSERT_EQ((inv ? A::inv_cx : A::fwd_cx)(reinterpret_cast<const C*>(x.data()), reinterpret_cast<C*>(dst.data()),
                                                cs, nullptr),
                  SP_OK);
        EXPECT_TRUE(dst.intact());
        if (flag == 8) {
          EXPECT_LE(oracle::rel_error(dst.data(), want[inv]), tol<T>(n));
          plain[inv].assign(dst.data(), dst.data() + 2 * n);
        } else if (flag == 4) {
          const long double f = 1.0L / std::sqrt(static_cast<long double>(n));
          EXPECT_LE(oracle::rel_error(dst.data(), oracle::scaled(want[inv], f)), tol<T>(n));
        } else if (scaled_dir) {
          for (size_t k = 0; k < 2 * n; ++k) ASSERT_EQ(dst.data()[k], std::ldexp(plain[inv][k], -order)) << k;
        } else {
          EXPECT_TRUE(same_bits(dst.data(), plain[inv].data(), 2 * n));
        }
        // In place with a supplied, misaligned work area: the same bits.
        Guarded<uint8_t> work(wb > 0 ? wb : 1, 5);
        std::vector<T> ip = x;
        ASSERT_EQ((inv ? A::inv_cx_ip : A::fwd_cx_ip)(reinterpret_cast<C*>(ip.data()), cs, work.bytes()), SP_OK);
        EXPECT_TRUE(work.intact());
        EXPECT_TRUE(same_bits(ip.data(), dst.data(), 2 * n));
        // Split.
        std::vector<T> re(n), im(n);
        for (size_t k = 0; k < n; ++k) re[k] = x[2 * k], im[k] = x[2 * k + 1];
        Guarded<T> dre(n), dim(n);
        ASSERT_EQ((inv ? A::inv_split : A::fwd_split)(re.data(), im.data(), dre.data(), dim.data(), ss, nullptr), SP_OK);
        EXPECT_TRUE(dre.intact() && dim.intact());
        std::vector<T> sv(2 * n);
        for (size_t k = 0; k < n; ++k) sv[2 * k] = dre.data()[k], sv[2 * k + 1] = dim.data()[k];
        const long double f = flag == 4 ? 1.0L / std::sqrt(static_cast<long double>(n))
                              : scaled_dir ? 1.0L / static_cast<long double>(n)
                                           : 1.0L;
        EXPECT_LE(oracle::rel_error(sv.data(), oracle::scaled(want[inv], f)), tol<T>(n));
        ASSERT_EQ((inv ? A::inv_split_ip : A::fwd_split_ip)(re.data(), im.data(), ss, work.bytes()), SP_OK);
        EXPECT_TRUE(same_bits(re.data(), dre.data(), n) && same_bits(im.data(), dim.data(), n));
      }
      A::free_cx(cs);
      A::free_split(ss);
    }
  }
}

// Real transforms whose half-length transform takes the large path.
TYPED_TEST(LargeFft, RealMatchesReferenceAndRoundTrips) {
  using T = TypeParam;
  using A = Api<T>;
  for (int32_t order = A::kDirect + 2; order <= 16; ++order) {
    SCOPED_TRACE(order);
    const size_t n = size_t{1} << order;
    const std::vector<T> x = random_vec<T>(n, 2000 + order);
    const auto spec = oracle::fft(oracle::from_real(x.data(), n), -1);
    typename A::Spec* s = nullptr;
    ASSERT_EQ(A::alloc_real(&s, order, 2, 0), SP_OK);
    for (int li = 0; li < 3; ++li) {
      const Layout l = static_cast<Layout>(li);
      const size_t len = oracle::layout_len(l, n);
      Guarded<T> dst(len);
      ASSERT_EQ(A::fwd_real[li](x.data(), dst.data(), s, nullptr), SP_OK);
      EXPECT_TRUE(dst.intact());
      EXPECT_LE(oracle::rel_error(dst.data(), oracle::pack_real(spec, l)), tol<T>(n)) << li;
      // The inverse of that spectrum against the reference, then the round trip.
      const auto want = oracle::reals(oracle::fft(oracle::unpack_real(dst.data(), n, l), +1));
      Guarded<T> back(n);
      ASSERT_EQ(A::inv_real[li](dst.data(), back.data(), s, nullptr), SP_OK);
      EXPECT_TRUE(back.intact());
      EXPECT_LE(oracle::rel_error(back.data(), oracle::scaled(want, 1.0L / static_cast<long double>(n))), tol<T>(n));
      std::vector<long double> xin(x.begin(), x.end());
      EXPECT_LE(oracle::rel_error(back.data(), xin), 2 * tol<T>(n));
    }
    // Flag 1 scales the forward result by exactly 2^-order; flag 4 by
    // 1/sqrt(N) in both directions.
    std::vector<T> plain(n), sc(n + 2);
    ASSERT_EQ(A::fwd_real[0](x.data(), plain.data(), s, nullptr), SP_OK);
    A::free_real(s);
    ASSERT_EQ(A::alloc_real(&s, order, 1, 0), SP_OK);
    ASSERT_EQ(A::fwd_real[0](x.data(), sc.data(), s, nullptr), SP_OK);
    for (size_t k = 0; k < n; ++k) ASSERT_EQ(sc[k], std::ldexp(plain[k], -order)) << k;
    A::free_real(s);
    ASSERT_EQ(A::alloc_real(&s, order, 4, 0), SP_OK);
    ASSERT_EQ(A::fwd_real[2](x.data(), sc.data(), s, nullptr), SP_OK);
    const long double f = 1.0L / std::sqrt(static_cast<long double>(n));
    EXPECT_LE(oracle::rel_error(sc.data(), oracle::scaled(oracle::pack_real(spec, Layout::Half), f)), tol<T>(n));
    ASSERT_EQ(A::inv_real_ip[2](sc.data(), s, nullptr), SP_OK);
    EXPECT_LE(oracle::rel_error(sc.data(), std::vector<long double>(x.begin(), x.end())), 2 * tol<T>(n));
    A::free_real(s);
  }
}

// Work areas: the blocked orders need none; a four-step level needs four
// columns of its column length.
TYPED_TEST(LargeFft, WorkAreaSizes) {
  using T = TypeParam;
  using A = Api<T>;
  const bool single = sizeof(T) == 4;
  const int32_t blocked[] = {A::kDirect + 1, A::kDirect + 2};
  for (int32_t order : blocked) {
    typename A::Spec* s = nullptr;
    int32_t sb, ib, wb, q = -1;
    ASSERT_EQ(A::get_size_cx(order, 8, 0, &sb, &ib, &wb), SP_OK);
    EXPECT_EQ(wb, 0) << order;
    ASSERT_EQ(A::alloc_cx(&s, order, 8, 0), SP_OK);
    ASSERT_EQ(A::bufsize_cx(s, &q), SP_OK);
    EXPECT_EQ(q, 0);
    A::free_cx(s);
  }
  // Single precision order 13: 32 rows of 256; double order 12: 16 rows of 256.
  const int32_t order = single ? 13 : 12;
  typename A::Spec* s = nullptr;
  int32_t sb, ib, wb, q = -1;
  ASSERT_EQ(A::get_size_cx(order, 8, 0, &sb, &ib, &wb), SP_OK);
  EXPECT_EQ(wb, 1040);
  ASSERT_EQ(A::alloc_split(&s, order, 8, 0), SP_OK);
  ASSERT_EQ(A::bufsize_split(s, &q), SP_OK);
  EXPECT_EQ(q, 1040);
  EXPECT_EQ(s->work_bytes, 1024);
  A::free_split(s);
  // Real specs take the path of their half length.
  ASSERT_EQ(A::get_size_real(A::kDirect + 1, 8, 0, &sb, &ib, &wb), SP_OK);
  EXPECT_EQ(wb, 0);
  ASSERT_EQ(A::get_size_real(order + 1, 8, 0, &sb, &ib, &wb), SP_OK);
  EXPECT_EQ(wb, 1040);
}

TEST(LargeFftSizes, DeepestLevelsOfTheLongestOrders) {
  int64_t s, i, w;
  // Double order 30 nests three levels (rows of 21, 13, then 8) under
  // columns of order 9: four columns of 512 complex doubles.
  sp_fft_large_size_f64(30, &s, &i, &w);
  EXPECT_EQ(w, 64 * 512);
  EXPECT_GT(s, int64_t{1} << 34);  // 16 N bytes of inter-step twiddles alone
  sp_fft_large_size_f32(30, &s, &i, &w);
  EXPECT_EQ(w, 32 * 1024);
  // The blocked sizes: pass twiddles plus one radix-4 table.
  sp_fft_large_size_f32(11, &s, &i, &w);
  EXPECT_EQ(s, 8 * 512 + 8208);
  EXPECT_EQ(i, 0);
  sp_fft_large_size_f64(10, &s, &i, &w);
  EXPECT_EQ(s, 16 * 256 + 8208);
}

// The large-order tables laid in a caller's buffer stay inside the reported
// spec bytes and the scratch inside the init bytes, for one level, blocked
// rows under a level and two nested levels.
TYPED_TEST(LargeFft, CallerBufferHoldsTheLargeTables) {
  using T = TypeParam;
  using A = Api<T>;
  for (int32_t order : {15, 17, 20, 21}) {
    for (bool real : {false, true}) {
      SCOPED_TRACE(testing::Message() << "order " << order << " real " << real);
      int32_t sb, ib, wb;
      ASSERT_EQ((real ? A::get_size_real : A::get_size_cx)(order, 8, 0, &sb, &ib, &wb), SP_OK);
      Guarded<uint8_t> specbuf(sb, 9), initbuf(ib, 13);
      typename A::Spec* s = nullptr;
      ASSERT_EQ((real ? A::init_real : A::init_cx)(&s, order, 8, 0, specbuf.bytes(), initbuf.bytes()), SP_OK);
      EXPECT_TRUE(specbuf.intact());
      EXPECT_TRUE(initbuf.intact());
      int32_t q = -1;
      ASSERT_EQ((real ? A::bufsize_real : A::bufsize_cx)(s, &q), SP_OK);
      EXPECT_EQ(q, wb);
    }
  }
}

// The largest orders whose sizes fit the 32-bit results are built; the next
// order is refused with the memory status.
TYPED_TEST(LargeFft, SizesPastInt32AreRefused) {
  using T = TypeParam;
  using A = Api<T>;
  for (auto fn : {A::get_size_cx, A::get_size_real}) {
    int32_t last = -1;
    for (int32_t order = 0; order <= 30; ++order) {
      int32_t sb, ib, wb;
      const SpStatus st = fn(order, 8, 0, &sb, &ib, &wb);
      if (st == SP_OK) {
        EXPECT_EQ(last, order - 1) << "accepted after a refusal";
        last = order;
        EXPECT_GT(sb, 0);
      } else {
        EXPECT_EQ(st, SP_ERR_NO_MEMORY);
      }
    }
    EXPECT_GE(last, 24);
    EXPECT_LT(last, 30);
  }
}

// A long transform that runs in about a second: single precision order 21
// (rows of order 11 by the blocked method under 1024-point columns), double
// precision order 21 (two nested levels). A tone lands in one bin; random data
// makes the round trip.
TYPED_TEST(LargeFft, LongTransformToneAndRoundTrip) {
  using T = TypeParam;
  using A = Api<T>;
  using C = typename A::C;
  const int32_t order = 21;
  const size_t n = size_t{1} << order;
  typename A::Spec* s = nullptr;
  ASSERT_EQ(A::alloc_cx(&s, order, 2, 0), SP_OK);
  int32_t wb = 0;
  ASSERT_EQ(A::bufsize_cx(s, &wb), SP_OK);
  std::vector<uint8_t> work(static_cast<size_t>(wb) + 1);
  const size_t k0 = 123457;
  std::vector<C> v(n);
  for (size_t j = 0; j < n; ++j) {
    const double a = 6.283185307179586 * static_cast<double>((j * k0) % n) / static_cast<double>(n);
    v[j].re = static_cast<T>(std::cos(a));
    v[j].im = static_cast<T>(std::sin(a));
  }
  ASSERT_EQ(A::fwd_cx_ip(v.data(), s, work.data()), SP_OK);
  long double maxoff = 0;
  for (size_t k = 0; k < n; ++k) {
    if (k == k0) continue;
    maxoff = std::fmax(maxoff, std::fmax(std::fabs(static_cast<long double>(v[k].re)),
                                         std::fabs(static_cast<long double>(v[k].im))));
  }
  const long double nn = static_cast<long double>(n);
  EXPECT_LE(std::fabs(v[k0].re - nn) / nn, tol<T>(n));
  EXPECT_LE(std::fabs(static_cast<long double>(v[k0].im)) / nn, tol<T>(n));
  EXPECT_LE(maxoff / nn, tol<T>(n));

  const std::vector<T> x = random_vec<T>(2 * n, 31);
  std::vector<T> y = x;
  ASSERT_EQ(A::fwd_cx_ip(reinterpret_cast<C*>(y.data()), s, nullptr), SP_OK);
  ASSERT_EQ(A::inv_cx_ip(reinterpret_cast<C*>(y.data()), s, work.data()), SP_OK);
  long double maxd = 0;
  for (size_t i = 0; i < 2 * n; ++i) maxd = std::fmax(maxd, std::fabs(static_cast<long double>(y[i]) - x[i]));
  EXPECT_LE(maxd, 2 * tol<T>(n));  // the input's largest magnitude is about 1
  A::free_cx(s);
}

// The impulse at sample 0 gives exact ones; at sample 1 it gives W^k.
TYPED_TEST(LargeFft, ImpulsesAtLargeOrders) {
  using T = TypeParam;
  using A = Api<T>;
  using C = typename A::C;
  for (int32_t order : {A::kDirect + 1, 13, 17}) {
    SCOPED_TRACE(order);
    const size_t n = size_t{1} << order;
    typename A::Spec* s = nullptr;
    ASSERT_EQ(A::alloc_cx(&s, order, 8, 0), SP_OK);
    std::vector<C> v(n, C{0, 0});
    v[0].re = 1;
    ASSERT_EQ(A::fwd_cx_ip(v.data(), s, nullptr), SP_OK);
    for (size_t k = 0; k < n; ++k) ASSERT_TRUE(v[k].re == 1 && v[k].im == 0) << k;
    std::fill(v.begin(), v.end(), C{0, 0});
    v[1].re = 1;
    ASSERT_EQ(A::fwd_cx_ip(v.data(), s, nullptr), SP_OK);
    long double err = 0;
    const long double two_pi = 6.283185307179586476925286766559L;
    for (size_t k = 0; k < n; ++k) {
      const long double a = two_pi * static_cast<long double>(k) / static_cast<long double>(n);
      err = std::fmax(err, std::fabs(v[k].re - std::cos(a)));
      err = std::fmax(err, std::fabs(v[k].im + std::sin(a)));
    }
    EXPECT_LE(err, tol<T>(n));
    A::free_cx(s);
  }
}

}  // namespace
