// The whole engine through its public API with the service's default channel
// configuration (64 ms tail, assumed ERL 9 dB, NLP and comfort noise on, DC
// removal and tone detection on, noise reduction off), on generated calls:
// speech-like far and near talkers, an echo path with a bulk delay and a
// decaying response, stationary line noise and tones.
//
// Sout lags Sin by 39 samples: one 32-sample block through the rings plus
// the 7 samples of the send-path suppression filter's centre tap. The send
// path's DC removal is a first-order high-pass (pole 30801/32768); near-end
// references are passed through the same filter before they are compared
// with Sout. ERLE is 10 log10(Sin power / Sout power) over the samples where
// the far end talks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "engine/kelvra_api.h"
#include "tests/common/signals.h"
#include "tests/engine/engine_test_util.h"
#include "tests/common/param_name.h"

namespace {

using sig::kRate;
constexpr size_t kLag = 39;
constexpr size_t S(double seconds) { return static_cast<size_t>(seconds * kRate); }

struct Out {
  std::vector<int16_t> rout, sout;
};

Out RunChannel(const EcChannelConfig& c, const std::vector<int16_t>& rin, const std::vector<int16_t>& sin) {
  et::Channel ch(c);
  EXPECT_EQ(ch.initStatus, KELVRA_EC_OK);
  Out o;
  EXPECT_EQ(ch.Run(rin, sin, o.rout, o.sout), KELVRA_EC_OK);
  return o;
}

// The send path's DC removal, in floating point.
std::vector<int16_t> DcRemoved(const std::vector<int16_t>& x) {
  std::vector<int16_t> y(x.size());
  double xp = 0, yp = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    yp = x[i] - xp + (30801.0 / 32768.0) * yp;
    xp = x[i];
    y[i] = sig::Clip(yp);
  }
  return y;
}

// ERLE over the far-end active samples of [from, to).
double Erle(const std::vector<int16_t>& sin, const std::vector<int16_t>& sout, const std::vector<uint8_t>& active,
            size_t from, size_t to) {
  double ps = 0, po = 0;
  for (size_t i = from; i < to && i + kLag < sout.size(); ++i) {
    if (!active[i]) continue;
    ps += static_cast<double>(sin[i]) * sin[i];
    po += static_cast<double>(sout[i + kLag]) * sout[i + kLag];
  }
  return 10.0 * std::log10((ps + 1.0) / (po + 1.0));
}

// Seconds from `from` to the start of the first 250 ms window, with the far
// end active in at least a quarter of it, whose ERLE reaches `db`; -1 if
// none does before `to`.
double SecondsToReach(const std::vector<int16_t>& sin, const std::vector<int16_t>& sout,
                      const std::vector<uint8_t>& active, size_t from, size_t to, double db) {
  const size_t w = S(0.25);
  for (size_t t = from; t + w <= to; t += w) {
    size_t on = 0;
    for (size_t i = t; i < t + w; ++i) on += active[i];
    if (on * 4 >= w && Erle(sin, sout, active, t, t + w) >= db) return static_cast<double>(t - from) / kRate;
  }
  return -1;
}

// Lowest ERLE of the 250 ms windows of [from, to) with the far end active in
// at least a quarter of them.
double WorstWindowErle(const std::vector<int16_t>& sin, const std::vector<int16_t>& sout,
                       const std::vector<uint8_t>& active, size_t from, size_t to) {
  const size_t w = S(0.25);
  double worst = std::numeric_limits<double>::infinity();
  for (size_t t = from; t + w <= to; t += w) {
    size_t on = 0;
    for (size_t i = t; i < t + w; ++i) on += active[i];
    if (on * 4 >= w) worst = std::min(worst, Erle(sin, sout, active, t, t + w));
  }
  return worst;
}

// How a reference signal comes out in Sout over [from, to) (where mask is
// set, if given): the least-squares gain g of ref[i] in sout[i + kLag], and
// the power of the reference over that of what is left, in dB.
struct Passage {
  double gain = 0;
  double cleanDb = 0;
};

