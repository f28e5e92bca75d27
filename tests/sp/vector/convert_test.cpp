// Conversions: reference models (rint/trunc in double, a sorted table of
// every finite half value) compared bit for bit; every half pattern.
#include "sp/vector/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "sp/vector/vector_tables.h"
#include "tests/common/test_data.h"

namespace {

// memcpy reinterprets the bits without aliasing a float through an integer pointer.
uint32_t bits_of(float x) {
  uint32_t b;
  std::memcpy(&b, &x, 4);
  return b;
}
float float_of(uint32_t b) {
  float x;
  std::memcpy(&x, &b, 4);
  return x;
}

// Value of a finite half pattern, decoded independently of the library.
double half_value(uint16_t h) {
  // A half has a 5-bit exponent and a 10-bit fraction.
  const int e = (h >> 10) & 31;
  const int f = h & 1023;
  // Subnormals are f times 2^-24; normals are (1024 + f) times 2^(e-25). For example, 0x3C00 has e
  // = 15 and f = 0, giving 1024 times 2^-10 = 1.0.
  const double m = e == 0 ? std::ldexp(f, -24) : std::ldexp(1024 + f, e - 25);
  return (h & 0x8000) ? -m : m;
}

// Reference narrowing of a finite magnitude to a positive half pattern:
// nearest (ties to the even pattern) or toward zero, over the sorted grid of
// the 0x7C00 finite non-negative halves.
uint16_t ref_to_half(double mag, bool near) {
  // Non-negative half patterns sort in the same order as their values, so index i of the grid is
  // the value of pattern i. Patterns 0 to 0x7bff are all the finite ones.
  static const std::vector<double> grid = [] {
    std::vector<double> g(0x7c00);
    for (int i = 0; i < 0x7c00; ++i) g[i] = half_value(static_cast<uint16_t>(i));
    return g;
  }();
  // 65504 is the largest finite half and the next step would be 65536. 65520 is their midpoint,
  // and that tie goes to the even pattern, which is infinity because 0x7bff is odd. The truncating
  // path returns infinity only from 65536 up.
  if (near && mag >= 65520.0) return 0x7c00;
  if (!near && mag >= 65536.0) return 0x7c00;
  // Largest pattern with value <= mag.
  const auto it = std::upper_bound(grid.begin(), grid.end(), mag);
  const int lo = static_cast<int>(it - grid.begin()) - 1;
  // The lo == 0x7bff test keeps grid[lo + 1] inside the grid for magnitudes between 65504 and
  // 65520.
  if (!near || lo == 0x7bff || grid[lo] == mag) return static_cast<uint16_t>(lo);
  const double dlo = mag - grid[lo], dhi = grid[lo + 1] - mag;
  if (dlo < dhi) return static_cast<uint16_t>(lo);
  if (dhi < dlo) return static_cast<uint16_t>(lo + 1);
  // On a tie the even pattern wins. For example, 2049 lies halfway between 2048 (0x6800) and 2050
  // (0x6801) and gives 0x6800, while 2051 gives 0x6802.
  return static_cast<uint16_t>((lo & 1) ? lo + 1 : lo);
}

// Reference float-to-integer: saturate by the bounds, then rint or trunc.
template <class T>
T ref_round(double v, SpRoundMode rnd, double maxv) {
  using L = std::numeric_limits<T>;
  // The upper bound is tested first. NaN and anything at or below the minimum give the minimum, so
  // a NaN converts to -32768 for int16 and to 0 for unsigned types.
  if (v >= maxv) return L::max();
  if (std::isnan(v) || v <= static_cast<double>(L::min())) return L::min();
  // Any mode other than SP_RND_NEAR truncates. nearbyint follows the current rounding mode, which
  // is expected to be the default, nearest with ties to even.
  const double r = rnd == SP_RND_NEAR ? std::nearbyint(v) : std::trunc(v);
  return static_cast<T>(std::clamp(r, static_cast<double>(L::min()), static_cast<double>(L::max())));
}

// x times 2^-sf exactly (only results beyond double's range round, to 0 or
// infinity, where the stored value no longer depends on them).
double scaled_exact(double x, int32_t sf) { return std::ldexp(x, sf < -4000 ? 4000 : (sf > 4000 ? -4000 : -sf)); }

// Samples start with the specials and fixed ties or near-ties at the integer type limits, then
// grow to at least n. Each added sample is a random x.5 tie, a uniform value within plus or minus
// scale, a random-sign magnitude spread over a wide range of exponents, or an integer.
std::vector<float> float_samples(td::Rng& r, size_t n, double scale) {
  std::vector<float> v = td::float_specials<float>();
  for (float x : {0.5f, 1.5f, 2.5f, -2.5f, 3.5f, 127.5f, 128.5f, 254.5f, 255.5f, 32766.5f, 32767.5f, -32768.5f,
                  65534.5f, 65535.5f, 0.49999997f, -0.49999997f, 0.50000006f, -0.50000006f, 1.5000001f, 2147483520.0f, 2147483648.0f, -2147483648.0f})
    v.push_back(x);
  while (v.size() < n) {
    const int kind = static_cast<int>(r.range(0, 3));
    double x;
    if (kind == 0) {
      x = static_cast<double>(r.range(-70000, 70000)) + 0.5;  // ties
    } else if (kind == 1) {
      x = r.uniform(-scale, scale);
    } else if (kind == 2) {
      x = std::ldexp(r.uniform(1.0, 2.0), static_cast<int>(r.range(-30, 34))) * (r.chance(0.5) ? -1 : 1);
    } else {
      x = static_cast<double>(r.range(-70000, 70000));
    }
    v.push_back(static_cast<float>(x));
  }
  return v;
}

}  // namespace

