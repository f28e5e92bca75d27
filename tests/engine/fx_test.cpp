// Fixed-point helpers: the documented edge cases and plain 64-bit reference
// models on random data.
#include "engine/fx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/common/test_data.h"

namespace {

// Returns the index of the highest set bit, or -1 for zero, by scanning all 64 bits and keeping
// the last one found; for example 0x100 gives 8.
int RefHighBit(uint64_t v) {
  int p = -1;
  for (int b = 0; b < 64; ++b)
    if ((v >> b) & 1u) p = b;
  return p;
}

// Gives the exponent of the magnitude, clamped to 0..30. Zero gives 0. INT32_MIN has magnitude
// 2^31, so its bit 31 is clamped to 30.
int RefExponent32(int64_t v) {
  const uint64_t m = static_cast<uint64_t>(v < 0 ? -v : v);
  const int p = RefHighBit(m);
  return p < 0 ? 0 : (p > 30 ? 30 : p);
}

// The table pins these cases. A zero divisor saturates to ±32767 with exponent 14, and a zero
// numerator gives 0 with exponent 0. Otherwise the mantissa lies in 16384..32767 in magnitude,
// e.g. 1/1 = 16384 x 2^-14.
TEST(FxDivide, DocumentedCases) {
  struct Case {
    int32_t a;
    int16_t b;
    int16_t mant, exp;
  } cases[] = {
      {1, 0, 32767, 14}, {-5, 0, -32767, 14}, {0, 7, 0, 0}, {1, 1, 16384, -14}, {-1, 1, -16384, -14},
      {3, -2, -24576, -14},  // 1.5 = 24576 x 2^-14, negated
  };
  for (const Case& c : cases) {
    int16_t m = 0, e = 0;
    FxDivide(c.a, c.b, &m, &e);
    EXPECT_EQ(m, c.mant) << c.a << "/" << c.b;
    EXPECT_EQ(e, c.exp) << c.a << "/" << c.b;
  }
  // -2^31 / -32768 is taken as (2^31 - 1) / 32767: positive.
  int16_t m = 0, e = 0;
  // Pairing each extreme with its maximum checks that both minimums are clamped before dividing,
  // so the sign comes out positive.
  FxDivide(INT32_MIN, INT16_MIN, &m, &e);
  int16_t m2 = 0, e2 = 0;
  FxDivide(INT32_MAX, INT16_MAX, &m2, &e2);
  EXPECT_GT(m, 0);
  EXPECT_EQ(m, m2);
  EXPECT_EQ(e, e2);
}

TEST(FxDivide, MatchesReferenceOnRandomInputs) {
  td::Rng r(7);
  for (int it = 0; it < 20000; ++it) {
    // Random values are shifted right by a random count so that every magnitude is reached, not
    // just values near full scale.
    const int32_t a = static_cast<int32_t>(r.range(INT32_MIN, INT32_MAX) >> r.range(0, 31));
    const int16_t b = static_cast<int16_t>(r.range(INT16_MIN, INT16_MAX) >> r.range(0, 15));
    int16_t m = 0, e = 0;
    FxDivide(a, b, &m, &e);
    // The divide still runs on a zero divisor so that case is exercised, but its result is checked
    // only by the documented cases above.
    if (b == 0) continue;
    // The reference clamps the minimums the same way as the documented INT32_MIN / INT16_MIN case.
    const int64_t aa = a == INT32_MIN ? INT32_MAX : std::llabs(a);
    const int64_t bb = b == INT16_MIN ? INT16_MAX : std::llabs(b);
    const int sign = ((a < 0) != (b < 0)) ? -1 : 1;
    // The quotient scaled by 2^16 and truncated. For a = 1, b = 1 this gives q = 65536, so p = 16,
    // mag = 65536 x 2^-2 = 16384 and e = 16 - 30 = -14, which matches the documented case.
    const uint64_t q = static_cast<uint64_t>(aa) * 65536 / static_cast<uint64_t>(bb);
    if (q == 0) {
      EXPECT_EQ(m, 0);
      EXPECT_EQ(e, 0);
      continue;
    }
    const int p = RefHighBit(q);
    const int64_t mag = static_cast<int64_t>(std::ldexp(static_cast<long double>(q), 14 - p));  // truncates
    ASSERT_EQ(m, sign * mag) << a << "/" << b;
    ASSERT_EQ(e, p - 30);
    // Any non-zero result must be normalised so that bit 14 of the magnitude is set.
    ASSERT_GE(std::abs(m), 16384);
  }
}

TEST(FxExponent, DocumentedCases) {
  int16_t e = -1;
  // -32768 anywhere in the array gives 14, whichever position it is in. 1 gives 0, and 0x4000
  // gives 14.
  const int16_t v1[] = {-32768, 0}, v2[] = {0, -32768}, v3[] = {1}, v4[] = {0x4000};
  FxExponentI16(v1, 2, &e);
  EXPECT_EQ(e, 14);
  FxExponentI16(v2, 2, &e);
  EXPECT_EQ(e, 14);
  FxExponentI16(v3, 1, &e);
  EXPECT_EQ(e, 0);
  FxExponentI16(v4, 1, &e);
  EXPECT_EQ(e, 14);
  // Random arrays of 1..139 values, shifted by random counts so that every exponent turns up; the
  // expected exponent is that of the largest magnitude, capped at 14.
  td::Rng r(2);
  for (int it = 0; it < 2000; ++it) {
    std::vector<int16_t> x = td::random_vector<int16_t>(r, static_cast<size_t>(r.range(1, 140)));
    for (int16_t& v : x) v = static_cast<int16_t>(v >> r.range(0, 15));
    int32_t m = 0;
    for (const int16_t v : x) m = std::max(m, std::abs(static_cast<int32_t>(v)));
    FxExponentI16(x.data(), static_cast<uint16_t>(x.size()), &e);
    ASSERT_EQ(e, std::min(RefExponent32(m), 14));  // -32768 counts as 14
  }
  // In the 32-bit form INT32_MIN gives 30 and {0, 0, -3} gives 1.
  const int32_t w1[] = {INT32_MIN, 5}, w2[] = {0, 0, -3};
  FxExponentI32(w1, 2, &e);
  EXPECT_EQ(e, 30);
  FxExponentI32(w2, 3, &e);
  EXPECT_EQ(e, 1);
  // e is preset to -1 so the check proves that a zero count still writes 0.
  e = -1;
  FxExponentI32(w1, 0, &e);
  EXPECT_EQ(e, 0);

  // The pinned left shifts: 1 needs 14 and 3 needs 13 to reach bit 14. 0 and -32768 both give 15,
  // while -1 and 0x7fff give 0.
  const struct {
    int16_t v, shift;
  } norm[] = {{1, 14}, {0x4000, 0}, {0, 15}, {-32768, 15}, {3, 13}, {-1, 0}, {0x7fff, 0}};
  for (const auto& c : norm) {
    int16_t s = -1;
    FxNormShift16(c.v, &s);
    EXPECT_EQ(s, c.shift) << c.v;
  }
  // The pinned high-bit positions: 0 and INT32_MIN give -1, -1 gives 30, and INT32_MAX gives 30.
  const struct {
    int32_t v;
    int16_t pos;
  } hb[] = {{0, -1}, {1, 0}, {INT32_MAX, 30}, {INT32_MIN, -1}, {-1, 30}, {0x100, 8}};
  for (const auto& c : hb) {
    int16_t p = 99;
    FxHighBitI32(c.v, &p);
    EXPECT_EQ(p, c.pos) << c.v;
  }
}

TEST(FxLevels, DocumentedCasesAndReference) {
  // FxLevel90 rises 3 per bit from a floor of -90: 2 gives -87 and 2^29 gives -3. Both 0 and 1 sit
  // at -90, and INT32_MIN gives 0. FxLevel84 reads 6 higher, so 2^29 gives 3.
  const int32_t x[] = {0, 1, 1 << 29, 2, INT32_MIN};
  int32_t lv[5];
  FxLevel90(x, 5, lv);
  EXPECT_EQ(lv[0], -90);
  EXPECT_EQ(lv[1], -90);
  EXPECT_EQ(lv[2], -3);
  EXPECT_EQ(lv[3], -87);
  EXPECT_EQ(lv[4], 0);
  FxLevel84(x, 5, lv);
  EXPECT_EQ(lv[2], 3);

  // A code is 4 x exponent plus, from exponent 4 up, the two bits just below the top. 0x60 has
  // exponent 6 and next bits 10, so it gives 24 + 2 = 26. 8 has exponent 3 and gives just 12.
  // 0x7fffffff gives 4 x 30 + 3 = 123.
  const int32_t y[] = {0x60, 8, 0, 16, 0x7fffffff};
  int8_t codes[5];
  FxLevelCode(y, 5, 0, codes);
  EXPECT_EQ(codes[0], 26);
  EXPECT_EQ(codes[1], 12);
  EXPECT_EQ(codes[2], 0);
  EXPECT_EQ(codes[3], 16);   // e = 4, bits below the top: 00
  EXPECT_EQ(codes[4], 123);  // 4 x 30 + 3
  // An offset of 3 takes 4 x 2 x 3 = 24 off the code.
  FxLevelCode(y, 1, 3, codes);
  EXPECT_EQ(codes[0], 26 - 24);

  td::Rng r(11);
  // The first eight iterations use INT32_MIN through INT32_MIN + 7, so the clamped exponent of 30
  // is covered for negative inputs.
  for (int it = 0; it < 5000; ++it) {
    // Negative values and INT32_MIN too (their exponent is that of the magnitude).
    const int32_t v = it < 8 ? INT32_MIN + it : static_cast<int32_t>(r.range(INT32_MIN, INT32_MAX) >> r.range(0, 30));
    const int16_t off = static_cast<int16_t>(r.range(-40, 40));
    int8_t c = 0;
    FxLevelCode(&v, 1, off, &c);
    const int e = RefExponent32(v);
    // With offsets of ±40 the code can leave the int8 range, so only its low byte is compared.
    int64_t want = 4 * (e - 2 * off);
    if (e >= 4) want += (v >> (e - 2)) & 3;
    ASSERT_EQ(c, static_cast<int8_t>(static_cast<uint8_t>(want & 0xff))) << v << " " << off;
  }
}

TEST(FxVector, CountsCrossingsAndNarrowing) {
  // Only magnitudes above 31000 count. 31000 and -31000 are left out, so the four remaining
  // non-zero values give 4.
  const int16_t clip[] = {31000, -31000, 31001, -31001, 32767, -32768, 0};
  int16_t n = 0;
  FxCountClipped(clip, 7, &n);
  EXPECT_EQ(n, 4);

  // Zero counts as non-negative, so {0, -1, 0, -1} has three crossings. The empty array and the
  // all-negative array both give 0 and 0.
  struct ZC {
    std::vector<int16_t> x;
    int16_t crossings, first;
  } zc[] = {{{-5, 3, -2}, 2, 2}, {{3, 4}, 0, 0}, {{0, -1, 0, -1}, 3, 1}, {{-1, -2}, 0, 0}, {{}, 0, 0}};
  for (const ZC& c : zc) {
    int16_t k = -1, f = -1;
    FxZeroCrossings(c.x.data(), static_cast<int16_t>(c.x.size()), &k, &f);
    EXPECT_EQ(k, c.crossings);
    EXPECT_EQ(f, c.first);
  }
  // A negative count is treated like an empty array, and both outputs are still written.
  int16_t k = -1, f = -1;
  FxZeroCrossings(zc[0].x.data(), -3, &k, &f);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(f, 0);

  // Shift counts are taken modulo 32; narrowing keeps the low 16 bits.
  const int32_t src[] = {0x12345678, -0x12345678, 1, INT32_MIN};
  // A shift of 36 acts as 4. The right shift is arithmetic before narrowing, so negative inputs
  // keep their sign bits.
  int16_t out[4];
  FxShiftRightNarrowI32(src, 4, 36, out);
  EXPECT_EQ(out[0], static_cast<int16_t>(0x12345678 >> 4));
  EXPECT_EQ(out[1], static_cast<int16_t>(-0x12345678 >> 4));
  EXPECT_EQ(out[3], static_cast<int16_t>(INT32_MIN >> 4));
  // A shift of 33 acts as 1. INT32_MIN shifted left by 1 leaves 0 in the low 16 bits.
  FxShiftLeftNarrowI32(src, 4, 33, out);
  EXPECT_EQ(out[0], static_cast<int16_t>(0x5678 << 1));
  EXPECT_EQ(out[2], 2);
  EXPECT_EQ(out[3], 0);
  // Narrowing keeps only the low 16 bits: 0x12345678 gives 0x5678 and INT32_MIN gives 0.
  FxNarrowI32(src, 4, out);
  EXPECT_EQ(out[0], 0x5678);
  EXPECT_EQ(out[3], 0);

  // 32768 + 32767 + 1 = 65536; -32768 is summed as 32768 in 32 bits, with no saturation.
  const int16_t abs_in[] = {-32768, 32767, -1};
  int32_t s = 0;
  FxSumAbsI16(abs_in, 3, &s);
  EXPECT_EQ(s, 65536);
  // s still holds 65536 from the call above, so this proves that a zero count writes 0.
  FxSumAbsI16(abs_in, 0, &s);
  EXPECT_EQ(s, 0);

  // Each element becomes the larger of itself and the byte: -200 becomes -128, 6 stays 6, and 100
  // becomes 127.
  const int8_t bytes[] = {-128, 5, 127};
  int16_t dst[] = {-200, 6, 100};
  FxMaxBytesIntoI16(bytes, 3, dst);
  EXPECT_EQ(dst[0], -128);
  EXPECT_EQ(dst[1], 6);
  EXPECT_EQ(dst[2], 127);
}

TEST(FxWindowBackward, WalksWindowAndOutputBackwards) {
  const int16_t w[4] = {8192, 16384, 32767, -32768};
  const int16_t x[3] = {1000, -2000, 32767};
  int16_t out[4] = {7, 7, 7, 7};
  // The signal is read forwards while the window and the output are walked down from their last
  // elements. Each product is shifted right by 15, and out[0] staying 7 shows that only three
  // samples are written.
  FxWindowBackward(x, w + 3, 3, out + 3);
  EXPECT_EQ(out[3], static_cast<int16_t>((-32768 * 1000) >> 15));
  EXPECT_EQ(out[2], static_cast<int16_t>((32767 * -2000) >> 15));
  EXPECT_EQ(out[1], static_cast<int16_t>((16384 * 32767) >> 15));
  EXPECT_EQ(out[0], 7);
}

TEST(FxLfsr16, StepsAndPeriod) {
  uint16_t state = 0x1234;
  int16_t ph[4] = {42, -1, -1, -1};
  // The first output is left as it is, and each later one holds the low 6 bits of the register
  // after one step.
  FxLfsr16(4, &state, ph);
  EXPECT_EQ(ph[0], 42);
  // Reference register: feedback of bits 15, 13, 12, 10.
  uint32_t s = 0x1234;
  for (int i = 1; i < 4; ++i) {
    const uint32_t f = ((s >> 15) ^ (s >> 13) ^ (s >> 12) ^ (s >> 10)) & 1;
    s = ((s << 1) | f) & 0xffff;
    EXPECT_EQ(ph[i], static_cast<int16_t>(s & 63));
  }
  EXPECT_EQ(state, s);

  // Every count (the register runs several bits a step) and seeds with
  // every feedback bit set and clear.
  for (const uint16_t seed : {0x1234, 0xffff, 0x0001, 0x8000, 0xb400, 0x4bff}) {
    // Counts 2..70 cover every step alignment. The seeds include 0xb400, which has all four
    // feedback bits set, and 0x4bff, which has all four clear.
    for (uint16_t count = 2; count <= 70; ++count) {
      std::vector<int16_t> got(count, -1);
      uint16_t g = seed;
      FxLfsr16(count, &g, got.data());
      uint32_t r = seed;
      for (int i = 1; i < count; ++i) {
        const uint32_t f = ((r >> 15) ^ (r >> 13) ^ (r >> 12) ^ (r >> 10)) & 1;
        r = ((r << 1) | f) & 0xffff;
        ASSERT_EQ(got[i], static_cast<int16_t>(r & 63)) << seed << " count " << count << " step " << i;
      }
      ASSERT_EQ(g, r) << seed << " count " << count;
    }
  }

  // Counts of 1 and 0 take no steps, so the state must stay the same.
  uint16_t unchanged = 0xbeef;
  FxLfsr16(1, &unchanged, ph);
  FxLfsr16(0, &unchanged, ph);
  EXPECT_EQ(unchanged, 0xbeef);

  // Maximal length: the register returns to its seed after 65535 steps.
  std::vector<int16_t> buf(65536);
  // A count of 65535 gives 65534 steps, because the first output is not a step. One more step
  // makes 65535, and returning to 0x1234 then shows the register has the maximal period.
  uint16_t st = 0x1234;
  FxLfsr16(65535, &st, buf.data());  // 65534 steps
  EXPECT_NE(st, 0x1234);
  FxLfsr16(2, &st, buf.data());  // one more
  EXPECT_EQ(st, 0x1234);
}

TEST(FxTables, CloseToCosineAndSine) {
  for (int k = 0; k < 64; ++k) {
    const double a = 2 * M_PI * k / 64;
    EXPECT_NEAR(FxCosTable64[k], 32767 * std::cos(a), 3.5) << k;
    EXPECT_NEAR(FxSinTable64[k], 32767 * std::sin(a), 10) << k;
  }
  // Outputs are interleaved cosine and sine pairs. For -32768 at phase 48, the expected 0 and
  // 32767 rely on the tables holding 0 and -32767 there.
  const int16_t mag[2] = {16384, -32768};
  const int16_t ph[2] = {8, 48};
  int16_t out[4];
  FxPolarToRect(mag, 2, ph, out);
  EXPECT_EQ(out[0], (16384 * FxCosTable64[8]) >> 15);
  EXPECT_EQ(out[1], (16384 * FxSinTable64[8]) >> 15);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], static_cast<int16_t>((-32768 * -32767) >> 15));
}

