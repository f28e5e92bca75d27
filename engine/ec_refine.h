// Echo filter refinement: conjugate-gradient solution of M h = p in block
// floating point, one pass per call, keeping the best pass.
//
// Held in EcInstance as member `Refine`.
#ifndef ENGINE_EC_REFINE_H
#define ENGINE_EC_REFINE_H

#include <cstdint>

struct EcInstance;

struct EcRefineState {
  int32_t Residual[128];
  int32_t MatrixProduct[128];
  int32_t Solution[128];
  int32_t BestSolution[128];
  int32_t RefineAutocorr[128];    // far-end autocorrelation, lags 0..127
  int32_t Scratch[256];           // far-end autocorrelation of the estimation, rows of M
  int16_t Direction[128];
  int16_t RefineStartFrame[128];  // far end at the search start
  int16_t RefineEndFrame[128];    // far end at the search end

  int32_t ResidualPower;
  int32_t InitialResidualPower;
  int32_t PrevResidualPower;
  int32_t BestResidualPower;

  int16_t ResidualExp;
  int16_t MatrixProductExp;
  int16_t ResidualPowerExp;
  int16_t InitialResidualPowerExp;
  int16_t PrevResidualPowerExp;
  int16_t SolutionExp;
  int16_t BestSolutionExp;
  int16_t BestResidualPowerExp;
  int16_t DirectionExp;
  int16_t Alpha;
  int16_t AlphaExp;
  int16_t Beta;
  int16_t BetaExp;
  int16_t Curvature;
  int16_t CurvatureExp;
  int16_t InputShift;
  int16_t PassCount;
  int16_t Quality;
  int16_t BestQuality;
  int16_t BestPass;
  int16_t CommitCount;
  int16_t RefineStop;
  // Right shift that brings a product of two edge samples to the scale of
  // RefineAutocorr: 8, or 16 when the estimation scaled its transforms.
  int16_t EdgeShift;
  // 1 while the refinement started from the running filter instead of 0.
  int16_t WarmStart;
};

// Starts the refinement; from the running filter when it covers the window
// being estimated (its partition and shift).
void EcRefineInit(EcInstance* inst);
int32_t EcRefineStep(EcInstance* inst);
void EcCommitCoefficients(EcInstance* inst);
void EcResetCoefficientExponent(EcInstance* inst);
// Normalise a 128-vector in place; return the exponent change.
int16_t EcNormalizeI16x128(int16_t* x);
int16_t EcNormalizeI32x128(int32_t* x);
int16_t EcNormalizeI32x128Q14(int32_t* x);

#endif  // ENGINE_EC_REFINE_H
