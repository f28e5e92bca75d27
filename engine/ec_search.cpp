// Echo-path search and estimation controller.
//
// Once per 128-sample frame the far-end two-frame spectrum is stored in a
// ring and, for each tail partition, multiplied with the near-end spectrum of
// the frame that lies that partition later. Over one search every partition
// sees the same far-end frames, so the accumulated cross spectra compete on
// equal excitation; the partition with the largest energy holds the echo.
#include "engine/ec_search.h"

#include "engine/dsp.h"
#include "engine/ec_filter.h"
#include "engine/ec_instance.h"
#include "engine/ec_refine.h"
#include "engine/fx.h"
#include "engine/nlp_estimator.h"
#include "sp/core/sp_exact.h"

namespace {

constexpr int kBins = 256;  // values of a spectrum (pk2) or accumulator
constexpr int16_t kSearchLengthMax = 256;
// Longest start-up in blocks, counted from the first active ones: about 5 s,
// longer than a whole search window (256 frames) with its estimation.
constexpr int16_t kConvStartUpBlocks = 1300;

// acc += v, saturated: sums over up to 256 frames of full-scale products
// would otherwise wrap into the opposite sign.
inline void AccumulateSat(int32_t& acc, int64_t v) { acc = sp::sat32(static_cast<int64_t>(acc) + v); }

// acc (256 int32, pk2) += a x conj(b) per pair; pair 0 holds two real values.
void AccumulateConjProduct(int32_t* acc, const int16_t* a, const int16_t* b) {
  AccumulateSat(acc[0], static_cast<int64_t>(a[0]) * b[0]);
  AccumulateSat(acc[1], static_cast<int64_t>(a[1]) * b[1]);
  for (int m = 1; m < kBins / 2; ++m) {
    const int64_t ar = a[2 * m], ai = a[2 * m + 1];
    const int64_t br = b[2 * m], bi = b[2 * m + 1];
    AccumulateSat(acc[2 * m], br * ar + bi * ai);
    AccumulateSat(acc[2 * m + 1], br * ai - bi * ar);
  }
}

inline int16_t IncWrap(int16_t v, int32_t modulo) {
  return static_cast<int16_t>((static_cast<int32_t>(v) + 1) % modulo);
}

}  // namespace

void EcSearchInit(EcInstance* inst, int16_t partitionCount, int16_t partitionOffset) {
  EcSearchState& s = inst->Search;
  s.PartitionCount = partitionCount;
  s.HistoryLength = static_cast<int16_t>(partitionCount + partitionOffset);
  s.SearchLength = 1;
  s.SearchLengthLimit = kSearchLengthMax;
}

void EcStoreFarSpectrum(EcInstance* inst, const int16_t* prev, const int16_t* cur) {
  EcSearchState& s = inst->Search;
  if (s.SearchFrame == 0) DspCopyI16(inst->FarFrame, kEcFrame, s.SearchStartFrame);
  if (s.SearchFrame == s.SearchLength - 1) DspCopyI16(inst->FarFrame, kEcFrame, s.SearchEndFrame);
  if (s.SearchFrame <= 0 || s.SearchFrame >= s.SearchLengthLimit) return;

  // Two-frame spectrum: the previous frame followed by the current one, so
  // pair m takes prev + (-1)^m cur.
  const int32_t L = s.HistoryLength;
  int16_t* t = s.FarSpectrumHistory + static_cast<ptrdiff_t>(sp::mod_pos<int32_t>(s.HistoryIndex, L)) * kBins;
  for (int k = 0; k < kBins / 4; ++k) {
    t[4 * k] = sp::add16w(prev[4 * k], cur[4 * k]);
    t[4 * k + 1] = sp::add16w(prev[4 * k + 1], cur[4 * k + 1]);
    t[4 * k + 2] = sp::sub16w(prev[4 * k + 2], cur[4 * k + 2]);
    t[4 * k + 3] = sp::sub16w(prev[4 * k + 3], cur[4 * k + 3]);
  }
  AccumulateConjProduct(s.FarAutoAccumulator, t, prev);
}

void EcAccumulateCrossSpectrum(EcInstance* inst) {
  EcSearchState& s = inst->Search;
  const int32_t N = s.PartitionCount;
  const int32_t O = EcSearchOffset(s);
  const int32_t L = s.HistoryLength;
  const int32_t f = s.SearchFrame - 1;
  const int16_t* near = inst->Sb.NearSpectrum;
  for (int32_t i = 0; i < N; ++i) {
    if (!(O + i < f && f <= s.SearchWindowEnd + i)) continue;
    const int16_t* far = s.FarSpectrumHistory + static_cast<ptrdiff_t>(sp::mod_pos<int32_t>(s.HistoryIndex + N - i, L)) * kBins;
    AccumulateConjProduct(s.PartitionAccumulators + static_cast<ptrdiff_t>(i) * kBins, far, near);
  }
}

