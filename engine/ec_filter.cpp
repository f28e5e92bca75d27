// Echo filter: far-end ring, FIR, estimation, installation and monitors.
#include "engine/ec_filter.h"

#include <algorithm>
#include <cstring>

#include "engine/dsp.h"
#include "engine/ec_instance.h"
#include "engine/ec_refine.h"
#include "engine/ec_search.h"
#include "engine/fx.h"
#include "engine/nlp_estimator.h"
#include "sp/core/sp_exact.h"

namespace {

constexpr int kTaps = 128;
constexpr int kFetch = kEcBlock + kTaps;  // 160 samples read per block
constexpr int kBins = 256;

int32_t MaxAbs(const int32_t* x, uint16_t n) {
  int32_t m = 0;
  DspMaxAbsI32(x, n, &m);
  return m;
}

int32_t BlockEnergy(const int16_t* x) {
  int32_t e = 0;
  DspEnergyI16(x, kEcBlock, 5, &e);
  return e;
}

// Tells the estimator about an installation (direct or swap) and makes the
// new filter's partition the running one. Returns the kind of installation
// the estimator sees: 1 first, 2 same partition, 3 another.
uint8_t InstallBookkeeping(EcInstance* inst, int16_t partition, int16_t shift) {
  EcFilterState& f = inst->Filter;
  inst->Search.SimilarityMax0 = 0;
  inst->Search.SimilarityMax1 = 0;
  f.ActiveFilterPartition = partition;
  f.ActiveFilterShift = shift;
  uint8_t kind;
  if (f.FilterInstalled == 0) {
    f.FilterInstalled = 1;
    f.FilterPartition = static_cast<int8_t>(partition);
    kind = 1;
  } else if (f.FilterPartition == partition) {
    kind = 2;
  } else {
    f.FilterPartition = static_cast<int8_t>(partition);
    kind = 3;
  }
  f.FilterInstallKind = kind;
  // A running filter ends the start-up from whichever state it is in.
  if (inst->Search.ConvState < 3) inst->Search.ConvState = 3;
  return kind;
}

inline int16_t IncWrap(int16_t v) { return static_cast<int16_t>((static_cast<int32_t>(v) + 1) % 32767); }

}  // namespace

void EcFetchDelayedFarEnd(EcInstance* inst, int16_t partition, int16_t shift, int16_t* out) {
  const EcFilterState& f = inst->Filter;
  const int32_t L = inst->Search.HistoryLength;
  const int32_t O = EcSearchOffset(inst->Search);
  const int32_t R = kEcFrame * L;
  const int32_t D = (O + partition) * kEcFrame + shift;
  const int32_t slot = sp::mod_pos<int32_t>(f.FarHistoryFrame, L) * kEcFrame + inst->BlockPhase * kEcBlock;
  const int32_t start = sp::mod_pos<int32_t>(slot - D - (kTaps - 1), R);
  // Sample j is the ring's sample (start + j) mod R: copied run by run.
  for (int32_t j = 0, pos = start; j < kFetch; pos = 0) {
    const int32_t run = std::min<int32_t>(kFetch - j, R - pos);
    std::memcpy(out + j, f.FarHistory + pos, static_cast<size_t>(run) * sizeof(int16_t));
    j += run;
  }
  // Sample j lies j - 127 - D samples after the block's first sample. A
  // sample older than the block that maps into the block's own slot (the
  // last partition) must be the slot's contents before this block's write.
  if (f.FarSlotSaved != 0) {
    const int32_t older = std::min<int32_t>(kFetch, (kTaps - 1) + D);
    for (int32_t k = 0; k < kEcBlock; ++k) {
      for (int32_t j = sp::mod_pos<int32_t>(slot + k - start, R); j < older; j += R) out[j] = f.FarSlotPrev[k];
    }
  }
}

