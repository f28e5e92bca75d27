// Norms: 16-bit members against exact 128-bit sums and an integer square
// root; float members against literal accumulation; the scaling rules at
// every threshold +-1.
#include "sp/vector/norm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "sp/core/sp_dispatch.h"
#include "sp/vector/vector_tables.h"
#include "tests/common/test_data.h"
#include "tests/common/variant_bench.h"

namespace {

using u128 = unsigned __int128;

// floor(sqrt(x)) by bisection.
uint64_t isqrt128(u128 x) {
  // Keeps lo * lo <= x and the answer within [lo, hi]. Because hi starts at 2^63, mid * mid always
  // fits in 128 bits. For x = 24 the range shrinks until lo = hi = 4, since 16 <= 24 < 25.
  uint64_t lo = 0, hi = uint64_t{1} << 63;
  while (lo < hi) {
    // The midpoint rounds up so that lo = mid always moves. With a rounded-down midpoint, lo = 4
    // and hi = 5 would pick mid 4 again and never end.
    const uint64_t mid = lo + (hi - lo + 1) / 2;
    if (static_cast<u128>(mid) * mid <= x) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// Rule T: v / 2^sf truncated (v * 2^-sf for sf < 0), capped at INT32_MAX.
int32_t ref_t(uint64_t v, int32_t sf) {
  u128 r;
  // Shifting a 64-bit value by 64 or more is undefined, so such counts give 0 directly. For
  // negative sf, any nonzero v shifted past 60 already exceeds INT32_MAX, so r is set to 2^64,
  // which caps, without shifting by an out-of-range count. For example, v = 5 at sf 1 gives 2, and
  // v = 3 at sf -2 gives 12.
  if (sf >= 0) r = sf >= 64 ? 0 : v >> sf;
  else if (v == 0) r = 0;
  else if (sf < -60) r = u128{1} << 64;
  else r = static_cast<u128>(v) << -sf;
  return r > INT32_MAX ? INT32_MAX : static_cast<int32_t>(r);
}

// Rule W: a positive sf divides by 2^(sf mod 64); a negative one multiplies
// by 2^min(-sf, 63), INT64_MAX from 2^63 on.
int64_t ref_w(uint64_t v, int32_t sf) {
  // The count is taken mod 64, so sf = 64 leaves v unchanged and sf = 65 halves it; KnownValues
  // checks sf 64 on 2^46.
  if (sf >= 0) return static_cast<int64_t>(v >> (sf % 64));
  // Counts past 63 are clamped to 63, which keeps the shift defined. Any nonzero v shifted by 63
  // reaches 2^63 and becomes INT64_MAX, while v = 0 stays 0.
  const int s = sf < -63 ? 63 : -sf;
  const u128 r = static_cast<u128>(v) << s;
  // For example, 2^46 shifted by 15 is 2^61 and is kept; shifted by 17 it is 2^63 and caps.
  return r >= (u128{1} << 63) ? INT64_MAX : static_cast<int64_t>(r);
}

// Rule R, exactly: floor(sqrt(v) * 2^-sf), capped.
int32_t ref_r(uint64_t v, int32_t sf) {
  // Zero returns first, so even sf = INT32_MIN yields 0 rather than the cap.
  if (v == 0) return 0;
  u128 r;
  // For sf >= 0, flooring the root and then shifting equals floor(sqrt(v) / 2^sf), because an
  // integer floor divided by a power of two floors the same way. For sf < 0, v is scaled by 4^-sf
  // before the root, so the result is floor(sqrt(v) * 2^-sf) exactly. Beyond -40, any v >= 1 gives
  // at least 2^41 and caps. For example, v = 25 gives 5 at sf 0, 2 at sf 1 and 10 at sf -1.
  if (sf >= 0) r = sf >= 64 ? 0 : isqrt128(v) >> sf;
  else if (sf < -40) r = u128{1} << 64;
  else r = isqrt128(static_cast<u128>(v) << (-2 * sf));  // v < 2^47: fits
  return r > INT32_MAX ? INT32_MAX : static_cast<int32_t>(r);
}

// Exact magnitudes of one vector or of a difference: the largest, their sum and the sum of
// squares, all held in 64 bits.
struct Sums {
  uint64_t inf = 0, l1 = 0, l2sqr = 0;
};
// With b null the norms are of a; otherwise they are of a - b. The difference is formed in 64
// bits, so 32767 - (-32768) = 65535 does not wrap. The largest l2sqr, 65536 * 65535^2, stays below
// 2^48.
Sums exact(const std::vector<int16_t>& a, const std::vector<int16_t>* b) {
  Sums s;
  for (size_t i = 0; i < a.size(); ++i) {
    const int64_t d = b ? static_cast<int64_t>(a[i]) - (*b)[i] : a[i];
    const uint64_t m = static_cast<uint64_t>(d < 0 ? -d : d);
    s.inf = std::max(s.inf, m);
    s.l1 += m;
    s.l2sqr += m * m;
  }
  return s;
}

}  // namespace

TEST(Norm, BitLengthTable) {
  // The reference bit length counts shifts until k vanishes: 0 gives 0, 5 gives 3 and 255 gives 8.
  for (int k = 0; k < 256; ++k) {
    int b = 0;
    while ((k >> b) != 0) ++b;
    EXPECT_EQ(SpBitLengthTable[k], b) << k;
  }
  for (int s = 0; s < 64; ++s) {
    const uint64_t v = uint64_t{1} << s;
    EXPECT_EQ(sp::table_bit_length(v), s + 1);
    // Both 2^s and the all-ones value 2^(s+1) - 1 have s + 1 bits; for example, s = 3 covers both
    // 8 and 15.
    EXPECT_EQ(sp::table_bit_length(v | (v - 1)), s + 1);
  }
  EXPECT_EQ(sp::table_bit_length(0), 0);
}

TEST(Norm, Int16MembersMatchExactSums) {
  td::Rng r(21);
  // The scale factors are built by td::sf_around from these listed values.
  const std::vector<int32_t> sfs = td::sf_around({-63, -62, -31, -30, 31, 32, 63, 64, 65, 127, 128});
  std::vector<std::vector<int16_t>> as, bs;
  // One random pair is made for each length from td::boundary_lengths.
  for (int32_t n : td::boundary_lengths()) {
    as.push_back(td::random_vector<int16_t>(r, n, 0.3));
    bs.push_back(td::random_vector<int16_t>(r, n, 0.3));
  }
  // In the extreme pair every element of a is -32768 and every element of b is 32767. The l1 of a
  // is then 2^31, just past INT32_MAX, and each difference is 65535.
  as.push_back(std::vector<int16_t>(65536, -32768));
  bs.push_back(std::vector<int16_t>(65536, 32767));
  // An all-zero pair checks that every rule gives 0 for a zero sum.
  as.push_back({0, 0, 0});
  bs.push_back({0, 0, 0});
  for (size_t c = 0; c < as.size(); ++c) {
    const auto& a = as[c];
    const auto& b = bs[c];
    const int32_t n = static_cast<int32_t>(a.size());
    // diff 0 checks the single-vector members on a; diff 1 checks the difference members on a - b.
    for (int diff = 0; diff < 2; ++diff) {
      const Sums s = exact(a, diff ? &b : nullptr);
      float f = 0;
      diff ? sp_normdiff_inf_i16_f32(a.data(), b.data(), n, &f) : sp_norm_inf_i16_f32(a.data(), n, &f);
      // Float results must equal the exact integer sum rounded once to float.
      ASSERT_EQ(f, static_cast<float>(s.inf));
      diff ? sp_normdiff_l1_i16_f32(a.data(), b.data(), n, &f) : sp_norm_l1_i16_f32(a.data(), n, &f);
      ASSERT_EQ(f, static_cast<float>(s.l1));
      diff ? sp_normdiff_l2_i16_f32(a.data(), b.data(), n, &f) : sp_norm_l2_i16_f32(a.data(), n, &f);
      // l2 is expected as the double root of the exact l2sqr, rounded to float.
      ASSERT_EQ(f, static_cast<float>(std::sqrt(static_cast<double>(s.l2sqr))));
      for (int32_t sf : sfs) {
        // Both outputs start at -7, which no rule produces, so a member that fails to write is
        // caught on the first scale of each case.
        int32_t o32 = -7;
        int64_t o64 = -7;
        ASSERT_EQ(diff ? sp_normdiff_inf_i16_i32_sfs(a.data(), b.data(), n, &o32, sf)
                       : sp_norm_inf_i16_i32_sfs(a.data(), n, &o32, sf), SP_OK);
        // inf and the 32-bit l1 follow rule T. Only the inf call's status is asserted.
        ASSERT_EQ(o32, ref_t(s.inf, sf)) << "inf diff " << diff << " sf " << sf << " n " << n;
        diff ? sp_normdiff_l1_i16_i32_sfs(a.data(), b.data(), n, &o32, sf) : sp_norm_l1_i16_i32_sfs(a.data(), n, &o32, sf);
        ASSERT_EQ(o32, ref_t(s.l1, sf)) << "l1 diff " << diff << " sf " << sf;
        diff ? sp_normdiff_l1_i16_i64_sfs(a.data(), b.data(), n, &o64, sf) : sp_norm_l1_i16_i64_sfs(a.data(), n, &o64, sf);
        // The 64-bit l1 and l2sqr members follow rule W, so a positive sf wraps mod 64 instead of
        // clearing the value.
        ASSERT_EQ(o64, ref_w(s.l1, sf)) << "l1 i64 diff " << diff << " sf " << sf;
        diff ? sp_normdiff_l2_i16_i32_sfs(a.data(), b.data(), n, &o32, sf) : sp_norm_l2_i16_i32_sfs(a.data(), n, &o32, sf);
        // l2 follows rule R: the root of the exact l2sqr, truncated after scaling.
        ASSERT_EQ(o32, ref_r(s.l2sqr, sf)) << "l2 diff " << diff << " sf " << sf;
        diff ? sp_normdiff_l2sqr_i16_i64_sfs(a.data(), b.data(), n, &o64, sf)
             : sp_norm_l2sqr_i16_i64_sfs_v0(a.data(), n, &o64, sf);
        ASSERT_EQ(o64, ref_w(s.l2sqr, sf)) << "l2sqr diff " << diff << " sf " << sf << " n " << n;
      }
    }
  }
}

TEST(Norm, KnownValues) {
  const std::vector<int16_t> big(65536, -32768);
  int64_t o64;
  int32_t o32;
  // 65536 elements of magnitude 2^15 give 2^16 * 2^30 = 2^46.
  sp_norm_l2sqr_i16_i64_sfs_v0(big.data(), 65536, &o64, 0);
  EXPECT_EQ(o64, int64_t{1} << 46);
  sp_norm_l1_i16_i32_sfs(big.data(), 65536, &o32, 0);
  // The l1 sum, 2^31, does not fit in 32 bits and caps.
  EXPECT_EQ(o32, INT32_MAX);
  // 2^46 shifted left by 15 is 2^61; by 17 it would pass 63 bits.
  sp_norm_l2sqr_i16_i64_sfs_v0(big.data(), 65536, &o64, -15);
  EXPECT_EQ(o64, int64_t{1} << 61);
  sp_norm_l2sqr_i16_i64_sfs_v0(big.data(), 65536, &o64, -17);
  EXPECT_EQ(o64, INT64_MAX);
  sp_norm_l2sqr_i16_i64_sfs_v0(big.data(), 65536, &o64, 64);  // sf mod 64
  EXPECT_EQ(o64, int64_t{1} << 46);
  const int16_t zero[1] = {0};
  // A zero sum at sf -63 stays 0 instead of becoming INT64_MAX.
  sp_norm_l2sqr_i16_i64_sfs_v0(zero, 1, &o64, -63);
  EXPECT_EQ(o64, 0);
  const int16_t m[1] = {-32768};
  sp_norm_inf_i16_i32_sfs(m, 1, &o32, 0);
  // The magnitude of -32768 is 32768, which fits in 32 bits. sf 1 halves it and sf 40 clears it.
  EXPECT_EQ(o32, 32768);
  sp_norm_inf_i16_i32_sfs(m, 1, &o32, 1);
  EXPECT_EQ(o32, 16384);
  sp_norm_inf_i16_i32_sfs(m, 1, &o32, 40);
  EXPECT_EQ(o32, 0);
  const int16_t p[1] = {32767};
  sp_normdiff_l2sqr_i16_i64_sfs(p, m, 1, &o64, 0);
  // 32767 - (-32768) = 65535, squared.
  EXPECT_EQ(o64, int64_t{65535} * 65535);
  const int16_t v34[2] = {3, 4};
  sp_norm_l2_i16_i32_sfs(v34, 2, &o32, 0);
  // sqrt(9 + 16) = 5. sf 1 truncates 2.5 to 2, and sf -31 gives 5 * 2^31, which caps.
  EXPECT_EQ(o32, 5);
  sp_norm_l2_i16_i32_sfs(v34, 2, &o32, 1);
  EXPECT_EQ(o32, 2);
  sp_norm_l2_i16_i32_sfs(v34, 2, &o32, -31);
  EXPECT_EQ(o32, INT32_MAX);
  // A zero sum stays zero for every sf (no 0 x inf).
  sp_norm_l2_i16_i32_sfs(zero, 1, &o32, INT32_MIN);
  EXPECT_EQ(o32, 0);
  sp_norm_l2_i16_i32_sfs(v34, 2, &o32, INT32_MIN);
  // At the extremes, INT32_MIN caps a nonzero root and INT32_MAX clears it.
  EXPECT_EQ(o32, INT32_MAX);
  sp_norm_l2_i16_i32_sfs(v34, 2, &o32, INT32_MAX);
  EXPECT_EQ(o32, 0);
  const float f[2] = {-2.0f, 1.0f};
  float of;
  sp_norm_inf_f32(f, 2, &of);
  EXPECT_EQ(of, 2.0f);
}

// Float members against literal index-order accumulation; the infinity
// norms keep the NaN rule (a NaN replaces the running value, the next
// magnitude replaces the NaN).
template <class F>
void check_float_norms(SpStatus (*inf)(const F*, int32_t, F*), SpStatus (*l1)(const F*, int32_t, F*),
                       SpStatus (*l2)(const F*, int32_t, F*), SpStatus (*dinf)(const F*, const F*, int32_t, F*),
                       SpStatus (*dl1)(const F*, const F*, int32_t, F*), SpStatus (*dl2)(const F*, const F*, int32_t, F*)) {
  td::Rng r(31);
  const F nan = std::numeric_limits<F>::quiet_NaN();
  // The hand-made cases are a NaN followed by a finite value, a NaN at the end, and a lone -0.0,
  // whose magnitude must be +0.
  std::vector<std::vector<F>> as = {{F(1), nan, F(-0.5)}, {F(3), nan}, {F(-0.0)}};
  for (int32_t n : td::boundary_lengths(false)) as.push_back(td::random_vector<F>(r, n, 0.1, true));
  for (const auto& a : as) {
    const int32_t n = static_cast<int32_t>(a.size());
    // b has the same length as a. x forms the difference in F, as the member would, while xd forms
    // it in double for the l2 reference.
    const std::vector<F> b = td::random_vector<F>(r, a.size(), 0.1, false);
    for (int diff = 0; diff < 2; ++diff) {
      auto x = [&](size_t i) { return diff ? F(a[i] - b[i]) : a[i]; };
      auto xd = [&](size_t i) { return diff ? static_cast<double>(a[i]) - static_cast<double>(b[i]) : static_cast<double>(a[i]); };
      // inf: restart after the last NaN magnitude; max of the rest from 0.
      size_t start = 0;
      // start ends one past the last NaN magnitude. {1, NaN, -0.5} gives start 2 and a result of
      // 0.5. {3, NaN} gives start 2, equal to the size, so the result stays NaN. With no NaN,
      // start is 0 and the maximum begins from |x(0)|.
      for (size_t i = 0; i < a.size(); ++i)
        if (std::isnan(x(i))) start = i + 1;
      F want_inf = start == 0 ? F(0) : nan;
      if (start < a.size()) {
        want_inf = std::fabs(x(start));
        for (size_t i = start; i < a.size(); ++i) want_inf = std::max(want_inf, F(std::fabs(x(i))));
      }
      F want_l1 = 0;
      // l1 is summed in F in index order, so members must reproduce that rounding, and a NaN
      // carries through to the result.
      for (size_t i = 0; i < a.size(); ++i) want_l1 += std::fabs(x(i));
      double sq = 0;
      // l2 squares and sums in double and then rounds once to F, so the float members are held to
      // that result.
      for (size_t i = 0; i < a.size(); ++i) sq += xd(i) * xd(i);
      const F want_l2 = static_cast<F>(std::sqrt(sq));
      F o;
      ASSERT_EQ(diff ? dinf(a.data(), b.data(), n, &o) : inf(a.data(), n, &o), SP_OK);
      // same_bits tells -0 from +0; two NaNs match whatever their bits.
      ASSERT_TRUE(td::same_bits(o, want_inf) || (std::isnan(o) && std::isnan(want_inf))) << n << " " << o << " " << want_inf;
      ASSERT_EQ(diff ? dl1(a.data(), b.data(), n, &o) : l1(a.data(), n, &o), SP_OK);
      ASSERT_TRUE(td::same_bits(o, want_l1) || (std::isnan(o) && std::isnan(want_l1))) << n;
      ASSERT_EQ(diff ? dl2(a.data(), b.data(), n, &o) : l2(a.data(), n, &o), SP_OK);
      ASSERT_TRUE(td::same_bits(o, want_l2) || (std::isnan(o) && std::isnan(want_l2))) << n;
    }
  }
}

TEST(Norm, FloatMembersMatchLiteralAccumulation) {
  check_float_norms<float>(sp_norm_inf_f32, sp_norm_l1_f32, sp_norm_l2_f32, sp_normdiff_inf_f32, sp_normdiff_l1_f32,
                           sp_normdiff_l2_f32);
  // The double members run through the same checker.
  check_float_norms<double>(sp_norm_inf_f64, sp_norm_l1_f64, sp_norm_l2_f64, sp_normdiff_inf_f64, sp_normdiff_l1_f64,
                            sp_normdiff_l2_f64);
}

// Under DAZ a denormal magnitude compares as zero, but the largest one is
// stored with its own bits, in every rounding mode (MAXSS would store +0).
template <class F>
void check_inf_denormals(SpStatus (*inf)(const F*, int32_t, F*)) {
  // d is the smallest positive denormal.
  const F d = std::numeric_limits<F>::denorm_min();
  struct Case {
    std::vector<F> v;
    F want;
  };
  // The expected values keep the later of two magnitudes that compare equal: {0, -d} gives d,
  // while {d, 0} gives +0. {-0.5, -d} gives 0.5 because 0.5 compares above d.
  const Case cases[] = {{{d}, d},           {{-d}, d},           {{F(0), -d}, d},       {{d, F(0)}, F(0)},
                        {{F(-0.5), -d}, F(0.5)}, {std::vector<F>(17, -d), d}, {std::vector<F>(33, d), d}};
  for (const vb::FpMode& mode : vb::fp_modes()) {
    // Only the modes with the DAZ bit set are run.
    if ((mode.csr & vb::kMxcsrDaz) == 0) continue;
    for (const Case& c : cases) {
      const int32_t n = static_cast<int32_t>(c.v.size());
      // o starts at 42, so an unwritten result fails.
      F o = F(42);
      SpStatus st = SP_OK;
      // The lambda returns an empty string, so any non-empty string comes from under_mode itself
      // and fails the check.
      EXPECT_EQ(vb::under_mode(mode,
                               [&] {
                                 st = inf(c.v.data(), n, &o);
                                 return std::string();
                               }),
                "");
      ASSERT_EQ(st, SP_OK);
      EXPECT_TRUE(td::same_bits(o, c.want)) << mode.name << " len " << n << ": " << td::to_text(o) << ", want "
                                            << td::to_text(c.want);
    }
  }
}

TEST(Norm, InfinityNormKeepsDenormalBitsUnderDaz) {
  check_inf_denormals<float>(sp_norm_inf_f32);
  check_inf_denormals<double>(sp_norm_inf_f64);
}

TEST(Norm, L1KernelsSumUpTo65536Magnitudes) {
  const std::vector<int16_t> a(65536, -32768), b(65536, 32767);
  uint32_t s = 0;
  sp_norm_l1_kernel_i16(a.data(), 65536, &s);
  // 65536 * 32768 = 2^31, which needs the unsigned 32-bit result.
  EXPECT_EQ(s, 2147483648u);
  sp_normdiff_l1_kernel_i16(b.data(), a.data(), 65536, &s);
  // Each |32767 - (-32768)| is 65535, and the total, 4294901760, is just below 2^32.
  EXPECT_EQ(s, 65536u * 65535u);
}

TEST(Norm, ArgumentErrorsWriteNothing) {
  // call(src1, src2, out, len); single-source members ignore src2.
  using Call = std::function<SpStatus(const void*, const void*, void*, int32_t)>;
  struct Member {
    const char* name;
    bool two;
    Call call;
  };
// The macros wrap each member into the shared Call form; the S variants pass sf 0.
#define ONE(fn, T, O) {#fn, false, [](const void* s, const void*, void* o, int32_t n) { return fn(static_cast<const T*>(s), n, static_cast<O*>(o)); }}
#define ONES(fn, O) {#fn, false, [](const void* s, const void*, void* o, int32_t n) { return fn(static_cast<const int16_t*>(s), n, static_cast<O*>(o), 0); }}
#define TWO(fn, T, O) {#fn, true, [](const void* s, const void* t, void* o, int32_t n) { return fn(static_cast<const T*>(s), static_cast<const T*>(t), n, static_cast<O*>(o)); }}
#define TWOS(fn, O) {#fn, true, [](const void* s, const void* t, void* o, int32_t n) { return fn(static_cast<const int16_t*>(s), static_cast<const int16_t*>(t), n, static_cast<O*>(o), 0); }}
  const Member members[] = {
      ONE(sp_norm_inf_f32, float, float),    ONE(sp_norm_inf_f64, double, double), ONE(sp_norm_l1_f32, float, float),
      ONE(sp_norm_l1_f64, double, double),   ONE(sp_norm_l2_f32, float, float),    ONE(sp_norm_l2_f64, double, double),
      TWO(sp_normdiff_inf_f32, float, float), TWO(sp_normdiff_inf_f64, double, double),
      TWO(sp_normdiff_l1_f32, float, float), TWO(sp_normdiff_l1_f64, double, double),
      TWO(sp_normdiff_l2_f32, float, float), TWO(sp_normdiff_l2_f64, double, double),
      ONE(sp_norm_inf_i16_f32, int16_t, float), TWO(sp_normdiff_inf_i16_f32, int16_t, float),
      ONES(sp_norm_inf_i16_i32_sfs, int32_t), TWOS(sp_normdiff_inf_i16_i32_sfs, int32_t),
      ONE(sp_norm_l1_i16_f32, int16_t, float), TWO(sp_normdiff_l1_i16_f32, int16_t, float),
      ONES(sp_norm_l1_i16_i32_sfs, int32_t),  TWOS(sp_normdiff_l1_i16_i32_sfs, int32_t),
      ONES(sp_norm_l1_i16_i64_sfs, int64_t),  TWOS(sp_normdiff_l1_i16_i64_sfs, int64_t),
      ONE(sp_norm_l2_i16_f32, int16_t, float), TWO(sp_normdiff_l2_i16_f32, int16_t, float),
      ONES(sp_norm_l2_i16_i32_sfs, int32_t),  TWOS(sp_normdiff_l2_i16_i32_sfs, int32_t),
      ONES(sp_norm_l2sqr_i16_i64_sfs_v0, int64_t), TWOS(sp_normdiff_l2sqr_i16_i64_sfs, int64_t),
  };
#undef ONE
#undef ONES
#undef TWO
#undef TWOS
  // a and b are reinterpreted as whatever element type the member takes. Their 32 bytes cover 4
  // elements of up to 8 bytes.
  const double a[4] = {1, 2, 3, 4}, b[4] = {4, 3, 2, 1};
  struct Bad {
    int null_at;  // 0 none, 1 src1, 2 src2, 3 out
    int32_t len;
    SpStatus want;
  };
  // A null pointer wins over a bad length: a null src1 with length 0 and a null out with length -1
  // still give SP_ERR_NULL. Lengths 0 and INT32_MIN give SP_ERR_SIZE.
  const Bad bads[] = {{1, 4, SP_ERR_NULL}, {1, 0, SP_ERR_NULL}, {2, 4, SP_ERR_NULL}, {3, 4, SP_ERR_NULL},
                      {3, -1, SP_ERR_NULL}, {0, 0, SP_ERR_SIZE}, {0, INT32_MIN, SP_ERR_SIZE}};
  for (const Member& m : members) {
    for (const Bad& bad : bads) {
      // Single-source members ignore src2, so a null src2 tells nothing for them.
      if (bad.null_at == 2 && !m.two) continue;
      // The output is a guarded one-double buffer, and the member must leave it untouched whenever
      // it returns an error.
      td::Guarded<double> out(1);
      EXPECT_EQ(m.call(bad.null_at == 1 ? nullptr : a, bad.null_at == 2 ? nullptr : b,
                       bad.null_at == 3 ? nullptr : out.data(), bad.len),
                bad.want)
          << m.name;
      EXPECT_TRUE(out.unchanged()) << m.name;
    }
  }
}
