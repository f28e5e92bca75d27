#include "engine/sb_analysis.h"

#include "engine/dsp.h"
#include "engine/ec_instance.h"
#include "engine/fx.h"
#include "sp/core/sp_exact.h"

namespace {

// re^2 + im^2 of the 128 pk2 pairs (pair 0: DC and Nyquist), exact in
// unsigned 32 bits (at most 2^31).
void BinPowers(const int16_t* spec, uint32_t* power) {
  for (int k = 0; k < 128; ++k) {
    const int32_t re = spec[2 * k];
    const int32_t im = spec[2 * k + 1];
    power[k] = static_cast<uint32_t>(re * re) + static_cast<uint32_t>(im * im);
  }
}

// The bin powers in int32: only two values of -32768 exceed it; they
// saturate.
void PowerSpectrum(const int16_t* spec, int32_t* power) {
  uint32_t p[128];
  BinPowers(spec, p);
  for (int k = 0; k < 128; ++k) power[k] = p[k] > INT32_MAX ? INT32_MAX : static_cast<int32_t>(p[k]);
}

// Band energies of a pk2 spectrum: E[0] DC^2, E[32] Nyquist^2, E[b] the
// squares of bins 4b-3 .. 4b+3 (what DspSumSquaresI16 gives for them, from
// one pass over the bins).
void BandEnergies(const int16_t* spec, int32_t* e) {
  e[0] = static_cast<int32_t>(spec[0]) * spec[0];
  e[32] = static_cast<int32_t>(spec[1]) * spec[1];
  uint32_t p[128];
  BinPowers(spec, p);
  for (int b = 1; b < 32; ++b) {
    uint64_t sum = 0;
    for (int k = 4 * b - 3; k <= 4 * b + 3; ++k) sum += p[k];
    e[b] = sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
  }
}

// Bands 3, 7 and 10 of a level entry into the three rows of a level track.
void StoreTrack(int8_t* track, int32_t length, int32_t t, const int8_t* entry) {
  track[t] = entry[3];
  track[length + t] = entry[7];
  track[2 * length + t] = entry[10];
}

// Transform of a frame SbScaleFrame scaled by s, zero-padded (in place), and
// its 33 level codes.
void ScaledLevels(EcInstance* inst, int16_t* buf, int16_t s, int8_t* out) {
  DspFwdReal256(inst->Workspace, buf);
  int32_t energy[33];
  BandEnergies(buf, energy);
  FxLevelCode(energy, 33, s, out);
}

}  // namespace

void SbFrameLevels(EcInstance* inst, const int16_t* x, const int16_t* window, int8_t* out) {
  int16_t buf[256];
  const int16_t s = SbScaleFrame(x, buf);
  if (window != nullptr) DspMulI16(buf, window, 128, 15, buf);
  ScaledLevels(inst, buf, s, out);
}

int16_t SbScaleFrame(const int16_t* x, int16_t* buf) {
  int16_t e = 0;
  FxExponentI16(x, 128, &e);
  const int16_t s = static_cast<int16_t>(14 - e);
  DspShiftLeftI16(x, 128, static_cast<uint16_t>(s), buf);
  DspZeroI16(buf + 128, 128);
  return s;
}

void SbAnalyzeBlock(EcInstance* inst, const int16_t* x, int16_t* buf, int8_t* out, int16_t* fine) {
  SbAnalysisState& sb = inst->Sb;
  const int16_t s = SbScaleFrame(x, buf);
  inst->Nlp.LastAnalysisShift = s;

  if (sb.DualToneCheck == 1) {
    int16_t scratch[256];
    int32_t power[128];
    DspCopyI16(buf, 256, scratch);
    DspMulI16(scratch, kSbWelch128.data(), 128, 15, scratch);
    DspFwdReal256(inst->Workspace, scratch);
    PowerSpectrum(scratch, power);
    if (SbIsNarrowband(inst, power) == 1) {
      sb.DualToneHold = static_cast<int16_t>(inst->Cfg.PartitionCount);
    } else if (sb.DualToneHold > 0) {
      sb.DualToneHold = static_cast<int16_t>(sb.DualToneHold - 1);
    }
    sb.DualToneCheck = 0;
  }

  ScaledLevels(inst, buf, s, out);
  if (fine != nullptr) DspCopyI16(buf, 256, fine);
  DspShiftRightI16InPlace(buf, 256, static_cast<uint16_t>(s));
}

