// Diagnostic records through Process: framing, the sample sections, the
// event sections and their triggers, and the buffer bounds.
#include "engine/diag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/ec_instance.h"
#include "tests/engine/diag_reader.h"
#include "tests/engine/engine_test_util.h"

namespace {

using diagread::Record;
using et::Channel;
using et::DefaultConfig;

// One Process call; returns its parsed records.
std::vector<Record> Call(Channel& ch, const int16_t* rin, const int16_t* sin, int16_t* rout, int16_t* sout) {
  // Starting at all ones means a Process call that never writes the byte count fails the bound
  // check against the buffer size below.
  uint32_t bytes = 0xffffffffu;
  // The 0xEE fill is a sentinel: any byte Process writes beyond the count it reports is caught by
  // the loop that follows.
  std::fill(ch.diag.begin(), ch.diag.end(), 0xEE);
  EXPECT_EQ(ch.Process(rin, sin, rout, sout, &bytes), KELVRA_EC_OK);
  EXPECT_LE(bytes, ch.diag.size());
  for (size_t i = bytes; i < ch.diag.size(); ++i) EXPECT_EQ(ch.diag[i], 0xEE) << "written past the records";
  std::vector<Record> recs;
  std::string why;
  // Parse walks every record in the reported bytes and checks each header and section length, so a
  // framing fault fails here with its reason.
  EXPECT_TRUE(diagread::Parse(ch.diag.data(), bytes, recs, why)) << why;
  return recs;
}

std::vector<int16_t> Ramp(int n, int16_t start, int16_t step) {
  std::vector<int16_t> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<int16_t>(start + step * i);
  return v;
}

// With diagnostics off, each call still yields one 12-byte header: sample count 0, the constant
// words 0x00020002 and 5, and both flag bytes clear.
TEST(DiagRecords, HeaderOnlyAndSoutRecords) {
  EcChannelConfig cfg = DefaultConfig();
  cfg.ToneDetectEnable = 0;
  cfg.DiagMode = EC_DIAG_TDM_OFF;
  Channel off(cfg);
  ASSERT_EQ(off.initStatus, KELVRA_EC_OK);
  auto rin = Ramp(32, 100, 3), sin = Ramp(32, -50, 7);
  std::vector<int16_t> rout(32), sout(32);
  uint32_t bytes = 0;
  ASSERT_EQ(off.Process(rin.data(), sin.data(), rout.data(), sout.data(), &bytes), KELVRA_EC_OK);
  ASSERT_EQ(bytes, 12u);
  const uint8_t want[12] = {0, 0, 0, 0, 0, 2, 0, 2, 0, 0, 0, 5};
  EXPECT_EQ(std::memcmp(off.diag.data(), want, 12), 0);

  cfg.DiagMode = EC_DIAG_TDM_SOUT;
  Channel sout1(cfg);
  auto recs = Call(sout1, rin.data(), sin.data(), rout.data(), sout.data());
  ASSERT_EQ(recs.size(), 1u);
  // 78 bytes = 12-byte header + 2-byte section length + 64-byte Sout payload (32 samples); flagsB
  // 0x01 is the Sout bit.
  EXPECT_EQ(recs[0].bytes, 78u);
  EXPECT_EQ(recs[0].flagsB, 0x01);
  std::vector<int16_t> rout2(32), sout2(32);
  auto recs2 = Call(sout1, rin.data(), sin.data(), rout2.data(), sout2.data());
  ASSERT_EQ(recs2.size(), 1u);
  // The sample count advances by 32 per block, so the second record reports 32.
  EXPECT_EQ(recs2[0].sampleCount, 32u);
  // The record carries the block's Sout, which the caller gets one call later.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(diagread::s16(&recs[0].sections[diagread::kSout][2 * i]), sout2[i]);
}

// The 256-byte stream section is four 64-byte quarters: Rin at 0, Sin at 64, the echo error (or
// the 0xCAFE fill) at 128, and Rout at 192.
TEST(DiagRecords, StreamSectionAndPowerdown) {
  EcChannelConfig cfg = DefaultConfig();
  cfg.ToneDetectEnable = 0;
  cfg.DiagMode = EC_DIAG_TDM_FULL;
  for (int mode : {EC_MODE_ACTIVE, EC_MODE_POWERDOWN}) {
    cfg.EcMode = mode;
    Channel ch(cfg);
    ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
    std::vector<int16_t> rout(32), sout(32), rout2(32), sout2(32);
    std::vector<Record> all;
    for (int b = 0; b < 3; ++b) {
      auto rin = Ramp(32, static_cast<int16_t>(1000 * b), 11), sin = Ramp(32, static_cast<int16_t>(-700 * b), -5);
      auto recs = Call(ch, rin.data(), sin.data(), rout.data(), sout.data());
      ASSERT_EQ(recs.size(), 1u);
      ASSERT_TRUE(recs[0].has(diagread::kStream));
      const auto& s = recs[0].sections[diagread::kStream];
      // The error frame buffer holds four 32-sample slots; (BlockPhase + 3) % 4 picks the slot one
      // behind the current phase (phase 1 gives slot 0).
      const int16_t* error = EcErrorFrame(ch.state()) + 32 * ((ch.state()->BlockPhase + 3) % 4);
      for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(diagread::s16(&s[2 * i]), rin[i]);
        EXPECT_EQ(diagread::s16(&s[64 + 2 * i]), sin[i]);
        if (mode == EC_MODE_POWERDOWN) {
          EXPECT_EQ(diagread::be16(&s[128 + 2 * i]), 0xCAFEu);
        } else {
          EXPECT_EQ(diagread::s16(&s[128 + 2 * i]), error[i]);
        }
      }
      all.push_back(recs[0]);
    }
    // Rout of a record = what the next call hands out.
    auto rin = Ramp(32, 0, 1);
    // One extra call lets the Rout quarter of the third record be compared with the Rout this call
    // hands back.
    Call(ch, rin.data(), rin.data(), rout2.data(), sout2.data());
    for (int i = 0; i < 32; ++i)
      EXPECT_EQ(diagread::s16(&all[2].sections[diagread::kStream][192 + 2 * i]), rout2[i]);
    // In powerdown the sample count stays put between records; in active mode it grows by one
    // block of 32.
    const uint32_t step = mode == EC_MODE_POWERDOWN ? 0 : 32;
    EXPECT_EQ(all[1].sampleCount, all[0].sampleCount + step);
    EXPECT_EQ(all[2].sampleCount, all[1].sampleCount + step);
  }
}

