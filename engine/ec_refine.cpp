// Echo filter refinement: the taps h solve M h = p, with p the response of
// the chosen partition and M the far-end covariance over the search window.
// Conjugate gradient in block floating point (every vector carries its own
// exponent and is renormalised each pass), one pass per call; the best pass
// is kept. It starts from the running filter when that filter covers the
// same window, else from 0. M is never stored: each pass rebuilds its rows from the
// autocorrelation and the window-edge frames.
#include "engine/ec_refine.h"

#include "engine/dsp.h"
#include "engine/ec_instance.h"
#include "engine/fx.h"
#include "sp/core/sp_exact.h"

namespace {

constexpr int kN = 128;

int32_t MaxAbs(const int32_t* x) {
  int32_t m = 0;
  DspMaxAbsI32(x, kN, &m);
  return m;
}

inline int32_t Product(int16_t a, int32_t b) { return sp::mul32w(a, b); }

inline int16_t Exp16(int32_t v) { return static_cast<int16_t>(v); }

// Steps 1-3 of a pass: M d into MatrixProduct, normalised to 15 significant
// bits, with its exponent.
void MatrixTimesDirection(EcInstance* inst) {
  EcRefineState& r = inst->Refine;
  // 1-2. Rows of M and M d. V[t] (t = -127..127) sits at rows[127 + t]; row
  // k is V[-k .. 127-k], corrected in place for the window edges so that it
  // builds on row k - 1 as already corrected.
  int32_t* rows = r.Scratch;
  for (int j = 0; j < kN; ++j) rows[127 + j] = r.RefineAutocorr[j];
  for (int j = 1; j < kN; ++j) rows[127 - j] = r.RefineAutocorr[j];
  for (int k = 0; k < kN; ++k) {
    int32_t* row = rows + 127 - k;
    if (k > 0) FxCorrelationUpdate127(row, static_cast<int16_t>(k), r.RefineStartFrame, r.RefineEndFrame, r.EdgeShift);
    FxDot128Shifted(row, r.InputShift, r.Direction, &r.MatrixProduct[k]);
  }

  // 3. Normalise M d to 15 significant bits.
  int16_t t = 0;
  FxExponentI32(r.MatrixProduct, kN, &t);
  if (t > 14) {
    DspShiftRightI32InPlace(r.MatrixProduct, kN, static_cast<int16_t>(t - 14));
    r.MatrixProductExp = static_cast<int16_t>(t - 14);
  } else {
    DspShiftLeftI32InPlace(r.MatrixProduct, kN, static_cast<int16_t>(14 - t));
    r.MatrixProductExp = static_cast<int16_t>(-(14 - t));
  }
  r.MatrixProductExp = Exp16(r.MatrixProductExp + r.DirectionExp + 7);
}

// Steps 7-8 of a pass: r -= alpha M d, then r renormalised.
void SubtractScaledProduct(EcRefineState& r) {
  if ((MaxAbs(r.Residual) & (1 << 30)) != 0) {
    DspShiftRightI32InPlace(r.Residual, kN, 1);
    r.ResidualExp = Exp16(r.ResidualExp + 1);
  }
  const int32_t eb = Exp16(r.AlphaExp + r.MatrixProductExp);
  const int32_t er = r.ResidualExp;
  if (eb > er) {
    for (int i = 0; i < kN; ++i)
      r.Residual[i] = sp::sub32w(sp::asr32(r.Residual[i], eb - er), Product(r.Alpha, r.MatrixProduct[i]));
    r.ResidualExp = Exp16(eb);
  } else {
    for (int i = 0; i < kN; ++i)
      r.Residual[i] = sp::sub32w(r.Residual[i], sp::asr32(Product(r.Alpha, r.MatrixProduct[i]), er - eb));
  }
  r.ResidualExp = Exp16(r.ResidualExp + EcNormalizeI32x128(r.Residual));
}

// Most estimates come from about a second of speech, whose spectrum leaves
// many directions of the 128-tap space barely excited; a refinement from 0
// leaves the solution near 0 there, and the filter fails on later speech
// that excites them. Started from the running filter of the same window,
// the refinement corrects what this search saw and keeps the rest, so the
// estimates build on each other: the residual is p - M h0 and the
// direction starts as that residual. Quality stays measured against p.
void StartFromRunningFilter(EcInstance* inst) {
  EcRefineState& r = inst->Refine;
  const EcFilterState& f = inst->Filter;
  // A filter that the divergence monitor doubts is no base.
  if (EcFilterDoubted(f)) return;
  int16_t any = 0;
  DspMaxAbsI16(f.FilterTaps, kN, &any);
  if (any == 0) return;
  int32_t coldResidual[kN];
  int16_t coldDirection[kN];
  DspCopyI32(r.Residual, kN, coldResidual);
  DspCopyI16(r.Direction, kN, coldDirection);
  const int16_t coldResidualExp = r.ResidualExp, coldDirectionExp = r.DirectionExp;
  // h0: tap k - 1 of the filter is lag k of the solution (lag 0 stays 0);
  // a tap's value is taps x 2^(exp - 15).
  r.Direction[0] = 0;
  for (int k = 1; k < kN; ++k) r.Direction[k] = f.FilterTaps[k - 1];
  r.DirectionExp = Exp16(f.FilterExp - 15);
  r.DirectionExp = Exp16(r.DirectionExp + EcNormalizeI16x128(r.Direction));
  for (int k = 0; k < kN; ++k) r.Solution[k] = sp::shl32w(r.Direction[k], 15);
  r.SolutionExp = Exp16(r.DirectionExp - 15);
  MatrixTimesDirection(inst);
  r.Alpha = 16384;
  r.AlphaExp = -14;
  SubtractScaledProduct(r);
  int16_t pe = 0;
  FxDotNormalizedI32(r.Residual, r.Residual, 16, kN, &r.ResidualPower, &pe);
  r.ResidualPowerExp = Exp16(pe + 32 + 2 * r.ResidualExp);
  // The residual is normalised to 31 bits: its top 15 make the direction.
  for (int k = 0; k < kN; ++k) r.Direction[k] = static_cast<int16_t>(sp::asr32(r.Residual[k], 16));
  r.DirectionExp = Exp16(r.ResidualExp + 16);
  const int16_t startQuality = Exp16(r.InitialResidualPowerExp - r.ResidualPowerExp);
  if (startQuality <= 0) {
    // The running filter does not explain this search's echo (a changed
    // path, or a poor first filter): the estimate starts from 0.
    DspCopyI32(coldResidual, kN, r.Residual);
    DspCopyI16(coldDirection, kN, r.Direction);
    r.ResidualExp = coldResidualExp;
    r.DirectionExp = coldDirectionExp;
    DspZeroI32(r.Solution, kN);
    r.SolutionExp = 0;
    r.ResidualPower = r.InitialResidualPower;
    r.ResidualPowerExp = r.InitialResidualPowerExp;
    return;
  }
  r.WarmStart = 1;
  r.Quality = startQuality;
  r.BestQuality = startQuality;
  r.BestPass = -1;
  DspCopyI32(r.Solution, kN, r.BestSolution);
  r.BestSolutionExp = r.SolutionExp;
  r.BestResidualPower = r.ResidualPower;
  r.BestResidualPowerExp = r.ResidualPowerExp;
}

}  // namespace

