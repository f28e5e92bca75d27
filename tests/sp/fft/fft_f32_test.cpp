// Float transforms of the direct orders, written once and run for single and
// double precision (they share their drivers and kernels): every kind,
// layout, direction and flag against the long-double DFT; the exact
// identities; construction in a caller's buffer; status codes in order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "common/dft_oracle.h"
#include "common/fft_float_api.h"

namespace {

using fftapi::Api;
using fftapi::flag_factor;
using fftapi::Guarded;
using fftapi::random_vec;
using fftapi::same_bits;
using fftapi::tol;
using oracle::Layout;

// An empty fixture; the typed suite runs every test once with float and once with double, and
// TypeParam picks the matching Api<T> bindings.
template <typename T>
class FloatFft : public ::testing::Test {};
using FloatTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(FloatFft, FloatTypes);

// Scaling flags as the construction test decodes them: 1 scales the forward transform by 1/N, 2
// scales the inverse by 1/N, 4 scales both by 1/sqrt(N), and 8 scales neither.
constexpr int32_t kFlags[] = {1, 2, 4, 8};
// The order of these layouts is the index li into fwd_real, inv_real and their in-place tables, so
// index 2 is Half everywhere below.
constexpr Layout kLayouts[] = {Layout::Pk2, Layout::Pkn, Layout::Half};

// ---- Complex and split against the oracle; the exact identities ----

TYPED_TEST(FloatFft, ComplexAndSplitMatchOracle) {
  using T = TypeParam;
  using A = Api<T>;
  using C = typename A::C;
  // Complex and split transforms run only up to A::kDirect, while the real tests below go one
  // order higher.
  for (int32_t order = 0; order <= A::kDirect; ++order) {
    SCOPED_TRACE(order);
    const size_t n = size_t{1} << order;
    // The input is n complex samples interleaved as 2n values, with a seed that changes with the
    // order.
    const std::vector<T> x = random_vec<T>(2 * n, 100 + order);
    const auto xc = oracle::from_interleaved(x.data(), n);
    // The oracle's sign -1 gives the forward transform and +1 the inverse, both unscaled and in
    // long double.
    const auto want_f = oracle::interleave(oracle::dft(xc, -1));
    const auto want_i = oracle::interleave(oracle::dft(xc, +1));
    std::vector<T> unscaled[2];
    // Flag 8 runs first so that unscaled[] holds the unscaled results before flags 1 and 2 are
    // compared against them.
    for (int32_t flag : {8, 1, 2, 4}) {
      SCOPED_TRACE(flag);
      typename A::Spec *cs = nullptr, *ss = nullptr;
      ASSERT_EQ(A::alloc_cx(&cs, order, flag, 0), SP_OK);
      ASSERT_EQ(A::alloc_split(&ss, order, flag, 0), SP_OK);
      for (int inv = 0; inv < 2; ++inv) {
        const auto& want = inv ? want_i : want_f;
        // flag_factor supplies the scale this flag applies in this direction, for example 1/N for
        // flag 1 forward and 1 for flag 1 inverse.
        const long double f = flag_factor(flag, inv, n);
        // Interleaved, out of place with guards around the destination.
        Guarded<T> dst(2 * n);
        const C* src = reinterpret_cast<const C*>(x.data());
        C* d = reinterpret_cast<C*>(dst.data());
        ASSERT_EQ((inv ? A::inv_cx : A::fwd_cx)(src, d, cs, nullptr), SP_OK);
        EXPECT_TRUE(dst.intact());
        EXPECT_LE(oracle::rel_error(dst.data(), oracle::scaled(want, f)), tol<T>(n));
        // In place gives the same bits.
        std::vector<T> ip = x;
        ASSERT_EQ((inv ? A::inv_cx_ip : A::fwd_cx_ip)(reinterpret_cast<C*>(ip.data()), cs, nullptr), SP_OK);
        // In-place and out-of-place runs must give identical bits, not merely results within
        // tolerance.
        EXPECT_TRUE(same_bits(ip.data(), dst.data(), 2 * n));
        // Flags 1 and 2 are exactly 2^-order times the unscaled result.
        if (flag == 8) unscaled[inv].assign(dst.data(), dst.data() + 2 * n);
        // Flag 1 scales only the forward pass and flag 2 only the inverse, so only these pairs
        // carry 1/N; multiplying by a power of two is exact in binary floating point, which is why
        // plain equality with ldexp holds.
        if ((flag == 1 && !inv) || (flag == 2 && inv)) {
          for (size_t k = 0; k < 2 * n; ++k)
            ASSERT_EQ(dst.data()[k], std::ldexp(unscaled[inv][k], -order)) << k;
        }
        // Split, out of place and in place.
        std::vector<T> re(n), im(n);
        // The split form takes the same samples as separate real and imaginary arrays.
        for (size_t k = 0; k < n; ++k) re[k] = x[2 * k], im[k] = x[2 * k + 1];
        Guarded<T> dre(n), dim(n);
        ASSERT_EQ((inv ? A::inv_split : A::fwd_split)(re.data(), im.data(), dre.data(), dim.data(), ss, nullptr), SP_OK);
        EXPECT_TRUE(dre.intact() && dim.intact());
        std::vector<T> sv(2 * n);
        // The split outputs are interleaved again so that the same oracle spectrum and tolerance
        // apply.
        for (size_t k = 0; k < n; ++k) sv[2 * k] = dre.data()[k], sv[2 * k + 1] = dim.data()[k];
        EXPECT_LE(oracle::rel_error(sv.data(), oracle::scaled(want, f)), tol<T>(n));
        // The in-place split run overwrites the deinterleaved copies, which must then match the
        // out-of-place outputs bit for bit.
        ASSERT_EQ((inv ? A::inv_split_ip : A::fwd_split_ip)(re.data(), im.data(), ss, nullptr), SP_OK);
        EXPECT_TRUE(same_bits(re.data(), dre.data(), n) && same_bits(im.data(), dim.data(), n));
      }
      EXPECT_EQ(A::free_cx(cs), SP_OK);
      EXPECT_EQ(A::free_split(ss), SP_OK);
    }
  }
}

// ---- Real transforms ----

// A spectrum layout brought to pk2 order (N values).
template <typename T>
std::vector<T> to_pk2(const T* v, size_t n, Layout l) {
  std::vector<T> out(n);
  // A one-point spectrum has only v[0], and out has a single slot, so writing out[1] below would
  // run past it.
  if (n == 1) {
    out[0] = v[0];
    return out;
  }
  out[0] = v[0];
  if (l == Layout::Pk2) {
    // Pk2 is already the target order; the copy also rewrites out[0] with the same value.
    std::copy(v, v + n, out.begin());
  } else if (l == Layout::Pkn) {
    // Pkn holds the value that pk2 keeps at position 1 in its last slot, so the entries in between
    // shift down by one.
    out[1] = v[n - 1];
    for (size_t i = 2; i < n; ++i) out[i] = v[i - 1];
  } else {
    // Half stores X(N/2) as a real and imaginary pair starting at v[n], so its real part moves to
    // position 1 while the other entries keep their indices.
    out[1] = v[n];
    for (size_t i = 2; i < n; ++i) out[i] = v[i];
  }
  return out;
}

TYPED_TEST(FloatFft, RealForwardMatchesOracleInEveryLayout) {
  using T = TypeParam;
  using A = Api<T>;
  for (int32_t order = 0; order <= A::kDirect + 1; ++order) {
    SCOPED_TRACE(order);
    const size_t n = size_t{1} << order;
    const std::vector<T> x = random_vec<T>(n, 200 + order);
    const auto spec = oracle::dft(oracle::from_real(x.data(), n), -1);
    for (int32_t flag : kFlags) {
      SCOPED_TRACE(flag);
      typename A::Spec* s = nullptr;
      ASSERT_EQ(A::alloc_real(&s, order, flag, 0), SP_OK);
      const long double f = flag_factor(flag, false, n);
      std::vector<T> pk2_of[3];
      for (int li = 0; li < 3; ++li) {
        const Layout l = kLayouts[li];
        // layout_len gives each layout's buffer length; the in-place runs further down give Half n
        // + 2 values.
        const size_t len = oracle::layout_len(l, n);
        Guarded<T> dst(len);
        ASSERT_EQ(A::fwd_real[li](x.data(), dst.data(), s, nullptr), SP_OK);
        EXPECT_TRUE(dst.intact());
        EXPECT_LE(oracle::rel_error(dst.data(), oracle::scaled(oracle::pack_real(spec, l), f)), tol<T>(n)) << li;
        // Half stores the imaginary parts of X(0) and X(N/2), which a real signal makes exactly
        // zero; at n = 1 those two slots coincide.
        if (l == Layout::Half) {
          EXPECT_EQ(dst.data()[1], T(0));
          if (n > 1) {
            EXPECT_EQ(dst.data()[n + 1], T(0));
          }
        }
        // Slots past the n inputs start at 7, so the in-place transform must write the whole
        // layout, including entries beyond the input.
        std::vector<T> ip(len, T(7));
        std::copy(x.begin(), x.end(), ip.begin());
        ASSERT_EQ(A::fwd_real_ip[li](ip.data(), s, nullptr), SP_OK);
        EXPECT_TRUE(same_bits(ip.data(), dst.data(), len)) << li;
        pk2_of[li] = to_pk2(dst.data(), n, l);
      }
      // The three layouts hold the same values.
      EXPECT_TRUE(same_bits(pk2_of[0].data(), pk2_of[1].data(), n));
      EXPECT_TRUE(same_bits(pk2_of[0].data(), pk2_of[2].data(), n));
      EXPECT_EQ(A::free_real(s), SP_OK);
    }
  }
}

TYPED_TEST(FloatFft, RealInverseMatchesOracleInEveryLayout) {
  using T = TypeParam;
  using A = Api<T>;
  for (int32_t order = 0; order <= A::kDirect + 1; ++order) {
    SCOPED_TRACE(order);
    const size_t n = size_t{1} << order;
    // A Hermitian spectrum: that of a random real signal, rounded to T.
    const std::vector<T> y = random_vec<T>(n, 300 + order);
    const auto full = oracle::dft(oracle::from_real(y.data(), n), -1);
    for (int32_t flag : kFlags) {
      SCOPED_TRACE(flag);
      typename A::Spec* s = nullptr;
      ASSERT_EQ(A::alloc_real(&s, order, flag, 0), SP_OK);
      const long double f = flag_factor(flag, true, n);
      std::vector<T> out_of[3];
      for (int li = 0; li < 3; ++li) {
        const Layout l = kLayouts[li];
        const size_t len = oracle::layout_len(l, n);
        const auto packed_ld = oracle::pack_real(full, l);
        std::vector<T> packed(len);
        // The packed spectrum is rounded to T first, so the oracle sees exactly the values the
        // transform reads.
        for (size_t i = 0; i < len; ++i) packed[i] = static_cast<T>(packed_ld[i]);
        // The expected signal comes from unpacking that rounded spectrum and running the oracle's
        // inverse, whose real parts form the output.
        const auto want = oracle::reals(oracle::dft(oracle::unpack_real(packed.data(), n, l), +1));
        Guarded<T> dst(n);
        ASSERT_EQ(A::inv_real[li](packed.data(), dst.data(), s, nullptr), SP_OK);
        EXPECT_TRUE(dst.intact());
        EXPECT_LE(oracle::rel_error(dst.data(), oracle::scaled(want, f)), tol<T>(n)) << li;
        // In place gives the same bits.
        std::vector<T> ip = packed;
        ASSERT_EQ(A::inv_real_ip[li](ip.data(), s, nullptr), SP_OK);
        EXPECT_TRUE(same_bits(ip.data(), dst.data(), n)) << li;
        out_of[li].assign(dst.data(), dst.data() + n);
        if (l == Layout::Half) {
          // The imaginary parts of X(0) and X(N/2) are never read.
          std::vector<T> junk = packed;
          junk[1] = T(123.5);
          if (n > 1) junk[n + 1] = T(-77.25);
          std::vector<T> d2(n);
          ASSERT_EQ(A::inv_real[li](junk.data(), d2.data(), s, nullptr), SP_OK);
          EXPECT_TRUE(same_bits(d2.data(), dst.data(), n));
        }
      }
      EXPECT_TRUE(same_bits(out_of[0].data(), out_of[1].data(), n));
      EXPECT_TRUE(same_bits(out_of[0].data(), out_of[2].data(), n));
      EXPECT_EQ(A::free_real(s), SP_OK);
    }
  }
}

// Forward then inverse: flag 2 and flag 4 give the input back, flag 8 gives
// N times the input.
TYPED_TEST(FloatFft, RoundTripsRestoreTheInput) {
  using T = TypeParam;
  using A = Api<T>;
  using C = typename A::C;
  for (int32_t order = 0; order <= A::kDirect + 1; ++order) {
    SCOPED_TRACE(order);
    const size_t n = size_t{1} << order;
    for (int32_t flag : {2, 4, 8}) {
      // Flag 8 scales neither pass, so the round trip multiplies by N; flag 2 applies 1/N once,
      // and flag 4 applies 1/sqrt(N) twice.
      const long double g = flag == 8 ? static_cast<long double>(n) : 1.0L;
      std::vector<long double> want_c, want_r;
      const std::vector<T> x = random_vec<T>(2 * n, 400 + order);
      for (T v : x) want_c.push_back(g * v);
      for (size_t i = 0; i < n; ++i) want_r.push_back(g * x[i]);
      if (order <= A::kDirect) {
        typename A::Spec* s = nullptr;
        ASSERT_EQ(A::alloc_cx(&s, order, flag, 0), SP_OK);
        std::vector<T> v = x;
        ASSERT_EQ(A::fwd_cx_ip(reinterpret_cast<C*>(v.data()), s, nullptr), SP_OK);
        ASSERT_EQ(A::inv_cx_ip(reinterpret_cast<C*>(v.data()), s, nullptr), SP_OK);
        // The tolerance is doubled because the error of two transforms adds up.
        EXPECT_LE(oracle::rel_error(v.data(), want_c), 2 * tol<T>(n)) << flag;
        A::free_cx(s);
      }
      typename A::Spec* r = nullptr;
      ASSERT_EQ(A::alloc_real(&r, order, flag, 0), SP_OK);
      // n + 2 values give room for the Half layout, index 2, which the real round trip uses in
      // place.
      std::vector<T> v(n + 2);
      std::copy(x.begin(), x.begin() + n, v.begin());
      ASSERT_EQ(A::fwd_real_ip[2](v.data(), r, nullptr), SP_OK);
      ASSERT_EQ(A::inv_real_ip[2](v.data(), r, nullptr), SP_OK);
      EXPECT_LE(oracle::rel_error(v.data(), want_r), 2 * tol<T>(n)) << flag;
      A::free_real(r);
    }
  }
}

// An impulse at sample 0 transforms to exact ones in every kind.
TYPED_TEST(FloatFft, ImpulseGivesExactOnes) {
  using T = TypeParam;
  using A = Api<T>;
  using C = typename A::C;
  for (int32_t order = 0; order <= A::kDirect + 1; ++order) {
    SCOPED_TRACE(order);
    const size_t n = size_t{1} << order;
    if (order <= A::kDirect) {
      typename A::Spec *cs = nullptr, *ss = nullptr;
      ASSERT_EQ(A::alloc_cx(&cs, order, 8, 0), SP_OK);
      ASSERT_EQ(A::alloc_split(&ss, order, 8, 0), SP_OK);
      for (int inv = 0; inv < 2; ++inv) {
        std::vector<C> v(n, C{0, 0});
        v[0].re = 1;
        ASSERT_EQ((inv ? A::inv_cx_ip : A::fwd_cx_ip)(v.data(), cs, nullptr), SP_OK);
        for (size_t k = 0; k < n; ++k) ASSERT_TRUE(v[k].re == 1 && v[k].im == 0) << k;
        std::vector<T> re(n, 0), im(n, 0);
        re[0] = 1;
        ASSERT_EQ((inv ? A::inv_split_ip : A::fwd_split_ip)(re.data(), im.data(), ss, nullptr), SP_OK);
        for (size_t k = 0; k < n; ++k) ASSERT_TRUE(re[k] == 1 && im[k] == 0) << k;
      }
      A::free_cx(cs);
      A::free_split(ss);
    }
    typename A::Spec* r = nullptr;
    ASSERT_EQ(A::alloc_real(&r, order, 8, 0), SP_OK);
    std::vector<T> v(n + 2, T(0));
    v[0] = 1;
    ASSERT_EQ(A::fwd_real_ip[2](v.data(), r, nullptr), SP_OK);
    // Under flag 8 every Half bin from 0 to N/2 must be exactly 1 + 0i, since an impulse needs no
    // rounding.
    for (size_t k = 0; k <= n / 2; ++k) ASSERT_TRUE(v[2 * k] == 1 && v[2 * k + 1] == 0) << k;
    A::free_real(r);
  }
}

// ---- Construction in a caller's buffer ----

// Built in buffers of exactly the reported sizes, starting off a 16-byte
// boundary: the spec stays inside its buffer, the init buffer is scratch only
// (trashing it afterwards changes nothing), and results equal those of the
// init-alloc spec bit for bit, with a supplied or a null work area.
TYPED_TEST(FloatFft, CallerBufferSpecMatchesInitAlloc) {
  using T = TypeParam;
  using A = Api<T>;
  using C = typename A::C;
  // Kind 0 is interleaved complex, 1 is split and 2 is real; the size, init, alloc, bufsize and
  // free functions below are all chosen by it.
  for (int kind = 0; kind < 3; ++kind) {
    for (int32_t order = 0; order <= 14; ++order) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " order " << order);
      const size_t n = size_t{1} << order;
      int32_t sb = -1, ib = -1, wb = -1;
      const auto size_fn = kind == 0 ? A::get_size_cx : kind == 1 ? A::get_size_split : A::get_size_real;
      ASSERT_EQ(size_fn(order, 8, 0, &sb, &ib, &wb), SP_OK);
      // off runs from 1 to 15, so the spec buffer never starts on a 16-byte boundary: order 2
      // gives 11 and order 3 gives 1.
      const size_t off = 1 + (order * 5) % 15;
      Guarded<uint8_t> specbuf(sb, off), initbuf(ib, 15 - off % 15);
      typename A::Spec *bs = nullptr, *as = nullptr;
      const auto init_fn = kind == 0 ? A::init_cx : kind == 1 ? A::init_split : A::init_real;
      const auto alloc_fn = kind == 0 ? A::alloc_cx : kind == 1 ? A::alloc_split : A::alloc_real;
      // The sizes were queried with flag 8 but the spec is built with flag 4; the size queries
      // ignore the flag, so the buffers still fit, and a null init buffer is passed when ib is 0.
      ASSERT_EQ(init_fn(&bs, order, 4, 0, specbuf.bytes(), ib > 0 ? initbuf.bytes() : nullptr), SP_OK);
      ASSERT_EQ(alloc_fn(&as, order, 4, 0), SP_OK);
      EXPECT_TRUE(specbuf.intact());
      EXPECT_TRUE(initbuf.intact());
      EXPECT_EQ(reinterpret_cast<uintptr_t>(bs) % 16, 0u);
      // The spec header starts at the first 16-byte boundary inside the caller's buffer and must
      // still fit in the exact reported size.
      EXPECT_EQ(reinterpret_cast<uint8_t*>(bs), reinterpret_cast<uint8_t*>(
                    (reinterpret_cast<uintptr_t>(specbuf.bytes()) + 15) & ~uintptr_t{15}));
      // owned tells a caller-buffer spec (0) from an allocated one (1).
      EXPECT_EQ(bs->owned, 0);
      EXPECT_EQ(as->owned, 1);
      // The init buffer is trashed before any transform, so equal results below show that the spec
      // keeps nothing in it.
      if (ib > 0) std::memset(initbuf.bytes(), 0x5A, ib);
      int32_t bz1 = -1, bz2 = -1;
      const auto bufsize_fn = kind == 0 ? A::bufsize_cx : kind == 1 ? A::bufsize_split : A::bufsize_real;
      ASSERT_EQ(bufsize_fn(bs, &bz1), SP_OK);
      ASSERT_EQ(bufsize_fn(as, &bz2), SP_OK);
      EXPECT_EQ(bz1, wb);
      EXPECT_EQ(bz2, wb);
      // The work area gets at least one byte, so a kind with no work size still receives a
      // non-null area.
      Guarded<uint8_t> work(wb > 0 ? wb : 1, 3);
      // 2n + 2 values hold the complex inputs and also the n + 2 values that Half-layout real
      // inputs need.
      const std::vector<T> x = random_vec<T>(2 * n + 2, 500 + order);
      std::vector<T> a(2 * n + 2), b(2 * n + 2);
      for (int inv = 0; inv < 2; ++inv) {
        if (kind == 0) {
          auto fn = inv ? A::inv_cx : A::fwd_cx;
          ASSERT_EQ(fn(reinterpret_cast<const C*>(x.data()), reinterpret_cast<C*>(a.data()), as, nullptr), SP_OK);
          // The allocated spec runs with a null work area and the caller-buffer spec with a
          // supplied one; both must give the same bits.
          ASSERT_EQ(fn(reinterpret_cast<const C*>(x.data()), reinterpret_cast<C*>(b.data()), bs, work.bytes()), SP_OK);
        } else if (kind == 1) {
          auto fn = inv ? A::inv_split : A::fwd_split;
          // The split kind reads the first n values of x as real parts and the next n as imaginary
          // parts.
          ASSERT_EQ(fn(x.data(), x.data() + n, a.data(), a.data() + n, as, nullptr), SP_OK);
          ASSERT_EQ(fn(x.data(), x.data() + n, b.data(), b.data() + n, bs, work.bytes()), SP_OK);
        } else {
          auto fn = inv ? A::inv_real[2] : A::fwd_real[2];
          ASSERT_EQ(fn(x.data(), a.data(), as, nullptr), SP_OK);
          ASSERT_EQ(fn(x.data(), b.data(), bs, work.bytes()), SP_OK);
        }
        EXPECT_TRUE(work.intact());
        EXPECT_TRUE(same_bits(a.data(), b.data(), 2 * n)) << inv;
      }
      const auto free_fn = kind == 0 ? A::free_cx : kind == 1 ? A::free_split : A::free_real;
      EXPECT_EQ(free_fn(as), SP_OK);
      EXPECT_EQ(free_fn(bs), SP_OK);
      // Released in a caller's buffer: every later use is refused by kind.
      EXPECT_EQ(free_fn(bs), SP_ERR_SPEC_KIND);
      EXPECT_EQ(bufsize_fn(bs, &bz1), SP_ERR_SPEC_KIND);
      EXPECT_EQ(specbuf.intact(), true);
    }
  }
}

