// The echo canceller through the API: speech-like far-end bursts through a
// delayed, decaying echo path; installation time, echo return loss
// enhancement (Sin against Sout) after convergence, and re-convergence when
// the echo path moves to another delay. NLP, comfort noise and noise
// reduction are off, so Sout carries only what the filter leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "engine/ec_instance.h"
#include "engine/kelvra_api.h"
#include "tests/engine/engine_test_util.h"

namespace {

constexpr int kRate = 8000;
constexpr int kBlock = 32;

// Far end: noise shaped like voiced speech: two formant resonances (the
// first 300..900 Hz, the second 900..2500 Hz, new ones each burst) over a
// weaker flat component, in bursts of 150..700 ms with a syllable envelope,
// separated by pauses of 60..400 ms.
struct FarEnd {
  std::vector<int16_t> samples;
  std::vector<uint8_t> active;
};

struct Resonator {
  double a1 = 0, a2 = 0, norm = 1, y1 = 0, y2 = 0;
  void Tune(double hz, double r) {
    const double w = 2.0 * M_PI * hz / kRate;
    a1 = 2.0 * r * std::cos(w);
    a2 = -r * r;
    // Unit output power for unit input power.
    const double var = (1 - a2) / ((1 + a2) * ((1 - a2) * (1 - a2) - a1 * a1));
    norm = 1.0 / std::sqrt(var);
  }
  double Step(double x) {
    const double y = x + a1 * y1 + a2 * y2;
    y2 = y1;
    y1 = y;
    return y * norm;
  }
};

FarEnd SpeechLikeBursts(int seconds, uint32_t seed, double rms) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  std::uniform_int_distribution<int> burst(1200, 5600), pause(480, 3200);
  std::uniform_real_distribution<double> f1(300.0, 900.0), f2(900.0, 2500.0), level(0.5, 1.4);
  FarEnd f;
  const size_t n = static_cast<size_t>(seconds) * kRate;
  f.samples.assign(n, 0);
  f.active.assign(n, 0);
  size_t t = 0;
  Resonator r1, r2;
  while (t < n) {
    const int on = burst(rng);
    r1.Tune(f1(rng), 0.9);
    r2.Tune(f2(rng), 0.9);
    const double gain = level(rng);
    for (int i = 0; i < on && t < n; ++i, ++t) {
      const double env = std::sin(M_PI * (i + 0.5) / on);
      const double x = g(rng);
      const double y = 0.75 * r1.Step(x) + 0.55 * r2.Step(g(rng)) + 0.35 * x;
      const double v = rms * gain * env * y;
      f.samples[t] = static_cast<int16_t>(std::lround(std::max(-32767.0, std::min(32767.0, v))));
      f.active[t] = env > 0.3 ? 1 : 0;
    }
    const int off = pause(rng);
    for (int i = 0; i < off && t < n; ++i, ++t) f.samples[t] = 0;
  }
  return f;
}

// Echo path: a bulk delay, then a decaying response of 64 taps.
struct EchoPath {
  int delay;
  std::vector<double> h;
};

EchoPath MakePath(int delay, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  EchoPath p{delay, std::vector<double>(64)};
  for (size_t j = 0; j < p.h.size(); ++j) p.h[j] = g(rng) * std::exp(-static_cast<double>(j) / 10.0);
  return p;
}

// Echo of far through a path, scaled so that its power lies erlDb below the
// far end's over the stream.
std::vector<double> Echo(const std::vector<int16_t>& far, const EchoPath& p, size_t from, size_t to) {
  std::vector<double> e(to - from, 0.0);
  for (size_t t = from; t < to; ++t) {
    double acc = 0;
    for (size_t j = 0; j < p.h.size(); ++j) {
      const int64_t k = static_cast<int64_t>(t) - p.delay - static_cast<int64_t>(j);
      if (k >= 0) acc += p.h[j] * far[static_cast<size_t>(k)];
    }
    e[t - from] = acc;
  }
  return e;
}

double Power(const std::vector<double>& v) {
  double s = 0;
  for (const double x : v) s += x * x;
  return s / static_cast<double>(v.size());
}

struct Scenario {
  const char* what;
  double erlDb;
  int delay1, delay2;  // echo path before and after the move (samples)
  uint32_t seed;
  double farRms;
};

struct Result {
  double installSeconds = -1;      // first installation
  double erleDb = 0;               // after convergence, before the move
  double reinstallSeconds = -1;    // first installation after the move
  double erleAfterMoveDb = 0;      // at the end
};

// ERLE over [from, to) samples, counting only samples while the far end is
// active: 10 log10(Sin power / Sout power); Sout is one block behind Sin.
double Erle(const std::vector<int16_t>& sin, const std::vector<int16_t>& sout, const std::vector<uint8_t>& active,
            size_t from, size_t to) {
  double ps = 0, po = 0;
  for (size_t t = from; t < to && t + kBlock < sout.size(); ++t) {
    if (!active[t]) continue;
    ps += static_cast<double>(sin[t]) * sin[t];
    const double o = sout[t + kBlock];
    po += o * o;
  }
  return 10.0 * std::log10(ps / std::max(po, 1.0));
}

