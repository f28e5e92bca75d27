/*
 * Estimates, for each of 32 bands, a loss between far-end levels and echo levels, and picks the
 * echo window of partitions it is measured over. NlpUpdateLevelHistory codes each frame's far and
 * near halves and tracks whether each end is active. NlpFrameUpdate records a similarity value and
 * its percentiles, gathers banded far and echo levels from the level rings through
 * NlpBandEchoEstimate, and updates the base values when no filter is installed. With a filter
 * installed, the gather flags NlpEstimatorStep to run a step gather and update the filter values
 * on its next call. NlpEstimatorStep also drives response analysis and partition search, and
 * resets everything when StepCount is 0.
 */
#include "engine/nlp_estimator.h"

#include <cstring>

#include "engine/dsp.h"
#include "engine/ec_instance.h"
#include "engine/echo_locator.h"
#include "engine/fx.h"
#include "sp/core/sp_exact.h"

namespace {

// Echo window (a, b) of a fresh estimator, by partition count N (index N).
constexpr int8_t kWindowA[17] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 4, 5, 5, 5, 5, 6};
// Both tables are indexed by the partition count clamped to 0..16; for every count from 1 up, A <=
// B <= count - 1, so the table window stays inside the partitions before the offset is added.
constexpr int8_t kWindowB[17] = {0, 0, 1, 2, 3, 4, 4, 5, 6, 7, 8, 8, 9, 10, 10, 11, 12};

// Upper edges of the similarity histogram bins 1..11 (bin 12 takes the rest);
// they are also the lower edges of bins 2..12.
constexpr int32_t kBinEdge[11] = {26214, 32768, 36044, 39321, 42598, 45875,
                                  49152, 52428, 55705, 58982, 62259};

// Wraps into int8 by keeping the low byte, unlike Clamp120, which saturates.
int8_t I8(int32_t v) { return sp::wrap<int8_t>(v); }
int8_t Clamp120(int32_t v) { return static_cast<int8_t>(v < -120 ? -120 : (v > 120 ? 120 : v)); }

void PutBytes(NlpDiagState& d, int off, const int8_t* src, int n) { std::memcpy(d.Bytes + off, src, n); }

int32_t N_(const EcInstance* inst) { return inst->Cfg.PartitionCount; }
int32_t O_(const EcInstance* inst) { return inst->Cfg.PartitionOffset; }

// Clears the cross-spectrum sums, their frame counters, the correlations and the response results,
// so analysis of a new echo window starts from empty sums; shared by the reset and
// NlpSetEchoWindow.
void ZeroResponseState(NlpEstimatorState& s) {
  std::memset(s.FarCrossSpectrum, 0, sizeof s.FarCrossSpectrum);
  std::memset(s.EchoCrossSpectrum0, 0, sizeof s.EchoCrossSpectrum0);
  std::memset(s.EchoCrossSpectrum1, 0, sizeof s.EchoCrossSpectrum1);
  s.FarFrames = s.EchoFrames0 = s.EchoFrames1 = s.FarActiveFrames = 0;
  s.EchoCorrelation[0] = s.EchoCorrelation[1] = 0;
  std::memset(s.FarResponse, 0, sizeof s.FarResponse);
  s.ResponseShape = 0;
  s.FarActiveAtAnalysis = 0;
}

// Example: 8 partitions with offset 2 give A = 2, B = 6 and the window 4..8.
void TableWindow(EcInstance* inst) {
  NlpEstimatorState& s = inst->Nlp;
  const int32_t n = N_(inst);
  const int32_t idx = n < 0 ? 0 : (n > 16 ? 16 : n);
  s.EchoWindowLo = static_cast<uint8_t>(O_(inst) + kWindowA[idx]);
  s.EchoWindowHi = static_cast<uint8_t>(O_(inst) + kWindowB[idx]);
}

// Activity of one end from the codes of its two frame halves: floors by
// minimum statistics over alternating 64-frame windows.
void TrackActivity(uint8_t t, uint8_t u, uint32_t v, uint8_t* slots, uint8_t* prev, uint8_t* active) {
  // Bit 6 of the frame count picks one of two floor slots, so they alternate every 64 frames. At
  // the start of its period a slot restarts from the smaller current code; otherwise it keeps its
  // minimum. Codes of 12 or less never enter, and after a reset the floor stays 0 until both slots
  // have restarted.
  const uint8_t m = t < u ? t : u;
  const int k = (v & 64) != 0 ? 1 : 0;
  if (v % 64 != 0) {
    if (m < slots[k] && m > 12) slots[k] = m;
  } else if (m > 12) {
    slots[k] = m;
  }
  const int32_t floor = slots[0] < slots[1] ? slots[0] : slots[1];
  const int32_t c = floor + 16;
  // Counts how many of the previous two codes and the current two exceed floor + 16: all four mark
  // the end active, none inactive, and a mix decides on the second half against floor + 24.
  // Example: floor 40, codes 60, 60, 50, 70 give three, and 70 > 64 makes it active.
  const int n = (prev[0] > c) + (prev[1] > c) + (t > c) + (u > c);
  if (n == 4) *active = 1;
  else if (n == 0) *active = 0;
  else *active = u > floor + 24 ? 1 : 0;
  // These two codes take part in the next frame's count.
  prev[0] = t;
  prev[1] = u;
}

