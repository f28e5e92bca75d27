// Instance layout and initialisation: the carved blocks, the starting values,
// the packed configuration, re-initialisation and the workspace.
#include "engine/ec_instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "tests/engine/engine_test_util.h"

namespace {

using et::Channel;
using et::DefaultConfig;

// Each case gives a tail length, a tail offset and a band mode, then the partition count N,
// partition offset O, history length S and ring length L the layout must derive from them. In
// every listed case S equals N plus O and L equals 2N + O + 1: the 128 tail at offset 112 expects
// N 8 and O 7, so S is 15 and L is 24.
TEST(InstanceLayout, BlocksAreCarvedFromTheEndInOrder) {
  struct Case {
    int32_t tail, offset, band;
    int32_t N, O, S, L;
  } cases[] = {{64, 0, 0, 4, 0, 4, 9}, {128, 112, 0, 8, 7, 15, 24}, {32, 0, 0, 2, 0, 2, 5}, {64, 64, 1, 8, 8, 16, 25}};
  for (const Case& c : cases) {
    EcChannelConfig cfg = DefaultConfig();
    cfg.TailLength = c.tail;
    cfg.TailOffset = c.offset;
    cfg.BandMode = c.band;
    Channel ch(cfg);
    ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
    EcInstance* inst = ch.state();
    const uint8_t* base = ch.bytes();
    // Ring block sizes are rounded up to a multiple of four bytes: with L 9, 33 * 9 = 297 becomes
    // 300 and 3 * (9 + 16) = 75 becomes 76.
    auto r4 = [](uint32_t x) { return (x + 3) & ~3u; };
    const uint32_t L = static_cast<uint32_t>(c.L);
    const std::pair<const void*, uint32_t> blocks[] = {
        {inst->Filter.FarHistory, 256u * c.S},
        {inst->Search.PartitionEnergies, 4u * c.N},
        {inst->Search.PartitionAccumulators, 1024u * c.N},
        {inst->Search.FarSpectrumHistory, 512u * c.S},
        {inst->Search.SearchEndFrame, 256},
        {inst->Search.SearchStartFrame, 256},
        {inst->Search.FarAutoAccumulator, 1024},
        {inst->Rings.ErrorLevelRing, r4(33 * L)},
        {inst->Rings.NearLevelRing, r4(33 * L)},
        {inst->Rings.FarLevelRing, r4(33 * L)},
        {inst->Rings.FarExpRing0, r4(L)},
        {inst->Rings.FarExpRing1, r4(L)},
        {inst->Rings.NearExpRing, r4(L)},
        {inst->Rings.FarShiftLevelRing, r4(33 * L)},
        {inst->Rings.FarTrack, r4(3 * (L + 16))},
        {inst->Rings.FarShiftTrack, r4(3 * (L + 16))},
        {inst->Rings.NearTrack, r4(3 * (L + 16))},
        {inst->Workspace, r4(12 * sizeof(void*))},
    };
    // Each block must start exactly its own size below the start of the block before it, walking
    // down from the instance's end. A reordered, padded or resized block therefore moves every
    // later block in the list and fails, with the case's tail and offset in the message.
    uint32_t top = ch.instanceSize;
    for (const auto& b : blocks) {
      top -= b.second;
      EXPECT_EQ(static_cast<const uint8_t*>(b.first) - base, static_cast<ptrdiff_t>(top)) << c.tail << "/" << c.offset;
    }
    // Once every block is taken off, exactly the fixed part must remain, so no gap lies between it
    // and the lowest block, the workspace.
    EXPECT_EQ(top, kEcFixedPartBytes);
    EXPECT_EQ(inst->Rings.RingLength, c.L);
    EXPECT_EQ(inst->Rings.TrackLength, c.L + 16);
    EXPECT_EQ(inst->Search.HistoryLength, c.S);
    EXPECT_EQ(inst->Search.PartitionCount, c.N);
    EXPECT_EQ(inst->Cfg.PartitionCount, c.N);
    EXPECT_EQ(inst->Cfg.PartitionOffset, c.O);
  }
}

TEST(InstanceInit, StartingValuesAndPackedConfiguration) {
  EcChannelConfig cfg = DefaultConfig();
  cfg.DefaultErl = -21;
  cfg.ReservedDb = 6;
  cfg.BandMode = 1;
  cfg.TailLength = 64;
  cfg.ToneDetectEnable = 0;
  cfg.DiagMode = 2;
  cfg.EcMode = EC_MODE_FREEZE;
  cfg.CnEnable = 1;
  cfg.SoutAnrEnable = 1;
  cfg.SoutAnrRatio = 3;
  cfg.SoutAnrSegregation = 17;
  cfg.RinAnrRatio = 4;
  cfg.RinAnrSegregation = 29;
  cfg.SinDcRemoval = 0;
  cfg.SinGainDb = -6;
  Channel ch(cfg);
  ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
  const EcInstance* inst = ch.state();
  const EcPackedConfig& p = inst->Cfg;
  // DefaultErl and ReservedDb are stored in 3 dB steps: -21 dB gives -7 and 6 dB gives 2.
  EXPECT_EQ(p.DefaultErlSteps, -7);
  EXPECT_EQ(p.ReservedSteps, 2);
  EXPECT_EQ(p.FloorFrameMask0, 127);
  EXPECT_EQ(p.FloorWindowBit0, 128);
  EXPECT_EQ(p.FloorFrameMask1, 127);
  EXPECT_EQ(p.FloorWindowBit1, 128);
  // ConfigModes holds values set above at fixed shifts: SoutAnrSegregation 17 at bit 0,
  // SoutAnrRatio 3 at bit 6, RinAnrSegregation 29 at bit 18 and RinAnrRatio 4 at bit 24.
  EXPECT_EQ(p.ConfigFlags, (1u << 1) | (1u << 2) | (1u << 18) | (1u << 19) | (1u << 31));
  EXPECT_EQ(p.ConfigModes, 17u | (3u << 6) | (2u << 14) | (1u << 16) | (29u << 18) | (4u << 24));
  EXPECT_EQ(p.Word1, 0u);
  EXPECT_EQ(p.Word2, 0u);
  EXPECT_EQ(p.DiagMode, 2);
  EXPECT_EQ(p.EcMode, 3);
  EXPECT_EQ(p.ToneActive, 0);
  EXPECT_EQ(p.SamplesPerCall, 32);
  // Gains are Q8 with 256 as unity: the Sin gain of -6 dB halves it to 128, while the unset Rin
  // gain reads 256.
  EXPECT_EQ(p.SinGainQ8, 128);
  EXPECT_EQ(p.RinGainQ8, 256);
  EXPECT_EQ(p.RinLevelTarget, 12);
  EXPECT_EQ(p.BandModeCopy, 1);
  EXPECT_EQ(EcBlockDivisor(inst), 8);
  // Compile-time checks on the packed layout: moving or resizing these fields of EcPackedConfig
  // breaks the build rather than a run.
  static_assert(offsetof(EcPackedConfig, DefaultErlSteps) == 16 && offsetof(EcPackedConfig, DiagMode) == 31 &&
                offsetof(EcPackedConfig, SamplesPerCall) == 40 && offsetof(EcPackedConfig, SoutGainDb) == 56);

  EXPECT_EQ(inst->Bg.CnSeed, 0x1234);
  for (int b = 0; b < 33; ++b) EXPECT_EQ(inst->Bg.SendGains[b], 16384);
  for (int s = 0; s < 2; ++s)
    for (int t = 0; t < 17; ++t) EXPECT_EQ(inst->Bg.SendFilterSlots[s][t], t == 8 ? 8192 : 0);
  for (int s = 0; s < 2; ++s)
    for (int b = 0; b < 32; ++b) {
      EXPECT_EQ(inst->Nf.SendFloorSlotsA[s][b], -1024);
      EXPECT_EQ(inst->Nf.RinFloorSlotsA[s][b], -1024);
      EXPECT_EQ(inst->Nf.SendFloorSlotsB[s][b], 0);
    }
  EXPECT_EQ(inst->RinLimiter.Gain, 16384);
  EXPECT_EQ(inst->SoutLimiter.DepthGain, 16384);
  EXPECT_EQ(inst->SoutLimiter.Active, 0);
  EXPECT_EQ(inst->FarTracker.HalfMin0, 6400);
  EXPECT_EQ(inst->NearTracker.HalfMin1, 6400);
  EXPECT_EQ(inst->NearTracker.MinEnergy, 0);
  EXPECT_EQ(inst->Search.SearchLengthLimit, 256);
  EXPECT_EQ(inst->Search.SearchLength, 1);
  const ToneDetector zero{};
  // Compared byte for byte against a value-initialised detector, so any non-zero byte, padding
  // included, fails.
  EXPECT_EQ(std::memcmp(&inst->RinToneDetector, &zero, sizeof zero), 0);
  EXPECT_EQ(inst->RingFill, 0);
  EXPECT_EQ(inst->BlockPhase, 0);
}

TEST(InstanceInit, ReinitialisationGivesTheStateOfAFirstOne) {
  EcChannelConfig cfg = DefaultConfig();
  cfg.TailLength = 96;
  cfg.TailOffset = 16;
  // Over zeroes and over a patterned block the result is the same.
  Channel a(cfg);
  ASSERT_EQ(a.initStatus, KELVRA_EC_OK);
  // Snapshot of what the constructor's initialisation produced; the later re-initialisation must
  // reproduce it.
  std::vector<uint8_t> first(a.bytes(), a.bytes() + a.instanceSize);
  KelvraApiEcChannelRelease(a.inst());
  std::fill(a.memory.begin(), a.memory.end(), 0);
  ASSERT_EQ(KelvraApiEcChannelInitialize(a.inst(), &cfg), KELVRA_EC_OK);

  // Run some audio so that the state moves, then start over.
  std::vector<int16_t> rin(32 * 40), sin(32 * 40), rout, sout;
  for (size_t i = 0; i < rin.size(); ++i) {
    // Deterministic input: (i * 7919) % 20000 - 10000 spans -10000 to 9999, and Sin is Rin divided
    // by three, an echo-like copy.
    rin[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
    sin[i] = static_cast<int16_t>(rin[i] / 3);
  }
  ASSERT_EQ(a.Run(rin, sin, rout, sout), KELVRA_EC_OK);
  // Initialising again over state that 40 blocks of 32 samples have changed must give the first
  // snapshot back.
  ASSERT_EQ(KelvraApiEcChannelInitialize(a.inst(), &cfg), KELVRA_EC_OK);
  std::vector<uint8_t> second(a.bytes(), a.bytes() + a.instanceSize);

  // The workspace record holds fresh allocations: compare everything else.
  const size_t ws = kEcFixedPartBytes, wsEnd = ws + 12 * sizeof(void*);
  ASSERT_EQ(first.size(), second.size());
  EXPECT_TRUE(std::equal(first.begin(), first.begin() + ws, second.begin()));
  EXPECT_TRUE(std::equal(first.begin() + wsEnd, first.end(), second.begin() + wsEnd));
}

TEST(InstanceWorkspace, CreateFillsEveryPointerAndReleaseClearsThem) {
  EcWorkspace ws{};
  ASSERT_EQ(EcWorkspaceCreate(&ws), KELVRA_EC_OK);
  EXPECT_NE(ws.SpecReal16Order6, nullptr);
  EXPECT_NE(ws.SpecReal16Order8, nullptr);
  EXPECT_NE(ws.SpecReal32Order8, nullptr);
  EXPECT_NE(ws.SpecSplit16Order6, nullptr);
  EXPECT_NE(ws.SpecSplit16Order8, nullptr);
  EXPECT_NE(ws.SpecSplit32Order8, nullptr);
  // Release reports 0 and leaves the record all zeros, so the second release below finds nothing
  // and must also report 0.
  EXPECT_EQ(EcWorkspaceRelease(&ws), 0);
  const EcWorkspace zero{};
  EXPECT_EQ(std::memcmp(&ws, &zero, sizeof ws), 0);
  EXPECT_EQ(EcWorkspaceRelease(&ws), 0);  // nothing left to release
}

}  // namespace
