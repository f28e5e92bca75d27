/*
 * Unit tests that call the estimator's functions one at a time on a laid-out EngineInstance and
 * check the fields each one writes. Most tests reset the estimator first, with NlpEstimatorReset
 * or a first NlpEstimatorStep, and then write chosen values into the Nlp, Rings and Filter
 * members. Ring tests fill the level rings in the order the frame work uses: write at
 * RingWriteIndex, then advance it modulo RingLength. That way the ages NlpRingIndex gives line up
 * with what was written. ERL values are in steps throughout, 4 steps standing for 12 dB.
 */
#include "engine/nlp_estimator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/ec_instance.h"
#include "tests/common/engine_instance.h"

namespace {

// In every case the partition count is the tail length over 16 (48 gives 3), and the window span
// adds the offset over 16: length 64 at offset 32 gives 4 + 2 = 6.
TEST(NlpEstimatorStep, FirstStepResetsToTheDefaultWindows) {
  struct Case {
    int length, offset;
    int n;
    uint8_t lo, hi;
  };
  const Case cases[] = {{128, 0, 8, 2, 6}, {256, 0, 16, 6, 12}, {32, 0, 2, 0, 1}, {64, 32, 4, 3, 5},
                        {48, 0, 3, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length * 1000 + c.offset);
    EcChannelConfig cfg = EngineTestConfig(c.length, c.offset);
    cfg.DefaultErl = -9;
    EngineInstance e(cfg);
    ASSERT_TRUE(e.laidOut);
    ASSERT_EQ(e->Cfg.PartitionCount, c.n);
    // Non-reset values, so the checks below pass only if the first step reset the state.
    e->Nlp.EchoHalfPartition = 5;  // anything a reset must clear
    e->Nlp.BaseErl[3] = 9;
    NlpEstimatorStep(e.inst);
    const NlpEstimatorState& s = e->Nlp;
    EXPECT_EQ(s.EchoWindowLo, c.lo);
    EXPECT_EQ(s.EchoWindowHi, c.hi);
    EXPECT_EQ(s.EchoHalfPartition, -10);
    EXPECT_EQ(s.Cand1, -10);
    EXPECT_EQ(s.Cand2, -10);
    EXPECT_EQ(s.StepWindowLo, 0);
    EXPECT_EQ(s.StepWindowHi, c.n - 1);
    EXPECT_EQ(s.FarPeakWindowHi, c.n - 1);
    EXPECT_EQ(s.WindowSpan, c.n + c.offset / 16);
    for (int b = 0; b < 32; ++b) {
      // DefaultErl of -9 dB becomes -3 steps, seeding both the published and the base track in all
      // 32 bands.
      EXPECT_EQ(s.PublishedErl[b], -3);
      EXPECT_EQ(s.BaseErl[b], -3);
      EXPECT_EQ(s.FarPeakFloor[b], 100);
    }
    EXPECT_EQ(s.StepCount, 1u);
    EXPECT_EQ(s.WindowAge, 1u);
    // The first step also leaves the track index at 1.
    EXPECT_EQ(e->Rings.TrackIndex, 1);
  }
}

// Length 128 at offset 16 gives N 8 and O 1. With a filter the window is one frame, partition 2
// plus O. Without one the window is 3..7, and of the half-partition values here only 1 and 15 move
// it, to 1..5 and 4..8.
TEST(NlpSetEchoWindow, CentresOnTheEchoOrTheFilter) {
  struct Case {
    const char* what;
    int installed, filterPartition, half;
    uint8_t lo, hi;
  };
  // N = 8, O = 1: every window is in absolute frames, offset included.
  const Case cases[] = {
      {"filter", 1, 2, 5, 3, 3},           {"none located", 0, 0, -10, 3, 7},
      {"late echo", 0, 0, 13, 3, 7},       {"early echo", 0, 0, 4, 3, 7},
      {"first partition", 0, 0, 1, 1, 5},  {"last partition", 0, 0, 15, 4, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineInstance e(EngineTestConfig(128, 16));
    ASSERT_TRUE(e.laidOut);
    NlpEstimatorReset(e.inst);
    // Stale counters and accumulators that setting a window must clear, together with the window
    // age.
    e->Nlp.WindowAge = 40;
    e->Nlp.EchoCrossSpectrum0[7] = 5;
    e->Nlp.EchoFrames1 = 3;
    e->Filter.FilterInstalled = static_cast<uint8_t>(c.installed);
    e->Filter.FilterPartition = static_cast<int8_t>(c.filterPartition);
    e->Nlp.EchoHalfPartition = static_cast<int8_t>(c.half);
    NlpSetEchoWindow(e.inst);
    EXPECT_EQ(e->Nlp.EchoWindowLo, c.lo);
    EXPECT_EQ(e->Nlp.EchoWindowHi, c.hi);
    EXPECT_EQ(e->Nlp.WindowAge, 0u);
    EXPECT_EQ(e->Nlp.EchoCrossSpectrum0[7], 0);
    EXPECT_EQ(e->Nlp.EchoFrames1, 0);
    // Setting a window also marks its diagnostic byte.
    EXPECT_EQ(e->NlpDiag.Bytes[kNlpDiagWindowSet], 1);
  }
}

// NlpSetEchoWindow16 is expected to touch bands 16 to 31 only, NlpSetEchoWindow32 all 32, for
// install kinds 1 and 2.
TEST(NlpSetEchoWindow, ReseedsTheFilterTrack) {
  for (int kind : {1, 2}) {
    for (bool upperOnly : {false, true}) {
      SCOPED_TRACE(kind * 10 + upperOnly);
      EngineInstance e;
      ASSERT_TRUE(e.laidOut);
      NlpEstimatorReset(e.inst);
      e->Filter.FilterInstallKind = static_cast<uint8_t>(kind);
      for (int b = 0; b < 32; ++b) {
        e->Nlp.BaseErl[b] = 2;
        e->Nlp.FilterErl[b] = 9;
        e->Nlp.PublishedErl[b] = 30;
        e->Nlp.FarPeakFloor[b] = 7;
      }
      if (upperOnly) NlpSetEchoWindow16(e.inst);
      else NlpSetEchoWindow32(e.inst);
      for (int b = 0; b < 32; ++b) {
        const bool touched = !upperOnly || b >= 16;
        // Touched bands reseed the filter track from the base track's 2. Published becomes 5 for
        // kind 2 and the base value otherwise. The far peak floor returns to 100 for kind 2 or for
        // the 16-band call.
        const int8_t published = !touched ? 30 : (kind == 2 ? 5 : 2);
        EXPECT_EQ(e->Nlp.PublishedErl[b], published) << b;
        EXPECT_EQ(e->Nlp.FilterErl[b], touched ? 2 : 9) << b;
        const bool floorReset = touched && (kind == 2 || upperOnly);
        EXPECT_EQ(e->Nlp.FarPeakFloor[b], floorReset ? 100 : 7) << b;
      }
    }
  }
}

TEST(NlpRingIndex, EveryAgeStaysInsideTheRing) {
  // Largest tail with the largest offset: ages of the gatherings reach past
  // the ring length and below zero.
  EngineInstance e(EngineTestConfig(144, 112));
  ASSERT_TRUE(e.laidOut);
  const int L = e->Rings.RingLength;
  // Tail 144 gives N 9 and offset 112 gives O 7, so L = 2N + O + 1 = 26.
  ASSERT_EQ(L, 2 * 9 + 7 + 1);
  for (int w = 0; w < L; ++w) {
    e->Rings.RingWriteIndex = static_cast<int16_t>(w);
    // Ages run three ring lengths either way. The expected index adds L after the first modulo
    // because C++ remainders of negative numbers are negative: with L 26, w 0 and age 0 the result
    // is 25.
    for (int age = -3 * L; age <= 3 * L; ++age) {
      const int idx = NlpRingIndex(e.inst, age);
      ASSERT_GE(idx, 0);
      ASSERT_LT(idx, L);
      ASSERT_EQ(((w - 1 - age) % L + L) % L, idx);
    }
  }
}

// Ages count from the entry the last frame wrote: after the frame work has
// written its levels and advanced the index, age 0 is that entry and age
// L - 1 the oldest one, which the next frame overwrites.
TEST(NlpRingIndex, AgeZeroIsTheNewestEntry) {
  EngineInstance e(EngineTestConfig(128, 32));
  ASSERT_TRUE(e.laidOut);
  NlpLevelRings& r = e->Rings;
  const int L = r.RingLength;
  // 2L + 3 frames wrap the write index twice; frame % 100 keeps each marker inside int8_t.
  for (int frame = 0; frame < 2 * L + 3; ++frame) {
    const int slot = r.RingWriteIndex;
    r.FarLevelRing[33 * slot] = static_cast<int8_t>(frame % 100);
    r.RingWriteIndex = static_cast<int16_t>((slot + 1) % L);
    EXPECT_EQ(r.FarLevelRing[33 * NlpRingIndex(e.inst, 0)], frame % 100) << frame;
    if (frame >= L - 1) {
      EXPECT_EQ(r.FarLevelRing[33 * NlpRingIndex(e.inst, L - 1)], (frame - L + 1) % 100) << frame;
    }
    // The oldest age always names the write index, the slot the next frame overwrites.
    EXPECT_EQ(NlpRingIndex(e.inst, L - 1), r.RingWriteIndex);
  }
}

// The frame gathering pairs each far frame with the near frame O + p frames
// later. Rings filled from a steadily rising far level, with the near end 12 dB
// (4 steps) under the far end 8 frames earlier: a gathering that reads only
// frames the rings hold, at their true ages, measures 4 steps in every band.
// N = 4 and O = 7, the echo located in partition 1 (8 frames).
TEST(NlpGatherFramePartitionLevels, PairsFramesAtTheEchoDelayWithALargeOffset) {
  // 40 and 47 frames leave the write index at slots 8 and 15, so the gathering reads across the
  // ring's wrap at different places.
  for (int frames : {40, 47}) {
    SCOPED_TRACE(frames);
    EngineInstance e(EngineTestConfig(64, 112));
    ASSERT_TRUE(e.laidOut);
    NlpEstimatorReset(e.inst);
    NlpLevelRings& r = e->Rings;
    const int L = r.RingLength;
    ASSERT_EQ(L, 16);
    for (int t = 0; t < frames; ++t) {
      const int slot = r.RingWriteIndex;
      // The far level rises by 4 per frame and ends at 116 on the last frame, inside int8_t. The
      // near level is the far level of 8 frames earlier minus 16.
      const int far = 4 * (t - frames + 30);
      const int near = 4 * (t - 8 - frames + 30) - 16;
      for (int b = 0; b < 33; ++b) {
        r.FarLevelRing[33 * slot + b] = static_cast<int8_t>(far);
        r.FarShiftLevelRing[33 * slot + b] = static_cast<int8_t>(far);
        r.NearLevelRing[33 * slot + b] = static_cast<int8_t>(near);
      }
      // Equal exponents give every frame the same weight.
      r.FarExpRing0[slot] = r.FarExpRing1[slot] = 10;
      r.RingWriteIndex = static_cast<int16_t>((slot + 1) % L);
    }
    e->Nlp.EchoHalfPartition = 2;
    NlpSetEchoWindow(e.inst);
    EXPECT_EQ(e->Nlp.EchoWindowLo, 8);
    EXPECT_EQ(e->Nlp.EchoWindowHi, 10);
    e->Nlp.FrameWindowLo = e->Nlp.FrameWindowHi = 1;
    NlpGatherFramePartitionLevels(e.inst);
    for (int b = 0; b < 32; ++b) {
      // 3 or 4 is accepted in every band.
      EXPECT_GE(e->Nlp.FrameErlMeasure[b], 3) << b;
      EXPECT_LE(e->Nlp.FrameErlMeasure[b], 4) << b;
    }
  }
}

// Gatherings at the most extreme windows stay inside the rings (run under
// the sanitizers) and give a measure for every band.
TEST(NlpGatherPartitionLevels, ExtremeTailsStayInsideTheRings) {
  // The longest tail at the largest offset, the longest and shortest plain tails, and a short tail
  // at a large offset with band mode 1.
  const EcChannelConfig cfgs[] = {EngineTestConfig(144, 112), EngineTestConfig(256, 0), EngineTestConfig(32, 0), EngineTestConfig(32, 96, 1)};
  for (const EcChannelConfig& c : cfgs) {
    EngineInstance e(c);
    ASSERT_TRUE(e.laidOut) << c.TailLength;
    NlpEstimatorReset(e.inst);
    const int n = e->Cfg.PartitionCount;
    // The echo window is pushed to the last partition so the gatherings reach their furthest ring
    // entries.
    e->Nlp.EchoWindowHi = static_cast<uint8_t>(e->Cfg.PartitionOffset + n - 1);
    e->Nlp.FrameWindowLo = 0;
    e->Nlp.FrameWindowHi = static_cast<int8_t>(n);  // the locator can give N
    NlpGatherPartitionLevels(e.inst);
    NlpGatherFramePartitionLevels(e.inst);
    for (int b = 0; b < 32; ++b) EXPECT_GE(e->Nlp.FarPeakLevel[b], -66);
  }
}

// Each value is written at SimilarityIndex, the histogram updated, and the index advanced modulo
// 10, the same order the frame update uses.
TEST(NlpLevelHistogram, LevelsFromTheTop) {
  struct Case {
    std::vector<int32_t> values;
    uint16_t p10, p25, p40;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, 0, 0, 0},
      // Counted: 10 values (0 or above 32768), 4 of them 0: T = 6; 20000 is
      // binned but not counted.
      {{65000, 50000, 50000, 40000, 40000, 40000, 0, 0, 0, 0, 20000}, 62259, 49152, 49152},
      {{33000, 33000, 33000, 33000, 33000}, 32768, 32768, 32768},
      {{60000, 60000, 37000, 37000, 37000, 37000, 37000, 37000, 37000, 37000}, 58982, 36044, 36044},
  };
  for (const Case& c : cases) {
    EngineInstance e;
    ASSERT_TRUE(e.laidOut);
    NlpEstimatorReset(e.inst);
    for (int32_t v : c.values) {
      e->Nlp.SimilarityRing[e->Nlp.SimilarityIndex] = v;
      NlpLevelHistogram(e.inst);
      e->Nlp.SimilarityIndex = static_cast<uint8_t>((e->Nlp.SimilarityIndex + 1) % 10);
    }
    EXPECT_EQ(e->Nlp.SimilarityP10, c.p10) << c.values.size();
    EXPECT_EQ(e->Nlp.SimilarityP25, c.p25) << c.values.size();
    EXPECT_EQ(e->Nlp.SimilarityP40, c.p40) << c.values.size();
  }
}

// A constant far-minus-echo difference gives that difference whatever the
// far-end loudness (weights of loud frames exceed 32 bits); a result that is
// a power of two in the accumulator reads one step low (the two bits below
// its top bit are clear).
TEST(NlpBandEchoEstimate, WeightedMeanOfTheDifference) {
  struct Case {
    int diff;
    int8_t expected;
  };
  const Case cases[] = {{3, 3}, {5, 5}, {6, 6}, {4, 3}, {1, 0}, {0, -1}, {-3, -3}, {-4, -5}, {-7, -7}};
  for (int loud : {4, 10, 20, 24, 27, 30}) {
    for (int n : {6, 16, 31}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << loud << " " << n << " " << c.diff);
        EngineInstance e;
        ASSERT_TRUE(e.laidOut);
        std::vector<int8_t> F1(32 * n), F2(32 * n), Y(32 * n), x0(n), x1(n);
        for (int i = 0; i < n; ++i) {
          x0[i] = static_cast<int8_t>(loud);
          x1[i] = static_cast<int8_t>(loud);
          for (int b = 0; b < 32; ++b) {
            // The far level varies with band and frame, but the mean of F1 and F2 is always Y plus
            // 4 * diff.
            const int far = 10 + (b % 5) - (i % 3);
            F1[32 * i + b] = static_cast<int8_t>(4 * far + 1);
            F2[32 * i + b] = static_cast<int8_t>(4 * far + 3);
            Y[32 * i + b] = static_cast<int8_t>(4 * (far - c.diff) + 2);
          }
        }
        int8_t out[32];
        NlpBandEchoEstimate(e.inst, static_cast<int16_t>(n), F1.data(), F2.data(), Y.data(), x0.data(),
                            x1.data(), out);
        // Only n 16 must be exact; the other lengths may be off by up to 2.
        if (n == 16) {  // exact in fixed point
          EXPECT_EQ(out[0], c.expected);
          EXPECT_EQ(out[17], c.expected);
        } else {
          EXPECT_LE(std::abs(out[0] - c.diff), 2);
        }
        // Band 4's far peak is 10 + 4, from frames where i % 3 is 0.
        EXPECT_EQ(e->Nlp.FarPeakLevel[4], 10 + 4);
      }
    }
  }
}

