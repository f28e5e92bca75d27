// Echo filter refinement: recovery of a known filter from the covariance of
// a synthetic far end, the stop conditions and the normalisation helpers.
#include "engine/ec_refine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "common/ec_fixture.h"
#include "engine/ec_instance.h"
#include "engine/ec_search.h"
#include "tests/common/param_name.h"

namespace {

constexpr int kN = 128;

struct Synthetic {
  std::vector<int64_t> R;          // autocorrelation over the window, lags 0..127
  std::vector<int16_t> endFrame;   // samples just before the window, newest first
  std::vector<int16_t> startFrame; // last samples of the window, newest first
  std::vector<std::vector<int64_t>> M;
};

// A far end y (|y| <= 127, the frames' scale after their shift by 8) over
// the window [t0, t1]; M(k, j) = sum y[t - k] y[t - j]. Its first row is the
// autocorrelation and each further row follows from the previous one by the
// two edge products, which is how the refinement rebuilds it.
Synthetic MakeFarEnd(uint32_t seed, double colour, int window, bool silentBefore) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  const int t0 = 2 * kN, t1 = t0 + window - 1;
  std::vector<double> raw(static_cast<size_t>(t1 + 1));
  double a1 = 0, a2 = 0;
  for (double& v : raw) {
    const double x = g(rng) + colour * (1.6 * a1 - 0.8 * a2);
    a2 = a1;
    a1 = x;
    v = x;
  }
  double peak = 0;
  for (const double v : raw) peak = std::max(peak, std::fabs(v));
  std::vector<int16_t> y(raw.size());
  for (size_t t = 0; t < raw.size(); ++t) {
    y[t] = static_cast<int16_t>(std::lround(raw[t] * 127.0 / peak));
    if (silentBefore && static_cast<int>(t) < t0) y[t] = 0;
  }
  Synthetic s;
  s.M.assign(kN, std::vector<int64_t>(kN, 0));
  for (int k = 0; k < kN; ++k)
    for (int j = 0; j < kN; ++j)
      for (int t = t0; t <= t1; ++t) s.M[k][j] += static_cast<int64_t>(y[t - k]) * y[t - j];
  s.R = s.M[0];
  for (int i = 0; i < kN; ++i) {
    s.endFrame.push_back(y[static_cast<size_t>(t0 - 1 - i)]);
    s.startFrame.push_back(y[static_cast<size_t>(t1 - i)]);
  }
  return s;
}

// Loads the refinement as an accepted estimation leaves it for the response
// p: the autocorrelation and edge frames, p shifted into 16 bits for the
// direction and into the top of 32 bits for the residual.
void LoadEstimate(EcInstance* inst, const Synthetic& s, const std::vector<int32_t>& p) {
  EcRefineState& r = inst->Refine;
  int64_t m = 0;
  for (int i = 0; i < kN; ++i) {
    r.RefineAutocorr[i] = static_cast<int32_t>(s.R[i]);
    r.RefineStartFrame[i] = s.startFrame[i];
    r.RefineEndFrame[i] = s.endFrame[i];
    m = std::max<int64_t>(m, std::llabs(s.R[i]));
    m = std::max<int64_t>(m, std::llabs(p[i]));
  }
  int shift = 0;
  if (m > 32767) {
    int e = 0;
    while ((m >> (e + 1)) != 0) ++e;
    shift = e - 14;
  }
  r.InputShift = static_cast<int16_t>(shift);
  for (int i = 0; i < kN; ++i) {
    r.Residual[i] = static_cast<int32_t>(static_cast<uint32_t>(p[i]) << (16 - shift));
    r.Direction[i] = static_cast<int16_t>(p[i] >> shift);
  }
}

// The cross-correlation p = M h a search of far end s sees for the path h.
std::vector<int32_t> CrossCorrelation(const Synthetic& s, const std::vector<double>& h) {
  std::vector<int32_t> p(kN);
  for (int k = 0; k < kN; ++k) {
    double acc = 0;
    for (int j = 0; j < kN; ++j) acc += static_cast<double>(s.M[k][j]) * h[j];
    p[k] = static_cast<int32_t>(std::lround(acc));
  }
  return p;
}

// Error of the committed solution against the path h, in dB of h's power.
double SolutionErrorDb(const EcRefineState& r, const std::vector<double>& h) {
  double err = 0, ref = 0;
  for (int j = 0; j < kN; ++j) {
    const double est = std::ldexp(static_cast<double>(r.Solution[j]), r.SolutionExp);
    err += (est - h[j]) * (est - h[j]);
    ref += h[j] * h[j];
  }
  return 10.0 * std::log10(err / ref);
}

struct RecoverCase {
  const char* what;
  uint32_t seed;
  double colour;
  int window;
  double maxErrorDb;  // solution error relative to the filter
};

class EcRefineRecoverTest : public ::testing::TestWithParam<RecoverCase> {};

