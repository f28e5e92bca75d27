// Conditioning: gains in 3 dB steps, DC removal, the level limiter's attack,
// recovery and release, and the energy trackers.
#include "engine/conditioning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/ec_instance.h"
#include "sp/core/sp_exact.h"
#include "tests/common/test_data.h"

namespace {

std::unique_ptr<EcInstance> FreshInstance() {
  auto inst = std::make_unique<EcInstance>();
  LevelLimitInit(&inst->RinLimiter);
  LevelLimitInit(&inst->SoutLimiter);
  inst->FarTracker.HalfMin0 = inst->FarTracker.HalfMin1 = kTrackerInitialMin;
  inst->NearTracker.HalfMin0 = inst->NearTracker.HalfMin1 = kTrackerInitialMin;
  return inst;
}

std::vector<int16_t> Constant(int16_t v) { return std::vector<int16_t>(32, v); }

TEST(GainDbToQ8, ThreeDbStepsAndFallback) {
  for (int db = -24; db <= 24; db += 3)
    EXPECT_EQ(GainDbToQ8(db), static_cast<int32_t>(std::floor(256 * std::pow(2.0, db / 6.0)))) << db;
  for (int db : {1, 2, -1, 25, 27, -27, 30, INT32_MIN, INT32_MAX}) EXPECT_EQ(GainDbToQ8(db), 256) << db;
  EXPECT_EQ(GainDbToQ8(-21), 22);
  EXPECT_EQ(GainDbToQ8(24), 4096);
}

TEST(DcRemove, MatchesReferenceAcrossBlocks) {
  td::Rng r(17);
  int16_t pi = 0, po = 0, rest = 0;
  int64_t xp = 0, yp = 0, carry = 0;
  for (int blk = 0; blk < 400; ++blk) {
    auto x = td::random_vector<int16_t>(r, 32, 0.3);
    std::vector<int16_t> y(32);
    DcRemove(x.data(), y.data(), &pi, &po, &rest);
    for (int n = 0; n < 32; ++n) {
      // t = (x - x[-1]) 2^14 + floor(y[-1] x 30801 / 2) + carry; y = sat16(floor(t / 2^14)); the
      // remainder is carried unless y saturated.
      const int64_t t = (x[n] - xp) * 16384 + static_cast<int64_t>(std::floor(yp * 30801.0 / 2.0)) + carry;
      const auto q = static_cast<int64_t>(std::floor(static_cast<double>(t) / 16384.0));
      const int16_t want = sp::sat16(q);
      ASSERT_EQ(y[n], want) << blk << ":" << n;
      carry = q == want ? t - q * 16384 : 0;
      xp = x[n];
      yp = want;
    }
    ASSERT_EQ(pi, xp);
    ASSERT_EQ(po, yp);
    ASSERT_EQ(rest, carry);
  }
}

// Truncating inside the recursion without carrying the remainder left an
// offset of about -8 on every conditioned signal.
TEST(DcRemove, AddsNoOffset) {
  td::Rng r(23);
  int16_t pi = 0, po = 0, rest = 0;
  double sum = 0;
  const int blocks = 2000;
  for (int blk = 0; blk < blocks; ++blk) {
    std::vector<int16_t> x(32), y(32);
    for (int16_t& v : x) v = static_cast<int16_t>(r.range(-300, 300));
    DcRemove(x.data(), y.data(), &pi, &po, &rest);
    for (int16_t v : y) sum += v;
  }
  EXPECT_LT(std::fabs(sum / (32.0 * blocks)), 0.1);
}

TEST(DcRemove, ConstantDecaysAndStepSaturates) {
  int16_t pi = 0, po = 0, rest = 0;
  auto x = Constant(10000);
  std::vector<int16_t> y(32);
  DcRemove(x.data(), y.data(), &pi, &po, &rest);
  EXPECT_EQ(y[0], 10000);
  for (int n = 1; n < 32; ++n) EXPECT_NEAR(y[n], y[n - 1] * 30801.0 / 32768.0, 1.0);
  EXPECT_LT(y[31], 1500);
  pi = -32768;
  po = 0;
  x = Constant(32767);
  DcRemove(x.data(), y.data(), &pi, &po, &rest);
  EXPECT_EQ(y[0], 32767);
}

TEST(LevelLimit, PeakAttackLengthsAndDepth) {
  // Target -18 dB: A = 4113. Constant blocks of amplitude p from an inactive
  // limiter pick the attack by the peak.
  struct Case {
    int16_t amplitude;
    int16_t attack;  // AttackCount after the first block (n - 1), 0 for none
    int32_t depthNum, depthShift;
  } cases[] = {{5000, 124, 23169, 15},  {7000, 249, 16383, 15}, {10000, 499, 23169, 16},
               {14000, 624, 8191, 15}, {20000, 749, 23169, 17},
               // Beyond the peak ladder the energy decides: 18 dB over, its largest attack.
               {-32768, 874, 1023, 15}};
  for (const Case& c : cases) {
    auto inst = FreshInstance();
    inst->Cfg.RinLevelTarget = -18;
    auto x = Constant(c.amplitude);
    LevelLimit(inst.get(), 0, x.data());
    const LevelLimiter& L = inst->RinLimiter;
    EXPECT_EQ(L.Active, 1) << c.amplitude;
    EXPECT_EQ(L.AttackCount, c.attack) << c.amplitude;
    EXPECT_EQ(L.DepthGain, (16384 * c.depthNum) >> c.depthShift) << c.amplitude;
    // Attacks whose length is a multiple of 50 take their first step at once.
    EXPECT_EQ(L.Gain, (c.attack + 1) % 50 == 0 ? (16384 * 28538) >> 15 : 16384) << c.amplitude;
  }
}

TEST(LevelLimit, EnergyAttackWhenThePeakRuleGivesNone) {
  // One full-scale sample (no peak attack, its peak is too far above A) and
  // a level v elsewhere: the energy ratio E / B picks the attack.
  struct Case {
    int16_t v;
    int16_t attack;
    int32_t factor;
  } cases[] = {{0, 249, 16383}, {3000, 499, 8191}, {7000, 624, 4095},
               {15000, 749, 2047}, {20000, 874, 1023}, {30000, 874, 1023}};
  for (const Case& c : cases) {
    auto inst = FreshInstance();
    inst->Cfg.SoutLevelTarget = -18;
    auto x = Constant(c.v);
    x[7] = 32767;
    LevelLimit(inst.get(), 1, x.data());
    const LevelLimiter& L = inst->SoutLimiter;
    EXPECT_EQ(L.Active, 1);
    EXPECT_EQ(L.AttackCount, c.attack) << c.v;
    EXPECT_EQ(L.DepthGain, (16384 * c.factor) >> 15) << c.v;
  }
}

// The attenuation one attack leaves grows with the overshoot and never
// exceeds it by more than about 9 dB (a 3 dB rung of the ladder plus the
// 6 dB of its smallest energy attack): constant blocks (the peak ladder, then
// the energy beyond it) and blocks with one full-scale sample (the energy
// ladder; their peak is beyond the peak ladder), up to 30 dB over.
TEST(LevelLimit, AttackFitsTheOvershoot) {
  const double A = 4113;  // target -18 dB
  for (bool spike : {false, true}) {
    SCOPED_TRACE(spike ? "one full-scale sample" : "constant");
    double previous = 0;
    for (int v = 0; v <= 32000; v += 250) {
      auto x = Constant(static_cast<int16_t>(v));
      if (spike) x[7] = 32767;
      double energy = 0;
      for (int16_t s : x) energy += double(s) * s / 32;
      const double over = 10 * std::log10(energy / (A * A));
      if (over <= 0) continue;
      auto inst = FreshInstance();
      inst->Cfg.RinLevelTarget = -18;
      const LevelLimiter& L = inst->RinLimiter;
      LevelLimit(inst.get(), 0, x.data());
      ASSERT_GT(L.AttackCount, 0) << v;
      auto silence = Constant(0);
      while (L.AttackCount > 0) LevelLimit(inst.get(), 0, silence.data());
      const double cut = 20 * std::log10(16384.0 / L.Gain);
      EXPECT_GE(cut, previous) << v;
      EXPECT_LE(cut, over + 9.5) << v;
      previous = cut;
    }
    EXPECT_GT(previous, 15.0);
  }
}

TEST(LevelLimit, AttackStepsThenRecoveryReleases) {
  auto inst = FreshInstance();
  inst->Cfg.RinLevelTarget = -6;  // A = 16452
  const LevelLimiter& L = inst->RinLimiter;
  auto loud = Constant(20000);
  auto quiet = Constant(100);
  // 125-block attack: the gain steps down at AttackCount 100 and 50.
  std::vector<int16_t> gains;
  for (int b = 0; b < 125; ++b) {
    LevelLimit(inst.get(), 0, loud.data());
    gains.push_back(L.Gain);
  }
  const int16_t g1 = static_cast<int16_t>((16384 * 28538) >> 15);
  const int16_t g2 = static_cast<int16_t>((g1 * 28538) >> 15);
  EXPECT_EQ(gains[24], 16384);
  EXPECT_EQ(gains[25], g1);
  EXPECT_EQ(gains[75], g2);
  EXPECT_EQ(gains[124], g2);
  EXPECT_EQ(L.AttackCount, 0);
  // The last attack block, measured at the reduced gain, was already quiet.
  EXPECT_EQ(L.QuietCount, 1);
  const int16_t depth = L.DepthGain;
  EXPECT_EQ(depth, (16384 * 23169) >> 15);  // 11584: recovery of 3000 blocks

  // Quiet: 2501 quiet blocks, then a recovery of 3000 blocks raising the gain
  // by 16765/16384 every 50 blocks; it releases once the gain passes unity.
  int blocks = 0;
  while (L.Active == 1 && blocks < 20000) {
    LevelLimit(inst.get(), 0, quiet.data());
    ++blocks;
  }
  EXPECT_EQ(L.Active, 0);
  EXPECT_EQ(L.Gain, 16384);
  int16_t g = g2;
  int steps = 0;
  while (g <= 16384) {
    g = static_cast<int16_t>((g * 16765) >> 14);
    ++steps;
  }
  // Recovery starts once QuietCount exceeds 2500 (quiet block 2501 here) with
  // RecoveryCount 3000, a multiple of 50, so it steps at once; the release is
  // the step after the gain passes unity.
  EXPECT_EQ(blocks, 2501 + 50 * steps);
}

TEST(LevelLimit, RecoveryLengthByDepthAndDeepAttenuationReleases) {
  struct Case {
    int16_t depth;
    int16_t recovery;
  } cases[] = {{32767, 1500}, {16382, 1500}, {16381, 3000}, {8190, 3000},
               {8189, 6000},  {4094, 6000},  {4093, 6000},  {0, 6000}};
  for (const Case& c : cases) {
    auto inst = FreshInstance();
    inst->Cfg.RinLevelTarget = -6;
    LevelLimiter& L = inst->RinLimiter;
    L.Active = 1;
    L.Gain = 1000;
    L.DepthGain = c.depth;
    L.QuietCount = 2501;
    auto silence = Constant(0);
    LevelLimit(inst.get(), 0, silence.data());
    EXPECT_EQ(L.RecoveryCount, c.recovery - 1) << c.depth;
    EXPECT_EQ(L.QuietCount, 1);
    // Whatever the depth, silence brings the path back to unity.
    int blocks = 0;
    while (L.Active == 1 && blocks < 10000) {
      LevelLimit(inst.get(), 0, silence.data());
      ++blocks;
    }
    EXPECT_EQ(L.Active, 0) << c.depth;
    EXPECT_EQ(L.Gain, 16384) << c.depth;
  }
}

// However deep the attenuation and whatever recovery its depth picks, a
// quiet path returns to unity within the quiet wait and one recovery: the
// recovery is not restarted while it runs, and the glide moves even from 0.
TEST(LevelLimit, QuietPathAlwaysReturnsToUnity) {
  for (int16_t gain : {0, 40, 1000}) {
    for (int16_t depth : {0, 8190, 16382}) {
      SCOPED_TRACE(gain * 100000 + depth);
      auto inst = FreshInstance();
      inst->Cfg.RinLevelTarget = -18;  // A = 4113
      LevelLimiter& L = inst->RinLimiter;
      L.Active = 1;
      L.Gain = gain;
      L.DepthGain = depth;
      auto quiet = Constant(3000);  // below both thresholds, not silent
      int blocks = 0;
      while (L.Active == 1 && blocks < 100000) {
        LevelLimit(inst.get(), 0, quiet.data());
        ++blocks;
      }
      EXPECT_LE(blocks, 2501 + 6000 + 1);
      LevelLimit(inst.get(), 0, quiet.data());
      EXPECT_EQ(L.Gain, 16384);
    }
  }

  // A loud sine (about 13 dB over a -18 dB target) for 24 s, then a quiet
  // one: the path comes back to unity instead of staying muted.
  auto inst = FreshInstance();
  inst->Cfg.RinLevelTarget = -18;
  const LevelLimiter& L = inst->RinLimiter;
  std::vector<int16_t> x(32);
  int16_t lowest = 16384;
  for (int b = 0; b < 6000 + 15000; ++b) {
    const double amp = b < 6000 ? 25000.0 : 3000.0;
    for (int n = 0; n < 32; ++n) x[n] = static_cast<int16_t>(std::lround(amp * std::sin(0.7 * (32 * b + n))));
    LevelLimit(inst.get(), 0, x.data());
    if (L.Gain < lowest) lowest = L.Gain;
  }
  EXPECT_EQ(L.Active, 0);
  EXPECT_EQ(L.Gain, 16384);
  EXPECT_GT(lowest, 16384 / 100);  // never more than 40 dB down
}

TEST(LevelLimit, UnlistedTargetMakesEveryNonSilentBlockAnOvershoot) {
  auto inst = FreshInstance();
  inst->Cfg.RinLevelTarget = 0;  // thresholds 0
  auto silence = Constant(0);
  LevelLimit(inst.get(), 0, silence.data());
  EXPECT_EQ(inst->RinLimiter.Active, 0);
  auto tiny = Constant(1);
  LevelLimit(inst.get(), 0, tiny.data());
  EXPECT_EQ(inst->RinLimiter.Active, 1);
}

TEST(EnergyTrack, FloorsHalvesAndSpeechFlag) {
  // Blocks at or below the floor change no minimum: 0 without NLP and
  // comfort noise, 625 with either on.
  struct Case {
    uint32_t flags;
    int16_t level;  // constant block; energy = level^2
    int32_t min;
  } cases[] = {{0, 0, 6400}, {0, 1, 1}, {kCfgFlagNlp, 25, 6400}, {1u << kCfgFlagCnShift, 25, 6400},
               {kCfgFlagNlp, 26, 676}};
  for (const Case& c : cases) {
    auto inst = FreshInstance();
    inst->Cfg.ConfigFlags = c.flags;
    auto x = Constant(c.level);
    EnergyTrack(inst.get(), x.data(), 32, 5, &inst->FarTracker);
    EXPECT_EQ(inst->FarTracker.BlockEnergy, c.level * c.level);
    EXPECT_EQ(inst->FarTracker.MinEnergy, c.min) << c.level;
    EXPECT_EQ(inst->FarTracker.BlockCounter, 1);
  }

  // The minimum covers the last 256 to 512 blocks.
  auto inst = FreshInstance();
  EnergyTracker& t = inst->NearTracker;
  auto feed = [&](int16_t level, int n) {
    auto x = Constant(level);
    for (int i = 0; i < n; ++i) EnergyTrack(inst.get(), x.data(), 32, 5, &t);
  };
  feed(300, 256);  // half 0 restarts at block 0: 90000
  EXPECT_EQ(t.MinEnergy, 6400);  // half 1 still holds its initial value
  feed(50, 256);   // half 1: 2500
  EXPECT_EQ(t.MinEnergy, 2500);
  feed(100, 1);    // half 0 restarts: 10000
  EXPECT_EQ(t.MinEnergy, 2500);
  feed(100, 255 + 1);  // half 1 restarts
  EXPECT_EQ(t.MinEnergy, 10000);
  EXPECT_EQ(t.SpeechFlag, 0);
  feed(1000, 1);   // 1e6 > 80 x 10000
  EXPECT_EQ(t.SpeechFlag, 1);

  // A loud stationary tone: 80 x its own minimum exceeds 2^31 without overflow.
  auto inst2 = FreshInstance();
  EnergyTracker& t2 = inst2->FarTracker;
  auto loud = Constant(30000);
  for (int i = 0; i < 600; ++i) EnergyTrack(inst2.get(), loud.data(), 32, 5, &t2);
  EXPECT_EQ(t2.MinEnergy, 900000000);
  EXPECT_EQ(t2.SpeechFlag, 0);
  // The counter wraps at 32768.
  t2.BlockCounter = 32767;
  EnergyTrack(inst2.get(), loud.data(), 32, 5, &t2);
  EXPECT_EQ(t2.BlockCounter, 0);
}

}  // namespace