TEST(FxBlockFloat, NormalisedDotsMatchReference) {
  td::Rng r(3);
  for (int it = 0; it < 2000; ++it) {
    const uint16_t n = static_cast<uint16_t>(r.range(0, 140));
    auto a = td::random_vector<int32_t>(r, n);
    auto b = td::random_vector<int32_t>(r, n);
    auto c = td::random_vector<int16_t>(r, n);
    const int16_t pre = static_cast<int16_t>(r.range(0, 33));
    // The reference shifts each operand by pre (a shift of 32 or more leaves only the sign) and
    // wraps each product to 32 bits. It then sums exactly in 128 bits.
    __int128 s = 0;
    for (int i = 0; i < n; ++i) {
      const int64_t x = pre >= 32 ? (a[i] < 0 ? -1 : 0) : (a[i] >> pre);
      const int64_t y = pre >= 32 ? (b[i] < 0 ? -1 : 0) : (b[i] >> pre);
      s += static_cast<int32_t>(static_cast<uint32_t>(x * y));
    }
    int32_t m = 0;
    int16_t e = 0;
    FxDotNormalizedI32(a.data(), b.data(), pre, n, &m, &e);
    // n can be 0, so an empty sum is covered; a zero sum pins exponent -31 for the 32-bit form and
    // -15 for the 16-bit form.
    if (s == 0) {
      EXPECT_EQ(m, 0);
      EXPECT_EQ(e, -31);
    } else {
      const uint64_t M = static_cast<uint64_t>(s < 0 ? -s : s);
      const int p = RefHighBit(M);
      ASSERT_EQ(e, p - 30);
      const int64_t mag = p >= 30 ? static_cast<int64_t>(M >> (p - 30)) : static_cast<int64_t>(M << (30 - p));
      ASSERT_EQ(m, s < 0 ? -mag : mag);
    }

    // Same check for the 16-bit by 32-bit dot product, with the mantissa's top bit at 14 instead
    // of 30.
    __int128 t = 0;
    for (int i = 0; i < n; ++i) t += static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(c[i]) * b[i]));
    int16_t m16 = 0;
    FxDotNormalizedI16I32(c.data(), b.data(), n, &m16, &e);
    if (t == 0) {
      EXPECT_EQ(m16, 0);
      EXPECT_EQ(e, -15);
    } else {
      const uint64_t M = static_cast<uint64_t>(t < 0 ? -t : t);
      const int p = RefHighBit(M);
      ASSERT_EQ(e, p - 14);
      const int64_t mag = p >= 14 ? static_cast<int64_t>(M >> (p - 14)) : static_cast<int64_t>(M << (14 - p));
      ASSERT_EQ(m16, t < 0 ? -mag : mag);
    }
  }
}

