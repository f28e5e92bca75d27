// Echo-path search: window and evaluation timing, the partition choice with
// its hysteresis, the restart history, the start-up convergence state, the
// controller's step timing and the spectral helpers.
#include "engine/ec_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/ec_fixture.h"
#include "engine/ec_filter.h"
#include "engine/ec_instance.h"
#include "engine/ec_refine.h"
#include "engine/dsp.h"

namespace {

// One block of the pipeline as far as the search is concerned. At a frame
// end the far-end analysis stores the spectra first, then the frame counter
// advances and the near end is accumulated.
void RunBlock(EcFixture& fx, const int16_t* prev, const int16_t* cur) {
  EcInstance* inst = fx.inst;
  if (inst->BlockPhase == 3) {
    EcStoreFarSpectrum(inst, prev, cur);
    EcSearchAdvanceFrame(inst);
    EcAccumulateCrossSpectrum(inst);
  }
  EcSearchControl(inst);
  EcSearchCommit(inst);
  fx.AdvanceBlock();
}

struct WindowCase {
  int16_t N, O;
  int requestAfterFrame;  // -1: no request, the window grows to 256 frames
};

class EcSearchWindowTest : public ::testing::TestWithParam<WindowCase> {};

// The window grows one frame per frame until a request (or 256 frames)
// freezes it; the evaluation starts once every partition has finished the
// admitted far-end frames, so all partitions hold the same frames.
TEST_P(EcSearchWindowTest, EvaluationStartsWhenEveryPartitionIsComplete) {
  const WindowCase c = GetParam();
  EcFixture fx(c.N, c.O);
  EcInstance* inst = fx.inst;
  inst->Cfg.ConfigFlags = kCfgFlagNlp;  // no start-up convergence test
  // Without a running filter a request waits for the shortest usable search.
  const int finalLength = c.requestAfterFrame < 0 ? 256 : std::max(c.requestAfterFrame + 2, int{kEcMinRequestFrames});
  const int evalFrame = c.N + c.O + finalLength - 1;

  // Far spectrum of frame f: the two-frame spectrum T has T[0] = 1 + f and
  // T[1] = 1 (a frame counter); the near spectrum is 1 at DC and Nyquist.
  int16_t prev[256] = {}, cur[256] = {};
  prev[0] = 1;
  prev[1] = 1;
  inst->Sb.NearSpectrumFine[0] = 1;
  inst->Sb.NearSpectrumFine[1] = 1;
  for (int b = 0; b < 4 * evalFrame + 4; ++b) {
    const int frame = b / 4;
    cur[0] = static_cast<int16_t>(frame);
    inst->FarFrame[0] = static_cast<int16_t>(1000 + frame);
    RunBlock(fx, prev, cur);
    const bool evaluated = inst->Search.EstState != 0;
    ASSERT_EQ(evaluated, b == 4 * evalFrame + 3) << "block " << b;
    if (frame == c.requestAfterFrame && b % 4 == 3) inst->Search.EvaluateRequest = 1;
  }
  const EcSearchState& s = inst->Search;
  EXPECT_EQ(s.SearchLength, finalLength);
  EXPECT_EQ(s.EvaluateRequest, 0);
  EXPECT_EQ(s.SearchLengthLimit, 256);
  EXPECT_EQ(fx.startFrame[0], 1000);
  EXPECT_EQ(fx.endFrame[0], 1000 + finalLength - 1);
  // The first frame of the search is kept but stores nothing.
  int64_t expectSum = 0;
  for (int f = 1; f < finalLength; ++f) expectSum += 1 + f;
  EXPECT_EQ(fx.autoAcc[0], expectSum);
  EXPECT_EQ(fx.autoAcc[1], finalLength - 1);
  for (int i = 0; i < c.N; ++i) {
    EXPECT_EQ(fx.accumulators[static_cast<size_t>(i) * 256], expectSum) << "partition " << i;
    EXPECT_EQ(fx.accumulators[static_cast<size_t>(i) * 256 + 1], finalLength - 1) << "partition " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, EcSearchWindowTest,
                         ::testing::Values(WindowCase{4, 0, -1}, WindowCase{16, 0, -1}, WindowCase{4, 2, 20},
                                           WindowCase{2, 0, 0}, WindowCase{8, 7, 40}, WindowCase{4, 1, 70}),
                         [](const ::testing::TestParamInfo<WindowCase>& i) {
                           const WindowCase& c = i.param;
                           return "N" + std::to_string(c.N) + "_O" + std::to_string(c.O) + "_request" +
                                  (c.requestAfterFrame < 0 ? std::string("None") : std::to_string(c.requestAfterFrame));
                         });

// Partition energies from constant accumulators: value v gives energy v^2.
void SetAccumulators(EcFixture& fx, const std::vector<int32_t>& v) {
  for (size_t i = 0; i < v.size(); ++i)
    for (int k = 0; k < 256; ++k) fx.accumulators[i * 256 + static_cast<size_t>(k)] = v[i];
}

TEST(EcFindEchoPartition, HysteresisCases) {
  struct Eval {
    std::vector<int32_t> values;
    int16_t partition, hysteresis;
  };
  struct Case {
    const char* what;
    int16_t N;
    std::vector<Eval> evals;
  };
  const std::vector<int32_t> shared0 = {100, 90, 10, 10};
  const Case cases[] = {
      {"a peak shared with the same neighbour four times holds the choice",
       4,
       {{shared0, 0, 1}, {shared0, 0, 2}, {shared0, 0, 3}, {shared0, 0, 4}, {{10, 10, 100, 10}, 0, 2}}},
      {"shared on the right only builds nothing", 4, {{{10, 100, 90, 10}, 1, 0}, {{10, 100, 90, 10}, 1, 0}}},
      {"shared on both sides", 4, {{{10, 90, 100, 90}, 2, 0}}},
      {"a clear peak moves at once", 4, {{{100, 10, 10, 10}, 0, 0}, {{10, 10, 10, 100}, 3, 0}}},
      {"one partition", 1, {{{100}, 0, 0}, {{3}, 0, 0}}},
      {"loud accumulators are narrowed by a common shift",
       4,
       {{{1 << 20, 1 << 22, 1 << 19, -(1 << 21)}, 1, 0}}},
  };
  for (const Case& c : cases) {
    EcFixture fx(c.N, 0);
    const EcSearchState& s = fx.inst->Search;
    int n = 0;
    for (const Eval& e : c.evals) {
      SetAccumulators(fx, e.values);
      fx.inst->Search.EvaluateRequest = 1;
      EcFindEchoPartition(fx.inst);
      EXPECT_EQ(s.EchoPartition, e.partition) << c.what << ", evaluation " << n;
      EXPECT_EQ(s.PartitionHysteresis, e.hysteresis) << c.what << ", evaluation " << n;
      EXPECT_EQ(s.EvaluateRequest, 0);
      ++n;
    }
  }
  // The common shift and the energies it gives.
  EcFixture fx(4, 0);
  SetAccumulators(fx, {1 << 20, 1 << 22, 1 << 19, -(1 << 21)});
  EcFindEchoPartition(fx.inst);
  EXPECT_EQ(fx.inst->Search.PartitionEnergyShift, 8);
  EXPECT_EQ(fx.energies[0], 1 << 24);
  EXPECT_EQ(fx.energies[1], 1 << 28);
  EXPECT_EQ(fx.energies[3], 1 << 26);
}

TEST(EcSearchReset, ClearsSumsAndStartsOver) {
  EcFixture fx(3, 1);
  EcSearchState& s = fx.inst->Search;
  SetAccumulators(fx, {5, 6, 7});
  fx.autoAcc[9] = 4;
  s.SearchFrame = 77;
  s.HistoryIndex = 2;
  s.SearchLength = 60;
  s.SearchLengthLimit = 60;
  s.EvaluateRequest = 1;
  EcSearchReset(fx.inst);
  for (const int32_t v : fx.accumulators) ASSERT_EQ(v, 0);
  for (const int32_t v : fx.autoAcc) ASSERT_EQ(v, 0);
  EXPECT_EQ(s.SearchFrame, 0);
  EXPECT_EQ(s.HistoryIndex, 0);
  EXPECT_EQ(s.SearchLength, 1);
  EXPECT_EQ(s.SearchLengthLimit, 256);
  EXPECT_EQ(s.EvaluateRequest, 0);
}

// Sums over many loud frames saturate instead of wrapping to the other sign.
TEST(EcSearchAccumulators, LoudSumsSaturate) {
  EcFixture fx(2, 0);
  EcSearchState& s = fx.inst->Search;
  int16_t prev[256] = {}, cur[256] = {};
  prev[0] = 16000;
  cur[0] = 16000;  // T[0] = 32000
  prev[2] = 16000;
  cur[2] = -16000;  // pair 1 takes prev - cur: 32000
  for (int16_t& v : fx.inst->Sb.NearSpectrumFine) v = -32768;
  s.SearchLength = 40;
  s.SearchWindowEnd = 39;
  for (int f = 1; f <= 12; ++f) {
    s.SearchFrame = static_cast<int16_t>(f);
    s.HistoryIndex = static_cast<int16_t>(f % 2);
    EcStoreFarSpectrum(fx.inst, prev, cur);
    s.SearchFrame = static_cast<int16_t>(f + 1);
    EcAccumulateCrossSpectrum(fx.inst);
  }
  EXPECT_EQ(fx.autoAcc[0], INT32_MAX);
  EXPECT_EQ(fx.autoAcc[2], INT32_MAX);
  EXPECT_EQ(fx.accumulators[0], INT32_MIN);
  EXPECT_EQ(fx.accumulators[256 + 2], INT32_MIN);
}

// A product of four -32768 is 2^31, one past int32: added exactly before
// the saturation, whatever the sum held.
TEST(EcSearchAccumulators, FullScaleProductAddsTwoToThe31) {
  EcFixture fx(2, 0);
  EcSearchState& s = fx.inst->Search;
  int16_t prev[256], cur[256] = {};
  for (int16_t& v : prev) v = -32768;  // the two-frame spectrum is -32768 too
  const int32_t start[] = {INT32_MIN, -5, -1, 0, 7};
  const int32_t want[] = {0, INT32_MAX - 4, INT32_MAX, INT32_MAX, INT32_MAX};
  for (int m = 1; m < 128; ++m) fx.autoAcc[2 * m] = start[m % 5];
  s.SearchLength = 4;
  s.SearchFrame = 1;
  EcStoreFarSpectrum(fx.inst, prev, cur);
  for (int m = 1; m < 128; ++m) {
    ASSERT_EQ(fx.autoAcc[2 * m], want[m % 5]) << m;
    ASSERT_EQ(fx.autoAcc[2 * m + 1], 0) << m;
  }
}

TEST(EcComputeCrossSpectrum, HandValuesAndScaleByWindowSpan) {
  int16_t a[256] = {}, b[256] = {};
  a[0] = 7, b[0] = 9;    // H0 = 3 + 4
  a[1] = 5, b[1] = -6;   // H1 = 2 - 3
  a[2] = 2, a[3] = 4;    // pair 1 (odd): H = (1 - 3, 2 - 4)
  b[2] = 6, b[3] = 8;
  a[4] = 3, a[5] = -5;   // pair 2 (even): H = (1 + 5, -3 + 10)
  b[4] = 10, b[5] = 20;
  struct Row {
    int8_t span;
    int32_t out[6];
  };
  const Row rows[] = {{6, {24, 2, -6, 2, -9, 25}},  {7, {12, 1, -3, 1, -5, 12}}, {12, {12, 1, -3, 1, -5, 12}},
                      {13, {6, 0, -2, 0, -3, 6}},   {16, {6, 0, -2, 0, -3, 6}}};
  for (const Row& r : rows) {
    EcFixture fx(4, 0);
    fx.inst->Nlp.WindowSpan = r.span;
    int32_t out[256];
    for (int32_t& v : out) v = 99;
    EcComputeCrossSpectrum(fx.inst, a, b, out);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], r.out[i]) << "span " << int(r.span) << " value " << i;
    for (int i = 6; i < 256; ++i) ASSERT_EQ(out[i], 0);
  }
  // Full-scale inputs: conj(A) x H reaches 2^31 before the shift.
  int16_t m[256];
  for (int16_t& v : m) v = -32768;
  EcFixture fx(4, 0);
  fx.inst->Nlp.WindowSpan = 6;
  int32_t out[256];
  EcComputeCrossSpectrum(fx.inst, m, m, out);
  EXPECT_EQ(out[4], 1 << 30);
  EXPECT_EQ(out[2], 0);
}

