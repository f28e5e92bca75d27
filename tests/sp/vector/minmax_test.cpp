// Minimum and maximum against plain reference scans (std algorithms on
// exact 64-bit magnitudes), on random data with extremes and every loop
// boundary length.
#include "sp/vector/minmax.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "sp/core/sp_dispatch.h"
#include "tests/common/test_data.h"
#include "tests/common/variant_bench.h"

namespace {

// Widens to 64 bits before negating, so the smallest values have exact magnitudes (-32768 gives
// 32768 and INT32_MIN gives 2147483648). Negating in the element type would overflow for those
// values.
template <class T>
int64_t mag64(T x) {
  return x < 0 ? -static_cast<int64_t>(x) : static_cast<int64_t>(x);
}

// Vectors of every boundary length, some with a repeated extreme so the
// first-occurrence rule is exercised.
template <class T>
std::vector<std::vector<T>> samples(uint64_t seed) {
  // A fixed seed gives the same vectors on every run, so a failing length can be reproduced.
  td::Rng r(seed);
  std::vector<std::vector<T>> out;
  for (int32_t n : td::boundary_lengths()) {
    // Each boundary length gets two vectors: this random one and a second one drawn from -3..3.
    out.push_back(td::random_vector<T>(r, static_cast<size_t>(n), 0.2));
    std::vector<T> small(static_cast<size_t>(n));
    for (T& x : small) x = static_cast<T>(r.range(-3, 3));  // many ties
    out.push_back(small);
  }
  // Three copies of the type minimum form an all-tie vector. Its exact magnitude is also one more
  // than the type maximum, which drives the saturation checks in check_abs.
  out.push_back({std::numeric_limits<T>::min(), std::numeric_limits<T>::min(), std::numeric_limits<T>::min()});
  // The maximum 7 appears twice, so a first-occurrence index must be 1, not 2.
  out.push_back({3, 7, 7});
  out.push_back({1, 2, 3, 4, 9});  // the fifth element decides
  return out;
}

}  // namespace

TEST(MinMax, IntegerExtremesMatchReference) {
  // For 16-bit data, only the value members are checked here; the 16-bit members with an index are
  // checked by magnitude in check_abs.
  for (const auto& v : samples<int16_t>(1)) {
    const int32_t n = static_cast<int32_t>(v.size());
    int16_t o = 0;
    ASSERT_EQ(sp_max_i16_v0(v.data(), n, &o), SP_OK);
    ASSERT_EQ(o, *std::max_element(v.begin(), v.end())) << n;
    ASSERT_EQ(sp_min_i16_v0(v.data(), n, &o), SP_OK);
    ASSERT_EQ(o, *std::min_element(v.begin(), v.end())) << n;
  }
  for (const auto& v : samples<int32_t>(2)) {
    const int32_t n = static_cast<int32_t>(v.size());
    int32_t o = 0, k = -1;
    // std::max_element and std::min_element both return the first of equal extremes, so their
    // distances from begin are the expected indices.
    const auto mx = std::max_element(v.begin(), v.end());  // first occurrence
    const auto mn = std::min_element(v.begin(), v.end());
    ASSERT_EQ(sp_max_i32_v0(v.data(), n, &o), SP_OK);
    ASSERT_EQ(o, *mx);
    ASSERT_EQ(sp_min_i32(v.data(), n, &o), SP_OK);
    ASSERT_EQ(o, *mn);
    ASSERT_EQ(sp_max_index_i32_v0(v.data(), n, &o, &k), SP_OK);
    ASSERT_EQ(o, *mx);
    // The index is the element's position from the start of v; for {3, 7, 7} that is 1.
    ASSERT_EQ(k, mx - v.begin());
    ASSERT_EQ(sp_min_index_i32(v.data(), n, &o, &k), SP_OK);
    ASSERT_EQ(o, *mn);
    ASSERT_EQ(k, mn - v.begin());
    // A null index behaves as the member without index.
    o = 0;
    // o was reset to 0 just before this call, so the value check proves this call wrote it and not
    // the previous one.
    ASSERT_EQ(sp_max_index_i32_v0(v.data(), n, &o, nullptr), SP_OK);
    ASSERT_EQ(o, *mx);
    ASSERT_EQ(sp_min_index_i32(v.data(), n, &o, nullptr), SP_OK);
    ASSERT_EQ(o, *mn);
  }
}