void EcResetCoefficientExponent(EcInstance* inst) { inst->Refine.SolutionExp = -32; }

void EcRefineInit(EcInstance* inst) {
  EcRefineState& r = inst->Refine;
  r.PassCount = 0;
  DspZeroI32(r.Solution, kN);
  DspZeroI32(r.BestSolution, kN);
  EcResetCoefficientExponent(inst);
  r.SolutionExp = 0;
  r.BestSolutionExp = 0;
  r.BestQuality = 0;
  r.RefineStop = 0;
  r.ResidualExp = -16;
  FxDotNormalizedI32(r.Residual, r.Residual, 16, kN, &r.ResidualPower, &r.ResidualPowerExp);
  r.InitialResidualPower = r.ResidualPower;
  r.InitialResidualPowerExp = r.ResidualPowerExp;
  r.WarmStart = 0;
  const EcSearchState& s = inst->Search;
  if (EcFilterRunsOn(inst->Filter, s.EchoPartition, s.SearchShift) && inst->Filter.BypassHold == 0) {
    StartFromRunningFilter(inst);
  }
}

int16_t EcNormalizeI16x128(int16_t* x) {
  int16_t k = 0;
  FxExponentI16(x, kN, &k);
  DspShiftLeftI16InPlace(x, kN, static_cast<int16_t>(14 - k));
  return static_cast<int16_t>(-(14 - k));
}

int16_t EcNormalizeI32x128(int32_t* x) {
  int16_t k = 0;
  FxExponentI32(x, kN, &k);
  DspShiftLeftI32InPlace(x, kN, static_cast<int16_t>(30 - k));
  return static_cast<int16_t>(-(30 - k));
}

int16_t EcNormalizeI32x128Q14(int32_t* x) {
  int16_t k = 0;
  FxExponentI32(x, kN, &k);
  if (k > 14) {
    DspShiftRightI32InPlace(x, kN, static_cast<int16_t>(k - 14));
    return static_cast<int16_t>(k - 14);
  }
  DspShiftLeftI32InPlace(x, kN, static_cast<int16_t>(14 - k));
  return static_cast<int16_t>(14 - k);
}

void EcCommitCoefficients(EcInstance* inst) {
  EcRefineState& r = inst->Refine;
  r.CommitCount = static_cast<int16_t>(sp::wrap16(static_cast<int32_t>(r.CommitCount) + 1));
  DspCopyI32(r.BestSolution, kN, r.Solution);
  r.SolutionExp = r.BestSolutionExp;
}

