// 2100 Hz tone detectors: onset timing, level threshold, release and phase
// reversal counting, with the angle and normalisation helpers.
#include "engine/tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/common/test_data.h"

namespace {

// 2100 Hz at 8000 samples/s, with a 180-degree jump at each listed sample.
std::vector<int16_t> Tone(int samples, double amplitude, const std::vector<int>& jumps = {}) {
  std::vector<int16_t> x(samples);
  double flip = 1;
  size_t j = 0;
  for (int n = 0; n < samples; ++n) {
    // Jumps are consumed in order, so the list must be ascending. Each jump flips the sign from
    // that sample on.
    if (j < jumps.size() && n == jumps[j]) {
      flip = -flip;
      ++j;
    }
    // At 8000 samples/s the 2100 Hz tone repeats every 80 samples, which is 21 cycles.
    x[n] = static_cast<int16_t>(std::lround(flip * amplitude * std::sin(2 * M_PI * 2100.0 * n / 8000.0)));
  }
  return x;
}

TEST(ToneHelpers, NormAndLevelMap) {
  const struct {
    int32_t v, norm;
  } norms[] = {{1, 30}, {1 << 30, 0}, {-1, 31}, {0, 0}, {INT32_MIN, 0}, {-2, 30}, {INT32_MAX, 0}, {-(1 << 30), 1}};
  for (const auto& c : norms) EXPECT_EQ(ToneNorm32(c.v), c.norm) << c.v;
  const int8_t map[32] = {0,  0,  3,  5,  6,  7,  8,  8,  9,  9,  10, 10, 11, 11, 11, 12,
                          12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 14, 14, 14, 14, 14};
  // The map repeats every 32 values. The double modulo sends negative v to the same entry, for
  // example -1 to map[31].
  for (int v = -64; v < 64; ++v) EXPECT_EQ(ToneLevelMap(v), map[((v % 32) + 32) % 32]) << v;
  int32_t s = 100;
  ToneSmooth(-28, &s);
  EXPECT_EQ(s, 96);  // 100 + (-128 >> 5)
}

TEST(ToneHelpers, AngleFollowsAtan2) {
  td::Rng r(31);
  for (int it = 0; it < 20000; ++it) {
    // Random 25-bit values, shifted right by 0..20 bits, cover magnitudes from a few units up to
    // 2^24.
    const int32_t i = static_cast<int32_t>(r.range(-(1 << 24), 1 << 24) >> r.range(0, 20));
    const int32_t q = static_cast<int32_t>(r.range(-(1 << 24), 1 << 24) >> r.range(0, 20));
    if (std::abs(i) + std::abs(q) < 64) continue;  // coarse inputs lose precision in the shifts
    // A zero component counts as 1.
    const double want = std::atan2(q == 0 ? 1 : q, i == 0 ? 1 : i) * 32768.0 / M_PI;
    double d = ToneAngle(i, q) - want;
    while (d > 32768) d -= 65536;
    while (d < -32768) d += 65536;
    // 80 units is 80 / 32768 × 180 ≈ 0.44 degrees.
    ASSERT_LT(std::fabs(d), 80) << i << " " << q;
  }
}

// The rotation loop step by step (direction chosen by branch), against the
// detector's own over the whole int32 range, extremes included.
int16_t RefAngle(int32_t inPhase, int32_t quadrature) {
  const int32_t I = inPhase == 0 ? 1 : inPhase, Q = quadrature == 0 ? 1 : quadrature;
  // Both components get the same shift, the smaller of their two norms, so the larger one does not
  // overflow.
  const int32_t k = std::min(ToneNorm32(Q), ToneNorm32(I));
  // For k > 2 the value is shifted left by k - 3 through uint32, so the shift itself is defined
  // for negatives. Otherwise it is shifted right by 2 - k.
  int64_t q = k > 2 ? static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(Q) << (k - 3))) : Q >> (2 - k);
  int64_t i = k > 2 ? static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(I) << (k - 3))) : I >> (2 - k);
  // A ±90-degree pre-rotation swaps the components and moves the vector into the right half-plane.
  // Z starts at a quarter turn of ±16384 to account for it.
  int64_t X = q < 0 ? -q : q, Y = q < 0 ? i : -i;
  int32_t Z = q < 0 ? 16384 : -16384;
  // Ten steps each rotate toward Y = 0 by ±ToneAtanTable[s], choosing the direction from the sign
  // of Y. Z accumulates the rotation and wraps as int16.
  for (int s = 0; s < 10; ++s) {
    const int64_t a = X >> s, b = Y >> s;
    if (Y >= 0) {
      X += b;
      Y -= a;
      Z = static_cast<int16_t>(Z - ToneAtanTable[s]);
    } else {
      X -= b;
      Y += a;
      Z = static_cast<int16_t>(Z + ToneAtanTable[s]);
    }
  }
  return static_cast<int16_t>(-Z);
}

