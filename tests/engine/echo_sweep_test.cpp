// The echo canceller over the standard hybrid echo paths D.2 to D.9 behind
// every bulk delay from 0 to the tail minus 16 ms in 4 ms steps (64 and
// 128 ms tails), at 6, 10 and 20 dB echo return loss, with recorded speech
// as the far end at about -25 dBFS. Many of these responses straddle two
// 128-sample partitions.
//
// Per delay two runs:
// - the linear canceller (NLP, comfort noise, noise reduction off), no
//   noise: steady ERLE (Sin against Sout power) over the second half of the
//   run;
// - the service defaults with line noise at -66 dBFS: after the first 3 s,
//   every 100 ms window whose echo stands 20 dB above the noise should be
//   cancelled by at least 20 dB (what Sout carries above the noise).
//   Measured: over 10 s runs and over 20 s runs none of the 1008 delays
//   has such a window.
//   Where the echo is muted, comfort noise takes the line noise's place: no
//   loud-echo window's Sout falls 10 dB below the noise (measured at most
//   5.1 dB below; Sout fell silent for seconds where a comfort-noise slot
//   never restarted).
//
// Runs last 20 s, so the linear figure is the steady one over 10-20 s, and
// every delay is held to both targets: at least 25 dB of linear ERLE and no
// loud-echo window under 20 dB. One test per tail, path and loss, so ctest
// runs them side by side (about 2 s of CPU each). The instrumented build,
// which looks for memory and undefined-behaviour faults rather than
// figures, runs 10 s and sweeps every third delay at 10 dB loss only (the
// other losses run the same code); over 5-10 s some delays are still
// converging, so there the linear figure is held by its median and
// quartile. KELVRAD_SWEEP_SECONDS sets the run length (shorter runs are held
// like the instrumented ones) and KELVRAD_SWEEP_DELAY restricts a run to
// one bulk delay (ms).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/kelvra_api.h"
#include "tests/common/echo_fixtures.h"
#include "tests/common/signals.h"
#include "tests/engine/engine_test_util.h"