void SbFarEndAnalysis(EcInstance* inst) {
  SbAnalysisState& sb = inst->Sb;
  NlpEstimatorState& nlp = inst->Nlp;
  NlpLevelRings& rings = inst->Rings;
  const int32_t n = inst->Cfg.PartitionCount;
  const int32_t o = inst->Cfg.PartitionOffset;
  const int32_t len = rings.RingLength;
  const int32_t slot = sp::mod_pos<int32_t>(rings.RingWriteIndex, len);
  const int32_t tl = rings.TrackLength;
  const int32_t t = sp::mod_pos<int32_t>(rings.TrackIndex, tl);

  NlpUpdateLevelHistory(inst);
  sb.DualToneCheck = 1;

  // Far end.
  int8_t* farEntry = rings.FarLevelRing + 33 * slot;
  DspCopyI16(sb.FarSpectrum, 256, sb.PrevSpectrum);
  SbAnalyzeBlock(inst, inst->FarFrame, sb.FarSpectrum, farEntry);
  if (inst->Cfg.EcMode == EC_MODE_ACTIVE) EcStoreFarSpectrum(inst, sb.PrevSpectrum, sb.FarSpectrum);
  if (nlp.FarActive == 1) {
    EcComputeCrossSpectrum(inst, sb.PrevSpectrum, sb.FarSpectrum, nlp.FarCrossSpectrum);
    nlp.FarActiveFrames = static_cast<uint8_t>(nlp.FarActiveFrames + 1);
  }
  nlp.FarFrames = static_cast<uint8_t>(nlp.FarFrames + 1);
  StoreTrack(rings.FarTrack, tl, t, farEntry);

  // Far window shifted back by half a frame.
  {
    const int16_t k = nlp.PrevFarShift < nlp.LastAnalysisShift ? nlp.PrevFarShift : nlp.LastAnalysisShift;
    int16_t scratch[256];
    DspShiftLeftI16(nlp.PrevFarHalf, 64, static_cast<uint16_t>(k), scratch);
    DspShiftLeftI16(inst->FarFrame, 64, static_cast<uint16_t>(k), scratch + 64);
    DspZeroI16(scratch + 128, 128);
    DspFwdReal256(inst->Workspace, scratch);
    int32_t energy[33];
    BandEnergies(scratch, energy);
    int8_t* shiftEntry = rings.FarShiftLevelRing + 33 * slot;
    FxLevelCode(energy, 33, k, shiftEntry);
    StoreTrack(rings.FarShiftTrack, tl, t, shiftEntry);
    nlp.PrevFarShift = nlp.LastAnalysisShift;
    DspCopyI16(inst->FarFrame + 64, 64, nlp.PrevFarHalf);
  }

  // Far-end band maximum over the far-peak window (ages O + p).
  {
    for (int b = 0; b < 33; ++b) sb.EchoLevel[b] = kSbEmptyLevel;
    const int32_t lo = nlp.FarPeakWindowLo;
    const int32_t hi = nlp.FarPeakWindowHi;
    const int32_t upper = (hi == n - 1 && lo != 0) ? n : hi;
    for (int32_t p = lo; p <= upper; ++p) {
      const int32_t idx = sp::mod_pos<int32_t>(len + slot - o - p, len);
      FxMaxBytesIntoI16(rings.FarLevelRing + 33 * idx, 33, sb.EchoLevel);
      FxMaxBytesIntoI16(rings.FarShiftLevelRing + 33 * idx, 33, sb.EchoLevel);
    }
  }

  // Receive path.
  {
    int16_t scratch[256];
    SbAnalyzeBlock(inst, EcRinFrame(inst), scratch, sb.RinLevelEntry);
    for (int b = 0; b < 32; ++b) sb.RinLevel[b] = sb.RinLevelEntry[b];
  }

  // Near end.
  int8_t* nearEntry = rings.NearLevelRing + 33 * slot;
  DspCopyI16(sb.NearSpectrum, 256, sb.PrevSpectrum);
  SbAnalyzeBlock(inst, EcNearFrame(inst), sb.NearSpectrum, nearEntry, sb.NearSpectrumFine);
  sb.NearSpectrumShift = nlp.LastAnalysisShift;
  if (nlp.WindowAge > nlp.EchoWindowLo) {
    if (nlp.NearActive == 1)
      EcComputeCrossSpectrum(inst, sb.PrevSpectrum, sb.NearSpectrum, nlp.EchoCrossSpectrum0);
    nlp.EchoFrames0 = static_cast<uint8_t>(nlp.EchoFrames0 + 1);
  }
  if (nlp.WindowAge > nlp.EchoWindowHi && inst->Filter.FilterInstalled == 0) {
    if (nlp.NearActive == 1)
      EcComputeCrossSpectrum(inst, sb.PrevSpectrum, sb.NearSpectrum, nlp.EchoCrossSpectrum1);
    nlp.EchoFrames1 = static_cast<uint8_t>(nlp.EchoFrames1 + 1);
  }
  StoreTrack(rings.NearTrack, tl, t, nearEntry);

  for (int b = 0; b < 33; ++b) sb.RinEchoLevel[b] = kSbEmptyLevel;
}