// Energy code of 64 samples: 4 x exponent + the two bits below the top bit.
void HalfCode(const int16_t* x, int16_t* expOut, uint8_t* code) {
  int32_t e32 = 0;
  DspEnergyI16(x, 64, 6, &e32);
  int16_t e = 0;
  FxExponentI32(&e32, 1, &e);
  int32_t c = 4 * e;
  if (e >= 2) c += (e32 >> (e - 2)) & 3;
  *expOut = e;
  *code = static_cast<uint8_t>(c);
}

// Quotient a / b (b > 0) as a normalised 16-bit mantissa and exponent, the
// rule of FxDivide for a numerator that may exceed int32.
void WideDivide(int64_t a, int16_t b, int16_t* mant, int16_t* exp) {
  // b must be non-zero; NlpBandEchoEstimate tests m for zero before calling.
  const int64_t q = (a * 65536) / b;
  if (q == 0) {
    *mant = 0;
    *exp = 0;
    return;
  }
  const int32_t p = sp::bit_length(static_cast<uint64_t>(q)) - 1;
  const int64_t m = p < 14 ? q << (14 - p) : q >> (p - 14);
  *mant = static_cast<int16_t>(m);
  *exp = static_cast<int16_t>(p - 30);
}

// Shared part of the two gatherings.
void Gather(EcInstance* inst, bool step) {
  // Builds, for each far position the rings still hold, two rows of 32 band far levels, the two
  // far exponents, and per band the largest echo level over the window's partitions, then hands
  // them to NlpBandEchoEstimate. The step variant uses the error-level ring, the step window and
  // StepErlMeasure; the frame variant uses the near ring, the frame window and FrameErlMeasure.
  NlpEstimatorState& s = inst->Nlp;
  const NlpLevelRings& r = inst->Rings;
  const int32_t n = N_(inst), o = O_(inst);
  const int32_t hi = s.EchoWindowHi;
  const int32_t cnt = s.WindowSpan;
  int32_t lo = step ? s.StepWindowLo : s.FrameWindowLo;
  int32_t hiP = step ? s.StepWindowHi : s.FrameWindowHi;
  int32_t positions = cnt;
  // When the window ends at the last partition, one far position is dropped and the echo scan
  // reaches one partition further.
  if (hiP == n - 1) {
    positions = cnt - 1;
    hiP = n;
  }
  // Clamped to 0..64, the number of rows the local buffers hold.
  if (positions < 0) positions = 0;
  if (positions > 64) positions = 64;
  const int8_t* echoRing = step ? r.ErrorLevelRing : r.NearLevelRing;
  // In band mode 1 the step gather scans every partition for bands 16..31.
  const bool wideHigh = step && EcCfgBandMode(inst) == 1;

  // Only frames the rings still hold take part: with a large offset and a
  // late window the oldest far positions lie beyond the ring, and a window
  // narrower than the partitions searched would reach echo frames not yet
  // written; either would otherwise wrap to an unrelated frame.
  const int32_t oldest = r.RingLength - 1;
  // Example: hi 10, span 12 and ring length 16 give oldest 15 and first 7; position 7 then reads
  // age 15, the oldest held.
  const int32_t first = hi + cnt - oldest > 0 ? hi + cnt - oldest : 0;
  int8_t F1[64 * 32], F2[64 * 32], Y[64 * 32], x0[64], x1[64];
  int32_t used = 0;
  for (int32_t i = first; i < positions; ++i, ++used) {
    // Position i reads the far frame of age hi + span - i, so rows run from old to new; each ring
    // row has 33 bytes, and the first 32, one per band, are copied.
    const int32_t fi = NlpRingIndex(inst, hi + cnt - i);
    std::memcpy(F1 + 32 * used, r.FarLevelRing + 33 * fi, 32);
    std::memcpy(F2 + 32 * used, r.FarShiftLevelRing + 33 * fi, 32);
    x0[used] = r.FarExpRing0[fi];
    x1[used] = r.FarExpRing1[fi];
    // Y[b]: the largest echo level of band b over the partitions p0..p1
    // (all partitions for the upper bands in wide mode), at least -64. One
    // ring row per partition, its bands side by side.
    int8_t* y = Y + 32 * used;
    std::memset(y, -64, 32);
    auto scan = [&](int32_t p0, int32_t p1, int b0, int b1) {
      for (int32_t p = p0; p <= p1; ++p) {
        // The echo frame for partition p is p + offset frames newer than the far frame, so its age
        // falls as p rises.
        const int32_t age = hi + cnt - o - i - p;
        if (age < 0) break;  // and for every later partition
        const int8_t* row = echoRing + 33 * NlpRingIndex(inst, age);
        for (int b = b0; b < b1; ++b) y[b] = row[b] > y[b] ? row[b] : y[b];
      }
    };
    if (wideHigh) {
      scan(lo, hiP, 0, 16);
      scan(0, n - 1, 16, 32);
    } else {
      scan(lo, hiP, 0, 32);
    }
  }
  // Only filled rows count; used is below positions when first is above 0.
  NlpBandEchoEstimate(inst, static_cast<int16_t>(used), F1, F2, Y, x0, x1,
                      step ? s.StepErlMeasure : s.FrameErlMeasure);
}

}  // namespace