// The fields set below are the triggers and contents of the event sections, so all of them appear
// in a single record and their offsets can be checked.
TEST(DiagRecords, EventSectionsFollowTheirCounters) {
  EcChannelConfig cfg = DefaultConfig();
  cfg.EcMode = EC_MODE_POWERDOWN;  // no event of its own
  cfg.ToneDetectEnable = 0;
  cfg.DiagMode = EC_DIAG_TDM_OFF;
  Channel ch(cfg);
  ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
  EcInstance* inst = ch.state();
  int16_t in[32] = {}, out[32];
  // Before anything is changed, the record is the bare 12-byte header.
  ASSERT_EQ(Call(ch, in, in, out, out)[0].bytes, 12u);

  inst->Bg.SendGainCalls = 5;
  inst->Filter.EstimateChanges = 2;
  inst->Filter.MonitorChanges = 1;
  inst->Filter.DivergenceChanges = 7;
  inst->Filter.DivergedBlock = 1;
  inst->Filter.DivergeCount[0] = 11;
  inst->Filter.DivergeCount[3] = 44;
  inst->Filter.EstimateStatus = 17;
  inst->Filter.MonitorErrorOld = -123456;
  for (int i = 0; i < 128; ++i) {
    inst->Filter.FilterTaps[i] = static_cast<int16_t>(i * 97 - 6000);
    inst->Refine.Solution[i] = i * 1000003 - 50000000;
  }
  inst->Filter.FilterExp = -3;
  inst->Search.PartitionEnergies[1] = 0x01020304;
  inst->Search.EchoPartition = 1;
  inst->NlpDiag.Bytes[0] = 1;  // the estimator's frame-update counter
  inst->NlpDiag.Bytes[100] = 0xAB;
  inst->RinToneDetector.PresenceChanges = 1;
  inst->SinToneDetector.PresenceChanges = 1;
  inst->SinToneDetector.Power = 0x11223344;

  auto recs = Call(ch, in, in, out, out);
  ASSERT_EQ(recs.size(), 1u);
  Record& r = recs[0];
  EXPECT_EQ(r.flagsA, 0x01);
  // Spare 0x04, state 0x08, counters 0x80, energies 0x10 and NLP 0x20 are set; Sout 0x01 and
  // stream 0x02 are absent because the diag mode is off.
  EXPECT_EQ(r.flagsB, 0x04 | 0x08 | 0x80 | 0x10 | 0x20);
  // Each section adds a 2-byte length to its payload: 4+2, 1004+2, 16+2, 37+2, 253+2, and 74+2 for
  // the tone.
  EXPECT_EQ(r.bytes, 12u + 6 + 1006 + 18 + 39 + 255 + 76);
  // Adding the two absent sample sections (Sout 66, stream 258) gives exactly kDiagMaxRecordBytes,
  // so a record carrying every section fits that bound.
  EXPECT_EQ(r.bytes, kDiagMaxRecordBytes - 66 - 258);

  const auto& st = r.sections[diagread::kState];
  EXPECT_EQ(diagread::s16(&st[4]), 17);
  EXPECT_EQ(diagread::s16(&st[6]), 1);
  EXPECT_EQ(diagread::s32(&st[12]), 0x01020304);
  EXPECT_EQ(diagread::be16(&st[58]), 4u);
  EXPECT_EQ(diagread::s16(&st[80]), 4);
  EXPECT_EQ(diagread::s32(&st[82 + 4]), 0x01020304);
  for (int i = 4; i < 32; ++i) EXPECT_EQ(diagread::s32(&st[82 + 4 * i]), 0) << i;
  for (int i = 0; i < 128; ++i) {
    // Coefficients are stored in the slot order of kDiagCoefficientSlot: 32-bit solution values
    // from offset 210, 16-bit taps from offset 738.
    EXPECT_EQ(diagread::s32(&st[210 + 4 * kDiagCoefficientSlot[i]]), inst->Refine.Solution[i]);
    EXPECT_EQ(diagread::s16(&st[738 + 2 * kDiagCoefficientSlot[i]]), inst->Filter.FilterTaps[i]);
  }
  EXPECT_EQ(diagread::s16(&st[994]), -3);

  const auto& ct = r.sections[diagread::kCounters];
  EXPECT_EQ(diagread::s32(&ct[4]), -123456);
  EXPECT_EQ(diagread::s16(&ct[14]), 17);

  const auto& en = r.sections[diagread::kEnergies];
  EXPECT_EQ(en[0], 1);
  EXPECT_EQ(diagread::s16(&en[5]), 1);
  // The energies section lists DivergeCount in reverse at 2-byte steps: index 3 at offset 7
  // through index 0 at offset 13.
  EXPECT_EQ(diagread::s16(&en[7]), 44);   // counter 4 first
  EXPECT_EQ(diagread::s16(&en[13]), 11);  // counter 1 last
  // Writing the energies section clears DivergedBlock, so it does not fire again.
  EXPECT_EQ(inst->Filter.DivergedBlock, 0);

  const auto& nl = r.sections[diagread::kNlp];
  EXPECT_EQ(std::memcmp(nl.data(), inst->NlpDiag.Bytes, 220), 0);
  EXPECT_EQ(diagread::be32(&nl[227]), inst->Cfg.ConfigFlags);
  EXPECT_EQ(diagread::be32(&nl[239]), inst->Cfg.ConfigModes);
  // These bytes hold the configured dB values in 3 dB units, as the comments show.
  EXPECT_EQ(static_cast<int8_t>(nl[243]), 3);  // DefaultErl 9 / 3
  EXPECT_EQ(nl[244], 2);                       // ReservedDb 6 / 3
  EXPECT_EQ(diagread::be16(&nl[245]), 4u);

  const auto& tn = r.sections[diagread::kTone];
  // The Sin detector's part of the tone section starts at byte 37; its Power is 16 bytes into that
  // part.
  EXPECT_EQ(diagread::s32(&tn[37 + 16]), 0x11223344);  // Sin detector's Power

  // Each trigger fires once: the next record is bare again.
  EXPECT_EQ(Call(ch, in, in, out, out)[0].bytes, 12u);
  // A new change in PresenceChanges re-arms only the tone section, which is flagged in flagsA.
  inst->SinToneDetector.PresenceChanges = 2;
  EXPECT_EQ(Call(ch, in, in, out, out)[0].flagsA, 0x01);
}