TEST(EcUpdateRestartHistory, RequestTable) {
  struct Row {
    const char* what;
    int16_t searchFrame;
    int16_t filterActive, diverge;
    std::vector<int32_t> values;
    int16_t request, score;
  };
  const Row rows[] = {
      {"no depth in the first 16 frames", 15, 0, 0, {60000, 60000, 60000}, 0, 0},
      {"two strong values at depth 2", 32, 0, 0, {40000, 40000}, 1, 80},
      {"a running filter needs depth 4", 32, 1, 0, {40000, 40000}, 0, 80},
      {"a diverging filter needs depth 2", 32, 1, 1, {40000, 40000}, 1, 80},
      {"a high maximum needs depth 4", 32, 0, 0, {50000, 50000}, 0, 80},
      {"weak values do not count", 64, 0, 0, {12287, 12287}, 0, 0},
      {"mixed values at depth 8", 200, 0, 0, {40000, 25000, 15000}, 0, 17},
  };
  for (const Row& r : rows) {
    EcFixture fx(4, 0);
    EcSearchState& s = fx.inst->Search;
    s.SearchFrame = r.searchFrame;
    fx.inst->Filter.FilterActive = r.filterActive;
    fx.inst->Filter.DivergeCount[2] = r.diverge;
    for (const int32_t v : r.values) {
      fx.inst->Nlp.SimilarityIndex = 3;
      fx.inst->Nlp.SimilarityRing[2] = v;  // the newest value
      EcUpdateRestartHistory(fx.inst);
    }
    EXPECT_EQ(s.EvaluateRequest, r.request) << r.what;
    EXPECT_EQ(s.HistoryScore, r.score) << r.what;
    EXPECT_EQ(s.HistoryCallCount, static_cast<int16_t>(r.values.size())) << r.what;
    if (r.request) {
      EXPECT_EQ(s.StrongHigh, 0) << r.what;
    }
  }
  // Shape evidence of the estimator settles the echo path.
  EcFixture fx(4, 0);
  fx.inst->Nlp.LatePeakCount = 2;
  EcUpdateRestartHistory(fx.inst);
  EXPECT_EQ(fx.inst->Nf.EchoPathSettled, 1);
}