int32_t NlpRingIndex(const EcInstance* inst, int32_t age) {
  const int32_t len = inst->Rings.RingLength;
  // Example: length 16 and write index 3 map age 0 to 2 and age 5 to 14; an empty ring maps every
  // age to 0.
  if (len <= 0) return 0;
  // The frame's index advance has already run, so the newest entry (age 0)
  // sits just behind RingWriteIndex; RingWriteIndex itself is the oldest.
  return sp::mod_pos<int32_t>(inst->Rings.RingWriteIndex - 1 - age, len);
}

uint16_t NlpDiagFrameUpdates(const EcInstance* inst) {
  // Little-endian 16-bit counter kept in the first two diagnostic bytes.
  return static_cast<uint16_t>(inst->NlpDiag.Bytes[0] | (inst->NlpDiag.Bytes[1] << 8));
}

void NlpEstimatorReset(EcInstance* inst) {
  // Returns the estimator to its starting state for the current partition count and offset. The
  // memset below clears every field declared from SimilarityRing through ShapeRatioLow, so it
  // depends on the declaration order in NlpEstimatorState.
  NlpEstimatorState& s = inst->Nlp;
  const int32_t n = N_(inst), o = O_(inst);
  s.WindowAge = 0;
  s.FrameUpdateCount = 0;
  s.StepCount = 0;

  s.LevelFrameCount = 0;
  s.PrevFarCodes[0] = s.PrevFarCodes[1] = 0;
  s.PrevNearCodes[0] = s.PrevNearCodes[1] = 0;
  s.FarFloorSlots[0] = s.FarFloorSlots[1] = 0;
  s.NearFloorSlots[0] = s.NearFloorSlots[1] = 0;
  s.FarActive = s.NearActive = 0;
  ZeroResponseState(s);
  // SimilarityRing .. ShapeRatioLow.
  std::memset(reinterpret_cast<uint8_t*>(&s.SimilarityRing), 0,
              offsetof(NlpEstimatorState, ShapeRatioLow) + sizeof s.ShapeRatioLow -
                  offsetof(NlpEstimatorState, SimilarityRing));

  // kNlpNoPartition marks that no half-partition or candidate is known, which makes
  // NlpSetEchoWindow fall back to the table window.
  s.EchoHalfPartition = s.Cand1 = s.Cand2 = kNlpNoPartition;
  TableWindow(inst);
  // Step, frame and far-peak windows start over all partitions 0..N-1.
  s.StepWindowLo = s.FrameWindowLo = s.FarPeakWindowLo = 0;
  s.StepWindowHi = s.FrameWindowHi = s.FarPeakWindowHi = I8(n - 1);
  // Every band starts with published, base and filter values equal to the configured default and a
  // far peak floor of 100.
  const int8_t erl = inst->Cfg.DefaultErlSteps;
  for (int b = 0; b < 32; ++b) {
    s.PublishedErl[b] = s.BaseErl[b] = s.FilterErl[b] = erl;
    s.FarPeakFloor[b] = 100;
  }
  // The frame count the response counters must reach in NlpEstimatorStep, and the far positions
  // Gather walks; stored wrapped to int8.
  s.WindowSpan = I8(n + o);
}

void NlpSetEchoWindow(EcInstance* inst) {
  // Restarts window age and response sums, then places the window at the installed filter's
  // partition, else from the tables when no half-partition is known, else half the partition count
  // wide on one side of the located half-partition index.
  NlpEstimatorState& s = inst->Nlp;
  const EcFilterState& f = inst->Filter;
  inst->NlpDiag.Bytes[kNlpDiagWindowSet] = 1;
  s.WindowAge = 0;
  ZeroResponseState(s);
  const int32_t n = N_(inst);
  const int32_t e = s.EchoHalfPartition;
  if (f.FilterInstalled == 1) {
    s.EchoWindowLo = s.EchoWindowHi = static_cast<uint8_t>(O_(inst) + f.FilterPartition);
  } else if (e == kNlpNoPartition) {
    TableWindow(inst);
  } else {
    // Absolute frames like the other two cases: the located partition lies
    // beyond the offset.
    const int32_t o = O_(inst);
    const int32_t sp_ = e / 2;
    const int32_t h = n / 2;
    // Examples with 16 partitions and offset 0: e = 20 gives 10 > 8 and the window 2..10; e = 6
    // gives 3..11, the upper end capped at 15.
    if (sp_ > h) {
      s.EchoWindowLo = static_cast<uint8_t>(o + (sp_ - h > 0 ? sp_ - h : 0));
      s.EchoWindowHi = static_cast<uint8_t>(o + sp_);
    } else {
      s.EchoWindowLo = static_cast<uint8_t>(o + sp_);
      s.EchoWindowHi = static_cast<uint8_t>(o + (sp_ + h < n - 1 ? sp_ + h : n - 1));
    }
  }
  // Keeps lo <= hi for the edge tests in NlpEstimatorStep.
  if (s.EchoWindowLo > s.EchoWindowHi) {
    const uint8_t t = s.EchoWindowLo;
    s.EchoWindowLo = s.EchoWindowHi;
    s.EchoWindowHi = t;
  }
}