Passage Through(const std::vector<int16_t>& ref, const std::vector<int16_t>& sout, size_t from, size_t to,
                const std::vector<uint8_t>* mask = nullptr) {
  double xy = 0, xx = 0;
  for (size_t i = from; i < to && i + kLag < sout.size(); ++i) {
    if (mask != nullptr && !(*mask)[i]) continue;
    xy += static_cast<double>(ref[i]) * sout[i + kLag];
    xx += static_cast<double>(ref[i]) * ref[i];
  }
  Passage p;
  p.gain = xy / xx;
  double rest = 0;
  for (size_t i = from; i < to && i + kLag < sout.size(); ++i) {
    if (mask != nullptr && !(*mask)[i]) continue;
    const double d = sout[i + kLag] - p.gain * ref[i];
    rest += d * d;
  }
  p.cleanDb = 10.0 * std::log10(xx / (rest + 1.0));
  return p;
}

// The mask moved kLag samples later, to index Sout.
std::vector<uint8_t> Later(const std::vector<uint8_t>& m) {
  std::vector<uint8_t> out(m.size(), 0);
  for (size_t i = 0; i + kLag < m.size(); ++i) out[i + kLag] = m[i];
  return out;
}

// Far-end talker at about -21 dBFS, its echo through one path and near-end
// line noise at about -78 dBFS.
struct FarCall {
  sig::Talker far;
  std::vector<double> echo;
  std::vector<int16_t> sin;
};

FarCall EchoCall(size_t n, uint32_t seed, int delay, double erlDb) {
  FarCall c;
  c.far = sig::SpeechLike(n, seed, 3000);
  c.echo = sig::Echo(c.far.samples, sig::MakePath(delay, erlDb, seed + 1), 0, n);
  const std::vector<double> noise = sig::Noise(n, seed + 2, 4.0, 0.5);
  c.sin = sig::Mix(n, {&c.echo, &noise});
  return c;
}

struct EchoCase {
  const char* what;
  int tailMs;
  int delay;  // samples
  double erlDb;
  int nlp;
  double minConvergedErle;    // dB over 6..12 s
  double maxSecondsTo20;      // first 250 ms window of 20 dB ERLE
  double minFirstSecondErle;  // dB over the first second; NaN: not asserted
};

class EchoRemoval : public ::testing::TestWithParam<EchoCase> {};

TEST_P(EchoRemoval, ConvergesAndHolds) {
  const EchoCase ec = GetParam();
  const size_t n = S(12);
  const FarCall call = EchoCall(n, 11, ec.delay, ec.erlDb);
  EcChannelConfig c = et::DefaultConfig();
  c.TailLength = ec.tailMs;
  c.NlpEnable = ec.nlp;
  const Out o = RunChannel(c, call.far.samples, call.sin);
  const double converged = Erle(call.sin, o.sout, call.far.active, S(6), n);
  const double to20 = SecondsToReach(call.sin, o.sout, call.far.active, 0, n, 20.0);
  const double first = Erle(call.sin, o.sout, call.far.active, 0, S(1));
  std::printf("[ %s ] ERLE %.1f dB after convergence, 20 dB reached after %.2f s, first second %.1f dB\n", ec.what,
              converged, to20, first);
  EXPECT_GT(converged, ec.minConvergedErle) << ec.what;
  EXPECT_GE(to20, 0.0) << ec.what;
  EXPECT_LE(to20, ec.maxSecondsTo20) << ec.what;
  if (!std::isnan(ec.minFirstSecondErle)) {
    EXPECT_GT(first, ec.minFirstSecondErle) << ec.what;
  }
}

constexpr double kSkip = std::numeric_limits<double>::quiet_NaN();

