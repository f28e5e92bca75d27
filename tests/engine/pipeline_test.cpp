// The block pipeline through the API: the one-block latency, the rings,
// POWERDOWN, exact receive-path conditioning, call-size independence, the
// independence of instances and the layouts at the edges of the
// configuration check.
#include "engine/pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/conditioning.h"
#include "engine/ec_instance.h"
#include "sp/core/sp_exact.h"
#include "tests/common/test_data.h"
#include "tests/engine/engine_test_util.h"

namespace {

using et::Channel;
using et::DefaultConfig;

// A far end of band-limited noise bursts and a near end carrying a delayed,
// attenuated echo of it plus a little near-end noise.
void MakeCall(size_t n, std::vector<int16_t>& rin, std::vector<int16_t>& sin, uint64_t seed = 1) {
  td::Rng r(seed);
  rin.assign(n, 0);
  sin.assign(n, 0);
  double lp = 0;
  for (size_t i = 0; i < n; ++i) {
    const bool talk = (i / 4000) % 3 != 2;
    lp = 0.7 * lp + 0.3 * (talk ? r.uniform(-12000, 12000) : 0);
    rin[i] = static_cast<int16_t>(lp);
  }
  for (size_t i = 0; i < n; ++i) {
    const double echo = i >= 203 ? 0.3 * rin[i - 200] - 0.1 * rin[i - 203] : 0;
    sin[i] = static_cast<int16_t>(echo + r.uniform(-60, 60));
  }
}

// Each call here covers exactly one 32-sample block, so the first call fills the pipeline and the
// second call produces its first block of output.
TEST(Pipeline, OneBlockLatencyWithCallsOf32And4) {
  EcChannelConfig cfg = DefaultConfig();
  // POWERDOWN passes both paths through unchanged, so the one-block delay can be checked sample
  // for sample.
  cfg.EcMode = EC_MODE_POWERDOWN;
  Channel ch(cfg);
  ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
  std::vector<int16_t> rin(96), sin(96), rout(96), sout(96);
  for (int i = 0; i < 96; ++i) {
    // Distinct nonzero ramps, positive on Rin and negative on Sin, make any shift or swap between
    // the paths visible.
    rin[i] = static_cast<int16_t>(i + 1);
    sin[i] = static_cast<int16_t>(-i - 1);
  }
  ASSERT_EQ(ch.Process(&rin[0], &sin[0], &rout[0], &sout[0]), KELVRA_EC_OK);
  // The first 32-sample call yields only zeros, because the pipeline holds a whole block before it
  // emits output.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(rout[i], 0);
  ASSERT_EQ(ch.Process(&rin[32], &sin[32], &rout[32], &sout[32]), KELVRA_EC_OK);
  for (int i = 32; i < 64; ++i) {
    // From the second call on, each output sample equals the input one block (32 samples) earlier,
    // on both paths.
    EXPECT_EQ(rout[i], rin[i - 32]);
    EXPECT_EQ(sout[i], sin[i - 32]);
  }

  // With calls of 4, the ring fills in steps of 4 and wraps to 0 when a block completes. For
  // example, after call c = 7 the fill is 32 % 32 = 0.
  cfg.SamplesPerCall = 4;
  Channel small(cfg);
  // The outputs are prefilled with 99, so a sample the channel never wrote would fail the zero
  // check below.
  std::vector<int16_t> ro(96, 99), so(96, 99);
  for (int c = 0; c < 24; ++c) {
    ASSERT_EQ(small.Process(&rin[4 * c], &sin[4 * c], &ro[4 * c], &so[4 * c]), KELVRA_EC_OK);
    EXPECT_EQ(small.state()->RingFill, (4 * (c + 1)) % 32);
  }
  for (int i = 0; i < 32; ++i) EXPECT_EQ(ro[i], 0);
  for (int i = 32; i < 96; ++i) EXPECT_EQ(ro[i], rin[i - 32]);
}

TEST(Pipeline, PowerdownPassesThroughAndHoldsCounters) {
  EcChannelConfig cfg = DefaultConfig();
  cfg.EcMode = EC_MODE_POWERDOWN;
  // Gains and a level target are set here, so the exact pass-through below shows that none of them
  // is applied in POWERDOWN.
  cfg.RinGainDb = 6;
  cfg.SoutGainDb = -6;
  cfg.RinLevelTarget = -18;
  Channel ch(cfg);
  ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
  std::vector<int16_t> rin, sin, rout, sout;
  MakeCall(32 * 50, rin, sin);
  // A 2100 Hz tone on Sin: the detectors run in every mode.
  for (size_t i = 0; i < sin.size(); ++i)
    sin[i] = static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * 2100.0 * i / 8000.0)));
  ASSERT_EQ(ch.Run(rin, sin, rout, sout), KELVRA_EC_OK);
  // The output is the input delayed by exactly 32 samples, untouched by any gain or limiter.
  for (size_t i = 32; i < rin.size(); ++i) {
    ASSERT_EQ(rout[i], rin[i - 32]) << i;
    ASSERT_EQ(sout[i], sin[i - 32]) << i;
  }
  const EcInstance* inst = ch.state();
  // The sample, phase and frame counters stay at zero in POWERDOWN, even though 50 blocks went
  // through.
  EXPECT_EQ(inst->SampleCount, 0u);
  EXPECT_EQ(inst->BlockPhase, 0);
  EXPECT_EQ(inst->FrameCount, 0);
  // The Sin tone detector still ran and reached a power above 32721 on the tone.
  EXPECT_GT(inst->SinToneDetector.Power, 32721);

  // Back to ACTIVE: the chain continues from where it stood.
  EcChannelConfig active = cfg;
  active.EcMode = EC_MODE_ACTIVE;
  // Modify changes the mode of the live instance, so the counters below continue from its current
  // state.
  ASSERT_EQ(KelvraApiEcChannelModify(ch.inst(), &active), KELVRA_EC_OK);
  ASSERT_EQ(ch.Run(rin, sin, rout, sout), KELVRA_EC_OK);
  // After 50 active blocks the counters read SampleCount 1600, BlockPhase 50 % 4 = 2 and
  // FrameCount (50 + 1) / 4 = 12. These follow the same rule as the CountersAdvancePerBlock table.
  EXPECT_EQ(inst->SampleCount, 32u * 50);
  EXPECT_EQ(inst->BlockPhase, 50 % 4);
  EXPECT_EQ(inst->FrameCount, (50 + 1) / 4);
}