void EcFirFilter(EcInstance* inst, const int16_t* nearBlock, const int16_t* taps, int16_t exp, int16_t* out) {
  int64_t sums[kEcBlock];
  FxSlidingDotI16(inst->Filter.DelayedFar, taps, kTaps, kEcBlock, sums);
  // The estimate is acc x 2^(exp - 15), floored, and saturates to int16:
  // a wrapped estimate would add a loud error instead of removing echo.
  const int32_t sh = 15 - exp;
  if (sh >= 0) {
    for (int n = 0; n < kEcBlock; ++n) out[n] = sp::sub16s(nearBlock[n], sp::sat16(sp::asr64(sums[n], sh)));
  } else {
    for (int n = 0; n < kEcBlock; ++n)
      out[n] = sp::sub16s(nearBlock[n], sp::sat16(sp::shl_sat<int64_t>(sums[n], -sh)));
  }
}

void EcFilterPath(EcInstance* inst, const int16_t* rout, const int16_t* sout, int16_t* error) {
  EcFilterState& f = inst->Filter;
  const uint8_t mode = inst->Cfg.EcMode;
  const int16_t phase = inst->BlockPhase;
  const int32_t L = inst->Search.HistoryLength;

  // The ring is written first; the previous contents of the slot are kept
  // for the one partition whose fetch reaches back into them.
  f.FarSlotSaved = 0;
  if (mode == EC_MODE_ACTIVE || mode == EC_MODE_FREEZE) {
    if (phase == 0) f.FarHistoryFrame = static_cast<int16_t>(sp::mod_pos<int32_t>(f.FarHistoryFrame + 1, L));
    int16_t* slot = f.FarHistory + sp::mod_pos<int32_t>(f.FarHistoryFrame, L) * kEcFrame + phase * kEcBlock;
    DspCopyI16(slot, kEcBlock, f.FarSlotPrev);
    DspCopyI16(rout, kEcBlock, slot);
    f.FarSlotSaved = 1;
  }

  // In RESET the ring stands still, so the running filter would subtract an
  // estimate of far-end samples that are no longer current: the error is the
  // near end unchanged and a candidate's comparison waits (the divergence
  // monitor and its hold still run).
  const bool subtract = f.FilterActive == 1 && mode != EC_MODE_RESET;
  if (f.FilterActive == 1) {
    if (subtract) {
      EcFetchDelayedFarEnd(inst, f.ActiveFilterPartition, f.ActiveFilterShift, f.DelayedFar);
      FxSumAbsI16(f.DelayedFar, kFetch, &f.FarAbsSum);
    }
    if (f.BypassHold == 1) DspCopyI16(sout, kEcBlock, f.HeldBlock);
    if (subtract) {
      EcFirFilter(inst, sout, f.FilterTaps, f.FilterExp, error);
    } else {
      DspCopyI16(sout, kEcBlock, error);
    }
    if (subtract && f.MonitorActive == 1) EcMonitorFilter(inst, sout, error);
    if (mode != EC_MODE_FREEZE) EcDivergenceMonitor(inst, inst->SinWork, error);
  } else {
    DspCopyI16(sout, kEcBlock, error);
  }
  f.FarSlotSaved = 0;
}