// For call sizes that do and do not divide 32, the records of each call carry consecutive sample
// counts 32 apart and each stays within kDiagMaxRecordBytes.
TEST(DiagRecords, RecordsOfOneCallAddUpAndStayInTheBuffer) {
  for (int spc : {160, 100, 4, 1}) {
    EcChannelConfig cfg = DefaultConfig();
    cfg.DiagMode = EC_DIAG_TDM_FULL;
    cfg.SamplesPerCall = spc;
    Channel ch(cfg);
    ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
    std::vector<int16_t> rin(spc), sin(spc), rout(spc), sout(spc);
    uint32_t expectCount = 0;
    for (int c = 0; c < 3200 / spc; ++c) {
      for (int i = 0; i < spc; ++i) {
        rin[i] = static_cast<int16_t>(((c * spc + i) * 37) % 4000 - 2000);
        sin[i] = static_cast<int16_t>(rin[i] / 4);
      }
      auto recs = Call(ch, rin.data(), sin.data(), rout.data(), sout.data());
      for (const Record& r : recs) {
        EXPECT_EQ(r.sampleCount, expectCount);
        expectCount += 32;
        EXPECT_LE(r.bytes, kDiagMaxRecordBytes);
      }
    }
    // Only whole 32-sample blocks make records: for spc 100, 32 calls feed 3200 samples, which
    // gives 100 blocks and a final count of 3200.
    EXPECT_EQ(expectCount, static_cast<uint32_t>(3200 / spc * spc / 32 * 32));
  }
}

