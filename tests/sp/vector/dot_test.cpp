// Dot products: 16-bit data against exact 128-bit sums, 32-bit data and
// float data against a literal model of their accumulation order and of the
// double-to-int32 rounding, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "sp/sp.h"
#include "sp/vector/dot.h"
#include "tests/common/test_data.h"

namespace {

using td::i128;

// The full set from boundary_lengths(true) is used for unscaled outputs and for the sf that the
// tests single out. Every other sf, and most complex outputs, use kShort.
std::vector<int32_t> all_lengths() {
  return td::boundary_lengths(true);
}
const std::vector<int32_t> kShort = td::boundary_lengths(false);

using td::compare_reduction;

// Exact sums, part by part (real-by-complex multiplies into both parts).
template <class A, class B>
std::pair<i128, i128> exact_dot(const std::vector<A>& a, const std::vector<B>& b) {
  // The sums are kept in 128 bits, so they are exact. Each 16-bit product is at most (-32768)^2 =
  // 2^30, which leaves ample headroom for any tested length.
  i128 re = 0, im = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const i128 ar = td::part(a[i], 0), br = td::part(b[i], 0);
    // There are three shapes: complex by complex, real by complex (ar times both parts of b), and
    // real by real. In the last shape im stays 0.
    if constexpr (td::Scalar<A>::count == 2) {
      const i128 ai = td::part(a[i], 1), bi = td::part(b[i], 1);
      // No conjugate is taken: (ar + i*ai)(br + i*bi) gives re = ar*br - ai*bi and im = ar*bi +
      // ai*br.
      re += ar * br - ai * bi;
      im += ar * bi + ai * br;
    } else if constexpr (td::Scalar<B>::count == 2) {
      re += ar * br;
      im += ar * td::part(b[i], 1);
    } else {
      re += ar * br;
    }
  }
  return {re, im};
}

// 64-bit sums to an integer result: sf above 31 acts as 31.
template <class T>
T rule_a(i128 v, int32_t sf) {
  // Negative sf passes through unchanged. For four products of 2^30 with sf 32, the sum 2^32 is
  // scaled by 31 and gives 2, as KnownFigures expects.
  return td::ref_scale<T>(v, sf > 31 ? 31 : sf);
}

// Double sums to int32, literally: sf clamped to -31..93, x clamped to the
// int32 range, one half added away from zero, truncated, an odd exact tie
// stepped back toward zero.
int32_t rule_b(double d, int32_t sf) {
  // Repeated halving or doubling gives exactly 2^-s, for example s=2 -> 0.25 and s=-3 -> 8.
  // Clamping first keeps the loop within -31..93.
  const int s = sf < -31 ? -31 : (sf > 93 ? 93 : sf);
  double scale = 1.0;
  for (int k = 0; k < s; ++k) scale /= 2;
  for (int k = 0; k > s; --k) scale *= 2;
  // Clamping before the rounding step makes results outside int32 saturate: any d*scale at or
  // above 2147483647 ends up as INT32_MAX.
  double x = std::fmin(std::fmax(d * scale, -2147483648.0), 2147483647.0);
  const double y = x < 0 ? x - 0.5 : x + 0.5;
  double t = std::trunc(y);
  // t is odd and y == t only when x had a fractional part of exactly .5, so the step gives round
  // half to even. For x=2.5: y=3.0, t=3 is odd, so the result is 2. For x=3.5: y=4.0 is even and
  // stays 4. For x=-2.5 the result is -2.
  if (std::fmod(t, 2.0) != 0.0 && y == t) t += t > 0 ? -1.0 : 1.0;
  return static_cast<int32_t>(t);
}

// The 64-bit sum rounded once to float.
float to_f32(i128 v) {
  // The 128-bit sum is first narrowed to int64, so the model holds only for sums that fit in 64
  // bits.
  return static_cast<float>(static_cast<long double>(static_cast<int64_t>(v)));
}

// The centres include 31 and 32, where rule_a starts clamping, and negative scales on both sides
// of -31.
const std::vector<int32_t> kSfA = td::sf_around({2, 15, 16, 31, 32, 46, 47, -15, -16, -31, -32});
// The centres include -31/-32 and 93/94, which straddle rule_b's clamp limits, and 53, 62 and 63,
// where double sums begin to lose low bits.
const std::vector<int32_t> kSfB = td::sf_around({2, 31, 53, 62, 63, 93, 94, -30, -31, -32});

