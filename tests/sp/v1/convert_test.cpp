// Conversion variants against the baseline, bit for bit: every placement and
// length around the step sizes under every MXCSR mode, scale factors and
// rounding modes over values at the rounding and saturation points, the
// half-precision conversions over every half pattern, every int16 and every
// float midpoint between two halves.
#include "sp/v1/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <functional>
#include <string>
#include <vector>

#include "sp/core/sp_dispatch.h"
#include "sp/vector/convert.h"
#include "tests/common/test_data.h"
#include "tests/common/variant_bench.h"

namespace {

// A conversion under test: variant 0, 1 or 2 with the extra arguments
// (rounding mode, scale factor) that the member takes, ignored otherwise.
template <class S, class D>
using Conv = std::function<SpStatus(int variant, const S*, D*, int32_t, SpRoundMode, int32_t)>;

// The conversions have no dispatch row, so no _v0 name: 0 is the baseline.
#define PICK(name, v) ((v) == 0 ? &name : (v) == 1 ? &name##_v1 : &name##_v2)
#define CONV(name) \
  [](int v, const auto* s, auto* d, int32_t n, SpRoundMode, int32_t) { return PICK(name, v)(s, d, n); }
#define CONV_RND(name) \
  [](int v, const auto* s, auto* d, int32_t n, SpRoundMode r, int32_t) { return PICK(name, v)(s, d, n, r); }
#define CONV_SFS(name)                                                                         \
  [](int v, const auto* s, auto* d, int32_t n, SpRoundMode r, int32_t sf) {                   \
    return PICK(name, v)(s, d, n, r, sf);                                                   \
  }

// Values where conversions go wrong: the type's specials and random values
// of a wide exponent range, integers and half-integers (and their float
// neighbours) around zero and around the destination's limits.
template <class S>
std::vector<S> edge_values(td::Rng& r, size_t n, double top) {
  std::vector<S> v(n);
  for (size_t i = 0; i < n; ++i) {
    const int64_t pick = r.range(0, 5);
    if constexpr (std::is_floating_point_v<S>) {
      double x;
      if (pick == 0) {
        x = td::random_scalar<S>(r, 0.5, true, 40);
      } else if (pick <= 2) {
        x = static_cast<double>(r.range(-40, 40)) * 0.5;
      } else if (pick <= 4) {
        x = (r.chance(0.5) ? top : -top - 1) + static_cast<double>(r.range(-6, 6)) * 0.25;
      } else {
        x = std::ldexp(static_cast<double>(r.range(1, 7)) * 0.5, static_cast<int>(r.range(-150, 40)));
      }
      S s = static_cast<S>(x);
      const int64_t nudge = r.range(-1, 1);
      if (nudge != 0 && std::isfinite(s)) s = std::nextafter(s, nudge > 0 ? S(INFINITY) : S(-INFINITY));
      v[i] = s;
    } else {
      v[i] = pick <= 1 ? td::random_scalar<S>(r, 0.5)
                       : static_cast<S>(static_cast<int64_t>(top) + r.range(-300, 300) * (pick - 1));
    }
  }
  return v;
}

// Baseline and variant on the same data at the case's placement.
template <class S, class D>
std::string compare(const vb::Case& c, const Conv<S, D>& f, const std::vector<S>& in, SpRoundMode rnd, int32_t sf) {
  const size_t n = in.size();
  td::Guarded<S> src(n, 0xA5, c.off[1]);
  src.load(in);
  td::Guarded<D> want(n, 0x5A, c.off[0]), got(n, 0x5A, c.off[0]);
  const SpStatus s0 = f(0, src.data(), want.data(), static_cast<int32_t>(n), rnd, sf);
  const SpStatus s1 = f(c.variant, src.data(), got.data(), static_cast<int32_t>(n), rnd, sf);
  if (s0 != s1) return "status " + std::to_string(s1) + ", baseline " + std::to_string(s0);
  if (!src.unchanged()) return "source changed";
  std::string bad = vb::same_dest(want, got);
  if (!bad.empty()) bad += " (rnd " + std::to_string(rnd) + ", sf " + std::to_string(sf) + ")";
  return bad;
}

const std::vector<int32_t>& scale_factors() {
  static const std::vector<int32_t> v =
      td::sf_around({2, 16, -13, -14, 31, 40, -40, 126, 149, 150, -127, -128, 300, -300, 1100, -1100});
  return v;
}

// Every length up to 40 and around the steps, every placement, every MXCSR
// mode; the rounding mode and scale factor rotate with the case; then long
// vectors under every mode, rounding mode and scale factor.
template <class S, class D>
void sweep(const Conv<S, D>& f, double top, bool scaled, bool rounded) {
  vb::Sweep s;
  s.lens = vb::lengths({8, 16, 32}, 40, {257});
  s.offs = vb::placements({sizeof(D), sizeof(S)});
  const std::vector<int32_t>& sfs = scale_factors();
  const std::string bad = vb::run_cases(s, [&](const vb::Case& c) {
    td::Rng r(c.seed);
    const SpRoundMode rnd = rounded ? static_cast<SpRoundMode>(c.seed % 3) : SP_RND_NEAR;
    const int32_t sf = scaled ? sfs[(c.seed / 3) % sfs.size()] : 0;
    return compare<S, D>(c, f, edge_values<S>(r, static_cast<size_t>(c.len), top), rnd, sf);
  });
  ASSERT_EQ(bad, "");

  vb::Sweep l;
  l.lens = {517};
  l.offs = {{0, 0, 0, 0}, {16 - sizeof(D), sizeof(S), 0, 0}};
  const std::string bad_long = vb::run_cases(l, [&](const vb::Case& c) {
    td::Rng r(c.seed);
    for (int32_t rm = 0; rm < (rounded ? 3 : 1); ++rm) {
      for (int32_t sf : scaled ? sfs : std::vector<int32_t>{0}) {
        const std::string b =
            compare<S, D>(c, f, edge_values<S>(r, static_cast<size_t>(c.len), top), static_cast<SpRoundMode>(rm), sf);
        if (!b.empty()) return b;
      }
    }
    return std::string();
  });
  ASSERT_EQ(bad_long, "");
}

TEST(ConvertVariants, IntegerToFloat) {
  sweep<int8_t, float>(CONV(sp_convert_i8_f32), 127, false, false);
  sweep<uint8_t, float>(CONV(sp_convert_u8_f32), 255, false, false);
  sweep<int16_t, float>(CONV(sp_convert_i16_f32), 32767, false, false);
  sweep<uint16_t, float>(CONV(sp_convert_u16_f32), 65535, false, false);
  // Around 2^24 the rounding control decides.
  sweep<int32_t, float>(CONV(sp_convert_i32_f32), 16777216, false, false);
  sweep<int32_t, double>(CONV(sp_convert_i32_f64), 2147483647, false, false);
}

TEST(ConvertVariants, FloatToInteger) {
  sweep<float, int8_t>(CONV_SFS(sp_convert_f32_i8_sfs), 127, true, true);
  sweep<float, uint8_t>(CONV_SFS(sp_convert_f32_u8_sfs), 255, true, true);
  sweep<float, int16_t>(CONV_SFS(sp_convert_f32_i16_sfs), 32767, true, true);
  sweep<float, uint16_t>(CONV_SFS(sp_convert_f32_u16_sfs), 65535, true, true);
  sweep<float, int32_t>(CONV_SFS(sp_convert_f32_i32_sfs), 2147483647, true, true);
  sweep<double, int32_t>(CONV_SFS(sp_convert_f64_i32_sfs), 2147483647, true, true);
}

// The transforms' unchecked entries (nearest rounding) give the baseline's
// bits: the aligned whole-block path and the framed one, every MXCSR mode.
TEST(ConvertVariants, TransformEntries) {
  sweep<int16_t, float>(
      [](int v, const int16_t* s, float* d, int32_t n, SpRoundMode, int32_t) {
        if (v == 0 || n < 1) return sp_convert_i16_f32(s, d, n);
        (v == 1 ? sp_convert_i16_f32_body_v1 : sp_convert_i16_f32_body_v2)(s, d, n);
        return SP_OK;
      },
      32767, false, false);
  sweep<float, int16_t>(
      [](int v, const float* s, int16_t* d, int32_t n, SpRoundMode, int32_t sf) {
        if (v == 0 || n < 1) return sp_convert_f32_i16_sfs(s, d, n, SP_RND_NEAR, sf);
        (v == 1 ? sp_convert_f32_i16_near_body_v1 : sp_convert_f32_i16_near_body_v2)(s, d, n, sf);
        return SP_OK;
      },
      32767, true, false);
}

TEST(ConvertVariants, HalfPrecisionLayouts) {
  sweep<sp_f16, int16_t>(CONV_SFS(sp_convert_f16_i16_sfs), 65535, true, true);
  sweep<int16_t, sp_f16>(CONV_RND(sp_convert_i16_f16), 32767, false, true);
  sweep<sp_f16, float>(CONV(sp_convert_f16_f32), 65535, false, false);
  sweep<float, sp_f16>(CONV_RND(sp_convert_f32_f16), 65504, false, true);
}

// Whole value sets in one call per variant, rounding mode and scale factor,
// under three MXCSR modes: nearest, and the two that differ most from it
// (toward zero; down with DAZ and FTZ).
template <class S, class D>
void exhaustive(const Conv<S, D>& f, const std::vector<S>& all, std::initializer_list<int32_t> sfs) {
  vb::Sweep s;
  s.lens = {static_cast<int32_t>(all.size())};
  s.offs = {{0, 0, 0, 0}};
  const std::vector<vb::FpMode> modes = vb::fp_modes();
  s.modes = {modes[0], modes[3], modes[5]};
  const std::string bad = vb::run_cases(s, [&](const vb::Case& c) {
    for (int32_t rm = 0; rm < 3; ++rm) {
      for (int32_t sf : sfs) {
        const std::string b = compare<S, D>(c, f, all, static_cast<SpRoundMode>(rm), sf);
        if (!b.empty()) return b;
      }
    }
    return std::string();
  });
  ASSERT_EQ(bad, "");
}

std::vector<sp_f16> every_half() {
  std::vector<sp_f16> v(65536);
  for (uint32_t i = 0; i < 65536; ++i) v[i] = static_cast<sp_f16>(i);
  return v;
}

TEST(ConvertVariants, EveryHalfPattern) {
  const std::vector<sp_f16> all = every_half();
  exhaustive<sp_f16, float>(CONV(sp_convert_f16_f32), all, {0});
  exhaustive<sp_f16, int16_t>(CONV_SFS(sp_convert_f16_i16_sfs), all,
                              {0, 1, -1, 16, 17, 25, 40, -13, -14, -24, -41, INT32_MIN});
}

TEST(ConvertVariants, EveryInt16ToHalf) {
  std::vector<int16_t> all(65536);
  for (int32_t i = 0; i < 65536; ++i) all[static_cast<size_t>(i)] = static_cast<int16_t>(i - 32768);
  exhaustive<int16_t, sp_f16>(CONV_RND(sp_convert_i16_f16), all, {0});
}

// Every finite half, every midpoint between two neighbouring halves (as
// floats; all are exact), the floats on either side of each, and the
// values past the largest half, with both signs.
TEST(ConvertVariants, EveryFloatMidpointToHalf) {
  std::vector<float> vals;
  std::vector<float> mag(0x7c01);
  sp_convert_f16_f32(every_half().data(), mag.data(), 0x7c01);  // 0 .. +inf
  for (size_t i = 0; i + 1 < mag.size(); ++i) {
    const float mid = mag[i] + (mag[i + 1] - mag[i]) / 2;
    for (float x : {mag[i], mid, std::nextafter(mid, 0.0f), std::nextafter(mid, INFINITY)}) {
      vals.push_back(x);
      vals.push_back(-x);
    }
  }
  for (float x : {65520.0f, 65536.0f, 1e30f, INFINITY, NAN, std::ldexp(1.0f, -25), std::ldexp(1.0f, -26),
                  std::numeric_limits<float>::denorm_min(), std::ldexp(5.0f, -25) + std::ldexp(1.0f, -40)}) {
    vals.push_back(x);
    vals.push_back(-x);
  }
  exhaustive<float, sp_f16>(CONV_RND(sp_convert_f32_f16), vals, {0});
}

// Very large scale factors in both directions: a zero stays zero (never
// 0 x infinity), an infinity saturates by its sign (never inf x 0), the
// smallest subnormal scales exactly, and a NaN gives the minimum. The same
// stored values from the baseline and both variants, under nearest and
// truncating rounding.
TEST(ConvertVariants, ZeroAndSpecialsAtExtremeScaleFactors) {
  constexpr int16_t kHi16 = INT16_MAX, kLo16 = INT16_MIN;
  constexpr int32_t kHi = INT32_MAX, kLo = INT32_MIN;
  const float tf = std::numeric_limits<float>::denorm_min();  // 2^-149
  const double td = std::numeric_limits<double>::denorm_min();  // 2^-1074
  const float nf = NAN, inf = INFINITY;
  // Values: 0, -0, tiny, -tiny, 1, -1, NaN, +inf, -inf.
  const float fvals[] = {0.0f, -0.0f, tf, -tf, 1.0f, -1.0f, nf, inf, -inf};
  const double dvals[] = {0.0, -0.0, td, -td, 1.0, -1.0, nf, inf, -inf};
  struct Row {
    int32_t sf;
    int16_t f32_i16[9];
    int32_t f32_i32[9];
    int32_t f64_i32[9];
  };
  const Row rows[] = {
      {-127, {0, 0, 0, 0, kHi16, kLo16, kLo16, kHi16, kLo16}, {0, 0, 0, 0, kHi, kLo, kLo, kHi, kLo},
       {0, 0, 0, 0, kHi, kLo, kLo, kHi, kLo}},
      // 2^-149 x 2^128 = 2^-21 and 2^-149 x 2^160 = 2^11: exact, not saturated.
      {-128, {0, 0, 0, 0, kHi16, kLo16, kLo16, kHi16, kLo16}, {0, 0, 0, 0, kHi, kLo, kLo, kHi, kLo},
       {0, 0, 0, 0, kHi, kLo, kLo, kHi, kLo}},
      {-160, {0, 0, 2048, -2048, kHi16, kLo16, kLo16, kHi16, kLo16}, {0, 0, 2048, -2048, kHi, kLo, kLo, kHi, kLo},
       {0, 0, 0, 0, kHi, kLo, kLo, kHi, kLo}},
      {-1024, {0, 0, kHi16, kLo16, kHi16, kLo16, kLo16, kHi16, kLo16}, {0, 0, kHi, kLo, kHi, kLo, kLo, kHi, kLo},
       {0, 0, 0, 0, kHi, kLo, kLo, kHi, kLo}},
      // 2^-1074 x 2^1084 = 1024.
      {-1084, {0, 0, kHi16, kLo16, kHi16, kLo16, kLo16, kHi16, kLo16}, {0, 0, kHi, kLo, kHi, kLo, kLo, kHi, kLo},
       {0, 0, 1024, -1024, kHi, kLo, kLo, kHi, kLo}},
      {-1280, {0, 0, kHi16, kLo16, kHi16, kLo16, kLo16, kHi16, kLo16}, {0, 0, kHi, kLo, kHi, kLo, kLo, kHi, kLo},
       {0, 0, kHi, kLo, kHi, kLo, kLo, kHi, kLo}},
      {INT32_MIN, {0, 0, kHi16, kLo16, kHi16, kLo16, kLo16, kHi16, kLo16}, {0, 0, kHi, kLo, kHi, kLo, kLo, kHi, kLo},
       {0, 0, kHi, kLo, kHi, kLo, kLo, kHi, kLo}},
      {200, {0, 0, 0, 0, 0, 0, kLo16, kHi16, kLo16}, {0, 0, 0, 0, 0, 0, kLo, kHi, kLo}, {0, 0, 0, 0, 0, 0, kLo, kHi, kLo}},
      {1100, {0, 0, 0, 0, 0, 0, kLo16, kHi16, kLo16}, {0, 0, 0, 0, 0, 0, kLo, kHi, kLo}, {0, 0, 0, 0, 0, 0, kLo, kHi, kLo}},
      {INT32_MAX, {0, 0, 0, 0, 0, 0, kLo16, kHi16, kLo16}, {0, 0, 0, 0, 0, 0, kLo, kHi, kLo},
       {0, 0, 0, 0, 0, 0, kLo, kHi, kLo}},
  };
  for (int v = 0; v <= 2; ++v) {
    if (!vb::cpu_runs(v)) continue;
    for (const Row& r : rows) {
      for (SpRoundMode rnd : {SP_RND_NEAR, SP_RND_ZERO}) {
        int16_t o16[9];
        int32_t o32[9], d32[9];
        ASSERT_EQ(PICK(sp_convert_f32_i16_sfs, v)(fvals, o16, 9, rnd, r.sf), SP_OK);
        ASSERT_EQ(PICK(sp_convert_f32_i32_sfs, v)(fvals, o32, 9, rnd, r.sf), SP_OK);
        ASSERT_EQ(PICK(sp_convert_f64_i32_sfs, v)(dvals, d32, 9, rnd, r.sf), SP_OK);
        for (int i = 0; i < 9; ++i) {
          EXPECT_EQ(o16[i], r.f32_i16[i]) << "f32->i16 variant " << v << " sf " << r.sf << " value " << i;
          EXPECT_EQ(o32[i], r.f32_i32[i]) << "f32->i32 variant " << v << " sf " << r.sf << " value " << i;
          EXPECT_EQ(d32[i], r.f64_i32[i]) << "f64->i32 variant " << v << " sf " << r.sf << " value " << i;
        }
      }
      // The narrow and unsigned destinations: zeros stay zero, the rest
      // saturate by sign (NaN to the minimum, 0 for the unsigned ones).
      int8_t o8[9];
      uint8_t u8[9];
      uint16_t u16[9];
      ASSERT_EQ(PICK(sp_convert_f32_i8_sfs, v)(fvals, o8, 9, SP_RND_NEAR, r.sf), SP_OK);
      ASSERT_EQ(PICK(sp_convert_f32_u8_sfs, v)(fvals, u8, 9, SP_RND_NEAR, r.sf), SP_OK);
      ASSERT_EQ(PICK(sp_convert_f32_u16_sfs, v)(fvals, u16, 9, SP_RND_NEAR, r.sf), SP_OK);
      for (int i = 0; i < 9; ++i) {
        const int32_t want = r.f32_i16[i];  // the int16 result: saturated there or in range
        EXPECT_EQ(o8[i], std::clamp(want, -128, 127)) << "i8 variant " << v << " sf " << r.sf << " value " << i;
        EXPECT_EQ(u8[i], std::clamp(want, 0, 255)) << "u8 variant " << v << " sf " << r.sf << " value " << i;
        EXPECT_EQ(u16[i], want == kHi16 ? 65535 : std::max(want, 0)) << "u16 variant " << v << " sf " << r.sf;
      }
    }
  }
}

// The transforms scale through the same conversions: an all-zero input
// transforms to all zeros at a huge negative scale factor, in every variant
// (the 16-bit real transform on its float path, the 32-bit real inverse).
TEST(ConvertVariants, ZeroTransformsToZeroAtHugeNegativeScale) {
  using Init16 = SpStatus (*)(SpFftSpecI16**, int32_t, int32_t, SpAlgHint);
  using Fwd16 = SpStatus (*)(int16_t*, const SpFftSpecI16*, int32_t, uint8_t*);
  using Free16 = SpStatus (*)(SpFftSpecI16*);
  using Init32 = SpStatus (*)(SpFftSpecI32**, int32_t, int32_t, SpAlgHint);
  using Inv32 = SpStatus (*)(int32_t*, const SpFftSpecI32*, int32_t, uint8_t*);
  using Free32 = SpStatus (*)(SpFftSpecI32*);
  const Init16 init16[] = {sp_fft_init_alloc_real_i16_v0, sp_fft_init_alloc_real_i16_v1,
                           sp_fft_init_alloc_real_i16_v2};
  const Fwd16 fwd16[] = {sp_fft_fwd_pk2_i16_ip_sfs_v0, sp_fft_fwd_pk2_i16_ip_sfs_v1, sp_fft_fwd_pk2_i16_ip_sfs_v2};
  const Free16 free16[] = {sp_fft_free_real_i16_v0, sp_fft_free_real_i16_v1, sp_fft_free_real_i16_v2};
  const Init32 init32[] = {sp_fft_init_alloc_real_i32_v0, sp_fft_init_alloc_real_i32_v1,
                           sp_fft_init_alloc_real_i32_v2};
  const Inv32 inv32[] = {sp_fft_inv_pk2_i32_ip_sfs_v0, sp_fft_inv_pk2_i32_ip_sfs_v1, sp_fft_inv_pk2_i32_ip_sfs_v2};
  const Free32 free32[] = {sp_fft_free_real_i32_v0, sp_fft_free_real_i32_v1, sp_fft_free_real_i32_v2};
  for (int v = 0; v <= 2; ++v) {
    if (!vb::cpu_runs(v)) continue;
    for (int32_t sf : {-128, -200, -1280, INT32_MIN}) {
      SpFftSpecI16* s16 = nullptr;
      ASSERT_EQ(init16[v](&s16, 8, 8, SP_HINT_ACCURATE), SP_OK);
      std::vector<int16_t> x16(256, 0);
      ASSERT_EQ(fwd16[v](x16.data(), s16, sf, nullptr), SP_OK);
      EXPECT_EQ(std::count(x16.begin(), x16.end(), 0), 256) << "16-bit variant " << v << " sf " << sf;
      free16[v](s16);
      SpFftSpecI32* s32 = nullptr;
      ASSERT_EQ(init32[v](&s32, 8, 8, SP_HINT_ACCURATE), SP_OK);
      std::vector<int32_t> x32(256, 0);
      ASSERT_EQ(inv32[v](x32.data(), s32, sf, nullptr), SP_OK);
      EXPECT_EQ(std::count(x32.begin(), x32.end(), 0), 256) << "32-bit variant " << v << " sf " << sf;
      free32[v](s32);
    }
  }
}

// Null pointers and sizes give the baseline's status (pointers first) and
// write nothing.
TEST(ConvertVariants, ArgumentErrors) {
  struct Row {
    const float* s;
    bool dst;
    int32_t n;
  };
  const float one[4] = {1, 2, 3, 4};
  const Row rows[] = {{nullptr, true, 4}, {one, false, 4}, {nullptr, false, 0}, {one, true, 0}, {one, true, -5}};
  for (int v = 1; v <= 2; ++v) {
    if (!vb::cpu_runs(v)) continue;
    for (const Row& r : rows) {
      int16_t d16[4] = {7, 7, 7, 7};
      int32_t d32[4] = {7, 7, 7, 7};
      sp_f16 dh[4] = {7, 7, 7, 7};
      int16_t* p16 = r.dst ? d16 : nullptr;
      int32_t* p32 = r.dst ? d32 : nullptr;
      sp_f16* ph = r.dst ? dh : nullptr;
      EXPECT_EQ(PICK(sp_convert_f32_i16_sfs, v)(r.s, p16, r.n, SP_RND_NEAR, 3),
                sp_convert_f32_i16_sfs(r.s, p16, r.n, SP_RND_NEAR, 3));
      EXPECT_EQ(PICK(sp_convert_f32_i32_sfs, v)(r.s, p32, r.n, SP_RND_NEAR, 3),
                sp_convert_f32_i32_sfs(r.s, p32, r.n, SP_RND_NEAR, 3));
      EXPECT_EQ(PICK(sp_convert_f32_f16, v)(r.s, ph, r.n, SP_RND_NEAR), sp_convert_f32_f16(r.s, ph, r.n, SP_RND_NEAR));
      const int16_t* i16 = r.s ? d16 : nullptr;
      float df[4] = {7, 7, 7, 7};
      float* pf = r.dst ? df : nullptr;
      EXPECT_EQ(PICK(sp_convert_i16_f32, v)(i16, pf, r.n), sp_convert_i16_f32(i16, pf, r.n));
      EXPECT_EQ(PICK(sp_convert_f16_f32, v)(r.s ? dh : nullptr, pf, r.n), sp_convert_f16_f32(r.s ? dh : nullptr, pf, r.n));
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d16[i], 7);
        EXPECT_EQ(d32[i], 7);
        EXPECT_EQ(dh[i], 7);
        EXPECT_EQ(df[i], 7.0f);
      }
    }
  }
}

}  // namespace