TEST(FxCorrelation, KernelsMatchReference) {
  td::Rng r(5);
  for (int it = 0; it < 200; ++it) {
    auto x = td::random_vector<int16_t>(r, 160);
    auto y = td::random_vector<int16_t>(r, 160);
    auto rr = td::random_vector<int32_t>(r, 128);
    const int16_t n = static_cast<int16_t>(r.range(1, 160));
    // Every shift the clamp lets through, and full-scale edges (products of
    // 2^30) now and then.
    const int16_t esh = static_cast<int16_t>(it < 41 ? it : r.range(0, 16));
    // Every seventh iteration puts -32768 in every third sample and makes the last samples full
    // scale, so products of 2^30 appear.
    if (it % 7 == 0) {
      for (int i = 0; i < 160; i += 3) y[i] = x[i] = -32768;
      y[n - 1] = -32768;
      x[n - 1] = static_cast<int16_t>(it % 2 == 0 ? -32768 : 32767);
    }
    auto want = rr;
    // Entry 0 is never touched. Entries 1..127 each gain (y[i]·y[n-1] − x[i]·x[n-1]) / 2^esh,
    // rounded half up through the floor, with wrapping addition.
    for (int i = 0; i < 127; ++i) {
      const int64_t d = static_cast<int64_t>(y[i]) * y[n - 1] - static_cast<int64_t>(x[i]) * x[n - 1];
      const double half = esh > 0 ? std::ldexp(1.0, esh - 1) : 0.0;
      const auto q = static_cast<int64_t>(std::floor((static_cast<double>(d) + half) / std::ldexp(1.0, esh)));
      want[i + 1] = static_cast<int32_t>(static_cast<uint32_t>(want[i + 1]) + static_cast<uint32_t>(q));
    }
    FxCorrelationUpdate127(rr.data(), n, x.data(), y.data(), esh);
    ASSERT_EQ(rr, want);

    // The dot product of 128 terms is floored by 2^(sh+7) and clamped to the int32 range.
    const int16_t sh = static_cast<int16_t>(r.range(0, 31));
    double s = 0;
    for (int i = 0; i < 128; ++i) s += static_cast<double>(rr[i]) * x[i];
    const double q = std::floor(s / std::ldexp(1.0, sh + 7));
    int32_t out = 0;
    FxDot128Shifted(rr.data(), sh, x.data(), &out);
    ASSERT_EQ(out, static_cast<int32_t>(std::clamp(q, -2147483648.0, 2147483647.0)));

    // post runs up to 39. The sum of the wrapped 32-bit products is kept in 64 bits, shifted, and
    // then cut to 32 bits.
    const int16_t pre = static_cast<int16_t>(r.range(0, 31)), post = static_cast<int16_t>(r.range(0, 40));
    int64_t s2 = 0;
    for (int i = 0; i < 128; ++i) s2 += static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(rr[i] >> pre) * (want[i] >> pre)));
    FxDotShiftedI32(rr.data(), want.data(), pre, 128, post, &out);
    ASSERT_EQ(out, static_cast<int32_t>(static_cast<uint64_t>(post >= 64 ? (s2 < 0 ? -1 : 0) : (s2 >> post))));
  }
}

