// Test signals at 8 kHz: speech-like bursts, stationary noise, tones and an
// echo path (bulk delay plus a decaying response), with the level helpers
// the end-to-end tests measure them by. Everything is seeded: the same
// arguments give the same samples.
#ifndef TESTS_COMMON_SIGNALS_H
#define TESTS_COMMON_SIGNALS_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

namespace sig {

constexpr int kRate = 8000;

inline int16_t Clip(double v) { return static_cast<int16_t>(std::lround(std::max(-32767.0, std::min(32767.0, v)))); }

// Two-pole resonator normalised to unit output power for white input.
struct Resonator {
  double a1 = 0, a2 = 0, norm = 1, y1 = 0, y2 = 0;
  void Tune(double hz, double r) {
    const double w = 2.0 * M_PI * hz / kRate;
    a1 = 2.0 * r * std::cos(w);
    a2 = -r * r;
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

// Speech-like talker: bursts of 150..700 ms of noise through two formant
// resonances (new ones each burst) over a weaker flat part, with a syllable
// envelope, separated by pauses of 60..400 ms. `active` marks the samples
// where the envelope is above 0.3.
struct Talker {
  std::vector<int16_t> samples;
  std::vector<uint8_t> active;
};

inline Talker SpeechLike(size_t n, uint32_t seed, double rms) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  std::uniform_int_distribution<int> burst(1200, 5600), pause(480, 3200);
  std::uniform_real_distribution<double> f1(300.0, 900.0), f2(900.0, 2500.0), level(0.5, 1.4);
  Talker t;
  t.samples.assign(n, 0);
  t.active.assign(n, 0);
  size_t i = 0;
  Resonator r1, r2;
  while (i < n) {
    const int on = burst(rng);
    r1.Tune(f1(rng), 0.9);
    r2.Tune(f2(rng), 0.9);
    const double gain = level(rng);
    for (int k = 0; k < on && i < n; ++k, ++i) {
      const double env = std::sin(M_PI * (k + 0.5) / on);
      const double x = g(rng);
      const double y = 0.75 * r1.Step(x) + 0.55 * r2.Step(g(rng)) + 0.35 * x;
      t.samples[i] = Clip(rms * gain * env * y);
      t.active[i] = env > 0.3 ? 1 : 0;
    }
    i += static_cast<size_t>(pause(rng));
  }
  return t;
}

// Stationary noise of the given RMS: white, or with `lowpass` in (0, 1) a
// one-pole low-passed (pinkish) noise, rescaled to the same RMS.
inline std::vector<double> Noise(size_t n, uint32_t seed, double rms, double lowpass = 0.0) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  std::vector<double> v(n);
  double y = 0;
  const double norm = std::sqrt((1.0 - lowpass * lowpass) / ((1.0 - lowpass) * (1.0 - lowpass)));
  for (double& x : v) {
    y = lowpass * y + (1.0 - lowpass) * g(rng);
    x = rms * y * norm;
  }
  return v;
}

inline std::vector<double> Tone(size_t n, double hz, double amplitude, double phase = 0.0) {
  std::vector<double> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / kRate + phase);
  return v;
}

// Echo path: bulk delay (samples), then a response of `taps` taps decaying
// by 1/e every `decay` taps, scaled so that white far-end power comes back
// erlDb weaker.
struct EchoPath {
  int delay = 0;
  std::vector<double> h;
};

inline EchoPath MakePath(int delay, double erlDb, uint32_t seed, int taps = 64, double decay = 10.0) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  EchoPath p{delay, std::vector<double>(static_cast<size_t>(taps))};
  double e = 0;
  for (size_t j = 0; j < p.h.size(); ++j) {
    p.h[j] = g(rng) * std::exp(-static_cast<double>(j) / decay);
    e += p.h[j] * p.h[j];
  }
  const double s = std::pow(10.0, -erlDb / 20.0) / std::sqrt(e);
  for (double& x : p.h) x *= s;
  return p;
}

