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
#include "tests/common/signals.h"
#include "tests/engine/engine_test_util.h"
#include "tests/common/param_name.h"

namespace {

constexpr int kRate = sig::kRate;
constexpr int kBlock = 32;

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

// The linear canceller alone: NLP, comfort noise, noise reduction, DC
// removal and tone detection off.
EcChannelConfig LinearConfig(int32_t tailLength) {
  EcChannelConfig c = et::DefaultConfig();
  c.NlpEnable = 0;
  c.CnEnable = 0;
  c.SoutAnrEnable = 0;
  c.RinAnrEnable = 0;
  c.TailLength = tailLength;
  c.TailOffset = 0;
  c.RinDcRemoval = 0;
  c.SinDcRemoval = 0;
  c.ToneDetectEnable = 0;
  return c;
}

Result Simulate(const Scenario& sc, int moveAt, int seconds) {
  const size_t n = static_cast<size_t>(seconds) * kRate;
  const sig::Talker far = sig::SpeechLike(n, sc.seed, sc.farRms);
  const size_t move = static_cast<size_t>(moveAt) * kRate;
  // Bulk delay, then a decaying response of 64 taps; each echo is scaled so
  // that its power lies erlDb below the far end's over the stream.
  const sig::EchoPath p1 = sig::MakePath(sc.delay1, 0.0, sc.seed + 1);
  const sig::EchoPath p2 = sig::MakePath(sc.delay2, 0.0, sc.seed + 2);
  const std::vector<double> e1 = sig::Echo(far.samples, p1, 0, move), e2 = sig::Echo(far.samples, p2, move, n);
  const double farPower = sig::Power(far.samples, 0, n);
  const double g1 = std::sqrt(farPower * std::pow(10.0, -sc.erlDb / 10.0) / sig::Power(e1, 0, e1.size()));
  const double g2 = std::sqrt(farPower * std::pow(10.0, -sc.erlDb / 10.0) / sig::Power(e2, 0, e2.size()));
  std::mt19937 rng(sc.seed + 3);
  std::normal_distribution<double> noise(0.0, 2.0);  // near-end line noise, about -84 dBFS
  std::vector<int16_t> sin(n);
  for (size_t t = 0; t < n; ++t) sin[t] = sig::Clip((t < move ? g1 * e1[t] : g2 * e2[t - move]) + noise(rng));

  et::Channel ch(LinearConfig(64));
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

// The linear canceller's start-up (NLP and comfort noise off) may hold the
// send path down while it has nothing better, but not for the call: no echo,
// Sin silent for 0.5 s and then line noise at -45 dBFS with near-end speech
// from 4 s, the far end white noise at -10 dBFS for 3 s or for the whole
// call. Sout must carry the near end like Sin within a few dB from
// `checkFrom` on (the start-up state used to stick and keep Sout about 36 dB
// down for good).
TEST(EchoStartUp, DoesNotHoldTheNearEndDown) {
  struct Case {
    const char* what;
    double farSeconds;
    double checkFrom;
  } cases[] = {{"far end for 3 s", 3.0, 4.0}, {"far end throughout", 12.0, 8.0}};
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    const size_t n = static_cast<size_t>(12 * kRate);
    const std::vector<double> line = sig::Noise(n, 41, 32768.0 * std::pow(10.0, -45.0 / 20.0));
    const std::vector<double> white = sig::Noise(n, 42, 32768.0 * std::pow(10.0, -10.0 / 20.0));
    const sig::Talker talker = sig::SpeechLike(n, 43, 3000.0);
    std::vector<int16_t> rin(n), sin(n), rout(n), sout(n);
    for (size_t t = 0; t < n; ++t) {
      rin[t] = t < static_cast<size_t>(cs.farSeconds * kRate) ? sig::Clip(white[t]) : 0;
      const double near = t < static_cast<size_t>(4 * kRate) ? 0.0 : talker.samples[t];
      sin[t] = t < static_cast<size_t>(kRate / 2) ? 0 : sig::Clip(line[t] + near);
    }
    et::Channel ch(LinearConfig(128));
    ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
    for (size_t t = 0; t + kBlock <= n; t += kBlock)
      ASSERT_EQ(ch.Process(&rin[t], &sin[t], &rout[t], &sout[t]), KELVRA_EC_OK);
    // Sout is one block behind Sin.
    const size_t from = static_cast<size_t>(cs.checkFrom * kRate);
    double ps = 0, po = 0;
    for (size_t t = from; t + kBlock < n; ++t) {
      ps += double(sin[t]) * sin[t];
      po += double(sout[t + kBlock]) * sout[t + kBlock];
    }
    const double db = 10.0 * std::log10(po / ps);
    std::printf("[ %s ] Sout against Sin from %.0f s: %.1f dB\n", cs.what, cs.checkFrom, db);
    EXPECT_GT(db, -3.0);
    EXPECT_LT(db, 1.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, EchoConvergence,
                         ::testing::Values(Scenario{"6 dB ERL", 6.0, 150, 300, 21, 4000.0},
                                           Scenario{"12 dB ERL", 12.0, 170, 420, 22, 4000.0},
                                           // Far end near full scale and an echo as loud: the
                                           // sums and estimates saturate instead of wrapping.
                                           Scenario{"loud, 0 dB ERL", 0.0, 170, 420, 23, 12000.0}),
                         testname::ByWhat());

}  // namespace

namespace {

// A response that crosses a partition boundary (64 taps from 100 samples on,
// the boundary at 128) fits no partition's window: the running filter ends
// up on a moved window that holds it, and cancels as well as on the grid.
// A response inside one partition leaves the grid alone.
TEST(EchoWindow, MovesOffThePartitionGridForAStraddlingResponse) {
  struct Row {
    int delay;
    bool moved;
  };
  for (const Row row : {Row{100, true}, Row{150, false}}) {
    SCOPED_TRACE(row.delay);
    const size_t n = static_cast<size_t>(16) * kRate;
    const sig::Talker far = sig::SpeechLike(n, 31, 4000.0);
    const std::vector<double> e = sig::Echo(far.samples, sig::MakePath(row.delay, 10.0, 32), 0, n);
    std::vector<int16_t> sin(n);
    for (size_t t = 0; t < n; ++t) sin[t] = sig::Clip(e[t]);
    EcChannelConfig c = et::DefaultConfig();
    c.NlpEnable = 0;
    c.CnEnable = 0;
    et::Channel ch(c);
    ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
    std::vector<int16_t> rout, sout;
    ASSERT_EQ(ch.Run(far.samples, sin, rout, sout), KELVRA_EC_OK);
    const EcInstance* inst = ch.state();
    ASSERT_EQ(inst->Filter.FilterActive, 1);
    const int start = (inst->Filter.ActiveFilterPartition) * 128 + inst->Filter.ActiveFilterShift;
    EXPECT_EQ(inst->Filter.ActiveFilterShift != 0 || inst->Search.SearchShift != 0, row.moved) << start;
    // The window (delays start + 1 .. start + 127) holds the 64 taps.
    EXPECT_LE(start, row.delay);
    EXPECT_GE(start + 127, row.delay + 63);
    EXPECT_GT(Erle(sin, sout, far.active, n - 6 * kRate, n - kBlock), 30.0);
  }
}

}  // namespace
