// 2100 Hz answer-tone detectors.
#include "engine/tone.h"

#include "sp/core/sp_exact.h"

const int16_t ToneSineTable32[32] = {0,      6393,   12539,  18204,  23170,  27245,  30273,  32137,
                                     32767,  32137,  30273,  27245,  23170,  18204,  12539,  6393,
                                     0,      -6392,  -12538, -18203, -23169, -27244, -30272, -32136,
                                     -32766, -32136, -30272, -27244, -23169, -18203, -12538, -6392};
const int16_t ToneAtanTable[10] = {8192, 4836, 2555, 1297, 651, 325, 162, 81, 40, 20};

namespace {
constexpr int32_t kPhaseStep = 17203;      // 2099.98 Hz at 8000 samples/s
constexpr int32_t kPowerThreshold = 32721;
constexpr int16_t kPresenceStep = 82;
constexpr int16_t kPresenceLevel = 6149;   // 75 qualifying blocks
constexpr uint16_t kReleaseBlocks = 500;   // 2 s of quiet
constexpr int32_t kStepLimit = 5999;
constexpr int32_t kReversalOn = 18746;     // about 103 degrees
constexpr int32_t kReversalOff = 4685;     // about 26 degrees
}  // namespace

int32_t ToneDetInit(ToneDetector* det) {
  *det = ToneDetector{};
  return 0;
}

// Moves the state 1/32 of the way towards x; the arithmetic shift rounds down, so from state 0 an
// input of 31 leaves it at 0 and an input of -1 takes it to -1.
void ToneSmooth(int32_t x, int32_t* state) { *state = *state + ((x - *state) >> 5); }

// Gives the left shift that brings the value's top significant bit to bit 30 without changing its
// sign. For example, 1 gives clz(1) - 1 = 30, and -2 also gives 30 because ~(-2) = 1.
int32_t ToneNorm32(int32_t value) {
  if (value == 0) return 0;
  if (value == -1) return 31;
  const uint32_t v = value < 0 ? ~static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  return __builtin_clz(v) - 1;
}

int32_t ToneLevelMap(int32_t value) {
  static const int8_t kMap[23] = {0, 0, 3, 5, 6, 7, 8, 8, 9, 9, 10, 10, 11, 11, 11, 12, 12, 12, 12, 13, 13, 13, 13};
  const int32_t v = sp::mod_pos<int32_t>(value, 32);
  // Values below 23 are looked up in the table; 23 and above give 14.
  return v < 23 ? kMap[v] : 14;
}

int16_t ToneAngle(int32_t inPhase, int32_t quadrature) {
  // Zero components become 1, so the normalisation and the sign tests below always see a nonzero
  // value.
  const int32_t I = inPhase == 0 ? 1 : inPhase;
  const int32_t Q = quadrature == 0 ? 1 : quadrature;
  const int32_t nq = ToneNorm32(Q);
  const int32_t ni = ToneNorm32(I);
  const int32_t k = nq < ni ? nq : ni;
  int64_t q;
  int64_t i;
  // Both components take the same shift, which keeps their ratio and therefore the angle, and
  // leaves headroom for the growth of the rotations.
  if (k > 2) {
    q = sp::shl32w(Q, k - 3);
    i = sp::shl32w(I, k - 3);
  } else {
    q = Q >> (2 - k);
    i = I >> (2 - k);
  }
  int64_t X;
  int64_t Y;
  int32_t Z;
  // A quarter turn chosen by the sign of q makes X non-negative, where the rotations converge; Z
  // starts at that quarter turn (16384 = 90 degrees).
  if (q < 0) {
    X = -q;
    Y = i;
    Z = 16384;
  } else {
    X = q;
    Y = -i;
    Z = -16384;
  }
  for (int s = 0; s < 10; ++s) {
    // Rotate towards Y = 0: by +angle while Y >= 0, else by -angle. The
    // direction as a mask (0 or -1) negates the steps without a branch,
    // which the data would make a coin toss.
    const int64_t a = X >> s;
    const int64_t b = Y >> s;
    const int64_t m = Y >> 63;
    X += (b ^ m) - m;
    Y -= (a ^ m) - m;
    // Each step adds or removes ToneAtanTable[s], the angle of that step's rotation, in the same
    // direction as X and Y.
    Z = sp::sub16w(Z, (ToneAtanTable[s] ^ static_cast<int32_t>(m)) - static_cast<int32_t>(m));
  }
  return sp::wrap16(-static_cast<int64_t>(Z));
}

int32_t ToneDetClassify(ToneDetector* det) {
  // Runs only while the tone is present; once the tone goes, ToneState keeps its value until
  // ToneDetRelease clears it.
  if (det->TonePresent == 1) det->ToneState = det->ReversalCount >= 2 ? 2 : 1;
  return 0;
}

int32_t ToneDetRelease(ToneDetector* det) {
  // Any block above the power threshold, or any block while the state is 0, restarts the count of
  // quiet blocks.
  if ((det->ToneState == 1 || det->ToneState == 2) && det->Power <= kPowerThreshold) {
    det->ReleaseCount = static_cast<uint16_t>(det->ReleaseCount + 1);
    if (det->ReleaseCount == kReleaseBlocks) {
      det->ToneState = 0;
      det->ReleaseCount = 0;
    }
  } else {
    det->ReleaseCount = 0;
  }
  return 0;
}