// The start-up convergence state: 51 blocks of activity, then 11 quiet
// blocks ask for an evaluation; an error level near the echo level ends the
// test at once, but only once the first frame has given levels.
TEST(EcConvergenceState, ActivityThenQuietRequestsEvaluation) {
  EcFixture fx(4, 0);
  EcSearchState& s = fx.inst->Search;
  fx.inst->SampleCount = 3 * 32;  // the first frame has been analysed
  for (int b = 0; b < 32; ++b) {
    fx.inst->Sb.EchoLevel[b] = 10;
    fx.inst->Nf.ErrorLevel[b] = 2;  // b + 128 <= a: good blocks
  }
  fx.inst->NearTracker.BlockEnergy = 5000;
  for (int k = 1; k <= 51; ++k) {
    EXPECT_EQ(s.ConvState, 0) << k;
    EcConvergenceState(fx.inst);
  }
  EXPECT_EQ(s.ConvState, 1);
  EXPECT_EQ(s.ConvGoodBlocks, 50);
  EXPECT_EQ(s.ConvActiveBlocks, 52);
  fx.inst->NearTracker.BlockEnergy = 999;
  for (int k = 1; k <= 11; ++k) {
    EXPECT_EQ(s.EvaluateRequest, 0) << k;
    EcConvergenceState(fx.inst);
  }
  EXPECT_EQ(s.EvaluateRequest, 1);
  EXPECT_EQ(s.ConvState, 2);

  // Before the first frame analysis both level sums are 0: no verdict.
  EcFixture fy(4, 0);
  fy.inst->NearTracker.BlockEnergy = 5000;
  for (int k = 0; k < 3; ++k) {
    EcConvergenceState(fy.inst);
    fy.inst->SampleCount += 32;
    EXPECT_EQ(fy.inst->Search.ConvState, 0) << k;
  }
  for (int b = 0; b < 32; ++b) fy.inst->Nf.ErrorLevel[b] = 5;  // b + 128 > a
  EcConvergenceState(fy.inst);
  EXPECT_EQ(fy.inst->Search.ConvState, 3);
  for (int k = 0; k < 60; ++k) EcConvergenceState(fy.inst);
  EXPECT_EQ(fy.inst->Search.ConvState, 3);
}