// The spare section appears once per four-block frame, on its last block (b % 4 == 3).
TEST(DiagRecords, SpareOncePerFrameAndDefaultConfigurationWords) {
  EcChannelConfig cfg = DefaultConfig();
  cfg.DiagMode = EC_DIAG_TDM_FULL;
  Channel ch(cfg);
  ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
  int16_t rin[32], sin[32], out[32];
  int nlpSections = 0;
  for (int b = 0; b < 64; ++b) {
    for (int i = 0; i < 32; ++i) {
      rin[i] = static_cast<int16_t>(((32 * b + i) * 7919) % 6000 - 3000);
      sin[i] = static_cast<int16_t>(rin[i] / 5);
    }
    auto recs = Call(ch, rin, sin, out, out);
    ASSERT_EQ(recs.size(), 1u);
    // The send-path gain decision of a frame's last block.
    EXPECT_EQ(recs[0].has(diagread::kSpare), b % 4 == 3) << b;
    if (recs[0].has(diagread::kNlp)) {
      ++nlpSections;
      const auto& nl = recs[0].sections[diagread::kNlp];
      EXPECT_EQ(diagread::be32(&nl[227]), 0x001C0006u);  // NLP, CN, ACTIVE, both DC removals
      EXPECT_EQ(diagread::be32(&nl[231]), 0u);
      EXPECT_EQ(diagread::be32(&nl[235]), 0u);
      EXPECT_EQ(diagread::be32(&nl[239]), 0x02488092u);  // segregations 18, ratios 2, TDM FULL
      EXPECT_EQ(nl[243], 3);
      EXPECT_EQ(nl[244], 2);
      EXPECT_EQ(diagread::be16(&nl[245]), 4u);
      EXPECT_EQ(diagread::be16(&nl[247]), 0u);
    }
  }
  EXPECT_GT(nlpSections, 0);
}

