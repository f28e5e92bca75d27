// Residual-echo estimator: per-band echo return loss (ERL, in 3 dB steps)
// from the level histories of the far end, the near end and the error.
//
// Held in EcInstance as members `Rings` (NlpLevelRings), `Nlp`
// (NlpEstimatorState) and `NlpDiag` (NlpDiagState, right after `Nlp`).
#ifndef ENGINE_NLP_ESTIMATOR_H
#define ENGINE_NLP_ESTIMATOR_H

#include <cstdint>

struct EcInstance;

// Marks "no partition" in EchoHalfPartition, Cand1 and Cand2.
inline constexpr int8_t kNlpNoPartition = -10;

// The most ERL (steps) a running filter publishes; the expected echo of
// near-end talk before any filter runs is taken with it too.
inline constexpr int8_t kPublishedErlMost = 10;

// Level history. The byte rings live in the instance's variable region;
// initialisation carves them and stores their addresses here.
struct NlpLevelRings {
  int8_t* ErrorLevelRing;     // RingLength x 33
  int8_t* NearLevelRing;      // RingLength x 33
  int8_t* FarLevelRing;       // RingLength x 33
  int8_t* FarExpRing0;        // RingLength
  int8_t* FarExpRing1;        // RingLength
  int8_t* NearExpRing;        // RingLength
  int8_t* FarShiftLevelRing;  // RingLength x 33
  int8_t* FarTrack;           // 3 rows x TrackLength
  int8_t* FarShiftTrack;      // 3 rows x TrackLength
  int8_t* NearTrack;          // 3 rows x TrackLength
  int16_t RingLength;         // 2N + O + 1 (initialisation)
  int16_t RingWriteIndex;     // entry written by the current frame
  int8_t TrackLength;         // RingLength + 16 (initialisation)
  int8_t TrackIndex;
  int16_t Pad0;
};

struct NlpEstimatorState {
  uint32_t StepCount;
  uint32_t WindowAge;
  uint32_t FrameUpdateCount;
  uint16_t SearchHold;
  uint16_t StepsSinceSearch;
  int16_t PrevFarShift;
  int16_t LastAnalysisShift;
  int16_t PrevFarHalf[64];
  uint8_t ShapeRatioCount;
  uint8_t LatePeakCount;
  uint8_t StepGatherPending;
  int8_t WindowSpan;

  // Level-history block (zeroed together by the reset).
  uint32_t LevelFrameCount;
  uint8_t PrevFarCodes[2];
  uint8_t PrevNearCodes[2];
  uint8_t FarFloorSlots[2];
  uint8_t NearFloorSlots[2];
  uint8_t FarActive;
  uint8_t NearActive;
  uint8_t Pad0[2];

  int32_t FarCrossSpectrum[256];
  int32_t EchoCrossSpectrum0[256];
  int32_t EchoCrossSpectrum1[256];
  uint8_t FarFrames;
  uint8_t EchoFrames0;
  uint8_t EchoFrames1;
  uint8_t FarActiveFrames;

  // Response group (EchoCorrelation .. FarActiveAtAnalysis).
  int32_t EchoCorrelation[2];
  int16_t FarResponse[128];
  int16_t ResponseShape;
  uint8_t FarActiveAtAnalysis;
  uint8_t Pad1;

  // Everything from here to ShapeRatioLow is cleared by the reset.
  int32_t SimilarityRing[10];
  uint32_t SimilarityBins[13];
  uint32_t SimilarityCount;
  int32_t Similarity;
  uint16_t SimilarityP10;
  uint16_t SimilarityP25;
  uint16_t SimilarityP40;
  uint8_t SimilarityIndex;
  uint8_t Pad2;
  int8_t FrameErlMeasure[32];
  int8_t StepErlMeasure[32];
  int8_t BaseErl[32];
  int8_t FilterErl[32];
  int8_t FilterErlTrend[32];
  int8_t BaseErlTrend[32];
  int8_t FilterErlCount[32];
  int8_t BaseErlCount[32];
  int8_t BaseErlSlack[32];
  int8_t BaseErlStepped[32];
  int8_t FarPeakLevel[32];
  int8_t FarPeakFloor[32];
  // Locator fields.
  uint32_t Cand1Time;
  uint32_t Cand2Time;
  int32_t BestAgreement;
  int8_t EchoHalfPartition;
  int8_t Cand1Count;
  int8_t Cand1;
  int8_t Cand2Count;
  int8_t Cand2;
  int8_t LastCandidate;
  int8_t SearchLo;
  int8_t SearchHi;
  int8_t AgreeCount;
  int8_t BestCorrelationIndex;
  int8_t SimilarityStart;
  // Windows.
  int8_t StepWindowLo;
  int8_t StepWindowHi;
  int8_t FrameWindowLo;
  int8_t FrameWindowHi;
  int8_t FarPeakWindowLo;
  int8_t FarPeakWindowHi;
  uint8_t EchoWindowLo;
  uint8_t EchoWindowHi;
  int8_t PublishedErl[32];
  uint8_t ShapeRatioLow;
  uint8_t Pad3[2];
};