void EcComputeCrossSpectrum(EcInstance* inst, const int16_t* a, const int16_t* b, int32_t* out) {
  const int32_t span = inst->Nlp.WindowSpan;
  const int32_t sh = span <= 6 ? 1 : (span <= 12 ? 2 : 3);
  // H: the two-frame spectrum of a followed by b, at half scale.
  auto h = [&](int idx, bool odd) -> int64_t {
    const int32_t x = a[idx] >> 1, y = b[idx] >> 1;
    return odd ? sp::sub16w(x, y) : sp::add16w(x, y);
  };
  // A product of two full-scale values can reach 2^31: computed wide and
  // saturated instead of wrapping.
  out[0] = sp::sat32(sp::asr64(static_cast<int64_t>(a[0]) * h(0, false), sh));
  out[1] = sp::sat32(sp::asr64(-(static_cast<int64_t>(a[1]) * h(1, false)), sh));
  for (int m = 1; m < kBins / 2; ++m) {
    const bool odd = (m & 1) != 0;
    const int64_t ar = a[2 * m], ai = a[2 * m + 1];
    const int64_t hr = h(2 * m, odd), hi = h(2 * m + 1, odd);
    out[2 * m] = sp::sat32(sp::asr64(ar * hr + ai * hi, sh));
    out[2 * m + 1] = sp::sat32(sp::asr64(ar * hi - ai * hr, sh));
  }
}

void EcFindEchoPartition(EcInstance* inst) {
  EcSearchState& s = inst->Search;
  const int16_t N = s.PartitionCount;
  s.EvaluateRequest = 0;
  int32_t m = 0;
  for (int i = 0; i < N; ++i) {
    int32_t mi = 0;
    DspMaxAbsI32(s.PartitionAccumulators + i * kBins, kBins, &mi);
    if (mi > m) m = mi;
  }
  int16_t shift = 0;
  if (m > 32767) shift = static_cast<int16_t>(FxExponentOf32(m) - 14);
  int16_t scratch[kBins];
  for (int i = 0; i < N; ++i) {
    const int32_t* acc = s.PartitionAccumulators + i * kBins;
    if (shift > 0) {
      FxShiftRightNarrowI32(acc, kBins, static_cast<uint16_t>(shift), scratch);
    } else {
      FxNarrowI32(acc, kBins, scratch);
    }
    DspEnergyI16(scratch, kBins, 8, &s.PartitionEnergies[i]);
  }
  s.PartitionEnergyShift = shift;

  int16_t b = 0;
  DspMaxIndexI32(s.PartitionEnergies, static_cast<uint16_t>(N), &b);
  if (s.PartitionHysteresis == 0) s.PartitionCandidate = b;
  const int32_t* e = s.PartitionEnergies;
  // A neighbour shares the peak when the maximum is below 1.5 times its
  // energy; a peak shared with the same neighbour in a row builds hysteresis.
  auto neighbour = [&](int16_t nb) {
    const int64_t d = e[nb];
    if (static_cast<int64_t>(e[b]) < d + (d >> 1)) {
      if (s.PartitionHysteresis == 0) {
        s.PartitionCandidate = b;
        s.PartitionHysteresis = 1;
        s.PartitionNeighbour = nb;
      } else if (b == s.PartitionCandidate && s.PartitionNeighbour == nb) {
        if (s.PartitionHysteresis < 4) ++s.PartitionHysteresis;
      } else if (s.PartitionHysteresis > 0) {
        --s.PartitionHysteresis;
      }
    } else if (s.PartitionHysteresis > 0) {
      --s.PartitionHysteresis;
    }
  };
  if (b + 1 < N) neighbour(static_cast<int16_t>(b + 1));
  if (b > 0) neighbour(static_cast<int16_t>(b - 1));
  s.EchoPartition = s.PartitionCandidate;
}

void EcSearchReset(EcInstance* inst) {
  EcSearchState& s = inst->Search;
  for (int i = 0; i < s.PartitionCount; ++i) DspZeroI32(s.PartitionAccumulators + i * kBins, kBins);
  DspZeroI32(s.FarAutoAccumulator, kBins);
  s.SearchFrame = 0;
  s.HistoryIndex = 0;
  s.SearchLength = 1;
  s.SearchLengthLimit = kSearchLengthMax;
  s.EvaluateRequest = 0;
}