// Echo of far[from, to) through the path (the samples before `from` count
// as history).
inline std::vector<double> Echo(const std::vector<int16_t>& far, const EchoPath& p, size_t from, size_t to) {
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

// Sum of parts, rounded and saturated to 16 bits.
inline std::vector<int16_t> Mix(size_t n, std::initializer_list<const std::vector<double>*> parts) {
  std::vector<int16_t> out(n);
  for (size_t i = 0; i < n; ++i) {
    double v = 0;
    for (const std::vector<double>* p : parts) v += i < p->size() ? (*p)[i] : 0.0;
    out[i] = Clip(v);
  }
  return out;
}

inline std::vector<double> ToDouble(const std::vector<int16_t>& v) { return std::vector<double>(v.begin(), v.end()); }

// Mean power of v[from, to), optionally only where mask is set.
template <typename T>
double Power(const std::vector<T>& v, size_t from, size_t to, const std::vector<uint8_t>* mask = nullptr) {
  double s = 0;
  size_t k = 0;
  for (size_t i = from; i < to && i < v.size(); ++i) {
    if (mask != nullptr && !(*mask)[i]) continue;
    s += static_cast<double>(v[i]) * static_cast<double>(v[i]);
    ++k;
  }
  return k == 0 ? 0.0 : s / static_cast<double>(k);
}

inline double Db(double power) { return 10.0 * std::log10(std::max(power, 1e-12)); }

// A busy call of n samples: a far-end talker (about -21 dBFS) whose echo
// comes back 6 dB down through one path for the first half and 12 dB down
// through another for the second; near-end talk over it from 30 % to 45 %
// and 75 % to 85 % of the call; low-passed line noise near -61 dBFS; a
// 1 kHz far-end tone at 20 %, a 2100 Hz far-end tone with phase reversals
// every 450 ms at 55 % and a near-end dual tone at 90 % (each 1 s, or less
// in short calls).
struct Call {
  std::vector<int16_t> rin, sin;
};

inline Call BusyCall(size_t n, uint32_t seed) {
  Talker far = SpeechLike(n, seed, 3000);
  const Talker near = SpeechLike(n, seed + 1, 2500);
  const size_t tone = std::min<size_t>(kRate, n / 20);
  auto at = [n](double f) { return static_cast<size_t>(f * static_cast<double>(n)); };
  const std::vector<double> t1000 = Tone(tone, 1000, 3000), t2100 = Tone(tone, 2100, 3000);
  for (size_t i = 0; i < tone; ++i) {
    far.samples[at(0.2) + i] = Clip(t1000[i]);
    const double sign = (i / 3600) % 2 == 0 ? 1.0 : -1.0;
    far.samples[at(0.55) + i] = Clip(sign * t2100[i]);
  }
  const size_t half = n / 2;
  std::vector<double> echo = Echo(far.samples, MakePath(150 + static_cast<int>(seed % 100), 6.0, seed + 2), 0, half);
  const std::vector<double> late = Echo(far.samples, MakePath(330, 12.0, seed + 3), half, n);
  echo.insert(echo.end(), late.begin(), late.end());
  std::vector<double> talk(n, 0.0);
  for (size_t i = 0; i < n; ++i) {
    const bool on = (i >= at(0.3) && i < at(0.45)) || (i >= at(0.75) && i < at(0.85));
    if (on) talk[i] = near.samples[i];
  }
  const std::vector<double> lo = Tone(tone, 770, 1500), hi = Tone(tone, 1336, 1500);
  for (size_t i = 0; i < tone; ++i) talk[at(0.9) + i] += lo[i] + hi[i];
  const std::vector<double> noise = Noise(n, seed + 4, 30.0, 0.7);
  Call c;
  c.rin = far.samples;
  c.sin = Mix(n, {&echo, &talk, &noise});
  return c;
}

}  // namespace sig

#endif  // TESTS_COMMON_SIGNALS_H
