#include "engine/noise_floor.h"

#include "engine/band_gains.h"
#include "engine/dsp.h"
#include "engine/ec_instance.h"
#include "engine/fx.h"
#include "sp/core/sp_exact.h"

#include <algorithm>

namespace {

// Near-end talk (level codes, 4 to a 3 dB step; 40 frames are 640 ms). One
// frame is not enough: speech echo crosses a path loss estimated a step too
// high in a band or two now and then.
constexpr int32_t kNearTalkEchoMargin = 4;
constexpr int32_t kNearTalkNoiseMargin = 28;
constexpr uint8_t kNearTalkRunFrames = 3;
constexpr uint8_t kNearTalkHoldFrames = 40;

// Near-end talk before any filter runs. The expected echo is then the
// far-end maximum over the whole tail less the base ERL less a step, which
// a near end 12 dB above its echo lies under in most bands whenever the far
// end talks: the frame ended with a few passing bands, and the rules on
// sparse frames muted it whole (the first words of a call were lost while
// the far end talked). The rule above cannot see this talk: its floor
// restarts at the first frame, so a near end that talks from the first
// sample sets it. Here a band counts when the error stands above the far-end
// maximum at the base ERL (kStartTalkEchoMargin over the path's own echo)
// and, once the floor's first window is over, well above that floor too
// (line noise in far-end pauses); at least kStartTalkBands bands while the
// far end talks, kNearTalkRunFrames frames running (measured over the
// standard echo paths at 6 and 10 dB loss with no near end: not once; two
// frames running: a few times). While it holds, the expected echo is taken
// with the ERL a running filter publishes at most, as once a filter runs:
// the near end passes, and with it the echo under it, for the frames of the
// talk and kStartTalkHoldFrames after.
constexpr int32_t kStartTalkEchoMargin = 8;
constexpr int32_t kStartTalkNoiseMargin = 16;
constexpr int32_t kStartTalkBands = 4;
constexpr uint8_t kStartTalkHoldFrames = 8;
constexpr int32_t kStartTalkErlSteps = 10;

// A level code less an ERL of `steps` (3 dB each, 4 codes; the ERL's code
// 1 is no loss).
int32_t LessErl(int32_t level, int32_t steps) { return level + 4 - 4 * steps; }

// The path's own echo in band b: the far-end maximum over the tail (before
// the ERL is taken off it) less the path's base ERL.
int32_t PathEcho(const EcInstance* inst, int b) { return LessErl(inst->Sb.EchoLevel[b], inst->Nlp.BaseErl[b]); }

// Floors of one path: the minima of the two slots of each pair; the frame
// is counted.
void PublishFloors(int16_t (*slotsA)[32], int16_t (*slotsB)[32], int16_t* floorA, int16_t* floorB,
                   uint32_t* count) {
  DspMinPairI16(slotsA[0], slotsA[1], 32, floorA);
  DspMinPairI16(slotsB[0], slotsB[1], 32, floorB);
  *count += 1;
}

// The floor band b has learned: the lower of the comfort-noise slots that
// have restarted once (kBgNoComfortNoise while neither has).
int32_t LearnedFloor(const int16_t (*slots)[32], int b) {
  const int16_t s0 = slots[0][b], s1 = slots[1][b];
  if (s0 == kBgNoComfortNoise) return s1;
  if (s1 == kBgNoComfortNoise) return s0;
  return s0 < s1 ? s0 : s1;
}

// Restart of a comfort-noise slot. A band whose frame may carry the path's
// echo restarts no higher than the floor learned so far (the lower of the
// slots that have learned one): an echo level would raise the comfort noise
// above the line noise for up to two windows, and a window of talk on the
// far end often has no frame without echo in a band. The floor still rises
// at the first restart in a frame without echo.
// held: the restart is held back (the near end sounds periodic); only bands
// the slot has never learned restart then. The floor is the lower of the two
// slots, so a slot left empty means no comfort noise at all, and echo of
// far-end speech sounds periodic often enough to hold a slot's restarts for
// many windows running (Sout fell silent where the echo was muted for up to
// 9 s); a first restart can only lower the floor the other slot gives.
void RestartComfortSlot(int16_t (*slots)[32], int active, const int16_t* level, uint32_t echoBands,
                        bool held) {
  for (int b = 0; b < 32; ++b) {
    if (held && slots[active][b] != kBgNoComfortNoise) continue;
    int32_t v = level[b];
    if ((echoBands >> b) & 1u) {
      const int32_t learned = LearnedFloor(slots, b);
      if (learned != kBgNoComfortNoise && learned < v) v = learned;
    }
    slots[active][b] = static_cast<int16_t>(v);
  }
}

// The noise under the path's echo. Before a filter runs every frame of a
// far-end talk spurt carries echo in a band, and the minimum of those frames
// stands 3-4 dB above the line noise; so in a band whose frame may carry
// echo the path's own echo (the far-end maximum less the base ERL) is taken
// off the frame's power before the comfort-noise floor learns from it. That
// echo is the maximum over the tail, above most frames' own echo: at most
// 3 codes (2.25 dB) come off, or the floor sinks below the noise.
// kEchoShare[d]: -10*log10(1 - 10^(-0.075*d)) in codes, at most 3, for an
// echo d codes below the level (d <= 0: all of it, capped too).
constexpr int8_t kEchoShare[8] = {3, 3, 3, 3, 3, 3, 2, 2};

void NoiseUnderEcho(const EcInstance* inst, const int16_t* level, uint32_t echoBands, int16_t* noise) {
  for (int b = 0; b < 32; ++b) {
    int32_t v = level[b];
    if ((echoBands >> b) & 1u) {
      const int32_t d = std::clamp<int32_t>(v - PathEcho(inst, b), 0, 8);
      if (d < 8) v -= kEchoShare[d];
    }
    noise[b] = sp::sat16(v);
  }
}

// One path's floors: restart the active slot of both pairs every W frames
// (unless held), otherwise follow the minimum; publish the pair minima.
// echoBands: bands whose frame may carry echo (send path only).
void UpdateFloors(EcInstance* inst, int16_t (*slotsA)[32], int16_t (*slotsB)[32], int16_t* floorA,
                  int16_t* floorB, uint32_t* count, const int16_t* level, bool sendPath,
                  uint32_t echoBands) {
  int16_t noise[32];
  NoiseUnderEcho(inst, level, echoBands, noise);
  const uint32_t v = *count;
  const uint32_t mask = static_cast<uint16_t>(inst->Cfg.FloorFrameMask0);
  const uint32_t bit = static_cast<uint16_t>(inst->Cfg.FloorWindowBit0);
  const int active = (v & bit) != 0 ? 1 : 0;
  if ((v & mask) == 0) {
    bool hold = false;
    if (sendPath) {
      NoiseFloorState& nf = inst->Nf;
      nf.SpeechHold = 0;
      SbSpeechLikely(inst);
      if (inst->SampleCount > 759999u) {
        nf.EchoPathSettled = 1;
      } else if (nf.EchoPathSettled == 0 && inst->Search.FarAutoAccumulator != nullptr &&
                 inst->Search.FarAutoAccumulator[0] > 1000) {
        int16_t flag = 0;
        EcResponsePeakiness(inst, inst->Search.FarAutoAccumulator, &flag);
        if (flag == 1) nf.SpeechHold = 1;
        else nf.EchoPathSettled = 1;
      }
      hold = nf.SpeechHold == 1;
    }
    RestartComfortSlot(slotsA, active, noise, echoBands, hold);
    if (!hold) DspCopyI16(level, 32, slotsB[active]);
  } else {
    DspMinI16InPlace(noise, 32, slotsA[active]);
    DspMinI16InPlace(level, 32, slotsB[active]);
  }
  PublishFloors(slotsA, slotsB, floorA, floorB, count);
}

// Bands in which the error may carry uncancelled echo: the path's own echo
// (the far-end maximum less the base ERL) comes within kEchoFreeMargin of
// the error level, and no filter runs or the running filter added to the
// band in this frame (its error stands above the near end: a filter that
// stops fitting the path still counts as running until it is dropped, and
// a restart on its echo lifted the comfort noise above the line noise).
// Once a filter cancels, echo frames leave mostly noise in the error and
// restart the floors as any other frame: carrying the floor through them
// would make it the minimum of an ever longer span, which sinks below the
// line noise.
constexpr int32_t kEchoFreeMargin = 8;

uint32_t EchoBands(const EcInstance* inst, const int8_t* nearEntry) {
  const bool installed = inst->Filter.FilterInstalled == 1;
  uint32_t bands = 0;
  for (int b = 0; b < 32; ++b) {
    const int32_t err = inst->Nf.ErrorLevel[b];
    if (installed && nearEntry[b] >= err) continue;
    if (PathEcho(inst, b) + kEchoFreeMargin > err) bands |= 1u << b;
  }
  return bands;
}

// Position of the highest set bit, plus one when the next lower bit is set
// too (0 for values below 2).
int32_t RoundedExponent(int32_t v) {
  if (v <= 0) return 0;
  const int32_t p = sp::bit_length(static_cast<uint64_t>(v)) - 1;
  return p > 0 && ((v >> (p - 1)) & 1) ? p + 1 : p;
}

// Counts a frame that looked like talk (hit): after kNearTalkRunFrames of
// them running the talk holds for `frames` frames.
void CountTalk(bool hit, uint8_t* run, uint8_t* hold, uint8_t frames) {
  if (hit) {
    if (*run < 255) ++*run;
  } else {
    *run = 0;
  }
  if (*run >= kNearTalkRunFrames) {
    *hold = frames;
  } else if (*hold > 0) {
    --*hold;
  }
}

// Whether the near end counts as talking: in at least two bands the error
// stands above the path's own echo (the far-end maximum less the base ERL)
// and well above the floor the band has learned, in kNearTalkRunFrames
// frames running; it then counts for kNearTalkHoldFrames frames. A band
// without a learned floor does not count: while a periodic near end (speech
// echo, too) holds the restarts back, one slot can keep the empty level for
// seconds, and with the published floor (the minimum of both slots) every
// frame of line noise in a far-end pause counted as talk, which lifted the
// running filter's ERL limit at the next far-end onset. The start-up rule
// (StartTalkHold) runs beside it.
void TrackNearTalk(EcInstance* inst, const int8_t* errEntry) {
  NoiseFloorState& nf = inst->Nf;
  // The start-up bands are counted only while that rule can act (no filter
  // runs, the far end talks), not on every frame of the call.
  const bool startup = inst->Filter.FilterInstalled == 0 && inst->Nlp.FarActive == 1;
  const uint32_t firstWindow = static_cast<uint16_t>(inst->Cfg.FloorFrameMask0) + 1u;
  const bool floorSettled = nf.SendFloorCount > firstWindow;
  int32_t above = 0, clear = 0;
  for (int b = 1; b < 32; ++b) {
    const int32_t pathEcho = PathEcho(inst, b);
    const int32_t noise = LearnedFloor(nf.SendFloorSlotsA, b);
    const bool learned = noise != kBgNoComfortNoise;
    above += learned && errEntry[b] > pathEcho + kNearTalkEchoMargin && errEntry[b] > noise + kNearTalkNoiseMargin;
    clear += startup && errEntry[b] > pathEcho + kStartTalkEchoMargin &&
             (!learned || !floorSettled || errEntry[b] > noise + kStartTalkNoiseMargin);
  }
  CountTalk(above >= 2, &nf.NearTalkRun, &nf.NearTalkHold, kNearTalkHoldFrames);
  CountTalk(clear >= kStartTalkBands, &nf.StartTalkRun, &nf.StartTalkHold, kStartTalkHoldFrames);
}

// The ERL (steps) the expected echo of this frame is taken with: the
// published one, except that
// - while a filter runs and the near end does not talk it is at most the
//   path's own loss plus what the filter removed from this frame (less what
//   it added, when its error stands above the near end), plus one step. A
//   filter that stops cancelling (a far end unlike the one it was
//   estimated on) would otherwise leave its echo above a low expected echo
//   for the hundreds of ms its ERL track takes to follow. Near-end speech
//   also leaves the filter nothing to remove, hence the exception;
// - while no filter runs it is one step less: the path's loss per band is a
//   far-weighted mean, and single frames of echo rise above it; unless the
//   near end talks (StartTalkHold), when it is at least kStartTalkErlSteps.
void FrameErl(EcInstance* inst, const int8_t* nearEntry, const int8_t* errEntry, int8_t* erl) {
  const NlpEstimatorState& nlp = inst->Nlp;
  TrackNearTalk(inst, errEntry);
  const bool installed = inst->Filter.FilterInstalled == 1;
  const bool limit = installed && inst->Nf.NearTalkHold == 0;
  for (int b = 0; b < 32; ++b) {
    int32_t steps = nlp.PublishedErl[b];
    if (limit) {
      const int32_t removed = (nearEntry[b] - errEntry[b]) >> 2;
      const int32_t most = nlp.BaseErl[b] + removed + 1;
      if (steps > most) steps = most;
    }
    if (!installed) steps = inst->Nf.StartTalkHold > 0 ? std::max(steps, kStartTalkErlSteps) : steps - 1;
    erl[b] = sp::sat<int8_t>(steps);
  }
}

}  // namespace