void SbNarrowbandMonitor(EcInstance* inst) {
  SbAnalysisState& sb = inst->Sb;
  int16_t scratch[256];
  DspCopyI16(sb.MonitorBlock, 32, scratch);
  DspCopyI16(EcNearFrame(inst) + EcSlot(inst), 32, scratch + 32);
  int16_t e = 0;
  FxExponentI16(scratch, 64, &e);
  DspShiftLeftI16(scratch, 64, static_cast<uint16_t>(14 - e), scratch);
  DspZeroI16(scratch + 64, 192);
  DspMulI16(scratch, kSbWelch64.data(), 64, 15, scratch);
  DspFwdReal256(inst->Workspace, scratch);
  int32_t power[128];
  PowerSpectrum(scratch, power);
  if (SbIsNarrowband(inst, power) == 1) {
    // Only a pair of the near end's own is passed: speech echo can look like
    // a dual tone over 8 ms, and the bypass would let it through
    // unsuppressed, so the near end must also count as talking (Nf).
    sb.DualToneBypass = sb.DualToneHold == 0 && inst->Nf.NearTalkHold > 0 ? 2 : 0;
  } else if (sb.DualToneBypass > 0) {
    sb.DualToneBypass = static_cast<int16_t>(sb.DualToneBypass - 1);
  } else {
    sb.DualToneBypass = 0;
  }
}

namespace {

struct NarrowbandParams {
  int L, H, R;
  int low[4];
  int high[4];
  int a;
};
constexpr NarrowbandParams kNarrowband[2] = {
    {15, 61, 35, {22, 25, 27, 30}, {39, 43, 47, 52}, 6},
    {8, 30, 17, {11, 13, 14, 15}, {18, 21, 23, 27}, 3},
};

int Dist(int a, int b) { return a > b ? a - b : b - a; }

}  // namespace

int16_t SbIsNarrowband(EcInstance* inst, const int32_t* power) {
  const NarrowbandParams& q = kNarrowband[EcCfgBandMode(inst) == 1 ? 1 : 0];
  int32_t p[128];
  for (int k = 0; k < 128; ++k) p[k] = power[k] >> 7;

  // Each p is below 2^24, so sums of up to 128 of them fit int32.
  int32_t all = 0, in = 0;
  for (int k = 0; k < 128; ++k) all += p[k];
  for (int k = q.L; k < q.H; ++k) in += p[k];
  int64_t outside = all - in, inside = in;
  if (outside == 0) outside = 1;
  if (inside == 0) inside = 1;

  // First largest values (selects rather than branches on the data).
  int32_t v = 0, w = 0;
  for (int k = q.L; k < q.R; ++k) {
    const bool up = power[k] > v;
    v = up ? power[k] : v;
    w = up ? k : w;
  }
  int32_t A = 0, B = 0;
  for (int k = 35; k <= 64; ++k) {
    const bool up = power[k] > A;
    A = up ? power[k] : A;
    B = up ? k : B;
  }

  const bool lowOn = Dist(w, q.low[0]) <= 2 || Dist(w, q.low[3]) <= 2 || Dist(w, q.low[1]) <= 1 ||
                     Dist(w, q.low[2]) <= 1;
  bool highOn = false;
  for (int h : q.high) highOn = highOn || Dist(B, h) <= 2;

  const int64_t ratio = inside / outside;
  if (ratio > 900) {
    // A single peak is no tone pair.
    if (v == 0 || A == 0) return 0;
    const int32_t big = v > A ? v : A;
    const int32_t small = v > A ? A : v;
    return big / small <= 4 ? 1 : 0;
  }
  if (ratio <= 500 || !lowOn || !highOn) return 0;
  int64_t C = 0, D = 0, Q = 0;
  for (int k = w - q.a; k <= w + q.a; ++k) C += p[k];
  for (int k = B - q.a; k <= B + q.a; ++k) D += p[k];
  for (int k = 0; k < 128; ++k) {
    if (k < w - q.a || k > B + q.a || (k > w + q.a && k < B - q.a)) Q += p[k];
  }
  int64_t q2 = Q >> 1;
  if (q2 == 0) q2 = 1;
  return ((C >> 1) + (D >> 1)) / q2 > 100 ? 1 : 0;
}
