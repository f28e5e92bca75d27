// Sums, variants 1 and 2 against the baseline. Integer sums equal the
// baseline bit for bit at every length, placement, scale factor and
// processor state (the 16-bit ones round to nearest whatever the caller
// set). Float sums equal a model of their own partial sums and differ from
// the baseline only where those sums round (exact data give the baseline's
// result); the single-precision ones honour the hint.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "sp/core/sp_dispatch.h"
#include "sp/v1/sum.h"
#include "sp/vector/sum.h"
#include "tests/common/test_data.h"
#include "tests/common/variant_bench.h"
#include "tests/sp/v1/reduce_cases.h"

namespace {

// Scale factors for the integer sums: small shifts around the 16-, 32- and 48-bit boundaries,
// negative ones, and the INT32 extremes. Each sweep case takes one of them, so every factor is
// exercised across placements and lengths.
const std::vector<int32_t> kSfs = {0,   1,    2,     15,    16,   17,   31,   32,   47,        48,       62,
                                   63,  64,   100,   1022,  1023, 1024, -1,   -15,  -16,       -30,      -31,
                                   -32, -100, -1023, -1024, -2000, 2000, INT32_MIN, INT32_MAX};

// call(v, src, len, out, sf); members without a scale factor ignore sf.
template <class T, class O>
using Call = std::function<SpStatus(int, const T*, int32_t, O*, int32_t)>;

// Rows are reached through VB_PICK and members through RC_PICK. MEMBER drops sf, and MEMBER_HINT
// drops sf and passes its fixed hint instead, so every kind of member fits the same five-argument
// Call.
#define ROW_SFS(name, T, O) \
  Call<T, O>([](int v, const T* a, int32_t n, O* o, int32_t sf) { return VB_PICK(name, v)(a, n, o, sf); })
#define MEMBER_SFS(name, T, O) \
  Call<T, O>([](int v, const T* a, int32_t n, O* o, int32_t sf) { return RC_PICK(name, v)(a, n, o, sf); })
#define MEMBER(name, T, O) Call<T, O>([](int v, const T* a, int32_t n, O* o, int32_t) { return RC_PICK(name, v)(a, n, o); })
#define MEMBER_HINT(name, T, O, hint) \
  Call<T, O>([](int v, const T* a, int32_t n, O* o, int32_t) { return RC_PICK(name, v)(a, n, o, hint); })

// Data: random with extremes (fill 0), or every scalar equal to fill.
template <class T>
std::vector<T> data(td::Rng& r, int32_t n, int64_t fill) {
  // With fill 0 the vector stays random. Any other fill overwrites every element with both parts
  // set to fill, which for complex types gives equal real and imaginary parts.
  auto v = td::random_vector<T>(r, static_cast<size_t>(n), 0.3);
  if (fill != 0) {
    for (auto& e : v) {
      td::scalar_t<T> s[2] = {static_cast<td::scalar_t<T>>(fill), static_cast<td::scalar_t<T>>(fill)};
      e = td::from_parts<T>(s);
    }
  }
  return v;
}

template <class T, class O>
std::string sweep(const vb::Sweep& s, const Call<T, O>& call, int64_t fill) {
  // The seed drives both the data and the scale factor, so a failing case can be reproduced from
  // its seed alone.
  return vb::run_cases(s, [&](const vb::Case& c) {
    td::Rng r(c.seed);
    const auto a = data<T>(r, c.len, fill);
    // The factor cycles through kSfs by seed. For example, seed 31 picks kSfs[1] = 1, because the
    // table holds 30 entries.
    const int32_t sf = kSfs[c.seed % kSfs.size()];
    return rc::one_source<T, O>(c, a, [&](int v, const T* x, int32_t n, O* o) { return call(v, x, n, o, sf); });
  });
}

template <class T, class O>
void check_integer_member(const char* name, const Call<T, O>& call) {
  vb::Sweep s;
  // Short lengths cover the vector widths and their tails. The longer 100 and 256 add several full
  // vector steps.
  s.lens = vb::lengths({8, 16, 32}, 24, {100, 256});
  s.offs = rc::result_and({sizeof(td::scalar_t<T>)});
  EXPECT_EQ((sweep<T, O>(s, call, 0)), "") << name;
  // Block edges of the 16-bit sums, with the largest magnitudes.
  vb::Sweep l = s;
  // These lengths sit on and around the 65536-element blocks of the 16-bit sums. Placements are
  // cut to one and modes to the default to keep these long runs cheap.
  l.lens = {65535, 65536, 65537, 131073};
  l.all_placements_upto = 0;
  l.modes = vb::fp_default_only();
  // Fill 0 gives random data. The 16-bit extremes push every block to its largest magnitude, so
  // any wrap inside a block would show up here.
  for (int64_t fill : {0, -32768, 32767}) EXPECT_EQ((sweep<T, O>(l, call, fill)), "") << name << " fill " << fill;
  // Each call passes a null source when slot is 1 and a null result when slot is 2, with the given
  // length. The status is then compared for each variant.
  for (int v : vb::variants()) {
    EXPECT_EQ(rc::same_errors(v, 2,
                              [&](int w, int slot, int32_t n) {
                                T a[8]{};
                                O o{};
                                return call(w, slot == 1 ? nullptr : a, n, slot == 2 ? nullptr : &o, 0);
                              }),
              "")
        << name;
  }
}

TEST(VariantSum, IntegerMembersMatchBaseline) {
  check_integer_member("sum_i32_sfs (row 34)", ROW_SFS(sp_sum_i32_sfs, int32_t, int32_t));
  check_integer_member("sum_i16_i32_sfs (row 14)", ROW_SFS(sp_sum_i16_i32_sfs, int16_t, int32_t));
  check_integer_member("sum_i16_sfs", MEMBER_SFS(sp_sum_i16_sfs, int16_t, int16_t));
  check_integer_member("sum_ci16_ci32_sfs", MEMBER_SFS(sp_sum_ci16_ci32_sfs, sp_ci16, sp_ci32));
  check_integer_member("sum_ci16_sfs", MEMBER_SFS(sp_sum_ci16_sfs, sp_ci16, sp_ci16));
}

TEST(VariantSum, SixteenBitEdges) {
  for (int v : vb::variants()) {
    const std::vector<int16_t> m(65537, INT16_MIN), p(131072, INT16_MAX);
    int32_t r = 0;
    // 65536 copies of -32768 sum to exactly -2^31, which is INT32_MIN with no scaling.
    ASSERT_EQ(VB_PICK(sp_sum_i16_i32_sfs, v)(m.data(), 65536, &r, 0), SP_OK);
    EXPECT_EQ(r, INT32_MIN);
    // 131072 × 32767 = 4294836224, which does not fit in 32 bits. With sf 1 it halves to
    // 2147418112, so the wide accumulation must survive until the final shift.
    ASSERT_EQ(VB_PICK(sp_sum_i16_i32_sfs, v)(p.data(), 131072, &r, 1), SP_OK);
    EXPECT_EQ(r, 2147418112);
    const int16_t one[] = {1}, zero[] = {0};
    ASSERT_EQ(VB_PICK(sp_sum_i16_i32_sfs, v)(one, 1, &r, 1), SP_OK);
    EXPECT_EQ(r, 0);  // a tie goes to even
    // sf -2000 shifts left. Zero stays zero, while a single 1 saturates to INT32_MAX in the next
    // call.
    ASSERT_EQ(VB_PICK(sp_sum_i16_i32_sfs, v)(zero, 1, &r, -2000), SP_OK);
    EXPECT_EQ(r, 0);
    ASSERT_EQ(VB_PICK(sp_sum_i16_i32_sfs, v)(one, 1, &r, -2000), SP_OK);
    EXPECT_EQ(r, INT32_MAX);
    // 32-bit lanes would overflow here without the 65536-element blocks.
    const std::vector<int16_t> many(524289, INT16_MAX);
    for (int32_t sf : {0, 4, 5, 20}) {
      int32_t want = 0;
      // The _v0 baseline supplies the expected value. The sum 524289 × 32767 is about 1.7e10, and
      // sf 20 brings it back into range while 0 saturates.
      ASSERT_EQ(sp_sum_i16_i32_sfs_v0(many.data(), 524289, &want, sf), SP_OK);
      ASSERT_EQ(VB_PICK(sp_sum_i16_i32_sfs, v)(many.data(), 524289, &r, sf), SP_OK);
      EXPECT_EQ(r, want) << "sf " << sf;
    }
    const std::vector<int32_t> big(65536, INT32_MAX);
    // 65536 × INT32_MAX = 2^47 − 2^16. Shifting by 17 gives 2^30 − 0.5, a tie that rounds to the
    // even 2^30 = 1073741824.
    ASSERT_EQ(VB_PICK(sp_sum_i32_sfs, v)(big.data(), 65536, &r, 17), SP_OK);
    EXPECT_EQ(r, 1073741824);
  }
}

// ---- Float data: models of the partial sums ----

namespace fm {

// Address remainder, used by the models to reproduce the variants' alignment peeling. A model
// therefore gives the variant's answer only when it is run on the same address.
inline uintptr_t mod(const void* p, uintptr_t m) { return reinterpret_cast<uintptr_t>(p) % m; }

double f32_double(const float* x, int64_t n) {
  double s[8] = {};
  int64_t i = 0;
  // A source at 4 mod 8 takes one float first, so the eight double lanes start on an 8-byte
  // boundary.
  if (mod(x, 8) == 4) s[0] += x[i++];
  for (; n - i >= 8; i += 8) {
    for (int k = 0; k < 8; ++k) s[k] += x[i + k];
  }
  // The upper four lanes fold into the lower four before the 4-, 2- and 1-element tails are added,
  // and the final pairing is fixed: (s0+s2)+(s1+s3).
  for (int k = 0; k < 4; ++k) s[k] += s[k + 4];
  if (n - i >= 4) {
    for (int k = 0; k < 4; ++k) s[k] += x[i + k];
    i += 4;
  }
  if (n - i >= 2) {
    s[0] += x[i];
    s[1] += x[i + 1];
    i += 2;
  }
  if (i < n) s[0] += x[i];
  return (s[0] + s[2]) + (s[1] + s[3]);
}

// One single-precision block: its two partial sums.
void f32_block(const float* x, int64_t n, float part[2]) {
  float v[4] = {};
  int64_t i = 0;
  // At least 16 floats use four 4-lane accumulators in single precision, with 16 floats per step,
  // which are then merged lane by lane. Shorter blocks go straight to the 4-wide loop.
  if (n >= 16) {
    float r[4][4] = {};
    for (; n - i >= 16; i += 16) {
      for (int k = 0; k < 16; ++k) r[k / 4][k % 4] += x[i + k];
    }
    for (int l = 0; l < 4; ++l) v[l] = (r[0][l] + r[2][l]) + (r[1][l] + r[3][l]);
  }
  for (; n - i >= 4; i += 4) {
    for (int l = 0; l < 4; ++l) v[l] += x[i + l];
  }
  if (n - i >= 2) {
    v[0] += x[i];
    v[1] += x[i + 1];
    i += 2;
  }
  if (i < n) v[0] += x[i];
  // Lanes 0 and 2 hold the floats at even offsets within the block, and lanes 1 and 3 those at odd
  // offsets.
  part[0] = v[0] + v[2];
  part[1] = v[1] + v[3];
}

// The floats x[0..n) summed by blocks; parity p of the float index names
// the part (one part for real data: both into d[0], d[1]).
void f32_blocks(const float* x, int64_t n, double d[2], bool complex) {
  int64_t i = 0;
  // Floats are peeled one by one until the address is 16-byte aligned (bits 2 and 3 clear). Each
  // peeled float goes into d[i % 2] for complex data, so even float indexes count as real and odd
  // ones as imaginary.
  while (i < n && ((reinterpret_cast<uintptr_t>(x + i) >> 2) & 3) != 0) {
    d[complex ? i % 2 : 0] += x[i];
    ++i;
  }
  if (i == n) return;
  const int64_t h = i;
  do {
    // A block holds at most 32768 floats. Only the within-block sums are single precision; the
    // totals across blocks accumulate in double.
    const int64_t m = n - i > 32768 ? 32768 : n - i;
    float part[2];
    f32_block(x + i, m, part);
    // If an odd number of floats was peeled, each block starts on an imaginary part. Its
    // even-offset part then belongs to d[1]. Because blocks are even in length, this parity holds
    // for every block.
    const int64_t first = complex ? h % 2 : 0;
    d[first] += part[0];
    d[complex ? 1 - first : 1] += part[1];
    i += m;
  } while (i < n);
}

sp_cf64 cf32_double(const sp_cf32* x, int64_t n) {
  double re[4] = {}, im[4] = {};
  auto t = [&](int k, int64_t j) {
    re[k] += x[j].re;
    im[k] += x[j].im;
  };
  int64_t i = 0;
  // Four complex lanes accumulate in double, fold to two, then take the 2- and 1-element tails,
  // mirroring f32_double with whole elements.
  for (; n - i >= 4; i += 4) {
    for (int k = 0; k < 4; ++k) t(k, i + k);
  }
  for (int k = 0; k < 2; ++k) {
    re[k] += re[k + 2];
    im[k] += im[k + 2];
  }
  if (n - i >= 2) {
    t(0, i);
    t(1, i + 1);
    i += 2;
  }
  if (i < n) t(0, i);
  return sp_cf64{re[0] + re[1], im[0] + im[1]};
}

double f64(const double* x, int64_t n) {
  double l[8] = {};
  int64_t i = 0;
  // A source at 8 mod 16 peels one double into l[0]. h0 starts from l[0], so the peeled value
  // still counts when fewer than 8 elements remain and the lane loop is skipped.
  if (mod(x, 16) == 8) l[0] = x[i++];
  double h0 = l[0], h1 = l[1];
  if (n - i >= 8) {
    for (; n - i >= 8; i += 8) {
      for (int k = 0; k < 8; ++k) l[k] += x[i + k];
    }
    // Even and odd lanes are combined separately, and pairs are then added to h0 and h1 in turn.
    // The order matters because the result is compared bit for bit.
    h0 = (l[0] + l[2]) + (l[4] + l[6]);
    h1 = (l[1] + l[3]) + (l[5] + l[7]);
  }
  for (; n - i >= 2; i += 2) {
    h0 += x[i];
    h1 += x[i + 1];
  }
  if (i < n) h0 += x[i];
  return h1 + h0;
}

sp_cf64 cf64(const sp_cf64* src, int64_t n) {
  const double* p = &src[0].re;
  double a[4] = {}, b[4] = {};  // lanes a and b of A0..A3
  int64_t pairs = n;
  // When bit 3 is set, the doubles are paired shifted by one. a then collects imaginary parts and
  // b collects real ones, which is why the result is returned swapped. For example, with n = 2: b
  // = re0, then a += im0, b += re1, and finally a += im1.
  const bool bit3 = (reinterpret_cast<uintptr_t>(p) & 8) != 0;
  if (bit3) {
    b[0] = p[0];
    ++p;
    --pairs;
  }
  int64_t i = 0;
  // The four-lane loop runs only on a 16-byte-aligned pointer with at least four pairs. Otherwise
  // every pair goes through the scalar loop into lane 0.
  if (mod(p, 16) == 0 && pairs >= 4) {
    for (; pairs - i >= 4; i += 4) {
      for (int k = 0; k < 4; ++k) {
        a[k] += p[2 * (i + k)];
        b[k] += p[2 * (i + k) + 1];
      }
    }
    a[0] = (a[0] + a[2]) + (a[1] + a[3]);
    b[0] = (b[0] + b[2]) + (b[1] + b[3]);
  }
  for (; i < pairs; ++i) {
    a[0] += p[2 * i];
    b[0] += p[2 * i + 1];
  }
  if (bit3) {
    a[0] += p[2 * pairs];
    return sp_cf64{b[0], a[0]};
  }
  return sp_cf64{a[0], b[0]};
}

}  // namespace fm

template <class T, class O>
void check_float_member(const char* name, const Call<T, O>& call, std::function<O(const T*, int64_t)> model) {
  vb::Sweep s;
  s.lens = vb::lengths({4, 8, 16, 32}, 24, {100, 255});
  s.offs = rc::result_and({sizeof(td::scalar_t<T>)});
  auto vs_model = [&](const vb::Case& c) {
    td::Rng r(c.seed);
    // Random data with its generator options vary by seed; every fifth seed takes a different
    // flag.
    const auto a = td::random_vector<T>(r, static_cast<size_t>(c.len), 0.05, c.seed % 5 == 0, 30);
    // Source and result sit at the case's offsets inside guarded buffers. The model reads
    // ga.data(), the variant's own address, because its peeling depends on that address.
    td::Guarded<T> ga(a.size(), 0, c.off[1]);
    ga.load(a);
    td::Guarded<O> got(1, 0x5A, c.off[0]);
    if (call(c.variant, ga.data(), c.len, got.data(), 0) != SP_OK) return std::string("status");
    if (!got.guards_intact()) return std::string("wrote outside its result");
    const O want = model(ga.data(), c.len);
    if (td::same_value(want, got.values()[0])) return std::string();
    return "model " + td::to_text(want) + ", variant " + td::to_text(got.values()[0]);
  };
  EXPECT_EQ(vb::run_cases(s, vs_model), "") << name;
  vb::Sweep l = s;
  // These lengths straddle the 32768-float block of the fast single-precision path.
  l.lens = {32767, 32768, 32769, 65536 + 7};
  l.all_placements_upto = 0;
  l.modes = vb::fp_default_only();
  EXPECT_EQ(vb::run_cases(l, vs_model), "") << name;

  // Small integers: exact in every order, so the baseline's result.
  vb::Sweep e = s;
  e.modes = vb::fp_default_only();
  // Values lie in [-64, 64), so even 4099 of them sum to at most 262336 < 2^24. Every partial sum
  // is exact in float, and every order gives the same result.
  e.lens = vb::lengths({16}, 24, {1000, 4099});
  EXPECT_EQ(vb::run_cases(e,
                          [&](const vb::Case& c) {
                            td::Rng r(c.seed);
                            std::vector<T> a(static_cast<size_t>(c.len));
                            for (auto& x : a) {
                              td::scalar_t<T> p[2] = {static_cast<td::scalar_t<T>>(r.range(-64, 64)),
                                                      static_cast<td::scalar_t<T>>(r.range(-64, 64))};
                              x = td::from_parts<T>(p);
                            }
                            return rc::one_source<T, O>(
                                c, a, [&](int v, const T* x, int32_t n, O* o) { return call(v, x, n, o, 0); });
                          }),
            "")
      << name;
  for (int v : vb::variants()) {
    EXPECT_EQ(rc::same_errors(v, 2,
                              [&](int w, int slot, int32_t n) {
                                T a[8]{};
                                O o{};
                                return call(w, slot == 1 ? nullptr : a, n, slot == 2 ? nullptr : &o, 0);
                              }),
              "")
        << name;
  }
}

TEST(VariantSum, FloatMembersFollowTheirPartialSums) {
  check_float_member<float, float>("sum_f32 hint 0", MEMBER_HINT(sp_sum_f32, float, float, SP_HINT_NONE),
                                   [](const float* x, int64_t n) { return static_cast<float>(fm::f32_double(x, n)); });
  check_float_member<float, float>("sum_f32 hint 2", MEMBER_HINT(sp_sum_f32, float, float, SP_HINT_ACCURATE),
                                   [](const float* x, int64_t n) { return static_cast<float>(fm::f32_double(x, n)); });
  check_float_member<float, float>("sum_f32 hint 1", MEMBER_HINT(sp_sum_f32, float, float, SP_HINT_FAST),
                                   [](const float* x, int64_t n) {
                                     double d[2] = {};
                                     fm::f32_blocks(x, n, d, false);
                                     return static_cast<float>(d[0] + d[1]);
                                   });
  check_float_member<sp_cf32, sp_cf32>("sum_cf32 hint 0", MEMBER_HINT(sp_sum_cf32, sp_cf32, sp_cf32, SP_HINT_NONE),
                                       [](const sp_cf32* x, int64_t n) {
                                         const sp_cf64 d = fm::cf32_double(x, n);
                                         return sp_cf32{static_cast<float>(d.re), static_cast<float>(d.im)};
                                       });
  check_float_member<sp_cf32, sp_cf32>("sum_cf32 hint 1", MEMBER_HINT(sp_sum_cf32, sp_cf32, sp_cf32, SP_HINT_FAST),
                                       [](const sp_cf32* x, int64_t n) {
                                         double d[2] = {};
                                         // Complex data run through the real block model as 2n
                                         // floats, with each float's index parity deciding whether
                                         // it is real or imaginary.
                                         fm::f32_blocks(&x[0].re, 2 * n, d, true);
                                         return sp_cf32{static_cast<float>(d[0]), static_cast<float>(d[1])};
                                       });
  check_float_member<double, double>("sum_f64", MEMBER(sp_sum_f64, double, double), fm::f64);
  check_float_member<sp_cf64, sp_cf64>("sum_cf64", MEMBER(sp_sum_cf64, sp_cf64, sp_cf64), fm::cf64);
}

// The single-precision block kernels: the model's two partial sums, bit for
// bit, and the position moved past the block; the unaligned one the same
// on a source off the 16-byte boundaries.
TEST(VariantSum, SinglePrecisionBlocks) {
  td::Rng r(5206);
  // The vector holds one full 32768-float block plus 20 more, so the longest length tested fits in
  // both buffers.
  const std::vector<float> x = td::random_vector<float>(r, 32768 + 20, 0.0, false, 8);
  // The second buffer starts 4 bytes off, to exercise the unaligned kernel. The expected parts are
  // always computed from the aligned copy.
  td::Guarded<float> aligned(x.size(), 0, 0), off(x.size(), 0, 4);
  aligned.load(x);
  off.load(x);
  for (int v : vb::variants()) {
    // The lengths cover the empty case, tails of 1 to 3, lengths around the 16-float step, and one
    // full block.
    for (int32_t n : {0, 1, 2, 3, 5, 15, 16, 17, 35, 32768}) {
      float want[2];
      fm::f32_block(aligned.data(), n, want);
      const float* at[2] = {aligned.data(), off.data()};
      const sp_f32_parts got[2] = {(v == 1 ? sp_sum_block_f32_aligned_v1 : sp_sum_block_f32_aligned_v2)(&at[0], n),
                                   (v == 1 ? sp_sum_block_f32_unaligned_v1 : sp_sum_block_f32_unaligned_v2)(&at[1], n)};
      for (int k = 0; k < 2; ++k) {
        EXPECT_TRUE(td::same_bits(got[k].even, want[0]) && td::same_bits(got[k].odd, want[1]))
            << "v" << v << " len " << n << (k ? " unaligned" : "");
      }
      // Each kernel takes the position by pointer and must leave it exactly n floats further on.
      EXPECT_EQ(at[0], aligned.data() + n);
      EXPECT_EQ(at[1], off.data() + n);
    }
  }
}

// Hint 1 adds in single precision: two ones in the lane of 2^24 are lost.
TEST(VariantSum, FastHintSumsInSinglePrecision) {
  std::vector<float> x(33, 0.0f);
  x[0] = 16777216.0f;
  // x[0], x[16] and x[32] all fall in accumulator lane 0. 2^24 + 1 is a tie that rounds back to
  // 2^24, so each 1 is lost in single precision.
  x[16] = 1.0f;
  x[32] = 1.0f;
  td::Guarded<float> g(x.size(), 0, 0);
  g.load(x);
  for (int v : vb::variants()) {
    float r = 0;
    ASSERT_EQ(RC_PICK(sp_sum_f32, v)(g.data(), 33, &r, SP_HINT_FAST), SP_OK);
    EXPECT_EQ(r, 16777216.0f);
    // The accurate hint sums in double, giving 2^24 + 2, which is exactly representable as a
    // float.
    ASSERT_EQ(RC_PICK(sp_sum_f32, v)(g.data(), 33, &r, SP_HINT_ACCURATE), SP_OK);
    EXPECT_EQ(r, 16777218.0f);
  }
}

}  // namespace
