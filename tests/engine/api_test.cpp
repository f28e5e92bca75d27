// The engine API: version text, sizes, the configuration check in its order,
// read-back and Modify rules, statistics, release and refused instances.
#include "engine/kelvra_api.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/engine_test_util.h"

namespace {

using et::Channel;
using et::DefaultConfig;

// KelvraApiVersionGet writes the 18-character text and two zero bytes, 20 bytes in all. The 0x7f
// fill shows where the writes stop: buf[20] must still hold it.
TEST(ApiVersion, TextAndTerminator) {
  char buf[24];
  std::memset(buf, 0x7f, sizeof buf);
  EXPECT_EQ(KelvraApiVersionGet(buf), KELVRA_EC_OK);
  EXPECT_STREQ(buf, "KELVRA-01.04.00-PR");
  EXPECT_EQ(buf[18], 0);
  EXPECT_EQ(buf[19], 0);
  EXPECT_EQ(buf[20], 0x7f);
}

// The expected instance sizes grow with TailLength, alternately by 2076 and 2092 bytes per 16 taps
// (23248, 25324, 27416, ...). DiagBufferSize is 0 under the default DiagMode.
TEST(ApiSizes, InstanceAndDiagnosticBufferSizes) {
  const struct {
    int32_t tail, offset, band;
    uint32_t size;
  } sizes[] = {{32, 0, 0, 23248}, {48, 0, 0, 25324}, {64, 0, 0, 27416}, {80, 0, 0, 29492},
               {96, 0, 0, 31584}, {112, 0, 0, 33660}, {128, 0, 0, 35752}};
  for (const auto& s : sizes) {
    EcChannelSizeParams p{};
    p.Config = DefaultConfig();
    p.Config.TailLength = s.tail;
    p.Config.TailOffset = s.offset;
    ASSERT_EQ(KelvraApiEcChannelGetInstanceSize(&p), KELVRA_EC_OK);
    EXPECT_EQ(p.InstanceSize, s.size) << s.tail;
    EXPECT_EQ(p.DiagBufferSize, 0u);
  }
  // DiagMode changes only DiagBufferSize; InstanceSize stays at 27416 for the default
  // configuration. For 160 and 100 samples per call the expected bytes are 5 and 4 times a
  // per-block amount, matching 160/32 and 100/32 rounded up.
  const struct {
    int32_t mode, spc;
    uint32_t bytes;
  } diag[] = {{1, 32, 1544}, {2, 32, 2060}, {4, 32, 1412}, {2, 1, 1736}, {2, 4, 1736}, {1, 160, 5 * 1478},
              {2, 160, 5 * 1736}, {4, 160, 5 * 1412}, {2, 100, 4 * 1736}};
  for (const auto& d : diag) {
    EcChannelSizeParams p{};
    p.Config = DefaultConfig();
    p.Config.DiagMode = d.mode;
    p.Config.SamplesPerCall = d.spc;
    ASSERT_EQ(KelvraApiEcChannelGetInstanceSize(&p), KELVRA_EC_OK);
    EXPECT_EQ(p.InstanceSize, 27416u);
    EXPECT_EQ(p.DiagBufferSize, d.bytes) << d.mode << "/" << d.spc;
  }
}

TEST(ApiSizes, GetInstanceSizeErrors) {
  EcChannelSizeParams p{};
  p.Config = DefaultConfig();
  p.Config.BandMode = 2;
  // Both outputs are primed with 77, so the cases below show which outputs a failing call still
  // writes.
  p.InstanceSize = p.DiagBufferSize = 77;
  // A refused BandMode fails before anything is written, so InstanceSize keeps its 77.
  EXPECT_EQ(KelvraApiEcChannelGetInstanceSize(&p), KELVRA_EC_ERR_BAND_MODE);
  EXPECT_EQ(p.InstanceSize, 77u);

  p.Config = DefaultConfig();
  p.Config.DiagMode = 3;
  EXPECT_EQ(KelvraApiEcChannelGetInstanceSize(&p), KELVRA_EC_ERR_DIAG_MODE);
  // DiagMode is checked after the instance size is stored: InstanceSize is written as 27416, while
  // DiagBufferSize keeps its 77.
  EXPECT_EQ(p.InstanceSize, 27416u);
  EXPECT_EQ(p.DiagBufferSize, 77u);

  p.Config = DefaultConfig();
  p.Config.TailLength = 40;
  EXPECT_EQ(KelvraApiEcChannelGetInstanceSize(&p), KELVRA_EC_ERR_TAIL_LENGTH);
  p.Config.BandMode = 1;  // a multiple of 8: sized, yet refused by the check
  EXPECT_EQ(KelvraApiEcChannelGetInstanceSize(&p), KELVRA_EC_OK);
  EXPECT_EQ(EcChannelConfigCheck(&p.Config, 0), KELVRA_EC_ERR_TAIL_LENGTH);
  p.Config = DefaultConfig();
  // A zero SamplesPerCall and a negative TailLength are refused at sizing as well.
  p.Config.SamplesPerCall = 0;
  EXPECT_EQ(KelvraApiEcChannelGetInstanceSize(&p), KELVRA_EC_ERR_SAMPLES_PER_CALL);
  p.Config = DefaultConfig();
  p.Config.TailLength = -64;
  EXPECT_EQ(KelvraApiEcChannelGetInstanceSize(&p), KELVRA_EC_ERR_TAIL_LENGTH);
}

// Each case edits one or two fields of the default configuration. When two fields are invalid, the
// expected code names the one checked first, so the table pins the check order. With flag 1 the
// sizing fields (band, tail, offset, diag, samples per call) are not looked at. Those rows
// therefore expect OK, or the code of the next run-time field that is invalid.
TEST(ApiConfigCheck, CodesInCheckOrder) {
  using Edit = std::function<void(EcChannelConfig&)>;
  // The tail rows fit a length limit on TailLength + TailOffset. 240 + 32 = 272 is over the
  // accepted 256. 0x7ffffff0 + (-0x7fffff00) = 240 passes it, so that row fails on the negative
  // offset instead. With BandMode 1 the limit seen is 128 (112 + 32 is refused).
  const struct Case {
    const char* what;
    Edit edit;
    KelvraStatus sizing;   // flag 0
    KelvraStatus runtime;  // flag 1
  } cases[] = {
      {"valid", [](EcChannelConfig&) {}, KELVRA_EC_OK, KELVRA_EC_OK},
      {"band 2", [](EcChannelConfig& c) { c.BandMode = 2; }, KELVRA_EC_ERR_BAND_MODE, KELVRA_EC_OK},
      {"band -1", [](EcChannelConfig& c) { c.BandMode = -1; }, KELVRA_EC_ERR_BAND_MODE, KELVRA_EC_OK},
      {"band before tail", [](EcChannelConfig& c) { c.BandMode = 2; c.TailLength = 7; }, KELVRA_EC_ERR_BAND_MODE, KELVRA_EC_OK},
      {"tail 256", [](EcChannelConfig& c) { c.TailLength = 256; }, KELVRA_EC_OK, KELVRA_EC_OK},
      {"tail 240+32", [](EcChannelConfig& c) { c.TailLength = 240; c.TailOffset = 32; }, KELVRA_EC_ERR_TAIL_LENGTH, KELVRA_EC_OK},
      {"band 1 tail 128", [](EcChannelConfig& c) { c.BandMode = 1; c.TailLength = 128; }, KELVRA_EC_OK, KELVRA_EC_OK},
      {"band 1 tail 112+32", [](EcChannelConfig& c) { c.BandMode = 1; c.TailLength = 112; c.TailOffset = 32; }, KELVRA_EC_ERR_TAIL_LENGTH, KELVRA_EC_OK},
      {"tail 48", [](EcChannelConfig& c) { c.TailLength = 48; }, KELVRA_EC_OK, KELVRA_EC_OK},
      {"tail 40", [](EcChannelConfig& c) { c.TailLength = 40; }, KELVRA_EC_ERR_TAIL_LENGTH, KELVRA_EC_OK},
      {"tail 16", [](EcChannelConfig& c) { c.TailLength = 16; }, KELVRA_EC_ERR_TAIL_LENGTH, KELVRA_EC_OK},
      {"tail -16 + 32", [](EcChannelConfig& c) { c.TailLength = -16; c.TailOffset = 32; }, KELVRA_EC_ERR_TAIL_LENGTH, KELVRA_EC_OK},
      {"tail huge + negative offset", [](EcChannelConfig& c) { c.TailLength = 0x7ffffff0; c.TailOffset = -0x7fffff00; }, KELVRA_EC_ERR_TAIL_OFFSET, KELVRA_EC_OK},
      {"offset -16", [](EcChannelConfig& c) { c.TailOffset = -16; }, KELVRA_EC_ERR_TAIL_OFFSET, KELVRA_EC_OK},
      {"offset 112", [](EcChannelConfig& c) { c.TailOffset = 112; }, KELVRA_EC_OK, KELVRA_EC_OK},
      {"offset 128", [](EcChannelConfig& c) { c.TailOffset = 128; }, KELVRA_EC_ERR_TAIL_OFFSET, KELVRA_EC_OK},
      {"offset 8", [](EcChannelConfig& c) { c.TailOffset = 8; }, KELVRA_EC_ERR_TAIL_OFFSET, KELVRA_EC_OK},
      {"tail before offset", [](EcChannelConfig& c) { c.TailLength = 40; c.TailOffset = 8; }, KELVRA_EC_ERR_TAIL_LENGTH, KELVRA_EC_OK},
      {"diag 3", [](EcChannelConfig& c) { c.DiagMode = 3; }, KELVRA_EC_ERR_DIAG_MODE, KELVRA_EC_OK},
      {"diag 4", [](EcChannelConfig& c) { c.DiagMode = 4; }, KELVRA_EC_OK, KELVRA_EC_OK},
      {"offset before diag", [](EcChannelConfig& c) { c.TailOffset = 8; c.DiagMode = 3; }, KELVRA_EC_ERR_TAIL_OFFSET, KELVRA_EC_OK},
      {"spc 0", [](EcChannelConfig& c) { c.SamplesPerCall = 0; }, KELVRA_EC_ERR_SAMPLES_PER_CALL, KELVRA_EC_OK},
      {"spc 2", [](EcChannelConfig& c) { c.SamplesPerCall = 2; }, KELVRA_EC_ERR_SAMPLES_PER_CALL, KELVRA_EC_OK},
      {"spc 1", [](EcChannelConfig& c) { c.SamplesPerCall = 1; }, KELVRA_EC_OK, KELVRA_EC_OK},
      {"spc 160", [](EcChannelConfig& c) { c.SamplesPerCall = 160; }, KELVRA_EC_OK, KELVRA_EC_OK},
      {"spc 32764", [](EcChannelConfig& c) { c.SamplesPerCall = 32764; }, KELVRA_EC_OK, KELVRA_EC_OK},
      {"spc 32768", [](EcChannelConfig& c) { c.SamplesPerCall = 32768; }, KELVRA_EC_ERR_SAMPLES_PER_CALL, KELVRA_EC_OK},
      {"spc -4", [](EcChannelConfig& c) { c.SamplesPerCall = -4; }, KELVRA_EC_ERR_SAMPLES_PER_CALL, KELVRA_EC_OK},
      {"diag before spc", [](EcChannelConfig& c) { c.DiagMode = 5; c.SamplesPerCall = 0; }, KELVRA_EC_ERR_DIAG_MODE, KELVRA_EC_OK},
      {"spc before nlp", [](EcChannelConfig& c) { c.SamplesPerCall = 3; c.NlpEnable = 2; }, KELVRA_EC_ERR_SAMPLES_PER_CALL, KELVRA_EC_ERR_NLP_ENABLE},
      {"nlp 2", [](EcChannelConfig& c) { c.NlpEnable = 2; }, KELVRA_EC_ERR_NLP_ENABLE, KELVRA_EC_ERR_NLP_ENABLE},
      {"nlp before anr", [](EcChannelConfig& c) { c.NlpEnable = -1; c.SoutAnrEnable = 2; }, KELVRA_EC_ERR_NLP_ENABLE, KELVRA_EC_ERR_NLP_ENABLE},
      {"anr 2", [](EcChannelConfig& c) { c.SoutAnrEnable = 2; }, KELVRA_EC_ERR_SOUT_ANR_ENABLE, KELVRA_EC_ERR_SOUT_ANR_ENABLE},
      {"anr before ratio", [](EcChannelConfig& c) { c.SoutAnrEnable = 2; c.SoutAnrRatio = 0; }, KELVRA_EC_ERR_SOUT_ANR_ENABLE, KELVRA_EC_ERR_SOUT_ANR_ENABLE},
      {"ratio 0", [](EcChannelConfig& c) { c.SoutAnrRatio = 0; }, KELVRA_EC_ERR_SOUT_ANR_RATIO, KELVRA_EC_ERR_SOUT_ANR_RATIO},
      {"ratio 5", [](EcChannelConfig& c) { c.SoutAnrRatio = 5; }, KELVRA_EC_ERR_SOUT_ANR_RATIO, KELVRA_EC_ERR_SOUT_ANR_RATIO},
      {"ratio before seg", [](EcChannelConfig& c) { c.SoutAnrRatio = 5; c.SoutAnrSegregation = 0; }, KELVRA_EC_ERR_SOUT_ANR_RATIO, KELVRA_EC_ERR_SOUT_ANR_RATIO},
      {"seg 0", [](EcChannelConfig& c) { c.SoutAnrSegregation = 0; }, KELVRA_EC_ERR_SOUT_ANR_SEGREGATION, KELVRA_EC_ERR_SOUT_ANR_SEGREGATION},
      {"seg 31", [](EcChannelConfig& c) { c.SoutAnrSegregation = 31; }, KELVRA_EC_ERR_SOUT_ANR_SEGREGATION, KELVRA_EC_ERR_SOUT_ANR_SEGREGATION},
      {"seg 30", [](EcChannelConfig& c) { c.SoutAnrSegregation = 30; }, KELVRA_EC_OK, KELVRA_EC_OK},
      {"seg before erl", [](EcChannelConfig& c) { c.SoutAnrSegregation = 31; c.DefaultErl = 1; }, KELVRA_EC_ERR_SOUT_ANR_SEGREGATION, KELVRA_EC_ERR_SOUT_ANR_SEGREGATION},
      {"erl -21", [](EcChannelConfig& c) { c.DefaultErl = -21; }, KELVRA_EC_OK, KELVRA_EC_OK},
      {"erl 21", [](EcChannelConfig& c) { c.DefaultErl = 21; }, KELVRA_EC_OK, KELVRA_EC_OK},
      {"erl -22", [](EcChannelConfig& c) { c.DefaultErl = -22; }, KELVRA_EC_ERR_DEFAULT_ERL, KELVRA_EC_ERR_DEFAULT_ERL},
      {"erl 20", [](EcChannelConfig& c) { c.DefaultErl = 20; }, KELVRA_EC_ERR_DEFAULT_ERL, KELVRA_EC_ERR_DEFAULT_ERL},
      {"erl 24", [](EcChannelConfig& c) { c.DefaultErl = 24; }, KELVRA_EC_ERR_DEFAULT_ERL, KELVRA_EC_ERR_DEFAULT_ERL},
      {"erl before cn", [](EcChannelConfig& c) { c.DefaultErl = 22; c.CnEnable = 2; }, KELVRA_EC_ERR_DEFAULT_ERL, KELVRA_EC_ERR_DEFAULT_ERL},
      {"cn 2", [](EcChannelConfig& c) { c.CnEnable = 2; }, KELVRA_EC_ERR_CN_ENABLE, KELVRA_EC_ERR_CN_ENABLE},
      {"cn before mode", [](EcChannelConfig& c) { c.CnEnable = 2; c.EcMode = 4; }, KELVRA_EC_ERR_CN_ENABLE, KELVRA_EC_ERR_CN_ENABLE},
      {"mode 4", [](EcChannelConfig& c) { c.EcMode = 4; }, KELVRA_EC_ERR_EC_MODE, KELVRA_EC_ERR_EC_MODE},
      {"mode -1", [](EcChannelConfig& c) { c.EcMode = -1; }, KELVRA_EC_ERR_EC_MODE, KELVRA_EC_ERR_EC_MODE},
      {"mode before tone", [](EcChannelConfig& c) { c.EcMode = 9; c.ToneDetectEnable = 2; }, KELVRA_EC_ERR_EC_MODE, KELVRA_EC_ERR_EC_MODE},
      {"tone -1", [](EcChannelConfig& c) { c.ToneDetectEnable = -1; }, KELVRA_EC_ERR_TONE_DETECT_ENABLE, KELVRA_EC_ERR_TONE_DETECT_ENABLE},
      {"tone before rin nlp", [](EcChannelConfig& c) { c.ToneDetectEnable = 2; c.RinNlpEnable = 2; }, KELVRA_EC_ERR_TONE_DETECT_ENABLE, KELVRA_EC_ERR_TONE_DETECT_ENABLE},
      {"spc before rin nlp", [](EcChannelConfig& c) { c.SamplesPerCall = 3; c.RinNlpEnable = 2; }, KELVRA_EC_ERR_SAMPLES_PER_CALL, KELVRA_EC_ERR_RIN_NLP_ENABLE},
      {"rin nlp before rin anr", [](EcChannelConfig& c) { c.RinNlpEnable = 2; c.RinAnrEnable = 2; }, KELVRA_EC_ERR_RIN_NLP_ENABLE, KELVRA_EC_ERR_RIN_NLP_ENABLE},
      {"rin anr before rin ratio", [](EcChannelConfig& c) { c.RinAnrEnable = 2; c.RinAnrRatio = 0; }, KELVRA_EC_ERR_RIN_ANR_ENABLE, KELVRA_EC_ERR_RIN_ANR_ENABLE},
      {"rin ratio before rin seg", [](EcChannelConfig& c) { c.RinAnrRatio = 0; c.RinAnrSegregation = 0; }, KELVRA_EC_ERR_RIN_ANR_RATIO, KELVRA_EC_ERR_RIN_ANR_RATIO},
      {"rin seg before reserved", [](EcChannelConfig& c) { c.RinAnrSegregation = 0; c.ReservedDb = 1; }, KELVRA_EC_ERR_RIN_ANR_SEGREGATION, KELVRA_EC_ERR_RIN_ANR_SEGREGATION},
      {"reserved before rin dc", [](EcChannelConfig& c) { c.ReservedDb = 1; c.RinDcRemoval = 2; }, KELVRA_EC_ERR_RESERVED_DB, KELVRA_EC_ERR_RESERVED_DB},
      {"rin dc before sin dc", [](EcChannelConfig& c) { c.RinDcRemoval = 2; c.SinDcRemoval = 2; }, KELVRA_EC_ERR_RIN_DC_REMOVAL, KELVRA_EC_ERR_RIN_DC_REMOVAL},
      {"sin dc before rin target", [](EcChannelConfig& c) { c.SinDcRemoval = 2; c.RinLevelTarget = 0; }, KELVRA_EC_ERR_SIN_DC_REMOVAL, KELVRA_EC_ERR_SIN_DC_REMOVAL},
      {"rin target before sout target", [](EcChannelConfig& c) { c.RinLevelTarget = 0; c.SoutLevelTarget = 0; }, KELVRA_EC_ERR_RIN_LEVEL_TARGET, KELVRA_EC_ERR_RIN_LEVEL_TARGET},
      {"sout target before rin gain", [](EcChannelConfig& c) { c.SoutLevelTarget = 0; c.RinGainDb = 1; }, KELVRA_EC_ERR_SOUT_LEVEL_TARGET, KELVRA_EC_ERR_SOUT_LEVEL_TARGET},
      {"rin gain before sin gain", [](EcChannelConfig& c) { c.RinGainDb = 1; c.SinGainDb = 1; }, KELVRA_EC_ERR_RIN_GAIN_DB, KELVRA_EC_ERR_RIN_GAIN_DB},
      {"sin gain before rout gain", [](EcChannelConfig& c) { c.SinGainDb = 1; c.RoutGainDb = 1; }, KELVRA_EC_ERR_SIN_GAIN_DB, KELVRA_EC_ERR_SIN_GAIN_DB},
      {"rout gain before sout gain", [](EcChannelConfig& c) { c.RoutGainDb = 1; c.SoutGainDb = 1; }, KELVRA_EC_ERR_ROUT_GAIN_DB, KELVRA_EC_ERR_ROUT_GAIN_DB},
      {"sout gain", [](EcChannelConfig& c) { c.SoutGainDb = 1; }, KELVRA_EC_ERR_SOUT_GAIN_DB, KELVRA_EC_ERR_SOUT_GAIN_DB},
  };
  for (const Case& c : cases) {
    EcChannelConfig cfg = DefaultConfig();
    c.edit(cfg);
    // The copy is taken before checking. The memcmp after both calls shows that
    // EcChannelConfigCheck leaves the record untouched, for valid and refused configurations
    // alike.
    const EcChannelConfig before = cfg;
    // The sizing check (flag 0) also checks the run-time fields: every run-time row expects the
    // same code under both flags.
    EXPECT_EQ(EcChannelConfigCheck(&cfg, 0), c.sizing) << c.what;
    EXPECT_EQ(EcChannelConfigCheck(&cfg, 1), c.runtime) << c.what;
    EXPECT_EQ(std::memcmp(&before, &cfg, sizeof cfg), 0) << c.what;
  }
}

// Each run-time field at both ends of its range: the last value accepted and
// the first refused, through the check, Initialize and Modify. A refused
// Modify leaves the instance as it was; sizing never looks at these fields.
TEST(ApiConfigCheck, RuntimeFieldEdges) {
  // Each row names its field by pointer-to-member, so one lambda can set any of them. `invalid`
  // holds the neighbours of each edge and also values far outside the range (INT32_MIN, 70000,
  // -300).
  const struct Field {
    const char* name;
    int32_t EcChannelConfig::*field;
    KelvraStatus code;
    std::vector<int32_t> valid, invalid;
  } fields[] = {
      {"RinNlpEnable", &EcChannelConfig::RinNlpEnable, KELVRA_EC_ERR_RIN_NLP_ENABLE, {0, 1}, {-1, 2}},
      {"RinAnrEnable", &EcChannelConfig::RinAnrEnable, KELVRA_EC_ERR_RIN_ANR_ENABLE, {0, 1}, {-1, 2}},
      {"RinAnrRatio", &EcChannelConfig::RinAnrRatio, KELVRA_EC_ERR_RIN_ANR_RATIO, {1, 4}, {0, 5, INT32_MIN}},
      {"RinAnrSegregation", &EcChannelConfig::RinAnrSegregation, KELVRA_EC_ERR_RIN_ANR_SEGREGATION, {1, 30}, {0, 31}},
      {"ReservedDb", &EcChannelConfig::ReservedDb, KELVRA_EC_ERR_RESERVED_DB, {0, 3, 765}, {-3, 1, 766, 768}},
      {"RinDcRemoval", &EcChannelConfig::RinDcRemoval, KELVRA_EC_ERR_RIN_DC_REMOVAL, {0, 1}, {-1, 2}},
      {"SinDcRemoval", &EcChannelConfig::SinDcRemoval, KELVRA_EC_ERR_SIN_DC_REMOVAL, {0, 1}, {-1, 2}},
      {"RinLevelTarget", &EcChannelConfig::RinLevelTarget, KELVRA_EC_ERR_RIN_LEVEL_TARGET, {-18, -15, -3, 12},
       {-21, -19, -16, -2, 0, 11, 13, 70000}},
      {"SoutLevelTarget", &EcChannelConfig::SoutLevelTarget, KELVRA_EC_ERR_SOUT_LEVEL_TARGET, {-18, -3, 12},
       {-21, 0, 11, 13}},
      {"RinGainDb", &EcChannelConfig::RinGainDb, KELVRA_EC_ERR_RIN_GAIN_DB, {-24, -3, 24}, {-27, -25, 1, 25, 27}},
      {"SinGainDb", &EcChannelConfig::SinGainDb, KELVRA_EC_ERR_SIN_GAIN_DB, {-24, 24}, {-25, 25, 100, -300}},
      {"RoutGainDb", &EcChannelConfig::RoutGainDb, KELVRA_EC_ERR_ROUT_GAIN_DB, {-24, 24}, {-25, 25}},
      {"SoutGainDb", &EcChannelConfig::SoutGainDb, KELVRA_EC_ERR_SOUT_GAIN_DB, {-24, 24}, {-25, 25}},
  };
  // A starting configuration away from every edge, so a refused Modify that
  // wrote anything would show in the read-back.
  EcChannelConfig base = DefaultConfig();
  base.RinNlpEnable = 1;
  base.RinAnrRatio = 3;
  base.RinAnrSegregation = 12;
  base.ReservedDb = 9;
  base.RinLevelTarget = -9;
  base.SoutLevelTarget = -6;
  base.RinGainDb = 6;
  base.SinGainDb = -6;
  base.RoutGainDb = 3;
  base.SoutGainDb = -3;
  // base must pass the check itself. Otherwise Channel(base) below would fail its ASSERT, and no
  // refusal could be told apart from a bad start.
  ASSERT_EQ(EcChannelConfigCheck(&base, 0), KELVRA_EC_OK);
  for (const Field& f : fields) {
    // run() tries one value five ways: both check flags, sizing, Initialize with read-back, and
    // Modify on a channel built from base.
    const auto run = [&](int32_t value, KelvraStatus want) {
      const std::string what = std::string(f.name) + " = " + std::to_string(value);
      EcChannelConfig cfg = base;
      // Only the field under test differs from base.
      cfg.*f.field = value;
      EXPECT_EQ(EcChannelConfigCheck(&cfg, 0), want) << what;
      EXPECT_EQ(EcChannelConfigCheck(&cfg, 1), want) << what;

      EcChannelSizeParams size{};
      size.Config = cfg;
      // Sizing ignores run-time fields, so even a refused value sizes at the default 27416 bytes.
      EXPECT_EQ(KelvraApiEcChannelGetInstanceSize(&size), KELVRA_EC_OK) << what;
      EXPECT_EQ(size.InstanceSize, 27416u) << what;

      Channel init(cfg);
      // Initialize reports exactly the code the check gives.
      EXPECT_EQ(init.initStatus, want) << what;
      EcChannelConfig got{};
      if (want == KELVRA_EC_OK) {
        ASSERT_EQ(KelvraApiEcChannelConfigGet(init.inst(), &got), KELVRA_EC_OK) << what;
        EXPECT_EQ(std::memcmp(&got, &cfg, sizeof got), 0) << what;
      } else {
        // A refused Initialize leaves the instance unusable, so even reading its configuration is
        // refused as a null instance.
        EXPECT_EQ(KelvraApiEcChannelConfigGet(init.inst(), &got), KELVRA_EC_ERR_NULL_INSTANCE) << what;
      }

      Channel ch(base);
      ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
      // A copy of the instance's whole memory block, used to show that a refused Modify wrote not
      // a single byte.
      const std::vector<uint64_t> before = ch.memory;
      EXPECT_EQ(KelvraApiEcChannelModify(ch.inst(), &cfg), want) << what;
      ASSERT_EQ(KelvraApiEcChannelConfigGet(ch.inst(), &got), KELVRA_EC_OK) << what;
      // The read-back is the new configuration when Modify succeeds, and exactly base when it
      // fails.
      EXPECT_EQ(std::memcmp(&got, want == KELVRA_EC_OK ? &cfg : &base, sizeof got), 0) << what;
      if (want != KELVRA_EC_OK) {
        EXPECT_TRUE(ch.memory == before) << what;
      }
    };
    // Valid values expect OK from every path; invalid ones expect the field's own code from the
    // check, Initialize and Modify.
    for (int32_t v : f.valid) run(v, KELVRA_EC_OK);
    for (int32_t v : f.invalid) run(v, f.code);
  }
}

TEST(ApiInstance, NullAndUninitialisedInstancesAreRefused) {
  EcChannelConfig cfg = DefaultConfig();
  EcChannelStats stats{};
  int16_t buf[32] = {};
  // Every stream points at one zeroed buffer of 32 samples, the default samples per call.
  EcChannelProcessParams pp{buf, buf, buf, buf, nullptr, nullptr};
  // Every entry point refuses a null instance with the same code.
  EXPECT_EQ(KelvraApiEcChannelInitialize(nullptr, &cfg), KELVRA_EC_ERR_NULL_INSTANCE);
  EXPECT_EQ(KelvraApiEcChannelProcess(nullptr, &pp), KELVRA_EC_ERR_NULL_INSTANCE);
  EXPECT_EQ(KelvraApiEcChannelStatsGet(nullptr, &stats), KELVRA_EC_ERR_NULL_INSTANCE);
  EXPECT_EQ(KelvraApiEcChannelModify(nullptr, &cfg), KELVRA_EC_ERR_NULL_INSTANCE);
  EXPECT_EQ(KelvraApiEcChannelConfigGet(nullptr, &cfg), KELVRA_EC_ERR_NULL_INSTANCE);
  EXPECT_EQ(KelvraApiEcChannelRelease(nullptr), KELVRA_EC_ERR_NULL_INSTANCE);
  // A null instance is named before a null record.
  EXPECT_EQ(KelvraApiEcChannelInitialize(nullptr, nullptr), KELVRA_EC_ERR_NULL_INSTANCE);
  EXPECT_EQ(KelvraApiEcChannelStatsGet(nullptr, nullptr), KELVRA_EC_ERR_NULL_INSTANCE);

  // A block that was never initialised (zeroes or any pattern).
  for (uint8_t fill : {0x00, 0x5a, 0xff}) {
    // 27416 / 8 = 3427 words, exactly the default instance size, held as uint64_t for 8-byte
    // alignment.
    std::vector<uint64_t> mem(27416 / 8);
    std::memset(mem.data(), fill, 27416);
    auto* inst = reinterpret_cast<EcChannelInstance*>(mem.data());
    // Neither zeroes nor a fill pattern pass as an initialised instance.
    EXPECT_EQ(KelvraApiEcChannelProcess(inst, &pp), KELVRA_EC_ERR_NULL_INSTANCE);
    EXPECT_EQ(KelvraApiEcChannelStatsGet(inst, &stats), KELVRA_EC_ERR_NULL_INSTANCE);
    EXPECT_EQ(KelvraApiEcChannelModify(inst, &cfg), KELVRA_EC_ERR_NULL_INSTANCE);
    EXPECT_EQ(KelvraApiEcChannelConfigGet(inst, &cfg), KELVRA_EC_ERR_NULL_INSTANCE);
    // Release is the only call that accepts the never-initialised block, returning OK.
    EXPECT_EQ(KelvraApiEcChannelRelease(inst), KELVRA_EC_OK);
  }

  // A failed initialisation leaves the instance refused, also after a good one.
  Channel ch(cfg);
  ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
  // StatsGet succeeds here, so the refusals below come from the failed re-initialisation.
  EXPECT_EQ(KelvraApiEcChannelStatsGet(ch.inst(), &stats), KELVRA_EC_OK);
  EcChannelConfig bad = cfg;
  bad.TailOffset = 8;
  // TailOffset 8 is refused, as in the check table. The failed Initialize also ends an instance
  // that was valid, so Process and StatsGet are refused after it.
  EXPECT_EQ(KelvraApiEcChannelInitialize(ch.inst(), &bad), KELVRA_EC_ERR_TAIL_OFFSET);
  EXPECT_EQ(ch.Process(buf, buf, buf, buf), KELVRA_EC_ERR_NULL_INSTANCE);
  EXPECT_EQ(KelvraApiEcChannelStatsGet(ch.inst(), &stats), KELVRA_EC_ERR_NULL_INSTANCE);
  // Initialising again with a valid configuration makes the instance usable again.
  EXPECT_EQ(KelvraApiEcChannelInitialize(ch.inst(), &cfg), KELVRA_EC_OK);
  EXPECT_EQ(ch.Process(buf, buf, buf, buf), KELVRA_EC_OK);

  // Release ends the instance's life until it is initialised again.
  EXPECT_EQ(KelvraApiEcChannelRelease(ch.inst()), KELVRA_EC_OK);
  // A second Release is also accepted and returns OK.
  EXPECT_EQ(KelvraApiEcChannelRelease(ch.inst()), KELVRA_EC_OK);
  EXPECT_EQ(ch.Process(buf, buf, buf, buf), KELVRA_EC_ERR_NULL_INSTANCE);
  EXPECT_EQ(KelvraApiEcChannelConfigGet(ch.inst(), &cfg), KELVRA_EC_ERR_NULL_INSTANCE);
  // A copy of a valid instance at another address is not valid.
  EXPECT_EQ(KelvraApiEcChannelInitialize(ch.inst(), &cfg), KELVRA_EC_OK);
  // The copy holds the same bytes at another address, so the refusal does not rest on the contents
  // alone.
  std::vector<uint64_t> copy = ch.memory;
  EXPECT_EQ(KelvraApiEcChannelStatsGet(reinterpret_cast<EcChannelInstance*>(copy.data()), &stats),
            KELVRA_EC_ERR_NULL_INSTANCE);
}

// A null record or buffer is refused with its own code and changes nothing;
// the instance stays usable.
TEST(ApiInstance, NullArgumentsAreRefused) {
  Channel ch(DefaultConfig());
  ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
  // The raw memory is taken once, and every refused call below is compared against it.
  const std::vector<uint64_t> before = ch.memory;
  const struct {
    const char* what;
    std::function<KelvraStatus()> call;
  } calls[] = {
      {"VersionGet", [] { return KelvraApiVersionGet(nullptr); }},
      {"GetInstanceSize", [] { return KelvraApiEcChannelGetInstanceSize(nullptr); }},
      {"ConfigCheck", [] { return EcChannelConfigCheck(nullptr, 0); }},
      {"Initialize", [&] { return KelvraApiEcChannelInitialize(ch.inst(), nullptr); }},
      {"Modify", [&] { return KelvraApiEcChannelModify(ch.inst(), nullptr); }},
      {"ConfigGet", [&] { return KelvraApiEcChannelConfigGet(ch.inst(), nullptr); }},
      {"StatsGet", [&] { return KelvraApiEcChannelStatsGet(ch.inst(), nullptr); }},
  };
  // Every call, with or without an instance, returns KELVRA_EC_ERR_NULL_ARGUMENT for its null
  // pointer, and none of them changes the instance memory.
  for (const auto& c : calls) {
    EXPECT_EQ(c.call(), KELVRA_EC_ERR_NULL_ARGUMENT) << c.what;
    EXPECT_TRUE(ch.memory == before) << c.what;
  }
  int16_t buf[32] = {};
  // After all the refusals, the instance still processes a block.
  EXPECT_EQ(ch.Process(buf, buf, buf, buf), KELVRA_EC_OK);
}

TEST(ApiInstance, ProcessChecksItsPointers) {
  Channel ch(DefaultConfig());
  ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
  int16_t a[32] = {}, b[32] = {}, c[32] = {}, d[32] = {};
  // Each stream pointer has its own code, tried one null at a time in the order rin, sin, rout,
  // sout.
  EXPECT_EQ(ch.Process(nullptr, b, c, d), KELVRA_EC_ERR_RIN_BLOCK);
  EXPECT_EQ(ch.Process(a, nullptr, c, d), KELVRA_EC_ERR_SIN_BLOCK);
  EXPECT_EQ(ch.Process(a, b, nullptr, d), KELVRA_EC_ERR_ROUT_BLOCK);
  EXPECT_EQ(ch.Process(a, b, c, nullptr), KELVRA_EC_ERR_SOUT_BLOCK);
  // A null process record is reported as a missing rin block, not as a null argument.
  EXPECT_EQ(KelvraApiEcChannelProcess(ch.inst(), nullptr), KELVRA_EC_ERR_RIN_BLOCK);
  EXPECT_EQ(ch.Process(a, b, c, d), KELVRA_EC_OK);
}

TEST(ApiConfig, ReadBackAndModifyRules) {
  // The fields set here sit at edges the check accepts: ERL -21, ReservedDb 765, tail 128 + offset
  // 112 = 240, gains of -24 and 24, and ratio and segregation at 1, 4 and 30. The read-back
  // therefore covers edge values.
  EcChannelConfig cfg = DefaultConfig();
  cfg.TailLength = 128;
  cfg.TailOffset = 112;
  cfg.DefaultErl = -21;
  cfg.ReservedDb = 765;
  cfg.SamplesPerCall = 160;
  cfg.DiagMode = 4;
  cfg.RinGainDb = -24;
  cfg.SinGainDb = -3;
  cfg.RoutGainDb = 24;
  cfg.SoutGainDb = 3;
  cfg.RinLevelTarget = -18;
  cfg.SoutLevelTarget = -3;
  cfg.SoutAnrEnable = 1;
  cfg.SoutAnrRatio = 4;
  cfg.SoutAnrSegregation = 30;
  cfg.RinAnrEnable = 1;
  cfg.RinAnrRatio = 1;
  cfg.RinAnrSegregation = 1;
  cfg.RinNlpEnable = 1;
  cfg.RinDcRemoval = 0;
  cfg.ToneDetectEnable = 0;
  // Each band mode is initialised, and its configuration must read back byte for byte.
  for (int band : {0, 1}) {
    EcChannelConfig c = cfg;
    c.BandMode = band;
    if (band == 1) {
      // BandMode 1 allows at most 128 for tail plus offset in the check table, so 128 + 112 is cut
      // to 64 + 64.
      c.TailLength = 64;
      c.TailOffset = 64;
    }
    Channel ch(c);
    ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
    EcChannelConfig got{};
    ASSERT_EQ(KelvraApiEcChannelConfigGet(ch.inst(), &got), KELVRA_EC_OK);
    EXPECT_EQ(std::memcmp(&got, &c, sizeof got), 0) << band;
  }

  // Modify: run-time fields change, sizing fields keep their values.
  Channel ch(DefaultConfig());
  ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
  // m also changes the sizing fields, including an out-of-range BandMode of 5, yet Modify returns
  // OK: it neither checks nor keeps them.
  EcChannelConfig m = DefaultConfig();
  m.TailLength = 128;
  m.TailOffset = 32;
  m.SamplesPerCall = 4;
  m.DiagMode = 2;
  m.BandMode = 5;
  m.EcMode = EC_MODE_FREEZE;
  m.NlpEnable = 0;
  m.CnEnable = 0;
  m.DefaultErl = 21;
  m.SoutGainDb = -9;
  m.SoutLevelTarget = -12;
  ASSERT_EQ(KelvraApiEcChannelModify(ch.inst(), &m), KELVRA_EC_OK);
  EcChannelConfig got{};
  KelvraApiEcChannelConfigGet(ch.inst(), &got);
  // The sizing fields read back at the DefaultConfig values the channel was built with (tail 64,
  // offset 0, 32 samples per call, diag 0). Every run-time change is kept.
  EcChannelConfig want = m;
  want.TailLength = 64;
  want.TailOffset = 0;
  want.SamplesPerCall = 32;
  want.DiagMode = 0;
  want.BandMode = 0;  // a sizing field: Modify's value (even out of range) is not read back
  EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
  // The read-back is itself a configuration the sizing check accepts.
  EXPECT_EQ(EcChannelConfigCheck(&got, 0), KELVRA_EC_OK);

  // A failing run-time check changes nothing.
  EcChannelConfig bad = m;
  // EcMode is set back to active, so SoutAnrRatio is the only refused field; 9 lies beyond 5,
  // which the check table already refuses.
  bad.EcMode = EC_MODE_ACTIVE;
  bad.SoutAnrRatio = 9;
  EXPECT_EQ(KelvraApiEcChannelModify(ch.inst(), &bad), KELVRA_EC_ERR_SOUT_ANR_RATIO);
  EcChannelConfig again{};
  KelvraApiEcChannelConfigGet(ch.inst(), &again);
  // again is compared with got, the read-back from after the successful Modify.
  EXPECT_EQ(std::memcmp(&got, &again, sizeof got), 0);
}

TEST(ApiStats, FreshAndResetLevels) {
  Channel ch(DefaultConfig());
  ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
  EcChannelStats s{};
  ASSERT_EQ(KelvraApiEcChannelStatsGet(ch.inst(), &s), KELVRA_EC_OK);
  // A fresh instance reports -89 for all four levels.
  EXPECT_EQ(s.NearLevel, -89);
  EXPECT_EQ(s.FarLevel, -89);
  EXPECT_EQ(s.NearAverage, -89);
  EXPECT_EQ(s.FarAverage, -89);
  // ResetLevels is an input to StatsGet: set to 1, it makes the call report -100 for every level.
  s.ResetLevels = 1;
  ASSERT_EQ(KelvraApiEcChannelStatsGet(ch.inst(), &s), KELVRA_EC_OK);
  EXPECT_EQ(s.NearLevel, -100);
  EXPECT_EQ(s.FarLevel, -100);
  EXPECT_EQ(s.NearAverage, -100);
  EXPECT_EQ(s.FarAverage, -100);

  // After a loud far end the far level rises: energy of 1000^2 (sf 7 over
  // 128 samples) is 2^19.9, so 3 x 19 - 89.
  std::vector<int16_t> rin(32 * 12, 1000), sin(32 * 12, 0), rout, sout;
  EcChannelConfig c = DefaultConfig();
  // A constant 1000 is all DC, so DC removal would take it out; tone detection is turned off as
  // well.
  c.RinDcRemoval = 0;
  c.ToneDetectEnable = 0;
  Channel loud(c);
  // That is 384 samples, twelve blocks of the default 32 samples per call.
  ASSERT_EQ(loud.Run(rin, sin, rout, sout), KELVRA_EC_OK);
  // Cleared again: left at 1, this read would report the reset -100 instead of the measured level.
  s.ResetLevels = 0;
  KelvraApiEcChannelStatsGet(loud.inst(), &s);
  EXPECT_EQ(s.FarLevel, 3 * 19 - 89);
  // sin is all zero, so the near level stays at the fresh -89.
  EXPECT_EQ(s.NearLevel, -89);
}

}  // namespace
