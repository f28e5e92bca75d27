#include "engine/sb_analysis.h"

void SbAnalyzeBlock(EcInstance*, const int16_t*, int16_t*, int8_t*) {}
void SbFarEndAnalysis(EcInstance*) {}
void SbNarrowbandMonitor(EcInstance*) {}
int16_t SbIsNarrowband(EcInstance*, const int32_t*) { return 0; }
const int16_t kSbWelch128[128] = {};
const int16_t kSbWelch64[64] = {};
