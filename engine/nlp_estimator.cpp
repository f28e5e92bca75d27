#include "engine/nlp_estimator.h"

uint16_t NlpDiagFrameUpdates(const EcInstance*) { return 0; }
void NlpEstimatorReset(EcInstance*) {}
void NlpSetEchoWindow(EcInstance*) {}
void NlpSetEchoWindow32(EcInstance*) {}
void NlpSetEchoWindow16(EcInstance*) {}
void NlpEstimatorStep(EcInstance*) {}
void NlpUpdateLevelHistory(EcInstance*) {}
void NlpFrameUpdate(EcInstance*) {}
void NlpLevelHistogram(EcInstance*) {}
void NlpGatherPartitionLevels(EcInstance*) {}
void NlpGatherFramePartitionLevels(EcInstance*) {}
void NlpBandEchoEstimate(EcInstance*, int16_t, const int8_t*, const int8_t*, const int8_t*,
                         const int8_t*, const int8_t*, int8_t*) {}
void NlpUpdateBandErl(EcInstance*) {}
void NlpTrackBandErl(EcInstance*) {}
int32_t NlpRingIndex(const EcInstance*, int32_t) { return 0; }