// Checks four magnitude members of one type. The reference finds the first element of largest or
// smallest exact 64-bit magnitude, and the expected value is that magnitude capped at the type
// maximum. The value is therefore saturated, but the index still follows the exact magnitude.
template <class T>
void check_abs(SpStatus (*maxf)(const T*, int32_t, T*), SpStatus (*minf)(const T*, int32_t, T*),
               SpStatus (*maxi)(const T*, int32_t, T*, int32_t*), SpStatus (*mini)(const T*, int32_t, T*, int32_t*),
               uint64_t seed) {
  const int64_t lim = std::numeric_limits<T>::max();
  for (const auto& v : samples<T>(seed)) {
    const int32_t n = static_cast<int32_t>(v.size());
    const auto by_mag = [](T a, T b) { return mag64(a) < mag64(b); };
    const auto mx = std::max_element(v.begin(), v.end(), by_mag);
    const auto mn = std::min_element(v.begin(), v.end(), by_mag);
    // Example for int16_t: *mx = -32768 has magnitude 32768, and min(32768, 32767) = 32767, which
    // is the expected value.
    const T want_max = static_cast<T>(std::min(mag64(*mx), lim));
    const T want_min = static_cast<T>(std::min(mag64(*mn), lim));
    T o = 0;
    int32_t k = -1;
    ASSERT_EQ(maxf(v.data(), n, &o), SP_OK);
    ASSERT_EQ(o, want_max);
    ASSERT_EQ(minf(v.data(), n, &o), SP_OK);
    ASSERT_EQ(o, want_min);
    ASSERT_EQ(maxi(v.data(), n, &o, &k), SP_OK);
    ASSERT_EQ(o, want_max);
    // The index comes from the exact-magnitude comparison, not from the capped value, so -32768
    // wins over an earlier 32767.
    ASSERT_EQ(k, mx - v.begin());
    ASSERT_EQ(mini(v.data(), n, &o, &k), SP_OK);
    ASSERT_EQ(o, want_min);
    ASSERT_EQ(k, mn - v.begin());
    // o is cleared before the call so the check after it proves the call with a null index still
    // writes the value.
    o = 0;
    ASSERT_EQ(maxi(v.data(), n, &o, nullptr), SP_OK);
    ASSERT_EQ(o, want_max);
  }
}

TEST(MinMax, MagnitudesSaturateAndKeepFirstIndex) {
  check_abs<int16_t>(sp_max_abs_i16_v0, sp_min_abs_i16, sp_max_abs_index_i16, sp_min_abs_index_i16, 3);
  check_abs<int32_t>(sp_max_abs_i32_v0, sp_min_abs_i32, sp_max_abs_index_i32, sp_min_abs_index_i32, 4);
  // -32767 has magnitude 32767 exactly, with no saturation involved, and beats 5.
  const int16_t a[] = {-32767, 5};
  int16_t o;
  sp_max_abs_i16_v0(a, 2, &o);
  EXPECT_EQ(o, 32767);
  // -32768 and 32767 tie after saturation but not as magnitudes.
  const int16_t b[] = {32767, -32768};
  int32_t k;
  // The magnitudes are 32767 at index 0 and 32768 at index 1, so index 1 wins by exact magnitude
  // even though both report 32767.
  sp_max_abs_index_i16(b, 2, &o, &k);
  EXPECT_EQ(o, 32767);
  EXPECT_EQ(k, 1);
}

TEST(MinMax, ElementwiseIntegers) {
  td::Rng r(5);
  for (int32_t n : td::boundary_lengths()) {
    const auto a16 = td::random_vector<int16_t>(r, n, 0.2), b16 = td::random_vector<int16_t>(r, n, 0.2);
    const auto a32 = td::random_vector<int32_t>(r, n, 0.2), b32 = td::random_vector<int32_t>(r, n, 0.2);
    // d16 starts as a copy of b16 and serves as the in-place operand, so after the call each
    // d16[i] should be min(a16[i], b16[i]).
    auto d16 = b16;
    ASSERT_EQ(sp_min_every_i16_ip_v0(a16.data(), d16.data(), n), SP_OK);
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(d16[i], std::min(a16[i], b16[i]));
    // The min call overwrote d16, so it is reset to b16 before the max member runs.
    d16 = b16;
    ASSERT_EQ(sp_max_every_i16_ip(a16.data(), d16.data(), n), SP_OK);
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(d16[i], std::max(a16[i], b16[i]));
    auto d32 = b32;
    ASSERT_EQ(sp_min_every_i32_ip(a32.data(), d32.data(), n), SP_OK);
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(d32[i], std::min(a32[i], b32[i]));
    d32 = b32;
    ASSERT_EQ(sp_max_every_i32_ip(a32.data(), d32.data(), n), SP_OK);
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(d32[i], std::max(a32[i], b32[i]));
  }
}