namespace {
// When FilterInstallKind is 2 the published value drops by 20 but stays at least the base value
// and at most 5: published 10 with base -4 becomes -4, published 30 with base 0 becomes 5.
// Otherwise all three values take the base value.
void ReseedBands(EcInstance* inst, int from, bool floorInSecond) {
  NlpEstimatorState& s = inst->Nlp;
  const bool again = inst->Filter.FilterInstallKind == 2;
  for (int b = from; b < 32; ++b) {
    if (again) {
      s.FilterErlTrend[b] = 1;
      s.FarPeakFloor[b] = 100;
      int32_t p = s.PublishedErl[b] - 20;
      if (p < s.BaseErl[b]) p = s.BaseErl[b];
      if (p > 5) p = 5;
      s.PublishedErl[b] = static_cast<int8_t>(p);
      s.FilterErl[b] = s.BaseErl[b];
    } else {
      s.FilterErlTrend[b] = 0;
      s.PublishedErl[b] = s.FilterErl[b] = s.BaseErl[b];
      if (floorInSecond) s.FarPeakFloor[b] = 100;
    }
  }
}
}  // namespace

// Reseeds every band; far peak floors reset only when FilterInstallKind is 2.
void NlpSetEchoWindow32(EcInstance* inst) {
  NlpSetEchoWindow(inst);
  ReseedBands(inst, 0, false);
}

// Reseeds bands 16..31 only, and resets their far peak floors in either case.
void NlpSetEchoWindow16(EcInstance* inst) {
  NlpSetEchoWindow(inst);
  ReseedBands(inst, 16, true);
}

// Counters advance last, so the first step after NlpEstimatorReset or NlpSetEchoWindow sees
// WindowAge 0 and skips analysis and search.
void NlpEstimatorStep(EcInstance* inst) {
  NlpEstimatorState& s = inst->Nlp;
  NlpLevelRings& r = inst->Rings;
  if (r.TrackLength > 0) r.TrackIndex = static_cast<int8_t>(sp::mod_pos<int32_t>(r.TrackIndex + 1, r.TrackLength));
  if (s.StepCount == 0) NlpEstimatorReset(inst);

  // Set by NlpGatherFramePartitionLevels with a filter installed; the step gather runs once,
  // clears the second echo cross-spectrum and holds the search for this step.
  if (s.StepGatherPending == 1) {
    NlpGatherPartitionLevels(inst);
    std::memset(s.EchoCrossSpectrum1, 0, sizeof s.EchoCrossSpectrum1);
    s.StepGatherPending = 0;
    s.SearchHold = 1;
    NlpUpdateBandErl(inst);
  }

  if (s.WindowAge != 0) {
    const uint32_t span = static_cast<uint8_t>(s.WindowSpan);
    // Far sums are analysed once they cover WindowSpan frames; echo sums only once the window age
    // has passed the window's low or high edge.
    if (s.FarFrames == span) NlpAnalyzeResponse(inst, 0, 0);
    if (s.WindowAge > s.EchoWindowLo && s.EchoFrames0 == span) NlpAnalyzeResponse(inst, 1, 0);
    if (s.WindowAge > s.EchoWindowHi && s.EchoFrames1 == span) NlpAnalyzeResponse(inst, 1, 1);
    // Searches once StepsSinceSearch reaches N + O + 16 and nothing held it this step; clearing
    // SearchHold afterwards makes a hold last one step.
    if (s.StepsSinceSearch >= N_(inst) + O_(inst) + 16 && s.SearchHold == 0)
      NlpLocateEchoPartition(inst);
    s.SearchHold = 0;
  }

  s.StepCount += 1;
  s.WindowAge += 1;
  s.StepsSinceSearch = static_cast<uint16_t>(s.StepsSinceSearch + 1);
}