TEST(Dot, Int16DataMatchesExactSums) {
  td::Rng r(1);
  const auto lens = all_lengths();
  // The 64-bit result must equal the exact sum, so no rounding is allowed at any length.
  EXPECT_EQ((compare_reduction<int16_t, int16_t, int64_t>(r, lens, sp_dot_i16_i64,
                                                          [](auto& a, auto& b) { return int64_t(exact_dot(a, b).first); })),
            "");
  EXPECT_EQ((compare_reduction<int16_t, int16_t, float>(r, lens, sp_dot_i16_f32,
                                                        [](auto& a, auto& b) { return to_f32(exact_dot(a, b).first); })),
            "");
  EXPECT_EQ((compare_reduction<sp_ci16, sp_ci16, sp_ci64>(r, lens, sp_dot_ci16_ci64, [](auto& a, auto& b) {
              auto v = exact_dot(a, b);
              return sp_ci64{int64_t(v.first), int64_t(v.second)};
            })),
            "");
  EXPECT_EQ((compare_reduction<int16_t, sp_ci16, sp_ci64>(r, lens, sp_dot_i16_ci16_ci64, [](auto& a, auto& b) {
              auto v = exact_dot(a, b);
              return sp_ci64{int64_t(v.first), int64_t(v.second)};
            })),
            "");
  EXPECT_EQ((compare_reduction<sp_ci16, sp_ci16, sp_cf32>(r, lens, sp_dot_ci16_cf32, [](auto& a, auto& b) {
              auto v = exact_dot(a, b);
              return sp_cf32{to_f32(v.first), to_f32(v.second)};
            })),
            "");
  EXPECT_EQ((compare_reduction<int16_t, sp_ci16, sp_cf32>(r, lens, sp_dot_i16_ci16_cf32, [](auto& a, auto& b) {
              auto v = exact_dot(a, b);
              return sp_cf32{to_f32(v.first), to_f32(v.second)};
            })),
            "");
  // Scaled 16-bit outputs are compared through rule_a against the exact sums, for real, complex
  // and real-by-complex inputs.
  for (int32_t sf : kSfA) {
    // The full length set runs only when sf is 1, and the real outputs use it only for that scale.
    const auto& L = sf == 1 ? lens : kShort;
    auto op_i32 = [sf](const int16_t* a, const int16_t* b, int32_t n, int32_t* o) { return sp_dot_i16_i32_sfs(a, b, n, o, sf); };
    auto op_i16 = [sf](const int16_t* a, const int16_t* b, int32_t n, int16_t* o) { return sp_dot_i16_sfs(a, b, n, o, sf); };
    EXPECT_EQ((compare_reduction<int16_t, int16_t, int32_t>(r, L, op_i32, [sf](auto& a, auto& b) { return rule_a<int32_t>(exact_dot(a, b).first, sf); })), "") << sf;
    EXPECT_EQ((compare_reduction<int16_t, int16_t, int16_t>(r, L, op_i16, [sf](auto& a, auto& b) { return rule_a<int16_t>(exact_dot(a, b).first, sf); })), "") << sf;
    auto c32 = [sf](auto& a, auto& b) { auto v = exact_dot(a, b); return sp_ci32{rule_a<int32_t>(v.first, sf), rule_a<int32_t>(v.second, sf)}; };
    auto c16 = [sf](auto& a, auto& b) { auto v = exact_dot(a, b); return sp_ci16{rule_a<int16_t>(v.first, sf), rule_a<int16_t>(v.second, sf)}; };
    EXPECT_EQ((compare_reduction<sp_ci16, sp_ci16, sp_ci32>(
                  r, kShort, [sf](const sp_ci16* a, const sp_ci16* b, int32_t n, sp_ci32* o) { return sp_dot_ci16_ci32_sfs(a, b, n, o, sf); }, c32)), "") << sf;
    EXPECT_EQ((compare_reduction<int16_t, sp_ci16, sp_ci32>(
                  r, kShort, [sf](const int16_t* a, const sp_ci16* b, int32_t n, sp_ci32* o) { return sp_dot_i16_ci16_ci32_sfs(a, b, n, o, sf); }, c32)), "") << sf;
    EXPECT_EQ((compare_reduction<sp_ci16, sp_ci16, sp_ci16>(
                  r, kShort, [sf](const sp_ci16* a, const sp_ci16* b, int32_t n, sp_ci16* o) { return sp_dot_ci16_sfs(a, b, n, o, sf); }, c16)), "") << sf;
    EXPECT_EQ((compare_reduction<int16_t, sp_ci16, sp_ci16>(
                  r, kShort, [sf](const int16_t* a, const sp_ci16* b, int32_t n, sp_ci16* o) { return sp_dot_i16_ci16_ci16_sfs(a, b, n, o, sf); }, c16)), "") << sf;
  }
}

