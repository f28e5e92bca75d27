// Near-end speech at the start of a call, before any echo filter runs: the
// suppressor must pass a near end that stands clearly above the expected
// echo, as it does once a filter runs (it used to mute most of the near
// end's first 0.6 s, whole frames to digital silence).
//
// One recording is the far end from the first sample, the other the near
// end from 0.2 s, or from 0 s (both talk from the first sample), for 0.6 s;
// echo path D.5 at 6 and 12 dB echo return loss behind 20 and 60 ms of bulk
// delay; 64 and 128 ms tails; line noise at -66 dBFS; the service defaults.
// Far end at -20 dBFS, near end at -19 dBFS over its active frames.
//
// The reference ("the near end alone") is the same channel's Sout with the
// far end silent: the same near end and line noise through the same
// conditioning and filter delay, so only what the far end's echo makes the
// suppressor do shows. Active: the 32 ms frames of the near end within
// 25 dB of its loudest. Over those frames Sout must carry the near end
// within 3 dB of the reference, and no single frame may be more than 10 dB
// down. Measured: within 1.2 dB, the worst frame 8.3 dB down (the first one
// of the near end, before it counts as talking); before the fix 2.0-6.0 dB
// down, and frames of digital silence in every case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/ec_instance.h"
#include "engine/kelvra_api.h"
#include "tests/common/echo_fixtures.h"
#include "tests/common/signals.h"
#include "tests/engine/engine_test_util.h"

