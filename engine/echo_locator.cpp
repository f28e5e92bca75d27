#include "engine/echo_locator.h"

void NlpAnalyzeResponse(EcInstance*, int16_t, int16_t) {}
void NlpLocateEchoPartition(EcInstance*) {}
void NlpInverseTransform256(EcInstance*, const int32_t*, int16_t*, int16_t*) {}
void NlpNormalizedCorrelation128(const int16_t*, const int16_t* const*, int16_t, int16_t,
                                 int32_t*) {}
int16_t NlpClassifyResponseShape(EcInstance*) { return 0; }
