// Norms, variants 1 and 2 against the baseline. Every 16-bit norm is exact
// and equals the baseline bit for bit at every length, placement, scale
// factor and processor state. Float and double norms: the infinity norms
// equal the baseline on data without NaN; the L1 and L2 norms equal a model
// of the kernels' partial lanes, and differ from the baseline only as those
// lanes allow (see the float section).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "sp/core/sp_dispatch.h"
#include "sp/v1/norm.h"
#include "sp/vector/norm.h"
#include "tests/common/test_data.h"
#include "tests/common/variant_bench.h"
#include "tests/sp/v1/reduce_cases.h"

namespace {

const std::vector<int32_t> kSfs = {0,   1,   2,   15,  16,  31,  32,  33,  62,  63,        64,       65,
                                   100, -1,  -2,  -15, -16, -30, -31, -32, -62, -63,       -64,      -1000,
                                   INT32_MIN, INT32_MAX};

// call(v, a, b, len, out, sf) for one or two sources (b unused for one).
template <class T, class O>
using Call = std::function<SpStatus(int, const T*, const T*, int32_t, O*, int32_t)>;

#define ONE(pick, name, T, O)                                                                         \
  Call<T, O>([](int v, const T* a, const T*, int32_t n, O* o, int32_t) { return pick(name, v)(a, n, o); })
#define ONE_SFS(pick, name, T, O)                                                                     \
  Call<T, O>([](int v, const T* a, const T*, int32_t n, O* o, int32_t sf) { return pick(name, v)(a, n, o, sf); })
#define TWO(pick, name, T, O)                                                                         \
  Call<T, O>([](int v, const T* a, const T* b, int32_t n, O* o, int32_t) { return pick(name, v)(a, b, n, o); })
#define TWO_SFS(pick, name, T, O)                                                                     \
  Call<T, O>([](int v, const T* a, const T* b, int32_t n, O* o, int32_t sf) { return pick(name, v)(a, b, n, o, sf); })

struct Member16 {
  const char* name;
  int sources;
  std::function<std::string(const vb::Sweep&, int64_t)> sweep;
};

// Data: full-range 16-bit values with extremes, or (bound > 0) every element
// equal to -bound (the largest magnitudes and differences).
template <class O>
std::function<std::string(const vb::Sweep&, int64_t)> sweeper(Call<int16_t, O> call) {
  return [call](const vb::Sweep& s, int64_t fill) {
    return vb::run_cases(s, [&](const vb::Case& c) {
      td::Rng r(c.seed);
      auto a = td::random_vector<int16_t>(r, static_cast<size_t>(c.len), 0.3);
      auto b = td::random_vector<int16_t>(r, static_cast<size_t>(c.len), 0.3);
      if (fill != 0) {
        for (auto& x : a) x = static_cast<int16_t>(-fill);
        for (auto& x : b) x = static_cast<int16_t>(fill - 1);
      }
      const int32_t sf = kSfs[c.seed % kSfs.size()];
      return rc::two_sources<int16_t, int16_t, O>(
          c, a, b, [&](int v, const int16_t* x, const int16_t* y, int32_t n, O* o) { return call(v, x, y, n, o, sf); });
    });
  };
}

const std::vector<Member16>& members16() {
  static const std::vector<Member16> m = {
      {"norm_l2sqr_i16_i64_sfs (row 18)", 1, sweeper(ONE_SFS(VB_PICK, sp_norm_l2sqr_i16_i64_sfs, int16_t, int64_t))},
      {"norm_inf_i16_f32", 1, sweeper(ONE(RC_PICK, sp_norm_inf_i16_f32, int16_t, float))},
      {"norm_inf_i16_i32_sfs", 1, sweeper(ONE_SFS(RC_PICK, sp_norm_inf_i16_i32_sfs, int16_t, int32_t))},
      {"norm_l1_i16_f32", 1, sweeper(ONE(RC_PICK, sp_norm_l1_i16_f32, int16_t, float))},
      {"norm_l1_i16_i32_sfs", 1, sweeper(ONE_SFS(RC_PICK, sp_norm_l1_i16_i32_sfs, int16_t, int32_t))},
      {"norm_l1_i16_i64_sfs", 1, sweeper(ONE_SFS(RC_PICK, sp_norm_l1_i16_i64_sfs, int16_t, int64_t))},
      {"norm_l2_i16_f32", 1, sweeper(ONE(RC_PICK, sp_norm_l2_i16_f32, int16_t, float))},
      {"norm_l2_i16_i32_sfs", 1, sweeper(ONE_SFS(RC_PICK, sp_norm_l2_i16_i32_sfs, int16_t, int32_t))},
      {"normdiff_inf_i16_f32", 2, sweeper(TWO(RC_PICK, sp_normdiff_inf_i16_f32, int16_t, float))},
      {"normdiff_inf_i16_i32_sfs", 2, sweeper(TWO_SFS(RC_PICK, sp_normdiff_inf_i16_i32_sfs, int16_t, int32_t))},
      {"normdiff_l1_i16_f32", 2, sweeper(TWO(RC_PICK, sp_normdiff_l1_i16_f32, int16_t, float))},
      {"normdiff_l1_i16_i32_sfs", 2, sweeper(TWO_SFS(RC_PICK, sp_normdiff_l1_i16_i32_sfs, int16_t, int32_t))},
      {"normdiff_l1_i16_i64_sfs", 2, sweeper(TWO_SFS(RC_PICK, sp_normdiff_l1_i16_i64_sfs, int16_t, int64_t))},
      {"normdiff_l2_i16_f32", 2, sweeper(TWO(RC_PICK, sp_normdiff_l2_i16_f32, int16_t, float))},
      {"normdiff_l2_i16_i32_sfs", 2, sweeper(TWO_SFS(RC_PICK, sp_normdiff_l2_i16_i32_sfs, int16_t, int32_t))},
      {"normdiff_l2sqr_i16_i64_sfs", 2, sweeper(TWO_SFS(RC_PICK, sp_normdiff_l2sqr_i16_i64_sfs, int16_t, int64_t))},
  };
  return m;
}

class VariantNorm16 : public ::testing::TestWithParam<size_t> {};

TEST_P(VariantNorm16, MatchesBaseline) {
  const Member16& m = members16()[GetParam()];
  vb::Sweep s;
  s.lens = vb::lengths({8, 16, 24}, 24, {100, 256});
  s.offs = rc::result_and(m.sources == 1 ? std::initializer_list<size_t>{2} : std::initializer_list<size_t>{2, 2});
  EXPECT_EQ(m.sweep(s, 0), "");
  // Blocks of 65536 magnitudes, -32768 and differences of 65535 included.
  vb::Sweep l;
  l.lens = {65535, 65536, 65537, 131073};
  l.offs = s.offs;
  l.all_placements_upto = 0;
  l.modes = vb::fp_default_only();
  EXPECT_EQ(m.sweep(l, 0), "");
  EXPECT_EQ(m.sweep(l, 32768), "");
}

INSTANTIATE_TEST_SUITE_P(Members, VariantNorm16, ::testing::Range<size_t>(0, 16), [](const auto& info) {
  std::string n = members16()[info.param].name;
  n = n.substr(0, n.find(' '));
  return n;
});

TEST(VariantNorm, SixteenBitEdges) {
  for (int v : vb::variants()) {
    const int16_t m[] = {-32768, 5, -32768};
    const int16_t hi[] = {32767};
    int64_t s = 0;
    ASSERT_EQ(VB_PICK(sp_norm_l2sqr_i16_i64_sfs, v)(m, 3, &s, 0), SP_OK);
    EXPECT_EQ(s, 2 * (int64_t{1} << 30) + 25);
    float f = 0;
    ASSERT_EQ(RC_PICK(sp_norm_inf_i16_f32, v)(m, 3, &f), SP_OK);
    EXPECT_EQ(f, 32768.0f);
    ASSERT_EQ(RC_PICK(sp_normdiff_inf_i16_f32, v)(hi, m, 1, &f), SP_OK);
    EXPECT_EQ(f, 65535.0f);
    // Saturation to the largest int64 for a negative sf.
    ASSERT_EQ(VB_PICK(sp_norm_l2sqr_i16_i64_sfs, v)(m, 3, &s, -40), SP_OK);
    EXPECT_EQ(s, INT64_MAX);
  }
}

TEST(VariantNorm, ArgumentErrorsMatchBaseline) {
  for (int v : vb::variants()) {
    auto one = [&](auto f) {
      return rc::same_errors(v, 2, [&](int w, int slot, int32_t n) {
        int16_t a[8]{};
        int64_t o{};
        return f(w, slot == 1 ? nullptr : a, n, slot == 2 ? nullptr : &o);
      });
    };
    EXPECT_EQ(one([](int w, const int16_t* a, int32_t n, int64_t* o) {
                return VB_PICK(sp_norm_l2sqr_i16_i64_sfs, w)(a, n, o, 0);
              }),
              "");
    EXPECT_EQ(rc::same_errors(v, 3,
                              [&](int w, int slot, int32_t n) {
                                int16_t a[8]{}, b[8]{};
                                int32_t o{};
                                return RC_PICK(sp_normdiff_l1_i16_i32_sfs, w)(slot == 1 ? nullptr : a,
                                                                              slot == 2 ? nullptr : b, n,
                                                                              slot == 3 ? nullptr : &o, 0);
                              }),
              "");
    EXPECT_EQ(rc::same_errors(v, 3,
                              [&](int w, int slot, int32_t n) {
                                float a[8]{}, b[8]{}, o{};
                                return RC_PICK(sp_normdiff_l2_f32, w)(slot == 1 ? nullptr : a, slot == 2 ? nullptr : b,
                                                                      n, slot == 3 ? nullptr : &o);
                              }),
              "");
  }
}

// ---- Float and double norms ----
//
// A model of the kernels' lanes: two accumulators A and B, a head (pair,
// then single) to the first source's 16-byte boundary, rounds of 8 (4 for
// doubles) split between A and B, a tail of 4, a pair and a single into A
// (the lanes a step does not fill combine with 0), then C = A op B and
// (C1 op C3) op (C0 op C2), or C0 op C1 for doubles. op is MAXPS (running
// value first) for the infinity norms and addition for L1 and L2.

namespace fm {

enum Kind { kInf, kL1, kL2 };

template <class F>
F op(Kind k, F acc, F v) {
  return k == kInf ? (acc > v ? acc : v) : acc + v;
}
template <class F>
F elem(Kind k, F x) {
  return k == kL2 ? x * x : std::fabs(x);
}

template <class F>
F norm(Kind k, const F* a, const F* b, int64_t n) {
  auto x = [&](int64_t i) { return b == nullptr ? a[i] : static_cast<F>(a[i] - b[i]); };
  constexpr int L = 16 / sizeof(F);
  F A[L] = {}, B[L] = {};
  // Adds elements i.. into the first `count` lanes of A, 0 into the rest.
  auto into_a = [&](int64_t i, int count) {
    for (int l = 0; l < L; ++l) A[l] = op(k, A[l], l < count ? elem(k, x(i + l)) : F(0));
  };
  const uintptr_t at = reinterpret_cast<uintptr_t>(a);
  int64_t i = 0;
  if (L == 4 && at % 4 == 0 && at % 16 != 0) {
    const int64_t h = static_cast<int64_t>((16 - at % 16) / 4);
    if (n > h) {
      if (h >= 2) {
        into_a(0, 2);
        i = 2;
      }
      if (h & 1) into_a(i++, 1);
    }
  }
  if (L == 2 && at % 16 == 8) into_a(i++, 1);
  for (; n - i >= 2 * L; i += 2 * L) {
    for (int l = 0; l < L; ++l) {
      A[l] = op(k, A[l], elem(k, x(i + l)));
      B[l] = op(k, B[l], elem(k, x(i + L + l)));
    }
  }
  if (L == 4 && n - i >= 4) {
    into_a(i, 4);
    i += 4;
  }
  if (n - i >= 2) {
    into_a(i, 2);
    i += 2;
  }
  if (i < n) into_a(i, 1);
  F c[L];
  for (int l = 0; l < L; ++l) c[l] = op(k, A[l], B[l]);
  if (L == 2) return op(k, c[0], c[1]);
  return op(k, op(k, c[1], c[3]), op(k, c[0], c[2]));
}

}  // namespace fm

template <class F>
using FloatNorm = std::function<SpStatus(int, const F*, const F*, int32_t, F*)>;

template <class F>
void check_float_norm(const char* name, fm::Kind kind, bool two, const FloatNorm<F>& call) {
  vb::Sweep s;
  s.lens = vb::lengths({4, 8, 12}, 24, {100, 257});
  s.offs = rc::result_and(two ? std::initializer_list<size_t>{sizeof(F), sizeof(F)}
                              : std::initializer_list<size_t>{sizeof(F)});
  const std::string vs_model = vb::run_cases(s, [&](const vb::Case& c) {
    td::Rng r(c.seed);
    const bool specials = c.seed % 5 == 0;
    const auto a = td::random_vector<F>(r, static_cast<size_t>(c.len), 0.05, specials, 30);
    const auto b = td::random_vector<F>(r, static_cast<size_t>(c.len), 0.05, specials, 30);
    td::Guarded<F> ga(a.size(), 0, c.off[1]), gb(b.size(), 0, c.off[2]);
    ga.load(a);
    gb.load(b);
    F got = 0;
    if (call(c.variant, ga.data(), gb.data(), c.len, &got) != SP_OK) return std::string("status");
    F want = fm::norm<F>(kind, ga.data(), two ? gb.data() : nullptr, c.len);
    if (kind == fm::kL2) want = static_cast<F>(std::sqrt(static_cast<double>(want)));
    if (td::same_value(want, got)) return std::string();
    return "model " + td::to_text(want) + ", variant " + td::to_text(got);
  });
  EXPECT_EQ(vs_model, "") << name;
  // Small integers (exact in every order) and, for the infinity norms, any
  // data without NaN: the baseline's result.
  vb::Sweep e = s;
  e.modes = vb::fp_default_only();
  const std::string vs_base = vb::run_cases(e, [&](const vb::Case& c) {
    td::Rng r(c.seed);
    std::vector<F> a(static_cast<size_t>(c.len)), b(a.size());
    if (kind == fm::kInf) {
      a = td::random_vector<F>(r, a.size(), 0, false, 30);
      b = td::random_vector<F>(r, b.size(), 0, false, 30);
    } else {
      for (auto& v : a) v = static_cast<F>(r.range(-64, 64));
      for (auto& v : b) v = static_cast<F>(r.range(-64, 64));
    }
    return rc::two_sources<F, F, F>(c, a, b, [&](int v, const F* x, const F* y, int32_t n, F* o) { return call(v, x, y, n, o); });
  });
  EXPECT_EQ(vs_base, "") << name;
}

#define NORM1(name, F) \
  FloatNorm<F>([](int v, const F* a, const F*, int32_t n, F* o) { return RC_PICK(name, v)(a, n, o); })
#define NORM2(name, F) \
  FloatNorm<F>([](int v, const F* a, const F* b, int32_t n, F* o) { return RC_PICK(name, v)(a, b, n, o); })

TEST(VariantNorm, FloatNormsFollowTheirLanes) {
  check_float_norm<float>("norm_inf_f32", fm::kInf, false, NORM1(sp_norm_inf_f32, float));
  check_float_norm<float>("norm_l1_f32", fm::kL1, false, NORM1(sp_norm_l1_f32, float));
  check_float_norm<float>("norm_l2_f32", fm::kL2, false, NORM1(sp_norm_l2_f32, float));
  check_float_norm<float>("normdiff_inf_f32", fm::kInf, true, NORM2(sp_normdiff_inf_f32, float));
  check_float_norm<float>("normdiff_l1_f32", fm::kL1, true, NORM2(sp_normdiff_l1_f32, float));
  check_float_norm<float>("normdiff_l2_f32", fm::kL2, true, NORM2(sp_normdiff_l2_f32, float));
  check_float_norm<double>("norm_inf_f64", fm::kInf, false, NORM1(sp_norm_inf_f64, double));
  check_float_norm<double>("norm_l1_f64", fm::kL1, false, NORM1(sp_norm_l1_f64, double));
  check_float_norm<double>("norm_l2_f64", fm::kL2, false, NORM1(sp_norm_l2_f64, double));
  check_float_norm<double>("normdiff_inf_f64", fm::kInf, true, NORM2(sp_normdiff_inf_f64, double));
  check_float_norm<double>("normdiff_l1_f64", fm::kL1, true, NORM2(sp_normdiff_l1_f64, double));
  check_float_norm<double>("normdiff_l2_f64", fm::kL2, true, NORM2(sp_normdiff_l2_f64, double));
}

}  // namespace
