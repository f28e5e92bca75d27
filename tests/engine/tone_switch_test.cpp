// Switching the tone detectors at run time: Modify resets both when it turns
// them on, leaves running ones as they are, and stops them with 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/ec_instance.h"
#include "tests/engine/engine_test_util.h"

namespace {

bool SameDetector(const ToneDetector& a, const ToneDetector& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct ToneChannel {
  et::Channel ch{et::DefaultConfig()};
  int64_t n = 0;  // samples fed so far

  // Blocks of a 2100 Hz tone on both paths.
  void Feed(int blocks) {
    int16_t x[32], rout[32], sout[32];
    for (int b = 0; b < blocks; ++b) {
      for (int i = 0; i < 32; ++i, ++n) x[i] = static_cast<int16_t>(std::lround(8000.0 * std::sin(2 * M_PI * 2100.0 * n / 8000.0)));
      ASSERT_EQ(ch.Process(x, x, rout, sout), KELVRA_EC_OK);
    }
  }
  KelvraStatus Switch(int32_t enable) {
    EcChannelConfig c = ch.config;
    c.ToneDetectEnable = enable;
    return KelvraApiEcChannelModify(ch.inst(), &c);
  }
  int32_t ReadBack() {
    EcChannelConfig c{};
    KelvraApiEcChannelConfigGet(ch.inst(), &c);
    return c.ToneDetectEnable;
  }
  const ToneDetector& Rin() { return ch.state()->RinToneDetector; }
  const ToneDetector& Sin() { return ch.state()->SinToneDetector; }
};

TEST(ToneDetectSwitch, OnResetsBothKeepingOnKeepsStateOffStops) {
  ToneChannel t;
  ASSERT_EQ(t.ch.initStatus, KELVRA_EC_OK);
  const ToneDetector fresh{};
  t.Feed(200);
  ASSERT_FALSE(SameDetector(t.Rin(), fresh));
  ASSERT_FALSE(SameDetector(t.Sin(), fresh));

  // Left on: both keep their state, and go on from it.
  ToneDetector rin = t.Rin(), sin = t.Sin();
  ASSERT_EQ(t.Switch(1), KELVRA_EC_OK);
  EXPECT_TRUE(SameDetector(t.Rin(), rin));
  EXPECT_TRUE(SameDetector(t.Sin(), sin));
  EXPECT_EQ(t.ReadBack(), 1);
  t.Feed(1);
  EXPECT_FALSE(SameDetector(t.Rin(), rin));

  // Off: nothing changes them while the audio goes on.
  ASSERT_EQ(t.Switch(0), KELVRA_EC_OK);
  EXPECT_EQ(t.ReadBack(), 0);
  rin = t.Rin();
  sin = t.Sin();
  t.Feed(50);
  EXPECT_TRUE(SameDetector(t.Rin(), rin));
  EXPECT_TRUE(SameDetector(t.Sin(), sin));

  // On again: both start from scratch, then run.
  ASSERT_EQ(t.Switch(1), KELVRA_EC_OK);
  EXPECT_EQ(t.ReadBack(), 1);
  EXPECT_TRUE(SameDetector(t.Rin(), fresh));
  EXPECT_TRUE(SameDetector(t.Sin(), fresh));
  t.Feed(1);
  EXPECT_FALSE(SameDetector(t.Rin(), fresh));
  EXPECT_FALSE(SameDetector(t.Sin(), fresh));

  // A refused value changes nothing.
  rin = t.Rin();
  EXPECT_EQ(t.Switch(2), KELVRA_EC_ERR_TONE_DETECT_ENABLE);
  EXPECT_EQ(t.ReadBack(), 1);
  EXPECT_TRUE(SameDetector(t.Rin(), rin));
}

}  // namespace