// ---- Float and double to integer ----

template <class T>
void check_float_to(SpStatus (*fn)(const float*, T*, int32_t, SpRoundMode, int32_t), const char* name) {
  td::Rng r(7);
  const std::vector<float> src = float_samples(r, 2000, 80000.0);
  const int32_t n = static_cast<int32_t>(src.size());
  std::vector<T> got(src.size());
  // The scale factors sit around the limits of float's exponent range, where the scaled value
  // crosses into subnormals, zero or overflow.
  for (int32_t sf : td::sf_around({-254, -165, -150, -128, -16, -8, -1, 1, 8, 16, 127, 150, 252})) {
    // 7 is not SP_RND_NEAR, so the reference truncates for it. The members must also treat such a
    // mode as toward zero.
    for (SpRoundMode rnd : {SP_RND_NEAR, SP_RND_ZERO, 7}) {
      ASSERT_EQ(fn(src.data(), got.data(), n, rnd, sf), SP_OK);
      for (int32_t i = 0; i < n; ++i) {
        const double v = scaled_exact(src[i], sf);
        const T want = ref_round<T>(v, rnd, static_cast<double>(std::numeric_limits<T>::max()));
        ASSERT_EQ(got[i], want) << name << " x=" << src[i] << " sf=" << sf << " rnd=" << rnd;
      }
    }
  }
}

TEST(Convert, FloatToSmallIntegersMatchReference) {
  check_float_to<int8_t>(sp_convert_f32_i8_sfs, "i8");
  check_float_to<uint8_t>(sp_convert_f32_u8_sfs, "u8");
  check_float_to<int16_t>(sp_convert_f32_i16_sfs, "i16");
  check_float_to<uint16_t>(sp_convert_f32_u16_sfs, "u16");
}