// Reads 64 samples per half, so both frames must hold at least 128 samples. Exponents go to the
// slot NlpRingIndex gives for age 0; only the first near half's exponent is kept.
void NlpUpdateLevelHistory(EcInstance* inst) {
  NlpEstimatorState& s = inst->Nlp;
  NlpLevelRings& r = inst->Rings;
  const int16_t* far = inst->FarFrame;
  const int16_t* nearF = EcNearFrame(inst);
  int16_t e[4];
  uint8_t c[4];
  HalfCode(far, &e[0], &c[0]);
  HalfCode(far + 64, &e[1], &c[1]);
  HalfCode(nearF, &e[2], &c[2]);
  HalfCode(nearF + 64, &e[3], &c[3]);
  if (r.RingLength > 0) {
    const int32_t idx = sp::mod_pos<int32_t>(r.RingWriteIndex + r.RingLength - 1, r.RingLength);
    r.FarExpRing0[idx] = static_cast<int8_t>(e[0]);
    r.FarExpRing1[idx] = static_cast<int8_t>(e[1]);
    r.NearExpRing[idx] = static_cast<int8_t>(e[2]);
  }
  // One counter for both ends keeps their floor slots alternating together.
  const uint32_t v = s.LevelFrameCount;
  TrackActivity(c[0], c[1], v, s.FarFloorSlots, s.PrevFarCodes, &s.FarActive);
  TrackActivity(c[2], c[3], v, s.NearFloorSlots, s.PrevNearCodes, &s.NearActive);
  s.LevelFrameCount = v + 1;
}

// Files the similarity just stored at SimilarityIndex into one of 13 bins and recomputes three
// percentile levels. Zero goes to bin 0; any value below the first edge, negative ones included,
// goes to bin 1.
void NlpLevelHistogram(EcInstance* inst) {
  NlpEstimatorState& s = inst->Nlp;
  const int32_t a = s.SimilarityRing[s.SimilarityIndex % 10];
  // Counts only zeros and values above 32768, so t below is the number of filed values above
  // 32768.
  if (a == 0 || a > 32768) s.SimilarityCount += 1;
  int bin = 12;
  if (a == 0) {
    bin = 0;
  } else {
    for (int k = 0; k < 11; ++k)
      if (a < kBinEdge[k]) { bin = k + 1; break; }
  }
  s.SimilarityBins[bin] += 1;

  const uint32_t t = s.SimilarityCount - s.SimilarityBins[0];
  const uint32_t limits[3] = {t * 1u / 10u, t * 25u / 100u, t * 4u / 10u};
  uint16_t* outs[3] = {&s.SimilarityP10, &s.SimilarityP25, &s.SimilarityP40};
  for (int f = 0; f < 3; ++f) {
    uint32_t sum = 0;
    uint16_t level = 0;
    // Walks down from the top bin until the running sum exceeds the limit and reports that bin's
    // lower edge, 0 for bins 0 and 1. Example: t = 20 gives a P10 limit of 2; with 1 value in bin
    // 12 and 2 in bin 11 the sum first exceeds 2 at bin 11, so P10 is 58982.
    for (int k = 12; k >= 0; --k) {
      sum += s.SimilarityBins[k];
      if (sum > limits[f]) {
        level = k >= 2 ? static_cast<uint16_t>(kBinEdge[k - 2]) : 0;
        break;
      }
    }
    *outs[f] = level;
  }
}

void NlpFrameUpdate(EcInstance* inst) {
  NlpEstimatorState& s = inst->Nlp;
  NlpDiagState& d = inst->NlpDiag;
  const EcFilterState& f = inst->Filter;
  // Makes the next NlpEstimatorStep skip its search.
  s.SearchHold = 1;
  NlpDiagPut32(d, kNlpDiagUpdateTime, static_cast<int32_t>(inst->SampleCount + 32u));
  NlpDiagPut16(d, kNlpDiagShape, static_cast<int8_t>(static_cast<uint8_t>(s.ResponseShape)));
  NlpDiagPut16(d, kNlpDiagCorr0, s.EchoCorrelation[0] >> 4);
  NlpDiagPut16(d, kNlpDiagCorr1, s.EchoCorrelation[1] >> 4);
  NlpDiagPut16(d, kNlpDiagZero18, 0);

  // The largest echo correlation (only the first one with a filter installed), at least -90000,
  // and only when ResponseShape is 0; any other shape records 0.
  int32_t sim = 0;
  if (s.ResponseShape == 0) {
    sim = -90000;
    const int n = f.FilterInstalled == 1 ? 1 : 2;
    for (int k = 0; k < n; ++k)
      if (s.EchoCorrelation[k] > sim) sim = s.EchoCorrelation[k];
  }
  s.Similarity = sim;
  s.SimilarityRing[s.SimilarityIndex % 10] = sim;
  NlpLevelHistogram(inst);
  s.SimilarityIndex = static_cast<uint8_t>((s.SimilarityIndex + 1) % 10);

  NlpGatherFramePartitionLevels(inst);
  // Without a filter the base values follow the frame measure here; with one, the gather above
  // schedules the step gather that updates the filter values.
  if (f.FilterInstalled != 1) NlpTrackBandErl(inst);

  const bool installed = f.FilterInstalled == 1;
  d.Bytes[kNlpDiagFarPeakWindow] = static_cast<uint8_t>(s.FarPeakWindowLo);
  d.Bytes[kNlpDiagFarPeakWindow + 1] = static_cast<uint8_t>(s.FarPeakWindowHi);
  d.Bytes[kNlpDiagFrameWindow] = static_cast<uint8_t>(s.FrameWindowLo);
  d.Bytes[kNlpDiagFrameWindow + 1] = static_cast<uint8_t>(s.FrameWindowHi);
  PutBytes(d, kNlpDiagPublishedErl, s.PublishedErl, 32);
  // Measure and counts follow the values in use: step and filter with a filter installed, frame
  // and base without.
  PutBytes(d, kNlpDiagMeasure, installed ? s.StepErlMeasure : s.FrameErlMeasure, 32);
  PutBytes(d, kNlpDiagCounts, installed ? s.FilterErlCount : s.BaseErlCount, 32);
  d.Bytes[kNlpDiagBandMode] = static_cast<uint8_t>(EcCfgBandMode(inst));
  d.Bytes[kNlpDiagFilterInstalled] = f.FilterInstalled;
  d.Bytes[kNlpDiagStepWindow] = static_cast<uint8_t>(s.StepWindowLo);
  d.Bytes[kNlpDiagStepWindow + 1] = static_cast<uint8_t>(s.StepWindowHi);
  d.Bytes[kNlpDiagEchoHalf] = static_cast<uint8_t>(s.EchoHalfPartition);
  d.Bytes[kNlpDiagSearchWindow] = static_cast<uint8_t>(s.SearchLo);
  d.Bytes[kNlpDiagSearchWindow + 1] = static_cast<uint8_t>(s.SearchHi);
  if (!installed) PutBytes(d, kNlpDiagSlack, s.BaseErlSlack, 32);
  NlpDiagPut16(d, kNlpDiagFrameUpdates, NlpDiagFrameUpdates(inst) + 1);
  s.FrameUpdateCount += 1;
}