// The start-up ends in states 1 and 2 too: at once when the error stands
// above the expected echo, otherwise after about 5 s (1300 blocks counted
// from the first active ones), even when the error is never quiet or no
// filter is ever installed.
TEST(EcConvergenceState, StartUpEndsOnTheNearEndOrAfterABoundedTime) {
  for (int16_t state : {1, 2}) {
    for (bool nearEnd : {false, true}) {
      SCOPED_TRACE(state * 10 + nearEnd);
      EcFixture fx(4, 0);
      EcSearchState& s = fx.inst->Search;
      fx.inst->SampleCount = 1000 * 32;
      s.ConvState = state;
      s.ConvActiveBlocks = 52;
      s.ConvGoodBlocks = 50;
      for (int b = 0; b < 32; ++b) {
        fx.inst->Sb.EchoLevel[b] = 10;
        fx.inst->Nf.ErrorLevel[b] = nearEnd ? 8 : 2;  // 256 + 128 > 320, or 64 + 128 <= 320
      }
      fx.inst->NearTracker.BlockEnergy = 5000;  // never quiet
      int calls = 0;
      while (s.ConvState != 3 && calls < 5000) {
        EcConvergenceState(fx.inst);
        ++calls;
      }
      EXPECT_EQ(s.ConvState, 3);
      EXPECT_EQ(calls, nearEnd ? 1 : 1300 - 52 + 1);
      EXPECT_EQ(s.EvaluateRequest, 0);
    }
  }
}

