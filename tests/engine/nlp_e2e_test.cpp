// Residual-echo suppression, comfort noise and noise reduction through the
// public API.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/kelvra_api.h"
#include "tests/common/engine_instance.h"

namespace {

// Speech-like test signal: low-passed noise in bursts of 120..300 ms with
// pauses of 60..200 ms and varying loudness.
std::vector<int16_t> SpeechLike(size_t samples, uint32_t seed, double peak) {
  // Repeatable: the same seed, length and peak give the same samples. Each segment draws a burst
  // length, a pause length and an amplitude between 40 and 100 percent of peak.
  std::vector<int16_t> out(samples);
  uint32_t s = seed;
  auto rnd = [&]() {
    // A 32-bit linear congruential step; unsigned wrap-around supplies the modulus.
    s = s * 1664525u + 1013904223u;
    return static_cast<double>((s >> 8) & 0xffff) / 65536.0;  // [0, 1)
  };
  size_t i = 0;
  double lp = 0;
  while (i < samples) {
    const size_t burst = 960 + static_cast<size_t>(rnd() * 1440);
    const size_t pause = 480 + static_cast<size_t>(rnd() * 1120);
    const double amp = peak * (0.4 + 0.6 * rnd());
    for (size_t k = 0; k < burst && i < samples; ++k, ++i) {
      // One-pole low-pass of uniform noise, shaped by a half sine that is zero at the burst's
      // first sample and peaks mid-burst, so no burst starts with a step.
      lp = 0.6 * lp + 0.4 * (2.0 * rnd() - 1.0);
      const double env = std::sin(M_PI * static_cast<double>(k) / static_cast<double>(burst));
      out[i] = static_cast<int16_t>(std::lround(amp * env * lp * 2.0));
    }
    for (size_t k = 0; k < pause && i < samples; ++k, ++i) out[i] = 0;
  }
  return out;
}

// An echo path: a delay and a loss in dB.
std::vector<int16_t> Echo(const std::vector<int16_t>& far, int delay, double lossDb) {
  // Samples before the delay stay zero; a 6 dB loss scales by about 0.501 and a 20 dB loss by 0.1.
  std::vector<int16_t> out(far.size(), 0);
  const double g = std::pow(10.0, -lossDb / 20.0);
  for (size_t i = static_cast<size_t>(delay); i < far.size(); ++i)
    out[i] = static_cast<int16_t>(std::lround(g * far[i - static_cast<size_t>(delay)]));
  return out;
}

struct Outputs {
  std::vector<int16_t> rout, sout;
};

Outputs Process(EngineInstance& e, const std::vector<int16_t>& rin, const std::vector<int16_t>& sin) {
  Outputs r;
  EXPECT_EQ(e.channel.Run(rin, sin, r.rout, r.sout), KELVRA_EC_OK);
  return r;
}

double Energy(const std::vector<int16_t>& x, size_t from, size_t to) {
  double e = 0;
  for (size_t i = from; i < to && i < x.size(); ++i) e += static_cast<double>(x[i]) * x[i];
  return e;
}

// The 1e-9 terms keep zero energies finite: two silent spans compare as 0 dB.
double Db(double num, double den) { return 10.0 * std::log10((num + 1e-9) / (den + 1e-9)); }

// Samples in one second at the 8000 Hz rate the tone test also uses.
constexpr size_t kSeconds = 8000;

TEST(NlpEndToEnd, FarEndOnlyEchoIsReplacedByComfortNoise) {
  for (double loss : {6.0, 20.0}) {  // at least the default ERL of 6 dB
    for (int cn : {0, 1}) {
      SCOPED_TRACE(testing::Message() << loss << " dB, comfort noise " << cn);
      EcChannelConfig c = EngineTestConfig();
      c.CnEnable = cn;
      EngineInstance e(c);
      ASSERT_TRUE(e.ok) << std::hex << e.status;
      const size_t n = 8 * kSeconds;
      const std::vector<int16_t> far = SpeechLike(n, 17, 12000);
      const std::vector<int16_t> sin = Echo(far, 24, loss);
      const Outputs r = Process(e, far, sin);
      // Measured from two seconds on, where Sout must be over 30 dB below Sin.
      const size_t from = 2 * kSeconds;
      EXPECT_LT(Db(Energy(r.sout, from, n), Energy(sin, from, n)), -30.0);
      size_t zeros = 0;
      for (size_t i = from; i < n; ++i) zeros += r.sout[i] == 0;
      const double fraction = static_cast<double>(zeros) / static_cast<double>(n - from);
      // Without comfort noise over 97 percent of the measured samples must be exact zeros; with
      // it, under 80 percent.
      if (cn == 0) {
        EXPECT_GT(fraction, 0.97);
      } else {
        EXPECT_LT(fraction, 0.8);  // comfort noise fills the muted bands
      }
    }
  }
}

TEST(NlpEndToEnd, DoubleTalkNearEndPasses) {
  EngineInstance e;
  ASSERT_TRUE(e.ok) << std::hex << e.status;
  const size_t n = 8 * kSeconds;
  const std::vector<int16_t> far = SpeechLike(n, 17, 8000);
  const std::vector<int16_t> echo = Echo(far, 24, 12.0);
  std::vector<int16_t> nearTalk = SpeechLike(n, 99, 9000);
  for (size_t i = 0; i < 3 * kSeconds; ++i) nearTalk[i] = 0;  // far end alone first
  std::vector<int16_t> sin(n);
  for (size_t i = 0; i < n; ++i) sin[i] = static_cast<int16_t>(echo[i] + nearTalk[i]);
  const Outputs r = Process(e, far, sin);
  // Sout lags Sin by one block plus the suppression filter's 7 samples.
  const size_t lag = 32 + 7;
  double nearE = 0, outE = 0;
  // From four seconds on, one second after the near end starts, each near-end sample is compared
  // with the Sout sample lag samples later, where it appears.
  for (size_t i = 4 * kSeconds; i + lag < n; ++i) {
    nearE += static_cast<double>(nearTalk[i]) * nearTalk[i];
    outE += static_cast<double>(r.sout[i + lag]) * r.sout[i + lag];
  }
  EXPECT_GT(Db(outE, nearE), -3.0);
  // From one to three seconds only the far end talks, and Sout must be at least 20 dB below Sin.
  EXPECT_LT(Db(Energy(r.sout, 1 * kSeconds, 3 * kSeconds), Energy(sin, 1 * kSeconds, 3 * kSeconds)), -20.0);
}

TEST(NlpEndToEnd, NoiseReductionDepthPerRatioStep) {
  for (int ratio = 1; ratio <= 4; ++ratio) {
    SCOPED_TRACE(ratio);
    EcChannelConfig c = EngineTestConfig();
    c.CnEnable = 0;
    c.SoutAnrEnable = 1;
    c.SoutAnrRatio = ratio;
    c.SoutAnrSegregation = 20;  // 15 dB: above the frame-to-frame spread of the noise levels
    EngineInstance e(c);
    ASSERT_TRUE(e.ok) << std::hex << e.status;
    const size_t n = 3 * kSeconds;
    std::vector<int16_t> rin(n, 0), sin(n);
    uint32_t s = 5;
    for (int16_t& v : sin) {
      s = s * 1664525u + 1013904223u;
      // Uniform noise from 13 bits, -4096 to 4095, with Rin silent so all of Sin is near-end
      // noise.
      v = static_cast<int16_t>(static_cast<int>((s >> 16) & 0x1fff) - 4096);
    }
    const Outputs r = Process(e, rin, sin);
    // Untouched while the floors settle (64 frames), then 6 dB per ratio step.
    EXPECT_NEAR(Db(Energy(r.sout, 2000, 7000), Energy(sin, 2000, 7000)), 0.0, 0.5);
    // Each ratio step is 6.02 dB, a halving of amplitude: ratio 3 expects about -18.06 dB, within
    // 0.5 dB.
    EXPECT_NEAR(Db(Energy(r.sout, 10000, n), Energy(sin, 10000, n)), -6.02 * ratio, 0.5);
  }
}

TEST(NlpEndToEnd, ToneDetectionDoesNotChangeTheAudio) {
  const size_t n = 4 * kSeconds;
  std::vector<int16_t> far = SpeechLike(n, 3, 10000);
  // A 2100 Hz tone with phase reversals on both paths for a while.
  for (size_t i = 8000; i < 20000; ++i) {
    // The tone's phase flips by pi every 3600 samples, 0.45 s at 8000 Hz, over samples 8000 to
    // 19999.
    const double ph = ((i / 3600) % 2) ? M_PI : 0.0;
    far[i] = static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * 2100 * i / 8000.0 + ph)));
  }
  const std::vector<int16_t> nearTalk = SpeechLike(n, 8, 6000);
  const std::vector<int16_t> echo = Echo(far, 40, 10.0);
  std::vector<int16_t> sin(n);
  for (size_t i = 0; i < n; ++i) sin[i] = static_cast<int16_t>(echo[i] + nearTalk[i] / 2);
  Outputs runs[2];
  for (int tone : {0, 1}) {
    EcChannelConfig c = EngineTestConfig();
    c.ToneDetectEnable = tone;
    c.SoutAnrEnable = 1;
    c.RinAnrEnable = 1;
    c.RinNlpEnable = 1;
    EngineInstance e(c);
    ASSERT_TRUE(e.ok) << std::hex << e.status;
    runs[tone] = Process(e, far, sin);
  }
  // With tone detection on or off, both outputs must match sample for sample.
  EXPECT_EQ(runs[0].sout, runs[1].sout);
  EXPECT_EQ(runs[0].rout, runs[1].rout);
}

}  // namespace
