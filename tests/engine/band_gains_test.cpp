#include "engine/band_gains.h"
#include "engine/sb_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/ec_instance.h"
#include "tests/common/engine_instance.h"

namespace {

// Per-band inputs of one SbComputeGains call.
struct Bands {
  int16_t level[32], echo[33], floorA[32], floorB[32];
  Bands(int16_t L, int16_t E, int16_t A, int16_t B) {
    for (int b = 0; b < 32; ++b) {
      level[b] = L;
      floorA[b] = A;
      floorB[b] = B;
    }
    for (int b = 0; b < 33; ++b) echo[b] = E;
  }
};

struct Out {
  int16_t gains[33] = {}, mags[33] = {}, shift = 0, calls = 0, age = 99;
};

// Full-scale white noise as the error frame: while no filter runs the send
// path also reads the frame itself (its content under a taper), and every
// band of this one stands above the levels the tests give (codes 78-89).
void LoudErrorFrame(EcInstance* inst) {
  uint32_t seed = 1;
  int16_t* err = EcErrorFrame(inst);
  for (int i = 0; i < 128; ++i) {
    seed = seed * 1664525u + 1013904223u;
    err[i] = static_cast<int16_t>(static_cast<int>((seed >> 16) & 0xffff) - 32768);
  }
}

Out Compute(EcInstance* inst, int path, int nlp, const Bands& in, int anr = 0, int seg = 0,
            int ratio = 0, int mode = EC_MODE_ACTIVE, bool loudFrame = true) {
  Out o;
  if (loudFrame) LoudErrorFrame(inst);
  SbComputeGains(inst, static_cast<int16_t>(path), static_cast<int16_t>(nlp), in.floorA, in.echo,
                 in.level, in.floorB, o.gains, o.mags, &o.shift, &o.calls,
                 static_cast<int16_t>(anr), static_cast<int16_t>(seg), static_cast<int16_t>(ratio),
                 &o.age, static_cast<int16_t>(mode));
  return o;
}

TEST(SbComputeGains, BandRules) {
  struct Case {
    const char* what;
    int nlp, anr, ratio, seg;
    int16_t L, E, A, B;
    int16_t gain10, mag10;
  };
  const Case cases[] = {
      // Without NLP or noise reduction every band passes, no comfort noise.
      {"plain pass", 0, 0, 0, 0, 20, 100, -10, -10, 16384, 0},
      // Noise reduction by 12 dB where the level stays within floor B + segregation;
      // level 4 x (-10 >> 4) + (-10 & 3) = -2, lifted by one shift to 6: magnitude 192.
      {"noise reduced", 0, 1, 2, 10, 20, -100, -10, 15, 4096, 192},
      {"above floor", 0, 1, 2, 10, 30, -100, -10, 15, 16384, 0},
      {"floor A zero never reduces", 0, 1, 2, 10, 20, -100, 0, 15, 16384, 0},
      // Echo covering the signal mutes with comfort noise at floor A + 3 (5: 256).
      {"echo covers", 1, 0, 0, 0, 20, 30, 5, 5, 0, 256},
      {"echo equal covers", 1, 0, 0, 0, 20, 20, 5, 5, 0, 256},
      {"signal above echo", 1, 0, 0, 0, 20, 10, 8, 8, 16384, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineInstance e;
    ASSERT_TRUE(e.laidOut);
    e->Bg.GainHold = 30;  // keep the hold rule out of the way
    const Out o = Compute(e.inst, 0, c.nlp, Bands(c.L, c.E, c.A, c.B), c.anr, c.seg, c.ratio);
    EXPECT_EQ(o.gains[10], c.gain10);
    EXPECT_EQ(o.mags[10], c.mag10);
    EXPECT_EQ(o.age, 0);
    EXPECT_EQ(o.calls, 1);
    // Receive path: no comfort noise at the edges, band 0 follows band 1.
    EXPECT_EQ(o.mags[0], 0);
    EXPECT_EQ(o.mags[32], 0);
  }
}

// The linear canceller's start-up shifts the passing send-path gains right
// by ConvGoodBlocks / 8 (at least 160) while the start-up runs; switching NLP
// or comfort noise on, or the end of the start-up, lifts it.
TEST(SbComputeGains, StartUpAttenuationOnlyWhileTheLinearStartUpRuns) {
  struct Case {
    const char* what;
    uint32_t flags;
    int16_t state;
    int16_t gain;
  } cases[] = {
      {"linear, start-up", 0, 1, 16384 >> 6},
      {"linear, start-up waiting for a filter", 0, 2, 16384 >> 6},
      {"linear, start-up over", 0, 3, 16384},
      {"NLP switched on", kCfgFlagNlp, 1, 16384},
      {"comfort noise switched on", 1u << kCfgFlagCnShift, 2, 16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineInstance e;
    ASSERT_TRUE(e.laidOut);
    e->Cfg.ConfigFlags = c.flags;
    e->Bg.GainHold = 30;
    e->Search.ConvState = c.state;
    e->Search.ConvGoodBlocks = 50;
    // Signal above the echo: every band passes.
    const Out o = Compute(e.inst, 1, (c.flags & kCfgFlagNlp) != 0 ? 1 : 0, Bands(20, -100, -10, -10));
    EXPECT_EQ(o.gains[10], c.gain);
  }
}

TEST(SbComputeGains, NeighboursCoverANotch) {
  EngineInstance e;
  ASSERT_TRUE(e.laidOut);
  e->Bg.GainHold = 30;
  Bands in(20, 30, 8, 8);
  for (int b = 0; b < 33; ++b) in.echo[b] = (b >= 8 && b <= 24) ? 10 : 30;
  in.echo[16] = 0;  // a notch between lower neighbours: passes
  in.echo[28] = 0;  // a notch between covering neighbours: muted
  const Out o = Compute(e.inst, 0, 1, in);
  EXPECT_EQ(o.gains[28], 0);
  EXPECT_NE(o.gains[16], 0);
}

TEST(SbComputeGains, ComfortNoiseMagnitudes) {
  struct Case {
    int16_t level, mag;
  };
  // All bands muted: level = floor A + 3; no offset while the smallest level is >= 0.
  const Case cases[] = {{-3, 128}, {-2, 160}, {0, 224}, {5, 256}, {6, 320}, {60, 28672}, {61, 28672}, {97, 28672}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    EngineInstance e;
    ASSERT_TRUE(e.laidOut);
    const Out o = Compute(e.inst, 0, 1, Bands(0, 50, c.level, 0));
    EXPECT_EQ(o.mags[10], c.mag);
    EXPECT_EQ(o.shift, 0);
  }
  // A negative smallest level lifts all levels by whole shifts (8 codes) and
  // the shift gives the lift back exactly: the other bands' comfort noise
  // does not move with the quietest band (a lift of 1 to 7 codes left over
  // made it jump by up to 5 dB).
  const struct {
    int16_t quietest, shift, quietMag;
  } lifts[] = {{-4, 1, 224}, {-10, 1, 160}, {-11, 1, 128}, {-12, 2, 224}, {-19, 2, 128}, {-20, 3, 224}};
  for (const auto& l : lifts) {
    SCOPED_TRACE(l.quietest);
    EngineInstance e;
    ASSERT_TRUE(e.laidOut);
    Bands in(0, 50, 5, 0);  // level 8: 256 without a shift
    in.floorA[20] = l.quietest;
    const Out o = Compute(e.inst, 0, 1, in);
    EXPECT_EQ(o.shift, l.shift);
    EXPECT_EQ(o.mags[10], 256 << l.shift);
    EXPECT_EQ(o.mags[20], l.quietMag);
  }
}

TEST(SbComputeGains, CnDisabledGivesNoComfortNoise) {
  EcChannelConfig c = EngineTestConfig();
  c.CnEnable = 0;
  EngineInstance e(c);
  ASSERT_TRUE(e.laidOut);
  const Out o = Compute(e.inst, 1, 1, Bands(0, 50, 8, 0));
  for (int b = 0; b < 33; ++b) EXPECT_EQ(o.mags[b], 0) << b;
}

// Loud error while the far end is quiet, before the echo path settles: the
// start-up comfort noise is flat at 8 x sqrt(mean energy >> 7); it saturates
// rather than wrapping for a loud error.
TEST(SbComputeGains, StartupComfortNoiseSaturates) {
  struct Case {
    int16_t amplitude;
    int16_t mag;
  };
  // Energy of 128 samples of a at sf 0 = 128 a^2; ring mean over 16 slots with
  // one filled = 8 a^2; >> 7 = a^2 / 16.
  const Case cases[] = {{64, 8 * 16}, {400, 8 * 100}, {30000, 8 * 181}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amplitude);
    EngineInstance e;
    ASSERT_TRUE(e.laidOut);
    for (int i = 0; i < 128; ++i) EcErrorFrame(e.inst)[i] = (i & 1) ? c.amplitude : static_cast<int16_t>(-c.amplitude);
    e->FarTracker.BlockEnergy = 0;
    const Out o = Compute(e.inst, 1, 1, Bands(0, 50, 8, 0), 0, 0, 0, EC_MODE_ACTIVE, false);
    EXPECT_EQ(o.mags[10], c.mag);
    EXPECT_EQ(o.shift, 0);
  }
}

// Sparse-band rules and the hold, on the send path with NLP: bands listed in
// `pass` stand above the echo, the others are covered.
struct SparseCase {
  const char* what;
  int from, to;  // passing bands [from, to]
  int tone;      // ToneBand (255 none)
  int holdIn;
  bool muted;
  int holdOut;
};

TEST(SbComputeGains, SparseRulesAndHold) {
  const SparseCase cases[] = {
      {"three bands", 10, 12, 255, 30, true, 29},
      {"five bands", 10, 14, 255, 30, true, 29},
      {"seven top bands", 25, 31, 255, 30, true, 29},
      {"eight top bands", 24, 31, 255, 30, true, 29},
      {"nine bands above band 17", 19, 27, 255, 30, true, 29},
      {"ten bands held open", 5, 14, 255, 10, false, 9},
      {"ten bands after the hold", 5, 14, 255, 0, true, 20},
      {"twenty-one bands open the hold", 0, 20, 255, 0, false, 30},
      {"high band run with a low tone", 16, 27, 5, 10, true, 9},
      {"high band run without a tone", 16, 27, 255, 10, false, 9},
  };
  for (const SparseCase& c : cases) {
    SCOPED_TRACE(c.what);
    EngineInstance e;
    ASSERT_TRUE(e.laidOut);
    e->Nf.EchoPathSettled = 1;
    e->Nf.ToneBand = static_cast<uint8_t>(c.tone);
    e->Bg.GainHold = static_cast<int16_t>(c.holdIn);
    Bands in(20, 40, 8, 8);
    // Passing bands sit 6 codes above the echo: clear of the plain rule, but
    // within the tone rule's margin.
    for (int b = c.from; b <= c.to; ++b) in.echo[b] = 14;
    const Out o = Compute(e.inst, 1, 1, in);
    int nonzero = 0;
    for (int b = 0; b < 32; ++b) nonzero += o.gains[b] != 0;
    EXPECT_EQ(nonzero == 0, c.muted) << nonzero;
    EXPECT_EQ(e->Bg.GainHold, c.holdOut);
  }
}

TEST(SbComputeGains, SpreadingLendsGainsToNeighbours) {
  EngineInstance e;
  ASSERT_TRUE(e.laidOut);
  e->Nf.EchoPathSettled = 1;
  e->Filter.FilterInstalled = 1;
  Bands in(20, 40, 8, 8);
  for (int b = 0; b <= 24; ++b) in.echo[b] = 0;
  in.echo[10] = 40;  // one covered band inside the run is filled by spreading
  const Out o = Compute(e.inst, 1, 1, in);
  EXPECT_EQ(o.gains[0], 0);  // only bands 3..20 spread, band 0 is never reached
  for (int b = 1; b <= 24; ++b) EXPECT_EQ(o.gains[b], 16384) << b;
  for (int b = 25; b <= 31; ++b) EXPECT_EQ(o.gains[b], 0) << b;
  // While no filter runs a band whose own echo reaches its level borrows
  // nothing (bands 10 and 22); the others still do.
  EngineInstance g;
  ASSERT_TRUE(g.laidOut);
  g->Nf.EchoPathSettled = 1;
  Bands un = in;
  un.echo[22] = 20;
  const Out q = Compute(g.inst, 1, 1, un);
  for (int b = 1; b <= 24; ++b) EXPECT_EQ(q.gains[b], b == 10 || b == 22 ? 0 : 16384) << b;
  // Without NLP nothing spreads and band 0 keeps its own gain.
  EngineInstance f;
  ASSERT_TRUE(f.laidOut);
  f->Nf.EchoPathSettled = 1;
  const Out p = Compute(f.inst, 1, 0, in);
  EXPECT_EQ(p.gains[0], 16384);
}

// While no filter runs, a band whose content under a taper is covered by the
// expected echo counts as covered even where the frame's high ends leaked
// above it: a 500 Hz tone of eight whole periods (ends at the peak) fills
// every band 15-60 dB below its peak without a taper, 40-90 dB with one.
// With the echo just under those untapered levels outside the tone, the
// bands pass once a filter runs and stay muted before.
TEST(SbComputeGains, UncancelledEchoLeakingIntoAValleyIsCovered) {
  for (int installed : {0, 1}) {
    SCOPED_TRACE(installed);
    EngineInstance e;
    ASSERT_TRUE(e.laidOut);
    e->Nf.EchoPathSettled = 1;
    e->Bg.GainHold = 30;
    e->Filter.FilterInstalled = static_cast<uint8_t>(installed);
    int16_t* err = EcErrorFrame(e.inst);
    for (int i = 0; i < 128; ++i) err[i] = static_cast<int16_t>(std::lround(20000 * std::cos(2 * M_PI * 500 * i / 8000.0)));
    int8_t plain[33];
    SbFrameLevels(e.inst, err, nullptr, plain);
    Bands in(0, 0, 8, 8);
    for (int b = 0; b < 32; ++b) {
      in.level[b] = plain[b];
      in.echo[b] = static_cast<int16_t>(b >= 3 && b <= 5 ? plain[b] + 4 : plain[b] - 2);
    }
    in.echo[32] = in.echo[31];
    const Out o = Compute(e.inst, 1, 1, in, 0, 0, 0, EC_MODE_ACTIVE, false);
    for (int b = 8; b < 32; ++b) EXPECT_EQ(o.gains[b] != 0, installed == 1) << b;
  }
}

// Reference: inverse real DFT of the gains (scaled by 1/64), windowed by the
// half window around tap 8.
TEST(SbSynthesizeFilter, MatchesWindowedInverseTransform) {
  EngineInstance e;
  ASSERT_TRUE(e.ok) << std::hex << e.status;
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> g(0, 16384);
  for (int trial = 0; trial < 20; ++trial) {
    int16_t gains[33];
    for (int16_t& v : gains) v = static_cast<int16_t>(trial == 0 ? 16384 : g(rng));
    int16_t slot[17];
    for (int16_t& v : slot) v = 1234;
    ASSERT_EQ(SbSynthesizeFilter(e.inst, gains, slot), 0);
    EXPECT_EQ(slot[0], 1234);
    EXPECT_EQ(slot[16], 1234);
    for (int n = 0; n < 8; ++n) {
      double h = gains[0] + ((n & 1) ? -gains[32] : gains[32]);
      for (int k = 1; k < 32; ++k) h += 2.0 * gains[k] * std::cos(2.0 * M_PI * k * n / 64.0);
      h /= 64.0;
      const double tap = h * kFilterHalfWindow[8 + n] / 32768.0;
      EXPECT_NEAR(slot[8 + n], tap, 2.0) << trial << " " << n;
      EXPECT_NEAR(slot[8 - n], tap, 2.0) << trial << " " << n;
    }
    if (trial == 0) {
      EXPECT_NEAR(slot[8], 8192, 1);
    }
  }
}

TEST(SbApplySuppression, PassThroughDelaysBySevenAndAddsComfortNoise) {
  EngineInstance e;
  ASSERT_TRUE(e.laidOut);
  int16_t frame[16 + 32];
  for (int i = 0; i < 48; ++i) frame[i] = static_cast<int16_t>(100 * i - 2000);
  int16_t pass[17] = {}, cn[64];
  pass[8] = 8192;
  for (int i = 0; i < 64; ++i) cn[i] = static_cast<int16_t>(i);
  for (int phase = 0; phase < 4; ++phase) {
    e->BlockPhase = static_cast<int16_t>(phase);
    int16_t out[32], age = 32;
    ASSERT_EQ(SbApplySuppression(e.inst, pass, pass, cn, frame + 16, &age, out), 0);
    const int s = (32 * phase + 32) % 64;
    for (int i = 0; i < 32; ++i) EXPECT_EQ(out[i], frame[16 + i - 7] + cn[s + i]) << phase << " " << i;
    EXPECT_EQ(age, 64);
  }
}

TEST(SbApplySuppression, NewFilterGlidesOverSixteenSamples) {
  EngineInstance e;
  ASSERT_TRUE(e.laidOut);
  e->BlockPhase = 1;
  int16_t frame[48];
  for (int i = 0; i < 48; ++i) frame[i] = static_cast<int16_t>((i % 7) * 3000 - 9000);
  int16_t oldF[17] = {}, newF[17] = {}, cn[64] = {}, out[32];
  oldF[8] = 8192;  // pass-through gliding to silence
  int16_t age = 0;
  SbApplySuppression(e.inst, newF, oldF, cn, frame + 16, &age, out);
  for (int i = 0; i < 16; ++i) {
    // Blended centre tap (Q13 halved), applied at scale factor 12.
    const int32_t tap = (8192 * (32767 - 2047 * i)) >> 16;
    const double y = static_cast<double>(frame[16 + i - 7]) * tap / 4096.0;
    EXPECT_NEAR(out[i], y, 0.5 + 1e-9) << i;
  }
  for (int i = 16; i < 32; ++i) EXPECT_EQ(out[i], 0) << i;
  EXPECT_EQ(age, 32);
}

TEST(CnGenerate, AdvancesTheRegister94StepsPerCall) {
  EngineInstance e;
  ASSERT_TRUE(e.ok) << std::hex << e.status;
  int16_t mag[33];
  for (int16_t& m : mag) m = 2000;
  int16_t shift = 0;
  uint16_t state = e->Bg.CnSeed;
  ASSERT_EQ(state, 0x1234);
  for (int call = 0; call < 3; ++call) {
    CnGenerate(e.inst, mag, &shift);
    for (int i = 0; i < 94; ++i) {
      const int f = ((state >> 15) ^ (state >> 13) ^ (state >> 12) ^ (state >> 10)) & 1;
      state = static_cast<uint16_t>((state << 1) | f);
    }
    EXPECT_EQ(e->Bg.CnSeed, state);
  }
  int32_t energy = 0;
  for (int i = 0; i < 64; ++i) energy += std::abs(e->Bg.CnBlock[i]);
  EXPECT_GT(energy, 0);
}

TEST(CnGenerate, ZeroMagnitudesGiveSilence) {
  EngineInstance e;
  ASSERT_TRUE(e.ok) << std::hex << e.status;
  int16_t mag[33] = {};
  int16_t shift = 3;
  for (int call = 0; call < 2; ++call) CnGenerate(e.inst, mag, &shift);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(e->Bg.CnBlock[i], 0);
}

}  // namespace
