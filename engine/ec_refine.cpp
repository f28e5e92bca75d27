// Echo filter refinement (conjugate gradient in block floating point).
#include "engine/ec_refine.h"

void EcRefineInit(EcInstance*) {}
int32_t EcRefineStep(EcInstance*) { return 0; }
void EcCommitCoefficients(EcInstance*) {}
void EcResetCoefficientExponent(EcInstance*) {}
int16_t EcNormalizeI16x128(int16_t*) { return 0; }
int16_t EcNormalizeI32x128(int32_t*) { return 0; }
int16_t EcNormalizeI32x128Q14(int32_t*) { return 0; }