// The 32-bit lanes the kernels sum in must never overflow: the full-scale
// cases (-32768 everywhere, sums of 2^37) sit beside random data.
TEST(FxCorrelation, DotShiftedIsExactAtFullScale) {
  for (const int16_t v : {static_cast<int16_t>(-32768), static_cast<int16_t>(32767)}) {
    for (const int16_t sh : {0, 5, 31}) {
      // Shifting -32768 left by sh and back again gives -32768 for 0 and 5. For 31 the value is
      // gone and the sum is 0. With v = -32768 and sh = 0, 128 products of 2^30 sum to 2^37, so
      // out is 2^30.
      std::vector<int32_t> a(128, static_cast<int32_t>(static_cast<uint32_t>(-32768) << sh));
      std::vector<int16_t> b(128, v);
      int64_t s = 0;
      for (int i = 0; i < 128; ++i) s += static_cast<int64_t>(static_cast<int16_t>(a[i] >> sh)) * b[i];
      int32_t out = 0;
      FxDot128Shifted(a.data(), sh, b.data(), &out);
      EXPECT_EQ(out, static_cast<int32_t>(s >> 7)) << v << " " << sh;
    }
  }
}

TEST(FxSlidingDot, MatchesReferenceForEveryTapCount) {
  td::Rng r(11);
  // The tap counts sit on both sides of 16, 128 and 256, and the output counts include 0.
  const uint16_t taps[] = {1, 3, 8, 15, 16, 17, 100, 128, 255, 256, 257, 300};
  const uint16_t counts[] = {0, 1, 3, 4, 5, 16, 32, 33};
  // Fill patterns: random, full-scale negative, alternating full scale.
  for (int pattern = 0; pattern < 3; ++pattern) {
    for (const uint16_t t : taps) {
      for (const uint16_t n : counts) {
        std::vector<int16_t> x = td::random_vector<int16_t>(r, n + t);
        std::vector<int16_t> h = td::random_vector<int16_t>(r, t);
        if (pattern == 1) {
          x.assign(x.size(), -32768);
          h.assign(h.size(), -32768);
        } else if (pattern == 2) {
          for (size_t i = 0; i < x.size(); ++i) x[i] = i % 2 == 0 ? -32768 : 32767;
          for (size_t i = 0; i < h.size(); ++i) h[i] = i % 2 == 0 ? -32768 : 32767;
        }
        // The extra last entry holds a sentinel, so the equality check also proves nothing is
        // written past n outputs.
        std::vector<int64_t> got(n + 1, 0x5a5a), want(n + 1, 0x5a5a);
        for (int k = 0; k < n; ++k) {
          int64_t s = 0;
          for (int j = 0; j < t; ++j) s += static_cast<int64_t>(x[k + j]) * h[j];
          want[k] = s;
        }
        FxSlidingDotI16(x.data(), h.data(), t, n, got.data());
        ASSERT_EQ(got, want) << "pattern " << pattern << " taps " << t << " count " << n;
      }
    }
  }
}