TEST(Pipeline, ExactReceivePathGainsAndDcRemoval) {
  const struct {
    int32_t rinDb, routDb, dc;
  } cases[] = {{0, 0, 0}, {6, 0, 0}, {-24, 24, 0}, {24, 3, 0}, {-9, -3, 1}, {0, 0, 1}};
  std::vector<int16_t> rin, sin, rout, sout;
  MakeCall(32 * 64, rin, sin, 5);
  // Alternating full-scale samples across blocks 30 and 31 push the gain stages into saturation.
  for (int i = 0; i < 64; ++i) rin[32 * 30 + i] = static_cast<int16_t>(i % 2 ? 32767 : -32768);
  for (const auto& c : cases) {
    EcChannelConfig cfg = DefaultConfig();
    cfg.RinGainDb = c.rinDb;
    cfg.RoutGainDb = c.routDb;
    cfg.RinDcRemoval = c.dc;
    Channel ch(cfg);
    ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
    ASSERT_EQ(ch.Run(rin, sin, rout, sout), KELVRA_EC_OK);
    // The reference converts the gains to Q8 factors and applies each one with a rounded,
    // saturating shift by 8.
    const int32_t gIn = GainDbToQ8(c.rinDb), gOut = GainDbToQ8(c.routDb);
    // This is DC-removal filter state carried from block to block, so the reference filter runs
    // continuously like the engine's.
    int16_t pi = 0, po = 0, rest = 0;
    // The last block is skipped, because its output would only appear after one more block.
    for (size_t b = 0; b + 1 < rin.size() / 32; ++b) {
      int16_t work[32], cond[32];
      // Widening to i128 keeps the product exact before scale_sfs rounds it and saturates it to
      // int16.
      for (int i = 0; i < 32; ++i) work[i] = sp::scale_sfs<int16_t>(static_cast<sp::i128>(rin[32 * b + i]) * gIn, 8);
      if (c.dc) {
        DcRemove(work, cond, &pi, &po, &rest);
      } else {
        std::memcpy(cond, work, sizeof cond);
      }
      for (int i = 0; i < 32; ++i)
        ASSERT_EQ(rout[32 * (b + 1) + i], sp::scale_sfs<int16_t>(static_cast<sp::i128>(cond[i]) * gOut, 8))
            << c.rinDb << "/" << c.routDb << " block " << b << " sample " << i;
    }
  }
}