// Takes one 32-sample block, and its steps must run in this order. For example, the reversal test
// reads e from the phase tracking, and classification reads the new presence.
int32_t ToneDetProcess(ToneDetector* det, const int16_t* x) {
  // 1. Demodulation with the quadrature reference.
  for (int n = 0; n < 32; ++n) {
    const int32_t idx = det->Phase >> 11;
    const int32_t s = ToneSineTable32[idx];
    // An index 8 steps ahead is a quarter of the 32-entry cycle, which turns the sine reference
    // into the cosine.
    const int32_t c = ToneSineTable32[(idx + 8) % 32];
    ToneSmooth((x[n] * s) >> 15, &det->InPhase);
    ToneSmooth((x[n] * c) >> 15, &det->Quadrature);
    det->Phase = static_cast<uint16_t>(det->Phase + kPhaseStep);
    det->Power = det->Power + ((((x[n] * x[n]) >> 1) - det->Power) >> 5);
  }

  // 2. Narrowband share with hysteresis.
  const uint32_t m = static_cast<uint32_t>(static_cast<int64_t>(det->InPhase) * det->InPhase) +
                     static_cast<uint32_t>(static_cast<int64_t>(det->Quadrature) * det->Quadrature);
  const int64_t share = static_cast<int64_t>(det->Power) * 100 / 256;
  if (static_cast<int64_t>(m) > share) {
    // Hysteresis: RatioOk turns on after the count climbs to 4 and off only when it falls back to
    // 0; in between it keeps its last value.
    if (det->RatioCount < 4) ++det->RatioCount;
  } else {
    if (det->RatioCount > 0) --det->RatioCount;
  }
  if (det->RatioCount == 4) det->RatioOk = 1;
  if (det->RatioCount == 0) det->RatioOk = 0;

  // 3. Presence: 75 consecutive qualifying blocks.
  if (det->Power > kPowerThreshold && det->RatioOk == 1) {
    // The ramp passes 6149 on the 75th block, since 75 × 82 = 6150 while 74 × 82 = 6068. Any
    // failing block resets it to 0.
    if (det->PresenceRamp <= kPresenceLevel) det->PresenceRamp = static_cast<int16_t>(det->PresenceRamp + kPresenceStep);
    if (det->PresenceRamp > kPresenceLevel && det->TonePresent == 0) {
      det->TonePresent = 1;
      det->PresenceChanges = static_cast<uint16_t>(det->PresenceChanges + 1);
    }
  } else {
    det->PresenceRamp = 0;
    if (det->TonePresent == 1) {
      det->TonePresent = 0;
      det->PresenceChanges = static_cast<uint16_t>(det->PresenceChanges + 1);
    }
  }

  // 4. Angle of the demodulated vector.
  const int16_t A = ToneAngle(det->InPhase, det->Quadrature);

  // 5. Phase tracking.
  int32_t d = static_cast<int32_t>(A) - det->PrevAngle;
  // Takes the shorter way round the circle. For example, A = 30000 with PrevAngle = -30000 gives d
  // = 60000, which becomes -5536.
  if (d > 32768) d -= 65536;
  if (d < -32768) d += 65536;
  // Only plausible steps update the expected step, so a phase jump does not bias it; PhaseSum
  // still takes the jump.
  if (d >= -kStepLimit && d <= kStepLimit) det->PhaseStep = sp::wrap16(det->PhaseStep + ((d - det->PhaseStep) >> 2));
  det->PhaseSum += d;
  det->PrevAngle = A;
  const int32_t e = det->PhaseSum - det->PhaseTrack;
  det->PhaseTrack = det->PhaseTrack + det->PhaseStep + (e >> 2);
  // Both values shift by the same 65536, which leaves e unchanged and keeps PhaseSum in
  // -65536..65535.
  if (det->PhaseSum > 65535) {
    det->PhaseSum -= 65536;
    det->PhaseTrack -= 65536;
  } else if (det->PhaseSum <= -65536) {
    det->PhaseSum += 65536;
    det->PhaseTrack += 65536;
  }
  if (det->PhaseTrack < det->PhaseSum - 32768) det->PhaseTrack = det->PhaseSum - 32768;
  if (det->PhaseTrack > det->PhaseSum + 32768) det->PhaseTrack = det->PhaseSum + 32768;

  // 6. Phase reversals while the tone is present.
  const int32_t ae = e < 0 ? -e : e;
  if (det->TonePresent == 1) {
    // A reversal is counted once when |e| exceeds about 103 degrees; the next one needs |e| to
    // fall to about 26 degrees first.
    if (ae > kReversalOn && det->InReversal == 0) {
      det->ReversalCount = static_cast<uint16_t>(det->ReversalCount + 1);
      det->InReversal = 1;
    } else if (det->InReversal == 1 && ae <= kReversalOff) {
      det->InReversal = 0;
    }
  } else {
    det->ReversalCount = 0;
  }

  ToneDetClassify(det);
  ToneDetRelease(det);
  return 0;
}
