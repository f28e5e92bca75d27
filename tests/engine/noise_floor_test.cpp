#include "engine/noise_floor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/ec_instance.h"
#include "tests/common/engine_instance.h"

namespace {

// Deterministic white noise of the given peak amplitude into the error frame.
void FillNoise(EcInstance* inst, int amplitude, uint32_t* seed) {
  int16_t* err = EcErrorFrame(inst);
  for (int i = 0; i < 128; ++i) {
    *seed = *seed * 1664525u + 1013904223u;
    const int r = static_cast<int>((*seed >> 16) & 0xffff) - 32768;  // -32768..32767
    err[i] = static_cast<int16_t>(r * amplitude / 32768);
  }
}

// A frame whose ends are equal, so neither step test fires.
void FillAlternating(EcInstance* inst, int16_t a) {
  int16_t* err = EcErrorFrame(inst);
  for (int i = 0; i < 128; ++i) err[i] = (i & 1) ? static_cast<int16_t>(-a) : a;
  err[127] = err[0];
}

// What the far-end analysis leaves without a far end: no echo expected.
void NoFarEnd(EcInstance* inst) {
  for (int b = 0; b < 33; ++b) inst->Sb.EchoLevel[b] = kSbEmptyLevel;
}

// Falling noise reaches the floor at once; rising noise only after the
// active slot of each pair has restarted: between W and 2W frames.
TEST(SbNearEndNoiseFloor, FloorsFollowFallingAtOnceAndRisingWithinTwoWindows) {
  for (int bandMode : {0, 1}) {
    SCOPED_TRACE(bandMode);
    EcChannelConfig c = EngineTestConfig();
    c.BandMode = bandMode;
    EngineInstance e(c);
    ASSERT_TRUE(e.ok) << std::hex << e.status;
    const int W = bandMode == 1 ? 128 : 64;
    e->SampleCount = 800000;  // past the start-up check
    uint32_t seed = 1;
    int frame = 0;
    auto run = [&](int amplitude) {
      FillNoise(e.inst, amplitude, &seed);
      NoFarEnd(e.inst);
      SbNearEndNoiseFloor(e.inst);
      ++frame;
    };
    for (int i = 0; i < 2 * W + 5; ++i) run(8000);
    const int loud = e->Nf.SendFloorA[12];
    EXPECT_GT(loud, -40);
    EXPECT_EQ(e->Nf.SendFloorA[12], e->Nf.SendFloorB[12]);

    run(125);  // 36 dB down
    const int quiet = e->Nf.SendFloorA[12];
    EXPECT_LT(quiet, loud - 24);
    EXPECT_EQ(quiet, e->Nf.ErrorLevel[12]);

    int risen = -1;
    for (int i = 1; i <= 2 * W + 2 && risen < 0; ++i) {
      run(8000);
      if (e->Nf.SendFloorA[12] > quiet + 16) risen = i;
    }
    EXPECT_GE(risen, W - 1);
    EXPECT_LE(risen, 2 * W);
    EXPECT_EQ(static_cast<int>(e->Nf.SendFloorCount), frame);
  }
}

// While no filter runs, loud frames that the path's echo explains do not
// lift the comfort-noise floor at a restart; the same frames without a far
// end do within two windows, and so do echo frames once a filter runs and
// cancels (the near end stands above the error), but not while the running
// filter adds to the echo (the error stands above the near end). A call with
// echo in every frame still learns a floor.
TEST(SbNearEndNoiseFloor, UncancelledEchoFramesDoNotLiftTheComfortFloor) {
  const int W = 64;
  auto farEnd = [](EcInstance* inst, bool echo) {
    if (!echo) return NoFarEnd(inst);
    for (int b = 0; b < 33; ++b) inst->Sb.EchoLevel[b] = 120;  // path echo at 120 + 4 - 4 x 2 codes
    for (int b = 0; b < 32; ++b) inst->Nlp.BaseErl[b] = 2;
  };
  struct Case {
    bool filter;     // a filter runs
    bool echoFirst;  // the quiet frames carry echo too
    int8_t near;     // near-end level codes of every band while the filter runs
  };
  for (const Case c : {Case{false, false, 0}, Case{false, true, 0}, Case{true, false, 127}, Case{true, false, -128}}) {
    SCOPED_TRACE(testing::Message() << "filter " << c.filter << ", echo first " << c.echoFirst << ", near "
                                    << int{c.near});
    EngineInstance e;
    ASSERT_TRUE(e.ok) << std::hex << e.status;
    e->SampleCount = 800000;
    e->Filter.FilterInstalled = c.filter ? 1 : 0;
    uint32_t seed = 3;
    auto run = [&](bool echo, int amplitude, int frames) {
      for (int i = 0; i < frames; ++i) {
        FillNoise(e.inst, amplitude, &seed);
        farEnd(e.inst, echo);
        std::fill(e->Rings.NearLevelRing, e->Rings.NearLevelRing + 33 * e->Rings.RingLength, c.near);
        SbNearEndNoiseFloor(e.inst);
      }
    };
    run(c.echoFirst, 125, 2 * W + 1);
    const int quiet = e->Nf.SendFloorA[12];
    EXPECT_NE(quiet, -1024);  // both slots have learned
    run(true, 8000, 2 * W + 2);
    if (c.filter && c.near > 0) {
      EXPECT_GT(e->Nf.SendFloorA[12], quiet + 16);
      continue;
    }
    EXPECT_EQ(e->Nf.SendFloorA[12], quiet);
    EXPECT_GT(e->Nf.SendFloorB[12], quiet + 16);  // the other pair restarts plainly
    run(false, 8000, 2 * W + 2);
    EXPECT_GT(e->Nf.SendFloorA[12], quiet + 16);
  }
}

TEST(SbNearEndNoiseFloor, RestartsAlternateSlots) {
  EngineInstance e;
  ASSERT_TRUE(e.ok) << std::hex << e.status;
  e->SampleCount = 800000;
  const int W = 64;
  // Rising level codes frame by frame: a slot holds the level of its last
  // restart, since later levels are higher.
  for (int f = 0; f <= 2 * W; ++f) {
    FillAlternating(e.inst, static_cast<int16_t>(100 + 200 * f));
    NoFarEnd(e.inst);
    SbNearEndNoiseFloor(e.inst);
    const int16_t now = e->Nf.ErrorLevel[0];
    if (f == 0) {
      EXPECT_EQ(e->Nf.SendFloorSlotsA[0][0], now);
      EXPECT_EQ(e->Nf.SendFloorSlotsA[1][0], -1024);
      EXPECT_EQ(e->Nf.SendFloorSlotsB[1][0], 0);
    }
    if (f == W) {
      EXPECT_EQ(e->Nf.SendFloorSlotsA[1][0], now);
    }
    if (f == W - 1) {
      EXPECT_EQ(e->Nf.SendFloorSlotsA[1][0], -1024);
    }
    if (f == 2 * W) {
      EXPECT_EQ(e->Nf.SendFloorSlotsA[0][0], now);
    }
  }
}

TEST(SbNearEndNoiseFloor, PeriodicNearEndHoldsTheRestart) {
  for (bool periodic : {true, false}) {
    SCOPED_TRACE(periodic);
    EngineInstance e;
    ASSERT_TRUE(e.ok) << std::hex << e.status;
    e->SampleCount = 800000;
    uint32_t seed = 5;
    for (int i = 0; i < 128; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const int16_t noise = static_cast<int16_t>(static_cast<int>((seed >> 16) & 0x3fff) - 8192);
      e->Nf.NearFramePrev[i] = periodic ? static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * i / 80.0))) : noise;
      seed = seed * 1664525u + 1013904223u;
      const int16_t noise2 = static_cast<int16_t>(static_cast<int>((seed >> 16) & 0x3fff) - 8192);
      EcNearFrame(e.inst)[i] =
          periodic ? static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * (i + 128) / 80.0))) : noise2;
    }
    FillAlternating(e.inst, 3000);
    // Band 5 of the comfort-noise slot has learned a floor, band 6 has not:
    // a held restart leaves the first and still restarts the second (an
    // empty slot would leave no comfort noise at all).
    e->Nf.SendFloorSlotsA[0][5] = 100;
    SbNearEndNoiseFloor(e.inst);
    EXPECT_EQ(e->Nf.SpeechHold, periodic ? 1 : 0);
    EXPECT_EQ(e->Nf.SendFloorSlotsA[0][5], periodic ? 100 : e->Nf.ErrorLevel[5]);
    EXPECT_EQ(e->Nf.SendFloorSlotsA[0][6], e->Nf.ErrorLevel[6]);
    EXPECT_EQ(e->Nf.SendFloorSlotsB[0][5], periodic ? 0 : e->Nf.ErrorLevel[5]);
  }
}