// The estimator's diagnostic snapshot, copied verbatim (little-endian) into
// the NLP section of each diagnostic record.
struct NlpDiagState {
  uint8_t Bytes[220];
};

// Byte offsets inside NlpDiagState.
enum : int {
  kNlpDiagFrameUpdates = 0,    // uint16
  kNlpDiagAnalysisTime = 4,    // int32
  kNlpDiagUpdateTime = 8,      // int32
  kNlpDiagShape = 12,          // int16
  kNlpDiagCorr0 = 14,          // int16
  kNlpDiagCorr1 = 16,          // int16
  kNlpDiagZero18 = 18,         // int16
  kNlpDiagShapeRatio = 20,     // int32
  kNlpDiagFarActive = 24,      // int16
  kNlpDiagFarPeakWindow = 27,  // 2 x int8
  kNlpDiagFrameWindow = 29,    // 2 x int8
  kNlpDiagPublishedErl = 31,   // 32 x int8
  kNlpDiagMeasure = 63,        // 32 x int8
  kNlpDiagCounts = 95,         // 32 x int8
  kNlpDiagBandMode = 127,
  kNlpDiagFilterInstalled = 128,
  kNlpDiagStepWindow = 129,    // 2 x int8
  kNlpDiagEchoHalf = 132,
  kNlpDiagSearchWindow = 148,  // 2 x int8
  kNlpDiagPublished = 150,
  kNlpDiagWindowSet = 184,
  kNlpDiagSlack = 187,         // 32 x int8
};

// Little-endian stores into the snapshot.
inline void NlpDiagPut16(NlpDiagState& d, int offset, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  d.Bytes[offset] = static_cast<uint8_t>(u);
  d.Bytes[offset + 1] = static_cast<uint8_t>(u >> 8);
}
inline void NlpDiagPut32(NlpDiagState& d, int offset, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) d.Bytes[offset + i] = static_cast<uint8_t>(u >> (8 * i));
}

// The frame-update counter at the start of NlpDiagState (the pipeline calls
// EcUpdateRestartHistory when it changes).
uint16_t NlpDiagFrameUpdates(const EcInstance* inst);

void NlpEstimatorReset(EcInstance* inst);
void NlpSetEchoWindow(EcInstance* inst);
void NlpSetEchoWindow32(EcInstance* inst);
void NlpSetEchoWindow16(EcInstance* inst);
void NlpEstimatorStep(EcInstance* inst);
void NlpUpdateLevelHistory(EcInstance* inst);
void NlpFrameUpdate(EcInstance* inst);

// Internal steps, exposed for tests.
void NlpLevelHistogram(EcInstance* inst);
void NlpGatherPartitionLevels(EcInstance* inst);
void NlpGatherFramePartitionLevels(EcInstance* inst);
// n positions; F1, F2, Y: n x 32 level codes (row i at 32 i); x0, x1: n far
// exponents. Writes out (32 steps) and FarPeakLevel.
void NlpBandEchoEstimate(EcInstance* inst, int16_t n, const int8_t* F1, const int8_t* F2,
                         const int8_t* Y, const int8_t* x0, const int8_t* x1, int8_t* out);
void NlpUpdateBandErl(EcInstance* inst);
void NlpTrackBandErl(EcInstance* inst);

// Ring index of the entry of the given age (reduced into the ring), read
// after the frame's index advance: age 0 is the entry at RingWriteIndex - 1.
int32_t NlpRingIndex(const EcInstance* inst, int32_t age);

#endif  // ENGINE_NLP_ESTIMATOR_H