// ---- Status codes and their order ----

TYPED_TEST(FloatFft, SizeQueriesCheckOrderThenOutputs) {
  using T = TypeParam;
  using A = Api<T>;
  int32_t s, i, w;
  for (auto fn : {A::get_size_cx, A::get_size_split, A::get_size_real}) {
    // The order is checked before the output pointers, so order 31 reports the order error even
    // though all three outputs are null.
    EXPECT_EQ(fn(31, 8, 0, nullptr, nullptr, nullptr), SP_ERR_FFT_ORDER);
    EXPECT_EQ(fn(-1, 8, 0, &s, &i, &w), SP_ERR_FFT_ORDER);
    EXPECT_EQ(fn(4, 8, 0, nullptr, &i, &w), SP_ERR_NULL);
    EXPECT_EQ(fn(4, 8, 0, &s, nullptr, &w), SP_ERR_NULL);
    EXPECT_EQ(fn(4, 8, 0, &s, &i, nullptr), SP_ERR_NULL);
    // The flag is not examined.
    EXPECT_EQ(fn(4, 3, 0, &s, &i, &w), SP_OK);
    // Sizes past the 32-bit results are refused rather than wrapped.
    s = i = w = 77;
    // Order 30 is a valid order, but its sizes do not fit in int32; the call fails and leaves the
    // outputs as they were.
    EXPECT_EQ(fn(30, 8, 0, &s, &i, &w), SP_ERR_NO_MEMORY);
    EXPECT_EQ(s, 77);
  }
  int32_t s2, i2, w2;
  // Complex and split give the same three sizes at order 9, even with a different flag and hint.
  ASSERT_EQ(A::get_size_cx(9, 8, 0, &s, &i, &w), SP_OK);
  ASSERT_EQ(A::get_size_split(9, 1, 2, &s2, &i2, &w2), SP_OK);
  EXPECT_EQ(s, s2);
  EXPECT_EQ(i, i2);
  EXPECT_EQ(w, w2);
  for (int32_t order = 0; order <= 3; ++order) {
    for (auto fn : {A::get_size_cx, A::get_size_real}) {
      ASSERT_EQ(fn(order, 8, 0, &s, &i, &w), SP_OK);
      // Orders 0 to 3 need only a fixed-size spec whose size depends on the precision, with no
      // init buffer and no work area.
      EXPECT_EQ(s, sizeof(T) == 4 ? 144 : 152);
      EXPECT_EQ(i, 0);
      EXPECT_EQ(w, 0);
    }
  }
}