// Far exponents run 0..30; a larger byte counts as 30 wherever it stands
// (the last position is left out of the weights' maximum), so the weights
// and their quotients stay inside 64 bits.
TEST(NlpBandEchoEstimate, ExponentsAboveThirtyCountAsThirty) {
  // Each call builds fresh inputs and changes one position's exponent in both x0 and x1, so two
  // outputs can differ only through that exponent.
  const int n = 8;
  auto estimate = [&](int at, int8_t exponent, int8_t* out) {
    EngineInstance e;
    ASSERT_TRUE(e.laidOut);
    std::vector<int8_t> F1(32 * n), F2(32 * n), Y(32 * n), x0(n, 6), x1(n, 5);
    for (int i = 0; i < n; ++i)
      for (int b = 0; b < 32; ++b) {
        F1[32 * i + b] = static_cast<int8_t>(40 + i + b % 3);
        F2[32 * i + b] = static_cast<int8_t>(42 + i);
        Y[32 * i + b] = static_cast<int8_t>(4 * (i % 4) + b % 7);
      }
    x0[at] = exponent;
    x1[at] = exponent;
    NlpBandEchoEstimate(e.inst, n, F1.data(), F2.data(), Y.data(), x0.data(), x1.data(), out);
  };
  // Both an inner position and the last one.
  for (int at : {2, n - 1}) {
    int8_t want[32];
    estimate(at, 30, want);
    for (int8_t exponent : {31, 48, 62, 127}) {
      int8_t got[32];
      estimate(at, exponent, got);
      EXPECT_EQ(std::memcmp(got, want, sizeof got), 0) << "position " << at << ", exponent " << int{exponent};
    }
  }
}