void NlpGatherPartitionLevels(EcInstance* inst) { Gather(inst, true); }

void NlpGatherFramePartitionLevels(EcInstance* inst) {
  Gather(inst, false);
  // Defers the step gather and NlpUpdateBandErl to the next NlpEstimatorStep.
  if (inst->Filter.FilterInstalled == 1) inst->Nlp.StepGatherPending = 1;
}

void NlpBandEchoEstimate(EcInstance* inst, int16_t n, const int8_t* F1, const int8_t* F2,
                         const int8_t* Y, const int8_t* x0, const int8_t* x1, int8_t* out) {
  // Per band: the weighted mean over far positions of x - y, x the smaller of the two far levels
  // and y the echo level, both divided by 4 and floored, with weights proportional to 2^x0 + 2^x1
  // that sum to one. Each band's largest x goes to FarPeakLevel.
  NlpEstimatorState& s = inst->Nlp;
  for (int b = 0; b < 32; ++b) s.FarPeakLevel[b] = -66;
  if (n <= 0) {
    for (int b = 0; b < 32; ++b) out[b] = -1;
    return;
  }
  // Far-energy weights; 64 bits so that two full-scale halves stay exact.
  // Exponents run 0..30: a larger byte counts as 30, which also keeps a
  // weight's quotient below (the weight times 2^16) inside 64 bits.
  int64_t w[64];
  for (int i = 0; i < n; ++i) {
    const int32_t a = x0[i] < 0 ? 0 : (x0[i] > 30 ? 30 : x0[i]);
    const int32_t c = x1[i] < 0 ? 0 : (x1[i] > 30 ? 30 : x1[i]);
    w[i] = (int64_t{1} << a) + (int64_t{1} << c);
  }
  int64_t wmax = 0;
  for (int i = 0; i + 1 < n; ++i)
    if (w[i] > wmax) wmax = w[i];
  const int32_t g = wmax <= 1 ? 0 : sp::bit_length(static_cast<uint64_t>(wmax)) - 1;
  // Example: exponents 30 and 30 give w = 2^31, g = 31 and k = 5.
  const int32_t k = g <= 25 ? 0 : (g <= 27 ? 1 : g - 26);
  int64_t S = 0;
  for (int i = 0; i < n; ++i) S += w[i] >> k;

  // m is S cut to at most 15 bits: S = 100000 has its top bit at 16, so q = 2 and m = 25000.
  const int32_t sexp = S <= 1 ? 0 : sp::bit_length(static_cast<uint64_t>(S)) - 1;
  const int32_t q = sexp > 14 ? sexp - 14 : 0;
  const int16_t m = static_cast<int16_t>(S >> q);
  // Each weight is divided by m at the scale of S (W >> k), so the weights
  // sum to one and a loud far end does not scale the measure by 2^k.
  int16_t mant[64], ex[64];
  for (int i = 0; i < n; ++i) {
    if (m == 0) {
      mant[i] = 0;
      ex[i] = -15;
    } else {
      // Because m is S >> q, the quotients mant x 2^ex sum to about 2^q.
      WideDivide(w[i] >> k, m, &mant[i], &ex[i]);
    }
  }
  // The largest quotient exponent, at least -20; every quotient is aligned to it, so the alignment
  // shift below is never negative.
  int32_t emax = -20;
  for (int i = 0; i < n; ++i)
    if (ex[i] > emax) emax = ex[i];

  for (int b = 0; b < 32; ++b) {
    int64_t acc = 0;  // exact: can exceed 32 bits for ordinary speech
    for (int i = 0; i < n; ++i) {
      const int32_t f1 = F1[32 * i + b], f2 = F2[32 * i + b];
      const int32_t x = (f1 < f2 ? f1 : f2) >> 2;
      if (x > s.FarPeakLevel[b]) s.FarPeakLevel[b] = static_cast<int8_t>(x);
      const int32_t y = Y[32 * i + b] >> 2;
      const int64_t d = static_cast<int64_t>(x - y) * 256;
      // d carries 8 fractional bits, and each term is aligned to emax, so acc x 2^(emax - q - 8)
      // is the weighted mean in level units, the scaling the next shift applies.
      const int64_t mag = sp::asr64((d < 0 ? -d : d) * mant[i], emax - ex[i]);
      acc += d < 0 ? -mag : mag;
    }
    const int64_t r = sp::shift_signed<int64_t>(acc, -(q + 8 - emax));
    const uint64_t aa = static_cast<uint64_t>(acc < 0 ? -acc : acc);
    const int32_t ae = aa <= 1 ? 0 : sp::bit_length(aa) - 1;
    // When |acc| is below 16 or the two bits below its top bit are 0, the result drops by one: acc
    // = 256 has top bit 8 and bits 7..6 equal to 0, so r - 1 is stored.
    const bool low = ae <= 3 || ((aa >> (ae - 2)) & 3) == 0;
    out[b] = I8(static_cast<int32_t>(low ? r - 1 : r));
  }
}