TEST_P(EcRefineRecoverTest, RecoversAKnownFilter) {
  const RecoverCase c = GetParam();
  const Synthetic s = MakeFarEnd(c.seed, c.colour, c.window, true);
  // A decaying echo path: random taps under an exponential envelope.
  std::mt19937 rng(c.seed + 1);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> h(kN);
  for (int j = 0; j < kN; ++j) h[j] = 0.6 * u(rng) * std::exp(-j / 24.0);
  const std::vector<int32_t> p = CrossCorrelation(s, h);

  EcFixture fx(4, 0);
  EcInstance* inst = fx.inst;
  EcRefineState& r = inst->Refine;
  LoadEstimate(inst, s, p);
  inst->Search.EstState = 4;
  EcRefineInit(inst);
  std::vector<int> quality;
  for (int call = 0; call < 70 && inst->Search.EstState == 4; ++call) {
    EcRefineStep(inst);
    if (inst->Search.EstState == 4) quality.push_back(r.Quality);
  }
  ASSERT_EQ(inst->Search.EstState, 5) << c.what;
  ASSERT_GE(quality.size(), 3u) << c.what;
  EXPECT_EQ(r.PassCount, static_cast<int16_t>(quality.size()));
  // The residual shrinks as the passes go on, and the best pass is kept.
  EXPECT_GT(quality[quality.size() / 2], quality[0]) << c.what;
  EXPECT_GT(r.BestQuality, 10) << c.what;
  int best = 0;
  for (const int q : quality) best = std::max(best, q);
  EXPECT_EQ(r.BestQuality, best);

  EcCommitCoefficients(inst);
  const double errorDb = SolutionErrorDb(r, h);
  EXPECT_LT(errorDb, c.maxErrorDb) << c.what << ": quality " << r.BestQuality << " after " << r.PassCount;
  EXPECT_EQ(r.CommitCount, 1);
}

INSTANTIATE_TEST_SUITE_P(FarEnds, EcRefineRecoverTest,
                         ::testing::Values(RecoverCase{"white", 11, 0.0, 2048, -50.0},
                                           RecoverCase{"coloured", 12, 1.0, 2048, -20.0},
                                           RecoverCase{"short window", 13, 0.3, 768, -40.0}),
                         testname::ByWhat());

// A search whose far end is strongly coloured excites only part of the
// 128-tap space: refined from 0, the estimate misses the rest of the path
// (about -20 dB above). Refined from a running filter of the same window
// that holds the path, it keeps that filter where the search saw nothing;
// a running filter of another window, or one that does not fit the search,
// leaves the refinement starting from 0, as does one the divergence monitor
// doubts.
TEST(EcRefine, StartsFromTheRunningFilterOfTheSameWindow) {
  const Synthetic s = MakeFarEnd(12, 1.0, 2048, true);
  std::mt19937 rng(13);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> h(kN, 0.0);  // lag 0 lies outside the filter
  for (int j = 1; j < kN; ++j) h[j] = 0.6 * u(rng) * std::exp(-j / 24.0);
  const std::vector<int32_t> p = CrossCorrelation(s, h);
  struct Row {
    const char* what;
    int16_t partition;  // of the running filter; the search's is 0
    double sign;        // of the running filter against the path
    int16_t doubted;    // blocks the divergence monitor counts against it
    bool warm;
    double maxErrorDb;
  };
  const Row rows[] = {
      {"same window", 0, 1.0, 0, true, -40.0},
      {"other partition", 1, 1.0, 0, false, -15.0},
      {"filter that does not fit", 0, -1.0, 0, false, -15.0},
      {"filter under doubt", 0, 1.0, 1, false, -15.0},
  };
  for (const Row& row : rows) {
    EcFixture fx(4, 0);
    EcInstance* inst = fx.inst;
    EcRefineState& r = inst->Refine;
    EcFilterState& f = inst->Filter;
    // Tap k - 1 holds lag k, at 2^(exp - 15) per unit.
    f.FilterActive = 1;
    f.ActiveFilterPartition = row.partition;
    f.FilterExp = 2;
    f.DivergeCount[3] = row.doubted;
    for (int k = 1; k < kN; ++k)
      f.FilterTaps[k - 1] = static_cast<int16_t>(std::lround(row.sign * h[k] * 8192.0));
    LoadEstimate(inst, s, p);
    inst->Search.EstState = 4;
    EcRefineInit(inst);
    EXPECT_EQ(r.WarmStart, row.warm ? 1 : 0) << row.what;
    for (int call = 0; call < 70 && inst->Search.EstState == 4; ++call) EcRefineStep(inst);
    ASSERT_EQ(inst->Search.EstState, 5) << row.what;
    EXPECT_GT(r.BestQuality, 10) << row.what;
    EcCommitCoefficients(inst);
    const double errorDb = SolutionErrorDb(r, h);
    EXPECT_LT(errorDb, row.maxErrorDb) << row.what << ": quality " << r.BestQuality;
    if (!row.warm) {
      EXPECT_GT(errorDb, -30.0) << row.what << ": a refinement from 0 misses part of the path";
    }
  }
}