// Unequal weights: the louder position dominates.
TEST(NlpBandEchoEstimate, LouderFramesWeighMore) {
  EngineInstance e;
  ASSERT_TRUE(e.laidOut);
  const int n = 8;
  std::vector<int8_t> F1(32 * n, 40), F2(32 * n, 40), Y(32 * n), x0(n, 4), x1(n, 4);
  for (int i = 0; i < n; ++i)
    for (int b = 0; b < 32; ++b) Y[32 * i + b] = static_cast<int8_t>(i == 2 ? 40 - 4 * 9 : 40);
  // Y at position 2 is 40 - 36 = 4, a difference of 9, and the difference is 0 at every other
  // position; the heavy weight must pull the result to 8 or 9.
  x0[2] = x1[2] = 28;  // 2^24 times the others
  int8_t out[32];
  NlpBandEchoEstimate(e.inst, n, F1.data(), F2.data(), Y.data(), x0.data(), x1.data(), out);
  EXPECT_GE(out[0], 8);
  EXPECT_LE(out[0], 9);
}

// One filter-track case. kind, m, e and T are the install kind, step measure, filter ERL and
// trend, set in all 32 bands. sim, p40 and corr1 go to Similarity, SimilarityP40 and
// EchoCorrelation[1]. The last three are the expected ERL, trend and kind in band 7.
struct ErlCase {
  const char* what;
  int kind;
  int8_t m, e, T;
  int32_t sim, p40, corr1;
  int8_t eOut, tOut;
  int kindOut;
};