Result Simulate(const Scenario& sc, int moveAt, int seconds) {
  const FarEnd far = SpeechLikeBursts(seconds, sc.seed, sc.farRms);
  const size_t n = far.samples.size();
  const size_t move = static_cast<size_t>(moveAt) * kRate;
  EchoPath p1 = MakePath(sc.delay1, sc.seed + 1);
  EchoPath p2 = MakePath(sc.delay2, sc.seed + 2);
  std::vector<double> e1 = Echo(far.samples, p1, 0, move), e2 = Echo(far.samples, p2, move, n);
  // Scale each path to the echo return loss.
  std::vector<double> farD(far.samples.begin(), far.samples.end());
  const double farPower = Power(farD);
  const double g1 = std::sqrt(farPower * std::pow(10.0, -sc.erlDb / 10.0) / Power(e1));
  const double g2 = std::sqrt(farPower * std::pow(10.0, -sc.erlDb / 10.0) / Power(e2));
  std::mt19937 rng(sc.seed + 3);
  std::normal_distribution<double> noise(0.0, 2.0);  // near-end line noise, about -84 dBFS
  std::vector<int16_t> sin(n);
  for (size_t t = 0; t < n; ++t) {
    const double e = t < move ? g1 * e1[t] : g2 * e2[t - move];
    sin[t] = static_cast<int16_t>(std::lround(std::max(-32767.0, std::min(32767.0, e + noise(rng)))));
  }

  EcChannelConfig c = et::DefaultConfig();
  c.NlpEnable = 0;
  c.CnEnable = 0;
  c.SoutAnrEnable = 0;
  c.RinAnrEnable = 0;
  c.TailLength = 64;
  c.TailOffset = 0;
  c.RinDcRemoval = 0;
  c.SinDcRemoval = 0;
  c.ToneDetectEnable = 0;
  et::Channel ch(c);
  EXPECT_EQ(ch.initStatus, KELVRA_EC_OK);
  const EcInstance* inst = ch.state();

  Result r;
  std::vector<int16_t> rout(n), sout(n);
  for (size_t t = 0; t + kBlock <= n; t += kBlock) {
    EXPECT_EQ(ch.Process(&far.samples[t], &sin[t], &rout[t], &sout[t]), KELVRA_EC_OK);
    const bool active = inst->Filter.FilterActive == 1;
    if (active && r.installSeconds < 0) r.installSeconds = static_cast<double>(t) / kRate;
    if (t >= move && r.reinstallSeconds < 0 && active && inst->Filter.ActiveFilterPartition == sc.delay2 / 128) {
      r.reinstallSeconds = static_cast<double>(t - move) / kRate;
    }
  }
  r.erleDb = Erle(sin, sout, far.active, move - 4 * kRate, move);
  r.erleAfterMoveDb = Erle(sin, sout, far.active, n - 4 * kRate, n - kBlock);
  return r;
}

class EchoConvergence : public ::testing::TestWithParam<Scenario> {};

TEST_P(EchoConvergence, InstallsCancelsAndFollowsAPathMove) {
  const Scenario sc = GetParam();
  const Result r = Simulate(sc, 16, 32);
  std::printf("[ %s ] installed after %.2f s, ERLE %.1f dB; after the move: installed after %.2f s, ERLE %.1f dB\n",
              sc.what, r.installSeconds, r.erleDb, r.reinstallSeconds, r.erleAfterMoveDb);
  // Measured: installation after 0.9..1.4 s, ERLE 46..55 dB; after the
  // move a filter at the new delay within 2.5 s and 44..54 dB at the end.
  ASSERT_GE(r.installSeconds, 0) << sc.what;
  EXPECT_LT(r.installSeconds, 3.0) << sc.what;
  EXPECT_GT(r.erleDb, 38.0) << sc.what;
  ASSERT_GE(r.reinstallSeconds, 0) << sc.what;
  EXPECT_LT(r.reinstallSeconds, 5.0) << sc.what;
  EXPECT_GT(r.erleAfterMoveDb, 38.0) << sc.what;
}

INSTANTIATE_TEST_SUITE_P(Paths, EchoConvergence,
                         ::testing::Values(Scenario{"6 dB ERL", 6.0, 150, 300, 21, 4000.0},
                                           Scenario{"12 dB ERL", 12.0, 170, 420, 22, 4000.0},
                                           // Far end near full scale and an echo as loud: the
                                           // sums and estimates saturate instead of wrapping.
                                           Scenario{"loud, 0 dB ERL", 0.0, 170, 420, 23, 12000.0}));

}  // namespace