int32_t EcEstimateResponse(EcInstance* inst) {
  EcFilterState& f = inst->Filter;
  EcSearchState& s = inst->Search;
  EcRefineState& r = inst->Refine;
  const int16_t p = s.EchoPartition;
  // A candidate's comparison goes on: it ends with its own decision.
  f.EstimateStatus = 0;

  // X: the response of the chosen partition; F: the far-end autocorrelation.
  // Both are transformed in copies so that the accumulators stay spectra and
  // a search that goes on after a rejection keeps adding like to like.
  int32_t X[kBins];
  int32_t* F = r.Scratch;
  DspCopyI32(s.PartitionAccumulators + p * kBins, kBins, X);
  DspCopyI32(s.FarAutoAccumulator, kBins, F);
  const int32_t mX = MaxAbs(X, kBins);
  const int32_t mF = MaxAbs(F, kBins);
  const int32_t m = mX > mF ? mX : mF;
  const bool scaled = m > 4194302;
  DspInvReal256I32(inst->Workspace, X, scaled ? 1 : 0);
  DspInvReal256I32(inst->Workspace, F, scaled ? 1 : 0);
  // A product of two far-end samples is 2^8 (2^16 when scaled) times its
  // share of the transformed autocorrelation.
  r.EdgeShift = scaled ? 16 : 8;

  if (inst->Nf.EchoPathSettled != 1 && F[0] > 1000) {
    if ((F[0] >> 3) < MaxAbs(F + 1, 127)) inst->Nf.EchoPathSettled = 1;
  }

  if (scaled) {
    if (s.PartitionEnergies[p] <= 999) f.EstimateStatus = kEcStatusWeakResponse;
  } else if (mX <= 4) {
    f.EstimateStatus = kEcStatusWeakResponse;
  } else {
    // Energy of the first 128 lags, shifted as the common maximum asks. The
    // transformed values can exceed what that shift brings into 16 bits, so
    // the energy is taken on the full values rather than on a narrowed copy.
    const int32_t k = mX <= 32766 ? 0 : FxExponentOf32(m) - 14;
    int64_t sum = 0;
    for (int i = 0; i < kTaps; ++i) {
      const int64_t v = sp::asr32(X[i], k);
      sum += v * v;
    }
    const int32_t E = sp::scale_sfs<int32_t>(sum, 7);
    if (E <= 999) f.EstimateStatus = kEcStatusWeakResponse;
  }
  if (F[0] <= 999) f.EstimateStatus = kEcStatusWeakFarEnd;

  int32_t edge = 0;
  DspEnergyI16(s.SearchEndFrame, kEcFrame, 7, &edge);
  f.EdgeEnergy[0] = edge;
  f.EdgeEnergy[1] = edge;
  const int64_t G = edge >> 9;
  if (G > (F[0] >> 1)) {
    f.EstimateStatus = kEcStatusEdgeHalf;
  } else if (G > ((static_cast<int64_t>(F[0]) - G) >> 1)) {
    f.EstimateStatus = kEcStatusEdgeThird;
  }

  // A response that the window of partition p does not hold: the search
  // starts again on a grid that places a window around it.
  if (f.EstimateStatus == 0 && EcMoveSearchGrid(inst, p)) f.EstimateStatus = kEcStatusWindowMoved;
  if (f.EstimateStatus != 0) {
    ++f.EstimateChanges;
    EcCopySpectra(inst);
    return 0;
  }
  f.AcceptFrame = s.SearchFrame;
  EcCopySpectra(inst);
  const int32_t mF2 = MaxAbs(F, kTaps);
  const int32_t mX2 = MaxAbs(X, kTaps);
  const int32_t m2 = mF2 > mX2 ? mF2 : mX2;
  r.InputShift = m2 > 32767 ? static_cast<int16_t>(FxExponentOf32(m2) - 14) : 0;
  // The first direction is the response itself, normalised to 15 bits: a
  // quiet echo would otherwise start the refinement from a coarse copy.
  const int16_t de = static_cast<int16_t>((mX2 == 0 ? 14 : FxExponentOf32(mX2)) - 14 - r.InputShift);
  for (int i = 0; i < kTaps; ++i) {
    r.Residual[i] = sp::shl32w(X[i], 16 - r.InputShift);
    const int32_t sh = r.InputShift + de;
    r.Direction[i] = static_cast<int16_t>(sh >= 0 ? sp::asr32(X[i], sh) : sp::shl32w(X[i], -sh));
  }
  r.DirectionExp = de;
  return 0;
}

void EcCopySpectra(EcInstance* inst) {
  EcRefineState& r = inst->Refine;
  DspCopyI32(r.Scratch, kTaps, r.RefineAutocorr);
  DspCopyI16(inst->Search.SearchStartFrame, kEcFrame, r.RefineStartFrame);
  DspCopyI16(inst->Search.SearchEndFrame, kEcFrame, r.RefineEndFrame);
}

