// Diagnostic record writer: shifts and stores only, no allocation.
#include "engine/diag.h"

#include <cstring>

#include "engine/ec_instance.h"

namespace {

// Big-endian writer.
struct Out {
  // Write cursor: each writer stores its bytes at p and then moves p past them, so consecutive
  // calls lay fields end to end with no padding.
  uint8_t* p;
  void u8(uint32_t v) { *p++ = static_cast<uint8_t>(v); }
  // High byte first, so 0x1234 is stored as 12 34.
  void u16(uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
    p += 2;
  }
  void u32(uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
    p += 4;
  }
  // The cast keeps the low 16 bits as two's complement, so -2 goes out as FF FE.
  void i16(int32_t v) { u16(static_cast<uint16_t>(v)); }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void zeros(uint32_t n) {
    std::memset(p, 0, n);
    p += n;
  }
  void samples(const int16_t* x, int n) {
    for (int i = 0; i < n; ++i) i16(x[i]);
  }
};

// Fixed-offset writers: they leave any Out cursor where it is, for fields whose position is fixed
// rather than following the previous field.
void PutI16At(uint8_t* p, int32_t v) {
  p[0] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void PutI32At(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u >> 24);
  p[1] = static_cast<uint8_t>(u >> 16);
  p[2] = static_cast<uint8_t>(u >> 8);
  p[3] = static_cast<uint8_t>(u);
}

// Both detectors go through here in the same order. The sizes add up to 37 bytes per detector, so
// two detectors fill the 74-byte tone payload exactly.
void WriteDetector(Out& o, const ToneDetector& d) {
  o.u16(d.Phase);
  o.u8(d.ToneState);
  o.u8(d.TonePresent);
  o.u16(d.ReleaseCount);
  o.i16(d.PresenceRamp);
  o.i32(d.InPhase);
  o.i32(d.Quadrature);
  o.i32(d.Power);
  o.i16(d.PrevAngle);
  o.i32(d.PhaseSum);
  o.i32(d.PhaseTrack);
  o.i16(d.PhaseStep);
  o.u16(d.ReversalCount);
  o.u8(d.InReversal);
  o.u8(d.RatioCount);
  o.u8(d.RatioOk);
}

}  // namespace

// S8(b) expands to b through b+7, so the sixteen rows give slot i = i for every i in 0..127.
const uint8_t kDiagCoefficientSlot[128] = {
#define S8(b) b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7
    S8(0),  S8(8),  S8(16), S8(24), S8(32), S8(40), S8(48), S8(56),
    S8(64), S8(72), S8(80), S8(88), S8(96), S8(104), S8(112), S8(120)
#undef S8
};

// The payload is only zeros; its length still has to match kDiagSparePayload.
int32_t DiagSectionSpare(EcInstance*, uint8_t* pos) {
  std::memset(pos, 0, kDiagSparePayload);
  return kDiagSparePayload;
}

// The payload is zeroed first because the cursor fields end at byte 52, and the fixed-offset
// writes skip bytes 52..57, 60..79 and any unused partition entries. Those gaps must read as 0.
int32_t DiagSectionState(EcInstance* inst, uint8_t* pos) {
  const EcSearchState& s = inst->Search;
  const EcFilterState& f = inst->Filter;
  const EcRefineState& r = inst->Refine;
  std::memset(pos, 0, kDiagStatePayload);
  Out o{pos};
  o.u32(inst->SampleCount);
  o.i16(f.EstimateStatus);
  o.i16(s.EchoPartition);
  o.i32(s.FarAutoAccumulator[0]);
  const int32_t n = s.PartitionCount;
  // An EchoPartition outside 0..PartitionCount-1 reports an energy of 0 instead of indexing the
  // array.
  o.i32(s.EchoPartition >= 0 && s.EchoPartition < n ? s.PartitionEnergies[s.EchoPartition] : 0);
  o.i32(f.EdgeEnergy[1]);
  o.i32(f.EdgeEnergy[0]);
  o.i16(s.PartitionEnergyShift);
  o.i16(r.PassCount);
  o.i16(r.Quality);
  o.i16(r.BestPass);
  o.i16(r.BestQuality);
  o.i32(r.InitialResidualPower);
  o.i16(r.InitialResidualPowerExp);
  o.i32(r.ResidualPower);
  o.i16(r.ResidualPowerExp);
  o.i32(r.BestResidualPower);
  o.i16(r.BestResidualPowerExp);
  PutI16At(pos + 58, inst->Cfg.PartitionCount);
  PutI16At(pos + 80, s.PartitionCount);
  // Writes at most 32 energies, 4 bytes each, from byte 82 to byte 209. With n below 32, the
  // remaining entries keep the zero fill.
  for (int i = 0; i < 32 && i < n; ++i) PutI32At(pos + 82 + 4 * i, s.PartitionEnergies[i]);
  // The Solution block is 128 x 4 bytes from byte 210. Coefficient i lands at 210 + 4 x slot(i),
  // so a reader using the same table finds it.
  for (int i = 0; i < 128; ++i) PutI32At(pos + 210 + 4 * kDiagCoefficientSlot[i], r.Solution[i]);
  // 722 = 210 + 512, the first byte after the Solution block. The cursor resumes there.
  o.p = pos + 722;
  o.i16(r.SolutionExp);
  o.i16(r.InputShift);
  o.i16(f.AcceptFrame);
  o.i32(f.MonitorErrorOld);
  o.i32(f.MonitorErrorNew);
  o.i16(f.MonitorBlocks);
  // The taps take 2 bytes each from 738 to 993. The five trailing fields then end at 1004, the
  // full payload.
  for (int i = 0; i < 128; ++i) PutI16At(pos + 738 + 2 * kDiagCoefficientSlot[i], f.FilterTaps[i]);
  PutI16At(pos + 994, f.FilterExp);
  PutI16At(pos + 996, f.ActiveFilterPartition);
  // Window shifts (samples past the partition's window): running filter,
  // search grid, candidate.
  PutI16At(pos + 998, f.ActiveFilterShift);
  PutI16At(pos + 1000, s.SearchShift);
  PutI16At(pos + 1002, f.CandidateShift);
  return kDiagStatePayload;
}