int32_t EcRefineStep(EcInstance* inst) {
  EcRefineState& r = inst->Refine;
  // From the running filter too, the fall counts from p, as from 0: passes
  // beyond it fit what this search barely excites, which later speech does
  // not share.
  if (r.PassCount > 63 || r.InitialResidualPowerExp - r.ResidualPowerExp > 23 || r.RefineStop != 0) {
    inst->Search.EstState = 5;
    return 0;
  }

  MatrixTimesDirection(inst);

  // 4-5. Curvature d.M d and the step length alpha = r.r / d.M d.
  int16_t ce = 0;
  FxDotNormalizedI16I32(r.Direction, r.MatrixProduct, kN, &r.Curvature, &ce);
  r.CurvatureExp = Exp16(ce + r.MatrixProductExp + r.DirectionExp);
  int16_t ae = 0;
  FxDivide(r.ResidualPower, r.Curvature, &r.Alpha, &ae);
  r.AlphaExp = Exp16(ae + r.ResidualPowerExp - r.CurvatureExp);

  // 6. h += alpha d, aligned to the larger exponent.
  if ((MaxAbs(r.Solution) & (1 << 30)) != 0) {
    DspShiftRightI32InPlace(r.Solution, kN, 1);
    r.SolutionExp = Exp16(r.SolutionExp + 1);
  }
  const int32_t ea = Exp16(r.AlphaExp + r.DirectionExp);
  const int32_t es = r.SolutionExp;
  if (r.PassCount == 0 && r.WarmStart == 0) {
    DspWidenScaleI16(r.Alpha, r.Direction, kN, r.Solution);
    r.SolutionExp = Exp16(ea);
  } else if (ea == es) {
    for (int i = 0; i < kN; ++i) r.Solution[i] = sp::add32w(r.Solution[i], Product(r.Alpha, r.Direction[i]));
  } else if (ea < es) {
    if (es - ea <= 31) {
      for (int i = 0; i < kN; ++i)
        r.Solution[i] = sp::add32w(r.Solution[i], sp::asr32(Product(r.Alpha, r.Direction[i]), es - ea));
    }
  } else {
    for (int i = 0; i < kN; ++i) {
      const int32_t step = Product(r.Alpha, r.Direction[i]);
      r.Solution[i] = ea - es > 31 ? step : sp::add32w(sp::asr32(r.Solution[i], ea - es), step);
    }
    r.SolutionExp = Exp16(ea);
  }

  SubtractScaledProduct(r);

  // 9-10. New r.r and beta = r.r / previous r.r.
  r.PrevResidualPower = r.ResidualPower >> 16;
  r.PrevResidualPowerExp = Exp16(r.ResidualPowerExp + 16);
  int16_t pe = 0;
  FxDotNormalizedI32(r.Residual, r.Residual, 16, kN, &r.ResidualPower, &pe);
  r.ResidualPowerExp = Exp16(pe + 32 + 2 * r.ResidualExp);
  int16_t be = 0;
  FxDivide(r.ResidualPower, static_cast<int16_t>(r.PrevResidualPower), &r.Beta, &be);
  r.BetaExp = Exp16(be + r.ResidualPowerExp - r.PrevResidualPowerExp);

  // 11-12. d = r + beta d.
  r.DirectionExp = Exp16(r.DirectionExp + EcNormalizeI16x128(r.Direction));
  const int32_t fb = Exp16(r.BetaExp + r.DirectionExp);
  const int32_t fr = r.ResidualExp;
  if (fb > fr) {
    const int32_t u = fb - fr + 1;
    for (int i = 0; i < kN; ++i) {
      const int32_t sum = sp::add32w(sp::asr32(r.Residual[i], u), sp::asr32(Product(r.Beta, r.Direction[i]), 1));
      r.Direction[i] = sp::wrap16(sp::asr32(sum, 16));
    }
    r.DirectionExp = Exp16(fb + 17);
  } else {
    const int32_t u = fr - fb + 1;
    for (int i = 0; i < kN; ++i) {
      const int32_t sum = sp::add32w(sp::asr32(Product(r.Beta, r.Direction[i]), u), sp::asr32(r.Residual[i], 1));
      r.Direction[i] = sp::wrap16(sp::asr32(sum, 16));
    }
    r.DirectionExp = Exp16(fr + 17);
  }

  // 13-15. Keep the best pass (ties go to the later one); stop on a loss.
  r.Quality = Exp16(r.InitialResidualPowerExp - r.ResidualPowerExp);
  if (r.Quality >= r.BestQuality) {
    r.BestQuality = r.Quality;
    r.BestPass = r.PassCount;
    DspCopyI32(r.Solution, kN, r.BestSolution);
    r.BestSolutionExp = r.SolutionExp;
    r.BestResidualPower = r.ResidualPower;
    r.BestResidualPowerExp = r.ResidualPowerExp;
  }
  if (r.Quality < -2 || r.Quality < r.BestQuality - 10) r.RefineStop = 1;
  r.PassCount = static_cast<int16_t>(r.PassCount + 1);
  return 0;
}
