// Echo-path search and estimation controller.
//
// Once per 128-sample frame the far-end two-frame spectrum is stored in a
// ring and, for each tail partition, multiplied with the near-end spectrum of
// the frame that lies that partition later. Over one search every partition
// sees the same far-end frames, so the accumulated cross spectra compete on
// equal excitation; the partition with the largest energy holds the echo.
#include "engine/ec_search.h"

#include <algorithm>

#include "engine/dsp.h"
#include "engine/ec_filter.h"
#include "engine/ec_instance.h"
#include "engine/ec_refine.h"
#include "engine/fx.h"
#include "engine/nlp_estimator.h"
#include "engine/sb_analysis.h"
#include "sp/core/sp_exact.h"

namespace {

constexpr int kBins = 256;  // values of a spectrum (pk2) or accumulator
constexpr int16_t kSearchLengthMax = 256;
constexpr int kTapsPerPartition = 128;
// A main lag between these delays after the start of partition p's window
// leaves room for the tail inside it; otherwise the window moves so that the
// main lag lies kMainLagLead taps into it.
constexpr int kMainLagLow = 8;
constexpr int kMainLagHigh = 64;
constexpr int kMainLagLead = 24;
constexpr int16_t kMoveMinFrames = 48;  // frames a search needs before it may move the grid
// A move needs the main lag 15 dB above the profile's median lag energy:
// the noise of a short search and what far-end periodicity leaves after the
// whitening make lone peaks of 10 dB and more.
constexpr int64_t kPeakOverNoise = 32;
// A rival: a tap at a well-placed lag, at least kRivalApart from the main
// lag (nearer ones belong to its own peak), with 1/4 of its energy or more.
constexpr int kRivalBits = 2;
constexpr int kRivalApart = 16;
constexpr int kMoveLossBits = 4;  // a move may lose at most 1/16 of the whitened energy
constexpr int kMainLagFar = 96;   // up to here a late main lag needs a gain of 1/128 to move
constexpr int kMoveGainBits = 7;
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
  // In 32-bit lanes, so that the loop vectorises. The imaginary part stays
  // inside int32; the real part leaves it only as 2^31 (all four -32768),
  // whose wrapped pattern is INT32_MIN: that one is added as 2^31 - 1 and 1.
  for (int m = 1; m < kBins / 2; ++m) {
    const int32_t ar = a[2 * m], ai = a[2 * m + 1];
    const int32_t br = b[2 * m], bi = b[2 * m + 1];
    const uint32_t re = static_cast<uint32_t>(br * ar) + static_cast<uint32_t>(bi * ai);
    const uint32_t top = 0u - static_cast<uint32_t>(re == 0x80000000u);
    acc[2 * m] = sp::add32s_narrow(sp::add32s_narrow(acc[2 * m], static_cast<int32_t>(re + top)),
                                   static_cast<int32_t>(0u - top));
    acc[2 * m + 1] = sp::add32s_narrow(acc[2 * m + 1], br * ai - bi * ar);
  }
}

// The same with b at 2^sh times its scale: the products are brought back
// to the scale of a x conj(b) with rounding.
void AccumulateConjProductFine(int32_t* acc, const int16_t* a, const int16_t* b, int16_t sh) {
  const int64_t half = sh > 0 ? (int64_t{1} << (sh - 1)) : 0;
  auto r = [&](int64_t v) { return sp::asr64(v + half, sh); };
  AccumulateSat(acc[0], r(static_cast<int64_t>(a[0]) * b[0]));
  AccumulateSat(acc[1], r(static_cast<int64_t>(a[1]) * b[1]));
  for (int m = 1; m < kBins / 2; ++m) {
    const int64_t ar = a[2 * m], ai = a[2 * m + 1];
    const int64_t br = b[2 * m], bi = b[2 * m + 1];
    AccumulateSat(acc[2 * m], r(br * ar + bi * ai));
    AccumulateSat(acc[2 * m + 1], r(br * ai - bi * ar));
  }
}

