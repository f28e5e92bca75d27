// Conversion variants against the baseline, bit for bit: every placement and
// length around the step sizes under every MXCSR mode, scale factors and
// rounding modes over values at the rounding and saturation points, the
// half-precision conversions over every half pattern, every int16 and every
// float midpoint between two halves. The half-precision variants treat NaNs,
// and exactly 2^-25 into half, by rules of their own (half_nan_*,
// f32_half_rules below): there the baseline's result is rewritten by the
// rule before the comparison, and their edge cases are pinned as exact bits.
// The entries are held to their kernels called directly.
#include "sp/v1/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <functional>
#include <string>
#include <type_traits>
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

// Where a variant answers otherwise than the baseline by design: rewrites
// the baseline's result for one element, given its input, into the
// variant's (a failure still names it "baseline"). Empty: bit for bit.
template <class S, class D>
using Departs = std::function<void(const S& in, D& want, SpRoundMode rnd, int32_t sf)>;

bool half_is_nan(sp_f16 h) { return (h & 0x7c00) == 0x7c00 && (h & 0x3ff) != 0; }

// Half to int16: from sf -13 up a NaN saturates by its sign (the baseline
// takes every NaN down); from -14 down the baseline's result stands.
void half_nan_to_i16(const sp_f16& h, int16_t& want, SpRoundMode, int32_t sf) {
  if (half_is_nan(h) && sf >= -13 && (h & 0x8000) == 0) want = INT16_MAX;
}

// Half to float: a signalling NaN comes out quiet (bit 22 set), its payload
// and sign kept.
void half_nan_to_f32(const sp_f16& h, float& want, SpRoundMode, int32_t) {
  if (half_is_nan(h)) want = std::bit_cast<float>(std::bit_cast<uint32_t>(want) | 0x400000u);
}

// Float to half: a NaN gives 0x7FFF rounding to nearest; truncating, 0x7C00
// with the top ten mantissa bits of the quieted NaN. The sign is kept.
// Exactly 2^-25, the tie between 0 and the smallest subnormal, goes to 0 at
// nearest (the baseline rounds it up).
void f32_half_rules(const float& x, sp_f16& want, SpRoundMode rnd, int32_t) {
  const uint32_t b = std::bit_cast<uint32_t>(x);
  const uint32_t sign = (b >> 16) & 0x8000u;
  if ((b & 0x7fffffffu) == 0x33000000u && rnd == SP_RND_NEAR) want = static_cast<sp_f16>(sign);
  if ((b & 0x7fffffffu) <= 0x7f800000u) return;
  const uint32_t mag = rnd == SP_RND_NEAR ? 0x7fffu : 0x7c00u | (((b | 0x400000u) >> 13) & 0x3ffu);
  want = static_cast<sp_f16>(sign | mag);
}