TEST(NlpUpdateBandErl, FilterTrackRules) {
  const ErlCase cases[] = {
      {"one-step rise", 1, 5, 3, 1, 0, 100, 0, 4, 1, 1},
      {"rise starts a trend", 1, 5, 3, 0, 0, 100, 0, 3, 2, 1},
      {"falling trend accumulates", 1, 5, 3, -4, 0, 100, 0, 3, -2, 1},
      {"big rise, low similarity", 1, 9, 3, 0, 0, 100, 0, 3, 1, 1},
      {"big rise, high similarity", 1, 9, 3, 0, 200, 100, 0, 6, 3, 1},
      {"same partition again", 2, 9, 3, 5, 0, 100, 0, 8, 0, 10},
      {"equal", 1, 4, 4, 7, 0, 100, 0, 4, 0, 1},
      {"fall, low similarity", 1, 2, 6, -3, 50, 100, 0, 6, -3, 1},
      {"fall by one, weak window", 1, 5, 6, 0, 200, 100, 100, 5, 0, 1},
      {"fall by two, weak window", 1, 4, 6, 0, 200, 100, 100, 6, 0, 1},
      {"fall with falling trend", 1, 2, 6, -1, 200, 100, 150, 5, -3, 1},
      {"fall with rising trend", 1, 2, 6, 3, 200, 100, 150, 6, -1, 1},
  };
  for (const ErlCase& c : cases) {
    SCOPED_TRACE(c.what);
    EngineInstance e;
    ASSERT_TRUE(e.laidOut);
    NlpEstimatorReset(e.inst);
    e->Filter.FilterInstalled = 1;
    e->Filter.FilterInstallKind = static_cast<uint8_t>(c.kind);
    NlpEstimatorState& s = e->Nlp;
    for (int b = 0; b < 32; ++b) {
      s.StepErlMeasure[b] = c.m;
      s.FilterErl[b] = c.e;
      s.FilterErlTrend[b] = c.T;
      // The far peak that the floor takes on a rise.
      s.FarPeakLevel[b] = 12;
    }
    s.Similarity = c.sim;
    s.SimilarityP40 = static_cast<uint16_t>(c.p40);
    s.EchoCorrelation[1] = c.corr1;
    NlpUpdateBandErl(e.inst);
    EXPECT_EQ(s.FilterErl[7], c.eOut);
    EXPECT_EQ(s.FilterErlTrend[7], c.tOut);
    EXPECT_EQ(e->Filter.FilterInstallKind, c.kindOut);
    // Published is the filter ERL capped at 10; no case here reaches the cap.
    EXPECT_EQ(s.PublishedErl[7], std::min<int>(c.eOut, 10));
    // Only a rise outside kind 2 moves the floor to the far peak of 12; otherwise it keeps the
    // reset value 100.
    const bool rose = c.eOut > c.e && c.kind != 2;
    EXPECT_EQ(s.FarPeakFloor[7], rose ? 12 : 100);
  }
}

