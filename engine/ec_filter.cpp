// Echo filter: far-end ring, FIR, estimation, installation and monitors.
#include "engine/ec_filter.h"

void EcFilterPath(EcInstance*, const int16_t* , const int16_t* sout, int16_t* error) {
  for (int i = 0; i < 32; ++i) error[i] = sout[i];
}
void EcFetchDelayedFarEnd(EcInstance*, int16_t, const void*, int16_t*) {}
void EcFirFilter(EcInstance*, const int16_t*, const int16_t*, int16_t, int16_t*) {}
int32_t EcEstimateResponse(EcInstance*) { return 0; }
void EcCopySpectra(EcInstance*) {}
void EcInstallFilter(EcInstance*) {}
void EcMonitorFilter(EcInstance*, const int16_t*, const int16_t*) {}
void EcDivergenceMonitor(EcInstance*, const int16_t*, int16_t*) {}