// Without a filter only publishes the base values. With one, moves each band's FilterErl toward
// StepErlMeasure, using the trend T, similarity against P40 and, for FilterInstallKind 2, a pull
// up to just below the measure.
void NlpUpdateBandErl(EcInstance* inst) {
  NlpEstimatorState& s = inst->Nlp;
  EcFilterState& f = inst->Filter;
  if (f.FilterInstalled != 1) {
    if (f.FilterInstallKind == 2) f.FilterInstallKind = 10;
    std::memcpy(s.PublishedErl, s.BaseErl, 32);
    inst->NlpDiag.Bytes[kNlpDiagPublished] = 1;
    return;
  }
  const int32_t sim = s.Similarity;
  const int32_t p40 = s.SimilarityP40;
  const bool again = f.FilterInstallKind == 2;
  for (int b = 0; b < 32; ++b) {
    const int32_t m = s.StepErlMeasure[b];
    int32_t e = s.FilterErl[b];
    int32_t T = s.FilterErlTrend[b];
    // Example with FilterInstallKind 2: e = 2 and m = 8 pull e to 7 with T = -1; then m <= e + 3
    // and T < 0 leave T = 0.
    if (m > e) {
      s.FilterErlCount[b] = 0;
      if (again) {
        T = -1;
        if (m - 1 > e) e = m - 1;
      }
      bool rose = false;
      if (m <= e + 3) {
        if (T > 0) {
          e = e + 1;
          T = m - e;
          rose = true;
        } else if (T == 0) {
          T = m - e;
        } else {
          T = Clamp120(T + m - e);
        }
      } else if (sim <= p40) {
        T = 1;
      } else {
        T = (m - e) >> 1;
        e = e + ((m - e) >> 1);
        rose = true;
      }
      // Whenever the value rose, the band's far peak floor drops to its far peak level if that is
      // lower.
      if (rose && s.FarPeakLevel[b] < s.FarPeakFloor[b]) s.FarPeakFloor[b] = s.FarPeakLevel[b];
    } else if (m == e) {
      T = 0;
      s.FilterErlCount[b] = 0;
    } else if (sim > p40) {
      if (s.EchoCorrelation[1] <= sim / 2) {
        if (m == e - 1) e = e - 1;
      } else if (T < 0) {
        e = e - 1;
        T = m - e;
      } else if (T > 0) {
        T = Clamp120(T + m - e);
      } else {
        T = m - e;
      }
    }
    s.FilterErl[b] = I8(e);
    s.FilterErlTrend[b] = I8(T);
  }
  if (again) f.FilterInstallKind = 10;

  // Capped at kPublishedErlMost; bands 24..31 are then rewritten from FilterErl bounded by the
  // floored mean of bands 16..23 instead.
  for (int b = 0; b < 32; ++b) s.PublishedErl[b] = s.FilterErl[b] < kPublishedErlMost ? s.FilterErl[b] : kPublishedErlMost;
  int32_t sum = 0;
  for (int b = 16; b < 24; ++b) sum += s.FilterErl[b];
  const int32_t mean = sum >> 3;
  for (int b = 24; b < 32; ++b) s.PublishedErl[b] = I8(s.FilterErl[b] < mean ? s.FilterErl[b] : mean);
  // Band mode 1 further caps bands 24..31 at 5 and bands 16..23 at 8.
  if (EcCfgBandMode(inst) == 1) {
    for (int b = 24; b < 32; ++b)
      if (s.PublishedErl[b] > 5) s.PublishedErl[b] = 5;
    for (int b = 16; b < 24; ++b)
      if (s.PublishedErl[b] > 8) s.PublishedErl[b] = 8;
  }
  inst->NlpDiag.Bytes[kNlpDiagPublished] = 1;
}