TEST(Convert, ToInt32MatchesReference) {
  td::Rng r(11);
  // Float magnitudes reach 3e9, beyond int32, so both saturation bounds are exercised. The double
  // list then widens these and adds values float cannot hold.
  std::vector<float> fsrc = float_samples(r, 3000, 3e9);
  std::vector<double> dsrc(fsrc.begin(), fsrc.end());
  // These are doubles next to the int32 limits. 2147483646.5 is a tie and goes to the even
  // 2147483646; 2147483647.4 is at least maxv and saturates; 0.5000000000000001 is just above a
  // half and rounds to 1.
  for (double x : {2147483646.5, 2147483647.0, 2147483647.4, 2147483647.5, -2147483647.5, -2147483648.0,
                   -2147483648.4, -2147483649.0, 1e300, -1e300, 0.5000000000000001})
    dsrc.push_back(x);
  for (int i = 0; i < 500; ++i) dsrc.push_back(r.uniform(-3e9, 3e9));
  // One buffer serves both conversions, so it is sized for the longer source.
  std::vector<int32_t> got(std::max(fsrc.size(), dsrc.size()));
  for (int32_t sf : td::sf_around({-2046, -1100, -1024, -32, -1, 1, 31, 1022, 1100, 2044})) {
    for (SpRoundMode rnd : {SP_RND_NEAR, SP_RND_ZERO}) {
      ASSERT_EQ(sp_convert_f64_i32_sfs(dsrc.data(), got.data(), static_cast<int32_t>(dsrc.size()), rnd, sf), SP_OK);
      for (size_t i = 0; i < dsrc.size(); ++i) {
        const double v = scaled_exact(dsrc[i], sf);
        ASSERT_EQ(got[i], ref_round<int32_t>(v, rnd, 2147483647.0)) << "f64 x=" << dsrc[i] << " sf=" << sf;
      }
      ASSERT_EQ(sp_convert_f32_i32_sfs(fsrc.data(), got.data(), static_cast<int32_t>(fsrc.size()), rnd, sf), SP_OK);
      for (size_t i = 0; i < fsrc.size(); ++i) {
        const double v = scaled_exact(fsrc[i], sf);
        ASSERT_EQ(got[i], ref_round<int32_t>(v, rnd, 2147483647.0)) << "f32 x=" << fsrc[i] << " sf=" << sf;
      }
    }
  }
}