TEST(EcRefineStep, StopConditions) {
  struct Row {
    const char* what;
    int16_t passCount, gain, stop;
    bool ends;
  };
  const Row rows[] = {
      {"64 passes done", 64, 0, 0, true},  {"63 passes done", 63, 0, 0, false},
      {"gain above 23", 5, 24, 0, true},    {"gain 23", 5, 23, 0, false},
      {"stop flag", 5, 0, 1, true},
  };
  for (const Row& row : rows) {
    EcFixture fx(4, 0);
    EcRefineState& r = fx.inst->Refine;
    r.RefineAutocorr[0] = 1 << 14;
    for (int i = 0; i < kN; ++i) {
      r.Residual[i] = (i % 5 - 2) << 20;
      r.Direction[i] = static_cast<int16_t>((i % 5 - 2) << 4);
    }
    EcRefineInit(fx.inst);
    fx.inst->Search.EstState = 4;
    r.PassCount = row.passCount;
    r.InitialResidualPowerExp = static_cast<int16_t>(r.ResidualPowerExp + row.gain);
    r.RefineStop = row.stop;
    EcRefineStep(fx.inst);
    EXPECT_EQ(fx.inst->Search.EstState, row.ends ? 5 : 4) << row.what;
    EXPECT_EQ(r.PassCount, row.ends ? row.passCount : row.passCount + 1) << row.what;
  }
}

TEST(EcRefine, InitStartsFromZeroSolution) {
  EcFixture fx(4, 0);
  EcRefineState& r = fx.inst->Refine;
  for (int i = 0; i < kN; ++i) {
    r.Solution[i] = r.BestSolution[i] = 99;
    r.Residual[i] = i == 3 ? (1 << 30) : 0;
  }
  r.SolutionExp = r.BestSolutionExp = 7;
  r.BestQuality = r.PassCount = r.RefineStop = 3;
  EcRefineInit(fx.inst);
  for (int i = 0; i < kN; ++i) ASSERT_EQ(r.Solution[i] | r.BestSolution[i], 0);
  EXPECT_EQ(r.SolutionExp, 0);
  EXPECT_EQ(r.BestSolutionExp, 0);
  EXPECT_EQ(r.BestQuality, 0);
  EXPECT_EQ(r.PassCount, 0);
  EXPECT_EQ(r.RefineStop, 0);
  EXPECT_EQ(r.ResidualExp, -16);
  EXPECT_EQ(r.DirectionExp, 0);
  // r.r of (2^30 >> 16) = 2^14 is 2^28: mantissa 2^30, exponent -2.
  EXPECT_EQ(r.ResidualPower, 1 << 30);
  EXPECT_EQ(r.ResidualPowerExp, -2);
  EXPECT_EQ(r.InitialResidualPower, r.ResidualPower);
  EXPECT_EQ(r.InitialResidualPowerExp, r.ResidualPowerExp);
}

TEST(EcNormalize, ShiftsToTheTopBitAndReturnsTheExponent) {
  struct Row {
    int32_t peak;
    int16_t want16, want32, wantQ14;
  };
  for (const Row row : {Row{1, -14, -30, 14}, Row{-1, -14, -30, 14}, Row{0x3000, -1, -17, 1},
                        Row{-16384, 0, -16, 0}, Row{0, -14, -30, 14}}) {
    int16_t x16[kN] = {};
    int32_t x32[kN] = {}, q14[kN] = {};
    x16[7] = static_cast<int16_t>(row.peak);
    x16[8] = static_cast<int16_t>(row.peak / 2);
    x32[7] = q14[7] = row.peak;
    EXPECT_EQ(EcNormalizeI16x128(x16), row.want16) << row.peak;
    EXPECT_EQ(x16[7], static_cast<int16_t>(row.peak * (1 << -row.want16))) << row.peak;
    EXPECT_EQ(x16[8], static_cast<int16_t>((row.peak / 2) * (1 << -row.want16))) << row.peak;
    EXPECT_EQ(EcNormalizeI32x128(x32), row.want32) << row.peak;
    EXPECT_EQ(x32[7], static_cast<int32_t>(static_cast<int64_t>(row.peak) << -row.want32)) << row.peak;
    EXPECT_EQ(EcNormalizeI32x128Q14(q14), row.wantQ14) << row.peak;
  }
  int32_t big[kN] = {};
  big[0] = 1 << 28;
  EXPECT_EQ(EcNormalizeI32x128Q14(big), 14);
  EXPECT_EQ(big[0], 1 << 14);
}

}  // namespace