// Measured (seed 11), in the order below: ERLE 51.0 / 45.2 / 43.7 / 34.5 /
// 56.8 / 46.4 dB; 20 dB reached at 0 / 1.75 / 0 / 1.75 / 0.5 / 1.75 s; first
// second 99 and 92 dB where asserted. Other far-end talkers converge slower
// for the same path (to 27 dB by 12 s without NLP for one of five seeds);
// the 128 ms case without NLP depends on whether a search moves the window
// off the partition grid early (the echo lies 80 taps into its partition):
// 34 to 44 dB over ten talkers.
INSTANTIATE_TEST_SUITE_P(ServiceDefaults, EchoRemoval,
                         ::testing::Values(
                             // The default channel; an echo 6 dB down, within the assumed ERL, is
                             // suppressed from the first block.
                             EchoCase{"64 ms tail, 6 dB ERL, NLP", 64, 200, 6.0, 1, 44.0, 0.25, 40.0},
                             EchoCase{"64 ms tail, 6 dB ERL, no NLP", 64, 200, 6.0, 0, 36.0, 3.5, kSkip},
                             // The service's long-tail channel, the echo 90 ms late.
                             EchoCase{"128 ms tail, 12 dB ERL, NLP", 128, 720, 12.0, 1, 36.0, 0.25, 40.0},
                             EchoCase{"128 ms tail, 12 dB ERL, no NLP", 128, 720, 12.0, 0, 28.0, 3.0, kSkip},
                             // An echo as loud as the far end, louder than the assumed ERL: it
                             // passes until the filter converges.
                             EchoCase{"64 ms tail, 0 dB ERL, NLP", 64, 200, 0.0, 1, 50.0, 3.0, kSkip},
                             EchoCase{"64 ms tail, 0 dB ERL, no NLP", 64, 200, 0.0, 0, 39.0, 3.0, kSkip}),
                         testname::ByWhat());

// The echo path moves to another delay and response mid-call: later at the
// same loss, or earlier and 6 dB louder.
TEST(EngineEndToEnd, ReconvergesAfterEchoPathChange) {
  const size_t n = S(16), move = S(8);
  const sig::Talker far = sig::SpeechLike(n, 21, 3000);
  const std::vector<double> noise = sig::Noise(n, 24, 4.0, 0.5);
  // Measured, in the order below: ERLE before the move 50.5 / 53.9 / 44.4 /
  // 48.0 dB; 20 dB again 2.75 / 0.5 / 3.5 / 0 s after it; the worst 250 ms
  // window from 1.5 s after it on -0.5 / 37.7 / -0.2 / 41.5 dB (without NLP
  // the filter is still at the old delay then); 43.7 / 47.2 / 46.7 / 48.0 dB
  // over the last 4 s. With NLP the worst 250 ms window of the first 1.5 s
  // after the move leaks some echo (10.8 and 17.5 dB).
  struct Row {
    int delay1;
    double erl1;
    int delay2;
    double erl2;
    int nlp;
    double minBefore, maxSecondsTo20, minLater, minEnd;
  };
  for (const Row& r :
       {Row{200, 6.0, 420, 6.0, 0, 42.0, 3.25, -100.0, 40.0}, Row{200, 6.0, 420, 6.0, 1, 48.0, 1.5, 31.0, 40.0},
        Row{330, 12.0, 183, 6.0, 0, 40.0, 4.5, -100.0, 40.0}, Row{330, 12.0, 183, 6.0, 1, 42.0, 1.75, 34.0, 40.0}}) {
    SCOPED_TRACE(testing::Message() << r.delay1 << " to " << r.delay2 << (r.nlp ? ", NLP" : ", no NLP"));
    std::vector<double> echo = sig::Echo(far.samples, sig::MakePath(r.delay1, r.erl1, 22), 0, move);
    const std::vector<double> after = sig::Echo(far.samples, sig::MakePath(r.delay2, r.erl2, 23), move, n);
    echo.insert(echo.end(), after.begin(), after.end());
    const std::vector<int16_t> sin = sig::Mix(n, {&echo, &noise});
    EcChannelConfig c = et::DefaultConfig();
    c.NlpEnable = r.nlp;
    const Out o = RunChannel(c, far.samples, sin);
    const double before = Erle(sin, o.sout, far.active, move - S(4), move);
    const double to20 = SecondsToReach(sin, o.sout, far.active, move, n, 20.0);
    const double worst = WorstWindowErle(sin, o.sout, far.active, move, move + S(1.5));
    const double later = WorstWindowErle(sin, o.sout, far.active, move + S(1.5), n);
    const double end = Erle(sin, o.sout, far.active, n - S(4), n);
    std::printf(
        "[ %d to %d, %s ] ERLE %.1f dB before the move; after it: worst 250 ms window %.1f dB, 20 dB again "
        "after %.2f s, worst window from 1.5 s on %.1f dB, %.1f dB at the end\n",
        r.delay1, r.delay2, r.nlp ? "NLP" : "no NLP", before, worst, to20, later, end);
    EXPECT_GT(before, r.minBefore);
    EXPECT_GE(to20, 0.0);
    EXPECT_LE(to20, r.maxSecondsTo20);
    EXPECT_GT(later, r.minLater);
    EXPECT_GT(end, r.minEnd);
  }
}

