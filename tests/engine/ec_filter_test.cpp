// Echo filter: the FIR against a plain model of the delayed far end, the
// installation checks, the live comparison of a candidate and the
// divergence monitor with its hold.
#include "engine/ec_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/ec_fixture.h"
#include "engine/ec_instance.h"
#include "engine/ec_refine.h"
#include "engine/ec_search.h"

namespace {

constexpr int kBlock = 32;
constexpr int kTaps = 128;

int16_t Sat16(int64_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v)); }

// DspEnergyI16 at sf 5: sum of squares / 32, ties to even, saturated.
int32_t Energy32(const int16_t* x) {
  int64_t s = 0;
  for (int i = 0; i < kBlock; ++i) s += static_cast<int64_t>(x[i]) * x[i];
  int64_t q = s >> 5;
  const int64_t r = s & 31;
  if (r > 16 || (r == 16 && (q & 1))) ++q;
  return static_cast<int32_t>(q > INT32_MAX ? INT32_MAX : q);
}

// The error a filter leaves: near - (FIR of the far end D + 127 .. D samples
// back) x 2^(exp - 15), the estimate floored and both steps saturated.
void ModelError(const std::vector<int16_t>& far, int64_t t0, int delay, const int16_t* taps, int exp,
                const int16_t* near, int16_t* out) {
  for (int n = 0; n < kBlock; ++n) {
    int64_t acc = 0;
    for (int k = 0; k < kTaps; ++k) {
      const int64_t t = t0 + n - delay - (kTaps - 1) + k;
      if (t >= 0) acc += static_cast<int64_t>(taps[k]) * far[static_cast<size_t>(t)];
    }
    int64_t est;
    if (exp <= 15) {
      est = acc >> (15 - exp);
    } else {
      est = acc * (int64_t{1} << (exp - 15));
    }
    out[n] = Sat16(static_cast<int64_t>(near[n]) - Sat16(est));
  }
}

struct FirCase {
  int16_t N, O, partition, exp;
  int tapAmp, farAmp, nearAmp;
  int16_t shift = 0;  // window moved this many samples later
};

class EcFirTest : public ::testing::TestWithParam<FirCase> {};