// The far-end frame that ends `age` samples before the end of the current
// frame, from the far-end ring.
void FarFrameAt(const EcInstance* inst, int32_t age, int16_t* out) {
  const EcFilterState& f = inst->Filter;
  const int32_t L = inst->Search.HistoryLength;
  const int32_t R = kEcFrame * L;
  const int32_t start = sp::mod_pos<int32_t>(f.FarHistoryFrame, L) * kEcFrame - age;
  for (int j = 0; j < kEcFrame; ++j) out[j] = f.FarHistory[sp::mod_pos<int32_t>(start + j, R)];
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
  // On a moved grid the search reads the far-end frames SearchShift samples
  // older than the frame analysis, from the far-end ring.
  int16_t frames[2][kEcFrame];
  int16_t spectra[2][kBins];
  const int16_t* farFrame = inst->FarFrame;
  if (s.SearchShift != 0) {
    FarFrameAt(inst, s.SearchShift, frames[1]);
    farFrame = frames[1];
  }
  if (s.SearchFrame == 0) DspCopyI16(farFrame, kEcFrame, s.SearchStartFrame);
  if (s.SearchFrame == s.SearchLength - 1) DspCopyI16(farFrame, kEcFrame, s.SearchEndFrame);
  if (s.SearchFrame <= 0 || s.SearchFrame >= s.SearchLengthLimit) return;
  if (s.SearchShift != 0) {
    FarFrameAt(inst, s.SearchShift + kEcFrame, frames[0]);
    for (int i = 0; i < 2; ++i) {
      const int16_t sh = SbScaleFrame(frames[i], spectra[i]);
      DspFwdReal256(inst->Workspace, spectra[i]);
      DspShiftRightI16InPlace(spectra[i], kBins, sh);
    }
    prev = spectra[0];
    cur = spectra[1];
  }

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
  // The unshifted near spectrum: products brought to scale after the
  // multiplication keep what a quiet frame's shifted spectrum has lost.
  const int16_t* near = inst->Sb.NearSpectrumFine;
  const int16_t sh = inst->Sb.NearSpectrumShift;
  for (int32_t i = 0; i < N; ++i) {
    if (!(O + i < f && f <= s.SearchWindowEnd + i)) continue;
    const int16_t* far = s.FarSpectrumHistory + static_cast<ptrdiff_t>(sp::mod_pos<int32_t>(s.HistoryIndex + N - i, L)) * kBins;
    AccumulateConjProductFine(s.PartitionAccumulators + static_cast<ptrdiff_t>(i) * kBins, far, near, sh);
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
  // Shifted by at least 1, both parts fit int32. In 32-bit lanes, so that
  // the loop vectorises: the real part reaches 2^31 (all four -32768) only,
  // wrapped to INT32_MIN, whose shifted value is then negated back.
  for (int m = 1; m < kBins / 2; ++m) {
    const uint32_t odd = 0u - static_cast<uint32_t>(m & 1);
    const int32_t ar = a[2 * m], ai = a[2 * m + 1];
    const int32_t x = a[2 * m] >> 1, y = b[2 * m] >> 1, u = a[2 * m + 1] >> 1, v = b[2 * m + 1] >> 1;
    // (x + y) on even pairs, (x - y) on odd ones, wrapped to 16 bits.
    const int32_t hr = static_cast<int16_t>(x + static_cast<int32_t>((static_cast<uint32_t>(y) ^ odd) - odd));
    const int32_t hi = static_cast<int16_t>(u + static_cast<int32_t>((static_cast<uint32_t>(v) ^ odd) - odd));
    const uint32_t re = static_cast<uint32_t>(ar * hr) + static_cast<uint32_t>(ai * hi);
    const uint32_t top = 0u - static_cast<uint32_t>(re == 0x80000000u);
    out[2 * m] = static_cast<int32_t>(((static_cast<uint32_t>(static_cast<int32_t>(re) >> sh)) ^ top) - top);
    out[2 * m + 1] = (ar * hi - ai * hr) >> sh;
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

namespace {

constexpr int kShiftStep = 8;     // window shifts are multiples of this
constexpr int kShiftMax = 120;    // and stay inside the neighbouring partitions
constexpr int kWhitenBits = 20;   // fraction bits of the whitened spectra
constexpr int32_t kInvUnscaledMax = 4194302;  // largest input of an unscaled inverse transform

// Far-end power of the value v of a pk2 spectrum: the real part of the
// accumulated T x conj(P) is the sum of |P|^2 plus a cross term of
// neighbouring frames, so it is taken as the power where it is positive.
inline int64_t FarPower(const int32_t* F, int v) {
  const int32_t x = v < 2 ? F[v] : F[v & ~1];
  return x > 0 ? x : 0;
}

}  // namespace

bool EcSearchGridUsable(const EcInstance* inst) {
  // The frames of a moved grid reach up to 375 samples back into the ring.
  return EcCfgBandMode(inst) == 0 && inst->Search.HistoryLength >= 3;
}

int16_t EcLocateResponseWindow(EcInstance* inst, int16_t p) {
  EcSearchState& s = inst->Search;
  const int32_t N = s.PartitionCount;
  // A short search says too little about where the response lies.
  if (!EcSearchGridUsable(inst) || s.SearchLength < kMoveMinFrames) return 0;
  const int32_t* F = s.FarAutoAccumulator;
  // Regularised whitening: bins more than 24 dB below the strongest far-end
  // bin count as that level, so the bands speech leaves empty add no noise.
  int64_t peak = 0;
  for (int v = 0; v < kBins; ++v) peak = FarPower(F, v) > peak ? FarPower(F, v) : peak;
  if (peak == 0) return 0;
  const int64_t floor = (peak >> 8) + 1;

  // Whitened cross spectra of partitions p - 1, p, p + 1 (where they exist),
  // brought to a common scale that an unscaled inverse transform takes.
  int64_t w[3][kBins] = {};
  int64_t m = 0;
  for (int j = 0; j < 3; ++j) {
    const int32_t i = p - 1 + j;
    if (i < 0 || i >= N) continue;
    const int32_t* A = s.PartitionAccumulators + static_cast<ptrdiff_t>(i) * kBins;
    for (int v = 0; v < kBins; ++v) {
      const int64_t den = FarPower(F, v) > floor ? FarPower(F, v) : floor;
      w[j][v] = sp::shl64w(A[v], kWhitenBits) / den;
      const int64_t a = w[j][v] < 0 ? -w[j][v] : w[j][v];
      if (a > m) m = a;
    }
  }
  if (m == 0) return 0;
  int32_t sh = 0;
  while ((m >> sh) > kInvUnscaledMax) ++sh;

  // Energy of the whitened response at relative delays d = -128 .. 255
  // (index d + 128) from the window start of partition p; lag k of
  // partition i stands for the delay (i - p) x 128 + 128 - k.
  int64_t cum[3 * kTapsPerPartition + 1] = {};
  int64_t e[3 * kTapsPerPartition] = {};
  for (int j = 0; j < 3; ++j) {
    const int32_t i = p - 1 + j;
    if (i < 0 || i >= N) continue;
    int32_t r[kBins];
    for (int v = 0; v < kBins; ++v) r[v] = static_cast<int32_t>(sp::asr64(w[j][v], sh));
    DspInvReal256I32(inst->Workspace, r, 0);
    for (int k = 1; k <= kTapsPerPartition; ++k) {
      const int64_t x = sp::asr32(r[k], 8);
      e[j * kTapsPerPartition + kTapsPerPartition - k] = x * x;
    }
  }
  for (int d = 0; d < 3 * kTapsPerPartition; ++d) cum[d + 1] = cum[d] + e[d];

  // The main lag: the strongest whitened tap.
  int32_t lag = 0;
  for (int32_t d = 1; d < 3 * kTapsPerPartition; ++d)
    if (e[d] > e[lag]) lag = d;
  const int64_t top = e[lag];
  lag -= kTapsPerPartition;
  if (lag >= kMainLagLow && lag <= kMainLagHigh) return 0;

  // The profile's noise: the median lag energy of the partitions searched
  // (a response fills far fewer than half of their lags). A main lag that
  // does not stand clearly above it is noise: no move.
  int64_t order[3 * kTapsPerPartition];
  int32_t nv = 0;
  for (int j = 0; j < 3; ++j) {
    const int32_t i = p - 1 + j;
    if (i < 0 || i >= N) continue;
    for (int d = 0; d < kTapsPerPartition; ++d) order[nv++] = e[j * kTapsPerPartition + d];
  }
  std::nth_element(order, order + nv / 2, order + nv);
  const int64_t noise = order[nv / 2] + 1;
  if (top < noise * kPeakOverNoise) return 0;

  // Main lag kMainLagLead taps into the window, which covers delays
  // shift + 1 .. shift + 127, leaving the rest for the decaying tail.
  int32_t shift = (lag - kMainLagLead) / kShiftStep * kShiftStep;
  if (shift > kShiftMax) shift = kShiftMax;
  if (shift < -kShiftMax) shift = -kShiftMax;
  if (shift == 0) return 0;
  // What the window holds against what the moved one would. Far-end
  // periodicity leaves echoes of the main lag elsewhere: the window does
  // not move where it would then hold clearly less of the whitened
  // response.
  auto held = [&](int32_t t) { return cum[t + 2 * kTapsPerPartition] - cum[t + kTapsPerPartition + 1]; };
  const int64_t gain = held(shift) - held(0);
  const int64_t total = cum[3 * kTapsPerPartition];
  if (gain + (total >> kMoveLossBits) < 0) return 0;
  // A main lag only somewhat late may still leave the whole response inside:
  // the window moves only for a gain then.
  if (lag > kMainLagHigh && lag <= kMainLagFar && gain <= (total >> kMoveGainBits)) return 0;
  // Moving away from a running filter that cancels (the divergence monitor
  // does not doubt it) discards it for a new search and a new candidate:
  // that needs strong evidence. A main lag at the window's edges or past
  // them must bring in clearly more than the noise of the lags it swaps
  // (`margin`, about three standard deviations of their difference), and
  // no rival may stand at a well-placed lag: far-end periodicity leaves
  // echoes of the response at other lags, at times as strong as it, and
  // the rival may be the response the filter cancels.
  const EcFilterState& f = inst->Filter;
  if (EcFilterRunsOn(f, p, s.SearchShift) && !EcFilterDoubted(f)) {
    const int64_t mag = shift < 0 ? -shift : shift;
    const int64_t margin = noise * (mag / 2 + 16);
    if ((lag > kMainLagFar || lag <= 0) && gain <= margin) return 0;
    int64_t rival = 0;
    for (int32_t d = kMainLagLow; d <= kMainLagHigh; ++d) {
      if (d > lag - kRivalApart && d < lag + kRivalApart) continue;
      rival = e[d + kTapsPerPartition] > rival ? e[d + kTapsPerPartition] : rival;
    }
    if (rival >= (top >> kRivalBits)) return 0;
  }
  return static_cast<int16_t>(shift);
}

bool EcMoveSearchGrid(EcInstance* inst, int16_t p) {
  EcSearchState& s = inst->Search;
  // The window must lie inside the tail, so that its fetch stays inside the
  // far-end ring: the last partition of a moved grid always moves back.
  const int32_t now = p * kTapsPerPartition + s.SearchShift;
  int32_t at = now + EcLocateResponseWindow(inst, p);
  const int32_t last = (s.PartitionCount - 1) * kTapsPerPartition;
  if (at < 0) at = 0;
  if (at > last) at = last;
  if (at == now) return false;
  s.SearchShift = static_cast<int16_t>(sp::mod_pos<int32_t>(at, kTapsPerPartition));
  // The partitions of the new grid are new: the next choice goes by energy.
  s.PartitionHysteresis = 0;
  EcSearchReset(inst);
  return true;
}

void EcSearchGridReset(EcInstance* inst) {
  EcSearchState& s = inst->Search;
  if (s.SearchShift == 0) return;
  s.SearchShift = 0;
  s.PartitionHysteresis = 0;
  EcSearchReset(inst);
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
  const bool diverging = EcFilterDoubted(f);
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
    // Before the first filter runs, a request on a search too short for an
    // estimate waits until the search has gathered enough far-end frames:
    // an estimate rejected as weak would otherwise leave the search to run
    // its whole window (about 4 s) with nothing installed.
    const bool request = s.EvaluateRequest != 0 &&
                         (s.SearchLength >= kEcMinRequestFrames || inst->Filter.FilterActive == 1);
    if (s.SearchLength < s.SearchLengthLimit && !request) {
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
  if (s.EstState == 4 && EcEstimateGoing(inst->Filter.EstimateStatus)) {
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
  if (EcEstimateGoing(inst->Filter.EstimateStatus)) {
    EcCommitCoefficients(inst);
    EcInstallFilter(inst);
  }
  s.EstState = 0;
}