TEST(NlpUpdateBandErl, PublishedCaps) {
  for (int bandMode : {0, 1}) {
    EngineInstance e(EngineTestConfig(64, 0, bandMode));
    ASSERT_TRUE(e.laidOut);
    NlpEstimatorReset(e.inst);
    e->Filter.FilterInstalled = 1;
    NlpEstimatorState& s = e->Nlp;
    for (int b = 0; b < 32; ++b) {
      // Bands 0 to 15 at 14, 16 to 23 at 6 and 24 to 31 at 12, each measure equal to its track
      // value.
      s.FilterErl[b] = static_cast<int8_t>(b < 16 ? 14 : (b < 24 ? 6 : 12));
      s.StepErlMeasure[b] = s.FilterErl[b];
    }
    NlpUpdateBandErl(e.inst);
    // Band 3's 14 is capped at 10; band 20's 6 passes.
    EXPECT_EQ(s.PublishedErl[3], 10);
    EXPECT_EQ(s.PublishedErl[20], 6);
    EXPECT_EQ(s.PublishedErl[28], bandMode == 1 ? 5 : 6);  // the mean of bands 16..23
    EXPECT_EQ(e->NlpDiag.Bytes[kNlpDiagPublished], 1);
  }
  // Without a filter the base track is published and the filter track kept.
  EngineInstance e;
  ASSERT_TRUE(e.laidOut);
  NlpEstimatorReset(e.inst);
  e->Filter.FilterInstallKind = 2;
  for (int b = 0; b < 32; ++b) {
    e->Nlp.BaseErl[b] = 4;
    e->Nlp.FilterErl[b] = 8;
  }
  NlpUpdateBandErl(e.inst);
  EXPECT_EQ(e->Nlp.PublishedErl[9], 4);
  EXPECT_EQ(e->Nlp.FilterErl[9], 8);
  // Kind 2 ends as 10, as in the same-partition case of the filter-track rules.
  EXPECT_EQ(e->Filter.FilterInstallKind, 10);
}