TEST(Pipeline, ReceiveLimiterAttenuatesOnlyWhenOn) {
  std::vector<int16_t> rin(32 * 400), sin(32 * 400, 0), rout, sout;
  // The input is a square wave of ±20000 with a 16-sample period: a steady loud level with no DC.
  for (size_t i = 0; i < rin.size(); ++i) rin[i] = static_cast<int16_t>(i % 16 < 8 ? 20000 : -20000);
  EcChannelConfig cfg = DefaultConfig();
  // DC removal is off so that, with the limiter also off, Rout is exactly Rin delayed.
  cfg.RinDcRemoval = 0;
  cfg.RinLevelTarget = -6;
  Channel on(cfg);
  ASSERT_EQ(on.Run(rin, sin, rout, sout), KELVRA_EC_OK);
  // 16384 is the gain the limiter keeps when its target is off (see below). A lower value means
  // the limiter has cut the level.
  EXPECT_LT(on.state()->RinLimiter.Gain, 16384);
  EXPECT_EQ(on.state()->RinLimiter.Active, 1);
  int16_t peak = 0;
  for (size_t i = rout.size() - 32; i < rout.size(); ++i) peak = std::max<int16_t>(peak, rout[i]);
  EXPECT_LT(peak, 20000);

  // With the target off, the gain stays neutral and every output sample is the input one block
  // earlier.
  cfg.RinLevelTarget = EC_LEVEL_TARGET_OFF;
  Channel off(cfg);
  ASSERT_EQ(off.Run(rin, sin, rout, sout), KELVRA_EC_OK);
  EXPECT_EQ(off.state()->RinLimiter.Gain, 16384);
  for (size_t i = 32; i < rout.size(); ++i) ASSERT_EQ(rout[i], rin[i - 32]);
}

TEST(Pipeline, OutputIndependentOfSamplesPerCall) {
  std::vector<int16_t> rin, sin;
  // n = 24000, which divides evenly by 1, 4, 32 and 160.
  const size_t n = 32 * 5 * 150;  // 3 s, a multiple of every call size
  MakeCall(n, rin, sin, 9);
  std::vector<int16_t> refR, refS;
  // The call size 32 comes first and its output becomes the reference. Every other call size must
  // reproduce it bit for bit.
  for (int spc : {32, 1, 4, 160}) {
    EcChannelConfig cfg = DefaultConfig();
    cfg.SamplesPerCall = spc;
    // Noise reduction is on for both paths, so its state must not depend on call boundaries
    // either.
    cfg.SoutAnrEnable = 1;
    cfg.RinAnrEnable = 1;
    Channel ch(cfg);
    ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
    std::vector<int16_t> rout, sout;
    ASSERT_EQ(ch.Run(rin, sin, rout, sout), KELVRA_EC_OK);
    if (spc == 32) {
      refR = rout;
      refS = sout;
      continue;
    }
    EXPECT_EQ(td::first_difference(rout, refR), -1) << spc;
    EXPECT_EQ(td::first_difference(sout, refS), -1) << spc;
  }
}

TEST(Pipeline, InterleavedInstancesEqualSeparateRuns) {
  std::vector<int16_t> rinA, sinA, rinB, sinB;
  const size_t n = 32 * 4 * 100;
  MakeCall(n, rinA, sinA, 21);
  MakeCall(n, rinB, sinB, 22);
  EcChannelConfig ca = DefaultConfig(), cb = DefaultConfig();
  // The second channel differs in tail length and noise reduction, so any state the two shared
  // would change the outputs.
  cb.TailLength = 128;
  cb.SoutAnrEnable = 1;
  std::vector<int16_t> sepRA, sepSA, sepRB, sepSB;
  {
    Channel a(ca), b(cb);
    ASSERT_EQ(a.Run(rinA, sinA, sepRA, sepSA), KELVRA_EC_OK);
    ASSERT_EQ(b.Run(rinB, sinB, sepRB, sepSB), KELVRA_EC_OK);
  }
  Channel a(ca), b(cb);
  std::vector<int16_t> ra(n), sa(n), rb(n), sb(n);
  for (size_t i = 0; i < n; i += 32) {
    // B is processed before A at every step, so anything one call left behind for the other would
    // show up in A's output.
    ASSERT_EQ(b.Process(&rinB[i], &sinB[i], &rb[i], &sb[i]), KELVRA_EC_OK);
    ASSERT_EQ(a.Process(&rinA[i], &sinA[i], &ra[i], &sa[i]), KELVRA_EC_OK);
  }
  EXPECT_EQ(td::first_difference(ra, sepRA), -1);
  EXPECT_EQ(td::first_difference(sa, sepSA), -1);
  EXPECT_EQ(td::first_difference(rb, sepRB), -1);
  EXPECT_EQ(td::first_difference(sb, sepSB), -1);
}

