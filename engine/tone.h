// 2100 Hz answer-tone detectors with phase-reversal counting. Their state
// only feeds the diagnostic records.
#ifndef ENGINE_TONE_H
#define ENGINE_TONE_H

#include <cstdint>

struct ToneDetector {
  uint16_t Phase;          // reference oscillator phase, 65536 per cycle
  uint8_t ToneState;       // 0 none, 1 tone, 2 tone with >= 2 phase reversals
  uint8_t TonePresent;     // 1 while the tone has lasted long enough
  uint16_t ReleaseCount;   // quiet blocks while ToneState is 1 or 2
  int16_t PresenceRamp;    // +82 per qualifying block
  int32_t InPhase;         // smoothed input x sine reference
  int32_t Quadrature;      // smoothed input x cosine reference
  int32_t Power;           // smoothed half square of the input
  int16_t PrevAngle;       // demodulated angle at the previous block
  int16_t Pad0;
  int32_t PhaseSum;        // unwrapped phase
  int32_t PhaseTrack;      // tracker following PhaseSum
  int16_t PhaseStep;       // smoothed angle change per block
  uint16_t ReversalCount;  // reversals counted while the tone is present
  uint8_t InReversal;
  uint8_t RatioCount;      // 0..4 hysteresis of the narrowband test
  uint8_t RatioOk;
  uint8_t Pad1;
  uint16_t PresenceChanges;      // changes of TonePresent (wraps)
  uint16_t DiagPresenceChanges;  // last value the diagnostic writer reported
};

extern const int16_t ToneSineTable32[32];
extern const int16_t ToneAtanTable[10];

int32_t ToneDetInit(ToneDetector* det);
int32_t ToneDetProcess(ToneDetector* det, const int16_t* block);
int32_t ToneDetClassify(ToneDetector* det);
int32_t ToneDetRelease(ToneDetector* det);
int32_t ToneNorm32(int32_t value);
void ToneSmooth(int32_t x, int32_t* state);
int32_t ToneLevelMap(int32_t value);
// Angle of I + jQ by a 10-step vectoring rotation (32768 = 180 degrees).
int16_t ToneAngle(int32_t inPhase, int32_t quadrature);

#endif  // ENGINE_TONE_H