TYPED_TEST(FloatFft, ConstructionStatusesInOrder) {
  using T = TypeParam;
  using A = Api<T>;
  // The sentinel is never dereferenced; it only shows whether a failing call wrote the out
  // pointer.
  typename A::Spec* s = reinterpret_cast<typename A::Spec*>(0x1);
  typename A::Spec* const sentinel = s;
  std::vector<uint8_t> sb(4096), ib(4096);
  for (auto fn : {A::alloc_cx, A::alloc_split, A::alloc_real}) {
    // The null out pointer is reported first, ahead of the bad order and the bad flag.
    EXPECT_EQ(fn(nullptr, 31, 3, 0), SP_ERR_NULL);
    EXPECT_EQ(fn(&s, 31, 3, 0), SP_ERR_FFT_ORDER);
    EXPECT_EQ(fn(&s, -1, 8, 0), SP_ERR_FFT_ORDER);
    // Flag 5 is not one of the four flags, and neither is flag 0.
    EXPECT_EQ(fn(&s, 5, 3, 0), SP_ERR_FFT_FLAG);  // and leaves no memory behind
    EXPECT_EQ(fn(&s, 0, 0, 0), SP_ERR_FFT_FLAG);
    EXPECT_EQ(fn(&s, 30, 8, 0), SP_ERR_NO_MEMORY);
    EXPECT_EQ(s, sentinel);  // the out pointer is written only on success
  }
  for (auto fn : {A::init_cx, A::init_split, A::init_real}) {
    EXPECT_EQ(fn(nullptr, 31, 3, 0, nullptr, nullptr), SP_ERR_NULL);
    EXPECT_EQ(fn(&s, 31, 3, 0, nullptr, nullptr), SP_ERR_FFT_ORDER);
    // For init, the null spec buffer is checked after the order but before the flag: flag 3 gives
    // the null error here and the flag error only once a buffer is supplied.
    EXPECT_EQ(fn(&s, 5, 3, 0, nullptr, nullptr), SP_ERR_NULL);
    EXPECT_EQ(fn(&s, 5, 3, 0, sb.data(), nullptr), SP_ERR_FFT_FLAG);
    // Order 5 needs an init buffer, so leaving it null is refused.
    EXPECT_EQ(fn(&s, 5, 8, 0, sb.data(), nullptr), SP_ERR_NULL);
    EXPECT_EQ(s, sentinel);
    // Orders up to 3 need no init buffer.
    EXPECT_EQ(fn(&s, 3, 8, 0, sb.data(), nullptr), SP_OK);
    // The spec sits at the first 16-byte boundary in sb: when sb's address mod 16 is 4 the offset
    // is 12, and when it is 0 the offset is 0.
    EXPECT_EQ(s, reinterpret_cast<typename A::Spec*>(sb.data() + ((16 - reinterpret_cast<uintptr_t>(sb.data()) % 16) % 16)));
    s = sentinel;
  }
  // After the init buffer is refused, the half-built header answers -17.
  ASSERT_EQ(A::init_cx(&s, 5, 8, 0, sb.data(), nullptr), SP_ERR_NULL);
  int32_t w;
  auto* hdr = reinterpret_cast<typename A::Spec*>(sb.data() + ((16 - reinterpret_cast<uintptr_t>(sb.data()) % 16) % 16));
  EXPECT_EQ(A::bufsize_cx(hdr, &w), SP_ERR_SPEC_KIND);
  // The flag decoding.
  for (int32_t order : {0, 3, 5}) {
    // The expected factor at order 3 is 1/sqrt(8) for flag 4, 1/8 for flags 1 and 2, and 0 for
    // flag 8; at order 0 every scaling flag gives 1.
    const double n = std::ldexp(1.0, order);
    for (int32_t flag : kFlags) {
      typename A::Spec* p = nullptr;
      // The hint 7 is stored as given; construction does not act on it.
      ASSERT_EQ(A::alloc_real(&p, order, flag, 7), SP_OK);
      EXPECT_EQ(p->kind, A::kReal);
      EXPECT_EQ(p->order, order);
      EXPECT_EQ(p->hint, 7);
      EXPECT_EQ(p->fwd_scaled, flag == 1 || flag == 4 ? 1 : 0);
      EXPECT_EQ(p->inv_scaled, flag == 2 || flag == 4 ? 1 : 0);
      const T want = flag == 8 ? T(0) : flag == 4 ? static_cast<T>(1.0 / std::sqrt(n)) : T(1) / static_cast<T>(n);
      EXPECT_EQ(p->factor, want);
      A::free_real(p);
    }
  }
}