// Reference for the float extremes: the scan restarts after the last NaN
// (a NaN in last place is the result); of the elements after it, the result
// is the extreme value, and among equal ones (+0 and -0) the last.
template <class F, bool Max>
F ref_float_extreme(const std::vector<F>& v) {
  // start ends one past the last NaN, or 0 if there is none. For {3, NaN, NaN, -1, 2}, start = 3.
  size_t start = 0;
  for (size_t i = 0; i < v.size(); ++i)
    if (std::isnan(v[i])) start = i + 1;
  // start reaches the end only when the last element is a NaN, and that NaN, with its own bits, is
  // the result. Example: {1, NaN} gives the NaN.
  if (start == v.size()) return v.back();
  F best = v[start];
  // std::max and std::min return their first argument on ties, so this pass only finds the extreme
  // value, not which of equal elements wins.
  for (size_t i = start; i < v.size(); ++i) best = Max ? std::max(best, v[i]) : std::min(best, v[i]);
  F res = best;
  // +0 == -0, so this pass picks the last element equal to best. {0, -0} gives -0 for both max and
  // min, and {-0, 0} gives +0.
  for (size_t i = start; i < v.size(); ++i)
    if (v[i] == best) res = v[i];
  return res;
}

template <class F>
void check_float(SpStatus (*maxf)(const F*, int32_t, F*), SpStatus (*minf)(const F*, int32_t, F*)) {
  td::Rng r(6);
  const F nan = std::numeric_limits<F>::quiet_NaN();
  // Traces: {1, NaN, -5} restarts at -5, giving -5 for both. {NaN, 2, 3} gives max 3 and min 2.
  // {NaN} gives that NaN.
  std::vector<std::vector<F>> cases = {{F(1), nan, F(-5)}, {nan}, {F(1), nan}, {F(0), F(-0.0)}, {F(-0.0), F(0)},
                                       {nan, F(2), F(3)}, {F(3), nan, nan, F(-1), F(2)}};
  for (int32_t n : td::boundary_lengths(false)) cases.push_back(td::random_vector<F>(r, n, 0.2, true));
  for (const auto& v : cases) {
    const int32_t n = static_cast<int32_t>(v.size());
    // 42 is not a possible result of any case, so a call that returns SP_OK without writing fails
    // the check.
    F o = F(42);
    ASSERT_EQ(maxf(v.data(), n, &o), SP_OK);
    // same_bits compares the sign of zero and NaN bits, which == cannot do: NaN never equals
    // itself, and +0 equals -0.
    ASSERT_TRUE(td::same_bits(o, ref_float_extreme<F, true>(v))) << n;
    ASSERT_EQ(minf(v.data(), n, &o), SP_OK);
    ASSERT_TRUE(td::same_bits(o, ref_float_extreme<F, false>(v))) << n;
  }
}

TEST(MinMax, FloatExtremesFollowTheNaNRule) {
  check_float<float>(sp_max_f32, sp_min_f32);
  check_float<double>(sp_max_f64, sp_min_f64);
}