// Moves each band's BaseErl toward FrameErlMeasure: up by trend steps, down through a vote count C
// or by one after nine frames of small gaps counted in the slack K.
void NlpTrackBandErl(EcInstance* inst) {
  NlpEstimatorState& s = inst->Nlp;
  EcFilterState& f = inst->Filter;
  const int32_t sim = s.Similarity;
  int32_t below = 0;
  // With at most 26 bands below their base value, each lowering band's count rises
  // unconditionally.
  for (int b = 0; b < 32; ++b) below += s.FrameErlMeasure[b] < s.BaseErl[b];

  // Only bands 2..30 halve their two neighbours' counts.
  auto halveNeighbours = [&](int b) {
    if (b >= 2 && b <= 30) {
      s.BaseErlCount[b - 1] = static_cast<int8_t>(s.BaseErlCount[b - 1] >> 1);
      s.BaseErlCount[b + 1] = static_cast<int8_t>(s.BaseErlCount[b + 1] >> 1);
    }
  };

  for (int b = 0; b < 32; ++b) {
    const int32_t m = s.FrameErlMeasure[b];
    int32_t e = s.BaseErl[b];
    int32_t T = s.BaseErlTrend[b];
    int32_t K = s.BaseErlSlack[b];
    if (m > e) {
      K = 0;
      s.BaseErlCount[b] = 0;
      s.BaseErlStepped[b] = 0;
      if (s.ShapeRatioLow != 1) halveNeighbours(b);
      if (T > 0) {
        if (s.ShapeRatioLow != 1) e = e + 1;
        T = m - e;
      } else if (T == 0) {
        T = m - e;
      } else {
        T = Clamp120(T + m - e);
      }
    } else if (m == e) {
      T = 0;
      s.BaseErlCount[b] = 0;
      K = 0;
      s.BaseErlStepped[b] = 0;
      halveNeighbours(b);
    } else if (s.ResponseShape == 0) {
      const int32_t d = e - m;
      // A gap of at most 2 only builds slack; a gap above 6 clears it, and 3..6 keeps it.
      if (d <= 2) {
        K = K + 1;
      } else {
        if (d > 6) K = 0;
        int32_t C = s.BaseErlCount[b];
        if (below <= 26) {
          C += 1;
        } else if (sim > 26214) {
          if (s.BestAgreement > 0) C += 1;
          const int32_t gap = s.EchoHalfPartition - s.BestCorrelationIndex;
          if (gap >= -1 && gap <= 1) C += 1;
          if (sim > s.SimilarityP40) C += 1;
        }
        // C keeps 7 bits. Above 29 the value jumps to the measure; 19..29 set the trend to the gap
        // and move half of it when below -2 (gap -6 moves -3); 9..18 lower by one once, only while
        // C <= 13.
        C &= 0x7f;
        if (C > 29) {
          e = m;
        } else if (C > 18) {
          T = m - e;
          if (T < -2) e = e + (T >> 1);
        } else if (C > 8) {
          T = Clamp120(T + m - e);
          if (C <= 13 && s.BaseErlStepped[b] == 0) e = e - 1;
          s.BaseErlStepped[b] = 1;
        } else {
          T = Clamp120(T + m - e);
        }
        s.BaseErlCount[b] = static_cast<int8_t>(C);
      }
    }
    // K exceeds 8 only after nine frames with gaps of at most 2 and none of a gap above 6 or of
    // the measure reaching the value.
    if (K > 8) {
      e = e - 1;
      K = 0;
    }
    s.BaseErl[b] = I8(e);
    s.BaseErlTrend[b] = I8(T);
    s.BaseErlSlack[b] = I8(K);
  }

  if (f.FilterInstallKind == 2) f.FilterInstallKind = 10;
  std::memcpy(s.PublishedErl, s.BaseErl, 32);
  // Smooths bands 24..30: when the mean of a band's two base neighbours exceeds it by more than 2,
  // the published value rises by about three quarters of the gap, e.g. base 2 with neighbours 10
  // and 10 publishes 2 + 4 + 2 = 8. Neighbours come from BaseErl, so one band's smoothing never
  // feeds the next.
  for (int j = 0; j <= 6; ++j) {
    const int32_t a = s.BaseErl[25 + j], c = s.BaseErl[23 + j], mid = s.BaseErl[24 + j];
    const int32_t avg = (a + c) >> 1;
    if (avg > mid + 2) s.PublishedErl[24 + j] = I8(mid + ((avg - mid) >> 1) + ((avg - mid) >> 2));
  }
  inst->NlpDiag.Bytes[kNlpDiagPublished] = 1;
}