// Near-end talk overlaps the far end from 6 to 12 s, after the filter has
// converged; the far end talks alone again afterwards.
TEST(EngineEndToEnd, NearEndSpeechSurvivesDoubleTalk) {
  const size_t n = S(16), from = S(6), to = S(12);
  const sig::Talker far = sig::SpeechLike(n, 31, 3000);
  sig::Talker near = sig::SpeechLike(n, 32, 3000);
  for (size_t i = 0; i < n; ++i) {
    if (i < from || i >= to) near.samples[i] = 0, near.active[i] = 0;
  }
  const std::vector<double> echo = sig::Echo(far.samples, sig::MakePath(200, 6.0, 33), 0, n);
  const std::vector<double> nearD = sig::ToDouble(near.samples);
  const std::vector<double> noise = sig::Noise(n, 34, 4.0, 0.5);
  const std::vector<int16_t> sin = sig::Mix(n, {&echo, &nearD, &noise});
  const std::vector<int16_t> nearRef = DcRemoved(near.samples);
  // Measured: without NLP the talker comes through at gain 1.000 and 43.7 dB
  // over the rest, the echo 38.3 dB down while both talk, ERLE 30.1 dB before
  // and 39.5 dB after; with NLP gain 0.964 (-0.3 dB), 27.7 dB, 24.2 dB, ERLE
  // 49.8 and 53.7 dB.
  struct Row {
    int nlp;
    double minGain, maxGain, minClean, minEchoLoss, minAfter;
  };
  for (const Row& r : {Row{0, 0.98, 1.02, 32.0, 26.0, 27.0}, Row{1, 0.93, 1.01, 23.0, 19.0, 45.0}}) {
    const int nlp = r.nlp;
    SCOPED_TRACE(nlp ? "NLP" : "no NLP");
    EcChannelConfig c = et::DefaultConfig();
    c.NlpEnable = nlp;
    const Out o = RunChannel(c, far.samples, sin);
    // The near-end talker in Sout while both talk.
    std::vector<uint8_t> both(n, 0);
    for (size_t i = from; i < to; ++i) both[i] = near.active[i] && far.active[i];
    const Passage p = Through(nearRef, o.sout, from, to, &both);
    // What is left of the echo: Sout less the near-end talker.
    double pe = 0, pr = 0;
    for (size_t i = from; i < to; ++i) {
      if (!far.active[i]) continue;
      pe += echo[i] * echo[i];
      const double d = o.sout[i + kLag] - p.gain * nearRef[i];
      pr += d * d;
    }
    const double echoLossDb = 10.0 * std::log10(pe / (pr + 1.0));
    const double beforeDb = Erle(sin, o.sout, far.active, from - S(2), from);
    const double afterDb = Erle(sin, o.sout, far.active, to + S(0.5), n);
    std::printf(
        "[ %s ] near end through with gain %.3f, %.1f dB over the rest; echo %.1f dB down while both talk; "
        "ERLE %.1f dB before, %.1f dB after\n",
        nlp ? "NLP" : "no NLP", p.gain, p.cleanDb, echoLossDb, beforeDb, afterDb);
    EXPECT_GT(p.gain, r.minGain);
    EXPECT_LT(p.gain, r.maxGain);
    EXPECT_GT(p.cleanDb, r.minClean);
    EXPECT_GT(echoLossDb, r.minEchoLoss);
    // The filter held through the double talk.
    EXPECT_GT(afterDb, r.minAfter);
    EXPECT_GT(afterDb, beforeDb - 3.0);
  }
}

