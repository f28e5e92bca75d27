// Multiplication against a 128-bit reference of the scale rule (integers),
// the products in the type's precision (floats) and a literal model of the
// float-to-16-bit rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "sp/sp.h"
#include "sp/vector/mul.h"
#include "tests/common/test_data.h"

namespace {

using td::i128;

// kShort is the length set for every sweep below. kLong is used only by sweep_vv, once, at sf 1.
const std::vector<int32_t> kShort = td::boundary_lengths(false);
const std::vector<int32_t> kLong = td::block_edge_lengths();

// Exact product parts: real by real, complex by complex, real by complex.
template <class A, class B>
i128 prod_part(const A& a, const B& b, int k) {
  // Parts are multiplied as 128-bit integers, so no product or sum can overflow. For example, the
  // real part of (INT32_MIN + i·INT32_MIN)(INT32_MIN − i·INT32_MIN) is 2^63, which is one past
  // int64_t.
  constexpr bool ca = td::Scalar<A>::count == 2, cb = td::Scalar<B>::count == 2;
  const i128 ar = td::part(a, 0), br = td::part(b, 0);
  if constexpr (ca && cb) {
    const i128 ai = td::part(a, 1), bi = td::part(b, 1);
    // k selects the part: 0 is the real part ar·br − ai·bi, and 1 is the imaginary part ar·bi +
    // ai·br.
    return k == 0 ? ar * br - ai * bi : ar * bi + ai * br;
  } else if constexpr (cb) {
    // For a real value times a complex value, the real factor multiplies part k of b.
    return ar * td::part(b, k);
  } else {
    return ar * br;
  }
}

// Scales each exact part by sf into the destination's scalar type with td::ref_scale, then
// reassembles real or complex D from the scaled parts.
template <class D, class A, class B>
D ref_mul(const A& a, const B& b, int32_t sf) {
  using S = td::scalar_t<D>;
  S out[2] = {};
  for (int k = 0; k < td::Scalar<D>::count; ++k) out[k] = td::ref_scale<S>(prod_part(a, b, k), sf);
  return td::from_parts<D>(out);
}

template <class A, class B, class D>
using VvOp = SpStatus (*)(const A*, const B*, D*, int32_t, int32_t);
template <class T>
using VcOp = SpStatus (*)(const T*, T, T*, int32_t, int32_t);

template <class A, class B, class D>
void sweep_vv(const char* name, VvOp<A, B, D> op, const std::vector<int32_t>& sfs) {
  // The stream is seeded from the member's name, so each member draws its own data, the same on
  // each run of one build.
  td::Rng r(std::hash<std::string>{}(name));
  auto one = [&](int32_t sf, const std::vector<int32_t>& lens) {
    EXPECT_EQ((td::compare_binary<A, B, D>(
                  r, lens, [&](const A* a, const B* b, D* d, int32_t n) { return op(a, b, d, n, sf); },
                  [&](const A& a, const B& b) { return ref_mul<D>(a, b, sf); })),
              "")
        << name << " sf " << sf;
  };
  // Every sf runs over the short lengths. The long lengths run once, at sf 1.
  for (int32_t sf : sfs) one(sf, kShort);
  one(1, kLong);
}

template <class T>
void sweep_vc(const char* name, VcOp<T> op, const std::vector<int32_t>& sfs) {
  td::Rng r(std::hash<std::string>{}(name));
  using S = td::scalar_t<T>;
  std::vector<T> vals;
  // Each constant pairs an extreme with a third of it as the second part. Example: -32768 gives
  // {-32768, -10922}.
  for (S s : td::int_extremes<S>()) {
    S parts[2] = {s, static_cast<S>(s / 3)};
    vals.push_back(td::from_parts<T>(parts));
  }
  const std::vector<int32_t> few = {1, 7, 33};
  for (const T& val : vals) {
    for (int32_t sf : sfs) {
      EXPECT_EQ((td::compare_unary<T, T>(
                    r, (sf == 1 && &val == &vals[0]) ? kShort : few,
                    [&](const T* a, T* d, int32_t n) { return op(a, val, d, n, sf); },
                    [&](const T& a) { return ref_mul<T>(a, val, sf); })),
                "")
          << name << " val " << td::to_text(val) << " sf " << sf;
    }
  }
}

// Adapts an in-place member to the out-of-place signature: b is copied into d, and d is used as
// srcdst, so the same reference checks both forms.
#define IP_VV(A, B, fn) \
  [](const A* a, const B* b, B* d, int32_t n, int32_t sf) { std::copy(b, b + n, d); return fn(a, d, n, sf); }
#define IP_VC(T, fn) \
  [](const T* a, T v, T* d, int32_t n, int32_t sf) { std::copy(a, a + n, d); return fn(v, d, n, sf); }

// Thresholds of each product: zero store above, sign saturation below.
const std::vector<int32_t> kSfU8 = td::sf_around({2, 16, 17, -7, -8});
// For int16 data, the largest product is (-32768)² = 2^30. At sf 30 it stores 1, and at sf 31 the
// half rounds to even, 0. At sf -15, 1·1 becomes 32768 and saturates; at sf -14 it gives 16384.
const std::vector<int32_t> kSfI16 = td::sf_around({2, 15, 30, 31, -15, -16});
const std::vector<int32_t> kSfU16I16 = td::sf_around({2, 31, 32, -14, -15});
const std::vector<int32_t> kSfCI16 = td::sf_around({2, 31, 32, -15, -16});
const std::vector<int32_t> kSfI16I32 = td::sf_around({2, 30, 31, -30, -31});
const std::vector<int32_t> kSfI32 = td::sf_around({2, 31, 62, 63, -31, -32});
const std::vector<int32_t> kSfCI32 = td::sf_around({2, 62, 63, 64, -31, -32});

TEST(Mul, ScaledElementwiseMembersMatchReference) {
  sweep_vv<uint8_t, uint8_t, uint8_t>("mul_u8_sfs", sp_mul_u8_sfs, kSfU8);
  sweep_vv<uint8_t, uint8_t, uint8_t>("mul_u8_ip_sfs", IP_VV(uint8_t, uint8_t, sp_mul_u8_ip_sfs), kSfU8);
  sweep_vv<int16_t, int16_t, int16_t>("mul_i16_sfs (entry)", sp_mul_i16_sfs, kSfI16);
  sweep_vv<int16_t, int16_t, int16_t>("mul_i16_ip_sfs", IP_VV(int16_t, int16_t, sp_mul_i16_ip_sfs), kSfI16);
  sweep_vv<int16_t, int16_t, int32_t>("mul_i16_i32_sfs", sp_mul_i16_i32_sfs, kSfI16I32);
  sweep_vv<uint16_t, int16_t, int16_t>("mul_u16_i16_sfs", sp_mul_u16_i16_sfs, kSfU16I16);
  sweep_vv<sp_ci16, sp_ci16, sp_ci16>("mul_ci16_sfs", sp_mul_ci16_sfs, kSfCI16);
  sweep_vv<sp_ci16, sp_ci16, sp_ci16>("mul_ci16_ip_sfs", IP_VV(sp_ci16, sp_ci16, sp_mul_ci16_ip_sfs), kSfCI16);
  sweep_vv<int32_t, int32_t, int32_t>("mul_i32_sfs", sp_mul_i32_sfs, kSfI32);
  sweep_vv<int32_t, int32_t, int32_t>("mul_i32_ip_sfs", IP_VV(int32_t, int32_t, sp_mul_i32_ip_sfs), kSfI32);
  sweep_vv<int32_t, sp_ci32, sp_ci32>("mul_i32_ci32_sfs", sp_mul_i32_ci32_sfs, kSfI32);
  sweep_vv<int32_t, sp_ci32, sp_ci32>("mul_i32_ci32_ip_sfs", IP_VV(int32_t, sp_ci32, sp_mul_i32_ci32_ip_sfs), kSfI32);
  sweep_vv<sp_ci32, sp_ci32, sp_ci32>("mul_ci32_sfs", sp_mul_ci32_sfs, kSfCI32);
  sweep_vv<sp_ci32, sp_ci32, sp_ci32>("mul_ci32_ip_sfs", IP_VV(sp_ci32, sp_ci32, sp_mul_ci32_ip_sfs), kSfCI32);
}

TEST(Mul, ScaledConstantMembersMatchReference) {
  sweep_vc<uint8_t>("mulc_u8_sfs", sp_mulc_u8_sfs, kSfU8);
  sweep_vc<uint8_t>("mulc_u8_ip_sfs", IP_VC(uint8_t, sp_mulc_u8_ip_sfs), kSfU8);
  sweep_vc<int16_t>("mulc_i16_sfs (entry)", sp_mulc_i16_sfs, kSfI16);
  sweep_vc<int16_t>("mulc_i16_ip_sfs", IP_VC(int16_t, sp_mulc_i16_ip_sfs), kSfI16);
  sweep_vc<sp_ci16>("mulc_ci16_sfs", sp_mulc_ci16_sfs, kSfCI16);
  sweep_vc<sp_ci16>("mulc_ci16_ip_sfs", IP_VC(sp_ci16, sp_mulc_ci16_ip_sfs), kSfCI16);
  sweep_vc<int32_t>("mulc_i32_sfs", sp_mulc_i32_sfs, kSfI32);
  sweep_vc<int32_t>("mulc_i32_ip_sfs (entry)", IP_VC(int32_t, sp_mulc_i32_ip_sfs), kSfI32);
  sweep_vc<sp_ci32>("mulc_ci32_sfs", sp_mulc_ci32_sfs, kSfCI32);
  sweep_vc<sp_ci32>("mulc_ci32_ip_sfs", IP_VC(sp_ci32, sp_mulc_ci32_ip_sfs), kSfCI32);
}

TEST(Mul, SaturatingAndWideningMembersMatchReference) {
  td::Rng r(5);
  // At sf 0 the scale rule only saturates, so this is the exact product clamped to int16.
  auto sat16 = [](int16_t a, int16_t b) { return td::ref_scale<int16_t>(static_cast<i128>(a) * b, 0); };
  EXPECT_EQ((td::compare_binary<int16_t, int16_t, int16_t>(r, kShort, sp_mul_i16, sat16)), "");
  EXPECT_EQ((td::compare_binary<int16_t, int16_t, int16_t>(
                r, kShort,
                [](const int16_t* a, const int16_t* b, int16_t* d, int32_t n) {
                  std::copy(b, b + n, d);
                  return sp_mul_i16_ip(a, d, n);
                },
                sat16)),
            "");
  EXPECT_EQ((td::compare_binary<uint8_t, uint8_t, int16_t>(
                r, kShort, sp_mul_u8_i16,
                [](uint8_t a, uint8_t b) { return std::bit_cast<int16_t>(static_cast<uint16_t>(a * b)); })),
            "");
  EXPECT_EQ((td::compare_binary<int16_t, int16_t, float>(
                r, kShort, sp_mul_i16_f32,
                [](int16_t a, int16_t b) { return static_cast<float>(a) * static_cast<float>(b); })),
            "");
  // Each extreme is used as the constant, including -32768, whose product with -32768 saturates.
  for (int16_t val : td::int_extremes<int16_t>()) {
    EXPECT_EQ((td::compare_unary<int16_t, int16_t>(
                  r, kShort,
                  [&](const int16_t* a, int16_t* d, int32_t n) {
                    std::copy(a, a + n, d);
                    return sp_mulc_i16_ip(val, d, n);
                  },
                  [&](int16_t a) { return sat16(a, val); })),
              "")
        << val;
  }
}

TEST(Mul, KnownFigures) {
  struct Case {
    int16_t a, b;
    int32_t sf;
    int16_t want;
  };
  // Traces: 200·200 = 40000 saturates to 32767. 3 and 5 at sf 1 give halves (1.5 and 2.5), which
  // round to the even 2, and -3 gives -2. 16384·3 at sf 15 is 1.5, which rounds to 2. 0 at sf
  // INT32_MIN stays 0, but -1 at that sf saturates to -32768.
  const Case cases[] = {
      {200, 200, 0, 32767},     {-200, 200, 0, -32768},  {-32768, -32768, 1, 32767}, {3, 1, 1, 2},
      {5, 1, 1, 2},             {-3, 1, 1, -2},          {16384, 3, 15, 2},          {16384, 5, 15, 2},
      {-32768, -32768, 31, 0},  {-32768, -32768, 30, 1}, {1, 1, -15, 32767},         {-1, 1, -15, -32768},
      {1, 1, -14, 16384},       {0, 5, INT32_MIN, 0},    {-1, 1, INT32_MIN, -32768},
  };
  for (const Case& c : cases) {
    int16_t d = 77;
    ASSERT_EQ(sp_mul_i16_sfs(&c.a, &c.b, &d, 1, c.sf), SP_OK);
    EXPECT_EQ(d, c.want) << c.a << " * " << c.b << " sf " << c.sf;
  }
  // Only the low 16 bits of the constant count: 0x10001 is 1, which copies.
  const int16_t src[3] = {-32768, 5, 32767};
  int16_t dst[3] = {};
  // static_cast<int16_t>(0x10001) keeps the low 16 bits, so the constant is 1 and dst must equal
  // src.
  ASSERT_EQ(sp_mulc_i16_sfs(src, static_cast<int16_t>(0x10001), dst, 3, 0), SP_OK);
  EXPECT_TRUE(std::equal(src, src + 3, dst));

  // 2^30·2 = 2^31 and INT32_MIN·(-1) = 2^31 both exceed INT32_MAX and saturate to it.
  int32_t v[3] = {1073741824, -2147483647 - 1, 5};
  ASSERT_EQ(sp_mulc_i32_ip_sfs(2, v, 1, 0), SP_OK);
  EXPECT_EQ(v[0], INT32_MAX);
  ASSERT_EQ(sp_mulc_i32_ip_sfs(-1, v + 1, 1, 0), SP_OK);
  EXPECT_EQ(v[1], INT32_MAX);
  // A zero constant stores 0 for every sf, including both int32 limits.
  for (int32_t sf : {INT32_MIN, -31, 0, 62, INT32_MAX}) {
    int32_t w[2] = {INT32_MIN, 9};
    ASSERT_EQ(sp_mulc_i32_ip_sfs(0, w, 2, sf), SP_OK);
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[1], 0);
  }
}