// 4 + 4 + 4 + 2 + 2 bytes make the 16-byte payload.
int32_t DiagSectionCounters(EcInstance* inst, uint8_t* pos) {
  const EcFilterState& f = inst->Filter;
  Out o{pos};
  o.u32(inst->SampleCount);
  o.i32(f.MonitorErrorOld);
  o.i32(f.MonitorErrorNew);
  o.i16(f.MonitorBlocks);
  o.i16(f.EstimateStatus);
  return kDiagCountersPayload;
}

// DivergedBlock is cleared once it is written, so each Energies section reports only what was set
// since the previous one.
int32_t DiagSectionEnergies(EcInstance* inst, uint8_t* pos) {
  EcFilterState& f = inst->Filter;
  Out o{pos};
  o.u8(1);
  o.u32(inst->SampleCount);
  o.i16(f.DivergedBlock);
  f.DivergedBlock = 0;
  // DivergeCount goes out from index 3 down to 0.
  for (int k = 3; k >= 0; --k) o.i16(f.DivergeCount[k]);
  o.i16(f.BypassHold);
  o.u32(f.HoldStartSample);
  o.i16(f.HoldFarSpeechBlocks);
  o.i32(f.HoldStartFarEnergy);
  o.zeros(2);
  o.i32(f.FarAbsSum);
  o.i32(f.FarAbsSumMin);
  return kDiagEnergiesPayload;
}

// NlpDiagState is copied raw in host byte order. The 33 big-endian bytes after it bring the
// section to 253.
int32_t DiagSectionNlp(EcInstance* inst, uint8_t* pos) {
  const EcSearchState& s = inst->Search;
  const EcPackedConfig& c = inst->Cfg;
  static_assert(sizeof(NlpDiagState) == 220);
  std::memcpy(pos, &inst->NlpDiag, sizeof(NlpDiagState));
  Out o{pos + sizeof(NlpDiagState)};
  o.i16(s.HistoryScore);
  o.i16(s.HistoryDepth);
  o.u8(static_cast<uint16_t>(s.StrongLow));
  o.u8(static_cast<uint16_t>(s.StrongMid));
  o.u8(static_cast<uint16_t>(s.StrongHigh));
  o.u32(c.ConfigFlags);
  o.u32(c.Word1);
  o.u32(c.Word2);
  o.u32(c.ConfigModes);
  o.u8(static_cast<uint8_t>(c.DefaultErlSteps));
  o.u8(c.ReservedSteps);
  o.u16(c.PartitionCount);
  o.u16(c.PartitionOffset);
  o.i16(s.SearchFrame);
  o.i16(s.SearchLength);
  return kDiagNlpPayload;
}

int32_t DiagSectionTone(EcInstance* inst, uint8_t* pos) {
  Out o{pos};
  WriteDetector(o, inst->RinToneDetector);
  WriteDetector(o, inst->SinToneDetector);
  return kDiagTonePayload;
}