void EcUpdateRestartHistory(EcInstance* inst) {
  EcSearchState& s = inst->Search;
  const NlpEstimatorState& nlp = inst->Nlp;
  s.StrongLow = s.StrongMid = s.StrongHigh = 0;
  const int32_t v = nlp.SimilarityRing[(nlp.SimilarityIndex + 9) % 10];
  s.SimilarityHistory[sp::mod_pos<int32_t>(s.SimilarityHistoryIndex, 8)] = v;
  s.HistoryDepth = static_cast<int16_t>(s.SearchFrame >> 4 < 8 ? s.SearchFrame >> 4 : 8);

  const int32_t c = s.HistoryCallCount;
  int32_t& half = (c & 32) != 0 ? s.SimilarityMax1 : s.SimilarityMax0;
  if ((c & 31) == 0 || v > half) half = v;
  const int64_t M = s.SimilarityMax0 > s.SimilarityMax1 ? s.SimilarityMax0 : s.SimilarityMax1;

  for (int i = 0; i < s.HistoryDepth; ++i) {
    const int64_t e = s.SimilarityHistory[sp::mod_pos<int32_t>(s.SimilarityHistoryIndex - i, 8)];
    if (e <= 12287) continue;
    if (e >= M - (M >> 2)) {
      ++s.StrongHigh;
    } else if (e >= M - (M >> 1)) {
      ++s.StrongMid;
    } else if (e >= M - (M >> 2) - (M >> 1)) {
      ++s.StrongLow;
    }
  }
  int32_t score = 45 * s.StrongMid + 80 * s.StrongHigh + 15 * s.StrongLow;
  if (s.HistoryDepth != 0) score /= s.HistoryDepth;
  s.HistoryScore = static_cast<int16_t>(score);

  const EcFilterState& f = inst->Filter;
  int16_t minDepth = 2;
  const bool diverging = f.DivergeCount[0] > 0 || f.DivergeCount[1] > 0 || f.DivergeCount[2] > 0 ||
                         f.DivergeCount[3] > 0;
  if (!diverging && (s.SimilarityMax0 > 45056 || s.SimilarityMax1 > 45056 || f.FilterActive == 1)) minDepth = 4;
  if (s.HistoryScore >= 20 && s.HistoryDepth >= minDepth) {
    s.EvaluateRequest = 1;
    s.StrongLow = s.StrongMid = s.StrongHigh = 0;
  }
  s.SimilarityHistoryIndex = static_cast<int16_t>(sp::mod_pos<int32_t>(s.SimilarityHistoryIndex + 1, 8));
  s.HistoryCallCount = static_cast<int16_t>((c + 1) % 32768);
  if (nlp.ShapeRatioCount > 1 || nlp.LatePeakCount > 1) inst->Nf.EchoPathSettled = 1;
}

void EcConvergenceState(EcInstance* inst) {
  EcSearchState& s = inst->Search;
  const int32_t E = inst->NearTracker.BlockEnergy;
  int32_t a = 0, b = 0;
  DspSumI16(inst->Sb.EchoLevel, 32, &a);
  DspSumI16(inst->Nf.ErrorLevel, 32, &b);
  // The level sums mean something only once the first frame has been
  // analysed; before that both are 0 and would end the start-up at once.
  const bool levels = inst->SampleCount >= static_cast<uint32_t>(3 * kEcBlock);
  if (s.ConvState == 0) {
    if (E > 100) s.ConvActiveBlocks = IncWrap(s.ConvActiveBlocks, 32767);
    if (E > 0 && s.ConvActiveBlocks > 1 && levels) {
      bool settle = false;
      if (static_cast<int64_t>(b) + 128 > a) {
        settle = true;
      } else {
        s.ConvGoodBlocks = IncWrap(s.ConvGoodBlocks, 32767);
        settle = s.ConvGoodBlocks > 1000;
      }
      if (settle) s.ConvState = 3;
    }
    if (s.ConvActiveBlocks <= 50) return;
    s.ConvState = 1;
  }
  if (s.ConvState == 1 || s.ConvState == 2) {
    s.ConvActiveBlocks = IncWrap(s.ConvActiveBlocks, 32767);
    if (s.ConvState == 1) {
      s.ConvQuietBlocks = E > 999 ? 0 : IncWrap(s.ConvQuietBlocks, 32767);
      if (s.ConvQuietBlocks > 10) {
        s.EvaluateRequest = 1;
        s.ConvState = 2;
      }
    }
    // The start-up (and the band gains' attenuation that goes with it) ends
    // when the error stands above the expected echo, that is when the send
    // path carries more than echo, and in any case after a bounded time: an
    // error that is never quiet, or estimates that are all rejected, would
    // otherwise hold the near end down for the whole call.
    if ((E > 0 && levels && static_cast<int64_t>(b) + 128 > a) || s.ConvActiveBlocks > kConvStartUpBlocks) {
      s.ConvState = 3;
    }
  }
}