// Double accumulation in index order, each factor converted first.
template <class A, class B>
double dbl_dot(const std::vector<A>& a, const std::vector<B>& b) {
  double s = 0;
  // The model converts each factor to double, rounds each product and each partial sum in double,
  // and adds in index order. The kernel must follow that same order to match bit for bit.
  for (size_t i = 0; i < a.size(); ++i) s = s + double(a[i]) * double(b[i]);
  return s;
}
template <class A, class B>
sp_cf64 dbl_cdot(const std::vector<A>& a, const std::vector<B>& b) {
  sp_cf64 s{0, 0};
  for (size_t i = 0; i < a.size(); ++i) {
    if constexpr (td::Scalar<A>::count == 2) {
      // The complex model forms each part's two-product combination before adding it to the
      // running sum. That grouping is part of the order the kernel must reproduce.
      s.re = s.re + (double(a[i].re) * double(b[i].re) - double(a[i].im) * double(b[i].im));
      s.im = s.im + (double(a[i].re) * double(b[i].im) + double(a[i].im) * double(b[i].re));
    } else {
      s.re = s.re + double(a[i]) * double(b[i].re);
      s.im = s.im + double(a[i]) * double(b[i].im);
    }
  }
  return s;
}

TEST(Dot, Int32DataMatchesDoubleModel) {
  td::Rng r(2);
  for (int32_t sf : kSfB) {
    // The full set of lengths runs only when sf is 0.
    const auto& L = sf == 0 ? all_lengths() : kShort;
    EXPECT_EQ((compare_reduction<int32_t, int32_t, int32_t>(
                  r, L, [sf](const int32_t* a, const int32_t* b, int32_t n, int32_t* o) { return sp_dot_i32_sfs(a, b, n, o, sf); },
                  [sf](auto& a, auto& b) { return rule_b(dbl_dot(a, b), sf); })), "") << sf;
    EXPECT_EQ((compare_reduction<int16_t, int32_t, int32_t>(
                  r, L, [sf](const int16_t* a, const int32_t* b, int32_t n, int32_t* o) { return sp_dot_i16_i32_i32_sfs(a, b, n, o, sf); },
                  [sf](auto& a, auto& b) { return rule_b(dbl_dot(a, b), sf); })), "") << sf;
    // Both parts of the double complex sum go through rule_b separately, with the same sf.
    auto c = [sf](auto& a, auto& b) { auto d = dbl_cdot(a, b); return sp_ci32{rule_b(d.re, sf), rule_b(d.im, sf)}; };
    EXPECT_EQ((compare_reduction<sp_ci32, sp_ci32, sp_ci32>(
                  r, kShort, [sf](const sp_ci32* a, const sp_ci32* b, int32_t n, sp_ci32* o) { return sp_dot_ci32_sfs(a, b, n, o, sf); }, c)), "") << sf;
    EXPECT_EQ((compare_reduction<int32_t, sp_ci32, sp_ci32>(
                  r, kShort, [sf](const int32_t* a, const sp_ci32* b, int32_t n, sp_ci32* o) { return sp_dot_i32_ci32_ci32_sfs(a, b, n, o, sf); }, c)), "") << sf;
  }
}