namespace {

using sig::kRate;
// Sout lags Sin by one block plus the send-path filter's centre tap.
constexpr size_t kLag = 39;
constexpr double kFarDbfs = -25.0;
constexpr double kNoiseDbfs = -66.0;
// Every delay's steady linear ERLE (10-20 s of a 20 s run). Measured: the
// least 25.7 dB, medians 34.5 dB and up.
constexpr double kSteadyErleDb = 25.0;
constexpr int kSteadySeconds = 20;
// Shorter runs (dB of linear ERLE over the second half of a 10 s run, over
// the delays of one tail, path and loss): the median and the lower
// quartile. Measured: medians 31.2 dB and up, quartiles 26.0 dB and up.
constexpr double kMedian = 27.0, kQuartile = 21.0;
// The instrumented build's every third delay (4 to 10 per case) gives
// noisier figures: medians 31.4 dB and up, quartiles 25.1 dB and up.
constexpr double kMedianSubset = 18.0, kQuartileSubset = 15.0;

struct SweepCase {
  int tailMs;
  int model;  // 0..7: D.2..D.9
  int erlDb;
};

void PrintTo(const SweepCase& c, std::ostream* os) {
  *os << "tail " << c.tailMs << " ms, D." << c.model + 2 << ", ERL " << c.erlDb << " dB";
}

std::string CaseName(const ::testing::TestParamInfo<SweepCase>& info) {
  return "Tail" + std::to_string(info.param.tailMs) + "_D" + std::to_string(info.param.model + 2) + "_Erl" +
         std::to_string(info.param.erlDb);
}

int RunSeconds() {
  const char* v = std::getenv("KELVRAD_SWEEP_SECONDS");
  const int s = v != nullptr ? std::atoi(v) : (KELVRAD_TEST_SANITIZED ? 10 : kSteadySeconds);
  return std::clamp(s, 6, 60);
}

// Far end: n samples of one of the recordings from a case-dependent start,
// scaled to kFarDbfs.
std::vector<int16_t> FarEnd(size_t n, int which, size_t start) {
  const std::vector<int16_t>& src = fixtures::Speech(which);
  std::vector<int16_t> far(n, 0);
  if (src.size() < n) return far;
  start %= src.size() - n + 1;
  const double rms = std::sqrt(sig::Power(src, start, start + n));
  const double g = 32768.0 * std::pow(10.0, kFarDbfs / 20.0) / std::max(rms, 1.0);
  for (size_t i = 0; i < n; ++i) far[i] = sig::Clip(g * src[start + i]);
  return far;
}

EcChannelConfig Config(int tailMs, bool linear) {
  EcChannelConfig c = et::DefaultConfig();
  c.TailLength = tailMs;
  if (linear) {
    c.NlpEnable = 0;
    c.CnEnable = 0;
  }
  return c;
}

std::vector<int16_t> Run(const EcChannelConfig& c, const std::vector<int16_t>& rin, const std::vector<int16_t>& sin) {
  et::Channel ch(c);
  EXPECT_EQ(ch.initStatus, KELVRA_EC_OK);
  std::vector<int16_t> rout, sout;
  EXPECT_EQ(ch.Run(rin, sin, rout, sout), KELVRA_EC_OK);
  return sout;
}

struct DelayResult {
  int delayMs = 0;
  double erleDb = 0;          // linear canceller, second half of the run
  double worstWindowDb = 0;   // service defaults: least cancellation of a loud-echo window
  int badWindows = 0;         // service defaults: windows cancelled by less than 20 dB
  int silentWindows = 0;      // service defaults: windows whose Sout lies 10 dB below the noise
};

DelayResult Measure(const SweepCase& sc, int delayMs, int seconds) {
  const size_t n = static_cast<size_t>(seconds) * kRate;
  const int which = (sc.model + delayMs / 4) % 2;
  const std::vector<int16_t> far = FarEnd(n, which, static_cast<size_t>(delayMs * 3 + sc.model * 5) * kRate / 4);
  sig::EchoPath path;
  path.delay = delayMs * kRate / 1000;
  path.h = fixtures::StandardModels()[static_cast<size_t>(sc.model)].Response(sc.erlDb);
  const std::vector<double> echo = sig::Echo(far, path, 0, n);

  DelayResult r;
  r.delayMs = delayMs;
  {
    const std::vector<int16_t> sin = sig::Mix(n, {&echo});
    const std::vector<int16_t> sout = Run(Config(sc.tailMs, true), far, sin);
    double ps = 0, po = 0;
    for (size_t i = n / 2; i + kLag < n; ++i) {
      ps += static_cast<double>(sin[i]) * sin[i];
      po += static_cast<double>(sout[i + kLag]) * sout[i + kLag];
    }
    r.erleDb = 10.0 * std::log10((ps + 1.0) / (po + 1.0));
  }
  {
    std::mt19937 rng(static_cast<uint32_t>(1000 * sc.tailMs + 100 * sc.model + sc.erlDb + delayMs));
    std::normal_distribution<double> g(0.0, 32768.0 * std::pow(10.0, kNoiseDbfs / 20.0));
    std::vector<double> noise(n);
    for (double& v : noise) v = g(rng);
    const std::vector<int16_t> sin = sig::Mix(n, {&echo, &noise});
    const std::vector<int16_t> sout = Run(Config(sc.tailMs, false), far, sin);
    const size_t w = kRate / 10;
    r.worstWindowDb = std::numeric_limits<double>::infinity();
    for (size_t t = 3 * kRate; t + w + kLag <= n; t += w) {
      const double pe = sig::Power(echo, t, t + w), pn = sig::Power(noise, t, t + w);
      if (pe < 100.0 * pn) continue;
      const double po = sig::Power(sout, t + kLag, t + kLag + w);
      if (po < 0.1 * pn) ++r.silentWindows;
      // What Sout carries above the line noise (or comfort noise in its place).
      const double att = sig::Db(pe) - sig::Db(std::max(po - pn, pe * 1e-6));
      r.worstWindowDb = std::min(r.worstWindowDb, att);
      if (att < 20.0) ++r.badWindows;
    }
  }
  return r;
}

class EchoSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(EchoSweep, CancelsAtEveryBulkDelay) {
  const SweepCase sc = GetParam();
  ASSERT_FALSE(fixtures::Speech(0).empty());
  ASSERT_FALSE(fixtures::Speech(1).empty());
  ASSERT_EQ(fixtures::StandardModels().size(), 8u);
  const int seconds = RunSeconds();
  const bool steady = seconds >= kSteadySeconds;
  const int step = KELVRAD_TEST_SANITIZED ? 12 : 4;
  const char* onlyEnv = std::getenv("KELVRAD_SWEEP_DELAY");  // one delay (ms), to look into a case
  const int only = onlyEnv != nullptr ? std::atoi(onlyEnv) : -1;
  std::string erle = "ERLE", windows = "worst window";
  std::vector<double> erles;
  int delaysWithBadWindows = 0;
  for (int d = KELVRAD_TEST_SANITIZED ? 4 * (sc.model % 3) : 0; d <= sc.tailMs - 16; d += step) {
    if (only >= 0 && d != only) continue;
    const DelayResult r = Measure(sc, d, seconds);
    char cell[64];
    std::snprintf(cell, sizeof cell, " %d:%.1f", d, r.erleDb);
    erle += cell;
    std::snprintf(cell, sizeof cell, " %d:%.1f", d, r.worstWindowDb);
    windows += cell;
    erles.push_back(r.erleDb);
    if (r.badWindows > 0) ++delaysWithBadWindows;
    EXPECT_EQ(r.silentWindows, 0) << "bulk delay " << d << " ms: Sout silent under the echo";
    EXPECT_EQ(r.badWindows, 0) << "bulk delay " << d << " ms: worst window " << r.worstWindowDb << " dB";
    if (steady) {
      EXPECT_GE(r.erleDb, kSteadyErleDb) << "bulk delay " << d << " ms";
    }
  }
  ASSERT_FALSE(erles.empty());
  std::sort(erles.begin(), erles.end());
  const double median = erles[erles.size() / 2];
  const double quartile = erles[erles.size() / 4];
  std::printf("[ tail %d D.%d ERL %d, %d s ] min ERLE %.1f, median %.1f; %d delays with a loud window under 20 dB\n  %s\n  %s\n",
              sc.tailMs, sc.model + 2, sc.erlDb, seconds, erles.front(), median, delaysWithBadWindows, erle.c_str(),
              windows.c_str());
  if (!steady) {
    EXPECT_GE(median, KELVRAD_TEST_SANITIZED ? kMedianSubset : kMedian);
    EXPECT_GE(quartile, KELVRAD_TEST_SANITIZED ? kQuartileSubset : kQuartile);
  }
}

std::vector<SweepCase> AllCases() {
  std::vector<SweepCase> v;
  for (int tail : {64, 128})
    for (int m = 0; m < 8; ++m)
      for (int erl : {6, 10, 20})
        if (!KELVRAD_TEST_SANITIZED || erl == 10) v.push_back({tail, m, erl});
  return v;
}

INSTANTIATE_TEST_SUITE_P(AnnexD, EchoSweep, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
