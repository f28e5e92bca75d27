// Primitive adapters: argument widening, the fixed arguments and the FIR
// builders, against plain reference models.
#include "engine/dsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/ec_instance.h"
#include "sp/core/sp_exact.h"
#include "tests/common/test_data.h"

namespace {

using sp::i128;

// Scales an exact 128-bit value with the library's own scale_sfs, so every expected value below is
// built from products and sums that cannot overflow before the single final scaling.
template <class T>
T RefScale(i128 v, int sf) {
  return sp::scale_sfs<T>(v, sf);
}

TEST(DspAdapters, ScaleAndEnergyMatchReference) {
  td::Rng r(21);
  for (int it = 0; it < 300; ++it) {
    const uint16_t n = static_cast<uint16_t>(r.range(1, 300));
    auto x = td::random_vector<int16_t>(r, n);
    // The range is halved after drawing, so the gain lies in -20000..20000 and fits int16 without
    // wrapping.
    const int16_t g = static_cast<int16_t>(r.range(-40000, 40000) / 2);
    const int16_t sf = static_cast<int16_t>(r.range(0, 16));
    std::vector<int16_t> y(n);
    ASSERT_EQ(DspScaleI16(g, x.data(), n, sf, y.data()), SP_OK);
    for (int i = 0; i < n; ++i) ASSERT_EQ(y[i], RefScale<int16_t>(static_cast<i128>(x[i]) * g, sf)) << i;

    i128 e = 0;
    for (int i = 0; i < n; ++i) e += static_cast<i128>(x[i]) * x[i];
    int32_t out = 0;
    ASSERT_EQ(DspEnergyI16(x.data(), n, sf, &out), SP_OK);
    ASSERT_EQ(out, RefScale<int32_t>(e, sf));

    auto w = td::random_vector<int32_t>(r, n > 262 ? 262 : n);
    const uint16_t sh = static_cast<uint16_t>(r.range(0, 40));
    i128 es = 0;
    for (int32_t v : w) {
      // The reference reduces the shift modulo 32 before the arithmetic shift and wraps the result
      // to 16 bits before squaring; for example, sh = 35 is modelled as a shift of 3.
      const int16_t t = sp::wrap16(sp::asr32(v, sh % 32));
      es += static_cast<i128>(t) * t;
    }
    ASSERT_EQ(DspEnergyShiftedI32(w.data(), static_cast<uint16_t>(w.size()), sh, sf, &out), SP_OK);
    ASSERT_EQ(out, RefScale<int32_t>(es, sf));
  }
  // A count of 0 reaches the primitive, which refuses it.
  int32_t out = 0;
  const int16_t one = 1;
  EXPECT_EQ(DspEnergyI16(&one, 0, 0, &out), SP_ERR_SIZE);
}

// 32 samples of -32768 square to 2^30 each, for a total of 2^35, which is above INT32_MAX, so the
// sum is expected to saturate; four 3s give 4 x 9 = 36.
TEST(DspAdapters, SumSquaresSaturatesAndMaxIndexIsFirst) {
  std::vector<int16_t> x(32, -32768);
  int32_t out = 0;
  DspSumSquaresI16(x.data(), 32, &out);
  EXPECT_EQ(out, 0x7fffffff);
  x.assign(4, 3);
  DspSumSquaresI16(x.data(), 4, &out);
  EXPECT_EQ(out, 36);

  // The maximum 9 occurs at indices 1, 3 and 4, and the expected index is the first, 1.
  const int32_t v[] = {5, 9, -100, 9, 9};
  int16_t idx = -1;
  DspMaxIndexI32(v, 5, &idx);
  EXPECT_EQ(idx, 1);

  // The last pair pits 32767 against -32768, so the minimum is checked at both int16 extremes.
  const int16_t a[] = {1, -5, 7, 32767}, b[] = {2, -6, 7, -32768};
  int16_t m[4];
  DspMinPairI16(a, b, 4, m);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m[i], std::min(a[i], b[i]));

  const int16_t w16[] = {-3, 32767};
  int32_t w32[2];
  // The product is widened, not scaled: -65 x -3 = 195, and -65 x 32767 = -2129855 still fits
  // int32.
  DspWidenScaleI16(-65, w16, 2, w32);
  EXPECT_EQ(w32[0], 195);
  EXPECT_EQ(w32[1], -65 * 32767);
}