void EcInstallFilter(EcInstance* inst) {
  EcFilterState& f = inst->Filter;
  const EcRefineState& r = inst->Refine;
  const int32_t e = r.SolutionExp + 15;
  f.EstimateStatus = kEcStatusOk;  // whatever a candidate's monitor reported meanwhile
  if (e > 4) {
    f.EstimateStatus = kEcStatusExponentHigh;
  } else if (r.BestQuality <= 10 || r.Quality <= 0) {
    f.EstimateStatus = kEcStatusLowGain;
  } else if (e > 0) {
    f.EstimateStatus = kEcStatusExponentPositive;
  }
  if (f.EstimateStatus != 0) {
    ++f.EstimateChanges;
    EcSearchGridReset(inst);
    return;
  }
  f.EstimateStatus = 0;
  const int16_t q = inst->Search.EchoPartition;
  if (f.FilterActive == 0) {
    f.FilterActive = 1;
    f.BypassHold = 0;
    f.FilterExp = static_cast<int16_t>(e + 16);
    FxShiftRightNarrowI32(r.Solution + 1, kTaps - 1, 16, f.FilterTaps);
    f.FilterTaps[kTaps - 1] = 0;
    InstallBookkeeping(inst, q, inst->Search.SearchShift);
    NlpSetEchoWindow32(inst);
    f.EstimateChanges = static_cast<uint16_t>(f.EstimateChanges + 2);
    return;
  }
  // A filter runs: the new one is compared with it on the live signal first.
  FxShiftRightNarrowI32(r.Solution + 1, kTaps - 1, 16, f.CandidateTaps);
  f.CandidateTaps[kTaps - 1] = 0;
  f.CandidateExp = static_cast<int16_t>(e + 16);
  f.CandidatePartition = q;
  f.CandidateShift = inst->Search.SearchShift;
  f.MonitorActive = 1;
  f.MonitorErrorOld = 0;
  f.MonitorErrorNew = 0;
  f.MonitorBlocks = 0;
  f.MonitorCompared = 0;
  f.OldBetterCount = 0;
  f.NewBetterCount = 0;
  // The rest of the monitor state belongs to the previous candidate.
  f.MonitorStart = 0;
  f.FarActivityOld = 0;
  f.FarActivityNew = 0;
  ++f.EstimateChanges;
}