// From the refinement set-up on: steps four blocks apart, the first pass
// three blocks after entering state 4, then a pass every fourth block, and
// the commit at the end of the block in which the refinement ends.
TEST(EcSearchControl, StepTimingThroughRefinement) {
  EcFixture fx(4, 0);
  EcInstance* inst = fx.inst;
  EcSearchState& s = inst->Search;
  inst->Cfg.ConfigFlags = kCfgFlagNlp;
  EcRefineState& r = inst->Refine;
  for (int i = 0; i < 128; ++i) {
    r.RefineAutocorr[i] = i == 0 ? 1 << 14 : (i == 1 ? 1 << 12 : 0);
    r.Residual[i] = (i + 1) << 16;
    r.Direction[i] = static_cast<int16_t>(i + 1);
  }
  const int16_t zeros[256] = {};
  s.EstState = 2;  // as left by the estimation step
  s.EstStepCount = 1;
  inst->BlockPhase = 1;
  std::vector<int> passes, states;
  int16_t lastPass = 0;
  for (int b = 0; b < 20; ++b) {
    s.SearchLengthLimit = 100;
    RunBlock(fx, zeros, zeros);
    states.push_back(s.EstState);
    if (r.PassCount != lastPass) passes.push_back(b);
    lastPass = r.PassCount;
    // Two passes whatever they achieve, then the refinement stops.
    r.RefineStop = r.PassCount >= 2 ? 1 : 0;
    r.InitialResidualPowerExp = r.ResidualPowerExp;
    if (s.EstState == 1 || s.EstState == 2 || s.EstState == 3) {
      EXPECT_EQ(s.SearchLengthLimit, 256) << b;
    }
  }
  const std::vector<int> wantStates = {2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 0, 0};
  EXPECT_EQ(states, wantStates);
  EXPECT_EQ(passes, (std::vector<int>{10, 14}));
  EXPECT_EQ(r.CommitCount, 1);
}