// Line noise on the near end while the far end's echo is suppressed: the
// comfort noise replaces the muted bands at the noise's level and tilt.
TEST(EngineEndToEnd, ComfortNoiseMatchesTheLineNoise) {
  const size_t n = S(12), from = S(4);
  const sig::Talker far = sig::SpeechLike(n, 41, 3000);
  const std::vector<double> echo = sig::Echo(far.samples, sig::MakePath(200, 6.0, 42), 0, n);
  const std::vector<uint8_t> farOn = Later(far.active);
  // Spectral tilt: power of the first difference over the power, in dB
  // (+3 dB for white noise, lower for low-passed noise).
  auto tilt = [&](const std::vector<int16_t>& v, const std::vector<uint8_t>* m) {
    double a = 0, d = 0;
    for (size_t i = from + 1; i < n; ++i) {
      if (m != nullptr && !((*m)[i] && (*m)[i - 1])) continue;
      a += static_cast<double>(v[i]) * v[i];
      d += static_cast<double>(v[i] - v[i - 1]) * (v[i] - v[i - 1]);
    }
    return 10.0 * std::log10(d / a);
  };
  // Measured: with comfort noise -0.5 dB (white) and -2.1 dB (low-passed)
  // from the noise's level, tilt 3.0 against 3.0 and -0.8 against -2.2 dB;
  // without it 19.0 and 20.8 dB below the noise.
  for (double lowpass : {0.0, 0.7}) {
    const std::vector<double> noiseD = sig::Noise(n, 43, 30.0, lowpass);
    const std::vector<int16_t> noise = sig::Mix(n, {&noiseD});
    const std::vector<int16_t> sin = sig::Mix(n, {&echo, &noiseD});
    for (int cn : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "low-pass " << lowpass << ", comfort noise " << cn);
      EcChannelConfig c = et::DefaultConfig();
      c.CnEnable = cn;
      const Out o = RunChannel(c, far.samples, sin);
      const double noiseDb = sig::Db(sig::Power(noise, from, n));
      const double outDb = sig::Db(sig::Power(o.sout, from, n, &farOn));
      const double outTilt = tilt(o.sout, &farOn), noiseTilt = tilt(noise, nullptr);
      std::printf(
          "[ low-pass %.1f, CN %d ] Sout under the far end %.1f dB against noise %.1f dB; tilt %.1f against %.1f\n",
          lowpass, cn, outDb, noiseDb, outTilt, noiseTilt);
      if (cn == 1) {
        EXPECT_NEAR(outDb, noiseDb, 4.5);
        EXPECT_NEAR(outTilt, noiseTilt, 2.5);
      } else {
        EXPECT_LT(outDb, noiseDb - 14.0);  // holes where the echo was
      }
    }
  }
}