TEST(ToneHelpers, AngleEqualsStepByStepRotation) {
  // Every pair of the int32 extreme values is checked first, then random values of every
  // magnitude.
  std::vector<int32_t> v = td::int_extremes<int32_t>();
  for (const int32_t a : v)
    for (const int32_t b : v) ASSERT_EQ(ToneAngle(a, b), RefAngle(a, b)) << a << " " << b;
  td::Rng r(32);
  for (int it = 0; it < 20000; ++it) {
    const int32_t i = static_cast<int32_t>(r.bits()) >> r.range(0, 31);
    const int32_t q = static_cast<int32_t>(r.bits()) >> r.range(0, 31);
    ASSERT_EQ(ToneAngle(i, q), RefAngle(i, q)) << i << " " << q;
  }
}

TEST(ToneDetector, OnsetAfter75QualifyingBlocks) {
  ToneDetector det;
  ToneDetInit(&det);
  const auto x = Tone(32 * 200, 1000);
  int okBlock = -1, presentBlock = -1;
  for (int b = 0; b < 200; ++b) {
    ToneDetProcess(&det, &x[32 * b]);
    if (okBlock < 0 && det.RatioOk == 1) okBlock = b;
    if (presentBlock < 0 && det.TonePresent == 1) {
      presentBlock = b;
      EXPECT_EQ(det.ToneState, 1);
      EXPECT_EQ(det.PresenceChanges, 1);
    }
  }
  ASSERT_GE(okBlock, 0);
  // Onset comes 74 blocks after the first qualifying block, that is, on the 75th qualifying block
  // counting that first one.
  EXPECT_EQ(presentBlock, okBlock + 74);
  EXPECT_EQ(det.ToneState, 1);
  EXPECT_EQ(det.ReversalCount, 0);
}

TEST(ToneDetector, LevelThresholdAndNoise) {
  // The mean half square of a sine is amplitude^2 / 4: about 362 meets 32721.
  const struct {
    double amp;
    uint8_t present;
  } levels[] = {{300, 0}, {350, 0}, {380, 1}, {1000, 1}, {30000, 1}};
  for (const auto& l : levels) {
    ToneDetector det;
    ToneDetInit(&det);
    const auto x = Tone(32 * 300, l.amp);
    for (int b = 0; b < 300; ++b) ToneDetProcess(&det, &x[32 * b]);
    EXPECT_EQ(det.TonePresent, l.present) << l.amp;
    EXPECT_EQ(det.ToneState, l.present) << l.amp;
  }
  ToneDetector det;
  ToneDetInit(&det);
  td::Rng r(8);
  for (int b = 0; b < 300; ++b) {
    int16_t blk[32];
    // Broadband noise must never pass the ratio check, however loud it is.
    for (auto& v : blk) v = static_cast<int16_t>(r.range(-30000, 30000));
    ToneDetProcess(&det, blk);
    ASSERT_EQ(det.RatioOk, 0) << b;
  }
  EXPECT_EQ(det.ToneState, 0);
}

TEST(ToneDetector, ReleaseAfter500QuietBlocks) {
  ToneDetector det;
  ToneDetInit(&det);
  const auto x = Tone(32 * 120, 1000);
  // 120 blocks are enough to get past the onset, leaving the detector in state 1.
  for (int b = 0; b < 120; ++b) ToneDetProcess(&det, &x[32 * b]);
  ASSERT_EQ(det.ToneState, 1);
  const int16_t zeros[32] = {};
  const auto loud = Tone(32, 1000);
  int firstQuiet = -1, released = -1;
  for (int b = 0; b < 1200 && released < 0; ++b) {
    // One loud block in the middle of the quiet restarts the count.
    ToneDetProcess(&det, b == 300 ? loud.data() : zeros);
    if (b == 300) {
      // The loud block resets the release count to zero, and the search for the first quiet block
      // starts again.
      EXPECT_EQ(det.ReleaseCount, 0);
      firstQuiet = -1;
    }
    if (firstQuiet < 0 && det.Power <= 32721) firstQuiet = b;
    if (det.ToneState == 0) released = b;
  }
  ASSERT_GE(firstQuiet, 300);
  // Release happens on the 500th quiet block, counting the first one.
  EXPECT_EQ(released, firstQuiet + 499);
}

TEST(ToneDetector, TwoReversalsGiveState2) {
  ToneDetector det;
  ToneDetInit(&det);
  // Jumps every 450 ms (3600 samples).
  const auto x = Tone(32 * 400, 1000, {3600, 7200, 10800});
  int state2 = -1;
  for (int b = 0; b < 400; ++b) {
    ToneDetProcess(&det, &x[32 * b]);
    // Block 224 is the last block before the second jump at sample 7200, and exactly one reversal
    // has been counted by then.
    if (b == 7200 / 32 - 1) {
      EXPECT_EQ(det.ToneState, 1);
      EXPECT_EQ(det.ReversalCount, 1);
    }
    if (state2 < 0 && det.ToneState == 2) state2 = b;
  }
  // State 2 must arrive within five blocks of block 225, the block that contains the second jump.
  EXPECT_GE(state2, 7200 / 32);
  EXPECT_LE(state2, 7200 / 32 + 4);
  EXPECT_EQ(det.TonePresent, 1);
  EXPECT_GE(det.ReversalCount, 2);
}

}  // namespace
