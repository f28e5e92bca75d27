// The channel instance: the 17,136-byte fixed part that holds every module's
// state, followed by the variable blocks carved from the end of the block.
#ifndef ENGINE_EC_INSTANCE_H
#define ENGINE_EC_INSTANCE_H

#include <cstddef>
#include <cstdint>

#include "engine/band_gains.h"
#include "engine/conditioning.h"
#include "engine/ec_filter.h"
#include "engine/ec_refine.h"
#include "engine/ec_search.h"
#include "engine/kelvra_api.h"
#include "engine/nlp_estimator.h"
#include "engine/noise_floor.h"
#include "engine/sb_analysis.h"
#include "engine/tone.h"
#include "sp/sp.h"

inline constexpr uint32_t kEcFixedPartBytes = 17136;
inline constexpr int kEcBlock = 32;           // samples per block
inline constexpr int kEcFrame = 128;          // samples per frame (4 blocks)
inline constexpr int kEcFrameHistory = 16;    // history samples before a frame

// Packed configuration: the last 64 bytes of the fixed part. Every module
// reads its switches here.
struct EcPackedConfig {
  uint32_t ConfigFlags;  // see kCfgFlag*
  uint32_t Word1;
  uint32_t Word2;
  uint32_t ConfigModes;  // see kCfgModes*
  int8_t DefaultErlSteps;
  uint8_t ReservedSteps;
  uint16_t PartitionCount;
  uint16_t PartitionOffset;
  int16_t FloorFrameMask0;
  int16_t FloorWindowBit0;
  int16_t FloorFrameMask1;
  int16_t FloorWindowBit1;
  uint8_t Byte30;
  uint8_t DiagMode;
  uint8_t ToneActive;
  uint8_t EcMode;
  int8_t RinGainDb;
  int8_t SinGainDb;
  int8_t RoutGainDb;
  uint8_t Bytes37[3];
  int32_t SamplesPerCall;
  int16_t RinLevelTarget;
  int16_t SoutLevelTarget;
  int16_t RinGainQ8;
  int16_t SinGainQ8;
  int16_t RoutGainQ8;
  int16_t SoutGainQ8;
  int8_t SoutGainDb;
  uint8_t BandModeCopy;
  uint8_t Bytes58[6];
};
static_assert(sizeof(EcPackedConfig) == 64);

// ConfigFlags bits.
inline constexpr uint32_t kCfgFlagRinNlp = 1u << 0;
inline constexpr uint32_t kCfgFlagNlp = 1u << 1;
inline constexpr uint32_t kCfgFlagCnShift = 2;  // bits 2-3
inline constexpr uint32_t kCfgFlagCnMask = 3u << 2;
inline constexpr uint32_t kCfgFlagEcModeLow = 1u << 18;
inline constexpr uint32_t kCfgFlagRinDc = 1u << 19;
inline constexpr uint32_t kCfgFlagSinDc = 1u << 20;
inline constexpr uint32_t kCfgFlagRinAnr = 1u << 30;
inline constexpr uint32_t kCfgFlagSoutAnr = 1u << 31;
// ConfigModes fields (shift, width).
inline constexpr uint32_t kCfgModesSoutSegShift = 0, kCfgModesSoutSegBits = 6;
inline constexpr uint32_t kCfgModesSoutRatioShift = 6, kCfgModesSoutRatioBits = 3;
inline constexpr uint32_t kCfgModesDiagShift = 14, kCfgModesDiagBits = 2;
inline constexpr uint32_t kCfgModesBandShift = 16, kCfgModesBandBits = 2;
inline constexpr uint32_t kCfgModesRinSegShift = 18, kCfgModesRinSegBits = 6;
inline constexpr uint32_t kCfgModesRinRatioShift = 24, kCfgModesRinRatioBits = 3;