namespace {

using sig::kRate;
// Sout lags Sin by one block plus the send-path filter's centre tap.
constexpr size_t kLag = 39;
constexpr size_t kFrame = 256;  // 32 ms
constexpr double kFarDbfs = -20.0;
constexpr double kNearDbfs = -19.0;
constexpr double kNoiseDbfs = -66.0;
constexpr double kActiveWithinDb = 25.0;
constexpr double kStretchLossDb = 3.0;
constexpr double kFrameLossDb = 10.0;

struct StartCase {
  int erlDb;
  int delayMs;
  int tailMs;
  double nearStart;  // s
};

double FrameDb(const std::vector<double>& x, size_t f) { return sig::Db(sig::Power(x, f * kFrame, (f + 1) * kFrame)); }

// Samples of the recording from `start`, its power over its loud 32 ms
// frames (within kActiveWithinDb of the loudest) at `dbfs`.
std::vector<double> Talk(int which, size_t start, size_t n, double dbfs) {
  const std::vector<int16_t>& src = fixtures::Speech(which);
  std::vector<double> x(n, 0.0);
  for (size_t i = 0; i < n && start + i < src.size(); ++i) x[i] = src[start + i];
  const size_t frames = n / kFrame;
  double peak = -1e9;
  for (size_t f = 0; f < frames; ++f) peak = std::max(peak, FrameDb(x, f));
  double sum = 0;
  size_t k = 0;
  for (size_t f = 0; f < frames; ++f)
    if (FrameDb(x, f) > peak - kActiveWithinDb) {
      sum += sig::Power(x, f * kFrame, (f + 1) * kFrame);
      ++k;
    }
  const double g = 32768.0 * std::pow(10.0, dbfs / 20.0) / std::sqrt(std::max(sum / std::max<size_t>(k, 1), 1.0));
  for (double& v : x) v *= g;
  return x;
}

struct NearLoss {
  double stretchDb = 0;  // over the active frames
  double worstDb = 0;    // the worst active frame
  int frames = 0;
};

double NoiseRms() { return 32768.0 * std::pow(10.0, kNoiseDbfs / 20.0); }

NearLoss Measure(const StartCase& sc) {
  const size_t nearFrom = static_cast<size_t>(sc.nearStart * kRate);
  const size_t nearLen = static_cast<size_t>(0.6 * kRate) / kFrame * kFrame;
  const size_t n = nearFrom + nearLen + kRate / 4;
  std::vector<double> far = Talk(1, 0, n, kFarDbfs);
  const std::vector<double> talk = Talk(0, kRate / 2, nearLen, kNearDbfs);
  std::vector<double> near(n, 0.0);
  for (size_t i = 0; i < nearLen; ++i) near[nearFrom + i] = talk[i];
  std::vector<int16_t> rin(n), silent(n, 0);
  for (size_t i = 0; i < n; ++i) rin[i] = sig::Clip(far[i]);

  sig::EchoPath path;
  path.delay = sc.delayMs * kRate / 1000;
  path.h = fixtures::StandardModels().at(3).Response(sc.erlDb);
  const std::vector<double> echo = sig::Echo(rin, path, 0, n);
  const uint32_t seed = static_cast<uint32_t>(sc.erlDb * 1000 + sc.delayMs * 10 + sc.tailMs);
  const std::vector<double> noise = sig::Noise(n, seed, NoiseRms());

  EcChannelConfig c = et::DefaultConfig();
  c.TailLength = sc.tailMs;
  auto run = [&](const std::vector<int16_t>& r, const std::vector<int16_t>& s) {
    et::Channel ch(c);
    EXPECT_EQ(ch.initStatus, KELVRA_EC_OK);
    std::vector<int16_t> rout, sout;
    EXPECT_EQ(ch.Run(r, s, rout, sout), KELVRA_EC_OK);
    return sig::ToDouble(sout);
  };
  const std::vector<double> with = run(rin, sig::Mix(n, {&echo, &near, &noise}));
  const std::vector<double> alone = run(silent, sig::Mix(n, {&near, &noise}));

  NearLoss r;
  double peak = -1e9;
  for (size_t f = 0; f < nearLen / kFrame; ++f) peak = std::max(peak, FrameDb(talk, f));
  double pw = 0, pa = 0;
  r.worstDb = 0;
  for (size_t f = 0; f < nearLen / kFrame; ++f) {
    if (FrameDb(talk, f) <= peak - kActiveWithinDb) continue;
    const size_t a = nearFrom + f * kFrame + kLag, b = a + kFrame;
    const double w = sig::Power(with, a, b), al = sig::Power(alone, a, b);
    pw += w;
    pa += al;
    ++r.frames;
    r.worstDb = std::min(r.worstDb, sig::Db(w) - sig::Db(al));
  }
  r.stretchDb = sig::Db(pw) - sig::Db(pa);
  return r;
}

TEST(NearEndAtCallStart, PassesBeforeAnyFilterRuns) {
  ASSERT_FALSE(fixtures::Speech(0).empty());
  ASSERT_FALSE(fixtures::Speech(1).empty());
  for (double start : {0.2, 0.0})
    for (int tail : {64, 128})
      for (int delay : {20, 60})
        for (int erl : {6, 12}) {
          const StartCase sc{erl, delay, tail, start};
          SCOPED_TRACE(testing::Message() << "ERL " << erl << " dB, delay " << delay << " ms, tail " << tail
                                          << " ms, near end from " << start << " s");
          const NearLoss r = Measure(sc);
          std::printf("[ near from %.1f s, tail %3d, delay %2d, ERL %2d ] loss over %d active frames %.1f dB, worst %.1f dB\n",
                      start, tail, delay, erl, r.frames, r.stretchDb, r.worstDb);
          EXPECT_GT(r.stretchDb, -kStretchLossDb);
          EXPECT_GT(r.worstDb, -kFrameLossDb);
        }
}

// The other side: echo alone must never count as near-end talk, or the
// start-up would pass it. Each recording as the far end (3 s) through every
// standard path at 6 dB loss (the least the expected echo allows for),
// both tails, the response early and late in the tail (a response that
// runs past the tail stands above the far end the tail holds, and does
// count), until a filter runs. Measured with 4 s runs at 6 and 10 dB over
// every 12 ms of delay: not once.
TEST(NearEndAtCallStart, EchoAloneNeverCountsAsNearEndTalk) {
  ASSERT_EQ(fixtures::StandardModels().size(), 8u);
  const size_t n = 3 * kRate;
  for (int which : {0, 1})
    for (int model = 0; model < 8; ++model)
      for (int tail : {64, 128})
        for (int delay : {20, tail - 24}) {
          SCOPED_TRACE(testing::Message() << "far end " << which << ", D." << model + 2 << ", tail " << tail
                                          << " ms, delay " << delay << " ms");
          const std::vector<double> far = Talk(which, static_cast<size_t>(model) * kRate, n, kFarDbfs);
          std::vector<int16_t> rin(n);
          for (size_t i = 0; i < n; ++i) rin[i] = sig::Clip(far[i]);
          sig::EchoPath path;
          path.delay = delay * kRate / 1000;
          path.h = fixtures::StandardModels()[static_cast<size_t>(model)].Response(6.0);
          const std::vector<double> echo = sig::Echo(rin, path, 0, n);
          const uint32_t seed = static_cast<uint32_t>(100 * model + delay + tail);
          const std::vector<double> noise = sig::Noise(n, seed, NoiseRms());
          const std::vector<int16_t> sin = sig::Mix(n, {&echo, &noise});
          EcChannelConfig c = et::DefaultConfig();
          c.TailLength = tail;
          et::Channel ch(c);
          ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
          const EcInstance* inst = ch.state();
          std::vector<int16_t> rout(32), sout(32);
          int frames = 0;
          for (size_t t = 0; t + 32 <= n && inst->Filter.FilterInstalled == 0; t += 32) {
            ASSERT_EQ(ch.Process(&rin[t], &sin[t], rout.data(), sout.data()), KELVRA_EC_OK);
            frames += inst->BlockPhase == 0 && inst->Nf.StartTalkHold > 0;
          }
          EXPECT_EQ(frames, 0);
        }
}

}  // namespace
