// Addition against a 128-bit reference of the scale rule (integers) and the
// plain sum in the type's precision (floats), element by element, on random
// data mixed with each type's extremes.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "sp/sp.h"
#include "sp/vector/add.h"
#include "tests/common/test_data.h"

namespace {

using td::i128;

// Every member and every scale factor runs over these short lengths. The block-edge lengths run
// only once per two-vector member, at sf 1, which keeps the long buffers out of the scale-factor
// sweep.
const std::vector<int32_t> kShort = td::boundary_lengths(false);
const std::vector<int32_t> kLong = td::block_edge_lengths();

// Scale factors around each width's thresholds: zero store above 9 / 16 /
// 32, sign saturation below -7 / -15 / -30.
const std::vector<int32_t> kSfU8 = td::sf_around({2, 9, 10, -7, -8});
const std::vector<int32_t> kSfI16 = td::sf_around({2, 15, 16, 17, -15, -16});
const std::vector<int32_t> kSfI32 = td::sf_around({2, 31, 32, 33, -30, -31});

// Picks the scale-factor list by the size of one scalar part. Complex types use the list of their
// part, so sp_ci16 shares kSfI16 and sp_ci32 shares kSfI32. Any part wider than two bytes falls to
// the 32-bit list.
template <class T>
const std::vector<int32_t>& sfs_for() {
  using S = td::scalar_t<T>;
  if constexpr (sizeof(S) == 1) return kSfU8;
  else if constexpr (sizeof(S) == 2) return kSfI16;
  else return kSfI32;
}

// Scalar by scalar: the exact sum a + b (+ nothing else), scaled.
template <class T>
T ref_add(const T& a, const T& b, int32_t sf) {
  using S = td::scalar_t<T>;
  // Two slots cover the complex types' two parts. The zero initialiser keeps any slot the loop
  // does not fill defined before from_parts reads the array.
  S out[2] = {};
  for (int k = 0; k < td::Scalar<T>::count; ++k) {
    // The sum is formed in 128 bits, so no width overflows before scaling. For int32, INT32_MAX +
    // INT32_MAX = 2^32 - 2. At sf 32 that scales to just under 1 and rounds to 1, and at sf 33 to
    // just under 0.5, which gives 0, as KnownFigures expects.
    out[k] = td::ref_scale<S>(static_cast<i128>(td::part(a, k)) + static_cast<i128>(td::part(b, k)), sf);
  }
  return td::from_parts<T>(out);
}

// Common call shapes: two sources, destination, length and scale factor; or source, constant,
// destination, length and scale factor. In-place members are fitted to these shapes by the IP_VV
// and IP_VC wrappers, whose lambdas capture nothing and so convert to these pointers.
template <class T>
using VvOp = SpStatus (*)(const T*, const T*, T*, int32_t, int32_t);
template <class T>
using VcOp = SpStatus (*)(const T*, T, T*, int32_t, int32_t);

template <class T>
void sweep_vv(const char* name, VvOp<T> op) {
  // The seed comes from the member's name, so each member gets its own repeatable data stream.
  // Renaming a member in the calls below changes the data it is tested on.
  td::Rng r(std::hash<std::string>{}(name));
  // Runs one comparison of op at scale sf against ref_add over the given lengths. compare_binary
  // returns an empty string on a match and a description otherwise, and the streamed name and sf
  // identify the failing run.
  auto one = [&](int32_t sf, const std::vector<int32_t>& lens) {
    EXPECT_EQ((td::compare_binary<T, T, T>(
                  r, lens, [&](const T* a, const T* b, T* d, int32_t n) { return op(a, b, d, n, sf); },
                  [&](const T& a, const T& b) { return ref_add(a, b, sf); })),
              "")
        << name << " sf " << sf;
  };
  for (int32_t sf : sfs_for<T>()) one(sf, kShort);
  one(1, kLong);
}

template <class T>
void sweep_vc(const char* name, VcOp<T> op) {
  // Seeded from the name, as in sweep_vv.
  td::Rng r(std::hash<std::string>{}(name));
  using S = td::scalar_t<T>;
  // Constants come from each extreme of the scalar type. The second part is the bitwise complement
  // of the first, so the two parts of a complex constant differ: for int16, INT16_MAX pairs with
  // INT16_MIN.
  std::vector<T> vals;
  for (S s : td::int_extremes<S>()) {
    S parts[2] = {s, static_cast<S>(~s)};
    vals.push_back(td::from_parts<T>(parts));
  }
  vals.push_back(T{});  // zero constant
  // Most constant and scale-factor pairs run only these three lengths. The full short sweep is
  // kept for the first constant at sf 1.
  const std::vector<int32_t> few = {1, 7, 33};
  for (const T& val : vals) {
    for (int32_t sf : sfs_for<T>()) {
      EXPECT_EQ((td::compare_unary<T, T>(
                    r, (sf == 1 && &val == &vals[0]) ? kShort : few,
                    [&](const T* a, T* d, int32_t n) { return op(a, val, d, n, sf); },
                    [&](const T& a) { return ref_add(a, val, sf); })),
                "")
          << name << " val " << td::to_text(val) << " sf " << sf;
    }
  }
}

// In-place members as (a, b, dst): dst starts as a copy of b.
#define IP_VV(T, fn) \
  [](const T* a, const T* b, T* d, int32_t n, int32_t sf) { std::copy(b, b + n, d); return fn(a, d, n, sf); }
// The in-place constant form adds v into a buffer that starts as a copy of a. Like IP_VV, it
// yields a lambda without captures so it converts to the function pointer type.
#define IP_VC(T, fn) \
  [](const T* a, T v, T* d, int32_t n, int32_t sf) { std::copy(a, a + n, d); return fn(v, d, n, sf); }

// Each scaled member is run out of place and through the in-place wrapper. The name string also
// seeds the data.
TEST(Add, ScaledIntegerMembersMatchReference) {
  sweep_vv<uint8_t>("add_u8_sfs", sp_add_u8_sfs);
  sweep_vv<uint8_t>("add_u8_ip_sfs", IP_VV(uint8_t, sp_add_u8_ip_sfs));
  sweep_vv<int16_t>("add_i16_sfs", sp_add_i16_sfs);
  sweep_vv<int16_t>("add_i16_ip_sfs", IP_VV(int16_t, sp_add_i16_ip_sfs));
  sweep_vv<sp_ci16>("add_ci16_sfs", sp_add_ci16_sfs);
  sweep_vv<sp_ci16>("add_ci16_ip_sfs", IP_VV(sp_ci16, sp_add_ci16_ip_sfs));
  sweep_vv<int32_t>("add_i32_sfs", sp_add_i32_sfs);
  sweep_vv<int32_t>("add_i32_ip_sfs (entry)", IP_VV(int32_t, sp_add_i32_ip_sfs));
  sweep_vv<sp_ci32>("add_ci32_sfs", sp_add_ci32_sfs);
  sweep_vv<sp_ci32>("add_ci32_ip_sfs", IP_VV(sp_ci32, sp_add_ci32_ip_sfs));
}

TEST(Add, ScaledConstantMembersMatchReference) {
  sweep_vc<uint8_t>("addc_u8_sfs", sp_addc_u8_sfs);
  sweep_vc<uint8_t>("addc_u8_ip_sfs", IP_VC(uint8_t, sp_addc_u8_ip_sfs));
  sweep_vc<int16_t>("addc_i16_sfs", sp_addc_i16_sfs);
  sweep_vc<int16_t>("addc_i16_ip_sfs", IP_VC(int16_t, sp_addc_i16_ip_sfs));
  sweep_vc<sp_ci16>("addc_ci16_sfs", sp_addc_ci16_sfs);
  sweep_vc<sp_ci16>("addc_ci16_ip_sfs", IP_VC(sp_ci16, sp_addc_ci16_ip_sfs));
  sweep_vc<int32_t>("addc_i32_sfs", sp_addc_i32_sfs);
  sweep_vc<int32_t>("addc_i32_ip_sfs", IP_VC(int32_t, sp_addc_i32_ip_sfs));
  sweep_vc<sp_ci32>("addc_ci32_sfs", sp_addc_ci32_sfs);
  sweep_vc<sp_ci32>("addc_ci32_ip_sfs", IP_VC(sp_ci32, sp_addc_ci32_ip_sfs));
}

// The length list is the short list followed by the block-edge list, so the dispatched in-place
// entry also sees long buffers.
TEST(Add, SaturatingAndWideningMembersMatchReference) {
  td::Rng r(11);
  auto lens = kShort;
  lens.insert(lens.end(), kLong.begin(), kLong.end());
  // The sum is exact in 128 bits. With sf 0, ref_scale only has to bring it into the target range:
  // 30000 + 30000 is expected as 32767, as KnownFigures checks directly.
  auto plain = [](auto a, auto b) { return static_cast<i128>(a) + static_cast<i128>(b); };
  EXPECT_EQ((td::compare_binary<int16_t, int16_t, int16_t>(
                r, lens,
                [](const int16_t* a, const int16_t* b, int16_t* d, int32_t n) {
                  std::copy(b, b + n, d);
                  // d starts as a copy of b, so the in-place call must leave a + b in it.
                  return sp_add_i16_ip(a, d, n);  // dispatched entry
                },
                [&](int16_t a, int16_t b) { return td::ref_scale<int16_t>(plain(a, b), 0); })),
            "");
  EXPECT_EQ((td::compare_binary<int16_t, int16_t, int16_t>(
                r, kShort, sp_add_i16, [&](int16_t a, int16_t b) { return td::ref_scale<int16_t>(plain(a, b), 0); })),
            "");
  EXPECT_EQ((td::compare_binary<uint16_t, uint16_t, uint16_t>(
                r, kShort, sp_add_u16, [&](uint16_t a, uint16_t b) { return td::ref_scale<uint16_t>(plain(a, b), 0); })),
            "");
  EXPECT_EQ((td::compare_binary<uint32_t, uint32_t, uint32_t>(
                r, kShort, sp_add_u32, [&](uint32_t a, uint32_t b) { return td::ref_scale<uint32_t>(plain(a, b), 0); })),
            "");
  // The widening in-place member adds int16 data into an int32 destination that starts as a copy
  // of b.
  EXPECT_EQ((td::compare_binary<int16_t, int32_t, int32_t>(
                r, kShort,
                [](const int16_t* a, const int32_t* b, int32_t* d, int32_t n) {
                  std::copy(b, b + n, d);
                  return sp_add_i16_i32_ip(a, d, n);
                },
                [&](int16_t a, int32_t b) { return td::ref_scale<int32_t>(plain(a, b), 0); })),
            "");
  // Two bytes sum to at most 510, so the int16 result needs no saturation and a plain int addition
  // is the reference.
  EXPECT_EQ((td::compare_binary<uint8_t, uint8_t, int16_t>(
                r, kShort, sp_add_u8_i16, [&](uint8_t a, uint8_t b) { return static_cast<int16_t>(a + b); })),
            "");
  // An int16 sum lies within plus or minus 65536, which float holds exactly, so the conversion of
  // the exact sum is the reference.
  EXPECT_EQ((td::compare_binary<int16_t, int16_t, float>(
                r, kShort, sp_add_i16_f32, [&](int16_t a, int16_t b) { return static_cast<float>(plain(a, b)); })),
            "");
  // Each int16 extreme is tried as the in-place constant, and the streamed val names the failing
  // one.
  for (int16_t val : td::int_extremes<int16_t>()) {
    EXPECT_EQ((td::compare_unary<int16_t, int16_t>(
                  r, kShort,
                  [&](const int16_t* a, int16_t* d, int32_t n) {
                    std::copy(a, a + n, d);
                    return sp_addc_i16_ip(val, d, n);
                  },
                  [&](int16_t a) { return td::ref_scale<int16_t>(plain(a, val), 0); })),
              "")
        << val;
  }
}

// Figures that pin down the rounding, thresholds and shortcuts directly.
TEST(Add, KnownFigures) {
  // 60000 and -60000 are out of int16 range and must saturate to 32767 and -32768.
  int16_t s16[2] = {30000, -30000}, d16[2] = {30000, -30000};
  ASSERT_EQ(sp_add_i16_ip(s16, d16, 2), SP_OK);
  EXPECT_EQ(d16[0], 32767);
  EXPECT_EQ(d16[1], -32768);

  struct Case {
    int32_t a, b, sf, want;
  };
  // Halves round to even: 3/2 gives 2, 5/2 gives 2 and -3/2 gives -2; with sf 2, 6/4 gives 2 and
  // 10/4 gives 2. A zero sum stays 0 at sf -31, while 1 shifted up by 31 saturates to INT32_MAX.
  // Huge scale factors in either direction give 0 or INT32_MIN, and INT32_MIN + INT32_MIN
  // saturates.
  const Case cases[] = {
      {1, 2, 1, 2},   {1, 4, 1, 2},  {-1, -2, 1, -2}, {INT32_MAX, INT32_MAX, 33, 0}, {INT32_MAX, INT32_MAX, 32, 1},
      {0, 0, -31, 0}, {0, 1, -31, INT32_MAX}, {0, -1, INT32_MIN, INT32_MIN}, {5, 6, INT32_MAX, 0},
      {INT32_MIN, INT32_MIN, 0, INT32_MIN}, {3, 3, 2, 2}, {5, 5, 2, 2}, {-3, -3, 2, -2},
  };
  for (const Case& c : cases) {
    // d starts as b, so the in-place call adds a into it.
    int32_t d = c.b;
    ASSERT_EQ(sp_add_i32_ip_sfs(&c.a, &d, 1, c.sf), SP_OK);
    EXPECT_EQ(d, c.want) << c.a << " + " << c.b << " sf " << c.sf;
  }

  uint8_t u[3] = {0, 1, 200};
  // With a zero constant at sf -8, a value of 0 stays 0, while 1 becomes 256 and 200 becomes
  // 51200; both clamp to 255.
  ASSERT_EQ(sp_addc_u8_ip_sfs(0, u, 3, -8), SP_OK);
  EXPECT_EQ(u[0], 0);
  EXPECT_EQ(u[1], 255);
  EXPECT_EQ(u[2], 255);
  uint8_t z[2] = {0, 0};
  ASSERT_EQ(sp_addc_u8_ip_sfs(1, z, 2, -1000), SP_OK);  // nonzero constant: every sum saturates
  EXPECT_EQ(z[0], 255);
}

// A zero or NaN constant copies (or keeps) the data bit for bit: signed
// zeros and signalling NaN payloads survive. The complex constants have no
// such test and compute.
TEST(Add, FloatConstantShortcuts) {
  // A signalling NaN: an arithmetic add would return a quiet NaN, so only a bit-exact copy passes.
  const float snan = std::bit_cast<float>(0x7F800123u);
  const std::vector<float> src = {-0.0f, snan, 1.5f, -std::numeric_limits<float>::infinity()};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // With a -0.0 element, adding +0.0 arithmetically would give +0.0, and adding a NaN constant
  // would give NaN. Matching src exactly therefore requires the copy shortcut for each of these
  // three constants.
  for (float val : {0.0f, -0.0f, nan}) {
    // The destination is prefilled with 9.0, so a call that writes nothing is caught.
    std::vector<float> d(4, 9.0f);
    ASSERT_EQ(sp_addc_f32(src.data(), val, d.data(), 4), SP_OK);
    // first_difference yields -1 when the vectors match.
    EXPECT_EQ(td::first_difference(d, src), -1) << val;
    d = src;
    ASSERT_EQ(sp_addc_f32_ip(val, d.data(), 4), SP_OK);
    EXPECT_EQ(td::first_difference(d, src), -1) << val;
  }
  const std::vector<double> src64 = {-0.0, std::bit_cast<double>(0x7FF0000000000077ull), 3.0};
  std::vector<double> d64(3, 1.0);
  ASSERT_EQ(sp_addc_f64(src64.data(), 0.0, d64.data(), 3), SP_OK);
  EXPECT_EQ(td::first_difference(d64, src64), -1);
  d64 = src64;
  ASSERT_EQ(sp_addc_f64_ip(std::numeric_limits<double>::quiet_NaN(), d64.data(), 3), SP_OK);
  EXPECT_EQ(td::first_difference(d64, src64), -1);

  sp_cf32 c[1] = {{-0.0f, -0.0f}};
  ASSERT_EQ(sp_addc_cf32_ip({0.0f, 0.0f}, c, 1), SP_OK);
  EXPECT_FALSE(std::signbit(c[0].re));  // -0 + 0 = +0: computed
}

// The reference is one addition in F. Members must match the sum rounded once in the element type,
// not a result kept wider.
template <class F>
F fadd(F a, F b) {
  return a + b;
}

TEST(Add, FloatMembersMatchTypePrecision) {
  td::Rng r(21);
  td::DataOptions o{0.25, true};
  // Complex addition is part by part, each part rounded in its own type.
  auto cadd32 = [](const sp_cf32& a, const sp_cf32& b) { return sp_cf32{fadd(a.re, b.re), fadd(a.im, b.im)}; };
  auto cadd64 = [](const sp_cf64& a, const sp_cf64& b) { return sp_cf64{fadd(a.re, b.re), fadd(a.im, b.im)}; };
  EXPECT_EQ((td::compare_binary<float, float, float>(r, kShort, sp_add_f32, fadd<float>, o)), "");
  EXPECT_EQ((td::compare_binary<float, float, float>(
                r, kShort, [](const float* a, const float* b, float* d, int32_t n) {
                  std::copy(b, b + n, d);
                  return sp_add_f32_ip(a, d, n);
                }, fadd<float>, o)), "");
  EXPECT_EQ((td::compare_binary<double, double, double>(r, kShort, sp_add_f64, fadd<double>, o)), "");
  EXPECT_EQ((td::compare_binary<double, double, double>(
                r, kShort, [](const double* a, const double* b, double* d, int32_t n) {
                  std::copy(b, b + n, d);
                  return sp_add_f64_ip(a, d, n);
                }, fadd<double>, o)), "");
  EXPECT_EQ((td::compare_binary<sp_cf32, sp_cf32, sp_cf32>(r, kShort, sp_add_cf32, cadd32, o)), "");
  EXPECT_EQ((td::compare_binary<sp_cf32, sp_cf32, sp_cf32>(
                r, kShort, [](const sp_cf32* a, const sp_cf32* b, sp_cf32* d, int32_t n) {
                  std::copy(b, b + n, d);
                  return sp_add_cf32_ip(a, d, n);
                }, cadd32, o)), "");
  EXPECT_EQ((td::compare_binary<sp_cf64, sp_cf64, sp_cf64>(r, kShort, sp_add_cf64, cadd64, o)), "");
  EXPECT_EQ((td::compare_binary<sp_cf64, sp_cf64, sp_cf64>(
                r, kShort, [](const sp_cf64* a, const sp_cf64* b, sp_cf64* d, int32_t n) {
                  std::copy(b, b + n, d);
                  return sp_add_cf64_ip(a, d, n);
                }, cadd64, o)), "");

  const float vf = 0.375f;
  const double vd = -1e10;
  // The imaginary part of this constant is -0.0, so the complex constant path must compute rather
  // than copy, matching cadd32 exactly.
  const sp_cf32 cf{2.5f, -0.0f};
  const sp_cf64 cd{-3.25, 1e-300};
  EXPECT_EQ((td::compare_unary<float, float>(
                r, kShort, [&](const float* a, float* d, int32_t n) { return sp_addc_f32(a, vf, d, n); },
                [&](float a) { return a + vf; }, o)), "");
  EXPECT_EQ((td::compare_unary<float, float>(
                r, kShort, [&](const float* a, float* d, int32_t n) { std::copy(a, a + n, d); return sp_addc_f32_ip(vf, d, n); },
                [&](float a) { return a + vf; }, o)), "");
  EXPECT_EQ((td::compare_unary<double, double>(
                r, kShort, [&](const double* a, double* d, int32_t n) { return sp_addc_f64(a, vd, d, n); },
                [&](double a) { return a + vd; }, o)), "");
  EXPECT_EQ((td::compare_unary<double, double>(
                r, kShort, [&](const double* a, double* d, int32_t n) { std::copy(a, a + n, d); return sp_addc_f64_ip(vd, d, n); },
                [&](double a) { return a + vd; }, o)), "");
  EXPECT_EQ((td::compare_unary<sp_cf32, sp_cf32>(
                r, kShort, [&](const sp_cf32* a, sp_cf32* d, int32_t n) { return sp_addc_cf32(a, cf, d, n); },
                [&](const sp_cf32& a) { return cadd32(a, cf); }, o)), "");
  EXPECT_EQ((td::compare_unary<sp_cf32, sp_cf32>(
                r, kShort, [&](const sp_cf32* a, sp_cf32* d, int32_t n) { std::copy(a, a + n, d); return sp_addc_cf32_ip(cf, d, n); },
                [&](const sp_cf32& a) { return cadd32(a, cf); }, o)), "");
  EXPECT_EQ((td::compare_unary<sp_cf64, sp_cf64>(
                r, kShort, [&](const sp_cf64* a, sp_cf64* d, int32_t n) { return sp_addc_cf64(a, cd, d, n); },
                [&](const sp_cf64& a) { return cadd64(a, cd); }, o)), "");
  EXPECT_EQ((td::compare_unary<sp_cf64, sp_cf64>(
                r, kShort, [&](const sp_cf64* a, sp_cf64* d, int32_t n) { std::copy(a, a + n, d); return sp_addc_cf64_ip(cd, d, n); },
                [&](const sp_cf64& a) { return cadd64(a, cd); }, o)), "");
}

// ---- Argument errors, one case per signature ----

#define A(T, k) a.p<T>(k)
// Each entry gives a name, a count of pointer arguments, and a call that takes its pointers from
// the arena and its length from the caller. check_arg_errors can then vary those while the
// constant and scale factor stay fixed. The trailing true appears only on complex members.
const td::ArgCase kArgCases[] = {
    {"add_i16_ip", 2, [](const td::ArgArena& a, int32_t n) { return sp_add_i16_ip(A(int16_t, 0), A(int16_t, 1), n); }},
    {"add_i32_ip_sfs", 2, [](const td::ArgArena& a, int32_t n) { return sp_add_i32_ip_sfs(A(int32_t, 0), A(int32_t, 1), n, 3); }},
    {"add_u8_sfs", 3, [](const td::ArgArena& a, int32_t n) { return sp_add_u8_sfs(A(uint8_t, 0), A(uint8_t, 1), A(uint8_t, 2), n, 0); }},
    {"add_u8_i16", 3, [](const td::ArgArena& a, int32_t n) { return sp_add_u8_i16(A(uint8_t, 0), A(uint8_t, 1), A(int16_t, 2), n); }},
    {"add_i16_f32", 3, [](const td::ArgArena& a, int32_t n) { return sp_add_i16_f32(A(int16_t, 0), A(int16_t, 1), A(float, 2), n); }},
    {"add_i16_i32_ip", 2, [](const td::ArgArena& a, int32_t n) { return sp_add_i16_i32_ip(A(int16_t, 0), A(int32_t, 1), n); }},
    {"add_u32", 3, [](const td::ArgArena& a, int32_t n) { return sp_add_u32(A(uint32_t, 0), A(uint32_t, 1), A(uint32_t, 2), n); }},
    {"addc_u8_ip_sfs", 1, [](const td::ArgArena& a, int32_t n) { return sp_addc_u8_ip_sfs(7, A(uint8_t, 0), n, -9); }},
    {"addc_u8_sfs", 2, [](const td::ArgArena& a, int32_t n) { return sp_addc_u8_sfs(A(uint8_t, 0), 0, A(uint8_t, 1), n, 0); }},
    {"addc_i16_ip", 1, [](const td::ArgArena& a, int32_t n) { return sp_addc_i16_ip(0, A(int16_t, 0), n); }},
    {"addc_i16_ip_sfs", 1, [](const td::ArgArena& a, int32_t n) { return sp_addc_i16_ip_sfs(0, A(int16_t, 0), n, 0); }},
    {"addc_i16_sfs", 2, [](const td::ArgArena& a, int32_t n) { return sp_addc_i16_sfs(A(int16_t, 0), 0, A(int16_t, 1), n, 0); }},
    {"addc_i32_sfs", 2, [](const td::ArgArena& a, int32_t n) { return sp_addc_i32_sfs(A(int32_t, 0), 0, A(int32_t, 1), n, 0); }},
    {"addc_i32_ip_sfs", 1, [](const td::ArgArena& a, int32_t n) { return sp_addc_i32_ip_sfs(1, A(int32_t, 0), n, 40); }},
    {"addc_ci16_ip_sfs", 1, [](const td::ArgArena& a, int32_t n) { return sp_addc_ci16_ip_sfs({1, 1}, A(sp_ci16, 0), n, 40); }},
    {"addc_ci32_sfs", 2, [](const td::ArgArena& a, int32_t n) { return sp_addc_ci32_sfs(A(sp_ci32, 0), {1, 1}, A(sp_ci32, 1), n, 1); }},
    {"add_ci16_ip_sfs", 2, [](const td::ArgArena& a, int32_t n) { return sp_add_ci16_ip_sfs(A(sp_ci16, 0), A(sp_ci16, 1), n, 1); }, true},
    {"add_ci16_sfs", 3, [](const td::ArgArena& a, int32_t n) { return sp_add_ci16_sfs(A(sp_ci16, 0), A(sp_ci16, 1), A(sp_ci16, 2), n, 1); }, true},
    {"add_ci32_ip_sfs", 2, [](const td::ArgArena& a, int32_t n) { return sp_add_ci32_ip_sfs(A(sp_ci32, 0), A(sp_ci32, 1), n, 99); }, true},
    {"add_ci32_sfs", 3, [](const td::ArgArena& a, int32_t n) { return sp_add_ci32_sfs(A(sp_ci32, 0), A(sp_ci32, 1), A(sp_ci32, 2), n, 1); }, true},
    {"add_cf32_ip", 2, [](const td::ArgArena& a, int32_t n) { return sp_add_cf32_ip(A(sp_cf32, 0), A(sp_cf32, 1), n); }, true},
    {"add_cf32", 3, [](const td::ArgArena& a, int32_t n) { return sp_add_cf32(A(sp_cf32, 0), A(sp_cf32, 1), A(sp_cf32, 2), n); }, true},
    {"add_cf64_ip", 2, [](const td::ArgArena& a, int32_t n) { return sp_add_cf64_ip(A(sp_cf64, 0), A(sp_cf64, 1), n); }, true},
    {"add_cf64", 3, [](const td::ArgArena& a, int32_t n) { return sp_add_cf64(A(sp_cf64, 0), A(sp_cf64, 1), A(sp_cf64, 2), n); }, true},
    {"add_f32_ip", 2, [](const td::ArgArena& a, int32_t n) { return sp_add_f32_ip(A(float, 0), A(float, 1), n); }},
    {"add_f64", 3, [](const td::ArgArena& a, int32_t n) { return sp_add_f64(A(double, 0), A(double, 1), A(double, 2), n); }},
    {"addc_f32_ip", 1, [](const td::ArgArena& a, int32_t n) { return sp_addc_f32_ip(0.0f, A(float, 0), n); }},
    {"addc_f32", 2, [](const td::ArgArena& a, int32_t n) { return sp_addc_f32(A(float, 0), 0.0f, A(float, 1), n); }},
    {"addc_f64", 2, [](const td::ArgArena& a, int32_t n) { return sp_addc_f64(A(double, 0), NAN, A(double, 1), n); }},
    {"addc_cf64_ip", 1, [](const td::ArgArena& a, int32_t n) { return sp_addc_cf64_ip({1, 2}, A(sp_cf64, 0), n); }},
    {"addc_cf32", 2, [](const td::ArgArena& a, int32_t n) { return sp_addc_cf32(A(sp_cf32, 0), {1, 2}, A(sp_cf32, 1), n); }},
};
#undef A

// An empty string means every argument case of that member met its expectations.
TEST(Add, ArgumentErrorsWriteNothing) {
  for (const auto& c : kArgCases) EXPECT_EQ(td::check_arg_errors(c), "");
}

}  // namespace
