// Dot products, variants 1 and 2 against the baseline. 16-bit data give the
// baseline's exact sums bit for bit at every length, placement, scale factor
// and processor state. The double-summed integer members (32-bit and
// 16-by-32-bit data) equal the baseline wherever their partial sums stay
// exact, and everywhere equal a model of their own partial sums under
// round-to-nearest (whatever the caller's rounding). Float members: see the
// float section below.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "sp/core/sp_dispatch.h"
#include "sp/v1/dot.h"
#include "sp/vector/dot.h"
#include "tests/common/test_data.h"
#include "tests/common/variant_bench.h"
#include "tests/sp/v1/reduce_cases.h"

namespace {

const std::vector<int32_t> kSfs = {0,  1,   2,   15,  16,  17,  30,  31,        32,       93,
                                   94, 100, -1,  -14, -15, -16, -30, -31,       -32,      -100,
                                   INT32_MIN, INT32_MAX};

int32_t pick_sf(const vb::Case& c) { return kSfs[c.seed % kSfs.size()]; }

template <class A, class B, class O>
using Call = std::function<SpStatus(int, const A*, const B*, int32_t, O*, int32_t)>;

// Rows (baseline name_v0) and members without a row (baseline name).
#define CALL_SFS_P(pick, name, A, B, O) \
  Call<A, B, O>([](int v, const A* a, const B* b, int32_t n, O* o, int32_t sf) { return pick(name, v)(a, b, n, o, sf); })
#define CALL_NOSF_P(pick, name, A, B, O) \
  Call<A, B, O>([](int v, const A* a, const B* b, int32_t n, O* o, int32_t) { return pick(name, v)(a, b, n, o); })
#define ROW_SFS(name, A, B, O) CALL_SFS_P(VB_PICK, name, A, B, O)
#define ROW_NOSF(name, A, B, O) CALL_NOSF_P(VB_PICK, name, A, B, O)
#define CALL_SFS(name, A, B, O) CALL_SFS_P(RC_PICK, name, A, B, O)
#define CALL_NOSF(name, A, B, O) CALL_NOSF_P(RC_PICK, name, A, B, O)

// Random elements, every scalar within [-bound, bound] (0: the full range
// with extremes mixed in).
template <class T>
std::vector<T> data(td::Rng& r, int32_t n, int64_t bound) {
  if (bound == 0) return td::random_vector<T>(r, static_cast<size_t>(n), 0.3);
  std::vector<T> v(static_cast<size_t>(n));
  for (auto& e : v) {
    td::scalar_t<T> s[2];
    for (int k = 0; k < td::Scalar<T>::count; ++k) s[k] = static_cast<td::scalar_t<T>>(r.range(-bound, bound));
    e = td::from_parts<T>(s);
  }
  return v;
}

template <class A, class B, class O>
std::string sweep(const vb::Sweep& s, const Call<A, B, O>& call, int64_t bound_a, int64_t bound_b) {
  return vb::run_cases(s, [&](const vb::Case& c) {
    td::Rng r(c.seed);
    const auto a = data<A>(r, c.len, bound_a);
    const auto b = data<B>(r, c.len, bound_b);
    const int32_t sf = pick_sf(c);
    return rc::two_sources<A, B, O>(c, a, b, [&](int v, const A* x, const B* y, int32_t n, O* o) {
      return call(v, x, y, n, o, sf);
    });
  });
}

// Short lengths at every placement and processor state, long ones at a few
// placements under the default state, exact-size copies for the sanitizers,
// and the argument errors.
template <class A, class B, class O>
void check_member(const Call<A, B, O>& call, int64_t bound_a = 0, int64_t bound_b = 0) {
  vb::Sweep s;
  s.lens = vb::lengths({8, 12, 16, 256, 257}, 24, {100, 255});
  s.offs = rc::result_and({sizeof(td::scalar_t<A>), sizeof(td::scalar_t<B>)});
  EXPECT_EQ((sweep<A, B, O>(s, call, bound_a, bound_b)), "");

  vb::Sweep l;
  l.lens = {1000, 4099, 65536, 65537};
  l.offs = s.offs;
  l.all_placements_upto = 0;
  l.modes = vb::fp_default_only();
  EXPECT_EQ((sweep<A, B, O>(l, call, bound_a, bound_b)), "");

  td::Rng r(7);
  for (int v : vb::variants()) {
    for (int32_t n = 1; n <= 70; ++n) {
      const auto a = data<A>(r, n, bound_a);
      const auto b = data<B>(r, n, bound_b);
      const std::string bad = rc::two_sources_exact<A, B, O>(
          v, a, b, [&](int w, const A* x, const B* y, int32_t m, O* o) { return call(w, x, y, m, o, 3); });
      EXPECT_EQ(bad, "") << "v" << v << " len " << n;
    }
    EXPECT_EQ(rc::same_errors(v, 3,
                              [&](int w, int slot, int32_t n) {
                                A a[8]{};
                                B b[8]{};
                                O o{};
                                return call(w, slot == 1 ? nullptr : a, slot == 2 ? nullptr : b, n,
                                            slot == 3 ? nullptr : &o, 0);
                              }),
              "")
        << "v" << v;
  }
}

// ---- 16-bit data: exact ----

TEST(VariantDot, SixteenBitRealMembersMatchBaseline) {
  check_member(ROW_SFS(sp_dot_i16_i32_sfs, int16_t, int16_t, int32_t));
  check_member(ROW_SFS(sp_dot_i16_sfs, int16_t, int16_t, int16_t));
  check_member(ROW_NOSF(sp_dot_i16_i64, int16_t, int16_t, int64_t));
  check_member(CALL_NOSF(sp_dot_i16_f32, int16_t, int16_t, float));
}

TEST(VariantDot, SixteenBitComplexMembersMatchBaseline) {
  check_member(CALL_SFS(sp_dot_ci16_ci32_sfs, sp_ci16, sp_ci16, sp_ci32));
  check_member(CALL_SFS(sp_dot_ci16_sfs, sp_ci16, sp_ci16, sp_ci16));
  check_member(CALL_NOSF(sp_dot_ci16_ci64, sp_ci16, sp_ci16, sp_ci64));
  check_member(CALL_NOSF(sp_dot_ci16_cf32, sp_ci16, sp_ci16, sp_cf32));
  check_member(CALL_SFS(sp_dot_i16_ci16_ci32_sfs, int16_t, sp_ci16, sp_ci32));
  check_member(CALL_SFS(sp_dot_i16_ci16_ci16_sfs, int16_t, sp_ci16, sp_ci16));
  check_member(CALL_NOSF(sp_dot_i16_ci16_ci64, int16_t, sp_ci16, sp_ci64));
  check_member(CALL_NOSF(sp_dot_i16_ci16_cf32, int16_t, sp_ci16, sp_cf32));
}

// Every pair sum (-32768)^2 + (-32768)^2 = 2^31 wraps in a 32-bit lane.
TEST(VariantDot, MostNegativeDataGiveExactSums) {
  for (int v : vb::variants()) {
    for (int32_t n : {1, 2, 3, 16, 17, 256, 257, 1000}) {
      const std::vector<int16_t> a(static_cast<size_t>(n), INT16_MIN);
      int64_t s = 0;
      ASSERT_EQ(VB_PICK(sp_dot_i16_i64, v)(a.data(), a.data(), n, &s), SP_OK);
      EXPECT_EQ(s, int64_t{1073741824} * n) << "v" << v << " len " << n;
      int32_t r = 0;
      ASSERT_EQ(VB_PICK(sp_dot_i16_i32_sfs, v)(a.data(), a.data(), n, &r, 0), SP_OK);
      EXPECT_EQ(r, n == 1 ? 1073741824 : INT32_MAX);
      const std::vector<sp_ci16> c(static_cast<size_t>(n), sp_ci16{INT16_MIN, INT16_MIN});
      sp_ci64 z{};
      ASSERT_EQ(RC_PICK(sp_dot_ci16_ci64, v)(c.data(), c.data(), n, &z), SP_OK);
      EXPECT_EQ(z.re, 0);
      EXPECT_EQ(z.im, (int64_t{1} << 31) * n);
      ASSERT_EQ(RC_PICK(sp_dot_i16_ci16_ci64, v)(a.data(), c.data(), n, &z), SP_OK);
      EXPECT_EQ(z.re, int64_t{1073741824} * n);
      EXPECT_EQ(z.im, int64_t{1073741824} * n);
    }
  }
}

// ---- Integer data summed in double ----

// Bounds that keep every product and partial sum exact up to 65537 elements
// (16-by-32-bit: below 2^51, where the baseline's rounding of the scaled
// value is exact in every rounding mode too).
TEST(VariantDot, DoubleSummedMembersMatchBaselineWhileExact) {
  check_member(ROW_SFS(sp_dot_i16_i32_i32_sfs, int16_t, int32_t, int32_t), 0, 1 << 20);
  check_member(ROW_SFS(sp_dot_i32_sfs, int32_t, int32_t, int32_t), 1 << 18, 1 << 18);
  check_member(CALL_SFS(sp_dot_ci32_sfs, sp_ci32, sp_ci32, sp_ci32), 1 << 18, 1 << 18);
  check_member(CALL_SFS(sp_dot_i32_ci32_ci32_sfs, int32_t, sp_ci32, sp_ci32), 1 << 18, 1 << 18);
}

// Model of the double-summed kernels: products in double, added into the
// lanes a, b of two accumulators A and B as each kernel prescribes, then
// ((A.a + B.a) + (A.b + B.b)) times 2^-sf, clamped and rounded to nearest;
// all under round-to-nearest.
struct Lanes {
  double aa = 0, ab = 0, ba = 0, bb = 0;
  double sum() const { return (aa + ba) + (ab + bb); }
};

int32_t model_round(double s, int32_t sf) {
  const int32_t k = sf == 0 ? 0 : (sf < -31 ? -31 : (sf > 93 ? 93 : sf));
  const double x = s * std::ldexp(1.0, -k);
  if (x > 2147483647.0) return INT32_MAX;
  if (x < -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(std::nearbyint(x));
}

template <class F>
auto at_nearest(F f) {
  const uint32_t saved = _mm_getcsr();
  _mm_setcsr(0x1F80);
  const auto r = f();
  _mm_setcsr(saved);
  return r;
}

// A head of `head` products into A.a, then rounds of as many products as
// `lanes` names, into those lanes in order, while `left` or more remain; the
// tail into A.a.
template <class X>
int32_t model_lanes(const X* x, const int32_t* y, int32_t n, int32_t sf, int64_t head, int64_t left,
                    std::initializer_list<double Lanes::*> lanes) {
  return at_nearest([&] {
    Lanes l;
    auto p = [&](int64_t i) { return static_cast<double>(x[i]) * static_cast<double>(y[i]); };
    const int64_t step = static_cast<int64_t>(lanes.size());
    int64_t i = 0;
    for (; i < head && i < n; ++i) l.aa += p(i);
    for (; n - i >= left; i += step) {
      int64_t k = i;
      for (double Lanes::*lane : lanes) l.*lane += p(k++);
    }
    for (; i < n; ++i) l.aa += p(i);
    return model_round(l.sum(), sf);
  });
}

// Rounds of 6 while 12 or more remain.
int32_t model_i32(const int32_t* x, const int32_t* y, int32_t n, int32_t sf) {
  return model_lanes(x, y, n, sf, 0, 12, {&Lanes::aa, &Lanes::ab, &Lanes::ba, &Lanes::bb, &Lanes::aa, &Lanes::ab});
}

// A head until the 16-bit source is 16-byte aligned (an odd one never is),
// then rounds of 8.
int32_t model_i16_i32(const int16_t* x, const int32_t* y, int32_t n, int32_t sf) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(x);
  const int64_t head = (at & 1) != 0 ? n : static_cast<int64_t>((16 - (at & 15)) & 15) / 2;
  return model_lanes(x, y, n, sf, head, 8,
                     {&Lanes::aa, &Lanes::ab, &Lanes::ba, &Lanes::bb, &Lanes::aa, &Lanes::ab, &Lanes::ba, &Lanes::bb});
}

// Random full-range data.
template <class A>
std::pair<std::vector<A>, std::vector<int32_t>> full_range(td::Rng& r, int32_t n) {
  auto a = data<A>(r, n, 0);
  return {std::move(a), data<int32_t>(r, n, 0)};
}

// Partial sums that pass 2^53 and come back: a third of products near 2^46,
// a third of small ones, then the first third negated. The exact sum is the
// small third's, so what a variant returns at small scale factors shows how
// its partial sums rounded.
std::pair<std::vector<int16_t>, std::vector<int32_t>> up_and_back(td::Rng& r, int32_t n) {
  std::vector<int16_t> a(static_cast<size_t>(n));
  std::vector<int32_t> b(static_cast<size_t>(n));
  const int32_t k = n / 3;
  for (int32_t i = 0; i < n; ++i) {
    if (i < k) {
      a[i] = static_cast<int16_t>(r.range(-32768, -32000));
      b[i] = static_cast<int32_t>(r.range(INT32_MIN, INT32_MIN + (1 << 20)));
    } else if (i >= n - k) {
      a[i] = static_cast<int16_t>(-a[i - (n - k)]);
      b[i] = b[i - (n - k)];
    } else {
      a[i] = static_cast<int16_t>(r.range(-100, 100));
      b[i] = static_cast<int32_t>(r.range(-100, 100));
    }
  }
  return {std::move(a), std::move(b)};
}

template <class A, class Model, class Fn, class Gen>
std::string against_model(Model model, Fn fn, Gen gen, std::vector<int32_t> sfs = kSfs) {
  vb::Sweep s;
  s.lens = vb::lengths({8, 12, 16}, 24, {129, 1000, 2001, 4097});
  s.offs = rc::result_and({sizeof(A), 4});
  return vb::run_cases(s, [&](const vb::Case& c) {
    td::Rng r(c.seed);
    const auto [a, b] = gen(r, c.len);
    td::Guarded<A> ga(a.size(), 0, c.off[1]);
    td::Guarded<int32_t> gb(b.size(), 0, c.off[2]);
    ga.load(a);
    gb.load(b);
    const int32_t sf = sfs[c.seed % sfs.size()];
    int32_t got = 0;
    if (fn(c.variant, ga.data(), gb.data(), c.len, &got, sf) != SP_OK) return std::string("status");
    const int32_t want = model(ga.data(), gb.data(), c.len, sf);
    return got == want ? std::string() : "model " + std::to_string(want) + ", variant " + std::to_string(got);
  });
}

TEST(VariantDot, DoubleSummedMembersFollowTheirPartialSums) {
  EXPECT_EQ(against_model<int32_t>(model_i32,
                                   [](int v, const int32_t* a, const int32_t* b, int32_t n, int32_t* o, int32_t sf) {
                                     return VB_PICK(sp_dot_i32_sfs, v)(a, b, n, o, sf);
                                   },
                                   full_range<int32_t>),
            "");
  auto row0 = [](int v, const int16_t* a, const int32_t* b, int32_t n, int32_t* o, int32_t sf) {
    return VB_PICK(sp_dot_i16_i32_i32_sfs, v)(a, b, n, o, sf);
  };
  EXPECT_EQ(against_model<int16_t>(model_i16_i32, row0, full_range<int16_t>), "");
  EXPECT_EQ(against_model<int16_t>(model_i16_i32, row0, up_and_back, {0, 1, 2, 3}), "");
}

// The double-summed members sum and round under round-to-nearest whatever
// rounding the caller set, and give the caller's MXCSR back. The 16-by-32-bit
// cases, with the baseline's results where they differ: (1) 128 products of
// 2^46 and one of 4194305, at sf 23 2^30 + 1/2 (the sum's tie rounded to
// even): 1073741824 (the baseline rounds the sum up under rounding up:
// 1073741825); (2) 128 products of 2^46, 64 of 3, then 256 of -2^45: 192
// exactly, as four partial sums keep it below 2^53 (the baseline's one sum
// passes it: 256 at nearest, 128 toward zero); (3) the exact sum 2^52 + 1 at
// sf 53 scales to 1/2 + 2^-53: 1 (the baseline's inexact half-addition: 0 at
// nearest); (4) sums of 3, 5 and -3 at sf 1; sf 200 acting as 93 and -50 as
// -31.
TEST(VariantDot, DoubleSummedRoundToNearestUnderAnyCallerRounding) {
  const int32_t x3[] = {3}, one[] = {1}, x5[] = {5}, xm3[] = {-3};
  struct Block {
    int32_t n;
    int16_t x;
    int32_t y;
  };
  using Blocks = std::vector<Block>;
  struct Case {
    Blocks blocks;
    int32_t sf, want;
  };
  const Blocks big_tie = {{128, -32768, INT32_MIN}, {1, 1, 4194305}};
  const Blocks up_and_down = {{128, -32768, INT32_MIN}, {64, 3, 1}, {256, -32768, 1 << 30}};
  const Blocks half_and_more = {{64, -32768, INT32_MIN}, {1, 1, 1}};
  const std::vector<Case> cases = {
      {big_tie, 23, 1073741824},  {up_and_down, 0, 192},     {up_and_down, 1, 96},
      {half_and_more, 53, 1},     {{{1, 3, 1}}, 1, 2},       {{{1, 5, 1}}, 1, 2},
      {{{1, -3, 1}}, 1, -2},      {{{1, 1, 1}}, -50, INT32_MAX}, {{{1, -1, 1}}, -50, INT32_MIN},
      {{{1, 1, 1}}, -30, 1 << 30}, {big_tie, 200, 0},        {{{2, -32768, INT32_MIN}}, 93, 0},
  };
  for (int v : vb::variants()) {
    for (const auto& m : vb::fp_modes()) {
      const std::string bad = vb::under_mode(m, [&] {
        int32_t r = 0;
        VB_PICK(sp_dot_i32_sfs, v)(x3, one, 1, &r, 1);
        if (r != 2) return "3 >> 1 gave " + std::to_string(r);
        VB_PICK(sp_dot_i32_sfs, v)(x5, one, 1, &r, 1);
        if (r != 2) return "5 >> 1 gave " + std::to_string(r);
        VB_PICK(sp_dot_i32_sfs, v)(xm3, one, 1, &r, 1);
        if (r != -2) return "-3 >> 1 gave " + std::to_string(r);
        for (size_t k = 0; k < cases.size(); ++k) {
          std::vector<int16_t> a;
          std::vector<int32_t> b;
          for (const Block& e : cases[k].blocks) {
            a.insert(a.end(), static_cast<size_t>(e.n), e.x);
            b.insert(b.end(), static_cast<size_t>(e.n), e.y);
          }
          VB_PICK(sp_dot_i16_i32_i32_sfs, v)(a.data(), b.data(), static_cast<int32_t>(a.size()), &r, cases[k].sf);
          if (r != cases[k].want) return "16-by-32-bit case " + std::to_string(k) + " gave " + std::to_string(r);
        }
        return std::string();
      });
      EXPECT_EQ(bad, "") << "v" << v;
    }
  }
}
// ---- Float data ----
//
// Models of each kernel's partial sums, written from their description:
// positions, lanes and the final fold. The variant must equal its model bit
// for bit (any NaN matching any NaN) for every placement and processor
// state. Against the baseline they may differ in the last bits only: on data
// whose products and sums are exact (small integers) they must be equal.

namespace fm {

inline bool al16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }
inline uintptr_t mod(const void* p, uintptr_t m) { return reinterpret_cast<uintptr_t>(p) % m; }

float dot_f32(const float* x, const float* y, int64_t n, int variant) {
  auto p = [&](int64_t i) { return x[i] * y[i]; };
  if (n <= 15) {
    float e = 0, o = 0;
    int64_t i = 0;
    for (; n - i >= 2; i += 2) {
      e += p(i);
      o += p(i + 1);
    }
    if (i < n) o += p(i);
    return o + e;
  }
  float l[16] = {};
  int64_t i = 0;
  auto rounds = [&](int64_t step, int64_t need) {
    for (; n - i >= need; i += step) {
      for (int64_t k = 0; k < step; ++k) l[k] += p(i + k);
    }
  };
  const bool m1 = mod(x, 4) == 0, m2 = mod(y, 4) == 0;
  if (al16(x) && al16(y)) {
    rounds(16, 16);
  } else if (variant == 1) {
    if (!m1 && !m2) {
      for (; i < n; ++i) l[0] += p(i);
    } else {
      if (!m2) std::swap(x, y);
      while (!al16(y + i)) l[0] += p(i++);
      rounds(16, 16);
    }
  } else if (m1 && m2) {
    if (al16(x)) std::swap(x, y);
    while (!al16(y + i)) l[0] += p(i++);
    if (al16(x + i)) {
      rounds(16, 16);
    } else {
      for (int64_t k = 0; k < 4; ++k) l[k] += p(i + k);
      i += 4;
      rounds(12, 16);
    }
  }
  for (; n - i >= 2; i += 2) {
    l[0] += p(i);
    l[1] += p(i + 1);
  }
  if (i < n) l[0] += p(i);
  float m[4];
  for (int j = 0; j < 4; ++j) m[j] = (l[j] + l[4 + j]) + (l[8 + j] + l[12 + j]);
  return (m[1] + m[3]) + (m[0] + m[2]);
}

template <class F>
struct Cx {
  F re = 0, im = 0;
  void add(F r, F i) {
    re += r;
    im += i;
  }
};

sp_cf32 dot_f32_cf32(const float* x, const sp_cf32* y, int64_t n) {
  Cx<float> a0, a1, b0, b1;
  auto t = [&](Cx<float>& c, int64_t k) { c.add(x[k] * y[k].re, x[k] * y[k].im); };
  int64_t i = 0;
  bool twelve = mod(y, 16) == 0;
  if (mod(y, 16) == 8) {
    t(a0, i++);
    twelve = mod(x, 4) == 0;
  }
  if (twelve) {
    for (; n - i >= 12; i += 12) {
      for (int64_t k = 0; k < 12; k += 4) {
        t(a0, i + k);
        t(a1, i + k + 1);
        t(b0, i + k + 2);
        t(b1, i + k + 3);
      }
    }
  } else {
    for (; n - i >= 6; i += 6) {
      t(a0, i);
      t(a1, i + 1);
      t(b0, i + 2);
      t(b1, i + 3);
      t(a0, i + 4);
      t(a1, i + 5);
    }
  }
  for (; i < n; ++i) t(a0, i);
  return sp_cf32{(a0.re + b0.re) + (a1.re + b1.re), (a0.im + b0.im) + (a1.im + b1.im)};
}

sp_cf32 dot_cf32(const sp_cf32* x, const sp_cf32* y, int64_t n) {
  float rr[2] = {}, ri[2] = {}, ir[2] = {}, ii[2] = {};
  auto t = [&](int s, int64_t k) {
    rr[s] += x[k].re * y[k].re;
    ri[s] += x[k].re * y[k].im;
    ir[s] += x[k].im * y[k].re;
    ii[s] += x[k].im * y[k].im;
  };
  int64_t i = 0;
  if (!al16(x) && !al16(y) && (mod(x, 8) == 0 || mod(y, 8) == 0)) t(0, i++);
  for (; n - i >= 2; i += 2) {
    t(0, i);
    t(1, i + 1);
  }
  if (i < n) t(0, i);
  return sp_cf32{(rr[0] - ii[0]) + (rr[1] - ii[1]), (ri[0] + ir[0]) + (ri[1] + ir[1])};
}

double dot_f64(const double* x, const double* y, int64_t n) {
  auto p = [&](int64_t i) { return x[i] * y[i]; };
  double l[8] = {};
  int64_t i = 0;
  bool eight = al16(x) && al16(y);
  if (!eight) {
    if (mod(x, 8) != 0 && mod(y, 8) != 0) {
      for (; i < n; ++i) l[0] += p(i);
    } else {
      if (mod(y, 8) != 0) std::swap(x, y);
      if (!al16(y)) l[0] += p(i++);
      eight = al16(x + i);
    }
  }
  if (eight) {
    for (; n - i >= 8; i += 8) {
      for (int k = 0; k < 8; ++k) l[k] += p(i + k);
    }
    for (; n - i >= 2; i += 2) {
      l[0] += p(i);
      l[1] += p(i + 1);
    }
  } else {
    for (; n - i >= 6; i += 6) {
      for (int k = 0; k < 6; ++k) l[k] += p(i + k);
    }
  }
  for (; i < n; ++i) l[0] += p(i);
  return ((l[0] + l[2]) + (l[4] + l[6])) + ((l[1] + l[3]) + (l[5] + l[7]));
}

sp_cf64 dot_f64_cf64(const double* x, const sp_cf64* y, int64_t n) {
  Cx<double> c[4];
  auto t = [&](int j, int64_t k) { c[j].add(x[k] * y[k].re, x[k] * y[k].im); };
  int64_t i = 0;
  if (al16(y)) {
    for (; n - i >= 4; i += 4) {
      for (int k = 0; k < 4; ++k) t(k, i + k);
    }
  } else {
    for (; n - i >= 3; i += 3) {
      t(2, i);
      t(3, i + 1);
      t(2, i + 2);
    }
  }
  for (; i < n; ++i) t(0, i);
  return sp_cf64{(c[0].re + c[1].re) + (c[2].re + c[3].re), (c[0].im + c[1].im) + (c[2].im + c[3].im)};
}

// Complex by complex, four sums over all elements in order.
template <class F, class C, class O>
O dot_complex_in_order(const C* x, const C* y, int64_t n) {
  F rr = 0, ri = 0, ir = 0, ii = 0;
  for (int64_t k = 0; k < n; ++k) {
    const F xr = x[k].re, xi = x[k].im, yr = y[k].re, yi = y[k].im;
    rr += xr * yr;
    ri += xr * yi;
    ir += xi * yr;
    ii += xi * yi;
  }
  return O{rr - ii, ri + ir};
}

double dot_f32_f64(const float* x, const float* y, int64_t n) {
  auto p = [&](int64_t i) { return static_cast<double>(x[i]) * static_cast<double>(y[i]); };
  double s[4] = {};
  int64_t i = 0;
  for (; n - i >= 6; i += 6) {
    for (int k = 0; k < 6; ++k) s[k % 4] += p(i + k);
  }
  for (; i < n; ++i) s[2] += p(i);
  return (s[0] + s[2]) + (s[1] + s[3]);
}

sp_cf64 dot_f32_cf32_cf64(const float* x, const sp_cf32* y, int64_t n) {
  Cx<double> a, b;
  auto t = [&](Cx<double>& c, int64_t k) {
    const double xv = x[k];
    c.add(xv * y[k].re, xv * y[k].im);
  };
  int64_t i = 0;
  if (mod(x, 8) == 4) t(a, i++);
  for (; n - i >= 4; i += 4) {
    t(a, i);
    t(b, i + 1);
    t(a, i + 2);
    t(b, i + 3);
  }
  for (; i < n; ++i) t(b, i);
  return sp_cf64{a.re + b.re, a.im + b.im};
}

}  // namespace fm