void EcMonitorFilter(EcInstance* inst, const int16_t* sout, const int16_t* error) {
  EcFilterState& f = inst->Filter;
  const int16_t P = f.ActiveFilterPartition;
  const int16_t Q = f.CandidatePartition;
  const bool wide = EcCfgBandMode(inst) == 1;
  if (f.MonitorBlocks == 0 && P != Q) f.MonitorStart = P > Q ? P : Q;

  const EnergyTracker& far = inst->FarTracker;
  if (static_cast<int64_t>(far.BlockEnergy) > 20 * static_cast<int64_t>(far.MinEnergy) || far.BlockEnergy > 500000) {
    if (P + 1 < 32) f.FarActivityOld = static_cast<int32_t>(static_cast<uint32_t>(f.FarActivityOld) | (1u << (P + 1)));
    if (Q + 1 < 32) f.FarActivityNew = static_cast<int32_t>(static_cast<uint32_t>(f.FarActivityNew) | (1u << (Q + 1)));
  }
  EcFetchDelayedFarEnd(inst, Q, f.CandidateShift, f.DelayedFar);

  if (((f.FarActivityOld | f.FarActivityNew) & 1) != 0 && f.MonitorBlocks >= f.MonitorStart) {
    const int32_t eo = BlockEnergy(error);
    int16_t candidate[kEcBlock];
    EcFirFilter(inst, sout, f.CandidateTaps, f.CandidateExp, candidate);
    const int32_t en = BlockEnergy(candidate);
    // The sums run over 100 blocks of energies up to 2^30: they saturate.
    f.MonitorErrorOld = sp::add32s(f.MonitorErrorOld, eo);
    f.MonitorErrorNew = sp::add32s(f.MonitorErrorNew, en);
    f.MonitorCompared = IncWrap(f.MonitorCompared);
    if (eo > en) {
      ++f.NewBetterCount;
    } else {
      ++f.OldBetterCount;
    }
  }
  f.FarActivityOld = static_cast<int32_t>(static_cast<uint32_t>(f.FarActivityOld) >> 1);
  f.FarActivityNew = static_cast<int32_t>(static_cast<uint32_t>(f.FarActivityNew) >> 1);
  f.MonitorBlocks = IncWrap(f.MonitorBlocks);

  const bool timedOut = f.MonitorBlocks > (wide ? 400 : 200);
  if (timedOut) {
    ++f.MonitorChanges;
    f.MonitorActive = 0;
    f.EstimateStatus = kEcStatusTimedOut;
  }

  // With speech the far end is active in about half the blocks, so the
  // time-out often comes before the full count: a comparison that has seen
  // a quarter of it decides then instead of dropping the candidate.
  const int16_t every = wide ? 200 : 100;
  const bool full = f.MonitorCompared > 0 && f.MonitorCompared % every == 0;
  if (!full && !(timedOut && f.MonitorCompared >= every / 4)) return;
  const int64_t newErr = f.MonitorErrorNew;
  const int64_t oldErr = f.MonitorErrorOld;
  const bool strict = f.LastAcceptedError != 0 && oldErr > 1000 * static_cast<int64_t>(f.LastAcceptedError);
  const int64_t T = newErr + (strict ? (newErr >> 3) : (newErr >> 4));
  if (oldErr > T && f.OldBetterCount > f.NewBetterCount) {
    f.MonitorErrorOld = 0;
    f.MonitorErrorNew = 0;
    f.OldBetterCount = 0;
    f.NewBetterCount = 0;
    f.EstimateStatus = kEcStatusRestarted;
    ++f.MonitorChanges;
    return;
  }
  if (oldErr > T) {
    f.LastAcceptedError = f.MonitorErrorNew;
    f.FilterActive = 1;
    f.BypassHold = 0;
    f.FilterExp = f.CandidateExp;
    DspCopyI16(f.CandidateTaps, kTaps, f.FilterTaps);
    const uint8_t kind = InstallBookkeeping(inst, Q, f.CandidateShift);
    if (kind == 1) {
      NlpSetEchoWindow32(inst);
      f.EstimateStatus = kEcStatusSwapFirst;
    } else if (kind == 2) {
      if (oldErr > T + (T >> 3)) {
        NlpSetEchoWindow16(inst);
        f.EstimateStatus = kEcStatusSwapSameWide;
      } else {
        f.EstimateStatus = kEcStatusSwapSame;
      }
    } else {
      NlpSetEchoWindow32(inst);
      f.EstimateStatus = kEcStatusSwapOther;
    }
    f.MonitorActive = 0;
    ++f.MonitorChanges;
    return;
  }
  f.EstimateStatus = strict ? kEcStatusNotBetterStrict : kEcStatusNotBetter;
  f.MonitorActive = 0;
  ++f.MonitorChanges;
}

namespace {

enum class Verdict { kDecay, kFlagrant, kC1, kC2, kC3, kC4 };

// Near-energy classes: the weaker the near end, the larger the error must be
// against it before a block counts as diverging.
Verdict ClassifyRelative(int64_t N, int64_t E, int s0, int s1, int s2, int s3, bool mild) {
  if (N < (E >> s0)) return Verdict::kFlagrant;
  if (N < (E >> s1)) return Verdict::kC1;
  if (N < (E >> s2)) return Verdict::kC2;
  if (N < (E >> s3)) return Verdict::kC3;
  if (mild) return Verdict::kC4;
  return Verdict::kDecay;
}

}  // namespace

