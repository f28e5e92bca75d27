// The echo filter: far-end history ring, the running 128-tap FIR at the bulk
// delay of its partition, estimation of a new filter from the accumulated
// response, direct or monitored installation, and the divergence monitor.
//
// Held in EcInstance as member `Filter`.
#ifndef ENGINE_EC_FILTER_H
#define ENGINE_EC_FILTER_H

#include <cstdint>

struct EcInstance;

// EstimateStatus codes.
enum : int16_t {
  kEcStatusOk = 0,
  kEcStatusWeakResponse = 2,
  kEcStatusWeakFarEnd = 3,
  kEcStatusExponentHigh = 4,
  kEcStatusExponentPositive = 5,
  kEcStatusLowGain = 6,
  kEcStatusEdgeHalf = 7,
  kEcStatusEdgeThird = 8,
  kEcStatusWindowMoved = 9,
  kEcStatusNotBetter = 14,
  kEcStatusTimedOut = 15,
  kEcStatusNotBetterStrict = 16,
  kEcStatusRestarted = 17,
  kEcStatusSwapSameWide = 50,
  kEcStatusSwapSame = 51,
  kEcStatusSwapOther = 52,
  kEcStatusSwapFirst = 53,
};

// The monitor of a candidate reports in EstimateStatus too (codes 14 and
// up) while the next estimate may already run: only codes below 14 stop an
// estimate.
inline bool EcEstimateGoing(int16_t status) { return status == kEcStatusOk || status >= kEcStatusNotBetter; }

struct EcFilterState {
  int16_t* FarHistory;  // HistoryLength x 128 int16 (variable region)

  int16_t FilterTaps[128];     // tap 127 is always 0
  int16_t CandidateTaps[128];  // tap 127 is always 0
  int16_t HeldBlock[32];
  int16_t DelayedFar[160];     // fetched far end read by the FIR
  int16_t FarSlotPrev[32];     // ring slot contents before this block's write

  int32_t EdgeEnergy[2];
  int32_t FarActivityOld;
  int32_t FarActivityNew;
  int32_t MonitorErrorOld;
  int32_t MonitorErrorNew;
  int32_t LastAcceptedError;
  int32_t NearEnergy;
  int32_t ErrorEnergy;
  int32_t HoldStartFarEnergy;
  int32_t FarAbsSum;
  int32_t FarAbsSumMin;
  uint32_t HoldStartSample;

  int16_t FarHistoryFrame;
  int16_t FarSlotSaved;  // 1 while FarSlotPrev holds the slot of this block
  int16_t FilterActive;
  int16_t ActiveFilterPartition;
  int16_t ActiveFilterShift;  // samples the running filter's window lies past its partition's
  int16_t FilterExp;
  int16_t CandidateExp;
  int16_t CandidatePartition;  // partition the candidate was estimated for
  int16_t CandidateShift;      // and its window shift
  int16_t EstimateStatus;
  uint16_t EstimateChanges;
  uint16_t MonitorChanges;
  uint16_t DivergenceChanges;
  int16_t AcceptFrame;
  int16_t MonitorActive;
  int16_t MonitorBlocks;
  int16_t MonitorStart;
  int16_t MonitorCompared;
  int16_t OldBetterCount;
  int16_t NewBetterCount;
  int16_t DivergeCount[4];  // counter 1 (worst) .. counter 4 (mildest)
  int16_t DivergeFlagrant;
  int16_t DivergedBlock;
  int16_t BypassHold;
  int16_t HoldFarSpeechBlocks;

  // Published for the residual-echo estimator.
  uint8_t FilterInstalled;    // 1 while an echo filter is installed
  int8_t FilterPartition;     // its partition
  uint8_t FilterInstallKind;  // 1 first, 2 same partition, 3 another; 10 handled
  uint8_t Pad0;
};

// The divergence monitor counts against the running filter.
inline bool EcFilterDoubted(const EcFilterState& f) {
  for (const int16_t c : f.DivergeCount)
    if (c > 0) return true;
  return false;
}
// A filter runs on the window of this partition and shift.
inline bool EcFilterRunsOn(const EcFilterState& f, int32_t partition, int32_t shift) {
  return f.FilterActive == 1 && f.ActiveFilterPartition == partition && f.ActiveFilterShift == shift;
}

// Per block after conditioning (modes ACTIVE, RESET, FREEZE): writes the
// far-end ring (ACTIVE and FREEZE), then fills the error block from the Sout
// block, through the running filter when one is active, and runs the
// candidate and divergence monitors.
void EcFilterPath(EcInstance* inst, const int16_t* rout, const int16_t* sout, int16_t* error);

// out[0..159]: the far end of partition p, its window moved `shift` samples
// later, as the FIR of this block reads it.
void EcFetchDelayedFarEnd(EcInstance* inst, int16_t partition, int16_t shift, int16_t* out);
// out = near - FIR(DelayedFar, taps) at exponent exp, saturated to int16.
void EcFirFilter(EcInstance* inst, const int16_t* nearBlock, const int16_t* taps, int16_t exp,
                 int16_t* out);
int32_t EcEstimateResponse(EcInstance* inst);
void EcCopySpectra(EcInstance* inst);
void EcInstallFilter(EcInstance* inst);
// Live comparison of the candidate with the running filter on this block.
void EcMonitorFilter(EcInstance* inst, const int16_t* sout, const int16_t* error);
// sinWork: the Sin block after its input gain; error: this block's error.
void EcDivergenceMonitor(EcInstance* inst, const int16_t* sinWork, int16_t* error);

#endif  // ENGINE_EC_FILTER_H