// Each pre-shift variant must equal the plain dot product taken over a copy of a whose values were
// first shifted right by pre.
TEST(DspAdapters, PreShiftedDotsEqualDotOfShiftedCopy) {
  td::Rng r(4);
  for (int it = 0; it < 100; ++it) {
    const uint16_t n = static_cast<uint16_t>(r.range(1, 256));
    auto a = td::random_vector<int32_t>(r, n);
    auto b = td::random_vector<int32_t>(r, n);
    auto c = td::random_vector<int16_t>(r, n);
    const int16_t pre = static_cast<int16_t>(r.range(0, 20));
    const int16_t sf = static_cast<int16_t>(r.range(0, 40));
    std::vector<int32_t> shifted(n);
    for (int i = 0; i < n; ++i) shifted[i] = a[i] >> pre;
    int32_t want = 0, got = 0;
    DspDotI32(shifted.data(), b.data(), n, sf, &want);
    DspDotI32PreShift(a.data(), pre, b.data(), n, sf, &got);
    ASSERT_EQ(got, want);
    DspDotI16I32(shifted.data(), c.data(), n, sf, &want);
    DspDotI16I32PreShift(a.data(), pre, c.data(), n, sf, &got);
    ASSERT_EQ(got, want);
  }
}

// Output i uses x[i + 1 .. i + 16] against h[0 .. 15], so 32 outputs need 48 input samples; y[0],
// for example, reads x[1 .. 16].
TEST(DspFir, PlainAndCrossfadeMatchReference) {
  td::Rng r(9);
  for (int it = 0; it < 200; ++it) {
    auto x = td::random_vector<int16_t>(r, 48);
    auto h = td::random_vector<int16_t>(r, 16);
    auto h2 = td::random_vector<int16_t>(r, 16);
    std::vector<int16_t> y(32), scratch(16);
    DspFir(x.data(), 32, h.data(), 16, y.data());
    for (int i = 0; i < 32; ++i) {
      i128 s = 0;
      for (int j = 0; j < 16; ++j) s += static_cast<i128>(x[i + 1 + j]) * h[j];
      ASSERT_EQ(y[i], RefScale<int16_t>(s, 13)) << i;
    }
    DspFirCrossfade(x.data(), 16, h.data(), h2.data(), scratch.data(), 16, y.data());
    for (int i = 0; i < 16; ++i) {
      // The weight rises by 2047 per output, from 0 at i = 0 to 30705 at i = 15; the >> 16 leaves
      // about half the blended tap, which the sum's scale of 12 instead of 13 offsets.
      const int32_t w = 2047 * i;
      i128 s = 0;
      for (int j = 0; j < 16; ++j) {
        const int16_t t = static_cast<int16_t>((h2[j] * w + h[j] * (32767 - w)) >> 16);
        s += static_cast<i128>(x[i + 1 + j]) * t;
      }
      ASSERT_EQ(y[i], RefScale<int16_t>(s, 12)) << i;
    }
  }
}

// Sixteen products of (-32768)^2 total 2^34, which is still 2^21 after scaling by 13, so every
// output saturates to 32767; with taps of 32767 the products are negative and saturate to -32768.
TEST(DspFir, FullScaleSaturatesAndStatusesAreTheDotProducts) {
  std::vector<int16_t> x(48, -32768), h(16, -32768), y(32, 0);
  EXPECT_EQ(DspFir(x.data(), 32, h.data(), 16, y.data()), SP_OK);
  for (int16_t v : y) EXPECT_EQ(v, 32767);
  h.assign(16, 32767);
  DspFir(x.data(), 32, h.data(), 16, y.data());
  for (int16_t v : y) EXPECT_EQ(v, -32768);
  // The statuses of sp_dot_i16_sfs: a missing tap or output vector, no taps.
  EXPECT_EQ(DspFir(x.data(), 32, nullptr, 16, y.data()), SP_ERR_NULL);
  EXPECT_EQ(DspFir(x.data(), 32, h.data(), 0, y.data()), SP_ERR_SIZE);
  // With no outputs requested, zero taps still give SP_OK, unlike the one-output case above.
  EXPECT_EQ(DspFir(x.data(), 0, h.data(), 0, y.data()), SP_OK);
}

TEST(DspTransforms, InverseI32ModeScales) {
  EcWorkspace ws{};
  ASSERT_EQ(EcWorkspaceCreate(&ws), KELVRA_EC_OK);
  std::vector<int32_t> a(256, 0), b(256, 0);
  a[0] = b[0] = 1 << 20;  // DC only: every output equals the DC value
  DspInvReal256I32(&ws, a.data(), 0);
  DspInvReal256I32(&ws, b.data(), 1);
  EXPECT_EQ(a[5], 1 << 20);
  // Mode 1 scales the flat output down by 2^8: 2^20 becomes 2^12.
  EXPECT_EQ(b[5], 1 << 12);
  EXPECT_EQ(EcWorkspaceRelease(&ws), 0);
  // Release is expected to clear the workspace's buffer pointers as well as return 0.
  EXPECT_EQ(ws.SpecReal16Order8, nullptr);
  EXPECT_EQ(ws.WorkSplit32Order8, nullptr);
}

}  // namespace
