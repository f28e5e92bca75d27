#include "engine/band_gains.h"

#include "engine/dsp.h"
#include "engine/ec_instance.h"
#include "engine/fx.h"
#include "engine/sb_analysis.h"
#include "sp/core/sp_exact.h"

const int16_t kCnHannWindow[64] = {
    0,     78,    314,   705,   1247,  1934,  2761,  3719,  4798,  5990,  7281,  8660,  10114,
    11628, 13187, 14778, 16384, 17989, 19580, 21140, 22653, 24107, 25486, 26777, 27969, 29049,
    30006, 30833, 31520, 32062, 32453, 32689, 32767, 32689, 32453, 32062, 31520, 30833, 30006,
    29048, 27969, 26777, 25486, 24107, 22653, 21139, 19580, 17989, 16383, 14777, 13187, 11627,
    10113, 8660,  7281,  5989,  4798,  3718,  2761,  1934,  1247,  705,   314,   78};

const int16_t kFilterHalfWindow[16] = {0,     623,   2399,  5056,  8191, 11326, 13984, 15759,
                                       16384, 15759, 13984, 11326, 8191, 5056,  2399,  623};

namespace {

struct BandScan {
  int32_t k;    // bands with a gain above 0
  int32_t low;  // lowest of them (32 when none)
  int32_t gap;  // largest distance between successive ones (-1 with fewer than two)
};

BandScan Scan(const int16_t* gains) {
  BandScan s{0, 32, -1};
  int32_t prev = -1;
  for (int32_t b = 0; b < 32; ++b) {
    if (gains[b] <= 0) continue;
    if (s.k == 0) s.low = b;
    if (prev >= 0 && b - prev > s.gap) s.gap = b - prev;
    prev = b;
    ++s.k;
  }
  return s;
}

void MuteAll(int16_t* gains) {
  for (int b = 0; b < 32; ++b) gains[b] = 0;
}

int32_t CountNonZero(const int16_t* gains, int from, int to) {
  int32_t n = 0;
  for (int b = from; b < to; ++b) n += gains[b] != 0;
  return n;
}

// Rules on the number and spread of the passing bands.
void SparseRules(EcInstance* inst, int16_t* gains, const int16_t* level, const int16_t* echo) {
  BandGainState& bg = inst->Bg;
  const bool bm1 = EcCfgBandMode(inst) == 1;
  BandScan s = Scan(gains);

  if (s.k <= 5) MuteAll(gains);

  const bool first = (s.k <= 4 && s.low > 15) || (s.k <= 8 && (s.low == 32 - s.k || s.gap > 12)) ||
                     (s.k <= 6 && s.low > 13) ||
                     (s.k >= 7 && s.k <= 12 && s.low > 17 && bg.SparseFlagA == 0);
  if (first) {
    MuteAll(gains);
    bg.SparseFlagA = s.k > 4 ? 1 : 0;
  } else {
    bg.SparseFlagA = 0;
  }

  const int32_t t = inst->Nf.ToneBand;
  if (t >= 1 && t <= 31) {
    if (t <= 9 && s.k <= 15 && CountNonZero(gains, 16, 32) > s.k / 2) {
      for (int b = 0; b < 32; ++b)
        if ((level[b] >> 2) <= (echo[b] >> 2) + 3) gains[b] = 0;
    }
    if ((s.gap > 5 && s.k <= 9) || s.k <= 6) {
      for (int b = 0; b < 32; ++b)
        if (gains[b] != 0 && (level[b] >> 2) < (echo[b] >> 2) + 3) gains[b] = 0;
    }
    if (s.k <= 17) {
      for (int b = 0; b < 32; ++b)
        if (gains[b] != 0 && (level[b] >> 2) < (echo[b] >> 2) + 2) gains[b] = 0;
    }
    s = Scan(gains);
  }

  const bool candidate = (s.k <= 4 && s.low > 15) ||
                         (s.k <= 8 && (s.low == 32 - s.k || s.gap > 12 || s.low > 13)) ||
                         (s.k >= 9 && s.k <= 12 && s.low > 17);
  if (candidate && bg.SparseFlagB == 0 && s.k > 0) {
    MuteAll(gains);
    bg.SparseFlagB = s.k > 4 ? 1 : 0;
  } else {
    bg.SparseFlagB = 0;
  }

  // Hold: after a wide-band frame narrower frames pass for a while, then mute.
  const int32_t n = CountNonZero(gains, 0, 32);
  if (n > 20) {
    bg.GainHold = bm1 ? 60 : 30;
  } else {
    bg.GainHold = static_cast<int16_t>(bg.GainHold > 0 ? bg.GainHold - 1 : 0);
    if (n != 0 && bg.GainHold == 0) {
      MuteAll(gains);
      if (n > 6) bg.GainHold = bm1 ? 40 : 20;
    }
  }
}

// A passing band lends its gain to its two neighbours on each side, except
// to the bands in `keep` (bit b: band b keeps its own gain): while no
// filter runs, a band covered by uncancelled echo borrows nothing.
void Spread(int16_t* gains, uint32_t keep) {
  int16_t table[32] = {};
  for (int b = 21; b < 32; ++b) table[b] = gains[b];
  for (int b = 3; b <= 20; ++b) {
    if (gains[b] == 0) continue;
    for (int j = b - 2; j <= b + 2; ++j)
      if (((keep >> j) & 1u) == 0) table[j] = gains[b];
  }
  for (int b = 0; b < 32; ++b)
    gains[b] = ((keep >> b) & 1u) != 0 ? gains[b] : table[b];
}

// Send-path bands that count as covered by uncancelled echo while no filter
// runs: those whose expected echo reaches their level, and those whose
// content under a taper is covered by it. The analysis takes the 128-sample
// frame without a taper, so a frame whose ends stand high leaks 15-20 dB
// below its loudest bands into every other band: uncancelled echo filled a
// far-end spectral valley (where the far end's own frames, with other ends,
// leaked far less) and the valley bands passed as if the near end talked
// there, lending their gains to the loud echo bands beside them (10-20 dB
// of echo through for a frame). The taper is the Welch window (no steps at
// the frame's ends); kWelchLoss gives back its power loss (2.7 dB). Once a
// filter runs, the error holds little echo to leak.
constexpr int32_t kWelchLoss = 4;

uint32_t UncancelledEchoBands(EcInstance* inst, const int16_t* echo, const int16_t* level) {
  if (inst->Filter.FilterInstalled == 1) return 0;
  int8_t tapered[33];
  SbFrameLevels(inst, EcErrorFrame(inst), kSbWelch128.data(), tapered);
  uint32_t bands = 0;
  for (int b = 0; b < 32; ++b)
    if (echo[b] >= level[b] || echo[b] >= tapered[b] + kWelchLoss) bands |= 1u << b;
  return bands;
}

// Comfort-noise level of a muted band with floor A. The floor is the
// minimum of the band's levels over one to two windows and lies below the
// mean power of the line noise; kCnFloorLift codes (2.25 dB) bring the
// comfort noise back to it.
constexpr int32_t kCnFloorLift = 3;

int16_t MutedComfortLevel(int32_t A) {
  return A == kBgNoComfortNoise ? kBgNoComfortNoise : sp::sat16(A + kCnFloorLift);
}

// Comfort-noise magnitude of a level code (0 for no comfort noise).
int16_t LevelMagnitude(int32_t level) {
  if (level == kBgNoComfortNoise) return 0;
  if (level > 63) return 28672;
  const int32_t q = level / 8;
  int32_t m = 0;
  if (q + 7 >= 0) m += 1 << (q + 7);
  if (q + 5 >= 0) m += (level & 3) << (q + 5);
  return static_cast<int16_t>(m);
}

}  // namespace