// DiagWriteRecord is called directly with a 120-byte limit: header 12 + Sout 66 + counters 18 = 96
// fits, but the 1006-byte state section does not.
TEST(DiagRecords, SectionsThatDoNotFitWaitForALaterRecord) {
  EcChannelConfig cfg = DefaultConfig();
  cfg.EcMode = EC_MODE_POWERDOWN;
  cfg.ToneDetectEnable = 0;
  cfg.DiagMode = EC_DIAG_TDM_SOUT;
  Channel ch(cfg);
  ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
  EcInstance* inst = ch.state();
  inst->Filter.EstimateChanges = 1;  // a 1006-byte state section
  inst->Filter.MonitorChanges = 1;   // an 18-byte counters section
  std::vector<uint8_t> buf(200, 0xEE);
  int16_t blk[32] = {};
  uint32_t bytes = 0;
  const EcChannelProcessParams rec{blk, blk, blk, blk, &bytes, buf.data()};
  DiagWriteRecord(inst, &rec, 120);
  EXPECT_EQ(bytes, 12u + 66 + 18);
  // No byte past the 120-byte limit may change, even though the buffer is larger.
  for (size_t i = 120; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0xEE);
  std::vector<Record> recs;
  std::string why;
  ASSERT_TRUE(diagread::Parse(buf.data(), bytes, recs, why)) << why;
  EXPECT_TRUE(recs[0].has(diagread::kCounters));
  EXPECT_FALSE(recs[0].has(diagread::kState));
  std::vector<uint8_t> big(2000);
  const EcChannelProcessParams rec2{blk, blk, blk, blk, &bytes, big.data()};
  // With room to spare, the deferred state section is written; counters is not repeated because
  // its trigger was already spent.
  DiagWriteRecord(inst, &rec2, static_cast<uint32_t>(big.size()));
  EXPECT_EQ(bytes, 12u + 66 + 1006);
}

// A 2100 Hz tone at amplitude 1000 on Rin (Sin silent) must make a tone section appear from the
// Rin detector, with ToneState and TonePresent both 1.
TEST(DiagRecords, ToneOnsetThroughTheApi) {
  EcChannelConfig cfg = DefaultConfig();
  cfg.DiagMode = EC_DIAG_TDM_OFF;
  Channel ch(cfg);
  ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
  int16_t rin[32], sin[32] = {}, out[32];
  int toneRecord = -1;
  for (int b = 0; b < 150 && toneRecord < 0; ++b) {
    for (int i = 0; i < 32; ++i)
      rin[i] = static_cast<int16_t>(std::lround(1000 * std::sin(2 * M_PI * 2100.0 * (32 * b + i) / 8000.0)));
    auto recs = Call(ch, rin, sin, out, out);
    for (const Record& r : recs)
      if (r.has(diagread::kTone)) {
        toneRecord = b;
        EXPECT_EQ(r.sections.at(diagread::kTone)[2], 1);  // Rin detector: ToneState 1
        EXPECT_EQ(r.sections.at(diagread::kTone)[3], 1);  // TonePresent
      }
  }
  // Four blocks to pass the narrowband hysteresis, then 75 qualifying ones.
  EXPECT_GE(toneRecord, 75);
  // The window of 75 to 85 blocks covers the four hysteresis blocks plus the 75 qualifying blocks,
  // with slack for detection latency.
  EXPECT_LE(toneRecord, 85);
}

}  // namespace