// Same-precision float accumulation in index order.
template <class F>
F f_dot(const std::vector<F>& a, const std::vector<F>& b) {
  // The accumulator has the input's own precision, so every product and partial sum is rounded to
  // F. This is unlike the double model used for the _f64 outputs.
  F s = 0;
  for (size_t i = 0; i < a.size(); ++i) s = s + a[i] * b[i];
  return s;
}
template <class A, class C>
C f_cdot(const std::vector<A>& a, const std::vector<C>& b) {
  C s{0, 0};
  for (size_t i = 0; i < a.size(); ++i) {
    if constexpr (td::Scalar<A>::count == 2) {
      s.re = s.re + (a[i].re * b[i].re - a[i].im * b[i].im);
      s.im = s.im + (a[i].re * b[i].im + a[i].im * b[i].re);
    } else {
      s.re = s.re + a[i] * b[i].re;
      s.im = s.im + a[i] * b[i].im;
    }
  }
  return s;
}

TEST(Dot, FloatDataMatchesLiteralOrder) {
  td::Rng r(3);
  const auto lens = all_lengths();
  // Each of the three data option sets is run through all nine float members with the same
  // generator r.
  for (const td::DataOptions& o : {td::DataOptions{0.0, false, 20}, td::DataOptions{0.0, false, 60},
                                   td::DataOptions{0.02, true, 30}}) {
    EXPECT_EQ((compare_reduction<float, float, float>(r, lens, sp_dot_f32, f_dot<float>, o)), "");
    EXPECT_EQ((compare_reduction<double, double, double>(r, lens, sp_dot_f64, f_dot<double>, o)), "");
    EXPECT_EQ((compare_reduction<sp_cf32, sp_cf32, sp_cf32>(r, kShort, sp_dot_cf32, f_cdot<sp_cf32, sp_cf32>, o)), "");
    EXPECT_EQ((compare_reduction<float, sp_cf32, sp_cf32>(r, kShort, sp_dot_f32_cf32, f_cdot<float, sp_cf32>, o)), "");
    EXPECT_EQ((compare_reduction<sp_cf64, sp_cf64, sp_cf64>(r, kShort, sp_dot_cf64, f_cdot<sp_cf64, sp_cf64>, o)), "");
    EXPECT_EQ((compare_reduction<double, sp_cf64, sp_cf64>(r, kShort, sp_dot_f64_cf64, f_cdot<double, sp_cf64>, o)), "");
    // The members that widen to double are modelled with the double accumulators above, not with
    // f_dot.
    EXPECT_EQ((compare_reduction<float, float, double>(r, lens, sp_dot_f32_f64, dbl_dot<float, float>, o)), "");
    EXPECT_EQ((compare_reduction<sp_cf32, sp_cf32, sp_cf64>(r, kShort, sp_dot_cf32_cf64, dbl_cdot<sp_cf32, sp_cf32>, o)), "");
    EXPECT_EQ((compare_reduction<float, sp_cf32, sp_cf64>(r, kShort, sp_dot_f32_cf32_cf64, dbl_cdot<float, sp_cf32>, o)), "");
  }
}