// A hand-set filter at every kind of partition: the first (whose fetch needs
// the block just written), a middle one, and the last (whose fetch needs the
// slot's contents from before the write), over several turns of the ring.
TEST_P(EcFirTest, ErrorIsNearMinusFilteredDelayedFarEnd) {
  const FirCase c = GetParam();
  EcFixture fx(c.N, c.O, EC_MODE_FREEZE);
  EcFilterState& f = fx.inst->Filter;
  std::mt19937 rng(c.N * 131 + c.partition * 7 + c.exp);
  std::uniform_int_distribution<int> tap(-c.tapAmp, c.tapAmp), farD(-c.farAmp, c.farAmp),
      nearD(-c.nearAmp, c.nearAmp);
  f.FilterActive = 1;
  f.ActiveFilterPartition = c.partition;
  f.ActiveFilterShift = c.shift;
  f.FilterExp = c.exp;
  for (int k = 0; k < kTaps - 1; ++k) f.FilterTaps[k] = static_cast<int16_t>(tap(rng));
  f.FilterTaps[kTaps - 1] = 0;

  const int delay = (c.O + c.partition) * 128 + c.shift;
  const int blocks = (c.N + c.O) * 4 * 3 + 5;
  std::vector<int16_t> far;
  for (int b = 0; b < blocks; ++b) {
    int16_t rout[kBlock], sout[kBlock], error[kBlock], want[kBlock];
    for (int i = 0; i < kBlock; ++i) {
      rout[i] = static_cast<int16_t>(farD(rng));
      sout[i] = static_cast<int16_t>(nearD(rng));
      far.push_back(rout[i]);
    }
    EcFilterPath(fx.inst, rout, sout, error);
    ModelError(far, static_cast<int64_t>(b) * kBlock, delay, f.FilterTaps, c.exp, sout, want);
    for (int i = 0; i < kBlock; ++i) ASSERT_EQ(error[i], want[i]) << "block " << b << " sample " << i;
    fx.AdvanceBlock();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Partitions, EcFirTest,
    ::testing::Values(FirCase{4, 0, 0, 0, 3000, 20000, 20000},     // delay 0: reads the block itself
                      FirCase{4, 0, 3, 0, 3000, 20000, 20000},     // last partition
                      FirCase{4, 2, 1, 0, 3000, 20000, 20000},     // offset tail
                      FirCase{3, 1, 2, 0, 3000, 20000, 20000},     // last partition behind an offset
                      FirCase{2, 0, 1, -3, 32767, 32767, 1000},    // small exponent
                      FirCase{4, 0, 2, 16, 32767, 32767, 32767},   // estimates far beyond int16: saturate
                      // Windows moved off the partition grid, up to the last
                      // partition's reach.
                      FirCase{4, 0, 0, 0, 3000, 20000, 20000, 8},
                      FirCase{4, 0, 1, 0, 3000, 20000, 20000, 120},
                      FirCase{4, 2, 2, 0, 3000, 20000, 20000, -96},
                      FirCase{3, 1, 1, 0, 3000, 20000, 20000, 128}),
    [](const ::testing::TestParamInfo<FirCase>& i) {
      const FirCase& c = i.param;
      return "N" + std::to_string(c.N) + "_O" + std::to_string(c.O) + "_part" + std::to_string(c.partition) +
             "_exp" + (c.exp < 0 ? "m" : "") + std::to_string(c.exp < 0 ? -c.exp : c.exp) +
             (c.shift == 0 ? "" : "_shift" + (c.shift < 0 ? "m" + std::to_string(-c.shift) : std::to_string(c.shift)));
    });

// In RESET the far-end ring stands still, so a running filter must not
// subtract an estimate of stale samples; with no filter the error is the
// near end in every mode.
TEST(EcFilterPath, ErrorIsNearEndWithoutFilterAndInReset) {
  struct Row {
    uint8_t mode;
    int16_t active;
    bool ringWritten;
  };
  for (const Row r : {Row{EC_MODE_ACTIVE, 0, true}, Row{EC_MODE_FREEZE, 0, true}, Row{EC_MODE_RESET, 1, false},
                      Row{EC_MODE_RESET, 0, false}}) {
    EcFixture fx(4, 0, r.mode);
    EcFilterState& f = fx.inst->Filter;
    f.FilterActive = r.active;
    for (int k = 0; k < kTaps - 1; ++k) f.FilterTaps[k] = 4000;
    for (auto& v : fx.farHistory) v = 1234;
    int16_t rout[kBlock], sout[kBlock], error[kBlock];
    for (int i = 0; i < kBlock; ++i) {
      rout[i] = static_cast<int16_t>(100 + i);
      sout[i] = static_cast<int16_t>(-50 * i);
      fx.inst->SinWork[i] = sout[i];
    }
    EcFilterPath(fx.inst, rout, sout, error);
    for (int i = 0; i < kBlock; ++i) ASSERT_EQ(error[i], sout[i]) << int(r.mode) << " " << i;
    // Phase 0 moves to ring frame 1.
    EXPECT_EQ(fx.farHistory[128] == 100, r.ringWritten) << int(r.mode);
  }
}

// The candidate of the last partition is compared on the far-end samples it
// would really see, whichever partition the running filter uses.
TEST(EcMonitorFilter, CandidateInLastPartitionSeesUnwrittenSamples) {
  for (const int16_t running : {0, 1, 3}) {
    const int16_t N = 4;
    EcFixture fx(N, 0, EC_MODE_FREEZE);
    EcFilterState& f = fx.inst->Filter;
    std::mt19937 rng(running + 5);
    std::uniform_int_distribution<int> tap(-3000, 3000), sig(-20000, 20000);
    f.FilterActive = 1;
    f.FilterInstalled = 1;
    f.ActiveFilterPartition = running;  // taps stay 0: the error is the near end
    f.MonitorActive = 1;
    f.CandidatePartition = N - 1;
    f.CandidateExp = 0;
    for (int k = 0; k < kTaps - 1; ++k) f.CandidateTaps[k] = static_cast<int16_t>(tap(rng));
    std::vector<int16_t> far;
    const int blocks = N * 4 * 3;
    for (int b = 0; b < blocks; ++b) {
      int16_t rout[kBlock], sout[kBlock], error[kBlock], want[kBlock];
      for (int i = 0; i < kBlock; ++i) {
        rout[i] = static_cast<int16_t>(sig(rng));
        sout[i] = static_cast<int16_t>(sig(rng));
        far.push_back(rout[i]);
      }
      f.FarActivityOld = 1;  // compare in this block
      f.MonitorBlocks = 10;
      f.MonitorCompared = 1;
      f.MonitorErrorNew = 0;
      EcFilterPath(fx.inst, rout, sout, error);
      ModelError(far, static_cast<int64_t>(b) * kBlock, (N - 1) * 128, f.CandidateTaps, 0, sout, want);
      ASSERT_EQ(f.MonitorErrorNew, Energy32(want)) << "running " << running << " block " << b;
      ASSERT_EQ(f.MonitorActive, 1);
      fx.AdvanceBlock();
    }
  }
}

// The response of the chosen partition and the far-end autocorrelation come
// from flat spectra (impulses at lag 0 of height 256 x the value in the
// unscaled transform). The accumulators themselves stay spectra whatever the
// outcome, so a search that goes on after a rejection adds like to like. The
// search is too short to move its grid.
TEST(EcEstimateResponse, ChecksAndAcceptance) {
  struct Row {
    const char* what;
    int32_t far, response;    // flat spectrum values
    int16_t edge;             // far-end samples at the search end
    int32_t partitionEnergy;  // for the scaled transform
    int16_t status;
  };
  const Row rows[] = {
      {"accepted", 1000, 500, 0, 0, 0},
      {"lag-0 response beyond 16 bits is still strong", 1000, 512, 0, 0, 0},
      {"response too weak", 1000, 4, 0, 0, 2},
      {"far end too weak", 3, 500, 0, 0, 3},
      {"nothing at all", 0, 0, 0, 0, 3},
      {"search end above half the autocorrelation", 1000, 500, 20000, 0, 7},
      {"search end above a third of the rest", 1000, 500, 7155, 0, 8},
      {"scaled, weak partition", 1 << 23, 1 << 22, 0, 999, 2},
      {"scaled, strong partition", 1 << 23, 1 << 22, 0, 1000, 0},
  };
  for (const Row& r : rows) {
    EcFixture fx(4, 0);
    ASSERT_TRUE(fx.MakeWorkspace());
    EcInstance* inst = fx.inst;
    const int p = 2;
    inst->Search.EchoPartition = p;
    fx.energies[p] = r.partitionEnergy;
    for (int m = 0; m < 128; ++m) {
      fx.autoAcc[2 * m] = r.far;
      fx.accumulators[p * 256 + 2 * m] = r.response;
    }
    fx.autoAcc[1] = r.far;
    fx.accumulators[p * 256 + 1] = r.response;
    for (int i = 0; i < 128; ++i) {
      fx.endFrame[i] = r.edge;
      fx.startFrame[i] = static_cast<int16_t>(256 * (i - 64));
    }
    const std::vector<int32_t> autoBefore = fx.autoAcc, accBefore = fx.accumulators;
    inst->Filter.MonitorActive = 1;
    EXPECT_EQ(EcEstimateResponse(inst), 0);
    EXPECT_EQ(inst->Filter.EstimateStatus, r.status) << r.what;
    // A candidate's comparison is left to finish.
    EXPECT_EQ(inst->Filter.MonitorActive, 1) << r.what;
    EXPECT_EQ(inst->Filter.EstimateChanges, r.status != 0 ? 1 : 0) << r.what;
    EXPECT_EQ(fx.autoAcc, autoBefore) << r.what;
    EXPECT_EQ(fx.accumulators, accBefore) << r.what;
    // The refinement inputs are copied in every case.
    const EcRefineState& rf = inst->Refine;
    EXPECT_EQ(rf.RefineEndFrame[5], r.edge) << r.what;
    EXPECT_EQ(rf.RefineStartFrame[0], -16384) << r.what;
    if (r.status != 0) continue;
    const bool scaled = r.far > 4194302;
    // Edge products reach the autocorrelation's scale by this shift.
    EXPECT_EQ(rf.EdgeShift, scaled ? 16 : 8) << r.what;
    const int64_t f0 = scaled ? r.far : 256LL * r.far, x0 = scaled ? r.response : 256LL * r.response;
    EXPECT_EQ(rf.RefineAutocorr[0], f0) << r.what;
    EXPECT_EQ(rf.RefineAutocorr[1], 0) << r.what;
    int shift = 0;
    const int64_t m2 = std::max(f0, x0);
    while ((m2 >> (shift + 15)) != 0) ++shift;
    EXPECT_EQ(rf.InputShift, shift) << r.what;
    EXPECT_EQ(rf.Residual[0], x0 << (16 - shift)) << r.what;
    // The first direction is the response normalised to 15 bits, its
    // exponent relative to the residual's scale 2^-shift.
    int de = 0;
    while ((x0 >> (de + 15)) != 0) ++de;
    EXPECT_EQ(rf.DirectionExp, de - shift) << r.what;
    EXPECT_EQ(rf.Direction[0], x0 >> de) << r.what;
    EXPECT_EQ(rf.Direction[1], 0) << r.what;
  }
}

// The refined solution is checked before it is installed; an installed
// filter drops h[0] and leaves tap 127 unused.
TEST(EcInstallFilter, ChecksTheSolutionThenInstallsWithoutTap127) {
  struct Row {
    int16_t solutionExp, bestQuality, quality, status;
  };
  for (const Row r : {Row{-10, 30, 30, 4}, Row{-11, 30, 30, 5}, Row{-11, 10, 30, 6}, Row{-15, 10, 30, 6},
                      Row{-15, 11, 0, 6}, Row{-15, 11, 1, 0}, Row{-20, 40, 35, 0}}) {
    EcFixture fx(4, 0);
    EcFilterState& f = fx.inst->Filter;
    EcRefineState& rf = fx.inst->Refine;
    for (int i = 0; i < kTaps; ++i) rf.Solution[i] = (i % 2 ? 1 : -1) * (0x10000 * (i + 1) + 0x8000);
    rf.SolutionExp = r.solutionExp;
    rf.BestQuality = r.bestQuality;
    rf.Quality = r.quality;
    fx.inst->Search.EchoPartition = 2;
    EcInstallFilter(fx.inst);
    EXPECT_EQ(f.EstimateStatus, r.status) << r.solutionExp << " " << r.bestQuality << " " << r.quality;
    if (r.status != 0) {
      EXPECT_EQ(f.FilterActive, 0);
      EXPECT_EQ(f.EstimateChanges, 1);
      continue;
    }
    EXPECT_EQ(f.FilterActive, 1);
    EXPECT_EQ(f.EstimateChanges, 2);
    EXPECT_EQ(f.FilterExp, r.solutionExp + 31);
    EXPECT_EQ(f.ActiveFilterPartition, 2);
    for (int k = 0; k < kTaps - 1; ++k) ASSERT_EQ(f.FilterTaps[k], rf.Solution[k + 1] >> 16) << k;
    EXPECT_EQ(f.FilterTaps[kTaps - 1], 0);
  }
}

// Direct installations tell the estimator whether this is the first filter,
// the same partition again or another one; with a filter running the new
// one becomes a candidate whose comparison starts from scratch.
TEST(EcInstallFilter, InstallKindsAndCandidateSetUp) {
  EcFixture fx(4, 0);
  EcFilterState& f = fx.inst->Filter;
  EcRefineState& rf = fx.inst->Refine;
  for (int i = 0; i < kTaps; ++i) rf.Solution[i] = 0x30000 + i;
  rf.SolutionExp = -20;
  rf.BestQuality = rf.Quality = 20;
  fx.inst->Search.ConvState = 1;  // a filter ends the start-up from any state
  struct Step {
    int16_t partition;
    uint8_t kind;
  };
  for (const Step s : {Step{1, 1}, Step{1, 2}, Step{3, 3}}) {
    f.FilterActive = 0;
    fx.inst->Search.EchoPartition = s.partition;
    EcInstallFilter(fx.inst);
    EXPECT_EQ(f.FilterInstallKind, s.kind);
    EXPECT_EQ(f.FilterInstalled, 1);
    EXPECT_EQ(f.FilterPartition, s.partition);
    EXPECT_EQ(fx.inst->Search.ConvState, 3);
  }
  // Leftovers of an earlier comparison.
  f.MonitorStart = 3;
  f.FarActivityOld = f.FarActivityNew = 0x55;
  f.MonitorErrorOld = f.MonitorErrorNew = 777;
  f.MonitorBlocks = f.MonitorCompared = f.OldBetterCount = f.NewBetterCount = 9;
  fx.inst->Search.EchoPartition = 0;
  const int16_t runningTap0 = f.FilterTaps[0];
  EcInstallFilter(fx.inst);
  EXPECT_EQ(f.MonitorActive, 1);
  EXPECT_EQ(f.CandidatePartition, 0);
  EXPECT_EQ(f.ActiveFilterPartition, 3);
  EXPECT_EQ(f.FilterTaps[0], runningTap0);
  EXPECT_EQ(f.CandidateTaps[0], 3);
  EXPECT_EQ(f.CandidateTaps[kTaps - 1], 0);
  EXPECT_EQ(f.CandidateExp, -20 + 31);
  for (const int32_t v : {int32_t{f.MonitorStart}, f.FarActivityOld, f.FarActivityNew, f.MonitorErrorOld,
                          f.MonitorErrorNew, int32_t{f.MonitorBlocks}, int32_t{f.MonitorCompared},
                          int32_t{f.OldBetterCount}, int32_t{f.NewBetterCount}})
    EXPECT_EQ(v, 0);
}

// The decision after each hundred compared blocks.
TEST(EcMonitorFilter, DecisionTable) {
  struct Row {
    const char* what;
    int32_t oldErr, newErr, lastAccepted;
    int16_t oldBetter, newBetter, compared, blocks;
    uint8_t installed;
    int16_t candidate;
    int16_t errorAmp;
    int16_t status, active;
    int32_t oldAfter;  // -1: not checked
    uint8_t wide;      // BandMode 1: decisions every 200, time-out after 400
  };
  const Row rows[] = {
      {"swap, same partition", 1000, 941, 0, 0, 5, 99, 50, 1, 1, 0, 51, 0, -1, 0},
      {"equality is not enough", 1000, 942, 0, 0, 5, 99, 50, 1, 1, 0, 14, 0, -1, 0},
      {"swap, same partition, clear margin", 2000, 1000, 0, 0, 5, 99, 50, 1, 1, 0, 50, 0, -1, 0},
      {"swap, first for the estimator", 2000, 1000, 0, 0, 5, 99, 50, 0, 1, 0, 53, 0, -1, 0},
      {"swap, other partition", 2000, 1000, 0, 0, 5, 99, 50, 1, 2, 0, 52, 0, -1, 0},
      {"better in energy, not in blocks", 2000, 1000, 0, 10, 5, 99, 50, 1, 1, 0, 17, 1, 0, 0},
      {"stricter rule", 2000, 1800, 1, 0, 5, 99, 50, 1, 1, 0, 16, 0, -1, 0},
      {"1000 x last accepted beyond 32 bits", 2147483000, 2000000000, 3000000, 0, 5, 99, 50, 1, 1, 0, 51, 0, -1, 0},
      {"no decision between hundreds", 2000, 1000, 0, 0, 5, 98, 50, 1, 1, 0, 0, 1, -1, 0},
      {"time-out", 2000, 1000, 0, 0, 5, 5, 200, 1, 1, 0, 15, 0, -1, 0},
      {"loud sums saturate", 2000000000, 0, 0, 0, 5, 5, 50, 1, 1, 30000, 0, 1, INT32_MAX, 0},
      {"wide: no decision at 100", 2000, 1000, 0, 0, 5, 99, 50, 1, 1, 0, 0, 1, -1, 1},
      {"wide: decision at 200", 2000, 1000, 0, 0, 5, 199, 50, 1, 1, 0, 50, 0, -1, 1},
      {"wide: no time-out after 201 blocks", 2000, 1000, 0, 0, 5, 5, 200, 1, 1, 0, 0, 1, -1, 1},
      {"wide: time-out", 2000, 1000, 0, 0, 5, 5, 400, 1, 1, 0, 15, 0, -1, 1},
  };
  for (const Row& r : rows) {
    EcFixture fx(4, 0, EC_MODE_FREEZE);
    fx.inst->Cfg.ConfigModes = r.wide ? (1u << kCfgModesBandShift) : 0u;
    EcFilterState& f = fx.inst->Filter;
    f.FilterActive = 1;
    f.FilterInstalled = r.installed;
    f.FilterPartition = 1;
    f.ActiveFilterPartition = 1;
    f.CandidatePartition = r.candidate;
    f.MonitorActive = 1;
    f.MonitorErrorOld = r.oldErr;
    f.MonitorErrorNew = r.newErr;
    f.LastAcceptedError = r.lastAccepted;
    f.OldBetterCount = r.oldBetter;
    f.NewBetterCount = r.newBetter;
    f.MonitorCompared = r.compared;
    f.MonitorBlocks = r.blocks;
    f.FarActivityOld = 1;
    f.CandidateExp = 0;
    for (int k = 0; k < kTaps - 1; ++k) f.CandidateTaps[k] = 77;
    int16_t sout[kBlock] = {}, error[kBlock];
    for (int16_t& v : error) v = r.errorAmp;
    EcMonitorFilter(fx.inst, sout, error);
    EXPECT_EQ(f.EstimateStatus, r.status) << r.what;
    EXPECT_EQ(f.MonitorActive, r.active) << r.what;
    const bool swapped = r.status >= 50;
    EXPECT_EQ(f.FilterTaps[0], swapped ? 77 : 0) << r.what;
    if (swapped) {
      EXPECT_EQ(f.LastAcceptedError, r.newErr) << r.what;
      EXPECT_EQ(f.ActiveFilterPartition, r.candidate) << r.what;
      EXPECT_EQ(f.FilterInstalled, 1) << r.what;
    }
    if (r.oldAfter >= 0) {
      EXPECT_EQ(f.MonitorErrorOld, r.oldAfter) << r.what;
    }
  }
}

// Near end of energy a^2 against an error of energy b^2, starting from
// counters {0, 1, 1, 1} (a score that one more count does not push over).
TEST(EcDivergenceMonitor, ClassificationTable) {
  struct Row {
    int16_t a, b;
    int16_t c1, c2, c3, c4;
    int16_t flagrant;
  };
  const Row rows[] = {
      // N = 10000: shifts 4, 3, 2, 1, then E > 1.25 N.
      {100, 401, 0, 0, 0, 0, 1}, {100, 283, 1, 1, 1, 1, 0}, {100, 201, 0, 2, 1, 1, 0},
      {100, 142, 0, 1, 2, 1, 0}, {100, 112, 0, 1, 1, 2, 0}, {100, 111, 0, 0, 0, 0, 0},
      // N = 2500: shifts 6, 5, 4, 3, 2.
      {50, 401, 0, 0, 0, 0, 1}, {50, 283, 1, 1, 1, 1, 0}, {50, 201, 0, 2, 1, 1, 0},
      {50, 142, 0, 1, 2, 1, 0}, {50, 101, 0, 1, 1, 2, 0}, {50, 100, 0, 0, 0, 0, 0},
      // N = 900: shifts 10, 8, 6, 4, 2.
      {30, 961, 0, 0, 0, 0, 1}, {30, 481, 1, 1, 1, 1, 0}, {30, 241, 0, 2, 1, 1, 0},
      {30, 121, 0, 1, 2, 1, 0}, {30, 61, 0, 1, 1, 2, 0}, {30, 60, 0, 0, 0, 0, 0},
      // N = 400: absolute error energies.
      {20, 548, 0, 0, 0, 0, 1}, {20, 317, 1, 1, 1, 1, 0}, {20, 224, 0, 2, 1, 1, 0},
      {20, 101, 0, 1, 2, 1, 0}, {20, 71, 0, 1, 1, 2, 0}, {20, 70, 0, 0, 0, 0, 0},
      // N = 49: the quiet-near rule comes first, then the absolute row.
      {7, 23, 0, 0, 1, 0, 0}, {7, 20, 0, 0, 0, 0, 0}, {7, 72, 0, 1, 2, 2, 0},
  };
  for (const Row& r : rows) {
    EcFixture fx(4, 0);
    EcFilterState& f = fx.inst->Filter;
    f.FilterActive = 1;
    f.DivergeCount[1] = f.DivergeCount[2] = f.DivergeCount[3] = 1;
    int16_t sin[kBlock], error[kBlock];
    for (int i = 0; i < kBlock; ++i) {
      sin[i] = r.a;
      error[i] = r.b;
    }
    EcDivergenceMonitor(fx.inst, sin, error);
    const std::string what = std::to_string(r.a) + "/" + std::to_string(r.b);
    EXPECT_EQ(f.NearEnergy, r.a * r.a) << what;
    EXPECT_EQ(f.ErrorEnergy, r.b * r.b) << what;
    EXPECT_EQ(f.DivergedBlock, r.flagrant) << what;
    if (r.flagrant) {
      EXPECT_EQ(f.BypassHold, 1) << what;
      continue;
    }
    EXPECT_EQ(f.DivergeCount[0], r.c1) << what;
    EXPECT_EQ(f.DivergeCount[1], r.c2) << what;
    EXPECT_EQ(f.DivergeCount[2], r.c3) << what;
    EXPECT_EQ(f.DivergeCount[3], r.c4) << what;
  }
}

// The divergence score must exceed 16, or 32 with BandMode 1.
TEST(EcDivergenceMonitor, ScoreLimitByBandMode) {
  for (const uint8_t wide : {0, 1}) {
    EcFixture fx(4, 0);
    fx.inst->Cfg.ConfigModes = wide ? (1u << kCfgModesBandShift) : 0u;
    EcFilterState& f = fx.inst->Filter;
    f.FilterActive = 1;
    f.DivergeCount[0] = 2;
    int16_t sin[kBlock], error[kBlock];
    for (int i = 0; i < kBlock; ++i) {
      sin[i] = 100;
      error[i] = 283;  // counter 1: score 24
    }
    EcDivergenceMonitor(fx.inst, sin, error);
    EXPECT_EQ(f.DivergedBlock, wide ? 0 : 1) << int(wide);
    EXPECT_EQ(f.DivergeCount[0], wide ? 3 : 0) << int(wide);
  }
}

// A loud near end whose error peaks 2000 above it counts once more as worst.
TEST(EcDivergenceMonitor, ErrorPeakAboveNearPeakCountsAsWorst) {
  EcFixture fx(4, 0);
  EcFilterState& f = fx.inst->Filter;
  f.FilterActive = 1;
  int16_t sin[kBlock], error[kBlock] = {};
  for (int16_t& v : sin) v = 100;
  error[5] = 2200;  // E = 151250: E >> 3 above N, E >> 4 not
  const uint16_t changes = f.DivergenceChanges;
  EcDivergenceMonitor(fx.inst, sin, error);
  EXPECT_EQ(f.DivergeCount[0], 2);
  EXPECT_EQ(f.DivergenceChanges, changes + 1);
}

// A divergence early in a search restarts it; later it asks for an
// evaluation. Either way the filter is bypassed with the held error block.
TEST(EcDivergenceMonitor, DivergenceRestartsOrRequestsAndStartsHold) {
  for (const int16_t searchFrame : {30, 50, 51, 60}) {
    SCOPED_TRACE(searchFrame);
    EcFixture fx(4, 0);
    EcFilterState& f = fx.inst->Filter;
    EcSearchState& s = fx.inst->Search;
    f.FilterActive = 1;
    f.FilterInstalled = 1;
    f.LastAcceptedError = 99;
    s.SearchFrame = searchFrame;
    s.SearchLength = 40;
    s.PartitionHysteresis = 3;
    fx.accumulators[7] = 12345;
    fx.inst->SampleCount = 64000;
    int16_t sin[kBlock], error[kBlock];
    for (int i = 0; i < kBlock; ++i) {
      sin[i] = 20;
      error[i] = static_cast<int16_t>(600 + i);
    }
    EcDivergenceMonitor(fx.inst, sin, error);
    const bool late = searchFrame > 50;
    EXPECT_EQ(s.EvaluateRequest, late ? 1 : 0) << searchFrame;
    EXPECT_EQ(s.SearchFrame, late ? searchFrame : 0) << searchFrame;
    EXPECT_EQ(fx.accumulators[7], late ? 12345 : 0) << searchFrame;
    EXPECT_EQ(s.SearchLength, late ? 40 : 1) << searchFrame;
    EXPECT_EQ(s.PartitionHysteresis, 0);
    EXPECT_EQ(f.FilterInstalled, 0);
    EXPECT_EQ(f.LastAcceptedError, 0);
    EXPECT_EQ(f.DivergedBlock, 1);
    EXPECT_EQ(f.BypassHold, 1);
    EXPECT_EQ(f.FilterActive, 1);
    EXPECT_EQ(f.HoldStartSample, 64000u);
    EXPECT_EQ(f.HeldBlock[3], 603);
    EXPECT_EQ(error[3], 603);
  }
  // While a hold runs, an early divergence leaves the search alone.
  EcFixture fx(4, 0);
  fx.inst->Filter.FilterActive = 1;
  fx.inst->Filter.BypassHold = 1;
  fx.inst->Search.SearchFrame = 30;
  fx.accumulators[7] = 12345;
  int16_t sin[kBlock], error[kBlock];
  for (int i = 0; i < kBlock; ++i) {
    sin[i] = 20;
    error[i] = 700;
  }
  EcDivergenceMonitor(fx.inst, sin, error);
  EXPECT_EQ(fx.inst->Filter.DivergedBlock, 1);
  EXPECT_EQ(fx.inst->Search.SearchFrame, 30);
  EXPECT_EQ(fx.inst->Search.EvaluateRequest, 0);
  EXPECT_EQ(fx.accumulators[7], 12345);
}

// How a hold ends: after 15000 samples or 200 blocks of far-end speech the
// filter is dropped; an error below a quarter of the near end keeps it.
TEST(EcDivergenceMonitor, HoldLength) {
  struct Row {
    const char* what;
    int16_t farSpeech;
    int recoverAt;  // block at which the error falls, -1 never
    int endBlock;   // block after the start in which the hold ends
    int16_t filterActive;
  };
  const Row rows[] = {
      {"time-out", 0, -1, 469, 0},
      {"far-end speech", 1, -1, 200, 0},
      {"error recovers", 0, 12, 12, 1},
  };
  for (const Row& r : rows) {
    EcFixture fx(4, 0);
    EcFilterState& f = fx.inst->Filter;
    f.FilterActive = 1;
    fx.inst->SampleCount = 0xFFFFF000u;  // the elapsed count wraps on the way
    fx.inst->FarTracker.SpeechFlag = r.farSpeech;
    int16_t sin[kBlock], error[kBlock];
    for (int16_t& v : sin) v = 100;
    for (int16_t& v : error) v = 20000;  // flagrant: the hold starts
    EcDivergenceMonitor(fx.inst, sin, error);
    ASSERT_EQ(f.BypassHold, 1) << r.what;
    int ended = -1;
    for (int k = 1; k <= 600 && ended < 0; ++k) {
      fx.inst->SampleCount += 32;
      for (int i = 0; i < kBlock; ++i) {
        f.HeldBlock[i] = 100;  // the filter path keeps the Sout block here
        error[i] = static_cast<int16_t>(k >= r.recoverAt && r.recoverAt >= 0 ? 49 : 100 + (i & 1));
      }
      EcDivergenceMonitor(fx.inst, sin, error);
      if (f.BypassHold == 0) {
        ended = k;
      } else {
        ASSERT_EQ(error[1], 100) << r.what << " " << k;  // the unfiltered near end goes out
      }
    }
    EXPECT_EQ(ended, r.endBlock) << r.what;
    EXPECT_EQ(f.FilterActive, r.filterActive) << r.what;
    EXPECT_EQ(f.FilterInstalled, r.filterActive) << r.what;
  }
}

}  // namespace
