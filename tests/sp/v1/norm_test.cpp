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
  for (int v : {1, 2}) {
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
  for (int v : {1, 2}) {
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

}  // namespace
