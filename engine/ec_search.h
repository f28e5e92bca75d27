// Echo-path search: far-end spectrum history, per-partition cross-spectrum
// accumulators, the search window, the choice of the echo partition and the
// estimation controller that drives estimation, refinement and installation.
//
// Held in EcInstance as member `Search`.
#ifndef ENGINE_EC_SEARCH_H
#define ENGINE_EC_SEARCH_H

#include <cstdint>

struct EcInstance;

struct EcSearchState {
  // Blocks of the variable region; initialisation carves them and stores
  // their addresses here.
  int32_t* FarAutoAccumulator;     // 256 int32
  int16_t* SearchStartFrame;       // 128 int16
  int16_t* SearchEndFrame;         // 128 int16
  int16_t* FarSpectrumHistory;     // HistoryLength x 256 int16
  int32_t* PartitionAccumulators;  // PartitionCount x 256 int32
  int32_t* PartitionEnergies;      // PartitionCount int32

  int32_t SimilarityHistory[8];
  int32_t SimilarityMax0;
  int32_t SimilarityMax1;

  int16_t PartitionCount;  // N, copied at initialisation
  int16_t HistoryLength;   // N + O, set at initialisation
  int16_t SearchFrame;
  int16_t SearchLength;       // 1 at initialisation and after a reset
  int16_t SearchLengthLimit;  // 256 at initialisation
  int16_t SearchWindowEnd;
  int16_t HistoryIndex;
  int16_t EvaluateRequest;
  int16_t EchoPartition;
  // Grid of the search: its far-end frames are read this many samples
  // older, so every partition's window lies this much later (0..120).
  int16_t SearchShift;
  int16_t PartitionCandidate;
  int16_t PartitionNeighbour;
  int16_t PartitionHysteresis;
  int16_t PartitionEnergyShift;
  int16_t EstState;
  int16_t EstStepCount;
  int16_t ConvState;
  int16_t ConvActiveBlocks;
  int16_t ConvQuietBlocks;
  int16_t ConvGoodBlocks;
  int16_t SimilarityHistoryIndex;
  int16_t HistoryCallCount;
  int16_t HistoryDepth;
  int16_t HistoryScore;
  int16_t StrongLow;
  int16_t StrongMid;
  int16_t StrongHigh;
};

// Before the first filter runs, an evaluation request ends a search only once
// it has admitted this many far-end frames.
inline constexpr int16_t kEcMinRequestFrames = 48;

// Partition offset O: the history holds the spectra of N + O frames.
inline int16_t EcSearchOffset(const EcSearchState& s) {
  return static_cast<int16_t>(s.HistoryLength - s.PartitionCount);
}

// Sets the values of a fresh search that differ from zero (the record must
// already be zero and its block addresses stored).
void EcSearchInit(EcInstance* inst, int16_t partitionCount, int16_t partitionOffset);

// Once per frame while EcMode is ACTIVE, with the previous and the current
// far-end spectrum (pk2, 256 int16).
void EcStoreFarSpectrum(EcInstance* inst, const int16_t* prev, const int16_t* cur);
// Adds the current near-end spectrum to every partition inside the window.
void EcAccumulateCrossSpectrum(EcInstance* inst);
// out (256 int32) = conj(A) x H, H the two-frame spectrum of A then B.
void EcComputeCrossSpectrum(EcInstance* inst, const int16_t* a, const int16_t* b, int32_t* out);
void EcFindEchoPartition(EcInstance* inst);
// How far (samples, a multiple of 8) the window of partition p must move to
// hold the response, from the responses of partitions p - 1 .. p + 1
// whitened by the far-end spectrum: 0 while the main lag lies early enough
// in the window to leave room for the tail, else the move that puts it 24
// taps in. 0 as well unless the main lag stands clearly above the
// profile's noise, where the moved window would hold clearly less, and,
// away from a running filter on this window, without strong evidence (a
// clear gain against the noise, no rival peak that far-end periodicity
// could have echoed).
int16_t EcLocateResponseWindow(EcInstance* inst, int16_t p);
// After an estimate for partition p: when its window must move (or lies
// beyond the tail), the search restarts on the grid of the moved window,
// kept inside the tail (returns true).
bool EcMoveSearchGrid(EcInstance* inst, int16_t p);
// Back to grid 0 (and a new search) after a moved grid gave no usable
// filter: delays before the grid's first window are out of its sight.
void EcSearchGridReset(EcInstance* inst);
// Grids other than 0 need the 128-sample frame and a ring of 3 frames.
bool EcSearchGridUsable(const EcInstance* inst);
void EcSearchReset(EcInstance* inst);
void EcUpdateRestartHistory(EcInstance* inst);
void EcConvergenceState(EcInstance* inst);
// flag = 1 when the time-domain form of acc has one dominant value at lag 0.
void EcResponsePeakiness(EcInstance* inst, const int32_t* acc, int16_t* flag);
void EcConvergenceReset(EcInstance* inst);

// Pipeline entry points of the controller.
// Frame end (phase 3) in every mode but POWERDOWN: SearchFrame advances.
void EcSearchAdvanceFrame(EcInstance* inst);
// ACTIVE, every block, after the frame work: convergence test, search window,
// history index, estimation state machine and refinement passes.
void EcSearchControl(EcInstance* inst);
// ACTIVE, end of block after the output gains: commit and installation when
// the refinement has ended.
void EcSearchCommit(EcInstance* inst);

#endif  // ENGINE_EC_SEARCH_H