// The transform workspace (the last variable block). The specs and their
// buffers are allocated by the primitive library outside the instance.
struct EcWorkspace {
  SpFftSpecI16* SpecReal16Order6;
  SpFftSpecI16* SpecReal16Order8;
  SpFftSpecI32* SpecReal32Order8;
  void* WorkReal16Order6;
  void* WorkReal16Order8;
  void* WorkReal32Order8;
  SpFftSpecI16* SpecSplit16Order6;
  SpFftSpecI16* SpecSplit16Order8;
  SpFftSpecI32* SpecSplit32Order8;
  uint8_t* WorkSplit16Order6;
  uint8_t* WorkSplit16Order8;
  uint8_t* WorkSplit32Order8;
};

// Memory of the diagnostic record writer: the event counters last reported.
struct DiagState {
  int16_t SpareSeen;
  int16_t StateSeen;
  int16_t CountersSeen;
  int16_t EnergiesSeen;
  int16_t NlpSeen;
  int16_t Pad0;
};

// Marker of an instance whose last initialisation succeeded (mixed with the
// instance address, so a copied or random block does not match).
inline constexpr uint64_t kEcValidMagic = 0x4b454c5652413031ull;

struct EcInstance {
  union {
    struct {
      // ---- pipeline ----
      uint64_t ValidMarker;
      uint32_t SampleCount;     // samples processed (+32 per block)
      uint32_t DiagBufferSize;  // bytes Process may write per call
      int16_t BlockPhase;       // 0..3 inside the frame
      uint16_t FrameCount;      // frames modulo 32768
      int16_t RingFill;         // samples of the block being collected
      uint16_t LastFrameUpdates;  // estimator update counter seen last frame

      int16_t RinInRing[kEcBlock];
      int16_t SinInRing[kEcBlock];
      int16_t RoutOutRing[kEcBlock];
      int16_t SoutOutRing[kEcBlock];
      int16_t RinWork[kEcBlock];
      int16_t SinWork[kEcBlock];

      // Frames of the last four blocks; the three with history keep 16
      // samples before the frame (use the Ec*Frame accessors).
      int16_t FarFrame[kEcFrame];
      int16_t NearFrameBuf[kEcFrameHistory + kEcFrame];
      int16_t ErrorFrameBuf[kEcFrameHistory + kEcFrame];
      int16_t RinFrameBuf[kEcFrameHistory + kEcFrame];

      // ---- conditioning ----
      DcState RinDc;
      DcState SinDc;
      LevelLimiter RinLimiter;
      LevelLimiter SoutLimiter;
      EnergyTracker NearTracker;
      EnergyTracker FarTracker;

      // ---- tone detectors ----
      ToneDetector RinToneDetector;
      ToneDetector SinToneDetector;

      // ---- modules ----
      SbAnalysisState Sb;
      NoiseFloorState Nf;
      BandGainState Bg;
      NlpLevelRings Rings;
      NlpEstimatorState Nlp;
      NlpDiagState NlpDiag;
      EcSearchState Search;
      EcFilterState Filter;
      EcRefineState Refine;
      DiagState Diag;

      // ---- workspace holder ----
      EcWorkspace* Workspace;
    };
    uint8_t FixedBytes[kEcFixedPartBytes - sizeof(EcPackedConfig)];
  };
  EcPackedConfig Cfg;
};
static_assert(sizeof(EcInstance) == kEcFixedPartBytes, "module state no longer fits the fixed part");
static_assert(offsetof(EcInstance, Cfg) == kEcFixedPartBytes - sizeof(EcPackedConfig));

// Frame accessors: the 128 samples of a frame and the 32-sample slot of a
// block phase. The 16 samples before EcNearFrame etc. are its history.
inline int16_t* EcNearFrame(EcInstance* inst) { return inst->NearFrameBuf + kEcFrameHistory; }
inline int16_t* EcErrorFrame(EcInstance* inst) { return inst->ErrorFrameBuf + kEcFrameHistory; }
inline int16_t* EcRinFrame(EcInstance* inst) { return inst->RinFrameBuf + kEcFrameHistory; }
inline const int16_t* EcNearFrame(const EcInstance* inst) { return inst->NearFrameBuf + kEcFrameHistory; }
inline const int16_t* EcErrorFrame(const EcInstance* inst) { return inst->ErrorFrameBuf + kEcFrameHistory; }
inline const int16_t* EcRinFrame(const EcInstance* inst) { return inst->RinFrameBuf + kEcFrameHistory; }
inline int EcSlot(const EcInstance* inst) { return inst->BlockPhase * kEcBlock; }