void SbComputeGains(EcInstance* inst, int16_t path, int16_t nlp, const int16_t* floorA,
                    const int16_t* echo, const int16_t* level, const int16_t* floorB,
                    int16_t* gains, int16_t* cnLevels, int16_t* cnShift, int16_t* calls,
                    int16_t anr, int16_t segregation, int16_t ratio, int16_t* filterAge,
                    int16_t mode) {
  BandGainState& bg = inst->Bg;
  const bool send = path == 1;
  const bool settled = inst->Nf.EchoPathSettled == 1;
  int32_t seg = -1024;
  int16_t ng = kBgUnityGain;
  if (anr == 1) {
    seg = segregation;
    ng = static_cast<int16_t>(kBgUnityGain >> (ratio & 15));
  }
  *filterAge = 0;

  const EcSearchState& search = inst->Search;
  const uint32_t uncancelled = send && nlp == 1 ? UncancelledEchoBands(inst, echo, level) : 0;
  for (int b = 0; b < 32; ++b) {
    const int32_t L = level[b];
    const int32_t eb = echo[b];
    const int32_t prev = b == 0 ? 0 : echo[b - 1];
    const int32_t next = echo[b + 1];
    const int32_t neighbours = prev < next ? prev : next;
    const int32_t cover = eb > neighbours ? eb : neighbours;
    const int32_t A = floorA[b];
    const int32_t T = A != 0 ? floorB[b] + seg : -1024;
    if (nlp != 1 || (cover < L && ((uncancelled >> b) & 1u) == 0)) {
      int32_t g;
      if (T < L) {
        g = kBgUnityGain;
        cnLevels[b] = kBgNoComfortNoise;
      } else {
        g = ng;
        // The comfort-noise code: 4 x (A >> 4) plus the step bits of A.
        cnLevels[b] = A == kBgNoComfortNoise ? kBgNoComfortNoise
                                             : static_cast<int16_t>(4 * (A >> 4) + (A & 3));
      }
      // Start-up attenuation of the linear canceller: it belongs to the
      // configuration without NLP and comfort noise, so switching either on
      // ends it as well.
      if (send && search.ConvState <= 2 && search.ConvGoodBlocks > 1 && !EcCfgNlp(inst) && EcCfgCn(inst) == 0) {
        g >>= (search.ConvGoodBlocks >> 3) % 32;
        if (g < 160) g = 160;
      }
      gains[b] = static_cast<int16_t>(g);
    } else {
      gains[b] = 0;
      cnLevels[b] = MutedComfortLevel(A);
      if (b == 1) {
        gains[0] = 0;
        cnLevels[0] = MutedComfortLevel(floorA[0]);
      }
    }
  }

  gains[32] = gains[31];
  if (!send || settled) {
    cnLevels[32] = kBgNoComfortNoise;
    gains[0] = gains[1];
    cnLevels[0] = kBgNoComfortNoise;
  } else {
    cnLevels[32] = cnLevels[31];
  }

  // Lift the levels so the quietest one is at least 0; the shift takes it
  // back. The lift is a whole number of shifts (8 codes each): a lift of
  // -m given back as (-m) >> 3 shifts left up to 7 codes (5.25 dB) in every
  // band, so the comfort noise jumped by up to 5 dB whenever the quietest
  // band's floor crossed a multiple of 8.
  int32_t m = 32767;
  for (int b = 1; b <= 32; ++b)
    if (cnLevels[b] != kBgNoComfortNoise && cnLevels[b] < m) m = cnLevels[b];
  if (m < 0) {
    const int32_t lift = (-m + 7) & ~7;
    for (int b = 0; b <= 32; ++b)
      if (cnLevels[b] != kBgNoComfortNoise) cnLevels[b] = sp::sat16(cnLevels[b] + lift);
    *cnShift = static_cast<int16_t>(lift >> 3);
  } else {
    *cnShift = 0;
  }

  // Error energy while the far end is quiet, for the start-up comfort noise.
  const bool startup = send && !settled && mode == EC_MODE_ACTIVE;
  if (startup && inst->FarTracker.BlockEnergy <= 199) {
    bg.ErrorEnergyIndex = static_cast<int16_t>((bg.ErrorEnergyIndex + 1) % 32768);
    DspEnergyI16(EcErrorFrame(inst), 128, 0, &bg.ErrorEnergyRing[bg.ErrorEnergyIndex % 16]);
  }
  int32_t avg = 0;
  DspSumI32(bg.ErrorEnergyRing, 16, 4, &avg);

  // Magnitudes.
  int16_t startupMag = 0;
  if (startup && anr == 0) {
    // Saturates: a loud error would otherwise wrap and give a wrong level.
    int16_t v = sp::sat16(avg >> 7);
    DspSqrtI16InPlace(&v, 1);
    startupMag = static_cast<int16_t>(8 * v);
  }
  bool anyStartup = false;
  for (int b = 0; b <= 32; ++b) {
    const int32_t lv = cnLevels[b];
    if (startup && anr == 0 && lv != kBgNoComfortNoise) {
      cnLevels[b] = startupMag;
      anyStartup = true;
    } else {
      cnLevels[b] = LevelMagnitude(lv);
    }
  }
  if (anyStartup) *cnShift = 0;
  if (send && settled) cnLevels[1] = 0;
  if (EcCfgCn(inst) == 0)
    for (int b = 0; b <= 32; ++b) cnLevels[b] = 0;
  *calls = sp::add16w(*calls, 1);

  SparseRules(inst, gains, level, echo);
  if (nlp == 1) Spread(gains, uncancelled);
}