TEST(FxMisc, SmallHelpers) {
  int16_t a[4] = {100, 200, 300, 400}, b[4] = {64, 64, 64, 64}, out[4];
  // 64 >> 6 = 1 is added to the first two outputs and taken from the last two.
  FxButterflyShift(a, b, 6, 4, out);
  EXPECT_EQ(out[0], 101);
  EXPECT_EQ(out[1], 201);
  EXPECT_EQ(out[2], 299);
  EXPECT_EQ(out[3], 399);
  // Each complex product is p times the conjugate of q. Two products of 2^30 sum to 2^31, which
  // wraps to INT32_MIN.
  const int16_t p[4] = {-32768, -32768, 3, 4}, q[4] = {-32768, -32768, 1, 2};
  int32_t cm[4];
  FxConjMultiply(p, q, 2, cm);
  EXPECT_EQ(cm[0], INT32_MIN);  // 2^31 wraps
  EXPECT_EQ(cm[1], 0);
  EXPECT_EQ(cm[2], 3 * 1 + 4 * 2);
  EXPECT_EQ(cm[3], 4 * 1 - 3 * 2);
  // Only an upper limit of 9 is applied, so -5 passes unchanged.
  const int8_t src[3] = {-5, 10, 127};
  int8_t cl[3];
  FxClampBytes(src, 3, 9, cl);
  EXPECT_EQ(cl[0], -5);
  EXPECT_EQ(cl[1], 9);
  EXPECT_EQ(cl[2], 9);
  // The constant is added with wrapping, so 32767 + 1 gives -32768.
  int16_t v[2] = {32767, -5};
  FxAddConstI16(1, v, 2);
  EXPECT_EQ(v[0], -32768);
  EXPECT_EQ(v[1], -4);
  // The workspace size is pinned at twelve pointers.
  uint32_t sz = 0;
  EcWorkspaceSize(&sz);
  EXPECT_EQ(sz, 12 * sizeof(void*));
}

}  // namespace