TEST(SbNearEndNoiseFloor, ExpectedEchoPerErlStep) {
  struct Case {
    const char* what;
    int bandMode;
    bool ramp;
    int16_t in;
    int8_t erl;
    int16_t band5, band20;
  };
  const Case cases[] = {
      // Round up to a step, add 4, take 4 codes per ERL step, one step less
      // than published while no filter runs.
      {"erl 3", 0, false, 40, 3, 40, 40},
      {"erl 0", 0, false, 41, 0, 52, 52},
      {"negative level", 0, false, -50, 2, -48, -48},
      {"negative erl", 0, false, 40, -2, 60, 60},
      // A steady ramp lifts every band by 7 before rounding, the upper half by 4 more.
      {"ramp", 0, true, 40, 1, 52, 56},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineInstance e;
    ASSERT_TRUE(e.ok) << std::hex << e.status;
    e->SampleCount = 800000;
    if (c.ramp) {
      for (int i = 0; i < 128; ++i) EcErrorFrame(e.inst)[i] = static_cast<int16_t>(-16000 + (32000 * i) / 127);
    } else {
      FillAlternating(e.inst, 1000);
    }
    for (int b = 0; b < 33; ++b) e->Sb.EchoLevel[b] = c.in;
    for (int b = 0; b < 32; ++b) e->Nlp.PublishedErl[b] = c.erl;
    SbNearEndNoiseFloor(e.inst);
    EXPECT_EQ(e->Sb.EchoLevel[5], c.band5);
    EXPECT_EQ(e->Sb.EchoLevel[20], c.band20);
    EXPECT_EQ(e->Sb.EchoLevel[32], e->Sb.EchoLevel[31]);
  }
}

