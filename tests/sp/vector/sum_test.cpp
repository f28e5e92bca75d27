// Sums: integers against exact 128-bit totals and the scale rule, floats
// against a literal model of the fixed two-accumulator order.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "sp/sp.h"
#include "sp/vector/sum.h"
#include "tests/common/test_data.h"

namespace {

using td::i128;

const std::vector<int32_t> kShort = td::boundary_lengths(false);
const std::vector<int32_t> kAll = td::boundary_lengths(true);

// Totals are formed in 128 bits from the part td::part picks for index k, so no realistic length
// can overflow before ref_scale applies the scale factor.
template <class T>
i128 exact(const std::vector<T>& a, int k = 0) {
  i128 s = 0;
  for (const T& e : a) s += td::part(e, k);
  return s;
}

// Clamps to the int16 range, for example 40000 gives 32767 and -40000 gives -32768.
int16_t sat16(int32_t v) {
  return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

TEST(Sum, IntegerMembersMatchExactTotals) {
  td::Rng r(1);
  // Data all at one extreme reach the largest totals.
  const td::DataOptions mixed{0.25, false}, extreme{1.0, false};
  for (int32_t sf : td::sf_around({2, 31, 32, 47, 48, 49, 62, 63, -15, -16, -30, -31, -32})) {
    // Only scale factors 0, 1 and 47 run over the full boundary length list; every other factor
    // uses the short one.
    const auto& lens = (sf == 0 || sf == 1 || sf == 47) ? kAll : kShort;
    for (const auto& o : {mixed, extreme}) {
      // td::compare_unary_reduction returns an empty string when the routine matches the
      // reference, so any mismatch text is printed along with the type pair and scale factor.
      EXPECT_EQ((td::compare_unary_reduction<int32_t, int32_t>(
                    r, lens, [sf](const int32_t* s, int32_t n, int32_t* out) { return sp_sum_i32_sfs(s, n, out, sf); },
                    [sf](auto& a) { return td::ref_scale<int32_t>(exact(a), sf); }, o)),
                "")
          << "i32 sf " << sf;
      EXPECT_EQ((td::compare_unary_reduction<int16_t, int32_t>(
                    r, lens, [sf](const int16_t* s, int32_t n, int32_t* out) { return sp_sum_i16_i32_sfs(s, n, out, sf); },
                    [sf](auto& a) { return td::ref_scale<int32_t>(exact(a), sf); }, o)),
                "")
          << "i16_i32 sf " << sf;
      // The 16-bit outputs are modelled as the 32-bit scaled result saturated again to 16 bits,
      // and they only run over the short length list.
      EXPECT_EQ((td::compare_unary_reduction<int16_t, int16_t>(
                    r, kShort, [sf](const int16_t* s, int32_t n, int16_t* out) { return sp_sum_i16_sfs(s, n, out, sf); },
                    [sf](auto& a) { return sat16(td::ref_scale<int32_t>(exact(a), sf)); }, o)),
                "")
          << "i16 sf " << sf;
      EXPECT_EQ((td::compare_unary_reduction<sp_ci16, sp_ci32>(
                    r, lens, [sf](const sp_ci16* s, int32_t n, sp_ci32* out) { return sp_sum_ci16_ci32_sfs(s, n, out, sf); },
                    [sf](auto& a) {
                      return sp_ci32{td::ref_scale<int32_t>(exact(a, 0), sf), td::ref_scale<int32_t>(exact(a, 1), sf)};
                    }, o)),
                "")
          << "ci16_ci32 sf " << sf;
      EXPECT_EQ((td::compare_unary_reduction<sp_ci16, sp_ci16>(
                    r, kShort, [sf](const sp_ci16* s, int32_t n, sp_ci16* out) { return sp_sum_ci16_sfs(s, n, out, sf); },
                    [sf](auto& a) {
                      return sp_ci16{sat16(td::ref_scale<int32_t>(exact(a, 0), sf)),
                                     sat16(td::ref_scale<int32_t>(exact(a, 1), sf))};
                    }, o)),
                "")
          << "ci16 sf " << sf;
    }
  }
}

// Literal models: the first accumulator takes 4k and 4k + 2, the second
// 4k + 1 and 4k + 3; f32 joins them before the tail, f64 after it.
float model_f32(const std::vector<float>& a) {
  // Accumulates in double and returns a float. With six inputs, s0 gets a0 and a2, s1 gets a1 and
  // a3, the two are joined, and then a4 and a5 are added to that sum.
  double s0 = 0, s1 = 0;
  size_t i = 0;
  for (; i + 3 < a.size(); i += 4) {
    s0 = s0 + double(a[i]);
    s1 = s1 + double(a[i + 1]);
    s0 = s0 + double(a[i + 2]);
    s1 = s1 + double(a[i + 3]);
  }
  s0 = s0 + s1;
  for (; i < a.size(); ++i) s0 = s0 + double(a[i]);
  return float(s0);
}
// Here the tail goes into s0 while s1 waits, and s1 is only added at the very end.
double model_f64(const std::vector<double>& a) {
  double s0 = 0, s1 = 0;
  size_t i = 0;
  for (; i + 3 < a.size(); i += 4) {
    s0 = s0 + a[i];
    s1 = s1 + a[i + 1];
    s0 = s0 + a[i + 2];
    s1 = s1 + a[i + 3];
  }
  for (; i < a.size(); ++i) s0 = s0 + a[i];
  return s1 + s0;
}
// A single running sum per part, in index order and in the wider type W, with no split into two
// accumulators.
template <class C, class W>
C model_complex(const std::vector<C>& a) {
  W re = 0, im = 0;
  for (const C& e : a) {
    re = re + W(e.re);
    im = im + W(e.im);
  }
  using F = decltype(C{}.re);
  return C{F(re), F(im)};
}

TEST(Sum, FloatMembersFollowTheFixedOrder) {
  td::Rng r(2);
  for (const td::DataOptions& o : {td::DataOptions{0.0, false, 20}, td::DataOptions{0.0, false, 120},
                                   td::DataOptions{0.02, true, 60}}) {
    // Every hint is checked against the same model, so no hint may change the summation order.
    for (SpAlgHint hint : {SP_HINT_NONE, SP_HINT_FAST, SP_HINT_ACCURATE}) {
      EXPECT_EQ((td::compare_unary_reduction<float, float>(
                    r, kAll, [hint](const float* s, int32_t n, float* out) { return sp_sum_f32(s, n, out, hint); },
                    model_f32, o)),
                "")
          << hint;
      EXPECT_EQ((td::compare_unary_reduction<sp_cf32, sp_cf32>(
                    r, kShort, [hint](const sp_cf32* s, int32_t n, sp_cf32* out) { return sp_sum_cf32(s, n, out, hint); },
                    model_complex<sp_cf32, double>, o)),
                "")
          << hint;
    }
    // The f64 and cf64 sums take no hint argument.
    EXPECT_EQ((td::compare_unary_reduction<double, double>(r, kAll, sp_sum_f64, model_f64, o)), "");
    EXPECT_EQ((td::compare_unary_reduction<sp_cf64, sp_cf64>(r, kShort, sp_sum_cf64, model_complex<sp_cf64, double>, o)), "");
  }
}

TEST(Sum, KnownFigures) {
  int32_t o = 0;
  // 65536 * -32768 is exactly -2^31, while 65539 * 32767 = 2147549181 goes past INT32_MAX and must
  // saturate.
  std::vector<int16_t> lo(65536, -32768), hi(65539, 32767);
  ASSERT_EQ(sp_sum_i16_i32_sfs(lo.data(), 65536, &o, 0), SP_OK);
  EXPECT_EQ(o, INT32_MIN);
  ASSERT_EQ(sp_sum_i16_i32_sfs(hi.data(), 65539, &o, 0), SP_OK);
  EXPECT_EQ(o, INT32_MAX);
  ASSERT_EQ(sp_sum_i16_i32_sfs(hi.data(), 65539, &o, 16), SP_OK);
  EXPECT_EQ(o, 32768);  // 32768 + 32765 / 65536 rounds down
  // Large scale factors round once: 163850 * 32767 / 2^32 = 1.2500... gives 1
  // (rounding by 2^31 first and then by 2 would give 2).
  std::vector<int16_t> many(163850, 32767);
  ASSERT_EQ(sp_sum_i16_i32_sfs(many.data(), 163850, &o, 32), SP_OK);
  EXPECT_EQ(o, 1);
  const int16_t p12[2] = {1, 2}, p23[2] = {2, 3};
  // Halves round to even: 3 / 2 = 1.5 gives 2, and 5 / 2 = 2.5 also gives 2.
  ASSERT_EQ(sp_sum_i16_i32_sfs(p12, 2, &o, 1), SP_OK);
  EXPECT_EQ(o, 2);
  ASSERT_EQ(sp_sum_i16_i32_sfs(p23, 2, &o, 1), SP_OK);
  EXPECT_EQ(o, 2);
  // 2147549181 / 2^49 is far below one half, so the result is 0.
  ASSERT_EQ(sp_sum_i16_i32_sfs(hi.data(), 65539, &o, 49), SP_OK);
  EXPECT_EQ(o, 0);

  // INT32_MAX + 1 = 2^31 saturates at scale 0. At scale 1 the result is exactly 2^30, so the total
  // must be held wider than 32 bits before scaling.
  const int32_t q[2] = {INT32_MAX, 1};
  ASSERT_EQ(sp_sum_i32_sfs(q, 2, &o, 0), SP_OK);
  EXPECT_EQ(o, INT32_MAX);
  ASSERT_EQ(sp_sum_i32_sfs(q, 2, &o, 1), SP_OK);
  EXPECT_EQ(o, 1073741824);
  const int32_t zero = 0, minus = -1;
  // A negative scale factor multiplies: 0 * 2^31 stays 0, and -1 * 2^31 is exactly INT32_MIN,
  // which still fits.
  ASSERT_EQ(sp_sum_i32_sfs(&zero, 1, &o, -31), SP_OK);
  EXPECT_EQ(o, 0);
  ASSERT_EQ(sp_sum_i32_sfs(&minus, 1, &o, -31), SP_OK);
  EXPECT_EQ(o, INT32_MIN);

  // 65537 imaginary ones add up past the int16 range, yet fit in the ci32 output; the real part
  // stays 0.
  std::vector<sp_ci16> c(65537, sp_ci16{0, 1});
  sp_ci32 oc{};
  ASSERT_EQ(sp_sum_ci16_ci32_sfs(c.data(), 65537, &oc, 0), SP_OK);
  EXPECT_EQ(oc.re, 0);
  EXPECT_EQ(oc.im, 65537);

  // The order shows: the accumulators hold 0 and 2, the tail adds 1e20 and
  // takes it away again. f32 joins the accumulators before the tail (the 2
  // is lost next to 1e20), f64 after it.
  const float f[6] = {1e20f, 1.0f, -1e20f, 1.0f, 1e20f, -1e20f};
  // The -1 start value makes it visible whether the call really wrote 0.
  float of = -1;
  // Traced through the f32 model: s0 = 1e20 - 1e20 = 0 and s1 = 1 + 1 = 2, joined to 2. Adding
  // 1e20 absorbs the 2, since double spacing near 1e20 is far above 2, and -1e20 then leaves 0.
  ASSERT_EQ(sp_sum_f32(f, 6, &of, SP_HINT_FAST), SP_OK);
  EXPECT_EQ(of, 0.0f);
  // With four inputs there is no tail, so the result is the join 0 + 2. Index order would give
  // 1e20 + 1 = 1e20, then 0, then 1.
  ASSERT_EQ(sp_sum_f32(f, 4, &of, SP_HINT_ACCURATE), SP_OK);
  EXPECT_EQ(of, 2.0f);  // index order would give 1
  const double d[6] = {1e20, 1.0, -1e20, 1.0, 1e20, -1e20};
  double od = -1;
  // In the f64 model the tail 1e20, -1e20 leaves s0 at 0, and the s1 of 2 is added only after
  // that, so the result is 2.
  ASSERT_EQ(sp_sum_f64(d, 6, &od), SP_OK);
  EXPECT_EQ(od, 2.0);
}

// ---- Argument errors ----

#define A(T, k) a.p<T>(k)
// Each entry names a sum routine and the two arena pointer slots it uses, k = 0 for the source and
// k = 1 for the output, with n passed in by the checker.
const td::ArgCase kArgCases[] = {
    {"sum_i32_sfs", 2, [](const td::ArgArena& a, int32_t n) { return sp_sum_i32_sfs(A(int32_t, 0), n, A(int32_t, 1), 0); }},
    {"sum_i16_i32_sfs", 2, [](const td::ArgArena& a, int32_t n) { return sp_sum_i16_i32_sfs(A(int16_t, 0), n, A(int32_t, 1), 60); }},
    {"sum_i16_sfs", 2, [](const td::ArgArena& a, int32_t n) { return sp_sum_i16_sfs(A(int16_t, 0), n, A(int16_t, 1), 0); }},
    {"sum_ci16_ci32_sfs", 2, [](const td::ArgArena& a, int32_t n) { return sp_sum_ci16_ci32_sfs(A(sp_ci16, 0), n, A(sp_ci32, 1), 0); }},
    {"sum_ci16_sfs", 2, [](const td::ArgArena& a, int32_t n) { return sp_sum_ci16_sfs(A(sp_ci16, 0), n, A(sp_ci16, 1), 0); }},
    {"sum_f32", 2, [](const td::ArgArena& a, int32_t n) { return sp_sum_f32(A(float, 0), n, A(float, 1), SP_HINT_FAST); }},
    {"sum_cf32", 2, [](const td::ArgArena& a, int32_t n) { return sp_sum_cf32(A(sp_cf32, 0), n, A(sp_cf32, 1), SP_HINT_NONE); }},
    {"sum_f64", 2, [](const td::ArgArena& a, int32_t n) { return sp_sum_f64(A(double, 0), n, A(double, 1)); }},
    {"sum_cf64", 2, [](const td::ArgArena& a, int32_t n) { return sp_sum_cf64(A(sp_cf64, 0), n, A(sp_cf64, 1)); }},
};
#undef A

TEST(Sum, ArgumentErrorsWriteNothing) {
  // td::check_arg_errors runs each entry and returns an empty string when every argument error
  // case passes its checks.
  for (const auto& c : kArgCases) EXPECT_EQ(td::check_arg_errors(c), "");
}

}  // namespace