// ---- Floats ----

TEST(Mul, FloatConstantShortcuts) {
  const float inf = std::numeric_limits<float>::infinity();
  const float snan = std::bit_cast<float>(0x7F800042u);
  const std::vector<float> src = {inf, -inf, snan, -0.0f, 2.0f};
  std::vector<float> d(5, 1.0f);
  // 0 clears without reading: 0 x inf stores +0, not NaN.
  ASSERT_EQ(sp_mulc_f32(src.data(), 0.0f, d.data(), 5), SP_OK);
  // Every element must be +0, including the products with ±inf, the NaN and -0.
  for (float x : d) EXPECT_TRUE(td::same_bits(x, 0.0f));
  // 1 and NaN copy bit for bit.
  for (float val : {1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    ASSERT_EQ(sp_mulc_f32(src.data(), val, d.data(), 5), SP_OK);
    // A first difference of -1 means every element of d matched src bit for bit, including the
    // NaN's payload.
    EXPECT_EQ(td::first_difference(d, src), -1);
    // d is reset to src so the in-place call starts from the source values.
    d = src;
    ASSERT_EQ(sp_mulc_f32_ip(val, d.data(), 5), SP_OK);
    EXPECT_EQ(td::first_difference(d, src), -1);
  }
  d = src;
  ASSERT_EQ(sp_mulc_f32_ip(-0.0f, d.data(), 5), SP_OK);  // -0 equals 0: cleared to +0
  for (float x : d) EXPECT_TRUE(td::same_bits(x, 0.0f));
  std::vector<double> d64 = {std::numeric_limits<double>::infinity(), -3.0};
  // The 0 constant clears in double precision too, so inf becomes +0.
  ASSERT_EQ(sp_mulc_f64_ip(0.0, d64.data(), 2), SP_OK);
  EXPECT_TRUE(td::same_bits(d64[0], 0.0));
  const std::vector<double> s64 = {-0.0, std::bit_cast<double>(0x7FF0000000000009ull)};
  // A NaN constant copies s64 into d64 exactly, keeping -0 and the NaN's bits.
  ASSERT_EQ(sp_mulc_f64(s64.data(), std::numeric_limits<double>::quiet_NaN(), d64.data(), 2), SP_OK);
  EXPECT_EQ(td::first_difference(d64, s64), -1);
}

// The textbook complex product in the element type's own precision, which the float members must
// match.
template <class C>
C cmul(const C& a, const C& b) {
  return C{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// In the in-place form, b is copied into d and d is passed as both the second source and the
// destination.
template <class T, class Op, class Ref>
std::string with_ip(td::Rng& r, Op op, Ref ref, bool ip, td::DataOptions o) {
  return td::compare_binary<T, T, T>(
      r, kShort,
      [&](const T* a, const T* b, T* d, int32_t n) {
        if (!ip) return op(a, b, d, n);
        std::copy(b, b + n, d);
        return op(a, d, d, n);
      },
      ref, o);
}

TEST(Mul, FloatMembersMatchTypePrecision) {
  td::Rng r(8);
  td::DataOptions o{0.25, true};
  auto m32 = [](float a, float b) { return a * b; };
  auto m64 = [](double a, double b) { return a * b; };
  EXPECT_EQ(with_ip<float>(r, sp_mul_f32, m32, false, o), "");
  // The in-place member ignores b: with_ip has already copied b into d, which the member reads and
  // overwrites.
  EXPECT_EQ(with_ip<float>(r, [](const float* a, const float*, float* d, int32_t n) { return sp_mul_f32_ip(a, d, n); }, m32, true, o), "");
  EXPECT_EQ(with_ip<double>(r, sp_mul_f64, m64, false, o), "");
  EXPECT_EQ(with_ip<double>(r, [](const double* a, const double*, double* d, int32_t n) { return sp_mul_f64_ip(a, d, n); }, m64, true, o), "");
  EXPECT_EQ(with_ip<sp_cf32>(r, sp_mul_cf32, cmul<sp_cf32>, false, o), "");
  EXPECT_EQ(with_ip<sp_cf32>(r, [](const sp_cf32* a, const sp_cf32*, sp_cf32* d, int32_t n) { return sp_mul_cf32_ip(a, d, n); }, cmul<sp_cf32>, true, o), "");
  EXPECT_EQ(with_ip<sp_cf64>(r, sp_mul_cf64, cmul<sp_cf64>, false, o), "");
  EXPECT_EQ(with_ip<sp_cf64>(r, [](const sp_cf64* a, const sp_cf64*, sp_cf64* d, int32_t n) { return sp_mul_cf64_ip(a, d, n); }, cmul<sp_cf64>, true, o), "");

  const sp_cf32 c32{0.75f, -3.0f};
  const sp_cf64 c64{-1e-3, 7.0};
  EXPECT_EQ((td::compare_unary<sp_cf32, sp_cf32>(r, kShort, [&](const sp_cf32* a, sp_cf32* d, int32_t n) { return sp_mulc_cf32(a, c32, d, n); },
                                                [&](const sp_cf32& a) { return cmul(a, c32); }, o)), "");
  EXPECT_EQ((td::compare_unary<sp_cf32, sp_cf32>(r, kShort, [&](const sp_cf32* a, sp_cf32* d, int32_t n) { std::copy(a, a + n, d); return sp_mulc_cf32_ip(c32, d, n); },
                                                [&](const sp_cf32& a) { return cmul(a, c32); }, o)), "");
  EXPECT_EQ((td::compare_unary<sp_cf64, sp_cf64>(r, kShort, [&](const sp_cf64* a, sp_cf64* d, int32_t n) { return sp_mulc_cf64(a, c64, d, n); },
                                                [&](const sp_cf64& a) { return cmul(a, c64); }, o)), "");
  EXPECT_EQ((td::compare_unary<sp_cf64, sp_cf64>(r, kShort, [&](const sp_cf64* a, sp_cf64* d, int32_t n) { std::copy(a, a + n, d); return sp_mulc_cf64_ip(c64, d, n); },
                                                [&](const sp_cf64& a) { return cmul(a, c64); }, o)), "");
  for (float v : {-2.5f, 1e-30f, 3e30f}) {
    EXPECT_EQ((td::compare_unary<float, float>(r, kShort, [&](const float* a, float* d, int32_t n) { return sp_mulc_f32(a, v, d, n); },
                                              [&](float a) { return a * v; }, o)), "") << v;
    // The double in-place member uses the same float constant widened to double, and the reference
    // widens it the same way.
    EXPECT_EQ((td::compare_unary<double, double>(r, kShort, [&](const double* a, double* d, int32_t n) { std::copy(a, a + n, d); return sp_mulc_f64_ip(v, d, n); },
                                                [&](double a) { return a * static_cast<double>(v); }, o)), "") << v;
  }
}

// Literal model of the 16-bit rounding: one half added away from zero, and
// 2^-23 more away from zero when the truncated product is odd; NaN gives 0.
int16_t model_round16(float x) {
  // t is the truncated value. fmod(t, 2) being ±1 marks it as odd, which adds 2^-23 more away from
  // zero.
  const float t = std::trunc(x);
  // Traces: 2.5 has t = 2 (even), so y = 3.0 and the result is 3. 1.5 has t = 1 (odd), so y = 2 +
  // 2^-23 and the result is 2.
  float y = x > 0.0f ? x + 0.5f : x - 0.5f;
  if (std::fabs(std::fmod(t, 2.0f)) == 1.0f) y = x > 0.0f ? y + 0x1p-23f : y - 0x1p-23f;
  const float q = std::trunc(y);
  // A NaN input gives 0. Infinities pass trunc unchanged and are clamped by the next two checks.
  if (std::isnan(q)) return 0;
  if (q > 32767.0f) return 32767;
  if (q < -32768.0f) return -32768;
  return static_cast<int16_t>(q);
}

// 2^-sf in single precision by repeated halving or doubling.
float model_pow2_neg(int32_t sf) {
  float p = 1.0f;
  // Halving stops at 0: sf 149 gives 2^-149, and sf 150 rounds 2^-150 to even, 0. Doubling stops
  // at infinity, so sf -128 gives inf. The 64-bit counters keep both loops bounded for any int32
  // sf.
  for (int64_t k = 0; k < sf && p != 0.0f; ++k) p *= 0.5f;
  for (int64_t k = 0; k > static_cast<int64_t>(sf) && !std::isinf(p); --k) p *= 2.0f;
  return p;
}

TEST(Mul, FloatToInt16RoundsHalvesAwayFromZero) {
  struct Case {
    float x;
    int16_t want;
  };
  const Case cases[] = {
      {0.5f, 1},          {-0.5f, -1},       {1.5f, 2},          {2.5f, 3},     {-2.5f, -3},   {2.4f, 2},
      // The half is added in single precision: 0.5 - 2^-25 + 0.5 rounds to 1.
      {0.49999997f, 1},   {0.49999994f, 0},  {32767.4f, 32767}, {32767.5f, 32767},  {1e9f, 32767}, {-1e9f, -32768},
      {std::numeric_limits<float>::infinity(), 32767}, {-std::numeric_limits<float>::infinity(), -32768},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    int16_t d = 99;
    ASSERT_EQ(sp_mulc_f32_i16(&c.x, 1.0f, &d, 1), SP_OK);
    EXPECT_EQ(d, c.want) << c.x;
    EXPECT_EQ(model_round16(c.x), c.want) << c.x;
  }
  td::Rng r(13);
  td::DataOptions o{0.25, true};
  for (float val : {1.0f, 1000.0f, -0.37f, 3e4f}) {
    EXPECT_EQ((td::compare_unary<float, int16_t>(
                  r, kShort, [&](const float* a, int16_t* d, int32_t n) { return sp_mulc_f32_i16(a, val, d, n); },
                  [&](float a) { return model_round16(a * val); }, o)),
              "")
        << val;
  }
  // The chosen sf values sit around points where val·2^-sf leaves the normal, denormal or finite
  // float range.
  for (int32_t sf : td::sf_around({-128, -127, -15, 15, 126, 127, 149, 150})) {
    const float p = model_pow2_neg(sf);
    for (float val : {1.0f, -3.5f, 0.0f, 2.0f, 0x1p-30f}) {
      const float v = val * p;
      // A multiplier that overflowed or vanished: the float nearest each
      // exact product instead.
      const bool exact = val != 0.0f && (std::isinf(v) || v == 0.0f);
      // The exact multiplier is formed in double, and clamping sf to ±600 keeps it finite and
      // nonzero for every sf tested.
      const double e = static_cast<double>(val) * std::ldexp(1.0, -std::clamp(sf, -600, 600));
      EXPECT_EQ((td::compare_unary<float, int16_t>(
                    r, kShort, [&](const float* a, int16_t* d, int32_t n) { return sp_mulc_f32_i16_sfs(a, val, d, n, sf); },
                    [&](float a) {
                      // Only when the float multiplier overflowed or vanished is each product
                      // taken from the double product and rounded once to float.
                      const float x = exact ? static_cast<float>(static_cast<double>(a) * e) : a * v;
                      return model_round16(std::clamp(x, -32768.0f, 32767.0f));
                    },
                    o)),
                "")
          << val << " sf " << sf;
    }
  }
}

// val 2^-sf past the floats: a multiplier that overflows to infinity or
// vanishes to 0 though val is finite and not zero is not used; each product
// is the float nearest the exact one, rounded as ever (halves away from
// zero). A zero element stays 0, 3 x 2^-128 by 2 at sf -127 gives 3 (not
// infinity's 32767), -infinity by a val whose multiplier underflowed gives
// -32768 (not 0 x infinity's 0), and 2^100 x 2^100 at sf 200 gives 1.
TEST(Mul, ScaledFloatToInt16MultiplierPastTheFloats) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float val;
    int32_t sf;
    float x;
    int16_t want;
  };
  // Traces: 2 at sf -127 needs a multiplier of 2^128, which overflows, so 1.5·2^-127·2^128 gives
  // 3. -2^-114 scaled gives -2^14 = -16384. 2^-30 at sf 126 vanishes, so 2^127·2^-156 = 2^-29
  // gives 0. 2^-140 at sf -128 is 2^-12, so 1.5·2^12 gives 1.5, which rounds to 2.
  const Case cases[] = {
      {2.0f, -127, 0.0f, 0},          {4.0f, -127, -0.0f, 0},         {2.0f, -127, 0x1p-140f, 0},
      {4.0f, -127, -0x1p-140f, 0},    {2.0f, -127, 0x1.8p-127f, 3},   {4.0f, -127, 0x1.4p-128f, 3},
      {-2.0f, -127, 0x1p-114f, -16384}, {2.0f, -127, 0x1p-112f, 32767}, {0x1p-30f, 126, -inf, -32768},
      {0x1p-30f, 126, inf, 32767},    {0x1p-30f, 126, 0x1p127f, 0},   {0x1p100f, 200, 0x1p100f, 1},
      {0x1p-140f, -128, 1.0f, 0},     {0x1p-140f, -128, 0x1.8p12f, 2}, {1.0f, -1000, 0.0f, 0},
  };
  for (const Case& c : cases) {
    int16_t d = 99;
    ASSERT_EQ(sp_mulc_f32_i16_sfs(&c.x, c.val, &d, 1, c.sf), SP_OK);
    EXPECT_EQ(d, c.want) << c.val << " sf " << c.sf << " x " << c.x;
  }
}

// ---- Argument errors ----

#define A(T, k) a.p<T>(k)
// Each entry names a member, counts the arena pointers its call takes (matching the A() uses in
// the lambda) and calls it with those pointers and the length.
const td::ArgCase kArgCases[] = {
    {"mul_i16_sfs", 3, [](const td::ArgArena& a, int32_t n) { return sp_mul_i16_sfs(A(int16_t, 0), A(int16_t, 1), A(int16_t, 2), n, 99); }},
    {"mulc_i16_sfs", 2, [](const td::ArgArena& a, int32_t n) { return sp_mulc_i16_sfs(A(int16_t, 0), 0, A(int16_t, 1), n, 0); }},
    {"mulc_i32_ip_sfs", 1, [](const td::ArgArena& a, int32_t n) { return sp_mulc_i32_ip_sfs(0, A(int32_t, 0), n, 0); }},
    {"mulc_u8_ip_sfs", 1, [](const td::ArgArena& a, int32_t n) { return sp_mulc_u8_ip_sfs(1, A(uint8_t, 0), n, 0); }},
    {"mulc_u8_sfs", 2, [](const td::ArgArena& a, int32_t n) { return sp_mulc_u8_sfs(A(uint8_t, 0), 1, A(uint8_t, 1), n, 0); }},
    {"mul_u8_ip_sfs", 2, [](const td::ArgArena& a, int32_t n) { return sp_mul_u8_ip_sfs(A(uint8_t, 0), A(uint8_t, 1), n, 0); }},
    {"mul_u8_i16", 3, [](const td::ArgArena& a, int32_t n) { return sp_mul_u8_i16(A(uint8_t, 0), A(uint8_t, 1), A(int16_t, 2), n); }},
    {"mulc_i16_ip", 1, [](const td::ArgArena& a, int32_t n) { return sp_mulc_i16_ip(0, A(int16_t, 0), n); }},
    {"mulc_ci16_ip_sfs", 1, [](const td::ArgArena& a, int32_t n) { return sp_mulc_ci16_ip_sfs({1, 0}, A(sp_ci16, 0), n, 0); }},
    {"mulc_ci16_sfs", 2, [](const td::ArgArena& a, int32_t n) { return sp_mulc_ci16_sfs(A(sp_ci16, 0), {1, 0}, A(sp_ci16, 1), n, 0); }},
    {"mul_i16_ip", 2, [](const td::ArgArena& a, int32_t n) { return sp_mul_i16_ip(A(int16_t, 0), A(int16_t, 1), n); }},
    {"mul_ci16_ip_sfs", 2, [](const td::ArgArena& a, int32_t n) { return sp_mul_ci16_ip_sfs(A(sp_ci16, 0), A(sp_ci16, 1), n, 40); }},
    {"mul_i16_f32", 3, [](const td::ArgArena& a, int32_t n) { return sp_mul_i16_f32(A(int16_t, 0), A(int16_t, 1), A(float, 2), n); }},
    {"mul_i16_i32_sfs", 3, [](const td::ArgArena& a, int32_t n) { return sp_mul_i16_i32_sfs(A(int16_t, 0), A(int16_t, 1), A(int32_t, 2), n, 0); }},
    {"mul_u16_i16_sfs", 3, [](const td::ArgArena& a, int32_t n) { return sp_mul_u16_i16_sfs(A(uint16_t, 0), A(int16_t, 1), A(int16_t, 2), n, 0); }},
    {"mul_ci16_sfs", 3, [](const td::ArgArena& a, int32_t n) { return sp_mul_ci16_sfs(A(sp_ci16, 0), A(sp_ci16, 1), A(sp_ci16, 2), n, 0); }},
    {"mulc_i32_sfs", 2, [](const td::ArgArena& a, int32_t n) { return sp_mulc_i32_sfs(A(int32_t, 0), 1, A(int32_t, 1), n, 0); }},
    {"mulc_ci32_ip_sfs", 1, [](const td::ArgArena& a, int32_t n) { return sp_mulc_ci32_ip_sfs({1, 1}, A(sp_ci32, 0), n, 64); }},
    {"mulc_ci32_sfs", 2, [](const td::ArgArena& a, int32_t n) { return sp_mulc_ci32_sfs(A(sp_ci32, 0), {1, 1}, A(sp_ci32, 1), n, 0); }},
    {"mul_i32_ci32_ip_sfs", 2, [](const td::ArgArena& a, int32_t n) { return sp_mul_i32_ci32_ip_sfs(A(int32_t, 0), A(sp_ci32, 1), n, 0); }},
    {"mul_i32_ci32_sfs", 3, [](const td::ArgArena& a, int32_t n) { return sp_mul_i32_ci32_sfs(A(int32_t, 0), A(sp_ci32, 1), A(sp_ci32, 2), n, 0); }},
    {"mul_i32_ip_sfs", 2, [](const td::ArgArena& a, int32_t n) { return sp_mul_i32_ip_sfs(A(int32_t, 0), A(int32_t, 1), n, 0); }},
    {"mul_ci32_sfs", 3, [](const td::ArgArena& a, int32_t n) { return sp_mul_ci32_sfs(A(sp_ci32, 0), A(sp_ci32, 1), A(sp_ci32, 2), n, 0); }},
    {"mulc_f32_ip", 1, [](const td::ArgArena& a, int32_t n) { return sp_mulc_f32_ip(0.0f, A(float, 0), n); }},
    {"mulc_f64", 2, [](const td::ArgArena& a, int32_t n) { return sp_mulc_f64(A(double, 0), 1.0, A(double, 1), n); }},
    {"mulc_cf32_ip", 1, [](const td::ArgArena& a, int32_t n) { return sp_mulc_cf32_ip({1, 0}, A(sp_cf32, 0), n); }},
    {"mulc_cf64", 2, [](const td::ArgArena& a, int32_t n) { return sp_mulc_cf64(A(sp_cf64, 0), {1, 0}, A(sp_cf64, 1), n); }},
    {"mul_f32_ip", 2, [](const td::ArgArena& a, int32_t n) { return sp_mul_f32_ip(A(float, 0), A(float, 1), n); }},
    {"mul_cf64", 3, [](const td::ArgArena& a, int32_t n) { return sp_mul_cf64(A(sp_cf64, 0), A(sp_cf64, 1), A(sp_cf64, 2), n); }},
    {"mulc_f32_i16", 2, [](const td::ArgArena& a, int32_t n) { return sp_mulc_f32_i16(A(float, 0), 1.0f, A(int16_t, 1), n); }},
    {"mulc_f32_i16_sfs", 2, [](const td::ArgArena& a, int32_t n) { return sp_mulc_f32_i16_sfs(A(float, 0), 1.0f, A(int16_t, 1), n, 3); }},
};
#undef A

TEST(Mul, ArgumentErrorsWriteNothing) {
  // check_arg_errors returns an empty string when every argument check for that entry behaves as
  // expected.
  for (const auto& c : kArgCases) EXPECT_EQ(td::check_arg_errors(c), "");
}

}  // namespace
