// Band gains, the gliding 16-tap suppression filters and comfort noise.
//
// Held in EcInstance as member `Bg`.
#ifndef ENGINE_BAND_GAINS_H
#define ENGINE_BAND_GAINS_H

#include <cstdint>

struct EcInstance;

inline constexpr int16_t kBgNoComfortNoise = -1024;
inline constexpr int16_t kBgUnityGain = 16384;  // Q14
inline constexpr int16_t kBgUnityTap = 8192;    // Q13

struct BandGainState {
  // Send path.
  int16_t SendGains[33];          // Q14; initialisation: 16384 each
  int16_t SendCnLevels[33];       // level codes, then magnitudes
  int16_t SendCnShift;
  int16_t SendGainCalls;
  int16_t SendFilterSlots[2][17];  // initialisation: [s][8] = 8192
  int16_t SendFilterSelect;        // slot of the current filter
  int16_t SendFilterAge;           // samples filtered with it
  int16_t CnBlock[64];
  int16_t CnSegment[64];
  int16_t CnTail[32];
  uint16_t CnSeed;  // initialisation: 0x1234

  // Receive path.
  int16_t RinGains[33];
  int16_t RinCnLevels[33];
  int16_t RinCnShift;
  int16_t RinGainCalls;
  int16_t RinFilterSlots[2][17];
  int16_t RinFilterSelect;
  int16_t RinFilterAge;
  int16_t RinCnBlock[64];  // nothing writes it

  int16_t FilterBlendScratch[16];
  // Shared by both paths.
  int16_t GainHold;
  int16_t SparseFlagA;
  uint8_t SparseFlagB;
  uint8_t Pad0;
  int16_t ErrorEnergyIndex;
  int32_t ErrorEnergyRing[16];
};

// One frame's band gains and comfort-noise magnitudes of one path.
// path: 1 send, 0 receive. floorA/floorB/level: 32 values; echo: 33.
void SbComputeGains(EcInstance* inst, int16_t path, int16_t nlp, const int16_t* floorA,
                    const int16_t* echo, const int16_t* level, const int16_t* floorB,
                    int16_t* gains, int16_t* cnLevels, int16_t* cnShift, int16_t* calls,
                    int16_t anr, int16_t segregation, int16_t ratio, int16_t* filterAge,
                    int16_t mode);
// 33 Q14 gains -> 16-tap Q13 linear-phase filter in slot[1..16] (uses 0..15;
// slot[0] and slot[16] untouched). Returns 0.
int32_t SbSynthesizeFilter(EcInstance* inst, const int16_t* gains, int16_t* slot);
// Filter one 32-sample block (x points into the path's frame; the 16 samples
// before it are the history), gliding from oldF to newF while *age is 0, and
// add the comfort-noise half of cn for the current BlockPhase. Returns 0.
int32_t SbApplySuppression(EcInstance* inst, const int16_t* newF, const int16_t* oldF,
                           const int16_t* cn, const int16_t* x, int16_t* age, int16_t* out);
// Synthesise 64 samples of comfort noise into CnBlock. Returns 0.
int32_t CnGenerate(EcInstance* inst, const int16_t* mag, int16_t* shift);

// Pipeline conveniences: SbComputeGains with the path's own fields, then
// flip the filter select and synthesise the new filter into the slot it
// now selects.
void SbSendGainsStep(EcInstance* inst);
void SbRinGainsStep(EcInstance* inst);

extern const int16_t kCnHannWindow[64];
extern const int16_t kFilterHalfWindow[16];

#endif  // ENGINE_BAND_GAINS_H
