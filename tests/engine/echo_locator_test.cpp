/*
 * Tests the NLP estimator's echo-partition locator, response-shape classifier, normalized
 * correlation and response analysis by hand-filling instance state. Each test lays out an engine
 * instance, resets the estimator, writes the tracks or spectra the function reads, calls it and
 * checks the fields it leaves. Tracks and SyntheticEcho write level codes at ages counted back
 * from the ring's write index, so the near end repeats the far end a chosen number of partitions
 * later. The locator tests call it several times on one instance, because candidate counts and
 * windows carry over between searches.
 */
#include "engine/echo_locator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/ec_instance.h"
#include "engine/nlp_estimator.h"
#include "tests/common/engine_instance.h"

namespace {

// Level tracks (bands 3 and 7) as the locator reads them: the far rows 16
// entries from age S, the near rows N + 16 entries from age S - O.
struct Tracks {
  EcInstance* inst;
  // Age of the oldest entry written; j counts forward from it toward newer entries.
  int S;
  int Index(int age) const {
    const int tl = inst->Rings.TrackLength;
    // Maps an age (0 is the slot just before TrackIndex) to a ring slot, and the double modulo
    // keeps negative differences in range: TrackIndex 5, age 10, length 32 gives (5 - 1 - 10) % 32
    // = -6, then (-6 + 32) % 32 = 26.
    return ((inst->Rings.TrackIndex - 1 - age) % tl + tl) % tl;
  }
  void Far(int row, int j, int code, bool shifted = false) const {
    int8_t* t = shifted ? inst->Rings.FarShiftTrack : inst->Rings.FarTrack;
    t[row * inst->Rings.TrackLength + Index(S - j)] = static_cast<int8_t>(code);
  }
  void Near(int row, int j, int code) const {
    // Near entries sit PartitionOffset entries newer than far ones, so near j lines up with far j
    // at zero delay.
    inst->Rings.NearTrack[row * inst->Rings.TrackLength + Index(S - inst->Cfg.PartitionOffset - j)] =
        static_cast<int8_t>(code);
  }
};

// A far end with 12 dB and more of movement, and a near end that repeats it
// `delay` partitions later (beyond the offset).
void SyntheticEcho(EcInstance* inst, int delay) {
  const int n = inst->Cfg.PartitionCount, o = inst->Cfg.PartitionOffset;
  // A fixed write index, with StepsSinceSearch set to S, puts each call's data at the same ages.
  inst->Rings.TrackIndex = 5;
  inst->Nlp.StepsSinceSearch = static_cast<uint16_t>(n + o + 16);
  const Tracks t{inst, n + o + 16};
  // With a fixed seed, every call writes the same levels, so repeated searches see the same
  // evidence.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> step(-6, 6);
  for (int row = 0; row < 2; ++row) {
    int level[48];
    int v = 40;
    for (int j = 0; j < 48; ++j) {
      // Each step moves the level by -24 to +24 in fours, clamped to -20..100. With N = 8 the near
      // rows read level[0..23] at most.
      v += 4 * step(rng);
      if (v > 100) v = 100;
      if (v < -20) v = -20;
      level[j] = v;
    }
    for (int j = 0; j < 16; ++j) {
      t.Far(row, j, level[j]);
      t.Far(row, j, 0, true);
    }
    // Near entries before the delay hold 0, and after it near entry j copies level[j - delay].
    for (int j = 0; j < n + 16; ++j) t.Near(row, j, j >= delay ? level[j - delay] : 0);
  }
}

TEST(NlpLocateEchoPartition, MovesToASyntheticEchoAfterEnoughSupport) {
  for (int delay : {0, 3, 7}) {
    SCOPED_TRACE(delay);
    // N = 8 gives 16 half-partitions, and the located index counts in halves, so a delay of 3
    // partitions is expected at 6.
    EngineInstance e(EngineTestConfig(128, 16));  // N = 8, O = 1
    ASSERT_TRUE(e.laidOut);
    NlpEstimatorReset(e.inst);
    NlpEstimatorState& s = e->Nlp;
    for (int i = 0; i < 10; ++i) s.SimilarityRing[i] = 60000;
    // Support for the found index grows from 3 to 7 over two searches. On the third search the
    // echo half-partition moves there and the count drops to 0.
    const int8_t expectedCounts[3] = {3, 7, 0};
    for (int search = 0; search < 3; ++search) {
      SyntheticEcho(e.inst, delay);
      NlpLocateEchoPartition(e.inst);
      EXPECT_EQ(s.BestCorrelationIndex, 2 * delay);
      EXPECT_GT(s.BestAgreement, 10);  // zero steps count as disagreement
      EXPECT_EQ(s.Cand1Count, expectedCounts[search]) << search;
      // Whatever it was before (S = 8 + 1 + 16 = 25 here), the search leaves StepsSinceSearch at
      // 9.
      EXPECT_EQ(s.StepsSinceSearch, 9);
      if (search < 2) {
        EXPECT_EQ(s.EchoHalfPartition, -10);
      }
    }
    EXPECT_EQ(s.EchoHalfPartition, 2 * delay);
    EXPECT_EQ(s.Cand1, -10);
    EXPECT_EQ(e->NlpDiag.Bytes[kNlpDiagWindowSet], 1);  // the echo window followed
    // The window is the located partition plus one on each side, clipped to 0..7: delay 3 gives
    // 2..4, delay 0 gives 0..1 and delay 7 gives 6..7.
    const int lo = delay == 0 ? 0 : delay - 1;
    const int hi = delay == 7 ? 7 : delay + 1;
    EXPECT_EQ(s.SearchLo, lo);
    EXPECT_EQ(s.SearchHi, hi);
    EXPECT_EQ(s.FrameWindowLo, lo);
    EXPECT_EQ(s.FrameWindowHi, hi);
    // Two further searches that confirm it clear the candidates.
    SyntheticEcho(e.inst, delay);
    NlpLocateEchoPartition(e.inst);
    EXPECT_EQ(s.AgreeCount, 1);
    EXPECT_EQ(s.EchoHalfPartition, 2 * delay);
  }
}

TEST(NlpLocateEchoPartition, QuietFarEndNeverMoves) {
  // With no offset, the tracks start at S = 8 + 16.
  EngineInstance e(EngineTestConfig(128, 0));
  ASSERT_TRUE(e.laidOut);
  NlpEstimatorReset(e.inst);
  for (int i = 0; i < 10; ++i) e->Nlp.SimilarityRing[i] = 60000;
  for (int search = 0; search < 5; ++search) {
    SyntheticEcho(e.inst, 2);
    // Flatten the band-7 rows to within 12 dB.
    const Tracks t{e.inst, 8 + 16};
    for (int j = 0; j < 16; ++j) {
      // Row 1's far levels cycle through 40, 44, 48, 52 and 56, and its shifted track is held at
      // 40, overwriting what SyntheticEcho wrote.
      t.Far(1, j, 40 + (j % 5) * 4);
      t.Far(1, j, 40, true);
    }
    NlpLocateEchoPartition(e.inst);
    EXPECT_EQ(e->Nlp.BestAgreement, 0);
    EXPECT_EQ(e->Nlp.BestCorrelationIndex, -1);
    EXPECT_EQ(e->Nlp.Cand1Count, 0);
  }
  // The partition stays at its reset value, -10, and the search window spans all eight partitions.
  EXPECT_EQ(e->Nlp.EchoHalfPartition, -10);
  EXPECT_EQ(e->Nlp.SearchLo, 0);
  EXPECT_EQ(e->Nlp.SearchHi, 7);
}

TEST(NlpLocateEchoPartition, WindowsAroundTheLocatedPartition) {
  struct Case {
    const char* what;
    // half is a half-partition index (partition half / 2), and installed and filter say whether a
    // filter partition is set and which one.
    int bandMode, half, installed, filter;
    int8_t searchLo, searchHi, peakLo, peakHi, stepLo, stepHi;
  };
  // N = 8 in both band modes (TailLength 128 and 64).
  const Case cases[] = {
      {"last half-partition", 0, 15, 0, 0, 6, 7, 6, 7, 0, 7},
      {"middle", 0, 8, 1, 3, 3, 5, 3, 5, 2, 4},
      {"first", 0, 1, 1, 0, 0, 1, 0, 1, 0, 1},
      {"filter at the end", 0, 6, 1, 7, 2, 4, 2, 4, 6, 7},
      {"band mode 1 widens the far peak", 1, 8, 0, 0, 3, 5, 2, 6, 0, 7},
      {"band mode 1 at the edge", 1, 15, 0, 0, 6, 7, 5, 7, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineInstance e(c.bandMode == 1 ? EngineTestConfig(64, 0, 1) : EngineTestConfig(128, 0));
    ASSERT_TRUE(e.laidOut);
    ASSERT_EQ(e->Cfg.PartitionCount, 8);
    NlpEstimatorReset(e.inst);
    // Because the tracks stay zero, this half-partition is kept and only the windows are rebuilt
    // around it: half 8 is partition 4, so the search window is 3..5.
    e->Nlp.EchoHalfPartition = static_cast<int8_t>(c.half);
    e->Filter.FilterInstalled = static_cast<uint8_t>(c.installed);
    e->Filter.FilterPartition = static_cast<int8_t>(c.filter);
    e->Nlp.StepsSinceSearch = 30;
    NlpLocateEchoPartition(e.inst);  // zero tracks: nothing to compare
    const NlpEstimatorState& s = e->Nlp;
    EXPECT_EQ(s.EchoHalfPartition, c.half);
    EXPECT_EQ(s.SearchLo, c.searchLo);
    EXPECT_EQ(s.SearchHi, c.searchHi);
    // In band mode 1 the far peak window reaches two partitions each side (partition 4 gives
    // 2..6), clipped at 7.
    EXPECT_EQ(s.FarPeakWindowLo, c.peakLo);
    EXPECT_EQ(s.FarPeakWindowHi, c.peakHi);
    // The step window is the installed filter partition ±1 (filter 3 gives 2..4), and it spans
    // 0..7 when no filter is installed.
    EXPECT_EQ(s.StepWindowLo, c.stepLo);
    EXPECT_EQ(s.StepWindowHi, c.stepHi);
  }
}

TEST(NlpClassifyResponseShape, ShapeCodes) {
  struct Case {
    const char* what;
    int pattern;
    uint8_t farActive;
    int16_t code;
    uint8_t ratioLow;
    uint8_t ratioCount;  // from 5
  };
  const Case cases[] = {
      {"few sign changes", 0, 5, 129, 0, 5},
      {"few sign changes, far end idle", 0, 1, 133, 0, 5},
      {"strong first value", 1, 5, 130, 0, 4},
      {"zero first value", 2, 5, 132, 1, 6},
      {"mostly positive", 3, 5, 134, 0, 6},
      {"balanced", 4, 5, 0, 1, 6},
      {"balanced, far end idle", 4, 0, 133, 1, 6},
      // Sign changes but no positive value after h[0]: the ratio to a zero
      // peak is unbounded, or 0 when h[0] is 0 as well.
      {"no peak, positive first value", 5, 5, 130, 0, 4},
      {"no peak, zero first value", 6, 5, 132, 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineInstance e;
    ASSERT_TRUE(e.laidOut);
    int16_t* h = e->Nlp.FarResponse;
    for (int i = 0; i < 128; ++i) {
      const int16_t alt = (i & 1) ? -1000 : 1000;
      switch (c.pattern) {
        // The values fall from 3000 to 460 at i = 127.
        case 0: h[i] = static_cast<int16_t>(3000 - 20 * i); break;  // two sign changes at most
        case 1: h[i] = i == 0 ? 20000 : alt; break;
        case 2: h[i] = i == 0 ? 0 : alt; break;
        // Six later values (i = 10, 30, ..., 110) are -100, and the rest are +500.
        case 3: h[i] = i == 0 ? 1000 : ((i % 20 == 10) ? -100 : 500); break;
        case 5: h[i] = i == 0 ? 1000 : ((i & 1) ? -1000 : 0); break;
        case 6: h[i] = (i & 1) ? -1000 : 0; break;
        default: h[i] = alt; break;
      }
    }
    e->Nlp.FarActiveAtAnalysis = c.farActive;
    // Each case starts the counter at 5, and the classifier leaves it there or moves it by one.
    e->Nlp.ShapeRatioCount = 5;
    EXPECT_EQ(NlpClassifyResponseShape(e.inst), c.code);
    EXPECT_EQ(e->Nlp.ShapeRatioLow, c.ratioLow);
    EXPECT_EQ(e->Nlp.ShapeRatioCount, c.ratioCount);
  }
}

TEST(NlpNormalizedCorrelation128, MatchesTheCosineOfTheAngle) {
  std::mt19937 rng(3);
  std::normal_distribution<double> g(0.0, 1.0);
  for (double scale : {300.0, 3000.0, 9000.0}) {
    std::vector<int16_t> ref(128), a(128), b(128), c(128), d(128);
    for (int i = 0; i < 128; ++i) {
      const double r = g(rng), o = g(rng);
      // Samples are clamped to ±32000 to fit int16. At scale 9000 a sample beyond about 3.6 sigma
      // clips.
      ref[i] = static_cast<int16_t>(std::lround(std::clamp(scale * r, -32000.0, 32000.0)));
      a[i] = ref[i];
      b[i] = static_cast<int16_t>(-ref[i] / 4);
      c[i] = static_cast<int16_t>(std::lround(std::clamp(scale * o, -32000.0, 32000.0)));
      // Expected cosines against ref: a gives 1, b gives -1, independent c gives about 0, and d
      // gives about 0.6, since 0.6² + 0.8² = 1.
      d[i] = static_cast<int16_t>(std::lround(std::clamp(scale * (0.6 * r + 0.8 * o), -32000.0, 32000.0)));
    }
    const int16_t* seqs[4] = {a.data(), b.data(), c.data(), d.data()};
    int32_t out[4];
    NlpNormalizedCorrelation128(ref.data(), seqs, 128, 4, out);
    for (int k = 0; k < 4; ++k) {
      double xy = 0, xx = 0, yy = 0;
      for (int i = 0; i < 128; ++i) {
        xy += double(ref[i]) * seqs[k][i];
        xx += double(ref[i]) * ref[i];
        yy += double(seqs[k][i]) * seqs[k][i];
      }
      // The output is Q16, with 65536 standing for a cosine of 1.
      EXPECT_NEAR(out[k], 65536.0 * xy / std::sqrt(xx * yy), 65536.0 * 0.03) << scale << " " << k;
    }
  }
}

// Nothing to correlate when either side has no energy: 0.
TEST(NlpNormalizedCorrelation128, ZeroEnergyGivesZero) {
  std::vector<int16_t> ref(128), zero(128, 0), tiny(128, 0);
  for (int i = 0; i < 128; ++i) ref[i] = static_cast<int16_t>((i * 7919) % 4001 - 2000);
  tiny[5] = 3;  // energy rounds to 0 at scale factor 7
  const int16_t* seqs[3] = {zero.data(), ref.data(), tiny.data()};
  // Outputs start at 1, so a 0 shows the function wrote it.
  int32_t out[3] = {1, 1, 1};
  NlpNormalizedCorrelation128(ref.data(), seqs, 128, 3, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_NEAR(out[1], 65536, 65536 * 0.03);
  EXPECT_EQ(out[2], 0);
  const int16_t* one[1] = {ref.data()};
  NlpNormalizedCorrelation128(zero.data(), one, 128, 1, out);
  EXPECT_EQ(out[0], 0);
}

TEST(NlpAnalyzeResponse, LatePeaksAndCounters) {
  EngineInstance e;
  ASSERT_TRUE(e.ok) << std::hex << e.status;
  NlpEstimatorReset(e.inst);
  NlpEstimatorState& s = e->Nlp;
  // Cross spectrum of an impulse at lag L: pair k = (cos, -sin)(2 pi k L / 256).
  auto impulse = [&](int lag) {
    // Bins 1..127 are stored as (re, im) pairs. Slot 0 holds bin 0, and slot 1 holds bin 128,
    // which is (-1)^lag.
    for (int k = 1; k < 128; ++k) {
      s.EchoCrossSpectrum0[2 * k] = static_cast<int32_t>(std::lround(1e6 * std::cos(2 * M_PI * k * lag / 256.0)));
      s.EchoCrossSpectrum0[2 * k + 1] = static_cast<int32_t>(std::lround(-1e6 * std::sin(2 * M_PI * k * lag / 256.0)));
    }
    s.EchoCrossSpectrum0[0] = 1000000;
    s.EchoCrossSpectrum0[1] = lag % 2 ? -1000000 : 1000000;
    s.EchoFrames0 = 9;
  };
  impulse(100);
  // Mode 1 analyses the echo spectrum: the lag-100 impulse counts one late peak, and the spectrum
  // and frame count are cleared.
  NlpAnalyzeResponse(e.inst, 1, 0);
  EXPECT_EQ(s.LatePeakCount, 1);
  EXPECT_EQ(s.EchoFrames0, 0);
  EXPECT_EQ(s.EchoCrossSpectrum0[10], 0);
  impulse(100);
  NlpAnalyzeResponse(e.inst, 1, 0);
  EXPECT_EQ(s.LatePeakCount, 2);
  impulse(0);
  NlpAnalyzeResponse(e.inst, 1, 0);
  // The lag-0 impulse lowers the count by one, from 2 to 1, rather than to 0.
  EXPECT_EQ(s.LatePeakCount, 1);
  // Other modes do nothing.
  impulse(100);
  NlpAnalyzeResponse(e.inst, 2, 0);
  EXPECT_EQ(s.EchoFrames0, 9);
  EXPECT_EQ(s.LatePeakCount, 1);
  // The far response: a reference impulse correlates fully with itself.
  for (int i = 0; i < 256; ++i) s.FarCrossSpectrum[i] = s.EchoCrossSpectrum0[i];
  s.FarFrames = 4;
  s.FarActiveFrames = 3;
  // Mode 0 clears FarFrames and copies FarActiveFrames (3) into FarActiveAtAnalysis.
  NlpAnalyzeResponse(e.inst, 0, 0);
  EXPECT_EQ(s.FarFrames, 0);
  EXPECT_EQ(s.FarActiveAtAnalysis, 3);
  impulse(100);
  NlpAnalyzeResponse(e.inst, 1, 0);
  // An echo impulse at the same lag correlates with the stored far response at about full scale.
  EXPECT_NEAR(s.EchoCorrelation[0], 65536, 2000);
}

}  // namespace