void EcResponsePeakiness(EcInstance* inst, const int32_t* acc, int16_t* flag) {
  int32_t m = 0;
  DspMaxAbsI32(acc, kBins, &m);
  const int16_t e = FxExponentOf32(m);
  int16_t x[kBins];
  if (e <= 14) {
    FxNarrowI32(acc, kBins, x);
  } else {
    FxShiftRightNarrowI32(acc, kBins, static_cast<uint16_t>(e - 14), x);
  }
  DspInvReal256(inst->Workspace, x);
  int16_t side = 0;
  DspMaxAbsI16(x + 1, kBins - 1, &side);
  *flag = (x[0] >> 3) > side ? 1 : 0;
}

void EcConvergenceReset(EcInstance* inst) {
  EcSearchState& s = inst->Search;
  s.ConvState = 0;
  s.ConvActiveBlocks = 0;
  s.ConvQuietBlocks = 0;
}

void EcSearchAdvanceFrame(EcInstance* inst) {
  EcSearchState& s = inst->Search;
  const int32_t period = static_cast<int32_t>(s.SearchWindowEnd) + s.PartitionCount + 2;
  s.SearchFrame = static_cast<int16_t>(sp::mod_pos<int32_t>(s.SearchFrame + 1, period));
}

namespace {

// One step of the estimation state machine (states 0 to 3); each one runs
// four blocks after the previous so no block carries two heavy steps.
void EstimationStep(EcInstance* inst) {
  EcSearchState& s = inst->Search;
  switch (s.EstState) {
    case 0:
      s.EstStepCount = 0;
      EcFindEchoPartition(inst);
      s.EstStepCount = 1;
      s.EstState = 1;
      break;
    case 1:
    case 2:
    case 3:
      if (s.EstStepCount <= 3) {
        ++s.EstStepCount;
        break;
      }
      s.EstStepCount = 0;
      if (s.EstState == 1) {
        EcEstimateResponse(inst);
        s.EstState = 2;
        if (inst->Filter.EstimateStatus != 0) {
          NlpSetEchoWindow(inst);
          s.EstState = 5;
        }
      } else if (s.EstState == 2) {
        EcRefineInit(inst);
        s.EstState = 3;
      } else {
        // A new search starts while the refinement runs.
        EcSearchReset(inst);
        s.EstState = 4;
      }
      s.EstStepCount = 1;
      break;
    default:
      break;
  }
}

}  // namespace

void EcSearchControl(EcInstance* inst) {
  EcSearchState& s = inst->Search;
  const int16_t phase = inst->BlockPhase;
  if (!EcCfgNlp(inst) && EcCfgCn(inst) == 0 && s.ConvState < 3) EcConvergenceState(inst);
  if (phase == 0) {
    if (s.SearchLength < s.SearchLengthLimit && s.EvaluateRequest == 0) {
      ++s.SearchLength;
    } else {
      s.SearchLengthLimit = s.SearchLength;
    }
    s.SearchWindowEnd = static_cast<int16_t>(EcSearchOffset(s) - 1 + s.SearchLength);
  }
  if (phase == 3) s.HistoryIndex = IncWrap(s.HistoryIndex, s.HistoryLength);

  const bool evaluate = s.EstState == 0 && s.SearchFrame - 1 == s.PartitionCount + s.SearchWindowEnd;
  if (evaluate || (s.EstState >= 1 && s.EstState <= 3)) {
    EstimationStep(inst);
    s.SearchLengthLimit = kSearchLengthMax;
  }
  if (s.EstState == 4 && inst->Filter.EstimateStatus == 0) {
    if (s.EstStepCount > 3) {
      s.EstStepCount = 0;
      EcRefineStep(inst);
    }
    ++s.EstStepCount;
  }
}

void EcSearchCommit(EcInstance* inst) {
  EcSearchState& s = inst->Search;
  if (s.EstState != 5) return;
  if (inst->Filter.EstimateStatus == 0) {
    EcCommitCoefficients(inst);
    EcInstallFilter(inst);
  }
  s.EstState = 0;
}