void SbNearEndNoiseFloor(EcInstance* inst) {
  SbAnalysisState& sb = inst->Sb;
  NoiseFloorState& nf = inst->Nf;
  NlpEstimatorState& nlp = inst->Nlp;
  NlpLevelRings& rings = inst->Rings;
  const int16_t* err = EcErrorFrame(inst);
  const int32_t len = rings.RingLength;
  const int32_t slot = sp::mod_pos<int32_t>(rings.RingWriteIndex, len);

  // Error frame analysis.
  int8_t* errEntry = rings.ErrorLevelRing + 33 * slot;
  DspCopyI16(sb.ErrorSpectrum, 256, sb.PrevSpectrum);
  SbAnalyzeBlock(inst, err, sb.ErrorSpectrum, errEntry);
  if (nlp.WindowAge > nlp.EchoWindowHi && inst->Filter.FilterInstalled == 1) {
    if (nlp.NearActive == 1)
      EcComputeCrossSpectrum(inst, sb.PrevSpectrum, sb.ErrorSpectrum, nlp.EchoCrossSpectrum1);
    nlp.EchoFrames1 = static_cast<uint8_t>(nlp.EchoFrames1 + 1);
  }

  // A frame that is mostly one ramp (a step) raises the expected echo.
  {
    const int16_t d = static_cast<int16_t>((err[127] >> 1) - (err[0] >> 1));
    int16_t eBody = 0, eStep = 0;
    FxExponentI16(err + 1, 126, &eBody);
    FxExponentI16(&d, 1, &eStep);
    const int32_t x = eBody - eStep - 1;
    int32_t add = 0;
    if (x <= 0) add = 7;
    else if (x <= 2) add = 3 - x;
    for (int b = 0; b < 32; ++b) {
      const int32_t v = sb.EchoLevel[b] + add;
      sb.EchoLevel[b] = sp::sat16((v + 4) & ~3);
    }
  }

  for (int b = 0; b < 32; ++b) nf.ErrorLevel[b] = errEntry[b];
  rings.RingWriteIndex = static_cast<int16_t>(sp::mod_pos<int32_t>(slot + 1, len));

  FxCountClipped(err, 128, &nf.ClipCount);

  UpdateFloors(inst, nf.SendFloorSlotsA, nf.SendFloorSlotsB, nf.SendFloorA, nf.SendFloorB,
               &nf.SendFloorCount, nf.ErrorLevel, true, EchoBands(inst, rings.NearLevelRing + 33 * slot));

  if (EcCfgRinAnr(inst)) {
    UpdateFloors(inst, nf.RinFloorSlotsA, nf.RinFloorSlotsB, nf.RinFloorA, nf.RinFloorB,
                 &nf.RinFloorCount, sb.RinLevel, false, 0);
  } else {
    PublishFloors(nf.RinFloorSlotsA, nf.RinFloorSlotsB, nf.RinFloorA, nf.RinFloorB, &nf.RinFloorCount);
  }
  // Saturates: with a default ERL of 6 dB or more the empty level would
  // otherwise leave the int16 range and wrap to a loud level.
  {
    const int32_t add = 4 - 4 * inst->Cfg.DefaultErlSteps;
    for (int b = 0; b < 33; ++b) sb.RinEchoLevel[b] = sp::sat16(sb.RinEchoLevel[b] + add);
  }

  DspCopyI16(EcNearFrame(inst), 128, nf.NearFramePrev);

  // A strong far-end tone left in the error.
  {
    nf.ToneBand = 255;
    int32_t G = -1000, h = 1;
    for (int b = 0; b < 32; ++b)
      if (nf.ErrorLevel[b] > G) { G = nf.ErrorLevel[b]; h = b; }
    int32_t F = -1000, i = 0;
    for (int b = 0; b < 32; ++b)
      if (sb.EchoLevel[b] > F) { F = sb.EchoLevel[b]; i = b; }
    if (h == i && F > 20 && (G >> 2) >= (F >> 2) + 2) {
      int32_t J = 100;
      for (int b = 1; b < 32; ++b)
        if (nf.ErrorLevel[b] < J) J = nf.ErrorLevel[b];
      if ((J >> 2) < (G >> 2) - 8) nf.ToneBand = static_cast<uint8_t>(i);
    }
  }

  // Second step test: a jump across the frame comparable to its peak.
  {
    int32_t K = static_cast<int16_t>(sp::sub16w(err[127], err[0]));
    if (K < 0) K = -K;
    int16_t M = 0;
    DspMaxI16(err, 128, &M);
    if (K > 16) {
      const int32_t eK = RoundedExponent(K);
      const int32_t eM = RoundedExponent(M);
      if (eM - eK <= 3)
        for (int b = 16; b < 32; ++b) sb.EchoLevel[b] = sp::add16s(sb.EchoLevel[b], 4);
    }
  }

  // Expected echo = far-end maximum minus the ERL.
  int8_t erl[32];
  FrameErl(inst, rings.NearLevelRing + 33 * slot, errEntry, erl);
  if (EcCfgBandMode(inst) == 1) {
    int32_t s1 = 0, s2 = 0;
    for (int b = 0; b < 16; ++b) s1 += sb.EchoLevel[b] >> 2;
    for (int b = 16; b < 32; ++b) s2 += sb.EchoLevel[b] >> 2;
    for (int b = 0; b < 16; ++b) {
      const int32_t steps = s1 + 16 < s2 ? erl[b] - 2 : erl[b];
      sb.EchoLevel[b] = sp::sat16(LessErl(sb.EchoLevel[b], steps));
    }
    for (int b = 16; b < 32; ++b) {
      const int32_t steps =
          nlp.FarPeakFloor[b] > (sb.EchoLevel[b] >> 2) ? nlp.BaseErl[b] - 2 : erl[b];
      sb.EchoLevel[b] = sp::sat16(LessErl(sb.EchoLevel[b], steps));
    }
  } else {
    for (int b = 0; b < 32; ++b)
      sb.EchoLevel[b] = sp::sat16(LessErl(sb.EchoLevel[b], erl[b]));
  }
  sb.EchoLevel[32] = sb.EchoLevel[31];
}

void SbSpeechLikely(EcInstance* inst) {
  NoiseFloorState& nf = inst->Nf;
  int16_t scratch[256];
  DspCopyI16(nf.NearFramePrev, 128, scratch);
  DspCopyI16(EcNearFrame(inst), 128, scratch + 128);
  int32_t peak = 0;
  for (int i = 0; i < 64; ++i) {
    int32_t c = 0;
    DspDotI16(scratch, scratch + 64 + i, 128, 7, &c);
    if (c > peak) peak = c;
  }
  int32_t e32 = 0;
  DspEnergyI16(scratch, 128, 7, &e32);
  const int64_t E = e32;  // the threshold may exceed int32 for a saturated energy
  const int32_t B = inst->NearTracker.BlockEnergy;
  int64_t th;
  if (B > 100000) th = E - (E >> 1) - (E >> 3);
  else if (B > 40000) th = E - (E >> 2) - (E >> 3);
  else if (B > 20000) th = E - (E >> 2);
  else th = E + (E >> 3) - (E >> 2);
  if (peak > th) nf.SpeechHold = 1;
}
