// Square roots: the 8- and 16-bit members for every input against an exact
// integer reference (rounded root times 2^-sf, ties to even, capped); the
// 32- and 64-bit members on random values, squares and ties +-1; complex and
// float members against std::sqrt; tables against their definitions.
#include "sp/vector/sqrt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "sp/core/sp_dispatch.h"
#include "sp/vector/vector_tables.h"
#include "tests/common/test_data.h"

namespace {

using u128 = unsigned __int128;

// floor(sqrt(v)) for v < 2^126: a long-double estimate, then corrected.
u128 isqrt_ref(u128 v) {
  // The long-double root can be slightly off for large v, so the two loops step it down, then up,
  // until r^2 <= v < (r + 1)^2. The bound v < 2^126 keeps (r + 1)^2 within 128 bits.
  u128 r = static_cast<u128>(sqrtl(static_cast<long double>(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

// Exact reference: sqrt(x) * 2^-sf rounded to nearest, ties to even, capped.
// (2k+1) * 2^(sf-1) is the tie between k and k+1 at scale 2^-sf.
uint64_t ref_root(uint64_t x, int64_t sf, uint64_t cap) {
  // Zero gives 0 at every scale, even one that would otherwise cap.
  if (x == 0) return 0;
  if (sf > 0) {
    // Any x below 2^64 has a root below 2^32, so past sf 40 the scaled root is below 2^-9 and
    // rounds to 0.
    if (sf > 40) return 0;
    // k = floor(sqrt(x) / 2^sf), because flooring twice by an integer divisor keeps the same
    // floor.
    const u128 k = isqrt_ref(x) >> sf;
    // The midpoint between k and k + 1 at scale 2^-sf is (k + 1/2) * 2^sf = (2k + 1) * 2^(sf-1).
    // That is an integer for sf >= 1, so comparing x with its square decides the rounding exactly.
    const u128 tie = (2 * k + 1) << (sf - 1);
    const u128 t2 = tie * tie;
    // Above the tie the result rounds up; exactly on it, the even root wins. For x = 9 at sf 1: k
    // = 1, the tie is 3, t2 = 9 and k is odd, so the result is 2. For x = 25: k = 2 and t2 = 25,
    // with k even, so the result is 2.
    const u128 r = (x > t2 || (x == t2 && (k & 1))) ? k + 1 : k;
    return r > cap ? cap : static_cast<uint64_t>(r);
  }
  // Past the cap when x 4^m > (cap + 1/2)^2, i.e. above cap^2 + cap.
  const int64_t m = -sf;
  // m = -sf is taken in 64 bits, so sf = INT32_MIN negates without overflow. If m > 64, or if x *
  // 4^m needs more than 128 bits, the root is at least 2^64, which is above every cap.
  if (m > 64 || 64 - __builtin_clzll(x) + 2 * m > 128) return cap;
  const u128 big = static_cast<u128>(x) << (2 * m);
  // big is an integer, so big > cap^2 + cap means big > (cap + 1/2)^2, and the rounded root
  // exceeds cap. cap^2 + cap fits in 128 bits for any cap up to INT64_MAX.
  if (big > static_cast<u128>(cap) * cap + cap) return cap;
  const u128 r0 = isqrt_ref(big);
  // sqrt(big) >= r0 + 1/2 exactly when big - r0^2 > r0, and no integer lies on that tie. For x =
  // 2: r0 = 1, and 1 > 1 fails, giving 1. For x = 3: 2 > 1, giving 2.
  const u128 r = big - r0 * r0 > r0 ? r0 + 1 : r0;  // (r + 1/2)^2 = r^2 + r + 1/4
  return r > cap ? cap : static_cast<uint64_t>(r);
}

// The list holds every sf from -20 to 12, plus far and extreme values.
std::vector<int32_t> sfs_16bit() {
  std::vector<int32_t> v;
  for (int32_t sf = -20; sf <= 12; ++sf) v.push_back(sf);
  for (int32_t sf : {-100, 100, INT32_MIN, INT32_MAX}) v.push_back(sf);
  return v;
}

}  // namespace

TEST(Sqrt, TablesMatchDefinitions) {
  const auto rnd = [](double x) { return static_cast<int>(std::lround(std::sqrt(x))); };
  const SpSqrtI16TableSet& s = SpSqrtI16Tables;
  // k^2 + k is the largest x whose rounded root is k, since (k + 1/2)^2 = k^2 + k + 1/4. For
  // example, 6 rounds to 2 and 7 rounds to 3.
  for (int k = 0; k < 200; ++k) EXPECT_EQ(s.threshold[k], k * k + k);
  for (int j = 0; j < 160; ++j) EXPECT_EQ(s.high[j], j < 16 ? 0 : rnd(256.0 * j)) << j;
  for (int j = 2; j < 256; ++j) EXPECT_EQ(s.middle[j], rnd(16.0 * j)) << j;
  for (int x = 0; x < 32; ++x) EXPECT_EQ(s.low[x], rnd(x));
  const SpSqrtU16TableSet& u = SpSqrtU16Tables;
  for (int k = 0; k < 256; ++k) EXPECT_EQ(u.threshold[k], k * k + k);
  // The last unsigned threshold is the top of the 16-bit range.
  EXPECT_EQ(u.threshold[256], 65535);
  for (int j = 0; j < 256; ++j) EXPECT_EQ(u.high[j], j < 16 ? 0 : rnd(256.0 * j)) << j;
  for (int j = 2; j < 256; ++j) EXPECT_EQ(u.middle[j], rnd(16.0 * j)) << j;
  for (int x = 0; x < 32; ++x) EXPECT_EQ(u.low[x], rnd(x));
  // Row m holds the rounded roots of x * 4^m, capped at 255. Each row's length keeps x * 4^m below
  // 65536; for example, row 5 ends at 63 * 1024.
  const int sizes[8] = {256, 256, 256, 256, 256, 64, 16, 4};
  for (int m = 0; m < 8; ++m)
    for (int x = 0; x < sizes[m]; ++x)
      EXPECT_EQ(SpSqrtU8Tables[m][x], std::min(255, rnd(std::ldexp(x, 2 * m)))) << m << " " << x;
}

TEST(Sqrt, LookupIsRoundedRootOverItsRange) {
  for (uint32_t x = 0; x <= 65535; ++x) {
    // At sf 0, ref_root gives the plain rounded root; the cap of 1000 is never reached below
    // 65536.
    const uint32_t want = static_cast<uint32_t>(ref_root(x, 0, 1000));
    // 39800 is 199^2 + 199, the last signed threshold checked above, so the signed set is compared
    // only up to it.
    if (x <= 39800) {
      ASSERT_EQ(sp::sqrt_lookup(SpSqrtI16Tables, x), want) << x;
    }
    ASSERT_EQ(sp::sqrt_lookup(SpSqrtU16Tables, x), want) << x;
  }
}

TEST(Sqrt, Int16EveryInputEveryScale) {
  std::vector<int16_t> src(65536);
  // src holds every int16 value in order, starting at -32768, so its second half holds exactly the
  // non-negative values.
  for (int k = 0; k < 65536; ++k) src[k] = static_cast<int16_t>(k - 32768);
  std::vector<int16_t> out(65536), ip;
  for (int32_t sf : sfs_16bit()) {
    std::vector<int16_t> want(65536);
    for (int k = 0; k < 65536; ++k)
      want[k] = src[k] < 0 ? 0 : static_cast<int16_t>(ref_root(static_cast<uint64_t>(src[k]), sf, 32767));
    // Half the inputs are negative, so every sf warns. The in-place form must then match the
    // out-of-place one.
    ASSERT_EQ(sp_sqrt_i16_sfs(src.data(), out.data(), 65536, sf), SP_WARN_SQRT_NEGATIVE);
    // The message reads src at the first difference; it is built only on failure, when that index
    // is valid.
    ASSERT_EQ(td::first_difference(out, want), -1) << "sf " << sf << " at x=" << src[td::first_difference(out, want)];
    ip = src;
    ASSERT_EQ(sp_sqrt_i16_ip_sfs_v0(ip.data(), 65536, sf), SP_WARN_SQRT_NEGATIVE);
    ASSERT_EQ(td::first_difference(ip, want), -1) << "sf " << sf;
    // Non-negative data: no warning.
    ASSERT_EQ(sp_sqrt_i16_sfs(src.data() + 32768, out.data(), 32768, sf), SP_OK);
  }
  int16_t v[6] = {0, 2, 3, 4095, 4096, 32767};
  sp_sqrt_i16_ip_sfs_v0(v, 6, 0);
  EXPECT_EQ(v[1], 1);
  EXPECT_EQ(v[2], 2);
  // sqrt(4095) is just under 64 and rounds to 64, as does sqrt(4096). sqrt(32767) is about 181.02.
  EXPECT_EQ(v[3], 64);
  EXPECT_EQ(v[4], 64);
  EXPECT_EQ(v[5], 181);
  int16_t w[3] = {9, 25, 49};
  sp_sqrt_i16_ip_sfs_v0(w, 3, 1);
  // These are ties at sf 1: 9 gives 1.5, which rounds to 2; 25 gives 2.5, which rounds to 2; 49
  // gives 3.5, which rounds to 4.
  EXPECT_EQ(w[0], 2);
  EXPECT_EQ(w[1], 2);
  EXPECT_EQ(w[2], 4);
}

TEST(Sqrt, Unsigned16And8EveryInputEveryScale) {
  std::vector<uint16_t> src(65536), out(65536);
  for (int k = 0; k < 65536; ++k) src[k] = static_cast<uint16_t>(k);
  for (int32_t sf : sfs_16bit()) {
    std::vector<uint16_t> want(65536);
    // The reference caps at 65535. Because ref_root takes sf in 64 bits, INT32_MIN gives m = 2^31
    // and caps.
    for (int k = 0; k < 65536; ++k) want[k] = static_cast<uint16_t>(ref_root(k, sf, 65535));
    ASSERT_EQ(sp_sqrt_u16_sfs(src.data(), out.data(), 65536, sf), SP_OK);
    ASSERT_EQ(td::first_difference(out, want), -1) << "sf " << sf << " at x=" << td::first_difference(out, want);
    std::vector<uint16_t> ip = src;
    ASSERT_EQ(sp_sqrt_u16_ip_sfs(ip.data(), 65536, sf), SP_OK);
    ASSERT_EQ(td::first_difference(ip, want), -1) << "sf " << sf;
  }
  std::vector<uint8_t> s8(256), o8(256);
  for (int k = 0; k < 256; ++k) s8[k] = static_cast<uint8_t>(k);
  // The 8-bit members are checked from sf -12 to 12 against a cap of 255.
  for (int32_t sf = -12; sf <= 12; ++sf) {
    std::vector<uint8_t> want(256);
    for (int k = 0; k < 256; ++k) want[k] = static_cast<uint8_t>(ref_root(k, sf, 255));
    ASSERT_EQ(sp_sqrt_u8_sfs(s8.data(), o8.data(), 256, sf), SP_OK);
    ASSERT_EQ(td::first_difference(o8, want), -1) << "sf " << sf << " at x=" << td::first_difference(o8, want);
    std::vector<uint8_t> ip = s8;
    ASSERT_EQ(sp_sqrt_u8_ip_sfs(ip.data(), 256, sf), SP_OK);
    ASSERT_EQ(td::first_difference(ip, want), -1) << "sf " << sf;
  }
}

namespace {

// Values where a root's rounding turns: squares, ties (2k+1)^2 4^(s-1) and
// the 16-bit cap's square, each +-1, plus random values of every bit length.
std::vector<int64_t> wide_samples(td::Rng& r, int64_t max) {
  // The fixed samples include -1 and INT64_MIN as negatives, and max and max - 1 at the top.
  std::vector<int64_t> v = {0, 1, 2, 3, -1, INT64_MIN, max, max - 1, 1073676289, 1073676290, 1073741824};
  for (int i = 0; i < 300; ++i) {
    const int bits = static_cast<int>(r.range(1, 63));
    // Keeping the top bits of a random word gives x below 2^bits, which spreads samples over every
    // bit length. Values above max are dropped.
    const uint64_t x = r.bits() >> (64 - bits);
    if (static_cast<int64_t>(x) <= max) v.push_back(static_cast<int64_t>(x));
  }
  for (int i = 0; i < 200; ++i) {
    const int bits = static_cast<int>(r.range(1, 31));
    const uint64_t k = r.bits() >> (64 - bits);
    const int s = static_cast<int>(r.range(0, 31));
    const u128 sq = static_cast<u128>(k) * k;
    // For s >= 1, (2k + 1)^2 * 4^(s-1) is the square of the midpoint between k and k + 1 at scale
    // 2^-s, as in ref_root. With k < 2^31 and s <= 31, it stays below 2^124.
    const u128 tie = static_cast<u128>(2 * k + 1) * (2 * k + 1) << (s == 0 ? 0 : 2 * (s - 1));
    for (u128 c : {sq, tie})
      for (int d = -1; d <= 1; ++d) {
        // d goes through a signed 128-bit cast so that c - 1 wraps. For c = 0 the result wraps to
        // a huge value, which the max test drops.
        const u128 y = c + static_cast<u128>(static_cast<__int128>(d));
        if (y <= static_cast<u128>(max)) v.push_back(static_cast<int64_t>(y));
      }
  }
  return v;
}

}  // namespace

TEST(Sqrt, Int32ToInt16MatchesExactRoot) {
  td::Rng r(41);
  std::vector<int32_t> src;
  for (int64_t x : wide_samples(r, INT32_MAX))
    if (x >= INT32_MIN) src.push_back(static_cast<int32_t>(x));
  src.push_back(INT32_MIN);
  const int32_t n = static_cast<int32_t>(src.size());
  std::vector<int16_t> out(src.size());
  std::vector<int32_t> sfs;
  for (int32_t sf = -17; sf <= 18; ++sf) sfs.push_back(sf);
  for (int32_t sf : {-100, 100, INT32_MIN, INT32_MAX}) sfs.push_back(sf);
  for (int32_t sf : sfs) {
    // src holds negatives, so every sf must warn.
    ASSERT_EQ(sp_sqrt_i32_i16_sfs(src.data(), out.data(), n, sf), SP_WARN_SQRT_NEGATIVE) << sf;
    for (int32_t i = 0; i < n; ++i) {
      const int16_t want = src[i] < 0 ? 0 : static_cast<int16_t>(ref_root(static_cast<uint64_t>(src[i]), sf, 32767));
      ASSERT_EQ(out[i], want) << "x=" << src[i] << " sf " << sf;
    }
  }
}

TEST(Sqrt, Int64MembersMatchExactRoot) {
  td::Rng r(43);
  const std::vector<int64_t> src = wide_samples(r, INT64_MAX);
  const int32_t n = static_cast<int32_t>(src.size());
  std::vector<int64_t> out(src.size());
  std::vector<int16_t> o16(src.size());
  std::vector<int32_t> sfs;
  for (int32_t sf = -66; sf <= 66; ++sf) sfs.push_back(sf);
  for (int32_t sf : {-1000, 1000, INT32_MIN, INT32_MAX}) sfs.push_back(sf);
  for (int32_t sf : sfs) {
    // All three members share src. The in-place result must equal the out-of-place one, and the
    // 16-bit-output member is checked against cap 32767.
    ASSERT_EQ(sp_sqrt_i64_sfs(src.data(), out.data(), n, sf), SP_WARN_SQRT_NEGATIVE);
    std::vector<int64_t> ip = src;
    ASSERT_EQ(sp_sqrt_i64_ip_sfs(ip.data(), n, sf), SP_WARN_SQRT_NEGATIVE);
    ASSERT_EQ(sp_sqrt_i64_i16_sfs(src.data(), o16.data(), n, sf), SP_WARN_SQRT_NEGATIVE);
    for (int32_t i = 0; i < n; ++i) {
      // Negative inputs expect what a zero input gives.
      const uint64_t x = src[i] < 0 ? 0 : static_cast<uint64_t>(src[i]);
      ASSERT_EQ(out[i], static_cast<int64_t>(ref_root(x, sf, INT64_MAX))) << "x=" << src[i] << " sf " << sf;
      ASSERT_EQ(ip[i], out[i]);
      ASSERT_EQ(o16[i], static_cast<int16_t>(ref_root(x, sf, 32767))) << "x=" << src[i] << " sf " << sf;
    }
  }
  // Above 2^53 a double root cannot tell a tie from its neighbours.
  const int64_t k = 3037000499;  // k^2 < 2^63
  // k^2 - 1, k^2 and k^2 + 1 all round to k, because their roots differ from k by about 1/(2k).
  const int64_t sq[3] = {k * k - 1, k * k, k * k + 1};
  int64_t o[3];
  sp_sqrt_i64_sfs(sq, o, 3, 0);
  EXPECT_EQ(o[0], k);
  EXPECT_EQ(o[1], k);
  EXPECT_EQ(o[2], k);
}

TEST(Sqrt, ComplexInt16WithinOneOfExactRoot) {
  td::Rng r(47);
  std::vector<sp_ci16> src = td::random_vector<sp_ci16>(r, 3000, 0.3);
  // Random values are joined by every pair of the seven edge components.
  for (int16_t a : {int16_t{0}, int16_t{1}, int16_t{-1}, int16_t{32767}, int16_t{-32768}, int16_t{4}, int16_t{-4}})
    for (int16_t b : {int16_t{0}, int16_t{1}, int16_t{-1}, int16_t{32767}, int16_t{-32768}, int16_t{4}, int16_t{-4}})
      src.push_back({a, b});
  const int32_t n = static_cast<int32_t>(src.size());
  std::vector<sp_ci16> out(src.size());
  for (int32_t sf = -10; sf <= 10; ++sf) {
    ASSERT_EQ(sp_sqrt_ci16_sfs(src.data(), out.data(), n, sf), SP_OK);
    std::vector<sp_ci16> ip = src;
    ASSERT_EQ(sp_sqrt_ci16_ip_sfs(ip.data(), n, sf), SP_OK);
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_TRUE(td::same_bits(ip[i], out[i]));
      // The reference takes the root of the value with a non-negative imaginary part, scales it by
      // 2^-sf, and restores the sign afterwards. A positive part caps at 32767, while a negated
      // imaginary part may reach -32768.
      const std::complex<double> z = std::sqrt(std::complex<double>(src[i].re, src[i].im < 0 ? -src[i].im : src[i].im));
      const double s = std::ldexp(1.0, -sf);
      double re = std::min(z.real() * s, 32767.0), im = std::min(z.imag() * s, 32768.0);
      if (src[i].im < 0) im = -im;
      else im = std::min(im, 32767.0);
      ASSERT_NEAR(out[i].re, re, 1.0) << src[i].re << "," << src[i].im << " sf " << sf;
      ASSERT_NEAR(out[i].im, im, 1.0) << src[i].re << "," << src[i].im << " sf " << sf;
      // |z| is at most 32768 * sqrt(2), about 46341, whose root is about 215.3. Divided by 2^9 or
      // more that is below 0.5, so both parts must be 0.
      if (sf > 8) {
        ASSERT_TRUE(out[i].re == 0 && out[i].im == 0);
      }
    }
  }
  // Exact cases: -4 -> 2i, 3+4i -> 2+i, 0-4i at sf -1 -> 2.83-2.83i doubled.
  const sp_ci16 c[4] = {{-4, 0}, {3, 4}, {0, -4}, {-32768, -32768}};
  sp_ci16 o[4];
  // -4 gives 2i, and 3 + 4i gives 2 + i. -4i gives about 1.41 - 1.41i, which rounds to 1 - i.
  sp_sqrt_ci16_sfs(c, o, 4, 0);
  EXPECT_EQ(o[0].re, 0);
  EXPECT_EQ(o[0].im, 2);
  EXPECT_EQ(o[1].re, 2);
  EXPECT_EQ(o[1].im, 1);
  EXPECT_EQ(o[2].re, 1);
  EXPECT_EQ(o[2].im, -1);
  // At sf -1 the root is doubled, so 2.83 rounds to 3.
  sp_sqrt_ci16_sfs(c + 2, o, 1, -1);
  EXPECT_EQ(o[0].re, 3);
  EXPECT_EQ(o[0].im, -3);
  // Exact ties at sf 1 (|z| an integer): 0.5 and 2.5 go to the even root.
  const sp_ci16 ties[4] = {{1, 0}, {9, 0}, {25, 0}, {-25, 0}};
  sp_ci16 t[4];
  // At sf 1, 1 gives 0.5, which rounds to 0. 9 gives 1.5, which rounds to 2, and 25 gives 2.5,
  // which also rounds to 2. -25 has root 5i, giving 2.5i, which rounds to 2i.
  sp_sqrt_ci16_sfs(ties, t, 4, 1);
  EXPECT_EQ(t[0].re, 0);
  EXPECT_EQ(t[1].re, 2);
  EXPECT_EQ(t[2].re, 2);
  EXPECT_EQ(t[3].re, 0);
  EXPECT_EQ(t[3].im, 2);
  // Large negative sf: positive parts stop at 32767, a negated one at -32768.
  sp_sqrt_ci16_sfs(c + 3, o, 1, -20);
  EXPECT_EQ(o[0].re, 32767);
  EXPECT_EQ(o[0].im, -32768);
  // For -4 at INT32_MIN, the zero real part stays 0 and the imaginary 2 caps at 32767.
  sp_sqrt_ci16_sfs(c, o, 1, INT32_MIN);
  EXPECT_EQ(o[0].re, 0);
  EXPECT_EQ(o[0].im, 32767);
}

TEST(Sqrt, FloatMembersMarkNegativesAndNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> src = {4.0f, 2.0f, 0.0f, -0.0f, -1.0f, nan, INFINITY, 1e-40f, 3e38f};
  std::vector<float> out(src.size());
  ASSERT_EQ(sp_sqrt_f32(src.data(), out.data(), 9), SP_WARN_SQRT_NEGATIVE);
  // -1 and NaN must both become exactly this bit pattern.
  uint32_t marker = 0xffc00000u;
  for (size_t i = 0; i < src.size(); ++i) {
    uint32_t b;
    std::memcpy(&b, &out[i], 4);
    if (i == 4 || i == 5) {
      EXPECT_EQ(b, marker) << i;
    } else if (src[i] == 0) {
      // Zeros keep their sign, so -0.0 comes back as -0.0.
      EXPECT_TRUE(td::same_bits(out[i], src[i])) << i;
    } else {
      // Every other input, including the denormal, infinity and 3e38, matches the double root
      // rounded to float.
      EXPECT_EQ(out[i], static_cast<float>(std::sqrt(static_cast<double>(src[i])))) << i;
    }
  }
  std::vector<float> ip = src;
  ASSERT_EQ(sp_sqrt_f32_ip(ip.data(), 9), SP_WARN_SQRT_NEGATIVE);
  EXPECT_EQ(td::first_difference(ip, out), -1);
  // The first two inputs are non-negative, so there is no warning.
  ASSERT_EQ(sp_sqrt_f32(src.data(), out.data(), 2), SP_OK);

  const std::vector<double> d = {4.0, 2.0, -0.0, -1.0, std::nan(""), INFINITY};
  std::vector<double> od(d.size());
  ASSERT_EQ(sp_sqrt_f64(d.data(), od.data(), 6), SP_WARN_SQRT_NEGATIVE);
  EXPECT_EQ(od[1], std::sqrt(2.0));
  EXPECT_TRUE(td::same_bits(od[2], -0.0));
  uint64_t b;
  std::memcpy(&b, &od[3], 8);
  // The double members give -1 and NaN one shared bit pattern, and they keep -0 as it is.
  EXPECT_EQ(b, 0xfff8000000000000ull);
  std::memcpy(&b, &od[4], 8);
  EXPECT_EQ(b, 0xfff8000000000000ull);
  std::vector<double> ipd = d;
  ASSERT_EQ(sp_sqrt_f64_ip(ipd.data(), 6), SP_WARN_SQRT_NEGATIVE);
  EXPECT_EQ(td::first_difference(ipd, od), -1);
}

TEST(Sqrt, ComplexFloatPrincipalRoot) {
  td::Rng r(53);
  std::vector<sp_cf64> d = td::random_vector<sp_cf64>(r, 500);
  for (double a : {0.0, -0.0, 4.0, -4.0})
    for (double b : {0.0, -0.0, 4.0, -4.0}) d.push_back({a, b});
  const int32_t n = static_cast<int32_t>(d.size());
  std::vector<sp_cf64> od(d.size());
  ASSERT_EQ(sp_sqrt_cf64(d.data(), od.data(), n), SP_OK);
  std::vector<sp_cf32> f(d.size()), of(d.size());
  for (int32_t i = 0; i < n; ++i) f[i] = {static_cast<float>(d[i].re), static_cast<float>(d[i].im)};
  ASSERT_EQ(sp_sqrt_cf32(f.data(), of.data(), n), SP_OK);
  for (int32_t i = 0; i < n; ++i) {
    // Principal root, up to rounding; a signed zero imaginary part counts as
    // non-negative.
    const std::complex<double> z = std::sqrt(std::complex<double>(d[i].re, d[i].im == 0 ? 0.0 : d[i].im));
    // The tolerances are relative to |z|: 4e-16 for double and 1.2e-7 for float.
    const double tol = 4e-16 * std::abs(z);
    EXPECT_NEAR(od[i].re, z.real(), tol) << d[i].re << "," << d[i].im;
    EXPECT_NEAR(od[i].im, z.imag(), tol) << d[i].re << "," << d[i].im;
    const std::complex<double> zf = std::sqrt(std::complex<double>(f[i].re, f[i].im == 0 ? 0.0f : f[i].im));
    EXPECT_NEAR(of[i].re, zf.real(), 1.2e-7 * std::abs(zf));
    EXPECT_NEAR(of[i].im, zf.imag(), 1.2e-7 * std::abs(zf));
  }
  const sp_cf64 c[2] = {{-4, 0}, {0, -4}};
  sp_cf64 o[2];
  sp_sqrt_cf64(c, o, 2);
  EXPECT_EQ(o[0].re, 0);
  EXPECT_EQ(o[0].im, 2);
  // -4i gives sqrt(2) - sqrt(2)i, equal to std::sqrt(2.0) in both parts.
  EXPECT_EQ(o[1].re, std::sqrt(2.0));
  EXPECT_EQ(o[1].im, -std::sqrt(2.0));
  std::vector<sp_cf64> ip = d;
  sp_sqrt_cf64_ip(ip.data(), n);
  EXPECT_EQ(td::first_difference(ip, od), -1);
  std::vector<sp_cf32> ipf = f;
  sp_sqrt_cf32_ip(ipf.data(), n);
  EXPECT_EQ(td::first_difference(ipf, of), -1);
}

TEST(Sqrt, LargeScaleClearsThroughZeroAndStillWarns) {
  const int32_t s32[3] = {INT32_MAX, -5, 7};
  const int64_t s64[3] = {INT64_MAX, -5, 7};
  td::Guarded<int16_t> out(3);
  // sqrt(INT32_MAX) is about 46341, below 0.5 after dividing by 2^17, so every output clears, and
  // -5 still warns.
  EXPECT_EQ(sp_sqrt_i32_i16_sfs(s32, out.data(), 3, 17), SP_WARN_SQRT_NEGATIVE);
  EXPECT_EQ(out.values(), (std::vector<int16_t>{0, 0, 0}));
  EXPECT_EQ(sp_sqrt_i32_i16_sfs(s32, out.data(), 1, 16), SP_OK);
  EXPECT_EQ(out.values()[0], 1);  // sqrt(2^31 - 1) / 2^16 is 0.707
  EXPECT_EQ(sp_sqrt_i32_i16_sfs(s32, out.data(), 1, 40), SP_OK);
  EXPECT_EQ(out.values()[0], 0);
  // sqrt(INT64_MAX) is about 3.04e9; divided by 2^33 it is about 0.35, which rounds to 0.
  EXPECT_EQ(sp_sqrt_i64_i16_sfs(s64, out.data(), 3, 33), SP_WARN_SQRT_NEGATIVE);
  EXPECT_EQ(out.values(), (std::vector<int16_t>{0, 0, 0}));
  EXPECT_TRUE(out.guards_intact());
  int16_t neg[2] = {-1, 100};
  // sqrt(100) / 2^9 is about 0.02, which rounds to 0, while -1 gives 0 and a warning.
  EXPECT_EQ(sp_sqrt_i16_ip_sfs_v0(neg, 2, 9), SP_WARN_SQRT_NEGATIVE);
  EXPECT_EQ(neg[0], 0);
  EXPECT_EQ(neg[1], 0);
}

TEST(Sqrt, ArgumentErrorsWriteNothing) {
  // call(src, dst, len); in-place members take dst as srcdst.
  using Call = std::function<SpStatus(const void*, void*, int32_t)>;
  struct Member {
    const char* name;
    bool in_place;
    Call call;
  };
#define IP(fn, T) {#fn, true, [](const void*, void* d, int32_t n) { return fn(static_cast<T*>(d), n); }}
#define OP(fn, T, U) {#fn, false, [](const void* s, void* d, int32_t n) { return fn(static_cast<const T*>(s), static_cast<U*>(d), n); }}
#define IPS(fn, T) {#fn, true, [](const void*, void* d, int32_t n) { return fn(static_cast<T*>(d), n, 0); }}
#define OPS(fn, T, U) {#fn, false, [](const void* s, void* d, int32_t n) { return fn(static_cast<const T*>(s), static_cast<U*>(d), n, 0); }}
  const Member members[] = {
      IP(sp_sqrt_f32_ip, float),         OP(sp_sqrt_f32, float, float),
      IP(sp_sqrt_f64_ip, double),        OP(sp_sqrt_f64, double, double),
      IP(sp_sqrt_cf32_ip, sp_cf32),      OP(sp_sqrt_cf32, sp_cf32, sp_cf32),
      IP(sp_sqrt_cf64_ip, sp_cf64),      OP(sp_sqrt_cf64, sp_cf64, sp_cf64),
      IPS(sp_sqrt_i16_ip_sfs_v0, int16_t), OPS(sp_sqrt_i16_sfs, int16_t, int16_t),
      IPS(sp_sqrt_ci16_ip_sfs, sp_ci16), OPS(sp_sqrt_ci16_sfs, sp_ci16, sp_ci16),
      IPS(sp_sqrt_u8_ip_sfs, uint8_t),   OPS(sp_sqrt_u8_sfs, uint8_t, uint8_t),
      IPS(sp_sqrt_u16_ip_sfs, uint16_t), OPS(sp_sqrt_u16_sfs, uint16_t, uint16_t),
      IPS(sp_sqrt_i64_ip_sfs, int64_t),  OPS(sp_sqrt_i64_sfs, int64_t, int64_t),
      OPS(sp_sqrt_i32_i16_sfs, int32_t, int16_t), OPS(sp_sqrt_i64_i16_sfs, int64_t, int16_t),
  };
#undef IP
#undef OP
#undef IPS
#undef OPS
  // The 64 source bytes are reinterpreted as whatever element type each member takes.
  const double src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Bad {
    bool null_src, null_dst;
    int32_t len;
    SpStatus want;
  };
  // A null pointer wins over a bad length: null with length 0 still gives SP_ERR_NULL.
  const Bad bads[] = {{true, false, 4, SP_ERR_NULL},  {true, false, 0, SP_ERR_NULL}, {false, true, 4, SP_ERR_NULL},
                      {false, true, 0, SP_ERR_NULL},  {false, false, 0, SP_ERR_SIZE}, {false, false, -1, SP_ERR_SIZE},
                      {false, false, INT32_MIN, SP_ERR_SIZE}};
  for (const Member& m : members) {
    for (const Bad& b : bads) {
      // In-place members have no separate source, so null-source cases tell nothing for them.
      if (m.in_place && b.null_src) continue;
      // The guarded eight-double destination must stay untouched whenever an error is returned.
      td::Guarded<double> dst(8);
      EXPECT_EQ(m.call(b.null_src ? nullptr : src, b.null_dst ? nullptr : dst.data(), b.len), b.want) << m.name;
      EXPECT_TRUE(dst.unchanged()) << m.name;
    }
  }
}
