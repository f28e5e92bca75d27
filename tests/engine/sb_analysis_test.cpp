#include "engine/sb_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "engine/ec_instance.h"
#include "tests/common/engine_instance.h"

namespace {

// Level code of an energy at normalisation shift s, as a plain model.
int LevelCodeOf(double energy, int s) {
  const int64_t v = static_cast<int64_t>(energy);
  if (v <= 1) return -8 * s;
  int e = 63 - __builtin_clzll(static_cast<uint64_t>(v));
  int c = 4 * (e - 2 * s);
  if (e >= 4) c += static_cast<int>((v >> (e - 2)) & 3);
  return c;
}

// Band levels of 128 samples from a double DFT of the normalised frame.
std::vector<int> ReferenceLevels(const int16_t* x) {
  int maxMag = 0;
  for (int i = 0; i < 128; ++i) maxMag = std::max(maxMag, std::abs(static_cast<int>(x[i])));
  int e = 0;
  while (e < 14 && (maxMag >> (e + 1)) != 0) ++e;
  const int s = 14 - e;
  std::vector<std::complex<double>> X(129);
  for (int k = 0; k <= 128; ++k) {
    std::complex<double> acc = 0;
    for (int n = 0; n < 128; ++n)
      acc += static_cast<double>(x[n] * (1 << s)) * std::polar(1.0, -2.0 * M_PI * k * n / 256.0);
    X[k] = acc / 256.0;  // the transform's scale factor 8
  }
  std::vector<int> codes(33);
  codes[0] = LevelCodeOf(std::norm(X[0]), s);
  codes[32] = LevelCodeOf(std::norm(X[128]), s);
  for (int b = 1; b < 32; ++b) {
    double E = 0;
    for (int k = 4 * b - 3; k <= 4 * b + 3; ++k) E += std::norm(X[k]);
    codes[b] = LevelCodeOf(E, s);
  }
  return codes;
}

TEST(SbAnalyzeBlock, ZeroFrameGivesTheEmptyLevelOfShift14) {
  EngineInstance e;
  ASSERT_TRUE(e.ok) << std::hex << e.status;
  int16_t x[128] = {}, buf[256];
  int8_t out[33];
  SbAnalyzeBlock(e.inst, x, buf, out);
  EXPECT_EQ(e->Nlp.LastAnalysisShift, 14);
  for (int b = 0; b < 33; ++b) EXPECT_EQ(out[b], -112) << b;
  for (int i = 0; i < 256; ++i) EXPECT_EQ(buf[i], 0) << i;
}

TEST(SbAnalyzeBlock, SineLandsInItsBand) {
  EngineInstance e;
  ASSERT_TRUE(e.ok) << std::hex << e.status;
  for (int band : {2, 5, 11, 17, 24, 30}) {
    for (double amp : {300.0, 9000.0}) {
      SCOPED_TRACE(band);
      int16_t x[128], buf[256];
      for (int n = 0; n < 128; ++n)
        x[n] = static_cast<int16_t>(std::lround(amp * std::sin(2.0 * M_PI * 125.0 * band * n / 8000.0 + 0.3)));
      int8_t out[33];
      SbAnalyzeBlock(e.inst, x, buf, out);
      int best = 1;
      for (int b = 1; b < 32; ++b)
        if (out[b] > out[best]) best = b;
      EXPECT_EQ(best, band);
      const std::vector<int> ref = ReferenceLevels(x);
      EXPECT_NEAR(out[band], ref[band], 2);
      for (int b = 1; b < 32; ++b)
        if (std::abs(b - band) >= 3) {
          EXPECT_LT(out[b], out[band] - 8) << b;
        }
      // The kept spectrum is back at the scale of x: its peak bin holds about
      // amp x 128 / 2 / 256.
      const double peak = std::hypot(buf[2 * 4 * band], buf[2 * 4 * band + 1]);
      EXPECT_NEAR(peak, amp / 4.0, amp / 40.0 + 2.0);
    }
  }
}

TEST(SbIsNarrowband, KeypadPairTable) {
  struct Bin {
    int k;
    int32_t v;
  };
  struct Case {
    const char* what;
    int bandMode;
    std::vector<Bin> bins;
    int16_t expected;
  };
  const Case cases[] = {
      {"equal pair", 0, {{22, 100000}, {39, 100000}}, 1},
      {"unequal pair", 0, {{22, 240000}, {39, 12000}}, 0},
      {"single peak", 0, {{22, 100000}}, 0},
      // Ratio between 500 and 900: the peak sums decide.
      {"pair with a little noise", 0, {{22, 100000}, {39, 100000}, {100, 256}}, 1},
      {"low peak off target", 0, {{19, 100000}, {39, 100000}, {100, 256}}, 0},
      {"high peak off target", 0, {{22, 100000}, {56, 100000}, {100, 256}}, 0},
      {"spread energy", 0, {{22, 100000}, {39, 100000}, {100, 256}, {8, 20000}, {70, 20000}}, 0},
      // The high peak is sought in bins 35..64 in both band modes, so a
      // band-mode-1 pair (high targets 18..27) is not recognised.
      {"band mode 1 pair", 1, {{11, 100000}, {21, 100000}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EcChannelConfig cfg = EngineTestConfig();
    cfg.BandMode = c.bandMode;
    EngineInstance e(cfg);
    ASSERT_TRUE(e.laidOut);
    int32_t power[128] = {};
    for (const Bin& b : c.bins) power[b.k] = b.v;
    EXPECT_EQ(SbIsNarrowband(e.inst, power), c.expected);
  }
}

TEST(SbNarrowbandMonitor, NearEndPairBypassesForTwoOddPhases) {
  EngineInstance e;
  ASSERT_TRUE(e.ok) << std::hex << e.status;
  auto fill = [&](bool tone) {
    for (int n = 0; n < 64; ++n) {
      const double t = n / 8000.0;
      const int16_t v = tone ? static_cast<int16_t>(std::lround(6000 * std::sin(2 * M_PI * 697 * t) +
                                                                 6000 * std::sin(2 * M_PI * 1209 * t)))
                             : 0;
      if (n < 32) e->Sb.MonitorBlock[n] = v;
      else EcNearFrame(e.inst)[n] = v;  // slot of phase 1
    }
  };
  e->BlockPhase = 1;
  // The near end counts as talking: the pair is its own.
  e->Nf.NearTalkHold = 5;
  fill(true);
  SbNarrowbandMonitor(e.inst);
  EXPECT_EQ(e->Sb.DualToneBypass, 2);
  fill(false);
  SbNarrowbandMonitor(e.inst);
  EXPECT_EQ(e->Sb.DualToneBypass, 1);
  SbNarrowbandMonitor(e.inst);
  EXPECT_EQ(e->Sb.DualToneBypass, 0);
  SbNarrowbandMonitor(e.inst);
  EXPECT_EQ(e->Sb.DualToneBypass, 0);
  // The same pair while the far end holds one: no bypass.
  e->Sb.DualToneHold = 3;
  fill(true);
  SbNarrowbandMonitor(e.inst);
  EXPECT_EQ(e->Sb.DualToneBypass, 0);
  // Nor while the near end does not count as talking: the pair may be the
  // echo of far-end speech.
  e->Sb.DualToneHold = 0;
  e->Nf.NearTalkHold = 0;
  SbNarrowbandMonitor(e.inst);
  EXPECT_EQ(e->Sb.DualToneBypass, 0);
  e->Nf.NearTalkHold = 1;
  SbNarrowbandMonitor(e.inst);
  EXPECT_EQ(e->Sb.DualToneBypass, 2);
}

// The far-end band maximum covers the partitions of the far-peak window at
// ages O + p; ring indices wrap.
TEST(SbFarEndAnalysis, FarPeakWindowAges) {
  struct Case {
    int lo, hi;
    int maxAge, minAge;
  };
  // N = 4, O = 1.
  const Case cases[] = {{0, 3, 4, 1}, {2, 3, 5, 3}, {1, 2, 3, 2}, {0, 0, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lo * 10 + c.hi);
    EcChannelConfig cfg = EngineTestConfig();
    cfg.TailOffset = 16;
    EngineInstance e(cfg);
    ASSERT_TRUE(e.ok) << std::hex << e.status;
    ASSERT_EQ(e->Cfg.PartitionCount, 4);
    ASSERT_EQ(e->Cfg.PartitionOffset, 1);
    const int L = e->Rings.RingLength;
    ASSERT_EQ(L, 10);
    e->Rings.RingWriteIndex = 2;
    for (int age = 0; age < L; ++age) {
      const int idx = ((2 - age) % L + L) % L;
      for (int b = 0; b < 33; ++b) {
        e->Rings.FarLevelRing[33 * idx + b] = static_cast<int8_t>(-60 + 2 * age);
        e->Rings.FarShiftLevelRing[33 * idx + b] = static_cast<int8_t>(-127);
      }
    }
    // Put the minimum of the window in the shifted ring to see both are used.
    const int minIdx = ((2 - c.minAge) % L + L) % L;
    e->Rings.FarShiftLevelRing[33 * minIdx + 7] = 90;
    e->Nlp.FarPeakWindowLo = static_cast<int8_t>(c.lo);
    e->Nlp.FarPeakWindowHi = static_cast<int8_t>(c.hi);
    SbFarEndAnalysis(e.inst);
    EXPECT_EQ(e->Sb.EchoLevel[3], -60 + 2 * c.maxAge);
    EXPECT_EQ(e->Sb.EchoLevel[7], 90);
    EXPECT_EQ(e->Sb.RinEchoLevel[0], kSbEmptyLevel);
  }
}

}  // namespace