void EcDivergenceMonitor(EcInstance* inst, const int16_t* sinWork, int16_t* error) {
  EcFilterState& f = inst->Filter;
  EcSearchState& s = inst->Search;
  const int32_t N = BlockEnergy(sinWork);
  const int32_t E = BlockEnergy(error);
  f.NearEnergy = N;
  f.ErrorEnergy = E;
  int16_t* c = f.DivergeCount;

  auto decay = [&] {
    for (int i = 0; i < 4; ++i)
      if (c[i] > 0) --c[i];
  };
  auto bump = [&](int i) {
    if (c[i] < INT16_MAX) ++c[i];
    ++f.DivergenceChanges;
  };
  auto apply = [&](Verdict v) {
    switch (v) {
      case Verdict::kDecay: decay(); break;
      case Verdict::kFlagrant:
        f.DivergeFlagrant = 1;
        ++f.DivergenceChanges;
        break;
      case Verdict::kC1: bump(0); break;
      case Verdict::kC2: bump(1); break;
      case Verdict::kC3: bump(2); break;
      case Verdict::kC4: bump(3); break;
    }
  };

  f.DivergedBlock = 0;
  const int64_t n = N, e = E;
  if (N > 4999) {
    apply(ClassifyRelative(n, e, 4, 3, 2, 1, e > n + (n >> 2)));
    int16_t maxErr = 0, maxNear = 0;
    DspMaxI16(error, kEcBlock, &maxErr);
    DspMaxI16(sinWork, kEcBlock, &maxNear);
    if (static_cast<int32_t>(maxErr) - maxNear > 2000 && c[0] < INT16_MAX) ++c[0];
  } else if (N >= 2000) {
    apply(ClassifyRelative(n, e, 6, 5, 4, 3, n < (e >> 2)));
  } else if (N >= 500) {
    apply(ClassifyRelative(n, e, 10, 8, 6, 4, n < (e >> 2)));
  } else {
    if (N <= 49) {
      if (E > 500) {
        bump(2);
      } else {
        decay();
      }
    }
    Verdict v = Verdict::kDecay;
    if (E > 300000) v = Verdict::kFlagrant;
    else if (E > 100000) v = Verdict::kC1;
    else if (E > 50000) v = Verdict::kC2;
    else if (E > 10000) v = Verdict::kC3;
    else if (E > 5000) v = Verdict::kC4;
    apply(v);
  }

  const int32_t score = 8 * c[0] + 4 * c[1] + 2 * c[2] + (c[3] >> 3);
  const int32_t limit = EcCfgBandMode(inst) == 1 ? 32 : 16;
  if (score > limit || f.DivergeFlagrant == 1) {
    ++f.DivergenceChanges;
    c[0] = c[1] = c[2] = c[3] = 0;
    f.LastAcceptedError = 0;
    f.FilterInstalled = 0;
    NlpSetEchoWindow32(inst);
    if (s.SearchFrame > 50) {
      s.EvaluateRequest = 1;
    } else if (f.BypassHold == 0) {
      s.SearchFrame = 0;
      s.HistoryIndex = 0;
      EcSearchReset(inst);
    }
    f.DivergeFlagrant = 0;
    s.PartitionHysteresis = 0;
    f.DivergedBlock = 1;
    s.SimilarityMax0 = 0;
    s.SimilarityMax1 = 0;
    if (f.BypassHold == 0) {
      f.BypassHold = 1;
      DspCopyI16(error, kEcBlock, f.HeldBlock);
      f.HoldFarSpeechBlocks = 0;
      f.HoldStartFarEnergy = inst->FarTracker.BlockEnergy;
      f.HoldStartSample = inst->SampleCount;
      if (f.FarAbsSumMin == 0 || f.FarAbsSum < f.FarAbsSumMin) f.FarAbsSumMin = f.FarAbsSum;
    }
  }

  if (f.BypassHold != 1) return;
  ++f.DivergenceChanges;
  if (inst->FarTracker.SpeechFlag == 1 && f.HoldFarSpeechBlocks < INT16_MAX) ++f.HoldFarSpeechBlocks;
  if (inst->SampleCount - f.HoldStartSample > 15000u || f.HoldFarSpeechBlocks > 200) {
    // Neither the error recovered nor did the far end stay quiet: drop it.
    f.BypassHold = 0;
    f.FilterActive = 0;
    EcSearchGridReset(inst);
  } else if ((N >> 2) > E) {
    f.BypassHold = 0;
    f.FilterInstalled = 1;
  } else {
    DspCopyI16(f.HeldBlock, kEcBlock, error);
  }
}