TEST(Convert, KnownRoundingCases) {
  struct Case {
    float x;
    SpRoundMode rnd;
    int32_t sf;
    int16_t want;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Ties go to even: 2.5 gives 2 and 32766.5 gives 32766. NaN gives -32768. With sf 1, 5.0 becomes
  // 2.5 and then 2; with sf -1, 20000 becomes 40000 and saturates. An sf of INT32_MAX sends 1.0 to
  // 0, and INT32_MIN sends it to 32767.
  const Case cases[] = {
      {2.5f, SP_RND_NEAR, 0, 2},          {3.5f, SP_RND_NEAR, 0, 4},        {-2.5f, SP_RND_NEAR, 0, -2},
      {0.49999997f, SP_RND_NEAR, 0, 0},   {32766.5f, SP_RND_NEAR, 0, 32766}, {32767.0f, SP_RND_NEAR, 0, 32767},
      {1e9f, SP_RND_NEAR, 0, 32767},      {-32768.5f, SP_RND_NEAR, 0, -32768}, {nan, SP_RND_NEAR, 0, -32768},
      {2.9f, SP_RND_ZERO, 0, 2},          {-2.9f, SP_RND_ZERO, 0, -2},      {5.0f, SP_RND_NEAR, 1, 2},
      {20000.0f, SP_RND_NEAR, -1, 32767}, {1.0f, SP_RND_NEAR, INT32_MAX, 0}, {1.0f, SP_RND_NEAR, INT32_MIN, 32767},
      {0.50000006f, SP_RND_NEAR, 0, 1},   {-0.50000006f, SP_RND_NEAR, 0, -1}, {0.5f, SP_RND_NEAR, 0, 0},
      // A zero stays zero at any sf.
      {0.0f, SP_RND_NEAR, INT32_MIN, 0},
  };
  for (const Case& c : cases) {
    // 99 marks an output the member never wrote.
    int16_t out = 99;
    ASSERT_EQ(sp_convert_f32_i16_sfs(&c.x, &out, 1, c.rnd, c.sf), SP_OK);
    EXPECT_EQ(out, c.want) << c.x << " rnd " << c.rnd << " sf " << c.sf;
  }
  // -3 clamps to 0, 1e6 clamps to 255, and 254.5 is a tie that goes to the even 254.
  const float u8src[] = {-3.0f, 255.0f, 1e6f, 254.5f};
  uint8_t u8[4];
  ASSERT_EQ(sp_convert_f32_u8_sfs(u8src, u8, 4, SP_RND_NEAR, 0), SP_OK);
  EXPECT_EQ(u8[0], 0);
  EXPECT_EQ(u8[1], 255);
  EXPECT_EQ(u8[2], 255);
  EXPECT_EQ(u8[3], 254);
  // -2147483647.5 lies halfway between -2147483647 and -2147483648, and the even neighbour is
  // INT32_MIN.
  const double dsrc[] = {2147483646.5, -2147483647.5};
  int32_t i32[2];
  ASSERT_EQ(sp_convert_f64_i32_sfs(dsrc, i32, 2, SP_RND_NEAR, 0), SP_OK);
  EXPECT_EQ(i32[0], 2147483646);
  EXPECT_EQ(i32[1], INT32_MIN);
}

// ---- Integer to float ----

TEST(Convert, BytesThroughTableAndIntegersExact) {
  // The table is indexed from -128 to 255, covering every int8 and uint8 byte value. Each entry
  // must equal its index as a float.
  for (int k = -128; k < 256; ++k) EXPECT_EQ(SpIntToFloatTable[k], static_cast<float>(k));
  std::vector<int8_t> i8(256);
  std::vector<uint8_t> u8(256);
  for (int k = 0; k < 256; ++k) {
    i8[k] = static_cast<int8_t>(k - 128);
    u8[k] = static_cast<uint8_t>(k);
  }
  std::vector<float> f(65536);
  ASSERT_EQ(sp_convert_i8_f32(i8.data(), f.data(), 256), SP_OK);
  for (int k = 0; k < 256; ++k) ASSERT_EQ(f[k], static_cast<float>(k - 128));
  ASSERT_EQ(sp_convert_u8_f32(u8.data(), f.data(), 256), SP_OK);
  for (int k = 0; k < 256; ++k) ASSERT_EQ(f[k], static_cast<float>(k));

  // Every int16 and uint16 value fits float's 24-bit significand, so exact equality is required.
  std::vector<int16_t> i16(65536);
  std::vector<uint16_t> u16(65536);
  for (int k = 0; k < 65536; ++k) {
    i16[k] = static_cast<int16_t>(k - 32768);
    u16[k] = static_cast<uint16_t>(k);
  }
  ASSERT_EQ(sp_convert_i16_f32(i16.data(), f.data(), 65536), SP_OK);
  for (int k = 0; k < 65536; ++k) ASSERT_EQ(f[k], static_cast<float>(k - 32768));
  ASSERT_EQ(sp_convert_u16_f32(u16.data(), f.data(), 65536), SP_OK);
  for (int k = 0; k < 65536; ++k) ASSERT_EQ(f[k], static_cast<float>(k));
}

TEST(Convert, Int32ToDoubleExactToFloatByCurrentRounding) {
  td::Rng r(3);
  const std::vector<int32_t> src = td::random_vector<int32_t>(r, 4000, 0.1);
  const int32_t n = static_cast<int32_t>(src.size());
  std::vector<double> d(src.size());
  ASSERT_EQ(sp_convert_i32_f64(src.data(), d.data(), n), SP_OK);
  // Every int32 is exact in a double.
  for (int32_t i = 0; i < n; ++i) ASSERT_EQ(d[i], static_cast<double>(src[i]));

  std::vector<float> f(src.size());
  ASSERT_EQ(sp_convert_i32_f32(src.data(), f.data(), n), SP_OK);
  for (int32_t i = 0; i < n; ++i) {
    // Nearest float, ties to even: a 24-bit rounding of the exact value.
    const double x = src[i];
    // The cast runs under the default rounding mode, so it gives the nearest float, ties to even.
    const float want = static_cast<float>(x);
    ASSERT_EQ(f[i], want) << src[i];
  }
  // Under round-toward-zero every result is the float of largest magnitude
  // not above |x|.
  const uint32_t saved = sp_mxcsr_set_rounding(0x6000u);
  const SpStatus st = sp_convert_i32_f32(src.data(), f.data(), n);
  sp_mxcsr_load(saved);
  ASSERT_EQ(st, SP_OK);
  for (int32_t i = 0; i < n; ++i) {
    const double x = src[i];
    float want = static_cast<float>(x);
    // The nearest float can round away from zero; stepping one float toward zero then gives the
    // truncated value. For example, 16777219 rounds to 16777220, which is too large, so 16777218
    // is expected.
    if (std::fabs(static_cast<double>(want)) > std::fabs(x)) want = std::nextafter(want, 0.0f);
    ASSERT_EQ(f[i], want) << src[i];
  }
}

// ---- Half precision: every bit pattern ----

TEST(Convert, HalfToFloatEveryPattern) {
  // Every 16-bit pattern is converted, including infinities, NaNs and both zeros.
  std::vector<sp_f16> h(65536);
  for (int k = 0; k < 65536; ++k) h[k] = static_cast<sp_f16>(k);
  std::vector<float> f(65536);
  ASSERT_EQ(sp_convert_f16_f32(h.data(), f.data(), 65536), SP_OK);
  for (uint32_t k = 0; k < 65536; ++k) {
    if (((k >> 10) & 31) == 31) {
      // For exponent 31, the sign moves to bit 31, the exponent becomes all ones and the 10
      // fraction bits shift up by 13. NaN payloads therefore pass through without being made
      // quiet.
      ASSERT_EQ(bits_of(f[k]), ((k & 0x8000u) << 16) | 0x7f800000u | ((k & 1023u) << 13)) << k;
    } else {
      // same_bits compares bit patterns, so the sign of zero matters.
      ASSERT_TRUE(td::same_bits(f[k], static_cast<float>(half_value(static_cast<uint16_t>(k))))) << k;
    }
  }
}

TEST(Convert, HalfToInt16EveryPattern) {
  std::vector<sp_f16> h(65536);
  for (int k = 0; k < 65536; ++k) h[k] = static_cast<sp_f16>(k);
  std::vector<int16_t> out(65536);
  std::vector<int32_t> sfs;
  for (int32_t sf = -20; sf <= 20; ++sf) sfs.push_back(sf);
  for (int32_t sf : {-40, 40, INT32_MIN, INT32_MAX}) sfs.push_back(sf);
  for (int32_t sf : sfs) {
    for (SpRoundMode rnd : {SP_RND_NEAR, SP_RND_ZERO}) {
      ASSERT_EQ(sp_convert_f16_i16_sfs(h.data(), out.data(), 65536, rnd, sf), SP_OK);
      // The scale is 2^-sf, with the exponent clamped to plus or minus 100 in 64 bits so INT32_MIN
      // can be negated. Half magnitudes lie between 2^-24 and 65504, so beyond that clamp they
      // already round to 0 or saturate.
      const double scale = std::ldexp(1.0, static_cast<int>(std::clamp(-static_cast<int64_t>(sf), int64_t{-100}, int64_t{100})));
      for (uint32_t k = 0; k < 65536; ++k) {
        int16_t want;
        if (((k >> 10) & 31) == 31) {
          // +infinity gives INT16_MAX; -infinity and every NaN pattern give INT16_MIN.
          want = (k == 0x7c00) ? INT16_MAX : INT16_MIN;
        } else {
          want = ref_round<int16_t>(half_value(static_cast<uint16_t>(k)) * scale, rnd, 32767.0);
        }
        ASSERT_EQ(out[k], want) << std::hex << k << std::dec << " sf " << sf << " rnd " << rnd;
      }
    }
  }
  // The patterns are +inf, -inf, a NaN, 1.0, 0.5 and 1.5. o[3] is not checked after the first
  // call. Under nearest, 0.5 goes to 0 and 1.5 to 2, both ties to even.
  const sp_f16 doc[] = {0x7c00, 0xfc00, 0x7e00, 0x3c00, 0x3800, 0x3e00};
  int16_t o[6];
  sp_convert_f16_i16_sfs(doc, o, 6, SP_RND_NEAR, 0);
  EXPECT_EQ(o[0], 32767);
  EXPECT_EQ(o[1], -32768);
  EXPECT_EQ(o[2], -32768);
  EXPECT_EQ(o[4], 0);
  EXPECT_EQ(o[5], 2);
  // 1.0 scaled by 2^3 gives 8.
  sp_convert_f16_i16_sfs(doc + 3, o, 1, SP_RND_NEAR, -3);
  EXPECT_EQ(o[0], 8);
  // Truncation gives 0.5 to 0 and 1.5 to 1.
  sp_convert_f16_i16_sfs(doc + 4, o, 2, SP_RND_ZERO, 0);
  EXPECT_EQ(o[0], 0);
  EXPECT_EQ(o[1], 1);
}

TEST(Convert, Int16ToHalfEveryValue) {
  std::vector<int16_t> src(65536);
  for (int k = 0; k < 65536; ++k) src[k] = static_cast<int16_t>(k - 32768);
  std::vector<sp_f16> out(65536);
  for (SpRoundMode rnd : {SP_RND_NEAR, SP_RND_ZERO}) {
    ASSERT_EQ(sp_convert_i16_f16(src.data(), out.data(), 65536, rnd), SP_OK);
    for (int k = 0; k < 65536; ++k) {
      const int v = k - 32768;
      // The magnitude is rounded and the sign bit is added after, so a negative value mirrors its
      // positive one.
      uint16_t want = v == 0 ? 0 : ref_to_half(std::fabs(static_cast<double>(v)), rnd == SP_RND_NEAR);
      if (v < 0) want |= 0x8000;
      ASSERT_EQ(out[k], want) << v << " rnd " << rnd;
    }
  }
  // 2049 and 2051 are ties that go to the even patterns 0x6800 and 0x6802. 32767 lies between
  // 32736 and 32768 and is nearer 32768, which is 0x7800. Truncating 2051 gives 2050, which is
  // 0x6801.
  const int16_t doc[] = {2049, 2051, 32767};
  sp_f16 o[3];
  sp_convert_i16_f16(doc, o, 3, SP_RND_NEAR);
  EXPECT_EQ(o[0], 0x6800);
  EXPECT_EQ(o[1], 0x6802);
  EXPECT_EQ(o[2], 0x7800);
  sp_convert_i16_f16(doc + 1, o, 1, SP_RND_ZERO);
  EXPECT_EQ(o[0], 0x6801);
}

TEST(Convert, FloatToHalfEveryPatternMidpointsAndRandom) {
  // Every half pattern comes back unchanged (NaNs become the canonical
  // 0x7DFF with their sign); every midpoint between neighbours and the
  // floats just around it go to the reference's choice.
  std::vector<float> src;
  std::vector<uint16_t> want_near, want_zero;
  // Each added input pushes its expected result for both modes at the same index, so src,
  // want_near and want_zero stay aligned.
  auto add = [&](float x) {
    src.push_back(x);
    const uint32_t b = bits_of(x);
    const uint16_t sign = static_cast<uint16_t>((b >> 16) & 0x8000u);
    const uint32_t a = b & 0x7fffffffu;
    if (a > 0x7f800000u) {
      want_near.push_back(sign | 0x7dff);
      want_zero.push_back(sign | 0x7dff);
      return;
    }
    if (a == 0x7f800000u) {
      want_near.push_back(sign | 0x7c00);
      want_zero.push_back(sign | 0x7c00);
      return;
    }
    // Every float is exact in a double, so the reference rounds the true magnitude.
    const double mag = std::fabs(static_cast<double>(x));
    // Quirk: exactly 2^-25 gives the smallest subnormal when rounding.
    want_near.push_back(sign | (mag == 0x1p-25 ? 1 : ref_to_half(mag, true)));
    want_zero.push_back(sign | ref_to_half(mag, false));
  };
  std::vector<float> halves(65536);
  std::vector<sp_f16> pats(65536);
  for (int k = 0; k < 65536; ++k) pats[k] = static_cast<sp_f16>(k);
  // The halves are produced by the library's own half-to-float conversion, which
  // HalfToFloatEveryPattern checks pattern by pattern.
  sp_convert_f16_f32(pats.data(), halves.data(), 65536);
  for (int k = 0; k < 65536; ++k) add(halves[k]);
  // Neighbours run up to 0x7bff, the largest finite half. Each midpoint is tested together with
  // the floats on either side of it, in both signs.
  for (int k = 0; k < 0x7bff; ++k) {
    // Half values have 11 significant bits, so their midpoint needs 12 and is exact as a float.
    const float mid = static_cast<float>((half_value(static_cast<uint16_t>(k)) + half_value(static_cast<uint16_t>(k + 1))) / 2);
    for (float x : {mid, std::nextafter(mid, 0.0f), std::nextafter(mid, 1e9f)}) {
      add(x);
      add(-x);
    }
  }
  // These are edges: around 65520, the overflow threshold; around 2^-25 and 2^-24, the smallest
  // subnormal half; around 2^-14, the smallest normal half; and tiny floats that must go to zero.
  for (float x : {65519.0f, 65520.0f, 65535.9f, 65536.0f, 1e30f, 0x1p-25f, 0x1.000002p-25f, 0x1.fffffep-26f, 0x1p-24f,
                  0x1.fffffep-25f, 0x1p-14f, 0x1.fffffep-15f, 1e-30f, std::numeric_limits<float>::denorm_min()})
    add(x);
  td::Rng r(5);
  // Random bit patterns cover every float class, NaNs and infinities included.
  for (int i = 0; i < 20000; ++i) add(float_of(static_cast<uint32_t>(r.bits())));
  const int32_t n = static_cast<int32_t>(src.size());
  std::vector<sp_f16> out(src.size());
  ASSERT_EQ(sp_convert_f32_f16(src.data(), out.data(), n, SP_RND_NEAR), SP_OK);
  for (int32_t i = 0; i < n; ++i) ASSERT_EQ(out[i], want_near[i]) << "near x=" << src[i] << std::hex << " bits " << bits_of(src[i]);
  // Mode 0 is checked against the truncating reference.
  ASSERT_EQ(sp_convert_f32_f16(src.data(), out.data(), n, 0), SP_OK);
  for (int32_t i = 0; i < n; ++i) ASSERT_EQ(out[i], want_zero[i]) << "zero x=" << src[i] << std::hex << " bits " << bits_of(src[i]);

  const float doc[] = {65519.0f, 65520.0f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()};
  sp_f16 o[4];
  sp_convert_f32_f16(doc, o, 4, SP_RND_NEAR);
  // 65519 lies below the midpoint 65520 and stays at the largest finite half. 65520 itself rounds
  // to infinity.
  EXPECT_EQ(o[0], 0x7bff);
  EXPECT_EQ(o[1], 0x7c00);
  EXPECT_EQ(o[2], 0x7dff);
  EXPECT_EQ(o[3], 0xfdff);
}

// ---- Argument errors: every member, null pointers first, then lengths ----

TEST(Convert, ArgumentErrorsWriteNothing) {
  using Call = std::function<SpStatus(const void* src, void* dst, int32_t len)>;
  struct Member {
    const char* name;
    Call call;
  };
  // Each member is wrapped to a common untyped signature. The conversions that take them get mode
  // 1, and scaled ones get sf 0, so only the pointers and the length vary.
  const Member members[] = {
      {"i8_f32", [](const void* s, void* d, int32_t n) { return sp_convert_i8_f32(static_cast<const int8_t*>(s), static_cast<float*>(d), n); }},
      {"u8_f32", [](const void* s, void* d, int32_t n) { return sp_convert_u8_f32(static_cast<const uint8_t*>(s), static_cast<float*>(d), n); }},
      {"i16_f32", [](const void* s, void* d, int32_t n) { return sp_convert_i16_f32(static_cast<const int16_t*>(s), static_cast<float*>(d), n); }},
      {"u16_f32", [](const void* s, void* d, int32_t n) { return sp_convert_u16_f32(static_cast<const uint16_t*>(s), static_cast<float*>(d), n); }},
      {"i32_f64", [](const void* s, void* d, int32_t n) { return sp_convert_i32_f64(static_cast<const int32_t*>(s), static_cast<double*>(d), n); }},
      {"i32_f32", [](const void* s, void* d, int32_t n) { return sp_convert_i32_f32(static_cast<const int32_t*>(s), static_cast<float*>(d), n); }},
      {"f32_i8", [](const void* s, void* d, int32_t n) { return sp_convert_f32_i8_sfs(static_cast<const float*>(s), static_cast<int8_t*>(d), n, 1, 0); }},
      {"f32_u8", [](const void* s, void* d, int32_t n) { return sp_convert_f32_u8_sfs(static_cast<const float*>(s), static_cast<uint8_t*>(d), n, 1, 0); }},
      {"f32_i16", [](const void* s, void* d, int32_t n) { return sp_convert_f32_i16_sfs(static_cast<const float*>(s), static_cast<int16_t*>(d), n, 1, 0); }},
      {"f32_u16", [](const void* s, void* d, int32_t n) { return sp_convert_f32_u16_sfs(static_cast<const float*>(s), static_cast<uint16_t*>(d), n, 1, 0); }},
      {"f64_i32", [](const void* s, void* d, int32_t n) { return sp_convert_f64_i32_sfs(static_cast<const double*>(s), static_cast<int32_t*>(d), n, 1, 0); }},
      {"f32_i32", [](const void* s, void* d, int32_t n) { return sp_convert_f32_i32_sfs(static_cast<const float*>(s), static_cast<int32_t*>(d), n, 1, 0); }},
      {"f16_i16", [](const void* s, void* d, int32_t n) { return sp_convert_f16_i16_sfs(static_cast<const sp_f16*>(s), static_cast<int16_t*>(d), n, 1, 0); }},
      {"i16_f16", [](const void* s, void* d, int32_t n) { return sp_convert_i16_f16(static_cast<const int16_t*>(s), static_cast<sp_f16*>(d), n, 1); }},
      {"f16_f32", [](const void* s, void* d, int32_t n) { return sp_convert_f16_f32(static_cast<const sp_f16*>(s), static_cast<float*>(d), n); }},
      {"f32_f16", [](const void* s, void* d, int32_t n) { return sp_convert_f32_f16(static_cast<const float*>(s), static_cast<sp_f16*>(d), n, 1); }},
  };
  const double src[4] = {1.0, 2.0, 3.0, 4.0};  // 32 bytes: enough for 4 elements of any source type
  struct Bad {
    bool null_src, null_dst;
    int32_t len;
    SpStatus want;
  };
  // Null checks come before length checks: a null source with length 0, or both pointers null with
  // length -1, still report SP_ERR_NULL. Length errors appear only when both pointers are valid.
  const Bad bads[] = {{true, false, 4, SP_ERR_NULL},  {true, false, 0, SP_ERR_NULL}, {false, true, 4, SP_ERR_NULL},
                      {true, true, -1, SP_ERR_NULL},  {false, false, 0, SP_ERR_SIZE}, {false, false, -5, SP_ERR_SIZE},
                      {false, false, INT32_MIN, SP_ERR_SIZE}};
  for (const Member& m : members) {
    for (const Bad& b : bads) {
      // A fresh guarded destination for each case lets unchanged() show that the failing call
      // wrote nothing.
      td::Guarded<double> dst(4);
      EXPECT_EQ(m.call(b.null_src ? nullptr : src, b.null_dst ? nullptr : dst.data(), b.len), b.want) << m.name;
      EXPECT_TRUE(dst.unchanged()) << m.name;
    }
    // A valid one-element call must succeed and stay inside its destination. This shows the error
    // cases are not passing merely because the member rejects every call.
    td::Guarded<double> dst(4);
    EXPECT_EQ(m.call(src, dst.data(), 1), SP_OK) << m.name;
    EXPECT_TRUE(dst.guards_intact()) << m.name;
  }
}