TEST(Dot, KnownFigures) {
  // Every product of m with itself is (-32768)^2 = 2^30, so a sum over len elements is len*2^30.
  const int16_t m[4] = {-32768, -32768, -32768, -32768};
  int32_t o32 = 0;
  struct CaseA {
    int32_t len, sf, want;
  };
  // The cases read as follows. 2^30/2^31 = 0.5 gives 0. 2^30/2^30 gives 1. With sf 32 and 1000 the
  // scale is taken as 31, so 2^32/2^31 = 2. Unscaled 2^32, and 2^30 shifted up by one bit, both
  // saturate to INT32_MAX.
  for (const CaseA& c : {CaseA{1, 0, 1073741824}, CaseA{1, 31, 0}, CaseA{1, 40, 0}, CaseA{1, 30, 1},
                         CaseA{4, 32, 2}, CaseA{4, 1000, 2}, CaseA{4, 0, INT32_MAX}, CaseA{1, -1, INT32_MAX}}) {
    ASSERT_EQ(sp_dot_i16_i32_sfs(m, m, c.len, &o32, c.sf), SP_OK);
    EXPECT_EQ(o32, c.want) << c.len << " sf " << c.sf;
  }
  const int16_t one = 1, minus = -1;
  // 1 scaled by -31 is 2^31, one past INT32_MAX, so it saturates.
  ASSERT_EQ(sp_dot_i16_i32_sfs(&one, &one, 1, &o32, -31), SP_OK);
  EXPECT_EQ(o32, INT32_MAX);
  // Even the most negative sf is accepted, and -1 shifted up saturates to INT32_MIN.
  ASSERT_EQ(sp_dot_i16_i32_sfs(&one, &minus, 1, &o32, INT32_MIN), SP_OK);
  EXPECT_EQ(o32, INT32_MIN);

  int16_t o16 = 0;
  const int16_t a[2] = {200, 0}, b[2] = {200, 0};
  // With length 1 only a[0] and b[0] are read. 200*200 = 40000 exceeds 32767 and saturates.
  ASSERT_EQ(sp_dot_i16_sfs(a, b, 1, &o16, 0), SP_OK);
  EXPECT_EQ(o16, 32767);
  const int16_t three = 3, five = 5;
  // 3/2 = 1.5 rounds to 2 and 5/2 = 2.5 rounds to 2, which shows that ties go to even in the
  // 16-bit output.
  ASSERT_EQ(sp_dot_i16_sfs(&three, &one, 1, &o16, 1), SP_OK);
  EXPECT_EQ(o16, 2);
  ASSERT_EQ(sp_dot_i16_sfs(&five, &one, 1, &o16, 1), SP_OK);
  EXPECT_EQ(o16, 2);
  ASSERT_EQ(sp_dot_i16_sfs(m, m, 4, &o16, 32), SP_OK);  // 2^32 with sf taken as 31
  EXPECT_EQ(o16, 2);

  // 64-bit sums never overflow where a 32-bit one would.
  std::vector<int16_t> big(70000, -32768);
  int64_t o64 = 0;
  // The sum 70000 * 2^30 is about 7.5e13. That is far past int32 but exact in int64.
  ASSERT_EQ(sp_dot_i16_i64(big.data(), big.data(), 70000, &o64), SP_OK);
  EXPECT_EQ(o64, int64_t{70000} << 30);

  struct CaseB {
    int32_t x, sf, want;
  };
  for (const CaseB& c : {CaseB{5, 1, 2}, CaseB{3, 1, 2}, CaseB{-3, 1, -2}, CaseB{-5, 1, -2}, CaseB{7, 1, 4},
                         CaseB{1, -31, INT32_MAX}, CaseB{-1, -40, INT32_MIN}, CaseB{INT32_MAX, 0, INT32_MAX}}) {
    const int32_t u = 1;
    ASSERT_EQ(sp_dot_i32_sfs(&c.x, &u, 1, &o32, c.sf), SP_OK);
    EXPECT_EQ(o32, c.want) << c.x << " sf " << c.sf;
  }
  // The half is added in double: 0.5 + 2^-53 becomes an exact tie at 1 and
  // steps back to 0.
  const int32_t p[2] = {1 << 26, 1};
  // The exact dot is 2^52 + 1. Scaled by 2^-53 it is 0.5 + 2^-53, exact in double. Adding 0.5
  // gives 1 + 2^-53, which rounds to 1.0, and the odd-tie step then returns 0.
  ASSERT_EQ(sp_dot_i32_sfs(p, p, 2, &o32, 53), SP_OK);
  EXPECT_EQ(o32, 0);

  const sp_cf32 c1{1, 2}, c2{3, 4};
  sp_cf32 oc{};
  // (1+2i)(3+4i) = (3-8) + (4+6)i = -5+10i, with no conjugation.
  ASSERT_EQ(sp_dot_cf32(&c1, &c2, 1, &oc), SP_OK);
  EXPECT_EQ(oc.re, -5.0f);
  EXPECT_EQ(oc.im, 10.0f);
}

// ---- Argument errors ----

