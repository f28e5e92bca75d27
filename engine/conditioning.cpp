// DC removal, input/output gains, level limiters and energy trackers.
#include "engine/conditioning.h"

#include "engine/dsp.h"
#include "engine/ec_instance.h"
#include "sp/core/sp_exact.h"

int32_t DcRemove(const int16_t* input, int16_t* output, int16_t* prevInput, int16_t* prevOutput, int16_t* residue) {
  int32_t xPrev = *prevInput;
  int32_t yPrev = *prevOutput;
  int32_t rest = *residue & 16383;
  for (int n = 0; n < kEcBlock; ++n) {
    const int32_t x = input[n];
    // ((x - xPrev) << 14) + ((yPrev * 30801) >> 1) + rest; the terms stay
    // inside 31 bits.
    const int32_t t = (x - xPrev) * 16384 + ((yPrev * 30801) >> 1) + rest;
    const int32_t q = t >> 14;
    const int16_t y = sp::sat16(q);
    // A saturated output carries nothing over.
    rest = q == y ? t - q * 16384 : 0;
    output[n] = y;
    xPrev = x;
    yPrev = y;
  }
  *prevInput = static_cast<int16_t>(xPrev);
  *prevOutput = static_cast<int16_t>(yPrev);
  *residue = static_cast<int16_t>(rest);
  return 0;
}

int32_t GainDbToQ8(int32_t db) {
  static const int16_t kQ8[17] = {16, 22, 32, 45, 64, 90, 128, 181, 256, 362, 512, 724, 1024, 1448, 2048, 2896, 4096};
  if (!IsGainDb(db)) return 256;
  return kQ8[(db + 24) / 3];
}

int32_t LevelLimitInit(LevelLimiter* limiter) {
  *limiter = LevelLimiter{};
  limiter->Gain = kLimiterUnity;
  limiter->DepthGain = kLimiterUnity;
  return 0;
}

void LevelLimitThresholds(int32_t target, int16_t* peak, int32_t* energy) {
  switch (target) {
    case -3: *peak = 23239; break;
    case -6: *peak = 16452; break;
    case -9: *peak = 11598; break;
    case -12: *peak = 8226; break;
    case -15: *peak = 5799; break;
    case -18: *peak = 4113; break;
    default: *peak = 0; break;
  }
  *energy = static_cast<int32_t>(*peak) * *peak;
}

namespace {

// Peak magnitude of a block, |-32768| counting as 32767.
int32_t BlockPeak(const int16_t* x) {
  int16_t hi = 0;
  int16_t lo = 0;
  DspMaxI16(x, kEcBlock, &hi);
  DspMinI16(x, kEcBlock, &lo);
  const int32_t neg = sp::abs16s(lo);
  return hi > neg ? hi : neg;
}

int16_t ScaleDepth(int16_t depth, int32_t factor, int32_t shift) {
  return static_cast<int16_t>((static_cast<int32_t>(depth) * factor) >> shift);
}

}  // namespace