// While a filter runs, the expected echo takes the published ERL only up to
// the path's own loss plus what the filter removed from the frame plus one
// step; not while the near end counts as talking, and without a filter one
// step less than published.
TEST(SbNearEndNoiseFloor, RunningFilterErlHeldToWhatItRemoves) {
  struct Case {
    const char* what;
    uint8_t installed;
    uint8_t nearTalk;
    int removedCodes;  // near level above the error level, band 5
    int16_t band5;     // 44 after the rounding, + 4 - 4 x ERL steps
  };
  const Case cases[] = {
      {"nothing removed", 1, 0, 0, 36},          // 2 + 0 + 1 steps
      {"two steps removed", 1, 0, 9, 28},        // 2 + 2 + 1
      {"more than published", 1, 0, 60, 8},      // 10 published
      {"the filter adds", 1, 0, -9, 48},         // 2 - 3 + 1 (-9 codes floor to -3 steps)
      {"no filter", 0, 0, 0, 12},                // one step less than published
      {"near end talking", 1, 5, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineInstance e;
    ASSERT_TRUE(e.ok) << std::hex << e.status;
    FillAlternating(e.inst, 1000);
    e->Filter.FilterInstalled = c.installed;
    const int16_t slot = e->Rings.RingWriteIndex;
    int8_t* nearEntry = e->Rings.NearLevelRing + 33 * slot;
    const int8_t* errEntry = e->Rings.ErrorLevelRing + 33 * slot;
    for (int pass = 0; pass < 2; ++pass) {  // the first pass gives the error levels
      e->Rings.RingWriteIndex = slot;
      e->Nf.NearTalkHold = c.nearTalk;
      e->Nf.NearTalkRun = 0;
      for (int b = 0; b < 33; ++b) e->Sb.EchoLevel[b] = 40;
      for (int b = 0; b < 32; ++b) {
        e->Nlp.PublishedErl[b] = 10;
        e->Nlp.BaseErl[b] = 2;
        nearEntry[b] = static_cast<int8_t>(errEntry[b] + (b == 5 ? c.removedCodes : 0));
      }
      SbNearEndNoiseFloor(e.inst);
    }
    EXPECT_EQ(e->Sb.EchoLevel[5], c.band5);
  }
}

// The near end counts as talking only where the error stands well above a
// floor the band has learned: line noise with one slot still at the empty
// level (its restarts held back) is not talk, a frame 36 dB above the
// learned floor is, and without any learned floor nothing counts.
TEST(SbNearEndNoiseFloor, NearTalkNeedsALearnedFloor) {
  struct Case {
    const char* what;
    bool slot0Learned;
    int amplitude;
    bool talking;
  };
  const Case cases[] = {
      {"line noise, one slot learned", true, 200, false},
      {"loud frames, one slot learned", true, 12800, true},
      {"loud frames, no slot learned", false, 12800, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineInstance e;
    ASSERT_TRUE(e.ok) << std::hex << e.status;
    e->SampleCount = 800000;
    uint32_t seed = 3;
    FillNoise(e.inst, 200, &seed);
    NoFarEnd(e.inst);
    e->Nf.SendFloorCount = 1;  // no restart in the frames below
    SbNearEndNoiseFloor(e.inst);
    for (int b = 0; b < 32; ++b) {
      e->Nf.SendFloorSlotsA[0][b] = c.slot0Learned ? e->Nf.ErrorLevel[b] : kBgNoComfortNoise;
      e->Nf.SendFloorSlotsA[1][b] = kBgNoComfortNoise;
    }
    e->Nf.NearTalkHold = 0;
    e->Nf.NearTalkRun = 0;
    for (int i = 0; i < 6; ++i) {
      FillNoise(e.inst, c.amplitude, &seed);
      NoFarEnd(e.inst);
      SbNearEndNoiseFloor(e.inst);
    }
    EXPECT_EQ(e->Nf.NearTalkHold > 0, c.talking);
  }
}

// The receive path's expected echo starts empty and takes the default ERL;
// for 6 dB and more it saturates at the bottom instead of wrapping.
TEST(SbNearEndNoiseFloor, ReceiveEchoLevelSaturates) {
  struct Case {
    int defaultErl;
    int16_t expected;
  };
  const Case cases[] = {{6, -32768}, {21, -32768}, {3, -32767}, {0, -32763}, {-21, -32735}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defaultErl);
    EcChannelConfig cfg = EngineTestConfig();
    cfg.DefaultErl = c.defaultErl;
    EngineInstance e(cfg);
    ASSERT_TRUE(e.ok) << std::hex << e.status;
    FillAlternating(e.inst, 1000);
    for (int b = 0; b < 33; ++b) e->Sb.RinEchoLevel[b] = kSbEmptyLevel;
    SbNearEndNoiseFloor(e.inst);
    for (int b = 0; b < 33; ++b) EXPECT_EQ(e->Sb.RinEchoLevel[b], c.expected) << b;
  }
}

TEST(SbNearEndNoiseFloor, ToneLeftInTheError) {
  EngineInstance e;
  ASSERT_TRUE(e.ok) << std::hex << e.status;
  // A strong 1500 Hz tone (band 12) in the error and as the far-end maximum.
  for (int i = 0; i < 128; ++i)
    EcErrorFrame(e.inst)[i] = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 1500 * i / 8000.0)));
  for (int b = 0; b < 33; ++b) e->Sb.EchoLevel[b] = -60;
  e->Sb.EchoLevel[12] = 40;
  for (int b = 0; b < 32; ++b) e->Nlp.PublishedErl[b] = 0;
  SbNearEndNoiseFloor(e.inst);
  EXPECT_EQ(e->Nf.ToneBand, 12);
  // Not where the far end peaks elsewhere.
  EngineInstance f;
  ASSERT_TRUE(f.ok);
  for (int i = 0; i < 128; ++i) EcErrorFrame(f.inst)[i] = EcErrorFrame(e.inst)[i];
  for (int b = 0; b < 33; ++b) f->Sb.EchoLevel[b] = -60;
  f->Sb.EchoLevel[20] = 40;
  SbNearEndNoiseFloor(f.inst);
  EXPECT_EQ(f->Nf.ToneBand, 255);
}

}  // namespace