TEST(NlpTrackBandErl, BaseTrackRules) {
  struct Case {
    const char* what;
    int8_t m, e, T, C, K;
    uint8_t shapeLow;
    int8_t eOut, cOut, kOut;
  };
  const Case cases[] = {
      {"rise with trend", 6, 3, 2, 0, 0, 0, 4, 0, 0},
      {"rise held by a low shape ratio", 6, 3, 2, 0, 0, 1, 3, 0, 0},
      {"small fall counts slack", 2, 4, 0, 0, 3, 0, 4, 0, 4},
      {"slack over 8 steps down", 2, 4, 0, 0, 8, 0, 3, 0, 0},
      // Every band falls, so no band gains evidence (C stays).
      {"big fall, strong evidence", 0, 8, 0, 30, 0, 0, 0, 30, 0},
      {"big fall, some evidence", 0, 8, 0, 19, 0, 0, 4, 19, 0},
      {"big fall, first evidence", 0, 8, 0, 9, 0, 0, 7, 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineInstance e;
    ASSERT_TRUE(e.laidOut);
    NlpEstimatorReset(e.inst);
    NlpEstimatorState& s = e->Nlp;
    s.ShapeRatioLow = c.shapeLow;
    for (int b = 0; b < 32; ++b) {
      s.FrameErlMeasure[b] = c.m;
      s.BaseErl[b] = c.e;
      s.BaseErlTrend[b] = c.T;
      s.BaseErlCount[b] = c.C;
      s.BaseErlSlack[b] = c.K;
    }
    // Band 1 is checked, and published must follow the base track exactly, since no filter is
    // installed.
    NlpTrackBandErl(e.inst);
    EXPECT_EQ(s.BaseErl[1], c.eOut);
    EXPECT_EQ(s.BaseErlCount[1], c.cOut);
    EXPECT_EQ(s.BaseErlSlack[1], c.kOut);
    EXPECT_EQ(s.PublishedErl[1], c.eOut);
  }
}

TEST(NlpUpdateLevelHistory, ActivityAndExponentSlots) {
  EngineInstance e;
  ASSERT_TRUE(e.laidOut);
  const int L = e->Rings.RingLength;
  // Far samples alternate sign every sample, near samples every two samples at a quarter of the
  // amplitude, over 128 samples.
  auto frame = [&](int amplitude) {
    for (int i = 0; i < 128; ++i) {
      e->FarFrame[i] = static_cast<int16_t>((i & 1) ? amplitude : -amplitude);
      EcNearFrame(e.inst)[i] = static_cast<int16_t>((i & 2) ? amplitude / 4 : -amplitude / 4);
    }
    NlpUpdateLevelHistory(e.inst);
  };
  // Three frames at amplitude 2 first, so the far end starts inactive.
  for (int f = 0; f < 3; ++f) frame(2);
  EXPECT_EQ(e->Nlp.FarActive, 0);
  frame(4000);
  EXPECT_EQ(e->Nlp.FarActive, 1);  // well above the quiet floor
  EXPECT_EQ(e->Nlp.NearActive, 1);
  // Energy of 64 samples of 4000 at sf 6: 16e6, exponent 23; stored one slot
  // behind the write index (here 0, so the last slot).
  EXPECT_EQ(e->Rings.FarExpRing0[L - 1], 23);
  EXPECT_EQ(e->Rings.FarExpRing1[L - 1], 23);
  // The first previous far code is expected to be 4 * 23 + 3 = 95.
  EXPECT_EQ(e->Nlp.PrevFarCodes[0], 4 * 23 + 3);
  // Four calls so far: three quiet frames and the loud one.
  EXPECT_EQ(e->Nlp.LevelFrameCount, 4u);
  frame(0);
  EXPECT_EQ(e->Nlp.FarActive, 0);
}

TEST(NlpFrameUpdate, SimilarityFromTheWindowResponses) {
  struct Case {
    const char* what;
    int installed;
    int16_t shape;
    int32_t c0, c1, similarity;
  };
  // Without a filter the larger correlation is taken, 50000 over 30000 and -70000 over -80000;
  // with one only window 0 counts; shape 134 gives 0.
  const Case cases[] = {
      {"no filter: best of both windows", 0, 0, 30000, 50000, 50000},
      {"filter: first window only", 1, 0, 30000, 50000, 30000},
      {"negative correlations", 0, 0, -70000, -80000, -70000},
      {"other response shape", 0, 134, 30000, 50000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineInstance e;
    ASSERT_TRUE(e.laidOut);
    NlpEstimatorReset(e.inst);
    e->Filter.FilterInstalled = static_cast<uint8_t>(c.installed);
    e->Nlp.ResponseShape = c.shape;
    e->Nlp.EchoCorrelation[0] = c.c0;
    e->Nlp.EchoCorrelation[1] = c.c1;
    // Starting at 9, two updates write slots 9 and 0 and leave the index at 1, checking the wrap
    // at 10.
    e->Nlp.SimilarityIndex = 9;
    e->SampleCount = 1000;
    NlpFrameUpdate(e.inst);
    NlpFrameUpdate(e.inst);
    EXPECT_EQ(e->Nlp.Similarity, c.similarity);
    EXPECT_EQ(e->Nlp.SimilarityRing[9], c.similarity);
    EXPECT_EQ(e->Nlp.SimilarityRing[0], c.similarity);
    EXPECT_EQ(e->Nlp.SimilarityIndex, 1);
    EXPECT_EQ(e->Nlp.FrameUpdateCount, 2u);
    EXPECT_EQ(NlpDiagFrameUpdates(e.inst), 2);
    EXPECT_EQ(e->Nlp.SearchHold, 1);
    // A step gathering follows a frame gathering only while a filter is installed.
    EXPECT_EQ(e->Nlp.StepGatherPending, c.installed);
    const uint8_t* d = e->NlpDiag.Bytes;
    // The update time is read little-endian from two bytes and is 32 past the 1000 set in
    // SampleCount.
    EXPECT_EQ(d[kNlpDiagUpdateTime] | (d[kNlpDiagUpdateTime + 1] << 8), 1032);
    // The stored correlation is EchoCorrelation[1] shifted right by 4 and cut to 16 bits: 50000
    // gives 3125.
    EXPECT_EQ(static_cast<int16_t>(d[kNlpDiagCorr1] | (d[kNlpDiagCorr1 + 1] << 8)), static_cast<int16_t>(c.c1 >> 4));
    EXPECT_EQ(d[kNlpDiagFilterInstalled], c.installed);
  }
}

TEST(NlpEstimatorStep, ResponsesRunWhenAWindowSpanOfFramesIsCounted) {
  EngineInstance e;
  ASSERT_TRUE(e.ok) << std::hex << e.status;
  NlpEstimatorStep(e.inst);  // resets
  NlpEstimatorState& s = e->Nlp;
  const uint8_t span = static_cast<uint8_t>(s.WindowSpan);
  // One frame short of the span leaves the far response pending; at the span it runs and clears
  // FarFrames.
  s.FarFrames = static_cast<uint8_t>(span - 1);
  s.FarActiveFrames = 2;
  NlpEstimatorStep(e.inst);
  EXPECT_EQ(s.FarFrames, span - 1);  // not yet
  s.FarFrames = span;
  NlpEstimatorStep(e.inst);
  EXPECT_EQ(s.FarFrames, 0);  // the far response was analysed
  EXPECT_EQ(s.FarActiveAtAnalysis, 2);
  // Window 1 runs only once the window age passes its upper edge, and ends
  // with a frame update.
  s.EchoFrames1 = span;
  // With the age equal to the window's upper edge the next step still waits; the step after runs
  // window 1, clears its counter and ends with a frame update.
  s.WindowAge = s.EchoWindowHi;
  NlpEstimatorStep(e.inst);
  EXPECT_EQ(s.EchoFrames1, span);
  EXPECT_EQ(s.FrameUpdateCount, 0u);
  NlpEstimatorStep(e.inst);
  EXPECT_EQ(s.EchoFrames1, 0);
  EXPECT_EQ(s.FrameUpdateCount, 1u);
  EXPECT_EQ(s.SearchHold, 0);  // released at the end of the step
}

}  // namespace
