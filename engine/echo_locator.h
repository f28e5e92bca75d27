// Echo partition locator and response analysis. State lives in
// NlpEstimatorState and NlpLevelRings (nlp_estimator.h).
#ifndef ENGINE_ECHO_LOCATOR_H
#define ENGINE_ECHO_LOCATOR_H

#include <cstdint>

struct EcInstance;

// mode 0: far-end response; mode 1: window response `window` (0 or 1).
void NlpAnalyzeResponse(EcInstance* inst, int16_t mode, int16_t window);
void NlpLocateEchoPartition(EcInstance* inst);
// 256 int32 pk2 spectrum -> 128 time values (scratch: 256 int16).
void NlpInverseTransform256(EcInstance* inst, const int32_t* spectrum, int16_t* scratch,
                            int16_t* out);
// Q16 normalised correlation of each of `count` 128-value sequences with ref.
void NlpNormalizedCorrelation128(const int16_t* ref, const int16_t* const* seqs, int16_t n,
                                 int16_t count, int32_t* out);
// Shape code of FarResponse: 0, 129, 130, 132, 133 or 134.
int16_t NlpClassifyResponseShape(EcInstance* inst);

#endif  // ENGINE_ECHO_LOCATOR_H