// Configuration switches as the modules read them.
inline bool EcCfgNlp(const EcInstance* inst) { return (inst->Cfg.ConfigFlags & kCfgFlagNlp) != 0; }
inline bool EcCfgRinNlp(const EcInstance* inst) { return (inst->Cfg.ConfigFlags & kCfgFlagRinNlp) != 0; }
inline uint32_t EcCfgCn(const EcInstance* inst) { return (inst->Cfg.ConfigFlags & kCfgFlagCnMask) >> kCfgFlagCnShift; }
inline bool EcCfgRinDc(const EcInstance* inst) { return (inst->Cfg.ConfigFlags & kCfgFlagRinDc) != 0; }
inline bool EcCfgSinDc(const EcInstance* inst) { return (inst->Cfg.ConfigFlags & kCfgFlagSinDc) != 0; }
inline bool EcCfgRinAnr(const EcInstance* inst) { return (inst->Cfg.ConfigFlags & kCfgFlagRinAnr) != 0; }
inline bool EcCfgSoutAnr(const EcInstance* inst) { return (inst->Cfg.ConfigFlags & kCfgFlagSoutAnr) != 0; }
inline uint32_t EcCfgModesField(const EcInstance* inst, uint32_t shift, uint32_t bits) {
  return (inst->Cfg.ConfigModes >> shift) & ((1u << bits) - 1u);
}
inline int32_t EcCfgSoutAnrSegregation(const EcInstance* inst) {
  return static_cast<int32_t>(EcCfgModesField(inst, kCfgModesSoutSegShift, kCfgModesSoutSegBits));
}
inline int32_t EcCfgSoutAnrRatio(const EcInstance* inst) {
  return static_cast<int32_t>(EcCfgModesField(inst, kCfgModesSoutRatioShift, kCfgModesSoutRatioBits));
}
inline int32_t EcCfgRinAnrSegregation(const EcInstance* inst) {
  return static_cast<int32_t>(EcCfgModesField(inst, kCfgModesRinSegShift, kCfgModesRinSegBits));
}
inline int32_t EcCfgRinAnrRatio(const EcInstance* inst) {
  return static_cast<int32_t>(EcCfgModesField(inst, kCfgModesRinRatioShift, kCfgModesRinRatioBits));
}
// The packed BandMode (from ConfigModes: it sets the block divisor).
inline int32_t EcCfgBandMode(const EcInstance* inst) {
  return static_cast<int32_t>(EcCfgModesField(inst, kCfgModesBandShift, kCfgModesBandBits));
}
inline int32_t EcBlockDivisor(const EcInstance* inst) { return EcCfgBandMode(inst) == 1 ? 8 : 16; }

// Zeroes, lays out and sets the starting values of an instance whose
// configuration has passed the check; creates the workspace.
KelvraStatus EcInstanceInit(EcInstance* inst, const EcChannelConfig* config, uint32_t instanceSize);
// Packs the run-time fields of a configuration (initialisation and Modify).
void EcPackRuntimeConfig(EcInstance* inst, const EcChannelConfig* config);
// Tone detection on (1) or off (0); detectors switched on start afresh.
void EcSetToneDetection(EcInstance* inst, int32_t enable);
bool EcInstanceValid(const EcInstance* inst);
void EcInstanceInvalidate(EcInstance* inst);

KelvraStatus EcWorkspaceCreate(EcWorkspace* ws);
int32_t EcWorkspaceRelease(EcWorkspace* ws);

#endif  // ENGINE_EC_INSTANCE_H