// Peakiness: a flat spectrum is an impulse at lag 0; a single tone is not.
TEST(EcResponsePeakiness, ImpulseAgainstTone) {
  EcFixture fx(4, 0);
  ASSERT_TRUE(fx.MakeWorkspace());
  int32_t acc[256] = {};
  for (int m = 0; m < 128; ++m) acc[2 * m] = 1 << 20;
  acc[1] = 1 << 20;
  int16_t flag = -1;
  EcResponsePeakiness(fx.inst, acc, &flag);
  EXPECT_EQ(flag, 1);
  int32_t tone[256] = {};
  tone[2 * 10] = 1 << 20;
  EcResponsePeakiness(fx.inst, tone, &flag);
  EXPECT_EQ(flag, 0);
  int32_t quiet[256] = {};
  quiet[0] = 3000;
  for (int m = 1; m < 128; ++m) quiet[2 * m] = 3000;
  quiet[1] = 3000;
  EcResponsePeakiness(fx.inst, quiet, &flag);
  EXPECT_EQ(flag, 1);
}

// The grid move on a hand-made whitened profile (white far end, so the
// cross spectra are the responses): partitions p - 1 .. p + 1 hold line
// noise plus the taps given as (delay from p's window start, amplitude).
// A noise-only profile whose strongest tap happens to lie past the window
// must not move the grid (it used to move it 104 samples, away from a
// running filter); a clear response straddling the window's end moves it;
// a running filter on the window keeps it against an echo of its response
// that far-end periodicity leaves later, even a stronger one.
TEST(EcMoveSearchGrid, MovesOnlyForAClearResponse) {
  struct Tap {
    int delay, amplitude;
  };
  struct Case {
    const char* what;
    std::vector<Tap> taps;
    bool running;
    int16_t shift;  // expected grid after the estimate for p
  } cases[] = {
      {"noise, its top tap past the window", {{130, 1000}}, true, 0},
      {"noise, no filter", {{130, 1000}}, false, 0},
      {"response across the window's end", {{100, 8000}, {112, -5000}, {124, 3000}, {136, -2000}, {148, 1200}}, false, 72},
      {"running filter, later echo of its response", {{40, 6000}, {52, -3000}, {140, 8000}, {152, -4000}}, true, 0},
  };
  constexpr int16_t p = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EcFixture fx(8, 0);
    ASSERT_TRUE(fx.MakeWorkspace());
    EcInstance* inst = fx.inst;
    inst->Search.SearchLength = 100;
    for (int32_t& v : fx.autoAcc) v = 1 << 20;
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 300.0);
    for (int i = p - 1; i <= p + 1; ++i) {
      // Lag k of partition i holds the delay (i - p) x 128 + 128 - k.
      int16_t x[256];
      for (int16_t& v : x) v = static_cast<int16_t>(noise(rng));
      for (const Tap& t : c.taps) {
        const int k = (i - p) * 128 + 128 - t.delay;
        if (k >= 1 && k <= 128) x[k] = static_cast<int16_t>(t.amplitude);
      }
      ASSERT_EQ(DspFwdReal256(inst->Workspace, x), 0);
      for (int v = 0; v < 256; ++v) fx.accumulators[static_cast<size_t>(i) * 256 + v] = x[v] * 256;
    }
    if (c.running) {
      inst->Filter.FilterActive = 1;
      inst->Filter.ActiveFilterPartition = p;
    }
    EXPECT_EQ(EcMoveSearchGrid(inst, p), c.shift != 0);
    EXPECT_EQ(inst->Search.SearchShift, c.shift);
  }
}

}  // namespace