TEST(Pipeline, CountersAdvancePerBlock) {
  Channel ch(DefaultConfig());
  ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
  int16_t in[32] = {}, out[32];
  const struct {
    uint32_t samples;
    int16_t phase;
    uint16_t frames;
  } want[] = {{32, 1, 0}, {64, 2, 0}, {96, 3, 1}, {128, 0, 1}, {160, 1, 1}, {224, 3, 2}};
  int blocks = 0;
  for (const auto& w : want) {
    // Only the blocks needed to reach the next entry's sample count are processed, so blocks keep
    // accumulating across entries.
    while (static_cast<uint32_t>(blocks * 32) < w.samples) {
      // One zeroed buffer serves as both inputs and one buffer as both outputs, since only the
      // counters are checked.
      ASSERT_EQ(ch.Process(in, in, out, out), KELVRA_EC_OK);
      ++blocks;
    }
    EXPECT_EQ(ch.state()->SampleCount, w.samples);
    EXPECT_EQ(ch.state()->BlockPhase, w.phase);
    EXPECT_EQ(ch.state()->FrameCount, w.frames);
  }
}

// Loud input: stretches of echo (a far end of noise bursts, the near end a
// delayed half of it) between full-scale noise on both paths, full-scale
// squares, silence and double talk.
void MakeLoudCall(size_t n, std::vector<int16_t>& rin, std::vector<int16_t>& sin, uint64_t seed) {
  td::Rng r(seed);
  rin.assign(n, 0);
  sin.assign(n, 0);
  double lp = 0;
  for (size_t i = 0; i < n;) {
    // Each stretch picks a kind and a length, and is cut short at n. Any kind not listed below
    // gives silence.
    const int64_t kind = r.range(0, 4);
    const size_t end = std::min(n, i + static_cast<size_t>(r.range(2000, 6000)));
    for (; i < end; ++i) {
      // The low-pass far-end signal advances on every sample whatever the kind, so it continues
      // across stretches.
      lp = 0.7 * lp + 0.3 * r.uniform(-24000, 24000);
      // The echo is half of Rin 300 samples back, whichever kind produced that sample.
      const int32_t echo = i >= 300 ? rin[i - 300] / 2 : 0;
      switch (kind) {
        case 0:  // echo
          rin[i] = static_cast<int16_t>(lp);
          sin[i] = static_cast<int16_t>(echo + r.range(-100, 100));
          break;
        case 1:  // full-scale noise
          rin[i] = static_cast<int16_t>(r.range(-32768, 32767));
          sin[i] = static_cast<int16_t>(r.range(-32768, 32767));
          break;
        case 2:  // full-scale squares
          // The two squares have half-periods of 20 and 13 samples, so the paths do not switch
          // together.
          rin[i] = (i / 20) % 2 != 0 ? 32767 : -32768;
          sin[i] = (i / 13) % 2 != 0 ? -32768 : 32767;
          break;
        case 3:  // double talk
          rin[i] = static_cast<int16_t>(lp);
          sin[i] = static_cast<int16_t>(echo / 2 + r.range(-16000, 16000));
          break;
        default:  // silence
          break;
      }
    }
  }
}