// One float member: name (for messages), its variant and baseline calls and
// its model; the variant against the model at every placement and state,
// against the baseline on exact data.
template <class A, class B, class O>
struct FloatMember {
  const char* name;
  Call<A, B, O> call;
  std::function<O(int, const A*, const B*, int64_t)> model;
};

template <class A, class B, class O>
void check_float_member(const FloatMember<A, B, O>& m) {
  vb::Sweep s;
  s.lens = vb::lengths({6, 8, 12, 15, 16, 17, 24}, 24, {100, 257});
  s.offs = rc::result_and({sizeof(td::scalar_t<A>), sizeof(td::scalar_t<B>)});
  const std::string vs_model = vb::run_cases(s, [&](const vb::Case& c) {
    td::Rng r(c.seed);
    const bool specials = c.seed % 5 == 0;
    const auto a = td::random_vector<A>(r, static_cast<size_t>(c.len), 0.05, specials, 30);
    const auto b = td::random_vector<B>(r, static_cast<size_t>(c.len), 0.05, specials, 30);
    td::Guarded<A> ga(a.size(), 0, c.off[1]);
    td::Guarded<B> gb(b.size(), 0, c.off[2]);
    ga.load(a);
    gb.load(b);
    td::Guarded<O> got(1, 0x5A, c.off[0]);
    if (m.call(c.variant, ga.data(), gb.data(), c.len, got.data(), 0) != SP_OK) return std::string("status");
    if (!got.guards_intact()) return std::string("wrote outside its result");
    const O want = m.model(c.variant, ga.data(), gb.data(), c.len);
    if (td::same_value(want, got.values()[0])) return std::string();
    return "model " + td::to_text(want) + ", variant " + td::to_text(got.values()[0]);
  });
  EXPECT_EQ(vs_model, "") << m.name;

  // Small integers: every product and partial sum exact, so the order of
  // addition cannot show and the baseline's result must come back.
  vb::Sweep e = s;
  e.lens = vb::lengths({16}, 24, {100, 1000, 4099});
  e.modes = vb::fp_default_only();
  const std::string vs_base = vb::run_cases(e, [&](const vb::Case& c) {
    td::Rng r(c.seed);
    return rc::two_sources<A, B, O>(c, data<A>(r, c.len, 64), data<B>(r, c.len, 64),
                                    [&](int v, const A* x, const B* y, int32_t n, O* o) { return m.call(v, x, y, n, o, 0); });
  });
  EXPECT_EQ(vs_base, "") << m.name;

  td::Rng r(9);
  for (int v : vb::variants()) {
    for (int32_t n = 1; n <= 40; ++n) {
      const auto a = data<A>(r, n, 64);
      const auto b = data<B>(r, n, 64);
      EXPECT_EQ((rc::two_sources_exact<A, B, O>(
                    v, a, b, [&](int w, const A* x, const B* y, int32_t k, O* o) { return m.call(w, x, y, k, o, 0); })),
                "")
          << m.name << " v" << v << " len " << n;
    }
    EXPECT_EQ(rc::same_errors(v, 3,
                              [&](int w, int slot, int32_t n) {
                                A a[8]{};
                                B b[8]{};
                                O o{};
                                return m.call(w, slot == 1 ? nullptr : a, slot == 2 ? nullptr : b, n,
                                              slot == 3 ? nullptr : &o, 0);
                              }),
              "")
        << m.name;
  }
}

