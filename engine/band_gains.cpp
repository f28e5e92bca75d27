#include "engine/band_gains.h"

void SbComputeGains(EcInstance*, int16_t, int16_t, const int16_t*, const int16_t*, const int16_t*,
                    const int16_t*, int16_t*, int16_t*, int16_t*, int16_t*, int16_t, int16_t,
                    int16_t, int16_t*, int16_t) {}
int32_t SbSynthesizeFilter(EcInstance*, const int16_t*, int16_t*) { return 0; }
int32_t SbApplySuppression(EcInstance*, const int16_t*, const int16_t*, const int16_t*,
                           const int16_t*, int16_t*, int16_t*) { return 0; }
int32_t CnGenerate(EcInstance*, const int16_t*, int16_t*) { return 0; }
void SbSendGainsStep(EcInstance*) {}
void SbRinGainsStep(EcInstance*) {}
const int16_t kCnHannWindow[64] = {};
const int16_t kFilterHalfWindow[16] = {};