// Baseline and variant on the same data at the case's placement.
template <class S, class D>
std::string compare(const vb::Case& c, const Conv<S, D>& f, const std::vector<S>& in, SpRoundMode rnd, int32_t sf,
                    const Departs<S, D>& departs = {}) {
  const size_t n = in.size();
  td::Guarded<S> src(n, 0xA5, c.off[1]);
  src.load(in);
  td::Guarded<D> want(n, 0x5A, c.off[0]), got(n, 0x5A, c.off[0]);
  const SpStatus s0 = f(0, src.data(), want.data(), static_cast<int32_t>(n), rnd, sf);
  if (departs && s0 == SP_OK) {
    for (size_t i = 0; i < n; ++i) departs(in[i], want.data()[i], rnd, sf);
  }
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
void sweep(const Conv<S, D>& f, double top, bool scaled, bool rounded, const Departs<S, D>& departs = {}) {
  vb::Sweep s;
  s.lens = vb::lengths({8, 16, 32}, 40, {257});
  s.offs = vb::placements({sizeof(D), sizeof(S)});
  const std::vector<int32_t>& sfs = scale_factors();
  const std::string bad = vb::run_cases(s, [&](const vb::Case& c) {
    td::Rng r(c.seed);
    const SpRoundMode rnd = rounded ? static_cast<SpRoundMode>(c.seed % 3) : SP_RND_NEAR;
    const int32_t sf = scaled ? sfs[(c.seed / 3) % sfs.size()] : 0;
    return compare<S, D>(c, f, edge_values<S>(r, static_cast<size_t>(c.len), top), rnd, sf, departs);
  });
  ASSERT_EQ(bad, "");

  vb::Sweep l;
  l.lens = {517};
  l.offs = {{0, 0, 0, 0}, {16 - sizeof(D), sizeof(S), 0, 0}};
  const std::string bad_long = vb::run_cases(l, [&](const vb::Case& c) {
    td::Rng r(c.seed);
    for (int32_t rm = 0; rm < (rounded ? 3 : 1); ++rm) {
      for (int32_t sf : scaled ? sfs : std::vector<int32_t>{0}) {
        const std::string b = compare<S, D>(c, f, edge_values<S>(r, static_cast<size_t>(c.len), top),
                                            static_cast<SpRoundMode>(rm), sf, departs);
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
  sweep<sp_f16, int16_t>(CONV_SFS(sp_convert_f16_i16_sfs), 65535, true, true, half_nan_to_i16);
  sweep<int16_t, sp_f16>(CONV_RND(sp_convert_i16_f16), 32767, false, true);
  sweep<sp_f16, float>(CONV(sp_convert_f16_f32), 65535, false, false, half_nan_to_f32);
  sweep<float, sp_f16>(CONV_RND(sp_convert_f32_f16), 65504, false, true, f32_half_rules);
}

// Whole value sets in one call per variant, rounding mode and scale factor,
// under three MXCSR modes: nearest, and the two that differ most from it
// (toward zero; down with DAZ and FTZ).
template <class S, class D>
void exhaustive(const Conv<S, D>& f, const std::vector<S>& all, std::initializer_list<int32_t> sfs,
                const Departs<S, D>& departs = {}) {
  vb::Sweep s;
  s.lens = {static_cast<int32_t>(all.size())};
  s.offs = {{0, 0, 0, 0}};
  const std::vector<vb::FpMode> modes = vb::fp_modes();
  s.modes = {modes[0], modes[3], modes[5]};
  const std::string bad = vb::run_cases(s, [&](const vb::Case& c) {
    for (int32_t rm = 0; rm < 3; ++rm) {
      for (int32_t sf : sfs) {
        const std::string b = compare<S, D>(c, f, all, static_cast<SpRoundMode>(rm), sf, departs);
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
  exhaustive<sp_f16, float>(CONV(sp_convert_f16_f32), all, {0}, half_nan_to_f32);
  exhaustive<sp_f16, int16_t>(CONV_SFS(sp_convert_f16_i16_sfs), all,
                              {0, 1, -1, 2, 16, 17, 25, 40, -13, -14, -24, -41, INT32_MIN, INT32_MAX}, half_nan_to_i16);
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
  for (uint32_t nan : {0x7fc00000u, 0x7f800001u, 0x7f802000u, 0x7fbfe000u, 0x7fd55555u, 0x7fffffffu}) {
    vals.push_back(std::bit_cast<float>(nan));
    vals.push_back(std::bit_cast<float>(nan | 0x80000000u));
  }
  exhaustive<float, sp_f16>(CONV_RND(sp_convert_f32_f16), vals, {0}, f32_half_rules);
}

// One edge case of a half-precision conversion: the input's bits, the
// rounding mode, the scale factor and the result's bits (an integer result
// as its value).
struct Edge {
  int64_t in;
  SpRoundMode rnd;
  int32_t sf;
  int64_t want;
};

template <class T>
using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint16_t>;

// Each row's value over 19 elements (head, an 8-element step, the tails) at
// an aligned and a misaligned placement, in each variant under every
// processor state: the result bits are the row's, whatever the caller's
// rounding control and DAZ/FTZ, and the caller's MXCSR comes back.
template <class S, class D>
void edge_cases(const Conv<S, D>& f, const std::vector<Edge>& rows) {
  vb::Sweep s;
  s.lens = {19};
  s.offs = {{0, 0, 0, 0}, {16 - sizeof(D), 16 - sizeof(S), 0, 0}};
  const std::string bad = vb::run_cases(s, [&](const vb::Case& c) {
    for (const Edge& e : rows) {
      const S x = std::bit_cast<S>(static_cast<Bits<S>>(e.in));
      td::Guarded<S> src(static_cast<size_t>(c.len), 0xA5, c.off[1]);
      src.load(std::vector<S>(static_cast<size_t>(c.len), x));
      td::Guarded<D> dst(static_cast<size_t>(c.len), 0x5A, c.off[0]);
      char row[96];
      std::snprintf(row, sizeof row, "input 0x%llx rnd %d sf %d: ", static_cast<unsigned long long>(e.in & 0xffffffff),
                    e.rnd, e.sf);
      if (f(c.variant, src.data(), dst.data(), c.len, e.rnd, e.sf) != SP_OK) return std::string(row) + "status";
      if (!dst.guards_intact()) return std::string(row) + "wrote outside its destination";
      const Bits<D> want = static_cast<Bits<D>>(e.want);
      for (const D& y : dst.values()) {
        const Bits<D> got = std::bit_cast<Bits<D>>(y);
        if (got != want) {
          std::snprintf(row + std::strlen(row), sizeof row - std::strlen(row), "got 0x%x, want 0x%x",
                        static_cast<unsigned>(got), static_cast<unsigned>(want));
          return std::string(row);
        }
      }
    }
    return std::string();
  });
  ASSERT_EQ(bad, "");
}

constexpr SpRoundMode kNear = SP_RND_NEAR, kZero = SP_RND_ZERO, kTwo = static_cast<SpRoundMode>(2);

TEST(ConvertVariants, HalfToInt16EdgeCases) {
  std::vector<Edge> rows = {
      {0x3C00, kNear, 0, 1},      {0x3800, kNear, 0, 0},      {0x3E00, kNear, 0, 2},      {0x7BFF, kNear, 1, 32752},
      {0x7BFF, kNear, 0, 32767},  {0x0001, kNear, -14, 0},    {0x0201, kNear, -14, 1},    {0x7BFF, kNear, 17, 0},
      {0xFBFF, kNear, 17, 0},     {0x0001, kNear, 17, 0},     {0x7C00, kNear, 17, 32767}, {0x3E00, kZero, 0, 1},
      {0xBE00, kZero, 0, -1},     {0x3C00, kNear, -3, 8},     {0x3800, kZero, 0, 0},
  };
  // NaNs saturate by their sign from sf -13 up (each regime of the packed
  // path: sf <= 1, 2..16, above 16), and down below it; minus infinity
  // always down, plus infinity always up.
  for (SpRoundMode rnd : {kNear, kZero, kTwo}) {
    for (int32_t sf : {-13, -1, 0, 1, 2, 16, 17, 40, INT32_MAX}) {
      for (int64_t nan : {0x7E00, 0x7C01, 0x7FFF}) rows.push_back({nan, rnd, sf, 32767});
    }
    for (int32_t sf : {-14, -15, -24, -41, INT32_MIN}) {
      for (int64_t nan : {0x7E00, 0x7C01, 0x7FFF}) rows.push_back({nan, rnd, sf, -32768});
    }
    for (int32_t sf : {-13, -14, 0, 2, 17, INT32_MIN, INT32_MAX}) {
      for (int64_t down : {0xFC00, 0xFE00, 0xFC01, 0xFFFF}) rows.push_back({down, rnd, sf, -32768});
      rows.push_back({0x7C00, rnd, sf, 32767});
    }
  }
  edge_cases<sp_f16, int16_t>(CONV_SFS(sp_convert_f16_i16_sfs), rows);
}

TEST(ConvertVariants, HalfToFloatEdgeCases) {
  // Subnormal halves stay exact under DAZ; a signalling NaN comes out
  // quiet with its payload and sign, a quiet one unchanged.
  edge_cases<sp_f16, float>(CONV(sp_convert_f16_f32),
                            {{0x0001, kNear, 0, 0x33800000}, {0x83FF, kNear, 0, 0xb87fc000},
                             {0x8000, kNear, 0, 0x80000000}, {0x7C00, kNear, 0, 0x7f800000},
                             {0x7C01, kNear, 0, 0x7fc02000}, {0xFD55, kNear, 0, 0xffeaa000},
                             {0x7E00, kNear, 0, 0x7fc00000}, {0xFFFF, kNear, 0, 0xffffe000}});
}

TEST(ConvertVariants, Int16ToHalfEdgeCases) {
  edge_cases<int16_t, sp_f16>(CONV_RND(sp_convert_i16_f16),
                              {{2049, kNear, 0, 0x6800}, {2049, kZero, 0, 0x6800}, {2051, kNear, 0, 0x6802},
                               {2051, kZero, 0, 0x6801}, {2051, kTwo, 0, 0x6801}, {32767, kNear, 0, 0x7800},
                               {32767, kZero, 0, 0x77FF}, {-32768, kNear, 0, 0xF800}, {0, kNear, 0, 0x0000}});
}

TEST(ConvertVariants, FloatToHalfEdgeCases) {
  edge_cases<float, sp_f16>(
      CONV_RND(sp_convert_f32_f16),
      {// 65519 and 65520 to nearest, 1.5 x 2^-24, -0.0.
       {0x477fef00, kNear, 0, 0x7BFF}, {0x477ff000, kNear, 0, 0x7C00}, {0x33c00000, kNear, 0, 0x0002},
       {0x80000000, kNear, 0, 0x8000},
       // Subnormal results rounded once: exactly 2^-25 to 0 (even), 5 x 2^-25
       // + 2^-40 (just past a tie) up, truncated down.
       {0x33000000, kNear, 0, 0x0000}, {0xb3000000, kNear, 0, 0x8000}, {0x34200040, kNear, 0, 0x0003},
       {0x34200040, kZero, 0, 0x0002},
       // 65535, 65536 and infinity truncated.
       {0x477fff00, kZero, 0, 0x7BFF}, {0x47800000, kZero, 0, 0x7C00}, {0x7f800000, kZero, 0, 0x7C00},
       // NaNs: 0x7FFF to nearest, else 0x7C00 with the quieted NaN's top
       // ten mantissa bits; the sign kept.
       {0x7fc00000, kNear, 0, 0x7FFF}, {0xffc00000, kNear, 0, 0xFFFF}, {0x7f800001, kNear, 0, 0x7FFF},
       {0x7fc00000, kZero, 0, 0x7E00}, {0x7f800001, kZero, 0, 0x7E00}, {0x7f802000, kZero, 0, 0x7E01},
       {0xffbfe000, kZero, 0, 0xFFFF}, {0x7fd55555, kZero, 0, 0x7EAA}, {0xffd55555, kTwo, 0, 0xFEAA}});
}

// Every tie between two neighbouring subnormal halves, (k + 1/2) 2^-24 for
// k = 0..1023 (the last between 0x03FF and the smallest normal), with both
// signs, rounds once: to the even neighbour at nearest, down truncating,
// whatever the caller's rounding control and DAZ/FTZ.
TEST(ConvertVariants, SubnormalHalfTiesRoundOnce) {
  std::vector<float> ties;
  std::vector<sp_f16> near, trunc;
  for (uint16_t k = 0; k < 1024; ++k) {
    for (uint16_t sign : {0, 0x8000}) {
      ties.push_back(std::ldexp(sign ? -(k + 0.5f) : k + 0.5f, -24));
      near.push_back(static_cast<sp_f16>(sign | (k + (k & 1))));
      trunc.push_back(static_cast<sp_f16>(sign | k));
    }
  }
  vb::Sweep s;
  s.lens = {static_cast<int32_t>(ties.size())};
  s.offs = {{0, 0, 0, 0}, {6, 4, 0, 0}};
  const std::string bad = vb::run_cases(s, [&](const vb::Case& c) {
    td::Guarded<float> src(ties.size(), 0xA5, c.off[1]);
    src.load(ties);
    for (SpRoundMode rnd : {kNear, kZero}) {
      td::Guarded<sp_f16> dst(ties.size(), 0x5A, c.off[0]);
      if (PICK(sp_convert_f32_f16, c.variant)(src.data(), dst.data(), c.len, rnd) != SP_OK) return std::string("status");
      const std::vector<sp_f16> got = dst.values();
      const std::vector<sp_f16>& want = rnd == kNear ? near : trunc;
      for (size_t i = 0; i < ties.size(); ++i) {
        if (got[i] != want[i]) {
          char msg[96];
          std::snprintf(msg, sizeof msg, "rnd %d: %a gives 0x%04x, want 0x%04x", rnd, static_cast<double>(ties[i]),
                        static_cast<unsigned>(got[i]), static_cast<unsigned>(want[i]));
          return std::string(msg);
        }
      }
    }
    return std::string();
  });
  ASSERT_EQ(bad, "");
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

// Each entry hands the whole array to its kernel: the entry's output equals
// the kernel's called directly with the same arguments, for every rounding
// mode and a spread of scale factors (under the default rounding control,
// where a second kernel may also be called straight: the half-to-int16 k2
// from sf -13 up and the float-to-half k2, with mode 1 or 0).
#define KPICK(name, v) ((v) == 1 ? &name##_v1 : &name##_v2)
#define KERN(name) [](int v, const auto* s, auto* d, int32_t n, SpRoundMode, int32_t) { KPICK(name, v)(s, d, n); }
#define KERN_RND(name) \
  [](int v, const auto* s, auto* d, int32_t n, SpRoundMode r, int32_t) { KPICK(name, v)(s, d, n, r); }
#define KERN_SFS(name) \
  [](int v, const auto* s, auto* d, int32_t n, SpRoundMode r, int32_t sf) { KPICK(name, v)(s, d, n, r, sf); }

template <class S, class D>
using Kern = std::function<void(int variant, const S*, D*, int32_t, SpRoundMode, int32_t)>;

// The mode a first kernel hands on: 1 stays 1, every other mode is 0.
SpRoundMode one_or_zero(SpRoundMode r) { return r == SP_RND_NEAR ? SP_RND_NEAR : SP_RND_ZERO; }

template <class S, class D>
std::string entry_runs(const char* name, const Conv<S, D>& entry, const Kern<S, D>& kernel, double top,
                       bool (*applies)(int32_t sf) = nullptr, SpRoundMode (*mode)(SpRoundMode) = nullptr) {
  td::Rng r(11);
  const std::vector<S> in = edge_values<S>(r, 45, top);
  const int32_t n = static_cast<int32_t>(in.size());
  for (int v : vb::variants()) {
    for (int32_t rm = 0; rm < 3; ++rm) {
      for (int32_t sf : {0, 1, 3, -5, -13, -14, 17, 140, -140, 1100}) {
        if (applies != nullptr && !applies(sf)) continue;
        const SpRoundMode rnd = static_cast<SpRoundMode>(rm);
        std::vector<D> want(in.size()), got(in.size());
        if (entry(v, in.data(), want.data(), n, rnd, sf) != SP_OK) return std::string(name) + ": status";
        kernel(v, in.data(), got.data(), n, mode != nullptr ? mode(rnd) : rnd, sf);
        if (std::memcmp(want.data(), got.data(), want.size() * sizeof(D)) != 0) {
          return std::string(name) + " v" + std::to_string(v) + " rnd " + std::to_string(rm) + " sf " +
                 std::to_string(sf) + ": entry and kernel differ";
        }
      }
    }
  }
  return "";
}

TEST(ConvertVariants, EntriesRunTheirKernels) {
  const std::string bad[] = {
      entry_runs<int8_t, float>("i8_f32", CONV(sp_convert_i8_f32), KERN(sp_convert_i8_f32_k1), 127),
      entry_runs<uint8_t, float>("u8_f32", CONV(sp_convert_u8_f32), KERN(sp_convert_u8_f32_k1), 255),
      entry_runs<int16_t, float>("i16_f32", CONV(sp_convert_i16_f32), KERN(sp_convert_i16_f32_k1), 32767),
      entry_runs<uint16_t, float>("u16_f32", CONV(sp_convert_u16_f32), KERN(sp_convert_u16_f32_k1), 65535),
      entry_runs<int32_t, float>("i32_f32", CONV(sp_convert_i32_f32), KERN(sp_convert_i32_f32_k1), 16777216),
      entry_runs<int32_t, double>("i32_f64", CONV(sp_convert_i32_f64), KERN(sp_convert_i32_f64_k1), 2147483647),
      entry_runs<float, int8_t>("f32_i8", CONV_SFS(sp_convert_f32_i8_sfs), KERN_SFS(sp_convert_f32_i8_sfs_k2), 127),
      entry_runs<float, uint8_t>("f32_u8", CONV_SFS(sp_convert_f32_u8_sfs), KERN_SFS(sp_convert_f32_u8_sfs_k1), 255),
      entry_runs<float, int16_t>("f32_i16", CONV_SFS(sp_convert_f32_i16_sfs), KERN_SFS(sp_convert_f32_i16_sfs_k1),
                                 32767),
      entry_runs<float, uint16_t>("f32_u16", CONV_SFS(sp_convert_f32_u16_sfs), KERN_SFS(sp_convert_f32_u16_sfs_k1),
                                  65535),
      entry_runs<float, int32_t>("f32_i32", CONV_SFS(sp_convert_f32_i32_sfs), KERN_SFS(sp_convert_f32_i32_sfs_k1),
                                 2147483647),
      entry_runs<double, int32_t>("f64_i32", CONV_SFS(sp_convert_f64_i32_sfs), KERN_SFS(sp_convert_f64_i32_sfs_k1),
                                  2147483647),
      entry_runs<sp_f16, int16_t>("f16_i16 k1", CONV_SFS(sp_convert_f16_i16_sfs),
                                  KERN_SFS(sp_convert_f16_i16_sfs_k1), 65535),
      entry_runs<sp_f16, int16_t>("f16_i16 k2", CONV_SFS(sp_convert_f16_i16_sfs),
                                  KERN_SFS(sp_convert_f16_i16_sfs_k2), 65535, [](int32_t sf) { return sf >= -13; },
                                  one_or_zero),
      entry_runs<sp_f16, float>("f16_f32", CONV(sp_convert_f16_f32), KERN(sp_convert_f16_f32_k1), 65535),
      entry_runs<int16_t, sp_f16>("i16_f16", CONV_RND(sp_convert_i16_f16), KERN_RND(sp_convert_i16_f16_k1), 32767,
                                  nullptr, one_or_zero),
      entry_runs<float, sp_f16>("f32_f16 k1", CONV_RND(sp_convert_f32_f16), KERN_RND(sp_convert_f32_f16_k1), 65504),
      entry_runs<float, sp_f16>("f32_f16 k2", CONV_RND(sp_convert_f32_f16), KERN_RND(sp_convert_f32_f16_k2), 65504,
                                nullptr, one_or_zero),
  };
  for (const std::string& b : bad) EXPECT_EQ(b, "");
}

// The scale routine of the float-to-integer kernels: each factor a normal
// power of two, one factor exactly while 2^-sf is itself normal in that
// precision, and the product 2^-sf exactly wherever it is a finite nonzero
// value of twice the precision's range.
TEST(ConvertVariants, ScaleRoutineFactors) {
  for (int v : vb::variants()) {
    for (int64_t sf64 = -2100; sf64 <= 2100; ++sf64) {
      for (int32_t sf : {static_cast<int32_t>(sf64), INT32_MIN + static_cast<int32_t>(sf64 & 7),
                         INT32_MAX - static_cast<int32_t>(sf64 & 7)}) {
        if (sf == 0) continue;
        const SpConvertScale sc = KPICK(sp_convert_f32_i8_sfs_k1, v)(sf);
        ASSERT_EQ(sc.f32_count, sf >= -127 && sf <= 126 ? 1 : 2) << "v" << v << " sf " << sf;
        ASSERT_EQ(sc.f64_count, sf >= -1023 && sf <= 1022 ? 1 : 2) << "v" << v << " sf " << sf;
        for (int i = 0; i < sc.f32_count; ++i) ASSERT_TRUE(std::isnormal(sc.f32[i])) << "v" << v << " sf " << sf;
        for (int i = 0; i < sc.f64_count; ++i) ASSERT_TRUE(std::isnormal(sc.f64[i])) << "v" << v << " sf " << sf;
        if (sf >= -254 && sf <= 252) {
          const double p = sc.f32_count == 1 ? sc.f32[0] : static_cast<double>(sc.f32[0]) * sc.f32[1];
          ASSERT_EQ(p, std::ldexp(1.0, -sf)) << "v" << v << " sf " << sf;
        }
        if (sf >= -2046 && sf <= 2044) {
          const long double p =
              sc.f64_count == 1 ? sc.f64[0] : static_cast<long double>(sc.f64[0]) * sc.f64[1];
          ASSERT_EQ(p, std::ldexp(1.0L, -sf)) << "v" << v << " sf " << sf;
        }
      }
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