TEST(VariantDot, FloatMembersFollowTheirPartialSums) {
  check_float_member(FloatMember<float, float, float>{
      "dot_f32", CALL_NOSF(sp_dot_f32, float, float, float),
      [](int v, const float* x, const float* y, int64_t n) { return fm::dot_f32(x, y, n, v); }});
  check_float_member(FloatMember<float, sp_cf32, sp_cf32>{
      "dot_f32_cf32", CALL_NOSF(sp_dot_f32_cf32, float, sp_cf32, sp_cf32),
      [](int, const float* x, const sp_cf32* y, int64_t n) { return fm::dot_f32_cf32(x, y, n); }});
  check_float_member(FloatMember<sp_cf32, sp_cf32, sp_cf32>{
      "dot_cf32", CALL_NOSF(sp_dot_cf32, sp_cf32, sp_cf32, sp_cf32),
      [](int, const sp_cf32* x, const sp_cf32* y, int64_t n) { return fm::dot_cf32(x, y, n); }});
  check_float_member(FloatMember<double, double, double>{
      "dot_f64", CALL_NOSF(sp_dot_f64, double, double, double),
      [](int, const double* x, const double* y, int64_t n) { return fm::dot_f64(x, y, n); }});
  check_float_member(FloatMember<double, sp_cf64, sp_cf64>{
      "dot_f64_cf64", CALL_NOSF(sp_dot_f64_cf64, double, sp_cf64, sp_cf64),
      [](int, const double* x, const sp_cf64* y, int64_t n) { return fm::dot_f64_cf64(x, y, n); }});
  check_float_member(FloatMember<sp_cf64, sp_cf64, sp_cf64>{
      "dot_cf64", CALL_NOSF(sp_dot_cf64, sp_cf64, sp_cf64, sp_cf64),
      [](int, const sp_cf64* x, const sp_cf64* y, int64_t n) {
        return fm::dot_complex_in_order<double, sp_cf64, sp_cf64>(x, y, n);
      }});
  check_float_member(FloatMember<float, float, double>{
      "dot_f32_f64", CALL_NOSF(sp_dot_f32_f64, float, float, double),
      [](int, const float* x, const float* y, int64_t n) { return fm::dot_f32_f64(x, y, n); }});
  check_float_member(FloatMember<float, sp_cf32, sp_cf64>{
      "dot_f32_cf32_cf64", CALL_NOSF(sp_dot_f32_cf32_cf64, float, sp_cf32, sp_cf64),
      [](int, const float* x, const sp_cf32* y, int64_t n) { return fm::dot_f32_cf32_cf64(x, y, n); }});
  check_float_member(FloatMember<sp_cf32, sp_cf32, sp_cf64>{
      "dot_cf32_cf64", CALL_NOSF(sp_dot_cf32_cf64, sp_cf32, sp_cf32, sp_cf64),
      [](int, const sp_cf32* x, const sp_cf32* y, int64_t n) {
        return fm::dot_complex_in_order<double, sp_cf32, sp_cf64>(x, y, n);
      }});
}

// Variant 2's own kernel adds as variant 1's for short vectors, two aligned
// sources and two sources at the same offset that is a multiple of 4.
TEST(VariantDot, OwnSinglePrecisionKernelMatchesVariantOneWhereItShould) {
  if (!vb::cpu_runs(2)) GTEST_SKIP() << "this processor cannot run variant 2";
  td::Rng r(11);
  for (int32_t n : {1, 7, 15, 16, 17, 31, 64, 100}) {
    for (size_t off : {0, 4, 8, 12}) {
      const auto a = td::random_vector<float>(r, static_cast<size_t>(n), 0, false, 30);
      const auto b = td::random_vector<float>(r, static_cast<size_t>(n), 0, false, 30);
      td::Guarded<float> ga(a.size(), 0, off), gb(b.size(), 0, off);
      ga.load(a);
      gb.load(b);
      float o1 = 0, o2 = 0;
      sp_dot_kernel_f32_v1(ga.data(), gb.data(), n, &o1);
      sp_dot_kernel_f32_v2(ga.data(), gb.data(), n, &o2);
      EXPECT_TRUE(td::same_bits(o1, o2)) << "len " << n << " offset " << off;
    }
  }
}

}  // namespace