// The service's noise-reduction channel (anr=yes, 12 dB, segregation 18) on
// a near-end talker over stationary noise, no far end.
TEST(EngineEndToEnd, NoiseReductionKeepsTheTalker) {
  const size_t n = S(12), from = S(3);
  const sig::Talker near = sig::SpeechLike(n, 51, 3000);
  const std::vector<double> nearD = sig::ToDouble(near.samples);
  const std::vector<int16_t> nearRef = DcRemoved(near.samples);
  const std::vector<int16_t> rin(n, 0);
  std::vector<uint8_t> pause(n, 0);
  for (size_t i = 0; i < n; ++i) pause[i] = near.samples[i] == 0;
  const std::vector<uint8_t> pauseOut = Later(pause);
  // Measured: the pauses 11.2 / 12.1 dB down at 12 dB and 18.8 / 19.0 dB at
  // 24 dB (white / low-passed noise); the talker at gain 0.96 (-0.35 dB) and
  // 24.4..24.9 dB over the rest.
  struct Row {
    int ratio;
    double minDepth, maxDepth;
  };
  for (const Row& r : {Row{2, -14.5, -9.0}, Row{4, -22.0, -16.0}}) {
    const int ratio = r.ratio;
    for (double lowpass : {0.0, 0.7}) {
      SCOPED_TRACE(testing::Message() << "ratio " << ratio << ", low-pass " << lowpass);
      const std::vector<double> noise = sig::Noise(n, 52, 100.0, lowpass);
      const std::vector<int16_t> sin = sig::Mix(n, {&nearD, &noise});
      EcChannelConfig c = et::DefaultConfig();
      c.SoutAnrEnable = 1;
      c.SoutAnrRatio = ratio;
      const Out o = RunChannel(c, rin, sin);
      const double depth = sig::Db(sig::Power(o.sout, from, n, &pauseOut)) - sig::Db(sig::Power(noise, from, n));
      const Passage p = Through(nearRef, o.sout, from, n, &near.active);
      std::printf("[ ratio %d, low-pass %.1f ] noise %.1f dB in the pauses; talker gain %.3f, %.1f dB over the rest\n",
                  ratio, lowpass, depth, p.gain, p.cleanDb);
      EXPECT_GT(depth, r.minDepth);
      EXPECT_LT(depth, r.maxDepth);
      EXPECT_GT(p.gain, 0.93);
      EXPECT_LT(p.gain, 1.0);
      EXPECT_GT(p.cleanDb, 21.0);
    }
  }
}

// A far-end tone after convergence must not pull the filter away; a near-end
// dual tone under far-end talk comes through.
TEST(EngineEndToEnd, TonesOnEitherPath) {
  const size_t n = S(12);
  sig::Talker far = sig::SpeechLike(n, 61, 3000);
  const std::vector<double> farTone = sig::Tone(n, 1000, 3000);
  for (size_t i = S(5); i < S(7); ++i) {
    far.samples[i] = sig::Clip(farTone[i]);
    far.active[i] = 1;
  }
  const std::vector<double> echo = sig::Echo(far.samples, sig::MakePath(200, 6.0, 62), 0, n);
  const std::vector<double> noise = sig::Noise(n, 63, 4.0, 0.5);
  const std::vector<double> lo = sig::Tone(n, 770, 1500), hi = sig::Tone(n, 1336, 1500);
  std::vector<double> dual(n, 0.0);
  for (size_t i = S(9); i < S(10); ++i) dual[i] = lo[i] + hi[i];
  const std::vector<int16_t> sin = sig::Mix(n, {&echo, &noise, &dual});
  const std::vector<int16_t> dualRef = DcRemoved(sig::Mix(n, {&dual}));
  // Measured: without NLP ERLE 46.1 dB before the far-end tone, 48.0 during,
  // 44.3 after, the dual tone at gain 1.000 and 50.3 dB over the rest; with
  // NLP 50.7, 52.6, 47.6 dB, gain 0.991 and 32.5 dB. The narrowband monitor
  // takes the echo of one tone near 1 kHz (its main lobe spans both peak
  // ranges) for a keypad dual tone, but bypasses the suppression only while
  // the near end counts as talking.
  struct Row {
    int nlp;
    double minBefore, minDuring, minAfter, minClean;
  };
  for (const Row& r : {Row{0, 33.0, 31.0, 33.0, 37.0}, Row{1, 44.0, 31.0, 40.0, 27.0}}) {
    const int nlp = r.nlp;
    SCOPED_TRACE(nlp ? "NLP" : "no NLP");
    EcChannelConfig c = et::DefaultConfig();
    c.NlpEnable = nlp;
    const Out o = RunChannel(c, far.samples, sin);
    const double before = Erle(sin, o.sout, far.active, S(3), S(5));
    const double during = Erle(sin, o.sout, far.active, S(5.25), S(7));
    const double after = Erle(sin, o.sout, far.active, S(7), S(9));
    const Passage p = Through(dualRef, o.sout, S(9.05), S(9.95));
    std::printf(
        "[ %s ] ERLE %.1f dB before the far-end tone, %.1f during, %.1f after; near dual tone gain %.3f, "
        "%.1f dB over the rest\n",
        nlp ? "NLP" : "no NLP", before, during, after, p.gain, p.cleanDb);
    EXPECT_GT(before, r.minBefore);
    EXPECT_GT(during, r.minDuring);
    EXPECT_GT(after, r.minAfter);
    EXPECT_GT(after, before - 4.0);
    EXPECT_NEAR(p.gain, 1.0, 0.03);
    EXPECT_GT(p.cleanDb, r.minClean);
  }
}