// Under DAZ the comparisons read a denormal as a zero of its sign, but the
// element that wins is stored with its own bits, in every rounding mode (the
// processor's MAXSS and MINSS would store the zero instead).
template <class F>
void check_float_denormals(SpStatus (*maxf)(const F*, int32_t, F*), SpStatus (*minf)(const F*, int32_t, F*)) {
  // d is the smallest positive denormal, which DAZ reads as +0, and -d as -0.
  const F d = std::numeric_limits<F>::denorm_min();
  struct Case {
    std::vector<F> v;
    F want_max, want_min;
  };
  // Traces: {0, d} compares as {+0, +0}, so the last, d, wins for both. {d, 0} gives +0. {-d, d}
  // compares as {-0, +0}, which are equal, so d wins. {-1, d} gives max d, stored with its
  // denormal bits.
  std::vector<Case> cases = {{{d}, d, d},         {{F(-1), d}, d, F(-1)}, {{F(1), -d}, F(1), -d},
                             {{F(0), d}, d, d},   {{d, F(0)}, F(0), F(0)}, {{-d, d}, d, d},
                             {{d, -d}, -d, -d}};
  // The winner in the middle of a longer vector (the unrolled loops).
  for (int32_t n : {9, 17, 33}) {
    // For n = 9, all elements are -1 except index 4, which is d. The max must be d, not +0.
    Case up{std::vector<F>(static_cast<size_t>(n), F(-1)), d, F(-1)};
    up.v[static_cast<size_t>(n / 2)] = d;
    Case down{std::vector<F>(static_cast<size_t>(n), F(1)), F(1), -d};
    down.v[static_cast<size_t>(n / 2)] = -d;
    cases.push_back(up);
    cases.push_back(down);
  }
  for (const vb::FpMode& mode : vb::fp_modes()) {
    // Modes without the DAZ bit are skipped: without it, denormals compare as themselves, and the
    // mode-independent test already covers that.
    if ((mode.csr & vb::kMxcsrDaz) == 0) continue;
    for (const Case& c : cases) {
      const int32_t n = static_cast<int32_t>(c.v.size());
      F mx = F(42), mn = F(42);
      SpStatus s1 = SP_OK, s2 = SP_OK;
      EXPECT_EQ(vb::under_mode(mode,
                               [&] {
                                 // The statuses are carried out of the lambda in s1 and s2 and are
                                 // checked after under_mode has returned.
                                 s1 = maxf(c.v.data(), n, &mx);
                                 s2 = minf(c.v.data(), n, &mn);
                                 return std::string();
                               }),
                "");
      ASSERT_EQ(s1, SP_OK);
      ASSERT_EQ(s2, SP_OK);
      EXPECT_TRUE(td::same_bits(mx, c.want_max))
          << mode.name << " len " << n << ": max " << td::to_text(mx) << ", want " << td::to_text(c.want_max);
      EXPECT_TRUE(td::same_bits(mn, c.want_min))
          << mode.name << " len " << n << ": min " << td::to_text(mn) << ", want " << td::to_text(c.want_min);
    }
  }
}

TEST(MinMax, FloatExtremesKeepDenormalBitsUnderDaz) {
  check_float_denormals<float>(sp_max_f32, sp_min_f32);
  check_float_denormals<double>(sp_max_f64, sp_min_f64);
}

TEST(MinMax, ElementwiseFloatsReplaceOnlyOnStrictOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float src, dst, want_min, want_max;
  };
  // Traces: src NaN against dst 1 leaves 1, because every comparison with NaN is false. Against
  // dst NaN, the NaN stays. src -0 against dst +0 leaves +0, because the two are equal.
  const Case cases[] = {{1, 2, 1, 2},        {2, 1, 1, 2},       {nan, 1, 1, 1},      {1, nan, nan, nan},
                        {-0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, -0.0f, -0.0f, -0.0f}, {-INFINITY, 3, -INFINITY, 3}};
  // All seven cases share one vector, so a single call per member covers them at their own
  // positions.
  std::vector<float> src, dmin, dmax;
  for (const Case& c : cases) {
    src.push_back(c.src);
    dmin.push_back(c.dst);
  }
  dmax = dmin;
  const int32_t n = static_cast<int32_t>(src.size());
  ASSERT_EQ(sp_min_every_f32_ip(src.data(), dmin.data(), n), SP_OK);
  ASSERT_EQ(sp_max_every_f32_ip(src.data(), dmax.data(), n), SP_OK);
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_TRUE(td::same_bits(dmin[i], cases[i].want_min)) << i;
    EXPECT_TRUE(td::same_bits(dmax[i], cases[i].want_max)) << i;
  }
}

// ---- Argument errors: pointers in argument order, then the length; the
// outputs keep their canaries. ----