int32_t SbSynthesizeFilter(EcInstance* inst, const int16_t* gains, int16_t* slot) {
  int16_t h[64];
  h[0] = gains[0];
  h[1] = gains[32];
  for (int k = 1; k < 32; ++k) {
    h[2 * k] = gains[k];
    h[2 * k + 1] = 0;
  }
  DspInvReal64(inst->Workspace, h);
  DspMulI16(h, kFilterHalfWindow + 8, 8, 15, slot + 8);
  FxWindowBackward(h, kFilterHalfWindow + 8, 8, slot + 8);
  return 0;
}

int32_t SbApplySuppression(EcInstance* inst, const int16_t* newF, const int16_t* oldF,
                           const int16_t* cn, const int16_t* x, int16_t* age, int16_t* out) {
  for (int i = 0; i < 32; ++i) out[i] = 0;
  if (*age > 0) {
    DspFir(x - 16, 32, newF, 16, out);
  } else {
    DspFirCrossfade(x - 16, 16, oldF, newF, inst->Bg.FilterBlendScratch, 16, out);
    DspFir(x, 16, newF, 16, out + 16);
  }
  const int s = (32 * inst->BlockPhase + 32) % 64;
  DspAddI16InPlace(cn + s, 32, out);
  *age = sp::add16w(*age, 32);
  return 0;
}