// A busy call (echo path change, double talk, noise, tones) with every
// optional stage on and full diagnostics: the same input gives the same
// audio and records from a fresh instance, from a re-initialised one, and
// whatever the number of samples per call.
TEST(EngineEndToEnd, SameInputSameOutput) {
  const size_t n = S(12);
  const sig::Call call = sig::BusyCall(n, 71);
  EcChannelConfig c = et::DefaultConfig();
  c.SoutAnrEnable = 1;
  c.RinAnrEnable = 1;
  c.RinNlpEnable = 1;
  c.RinLevelTarget = -9;
  c.SoutLevelTarget = -9;
  c.DiagMode = EC_DIAG_TDM_FULL;

  struct Stream {
    std::vector<int16_t> rout, sout;
    std::vector<uint8_t> diag;
    bool ok = true;
  };
  auto run = [&](et::Channel& ch) {
    Stream s;
    const size_t k = static_cast<size_t>(ch.config.SamplesPerCall);
    s.rout.assign(n, 0);
    s.sout.assign(n, 0);
    for (size_t i = 0; i + k <= n; i += k) {
      uint32_t bytes = 0;
      if (ch.Process(&call.rin[i], &call.sin[i], &s.rout[i], &s.sout[i], &bytes) != KELVRA_EC_OK ||
          bytes > ch.diag.size()) {
        s.ok = false;
        break;
      }
      s.diag.insert(s.diag.end(), ch.diag.begin(), ch.diag.begin() + bytes);
    }
    return s;
  };

  et::Channel first(c);
  ASSERT_EQ(first.initStatus, KELVRA_EC_OK);
  const Stream ref = run(first);
  ASSERT_TRUE(ref.ok);
  ASSERT_FALSE(ref.diag.empty());
  // The call is processed, not passed through.
  EXPECT_NE(ref.sout, std::vector<int16_t>(call.sin.begin(), call.sin.end()));

  {
    // Another instance laid over memory of another pattern: nothing read
    // before it is written.
    et::Channel again(c);
    ASSERT_EQ(again.initStatus, KELVRA_EC_OK);
    ASSERT_EQ(KelvraApiEcChannelRelease(again.inst()), KELVRA_EC_OK);
    std::fill(again.memory.begin(), again.memory.end(), 0xa5c3a5c3a5c3a5c3ull);
    ASSERT_EQ(KelvraApiEcChannelInitialize(again.inst(), &c), KELVRA_EC_OK);
    const Stream s = run(again);
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(s.rout, ref.rout);
    EXPECT_EQ(s.sout, ref.sout);
    EXPECT_EQ(s.diag, ref.diag);
  }
  // Re-initialising the used instance leaves nothing of the first run.
  ASSERT_EQ(KelvraApiEcChannelRelease(first.inst()), KELVRA_EC_OK);
  ASSERT_EQ(KelvraApiEcChannelInitialize(first.inst(), &c), KELVRA_EC_OK);
  {
    const Stream s = run(first);
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(s.rout, ref.rout);
    EXPECT_EQ(s.sout, ref.sout);
    EXPECT_EQ(s.diag, ref.diag);
  }
  // The engine works in 32-sample blocks behind its rings: other call sizes
  // give the same streams.
  for (int32_t spc : {1, 4, 160}) {
    SCOPED_TRACE(spc);
    EcChannelConfig c2 = c;
    c2.SamplesPerCall = spc;
    et::Channel ch(c2);
    ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
    const Stream s = run(ch);
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(s.rout, ref.rout);
    EXPECT_EQ(s.sout, ref.sout);
    EXPECT_EQ(s.diag, ref.diag);
  }
}

}  // namespace