// The layouts at the edges of what the configuration check admits (shortest
// and longest tails and offsets in both band modes: 2 to 16 partitions) with
// every diagnostic mode and odd call sizes, on loud input with everything
// switched on. Every call succeeds, the records stay inside the buffer, and
// a second instance laid over memory of another pattern gives the same
// samples and records.
TEST(Pipeline, LayoutExtremesWithLoudInput) {
  const struct {
    int32_t band, tail, offset, diag, spc;
  } cases[] = {{0, 32, 0, 0, 32},   {0, 32, 112, 2, 32}, {0, 256, 0, 1, 160}, {0, 144, 112, 4, 4},
               {0, 240, 16, 2, 1},  {1, 32, 0, 2, 32},   {1, 32, 96, 4, 36},  {1, 128, 0, 2, 32},
               {1, 112, 16, 1, 32}};
  std::vector<int16_t> rin, sin;
  // 1440 × 22 = 31680 samples. Since 1440 is a multiple of 1, 4, 32, 36 and 160, the loop in run
  // never leaves a partial call.
  MakeLoudCall(1440 * 22, rin, sin, 31);  // about 4 s, a multiple of every call size
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "band " << c.band << " tail " << c.tail << "+" << c.offset << " diag "
                                    << c.diag << " call " << c.spc);
    EcChannelConfig cfg = DefaultConfig();
    cfg.BandMode = c.band;
    cfg.TailLength = c.tail;
    cfg.TailOffset = c.offset;
    cfg.DiagMode = c.diag;
    cfg.SamplesPerCall = c.spc;
    cfg.RinNlpEnable = 1;
    cfg.SoutAnrEnable = 1;
    cfg.RinAnrEnable = 1;
    cfg.RinLevelTarget = -6;
    cfg.SoutLevelTarget = -3;
    Channel a(cfg), b(cfg);
    ASSERT_EQ(a.initStatus, KELVRA_EC_OK);
    // Instance b is released and its memory filled with a pattern before it is initialised again.
    // Any field the initialisation left unset would then differ from a's.
    KelvraApiEcChannelRelease(b.inst());
    std::fill(b.memory.begin(), b.memory.end(), 0xa5c3a5c3a5c3a5c3ull);
    ASSERT_EQ(KelvraApiEcChannelInitialize(b.inst(), &cfg), KELVRA_EC_OK);
    // The out vector holds Sout followed by Rout, so a single comparison covers both paths.
    auto run = [&](Channel& ch, std::vector<int16_t>& out, std::vector<uint8_t>& records) {
      const size_t k = static_cast<size_t>(c.spc);
      std::vector<int16_t> rout(rin.size());
      out.assign(rin.size(), 0);
      for (size_t i = 0; i + k <= rin.size(); i += k) {
        uint32_t bytes = 0;
        ASSERT_EQ(ch.Process(&rin[i], &sin[i], &rout[i], &out[i], &bytes), KELVRA_EC_OK) << i;
        // The reported byte count must fit the channel's diagnostic buffer. The records from
        // successive calls are concatenated for comparison.
        ASSERT_LE(bytes, ch.diag.size()) << i;
        records.insert(records.end(), ch.diag.begin(), ch.diag.begin() + bytes);
      }
      out.insert(out.end(), rout.begin(), rout.end());
    };
    std::vector<int16_t> outA, outB;
    std::vector<uint8_t> recA, recB;
    run(a, outA, recA);
    run(b, outB, recB);
    EXPECT_EQ(td::first_difference(outA, outB), -1);
    EXPECT_EQ(recA.size(), recB.size());
    EXPECT_TRUE(recA == recB);
  }
}

TEST(Pipeline, MissingDiagnosticBufferFailsWhenTheBlockCompletes) {
  EcChannelConfig cfg = DefaultConfig();
  // Full TDM diagnostics need a record buffer, but a call that does not complete a block never
  // writes one.
  cfg.DiagMode = EC_DIAG_TDM_FULL;
  cfg.SamplesPerCall = 4;
  Channel ch(cfg);
  ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
  int16_t in[4] = {1, 2, 3, 4}, out[4];
  uint32_t bytes = 12345;
  // The parameters are Rin, Sin, Rout, Sout, the byte count, and a null diagnostic buffer.
  EcChannelProcessParams p{in, in, out, out, &bytes, nullptr};
  // Seven calls of 4 samples fill 28 of the 32 samples. None completes a block, so each one
  // succeeds and reports 0 bytes.
  for (int c = 0; c < 7; ++c) ASSERT_EQ(KelvraApiEcChannelProcess(ch.inst(), &p), KELVRA_EC_OK);
  EXPECT_EQ(bytes, 0u);
  bytes = 12345;
  // The eighth call completes the block and fails, because there is no buffer for its records.
  EXPECT_EQ(KelvraApiEcChannelProcess(ch.inst(), &p), KELVRA_EC_ERR_DIAG_BUFFER);
  // The failing call leaves the byte count unwritten, and the sample counter does not advance for
  // that block.
  EXPECT_EQ(bytes, 12345u);
  EXPECT_EQ(ch.state()->RingFill, 0);
  EXPECT_EQ(ch.state()->SampleCount, 0u);
}

}  // namespace