int32_t CnGenerate(EcInstance* inst, const int16_t* mag, int16_t* shift) {
  BandGainState& bg = inst->Bg;
  int16_t phases[64] = {};
  int16_t spec[64];

  auto segment = [&](int16_t count, int16_t* dst) {
    FxLfsr16(static_cast<uint16_t>(count), &bg.CnSeed, phases);
    spec[0] = mag[0];
    spec[1] = mag[32];
    FxPolarToRect(mag + 1, 31, phases + 1, spec + 2);
    DspInvReal64(inst->Workspace, spec);
    DspMulI16(spec, kCnHannWindow, 64, 15, dst);
    if (*shift != 0) DspShiftRightI16InPlace(dst, 64, static_cast<uint16_t>(*shift));
  };
  segment(32, bg.CnBlock);
  segment(64, bg.CnSegment);

  DspAddI16InPlace(bg.CnSegment, 32, bg.CnBlock + 32);
  DspAddI16InPlace(bg.CnTail, 32, bg.CnBlock);
  DspCopyI16(bg.CnSegment + 32, 32, bg.CnTail);
  if (EcCfgSoutAnr(inst))
    DspShiftRightI16InPlace(bg.CnBlock, 64, static_cast<uint16_t>(EcCfgSoutAnrRatio(inst)));
  return 0;
}

void SbSendGainsStep(EcInstance* inst) {
  BandGainState& bg = inst->Bg;
  NoiseFloorState& nf = inst->Nf;
  SbComputeGains(inst, 1, EcCfgNlp(inst) ? 1 : 0, nf.SendFloorA, inst->Sb.EchoLevel, nf.ErrorLevel,
                 nf.SendFloorB, bg.SendGains, bg.SendCnLevels, &bg.SendCnShift, &bg.SendGainCalls,
                 EcCfgSoutAnr(inst) ? 1 : 0, static_cast<int16_t>(EcCfgSoutAnrSegregation(inst)),
                 static_cast<int16_t>(EcCfgSoutAnrRatio(inst)), &bg.SendFilterAge,
                 static_cast<int16_t>(inst->Cfg.EcMode));
  bg.SendFilterSelect = bg.SendFilterSelect == 0 ? 1 : 0;
  SbSynthesizeFilter(inst, bg.SendGains, bg.SendFilterSlots[bg.SendFilterSelect]);
}

void SbRinGainsStep(EcInstance* inst) {
  BandGainState& bg = inst->Bg;
  NoiseFloorState& nf = inst->Nf;
  SbComputeGains(inst, 0, EcCfgRinNlp(inst) ? 1 : 0, nf.RinFloorA, inst->Sb.RinEchoLevel,
                 inst->Sb.RinLevel, nf.RinFloorB, bg.RinGains, bg.RinCnLevels, &bg.RinCnShift,
                 &bg.RinGainCalls, EcCfgRinAnr(inst) ? 1 : 0,
                 static_cast<int16_t>(EcCfgRinAnrSegregation(inst)),
                 static_cast<int16_t>(EcCfgRinAnrRatio(inst)), &bg.RinFilterAge, 2);
  bg.RinFilterSelect = bg.RinFilterSelect == 0 ? 1 : 0;
  SbSynthesizeFilter(inst, bg.RinGains, bg.RinFilterSlots[bg.RinFilterSelect]);
}
