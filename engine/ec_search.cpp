// Echo-path search and estimation controller.
#include "engine/ec_search.h"

void EcSearchInit(EcInstance*, int16_t, int16_t) {}
void EcStoreFarSpectrum(EcInstance*, const int16_t*, const int16_t*) {}
void EcAccumulateCrossSpectrum(EcInstance*) {}
void EcComputeCrossSpectrum(EcInstance*, const int16_t*, const int16_t*, int32_t* out) {
  for (int i = 0; i < 256; ++i) out[i] = 0;
}
void EcFindEchoPartition(EcInstance*) {}
void EcSearchReset(EcInstance*) {}
void EcUpdateRestartHistory(EcInstance*) {}
void EcConvergenceState(EcInstance*) {}
void EcResponsePeakiness(EcInstance*, const int32_t*, int16_t* flag) { *flag = 0; }
void EcConvergenceReset(EcInstance*) {}
void EcSearchAdvanceFrame(EcInstance*) {}
void EcSearchControl(EcInstance*) {}
void EcSearchCommit(EcInstance*) {}