#define A(T, k) a.p<T>(k)
// Every dot member takes three pointers: two inputs and one output. The scaled members get sf 0,
// so only the pointer and length checks decide their status.
const td::ArgCase kArgCases[] = {
    {"dot_i16_i32_sfs", 3, [](const td::ArgArena& a, int32_t n) { return sp_dot_i16_i32_sfs(A(int16_t, 0), A(int16_t, 1), n, A(int32_t, 2), 0); }},
    {"dot_i16_sfs", 3, [](const td::ArgArena& a, int32_t n) { return sp_dot_i16_sfs(A(int16_t, 0), A(int16_t, 1), n, A(int16_t, 2), 0); }},
    {"dot_i16_i64", 3, [](const td::ArgArena& a, int32_t n) { return sp_dot_i16_i64(A(int16_t, 0), A(int16_t, 1), n, A(int64_t, 2)); }},
    {"dot_i16_i32_i32_sfs", 3, [](const td::ArgArena& a, int32_t n) { return sp_dot_i16_i32_i32_sfs(A(int16_t, 0), A(int32_t, 1), n, A(int32_t, 2), 0); }},
    {"dot_i32_sfs", 3, [](const td::ArgArena& a, int32_t n) { return sp_dot_i32_sfs(A(int32_t, 0), A(int32_t, 1), n, A(int32_t, 2), 0); }},
    {"dot_ci16_ci32_sfs", 3, [](const td::ArgArena& a, int32_t n) { return sp_dot_ci16_ci32_sfs(A(sp_ci16, 0), A(sp_ci16, 1), n, A(sp_ci32, 2), 0); }},
    {"dot_i16_ci16_ci16_sfs", 3, [](const td::ArgArena& a, int32_t n) { return sp_dot_i16_ci16_ci16_sfs(A(int16_t, 0), A(sp_ci16, 1), n, A(sp_ci16, 2), 0); }},
    {"dot_ci16_ci64", 3, [](const td::ArgArena& a, int32_t n) { return sp_dot_ci16_ci64(A(sp_ci16, 0), A(sp_ci16, 1), n, A(sp_ci64, 2)); }},
    {"dot_i16_f32", 3, [](const td::ArgArena& a, int32_t n) { return sp_dot_i16_f32(A(int16_t, 0), A(int16_t, 1), n, A(float, 2)); }},
    {"dot_ci16_cf32", 3, [](const td::ArgArena& a, int32_t n) { return sp_dot_ci16_cf32(A(sp_ci16, 0), A(sp_ci16, 1), n, A(sp_cf32, 2)); }},
    {"dot_ci32_sfs", 3, [](const td::ArgArena& a, int32_t n) { return sp_dot_ci32_sfs(A(sp_ci32, 0), A(sp_ci32, 1), n, A(sp_ci32, 2), 0); }},
    {"dot_i32_ci32_ci32_sfs", 3, [](const td::ArgArena& a, int32_t n) { return sp_dot_i32_ci32_ci32_sfs(A(int32_t, 0), A(sp_ci32, 1), n, A(sp_ci32, 2), 0); }},
    {"dot_f32_f64", 3, [](const td::ArgArena& a, int32_t n) { return sp_dot_f32_f64(A(float, 0), A(float, 1), n, A(double, 2)); }},
    {"dot_cf32_cf64", 3, [](const td::ArgArena& a, int32_t n) { return sp_dot_cf32_cf64(A(sp_cf32, 0), A(sp_cf32, 1), n, A(sp_cf64, 2)); }},
    {"dot_f32_cf32_cf64", 3, [](const td::ArgArena& a, int32_t n) { return sp_dot_f32_cf32_cf64(A(float, 0), A(sp_cf32, 1), n, A(sp_cf64, 2)); }},
    {"dot_f32", 3, [](const td::ArgArena& a, int32_t n) { return sp_dot_f32(A(float, 0), A(float, 1), n, A(float, 2)); }},
    {"dot_f32_cf32", 3, [](const td::ArgArena& a, int32_t n) { return sp_dot_f32_cf32(A(float, 0), A(sp_cf32, 1), n, A(sp_cf32, 2)); }},
    {"dot_cf64", 3, [](const td::ArgArena& a, int32_t n) { return sp_dot_cf64(A(sp_cf64, 0), A(sp_cf64, 1), n, A(sp_cf64, 2)); }},
};
#undef A

// Each member's case is checked in turn by check_arg_errors, and any failure text names it.
TEST(Dot, ArgumentErrorsWriteNothing) {
  for (const auto& c : kArgCases) EXPECT_EQ(td::check_arg_errors(c), "");
}

}  // namespace
