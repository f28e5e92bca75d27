// Minimum and maximum, variants 1 and 2 against the baseline: every integer
// result, index and element-wise result bit for bit at every length,
// placement and processor state (ties made frequent so the first occurrence
// is tested); the float and double reductions on data without NaN,
// without zeros of both signs and without denormals, where they must equal
// the baseline.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sp/core/sp_dispatch.h"
#include "sp/v1/minmax.h"
#include "sp/vector/minmax.h"
#include "tests/common/test_data.h"
#include "tests/common/variant_bench.h"
#include "tests/sp/v1/reduce_cases.h"

namespace {

// Random data; one case in three draws from a handful of values (the type's
// most negative among them) so extremes repeat and tie.
template <class T>
std::vector<T> mm_data(td::Rng& r, int32_t n, uint64_t seed) {
  // On one seed in three the floats are drawn from a few values, each an integer plus 0.5 (for
  // example -2.5, 0.5, 3.5), so extremes repeat and tie. No value is zero, which keeps zeros of
  // both signs out of the data.
  if constexpr (std::is_floating_point_v<T>) {
    if (seed % 3 == 0) {
      std::vector<T> v(static_cast<size_t>(n));
      for (auto& x : v) x = static_cast<T>(r.range(-3, 3)) + T(0.5);
      return v;
    }
    // Other seeds take general random floats with the specials flag off.
    return td::random_vector<T>(r, static_cast<size_t>(n), 0.1, false, 30);
  } else {
    if (seed % 3 == 0) {
      // The type's minimum has no representable absolute value, and minimum + 1 has the maximum as
      // its absolute value, so the absolute forms meet both edges of the range.
      const T few[] = {std::numeric_limits<T>::min(), static_cast<T>(std::numeric_limits<T>::min() + 1),
                       std::numeric_limits<T>::max(), -3, -1, 0, 1, 3};
      std::vector<T> v(static_cast<size_t>(n));
      // The bounds 0..7 reach every one of the eight entries of `few`.
      for (auto& x : v) x = few[r.range(0, 7)];
      return v;
    }
    return td::random_vector<T>(r, static_cast<size_t>(n), 0.3);
  }
}

// Sweeps the short and listed lengths with the placements `rc::result_and` builds for one element
// size.
vb::Sweep short_sweep(size_t elem) {
  vb::Sweep s;
  s.lens = vb::lengths({4, 8, 16, 32, 64}, 24, {100, 257});
  s.offs = rc::result_and({elem});
  return s;
}
// Keeps the short sweep's placements but runs only two long lengths, with `all_placements_upto` at
// 0 and only the default floating-point mode.
vb::Sweep long_sweep(size_t elem) {
  vb::Sweep s = short_sweep(elem);
  s.lens = {1000, 65537};
  s.all_placements_upto = 0;
  s.modes = vb::fp_default_only();
  return s;
}

// Called as (variant, source, length, output); variant 0 is the baseline.
template <class T>
using Reduce = std::function<SpStatus(int, const T*, int32_t, T*)>;

template <class T>
void check_reduction(const char* name, const Reduce<T>& call) {
  // The data depend only on the case's seed, so the baseline and the variant reduce the same
  // values.
  auto body = [&](const vb::Case& c) {
    td::Rng r(c.seed);
    return rc::one_source<T, T>(c, mm_data<T>(r, c.len, c.seed), call);
  };
  // `run_cases` returns an empty string when every case agrees, otherwise a description of the
  // first disagreement.
  EXPECT_EQ(vb::run_cases(short_sweep(sizeof(T)), body), "") << name;
  EXPECT_EQ(vb::run_cases(long_sweep(sizeof(T)), body), "") << name;
  // The closure passes a null source in slot 1 and a null output in slot 2, so `same_errors` can
  // compare the statuses variant v returns for bad arguments and lengths.
  for (int v : vb::variants()) {
    EXPECT_EQ(rc::same_errors(v, 2,
                              [&](int w, int slot, int32_t n) {
                                T a[8]{};
                                T o{};
                                return call(w, slot == 1 ? nullptr : a, n, slot == 2 ? nullptr : &o);
                              }),
              "")
        << name;
  }
}

// Both macros wrap a named function; `VB_PICK` or `RC_PICK` selects the baseline or variant v.
#define ROW_R(name, T) Reduce<T>([](int v, const T* a, int32_t n, T* o) { return VB_PICK(name, v)(a, n, o); })
#define MEM_R(name, T) Reduce<T>([](int v, const T* a, int32_t n, T* o) { return RC_PICK(name, v)(a, n, o); })

TEST(VariantMinMax, ReductionsMatchBaseline) {
  check_reduction<int16_t>("max_i16 (row 6)", ROW_R(sp_max_i16, int16_t));
  check_reduction<int16_t>("min_i16 (row 3)", ROW_R(sp_min_i16, int16_t));
  check_reduction<int32_t>("max_i32 (row 47)", ROW_R(sp_max_i32, int32_t));
  check_reduction<int16_t>("max_abs_i16 (row 11)", ROW_R(sp_max_abs_i16, int16_t));
  check_reduction<int32_t>("max_abs_i32 (row 36)", ROW_R(sp_max_abs_i32, int32_t));
  check_reduction<int32_t>("min_i32", MEM_R(sp_min_i32, int32_t));
  check_reduction<int16_t>("min_abs_i16", MEM_R(sp_min_abs_i16, int16_t));
  check_reduction<int32_t>("min_abs_i32", MEM_R(sp_min_abs_i32, int32_t));
  // No NaN and no zeros of both signs in these data.
  check_reduction<float>("max_f32", MEM_R(sp_max_f32, float));
  check_reduction<float>("min_f32", MEM_R(sp_min_f32, float));
  check_reduction<double>("max_f64", MEM_R(sp_max_f64, double));
  check_reduction<double>("min_f64", MEM_R(sp_min_f64, double));
}

// Adds the index output, which may be null.
template <class T>
using Indexed = std::function<SpStatus(int, const T*, int32_t, T*, int32_t*)>;

// Value and index both the baseline's; a null index gives the plain result.
template <class T>
void check_indexed(const char* name, const Indexed<T>& call) {
  auto body = [&](const vb::Case& c) {
    td::Rng r(c.seed);
    const auto a = mm_data<T>(r, c.len, c.seed);
    // The source sits in a guarded buffer at the case's placement.
    td::Guarded<T> ga(a.size(), 0xA5, c.off[1]);
    ga.load(a);
    td::Guarded<T> w(1, 0x5A, 0), g(1, 0x5A, 0);
    td::Guarded<int32_t> wi(1, 0x5A, 0), gi(1, 0x5A, 0);
    // The baseline writes into w and wi, the variant into g and gi; every output buffer starts
    // with the same 0x5A fill, so any unwritten output also compares equal.
    const SpStatus s0 = call(0, ga.data(), c.len, w.data(), wi.data());
    const SpStatus s1 = call(c.variant, ga.data(), c.len, g.data(), gi.data());
    std::string bad = rc::same_result(s0, s1, w, g);
    // The index is compared only once the values match.
    if (bad.empty()) bad = rc::same_result(s0, s1, wi, gi);
    if (!bad.empty()) return bad;
    td::Guarded<T> plain(1, 0x5A, 0);
    // Run again with a null index, the variant must still give the baseline's value.
    const SpStatus s2 = call(c.variant, ga.data(), c.len, plain.data(), nullptr);
    return rc::same_result(s0, s2, w, plain);
  };
  EXPECT_EQ(vb::run_cases(short_sweep(sizeof(T)), body), "") << name;
  EXPECT_EQ(vb::run_cases(long_sweep(sizeof(T)), body), "") << name;
  // Same error check as for the plain reductions, with the index pointer always valid.
  for (int v : vb::variants()) {
    EXPECT_EQ(rc::same_errors(v, 2,
                              [&](int w, int slot, int32_t n) {
                                T a[8]{};
                                T o{};
                                int32_t k = 0;
                                return call(w, slot == 1 ? nullptr : a, n, slot == 2 ? nullptr : &o, &k);
                              }),
              "")
        << name;
  }
}

#define ROW_I(name, T) \
  Indexed<T>([](int v, const T* a, int32_t n, T* o, int32_t* k) { return VB_PICK(name, v)(a, n, o, k); })
#define MEM_I(name, T) \
  Indexed<T>([](int v, const T* a, int32_t n, T* o, int32_t* k) { return RC_PICK(name, v)(a, n, o, k); })

TEST(VariantMinMax, IndexFormsMatchBaseline) {
  check_indexed<int32_t>("max_index_i32 (row 42)", ROW_I(sp_max_index_i32, int32_t));
  check_indexed<int32_t>("min_index_i32", MEM_I(sp_min_index_i32, int32_t));
  check_indexed<int16_t>("max_abs_index_i16", MEM_I(sp_max_abs_index_i16, int16_t));
  check_indexed<int16_t>("min_abs_index_i16", MEM_I(sp_min_abs_index_i16, int16_t));
  check_indexed<int32_t>("max_abs_index_i32", MEM_I(sp_max_abs_index_i32, int32_t));
  check_indexed<int32_t>("min_abs_index_i32", MEM_I(sp_min_abs_index_i32, int32_t));
}

// A tie between -v and v reports the first of them, as the baseline does.
TEST(VariantMinMax, AbsoluteIndexTiesReportTheFirstElement) {
  struct Case {
    std::vector<int16_t> x;
    int16_t value;
    int32_t index;
  };
  // The pair {32767, -32768} reports index 1 with value 32767. The comparison uses the true
  // magnitude 32768, and the stored value saturates to 32767.
  const Case max_cases[] = {{{5, -5}, 5, 0}, {{1, 5}, 5, 1}, {{3, -8, 20}, 20, 2}, {{-7, 7}, 7, 0}, {{7, -7}, 7, 0},
                            {{32767, -32768}, 32767, 1}};
  // By the same rule, -32768 reports 32767 for the minimum absolute value, yet 32767 itself is
  // smaller. So in {-32768 four times, 32767} the minimum is at index 4.
  const Case min_cases[] = {{{-32768, -32768}, 32767, 0}, {{-32768, -32768, -32768, -32768, 32767}, 32767, 4},
                            {{9, 7, -7, 7}, 7, 1}};
  for (int v : vb::variants()) {
    for (const Case& c : max_cases) {
      int16_t o = 0;
      int32_t k = -1;
      ASSERT_EQ(RC_PICK(sp_max_abs_index_i16, v)(c.x.data(), static_cast<int32_t>(c.x.size()), &o, &k), SP_OK);
      EXPECT_EQ(o, c.value);
      EXPECT_EQ(k, c.index) << "v" << v << " first " << c.x[0];
    }
    for (const Case& c : min_cases) {
      int16_t o = 0;
      int32_t k = -1;
      ASSERT_EQ(RC_PICK(sp_min_abs_index_i16, v)(c.x.data(), static_cast<int32_t>(c.x.size()), &o, &k), SP_OK);
      EXPECT_EQ(o, c.value);
      EXPECT_EQ(k, c.index) << "v" << v;
    }
  }
}

// Called as (variant, source, in-out destination, length).
template <class T>
using Every = std::function<SpStatus(int, const T*, T*, int32_t)>;

template <class T>
void check_every(const char* name, const Every<T>& call, bool specials) {
  auto body = [&](const vb::Case& c) {
    td::Rng r(c.seed);
    std::vector<T> a, b;
    // Floats include specials (NaN, signed zeros) when `specials` is set; integers use the
    // tie-heavy data.
    if constexpr (std::is_floating_point_v<T>) {
      a = td::random_vector<T>(r, static_cast<size_t>(c.len), 0.2, specials, 4);
      b = td::random_vector<T>(r, static_cast<size_t>(c.len), 0.2, specials, 4);
    } else {
      a = mm_data<T>(r, c.len, c.seed);
      b = mm_data<T>(r, c.len, c.seed);
    }
    // `want` and `got` both start as b, so the baseline and the variant read the same second
    // operand in place.
    td::Guarded<T> src(a.size(), 0xA5, c.off[1]);
    td::Guarded<T> want(b.size(), 0x5A, c.off[0]), got(b.size(), 0x5A, c.off[0]);
    src.load(a);
    want.load(b);
    got.load(b);
    const SpStatus s0 = call(0, src.data(), want.data(), c.len);
    const SpStatus s1 = call(c.variant, src.data(), got.data(), c.len);
    // A status mismatch is reported before any comparison of output.
    if (s0 != s1) return std::string("status");
    // The source is read-only, so its guarded bytes must come back unchanged.
    if (!src.unchanged()) return std::string("the source changed");
    return vb::same_dest(want, got);
  };
  vb::Sweep s = short_sweep(sizeof(T));
  // Both the source and the destination are placed by element size.
  s.offs = vb::placements({sizeof(T), sizeof(T)});
  EXPECT_EQ(vb::run_cases(s, body), "") << name;
  vb::Sweep l = long_sweep(sizeof(T));
  l.offs = s.offs;
  EXPECT_EQ(vb::run_cases(l, body), "") << name;
  for (int v : vb::variants()) {
    EXPECT_EQ(rc::same_errors(v, 2,
                              [&](int w, int slot, int32_t n) {
                                T a[8]{}, d[8]{};
                                return call(w, slot == 1 ? nullptr : a, slot == 2 ? nullptr : d, n);
                              }),
              "")
        << name;
  }
}

#define ROW_E(name, T) Every<T>([](int v, const T* a, T* d, int32_t n) { return VB_PICK(name, v)(a, d, n); })
#define MEM_E(name, T) Every<T>([](int v, const T* a, T* d, int32_t n) { return RC_PICK(name, v)(a, d, n); })

// Element-wise forms, NaN and signed zeros included for floats.
TEST(VariantMinMax, ElementWiseFormsMatchBaseline) {
  check_every<int16_t>("min_every_i16_ip (row 5)", ROW_E(sp_min_every_i16_ip, int16_t), false);
  check_every<int16_t>("max_every_i16_ip", MEM_E(sp_max_every_i16_ip, int16_t), false);
  check_every<int32_t>("min_every_i32_ip", MEM_E(sp_min_every_i32_ip, int32_t), false);
  check_every<int32_t>("max_every_i32_ip", MEM_E(sp_max_every_i32_ip, int32_t), false);
  check_every<float>("min_every_f32_ip", MEM_E(sp_min_every_f32_ip, float), true);
  check_every<float>("max_every_f32_ip", MEM_E(sp_max_every_f32_ip, float), true);
}

// Under DAZ the comparisons read a denormal as a zero of its sign, but the
// element-wise forms store the winner's own bits, the baseline and every
// variant alike, whatever compiler built them (MINPS and MAXPS would store
// the zero). Each case is repeated so that the vectors and the scalar tail
// both meet it.
TEST(VariantMinMax, ElementWiseFloatsKeepDenormalBitsUnderDaz) {
  // The smallest positive denormal, read as +0 under DAZ.
  const float d = std::numeric_limits<float>::denorm_min();
  struct Case {
    float src, dst, want_min, want_max;
  };
  // On a comparison tie the destination's bits stay. For example, min and max of d and 0 are both
  // 0, and of 0 and d both d. Where only one side is a denormal, it wins by sign alone: min of 1
  // and -d is -d.
  const Case cases[] = {{d, 1, d, 1},   {-1, d, -1, d}, {1, -d, -d, 1}, {-d, 1, -d, 1},
                        {d, -1, -1, d}, {d, 0, 0, 0},   {0, d, d, d}};
  constexpr int32_t kCases = static_cast<int32_t>(sizeof cases / sizeof cases[0]);
  // The baseline (0) is checked alongside each variant.
  std::vector<int> who = {0};
  for (int v : vb::variants()) who.push_back(v);
  for (const vb::FpMode& mode : vb::fp_modes()) {
    // Only the modes that set DAZ are exercised.
    if ((mode.csr & vb::kMxcsrDaz) == 0) continue;
    for (int v : who) {
      // One, two and five repetitions give lengths 7, 14 and 35.
      for (int32_t reps : {1, 2, 5}) {
        std::vector<float> src, dmin, dmax;
        for (int32_t k = 0; k < reps; ++k) {
          for (const Case& c : cases) {
            src.push_back(c.src);
            dmin.push_back(c.dst);
          }
        }
        // The maximum form starts from the same destination values as the minimum form.
        dmax = dmin;
        const int32_t n = static_cast<int32_t>(src.size());
        SpStatus s1 = SP_OK, s2 = SP_OK;
        // Both calls run with the mode's control register in effect; the lambda returns an empty
        // string, so any non-empty result comes from `under_mode`.
        EXPECT_EQ(vb::under_mode(mode,
                                 [&] {
                                   s1 = RC_PICK(sp_min_every_f32_ip, v)(src.data(), dmin.data(), n);
                                   s2 = RC_PICK(sp_max_every_f32_ip, v)(src.data(), dmax.data(), n);
                                   return std::string();
                                 }),
                  "");
        // Element checks are meaningless if either call failed, so the test stops here.
        ASSERT_EQ(s1, SP_OK);
        ASSERT_EQ(s2, SP_OK);
        // The first wrong element of each form.
        std::string bad_min, bad_max;
        // Element i came from case i % kCases; only the first wrong element of each form is kept.
        for (int32_t i = 0; i < n; ++i) {
          const Case& c = cases[i % kCases];
          const float got_min = dmin[static_cast<size_t>(i)], got_max = dmax[static_cast<size_t>(i)];
          const std::string at = " len " + std::to_string(n) + " [" + std::to_string(i) + "]: of " +
                                 td::to_text(c.src) + " and " + td::to_text(c.dst) + " gave ";
          // Comparing bits rather than values tells a denormal apart from the zero it compares
          // equal to.
          if (bad_min.empty() && !td::same_bits(got_min, c.want_min)) bad_min = "min" + at + td::to_text(got_min);
          if (bad_max.empty() && !td::same_bits(got_max, c.want_max)) bad_max = "max" + at + td::to_text(got_max);
        }
        EXPECT_EQ(bad_min, "") << mode.name << " v" << v;
        EXPECT_EQ(bad_max, "") << mode.name << " v" << v;
      }
    }
  }
}

}  // namespace