int32_t LevelLimit(EcInstance* inst, int16_t path, const int16_t* x) {
  LevelLimiter& L = path == 0 ? inst->RinLimiter : inst->SoutLimiter;
  const int32_t target = path == 0 ? inst->Cfg.RinLevelTarget : inst->Cfg.SoutLevelTarget;
  int16_t A16 = 0;
  int32_t B = 0;
  LevelLimitThresholds(target, &A16, &B);
  const int32_t A = A16;

  // 1. Gain stage.
  int16_t scaled[kEcBlock];
  const int16_t* s = x;
  if (L.Active == 0) {
    L.Gain = kLimiterUnity;
  } else {
    if (L.AttackCount == 0) {
      // A recovery is scheduled only when none runs (an overshoot clears
      // RecoveryCount): QuietCount keeps rising during a recovery, and
      // restarting it every 2501 blocks kept 3000- and 6000-block recoveries
      // from ever counting down to their release.
      if (L.QuietCount > 2500 && L.RecoveryCount == 0) {
        // Every depth schedules a recovery: below 8190 the longest one, so a
        // deep attenuation still returns to unity.
        if (L.DepthGain >= 16382) {
          L.RecoveryCount = 1500;
        } else if (L.DepthGain >= 8190) {
          L.RecoveryCount = 3000;
        } else {
          L.RecoveryCount = 6000;
        }
        L.QuietCount = 0;
      }
      if (L.RecoveryCount > 1) {
        if (L.RecoveryCount % 50 == 0) {
          if (L.Gain <= kLimiterUnity) {
            // At least one unit a step: below 44 the 0.2 dB step rounds to
            // nothing and a gain of 0 would stay 0.
            const int32_t g = (static_cast<int32_t>(L.Gain) * 16765) >> 14;
            L.Gain = static_cast<int16_t>(g > L.Gain ? g : L.Gain + 1);
          } else {
            L.Gain = kLimiterUnity;
            L.Active = 0;
          }
        }
        L.RecoveryCount = static_cast<int16_t>(L.RecoveryCount - 1);
      } else if (L.RecoveryCount == 1) {
        L.DepthGain = 32767;
        L.Active = 0;
        L.RecoveryCount = 0;
      }
    }
    DspScaleI16(static_cast<int16_t>(L.Gain >> 6), x, kEcBlock, 8, scaled);
    s = scaled;
  }

  // 2. Mean square of the measured block.
  int32_t E = 0;
  DspDotI16(s, s, kEcBlock, 5, &E);

  // 3. Peak overshoot of the measured block. An attack of n blocks lowers the
  // gain by about 1.2 dB every 50 blocks; no rung's attack exceeds the top
  // of its 3 dB overshoot range by more than about 6 dB (the listed lengths
  // doubled per rung and cut a 12-15 dB overshoot by 48 dB): past 9 dB each
  // further 3 dB of overshoot adds 125 blocks. A peak beyond the ladder
  // leaves the choice to the energy.
  const int32_t p = BlockPeak(s);
  if (A < p) {
    L.Active = 1;
    L.QuietCount = 0;
    L.RecoveryCount = 0;
    if (L.AttackCount == 0) {
      const int32_t e = (A * 23169) >> 15;
      if ((p >> 1) < e) {
        L.AttackCount = 125;
        L.DepthGain = ScaleDepth(L.DepthGain, 23169, 15);
      } else if (A > (p >> 1)) {
        L.AttackCount = 250;
        L.DepthGain = ScaleDepth(L.DepthGain, 16383, 15);
      } else if (e > (p >> 2)) {
        L.AttackCount = 500;
        L.DepthGain = ScaleDepth(L.DepthGain, 23169, 16);
      } else if (A > (p >> 2)) {
        L.AttackCount = 625;
        L.DepthGain = ScaleDepth(L.DepthGain, 8191, 15);
      } else if (e > (p >> 3)) {
        L.AttackCount = 750;
        L.DepthGain = ScaleDepth(L.DepthGain, 23169, 17);
      }
    }
  }

  // 4. Overshoot of the unscaled block holds off recovery.
  if (A < BlockPeak(x)) {
    L.QuietCount = 0;
    L.RecoveryCount = 0;
  }

  // 5. Energy overshoot, the same rule: up to 6 dB over, the listed lengths;
  // each further 3 dB adds 125 blocks, and an overshoot beyond the ladder
  // takes its largest attack instead of none (thresholds of 0, a target
  // outside the table, mark overshoots but never attack).
  const int64_t b = B;
  if (b < E) {
    L.Active = 1;
    L.QuietCount = 0;
    L.RecoveryCount = 0;
    if (L.AttackCount == 0) {
      if (E < 2 * b) {
        L.AttackCount = 250;
        L.DepthGain = ScaleDepth(L.DepthGain, 16383, 15);
      } else if (E < 4 * b) {
        L.AttackCount = 500;
        L.DepthGain = ScaleDepth(L.DepthGain, 8191, 15);
      } else if (E < 8 * b) {
        L.AttackCount = 625;
        L.DepthGain = ScaleDepth(L.DepthGain, 4095, 15);
      } else if (E < 16 * b) {
        L.AttackCount = 750;
        L.DepthGain = ScaleDepth(L.DepthGain, 2047, 15);
      } else if (b > 0) {
        L.AttackCount = 875;
        L.DepthGain = ScaleDepth(L.DepthGain, 1023, 15);
      }
    }
  } else if (L.Active == 1) {
    L.QuietCount = sp::add16w(L.QuietCount, 1);
  } else {
    L.QuietCount = 0;
    L.RecoveryCount = 0;
    L.Gain = kLimiterUnity;
  }

  // 6. Attack step: about -1.2 dB every 50 blocks.
  if (L.AttackCount > 0) {
    if (L.AttackCount % 50 == 0) L.Gain = static_cast<int16_t>((static_cast<int32_t>(L.Gain) * 28538) >> 15);
    L.AttackCount = static_cast<int16_t>(L.AttackCount - 1);
  }
  return 0;
}

void EnergyTrack(EcInstance* inst, const int16_t* block, uint16_t count, int16_t sf, EnergyTracker* t) {
  DspEnergyI16(block, count, sf, &t->BlockEnergy);
  const int32_t floor = (EcCfgNlp(inst) || EcCfgCn(inst) != 0) ? 625 : 0;
  const int32_t k = t->BlockCounter;
  if (t->BlockEnergy > floor) {
    int32_t& half = (k & 0x100) != 0 ? t->HalfMin1 : t->HalfMin0;
    if ((k & 0xff) == 0 || t->BlockEnergy < half) half = t->BlockEnergy;
  }
  t->BlockCounter = static_cast<int16_t>((k + 1) % 32768);
  t->MinEnergy = t->HalfMin0 < t->HalfMin1 ? t->HalfMin0 : t->HalfMin1;
  t->SpeechFlag = static_cast<int64_t>(t->BlockEnergy) > 80 * static_cast<int64_t>(t->MinEnergy) ? 1 : 0;
}
