// Per-block conditioning of both paths: DC removal, Q8 gains in 3 dB steps,
// the slow peak-level limiters and the block-energy trackers.
#ifndef ENGINE_CONDITIONING_H
#define ENGINE_CONDITIONING_H

#include <cstdint>

struct EcInstance;

// First-order DC-removal high-pass state of one path.
struct DcState {
  int16_t PrevInput;   // last input sample of the previous block
  int16_t PrevOutput;  // last output sample of the previous block
  int16_t Residue;     // what the last output's truncation dropped (Q14, 0..16383)
  int16_t Pad0;
};

// Slow peak-level limiter of one path (Rin before its gain, Sout before its
// gain).
struct LevelLimiter {
  int16_t Active;         // 1 while the path is held below unity
  int16_t Gain;           // Q14, 16384 = unity
  int16_t DepthGain;      // product of the attack reductions; picks the recovery length
  int16_t RecoveryCount;  // blocks left in the current recovery
  int16_t AttackCount;    // blocks left in the current attack
  int16_t QuietCount;     // consecutive blocks without an energy overshoot while Active
};

// Block energy with a running minimum over two alternating 256-block halves.
struct EnergyTracker {
  int32_t HalfMin0;
  int32_t HalfMin1;
  int32_t MinEnergy;
  int32_t BlockEnergy;  // mean square of the last block
  int16_t BlockCounter;
  int16_t SpeechFlag;   // 1 when BlockEnergy > 80 x MinEnergy
};

inline constexpr int16_t kLimiterUnity = 16384;
inline constexpr int32_t kTrackerInitialMin = 6400;

// The truncation remainder of each output is carried into the next sample,
// so the outputs add up to the exact filter's: plain truncation inside the
// recursion leaves an offset of about -8 (half a unit divided by 1 - 0.94).
int32_t DcRemove(const int16_t* input, int16_t* output, int16_t* prevInput, int16_t* prevOutput, int16_t* residue);
// The gains in dB the gain table holds: -24..24 in 3 dB steps.
inline constexpr bool IsGainDb(int32_t db) { return db >= -24 && db <= 24 && db % 3 == 0; }
// Q8 factor of a gain in dB; 256 (0 dB) for a gain the table does not hold.
int32_t GainDbToQ8(int32_t db);
int32_t LevelLimitInit(LevelLimiter* limiter);
// path 0: Rin (RinLimiter, RinLevelTarget); 1: Sout (SoutLimiter, SoutLevelTarget).
int32_t LevelLimit(EcInstance* inst, int16_t path, const int16_t* block);
// Peak and energy thresholds of a level target (0 and 0 outside the table).
void LevelLimitThresholds(int32_t target, int16_t* peak, int32_t* energy);
void EnergyTrack(EcInstance* inst, const int16_t* block, uint16_t count, int16_t sf, EnergyTracker* tracker);

#endif  // ENGINE_CONDITIONING_H