// The 12-byte header is reserved up front and filled in last, once both flag bytes are known.
int32_t DiagWriteRecord(EcInstance* inst, const EcChannelProcessParams* rec, uint32_t capacity) {
  const uint8_t mode = inst->Cfg.DiagMode;
  uint8_t* const start = rec->DiagBuffer;
  uint32_t len = kDiagHeaderBytes;
  *rec->DiagBytes = 0;
  if (capacity < kDiagHeaderBytes) return 0;
  uint8_t flagsA = 0, flagsB = 0;

  // A section is written only when it fits the room left; true when written.
  auto section = [&](uint32_t payload, auto&& fill) -> bool {
    // Each section takes a 2-byte length plus its payload, and the length counts itself: a 64-byte
    // Sout payload occupies 66 bytes and stores 66.
    if (len + 2 + payload > capacity) return false;
    uint8_t* p = start + len;
    PutI16At(p, static_cast<int32_t>(payload + 2));
    fill(p + 2);
    len += 2 + payload;
    return true;
  };

  // Sout samples go out in both TDM modes; the four-stream section only in the full mode.
  if (mode == EC_DIAG_TDM_SOUT || mode == EC_DIAG_TDM_FULL) {
    if (section(kDiagSoutPayload, [&](uint8_t* p) { Out{p}.samples(rec->SoutSamples, kEcBlock); }))
      flagsB |= kDiagFlagBSout;
  }
  if (mode == EC_DIAG_TDM_FULL) {
    const bool powerdown = inst->Cfg.EcMode == EC_MODE_POWERDOWN;
    const int16_t* error = EcErrorFrame(inst) + EcSlot(inst);
    if (section(kDiagStreamPayload, [&](uint8_t* p) {
          Out o{p};
          o.samples(rec->RinSamples, kEcBlock);
          o.samples(rec->SinSamples, kEcBlock);
          // In power-down mode every error sample is replaced by the same fixed word instead of
          // reading the error frame.
          for (int i = 0; i < kEcBlock; ++i) o.u16(powerdown ? 0xCAFEu : static_cast<uint16_t>(error[i]));
          o.samples(rec->RoutSamples, kEcBlock);
        }))
      flagsB |= kDiagFlagBStream;
  }

  // An event section goes out when its counter moved since it was last
  // reported; one that does not fit stays pending.
  auto event = [&](uint16_t counter, int16_t& seen, uint32_t payload, int32_t (*write)(EcInstance*, uint8_t*),
                   uint8_t flag) {
    // When the counter is unchanged, or the section does not fit, seen keeps its old value, so the
    // section is tried again in the next record.
    if (counter == static_cast<uint16_t>(seen) || !section(payload, [&](uint8_t* p) { write(inst, p); })) return;
    flagsB |= flag;
    seen = static_cast<int16_t>(counter);
  };
  DiagState& d = inst->Diag;
  event(static_cast<uint16_t>(inst->Bg.SendGainCalls), d.SpareSeen, kDiagSparePayload, DiagSectionSpare,
        kDiagFlagBSpare);
  event(inst->Filter.EstimateChanges, d.StateSeen, kDiagStatePayload, DiagSectionState, kDiagFlagBState);
  event(inst->Filter.MonitorChanges, d.CountersSeen, kDiagCountersPayload, DiagSectionCounters,
        kDiagFlagBCounters);
  event(inst->Filter.DivergenceChanges, d.EnergiesSeen, kDiagEnergiesPayload, DiagSectionEnergies,
        kDiagFlagBEnergies);
  event(NlpDiagFrameUpdates(inst), d.NlpSeen, kDiagNlpPayload, DiagSectionNlp, kDiagFlagBNlp);
  ToneDetector& rt = inst->RinToneDetector;
  ToneDetector& st = inst->SinToneDetector;
  // Either detector's PresenceChanges moving triggers the section. Both detectors are then marked
  // as reported together, since the section holds both.
  if ((rt.PresenceChanges != rt.DiagPresenceChanges || st.PresenceChanges != st.DiagPresenceChanges) &&
      section(kDiagTonePayload, [&](uint8_t* p) { DiagSectionTone(inst, p); })) {
    flagsA |= kDiagFlagATone;
    rt.DiagPresenceChanges = rt.PresenceChanges;
    st.DiagPresenceChanges = st.PresenceChanges;
  }

  // Header: sample count (4), a fixed word (4), flagsA at byte 8, flagsB at byte 9, and a fixed
  // 16-bit word, 12 bytes in all.
  Out h{start};
  h.u32(inst->SampleCount);
  h.u32(0x00020002u);
  h.u8(flagsA);
  h.u8(flagsB);
  h.u16(0x0005u);
  *rec->DiagBytes = len;
  return 0;
}