TYPED_TEST(FloatFft, TransformStatusesInOrderLeaveDestinationAlone) {
  using T = TypeParam;
  using A = Api<T>;
  using C = typename A::C;
  typename A::Spec *cs = nullptr, *ss = nullptr, *rs = nullptr;
  // Order 5 means 32 points, and the 128-value buffers cover every kind and layout at that size.
  ASSERT_EQ(A::alloc_cx(&cs, 5, 8, 0), SP_OK);
  ASSERT_EQ(A::alloc_split(&ss, 5, 8, 0), SP_OK);
  ASSERT_EQ(A::alloc_real(&rs, 5, 8, 0), SP_OK);
  // dst and dst2 both start as all 9s, so the bitwise comparison at the end shows that no refused
  // call wrote the destination.
  std::vector<T> src(128, T(1)), dst(128, T(9)), dst2(128, T(9));
  C* cd = reinterpret_cast<C*>(dst.data());
  const C* csrc = reinterpret_cast<const C*>(src.data());
  for (auto fn : {A::fwd_cx, A::inv_cx}) {
    EXPECT_EQ(fn(nullptr, nullptr, nullptr, nullptr), SP_ERR_NULL);
    // The spec kind is checked before the data pointers, so a split spec with null data reports
    // the kind error.
    EXPECT_EQ(fn(nullptr, nullptr, ss, nullptr), SP_ERR_SPEC_KIND);  // kind before data
    EXPECT_EQ(fn(csrc, cd, rs, nullptr), SP_ERR_SPEC_KIND);
    EXPECT_EQ(fn(nullptr, cd, cs, nullptr), SP_ERR_NULL);
    EXPECT_EQ(fn(csrc, nullptr, cs, nullptr), SP_ERR_NULL);
  }
  for (auto fn : {A::fwd_cx_ip, A::inv_cx_ip}) {
    EXPECT_EQ(fn(cd, nullptr, nullptr), SP_ERR_NULL);
    EXPECT_EQ(fn(nullptr, ss, nullptr), SP_ERR_SPEC_KIND);
    EXPECT_EQ(fn(nullptr, cs, nullptr), SP_ERR_NULL);
  }
  for (auto fn : {A::fwd_split, A::inv_split}) {
    T* d = dst.data();
    // A null spec is reported as the null error even when all the data pointers are valid.
    EXPECT_EQ(fn(src.data(), src.data(), d, d + 32, nullptr, nullptr), SP_ERR_NULL);
    EXPECT_EQ(fn(nullptr, nullptr, nullptr, nullptr, cs, nullptr), SP_ERR_SPEC_KIND);
    EXPECT_EQ(fn(nullptr, src.data(), d, d + 32, ss, nullptr), SP_ERR_NULL);
    EXPECT_EQ(fn(src.data(), nullptr, d, d + 32, ss, nullptr), SP_ERR_NULL);
    EXPECT_EQ(fn(src.data(), src.data(), nullptr, d + 32, ss, nullptr), SP_ERR_NULL);
    EXPECT_EQ(fn(src.data(), src.data(), d, nullptr, ss, nullptr), SP_ERR_NULL);
  }
  for (auto fn : {A::fwd_split_ip, A::inv_split_ip}) {
    EXPECT_EQ(fn(dst.data(), dst.data() + 32, cs, nullptr), SP_ERR_SPEC_KIND);
    EXPECT_EQ(fn(nullptr, dst.data() + 32, ss, nullptr), SP_ERR_NULL);
  }
  for (int li = 0; li < 3; ++li) {
    for (auto fn : {A::fwd_real[li], A::inv_real[li]}) {
      EXPECT_EQ(fn(src.data(), dst.data(), nullptr, nullptr), SP_ERR_NULL);
      EXPECT_EQ(fn(nullptr, nullptr, cs, nullptr), SP_ERR_SPEC_KIND);
      EXPECT_EQ(fn(nullptr, dst.data(), rs, nullptr), SP_ERR_NULL);
      EXPECT_EQ(fn(src.data(), nullptr, rs, nullptr), SP_ERR_NULL);
    }
    for (auto fn : {A::fwd_real_ip[li], A::inv_real_ip[li]}) {
      EXPECT_EQ(fn(dst.data(), ss, nullptr), SP_ERR_SPEC_KIND);
      EXPECT_EQ(fn(nullptr, rs, nullptr), SP_ERR_NULL);
    }
  }
  // Every call above failed, so dst must still equal its untouched copy.
  EXPECT_TRUE(same_bits(dst.data(), dst2.data(), dst.size()));
  int32_t w = 5;
  EXPECT_EQ(A::bufsize_cx(nullptr, &w), SP_ERR_NULL);
  EXPECT_EQ(A::bufsize_cx(cs, nullptr), SP_ERR_NULL);
  EXPECT_EQ(A::bufsize_cx(ss, &w), SP_ERR_SPEC_KIND);
  EXPECT_EQ(A::bufsize_split(cs, &w), SP_ERR_SPEC_KIND);
  EXPECT_EQ(A::bufsize_real(cs, &w), SP_ERR_SPEC_KIND);
  // Failing bufsize calls leave the output at 5.
  EXPECT_EQ(w, 5);
  EXPECT_EQ(A::free_cx(nullptr), SP_ERR_NULL);
  EXPECT_EQ(A::free_cx(ss), SP_ERR_SPEC_KIND);
  EXPECT_EQ(A::free_split(rs), SP_ERR_SPEC_KIND);
  EXPECT_EQ(A::free_real(cs), SP_ERR_SPEC_KIND);
  // The refused frees released nothing, so each spec can still be freed once by its own kind's
  // function.
  EXPECT_EQ(A::free_cx(cs), SP_OK);
  EXPECT_EQ(A::free_split(ss), SP_OK);
  EXPECT_EQ(A::free_real(rs), SP_OK);
}

}  // namespace