TEST(MinMax, ArgumentErrorsWriteNothing) {
  // call(src, out, out2, len): out2 is out_index for index members, the
  // srcdst for element-wise members (then out is unused).
  using Call = std::function<SpStatus(const void*, void*, void*, int32_t)>;
  // One entry adapts each member to the common type-erased call, so a single loop can feed every
  // member the same bad arguments.
  struct Member {
    const char* name;
    bool two_outputs;  // index member: a null out_index is allowed
    bool elementwise;
    Call call;
  };
// RED ignores out2. IDX passes out2 as the index. EVR ignores out and passes out2 as the srcdst.
#define RED(fn, T) {#fn, false, false, [](const void* s, void* o, void*, int32_t n) { return fn(static_cast<const T*>(s), n, static_cast<T*>(o)); }}
#define IDX(fn, T) {#fn, true, false, [](const void* s, void* o, void* k, int32_t n) { return fn(static_cast<const T*>(s), n, static_cast<T*>(o), static_cast<int32_t*>(k)); }}
#define EVR(fn, T) {#fn, false, true, [](const void* s, void*, void* d, int32_t n) { return fn(static_cast<const T*>(s), static_cast<T*>(d), n); }}
  const Member members[] = {
      RED(sp_max_i16_v0, int16_t),       RED(sp_min_i16_v0, int16_t),     RED(sp_max_i32_v0, int32_t),
      RED(sp_min_i32, int32_t),          RED(sp_max_f32, float),          RED(sp_max_f64, double),
      RED(sp_min_f32, float),            RED(sp_min_f64, double),         RED(sp_max_abs_i16_v0, int16_t),
      RED(sp_max_abs_i32_v0, int32_t),   RED(sp_min_abs_i16, int16_t),    RED(sp_min_abs_i32, int32_t),
      IDX(sp_max_index_i32_v0, int32_t), IDX(sp_min_index_i32, int32_t),  IDX(sp_max_abs_index_i16, int16_t),
      IDX(sp_max_abs_index_i32, int32_t), IDX(sp_min_abs_index_i16, int16_t), IDX(sp_min_abs_index_i32, int32_t),
      EVR(sp_min_every_i16_ip_v0, int16_t), EVR(sp_min_every_i32_ip, int32_t), EVR(sp_min_every_f32_ip, float),
      EVR(sp_max_every_i16_ip, int16_t), EVR(sp_max_every_i32_ip, int32_t), EVR(sp_max_every_f32_ip, float),
  };
#undef RED
#undef IDX
#undef EVR
  // Four doubles are 32 bytes, which covers 4 elements of every tested type. Only the argument
  // checks should touch it.
  const double src[4] = {1, 2, 3, 4};
  struct Bad {
    bool null_src, null_out;
    int32_t len;
    SpStatus want;
  };
  // {null src, length 0} expects SP_ERR_NULL, and so does {both null, length -1}. Both show that
  // the pointers are checked before the length.
  const Bad bads[] = {{true, false, 4, SP_ERR_NULL}, {true, false, 0, SP_ERR_NULL}, {false, true, 4, SP_ERR_NULL},
                      {true, true, -1, SP_ERR_NULL}, {false, false, 0, SP_ERR_SIZE}, {false, false, INT32_MIN, SP_ERR_SIZE}};
  for (const Member& m : members) {
    for (const Bad& b : bads) {
      // Both outputs are guarded canary buffers, and unchanged() detects any write to them.
      td::Guarded<double> out(4), out2(4);
      void* o = out.data();
      void* o2 = out2.data();
      // For element-wise members, the pointer they write is o2, so that is the one nulled. For
      // value and index members, it is the value output o.
      if (b.null_out) (m.elementwise ? o2 : o) = nullptr;
      EXPECT_EQ(m.call(b.null_src ? nullptr : src, o, o2, b.len), b.want) << m.name;
      EXPECT_TRUE(out.unchanged() && out2.unchanged()) << m.name;
    }
    if (m.two_outputs) {
      // out_index is tested after the length: null src with null index is -8,
      // bad length with null index is -6.
      td::Guarded<double> out(4);
      // Null src with a null index still reports SP_ERR_NULL for src. A valid src with length 0
      // and a null index reports SP_ERR_SIZE, so the index is checked last.
      EXPECT_EQ(m.call(nullptr, out.data(), nullptr, 4), SP_ERR_NULL) << m.name;
      EXPECT_EQ(m.call(src, out.data(), nullptr, 0), SP_ERR_SIZE) << m.name;
      EXPECT_TRUE(out.unchanged()) << m.name;
    }
  }
}
