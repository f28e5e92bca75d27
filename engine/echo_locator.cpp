/*
 * Turns accumulated cross-spectra into 128-value time responses and uses level tracks to choose
 * the echo half-partition. NlpAnalyzeResponse mode 0 inverse-transforms FarCrossSpectrum into
 * FarResponse, classifies its shape and clears the accumulator. Mode 1 does the same for one of
 * two echo windows, counts late peaks and correlates the result with FarResponse; window 1 also
 * runs NlpFrameUpdate. NlpLocateEchoPartition scores each half-partition lag by how well far and
 * near level slopes agree, keeps two scored candidates and adopts one once its score passes 7. It
 * then derives the search, frame, far-peak and step windows, all through inst->Nlp, inst->Rings
 * and inst->Filter.
 */
#include "engine/echo_locator.h"

#include <cstdint>
#include <cstring>

#include "engine/dsp.h"
#include "engine/ec_instance.h"
#include "engine/fx.h"
#include "engine/nlp_estimator.h"
#include "sp/core/sp_exact.h"

namespace {

// Index of the highest set bit, e.g. 1000 gives 9; any v <= 1 gives 0.
int32_t TopBit(int64_t v) { return v <= 1 ? 0 : sp::bit_length(static_cast<uint64_t>(v)) - 1; }

// Q16 value of mant x 2^exp rescaled by 2^c (c > 0 left, else right).
int32_t ShiftQ16(int16_t mant, int32_t c) {
  // For example, mant 100 becomes 800 with c = 3 and 25 with c = -2.
  return c > 0 ? sp::shl32w(mant, c) : sp::asr32(mant, -c);
}

// Indices within one of each other count as the same candidate: Match(4, 5) holds, Match(4, 6)
// does not.
bool Match(int32_t a, int32_t b) { return a - b >= -1 && a - b <= 1; }

}  // namespace

void NlpInverseTransform256(EcInstance* inst, const int32_t* spectrum, int16_t* scratch,
                            int16_t* out) {
  int16_t e = 0;
  FxExponentI32(spectrum, 256, &e);
  // Brings the block exponent to 14 before narrowing to int16: e = 18 shifts every value right by
  // 4, and e = 10 shifts left by 4.
  if (e <= 14) FxShiftLeftNarrowI32(spectrum, 256, static_cast<uint16_t>(14 - e), scratch);
  else FxShiftRightNarrowI32(spectrum, 256, static_cast<uint16_t>(e - 14), scratch);
  DspInvReal256(inst->Workspace, scratch);
  // Only the first 128 time values of the inverse transform are kept.
  DspCopyI16(scratch, 128, out);
}

void NlpNormalizedCorrelation128(const int16_t* ref, const int16_t* const* seqs, int16_t n,
                                 int16_t count, int32_t* out) {
  if (count <= 0) return;
  // C, E and the outputs below are sized for at most 8 sequences.
  if (count > 8) count = 8;
  int32_t er = 0;
  DspDotI16(ref, ref, static_cast<uint16_t>(n), 7, &er);
  int32_t C[8], E[8];
  for (int k = 0; k < count; ++k) {
    DspDotI16(ref, seqs[k], 128, 7, &C[k]);
    DspDotI16(seqs[k], seqs[k], 128, 7, &E[k]);
  }
  // Shift that brings an exponent down to 14, rounded up to even so the square root later halves
  // it exactly: exponent 17 gives 3, rounded to 4, and 12 gives 0.
  auto evenShift = [](int32_t exponent) {
    if (exponent <= 14) return 0;
    const int32_t s = exponent - 14;
    return s % 2 != 0 ? s + 1 : s;
  };
  // A negative energy is treated as 0.
  const int32_t s1 = evenShift(TopBit(er < 0 ? 0 : er));
  int16_t m1 = sp::wrap16(er >> s1);
  int16_t eExp = 0;
  FxExponentI32(E, static_cast<uint16_t>(count), &eExp);
  const int32_t s2 = evenShift(eExp);
  int16_t en[8], p[8];
  if (s2 == 0) FxNarrowI32(E, static_cast<uint16_t>(count), en);
  else FxShiftRightNarrowI32(E, static_cast<uint16_t>(count), static_cast<uint16_t>(s2), en);
  DspSqrtI16InPlace(&m1, 1);
  DspSqrtI16InPlace(en, static_cast<uint16_t>(count));
  // p[k] = sqrt(ref energy) x sqrt(energy k), the denominator of each correlation.
  DspScaleI16(m1, en, static_cast<uint16_t>(count), 0, p);
  int16_t mant[8], ex[8];
  // Each quotient is rescaled to Q16; the shift adds back half of s1 + s2, because the square
  // roots halved both shifts.
  FxDivideVector(C, p, static_cast<uint16_t>(count), mant, ex);
  // A zero energy on either side leaves nothing to correlate: 0, not the
  // saturated quotient of a division by 0 shifted out of range.
  for (int k = 0; k < count; ++k) out[k] = p[k] == 0 ? 0 : ShiftQ16(mant[k], 16 - (s1 + s2) / 2 + ex[k]);
}

int16_t NlpClassifyResponseShape(EcInstance* inst) {
  NlpEstimatorState& s = inst->Nlp;
  const int16_t* h = s.FarResponse;
  int16_t zc = 0, first = 0;
  FxZeroCrossings(h, 128, &zc, &first);
  // Band mode 0 needs 5 zero crossings and other modes 2; below that the code stays 129 and the
  // ratio counters are left alone.
  const int32_t limit = EcCfgBandMode(inst) == 0 ? 5 : 2;
  int16_t code = 129;
  if (zc >= limit) {
    int16_t peak = 0;
    // Largest positive sample from the first crossing on, or from 0 when first is negative.
    for (int i = first < 0 ? 0 : first; i < 128; ++i)
      if (h[i] > peak) peak = h[i];
    int16_t mant = 0, ex = 0;
    int32_t ratio = 0;
    if (peak == 0) {
      // No positive peak: h[0] over a peak tending to 0 grows without bound
      // (0 when h[0] is 0 too), instead of a division by 0 wrapped by the shift.
      mant = static_cast<int16_t>(h[0] > 0 ? 32767 : (h[0] < 0 ? -32767 : 0));
      ratio = h[0] > 0 ? INT32_MAX : (h[0] < 0 ? INT32_MIN : 0);
    } else {
      FxDivide(h[0], peak, &mant, &ex);
      // ratio is h[0] / peak in Q16; a negative c gives 0.
      const int32_t c = ex + 16;
      ratio = c < 0 ? 0 : sp::shl32w(mant, c);
    }
    NlpDiagPut32(inst->NlpDiag, kNlpDiagShapeRatio, ratio);
    // Above 262143 (just under 4 in Q16) the shape is 130; a zero mantissa gives 132.
    if (ratio > 262143) {
      code = 130;
    } else if (mant == 0) {
      code = 132;
    } else {
      int32_t A = 0, B = 0;
      for (int i = 0; i < 128; ++i) {
        A += h[i] < 0 ? -h[i] : h[i];
        B += h[i];
      }
      // Gives 134 when the signed sum exceeds a third of the absolute sum, e.g. A = 300 with B =
      // 120, since 360 > 300.
      code = 3 * B > A ? 134 : 0;
    }
    // A ratio up to 655360 raises ShapeRatioCount and a larger one lowers it toward 0; only ratios
    // up to 66816 set ShapeRatioLow.
    if (ratio <= 66816) {
      s.ShapeRatioLow = 1;
      s.ShapeRatioCount = static_cast<uint8_t>(s.ShapeRatioCount + 1);
    } else {
      s.ShapeRatioLow = 0;
      if (ratio <= 655360) s.ShapeRatioCount = static_cast<uint8_t>(s.ShapeRatioCount + 1);
      else if (s.ShapeRatioCount != 0) s.ShapeRatioCount = static_cast<uint8_t>(s.ShapeRatioCount - 1);
    }
  }
  // With too few active far frames at analysis the result is 133, though the counters above have
  // still been updated.
  return s.FarActiveAtAnalysis > 1 ? code : 133;
}

void NlpAnalyzeResponse(EcInstance* inst, int16_t mode, int16_t window) {
  NlpEstimatorState& s = inst->Nlp;
  NlpDiagState& d = inst->NlpDiag;
  int16_t scratch[256];
  if (mode == 0) {
    // Clears every diagnostic byte except the first two.
    std::memset(d.Bytes + 2, 0, sizeof d.Bytes - 2);
    NlpInverseTransform256(inst, s.FarCrossSpectrum, scratch, s.FarResponse);
    // Taken before FarActiveFrames is reset, so the classifier sees the count of this analysis.
    s.FarActiveAtAnalysis = s.FarActiveFrames;
    s.ResponseShape = NlpClassifyResponseShape(inst);
    std::memset(s.FarCrossSpectrum, 0, sizeof s.FarCrossSpectrum);
    s.FarFrames = 0;
    s.FarActiveFrames = 0;
    // Sample count rewound by WindowSpan frames of 128 samples plus 96, in unsigned 32-bit
    // arithmetic.
    const uint32_t t = inst->SampleCount - 128u * static_cast<uint32_t>(s.WindowSpan) - 96u;
    NlpDiagPut32(d, kNlpDiagAnalysisTime, static_cast<int32_t>(t));
    NlpDiagPut16(d, kNlpDiagFarActive, s.FarActiveAtAnalysis);
    return;
  }
  if (mode != 1) return;
  // Any window value other than 1 selects window 0.
  const int w = window == 1 ? 1 : 0;
  int32_t* spec = w == 0 ? s.EchoCrossSpectrum0 : s.EchoCrossSpectrum1;
  int16_t r[128];
  NlpInverseTransform256(inst, spec, scratch, r);
  int16_t late = 0;
  // late is the largest magnitude among the last 64 of the 128 values.
  DspMaxAbsI16(r + 64, 64, &late);
  const int16_t first = r[0];
  if (late == 0 && first == 0) {
    s.LatePeakCount = 0;
  } else if (late > (first >> 3)) {
    s.LatePeakCount = static_cast<uint8_t>(s.LatePeakCount + 1);
  } else if (s.LatePeakCount != 0) {
    s.LatePeakCount = static_cast<uint8_t>(s.LatePeakCount - 1);
  }
  std::memset(spec, 0, 256 * sizeof(int32_t));
  if (w == 0) s.EchoFrames0 = 0;
  else s.EchoFrames1 = 0;
  const int16_t* seqs[1] = {r};
  NlpNormalizedCorrelation128(s.FarResponse, seqs, 128, 1, &s.EchoCorrelation[w]);
  if (w == 1) {
    NlpFrameUpdate(inst);
    // Cleared again after NlpFrameUpdate, so the next round starts from zero whatever the update
    // left there.
    std::memset(s.EchoCrossSpectrum1, 0, sizeof s.EchoCrossSpectrum1);
  }
}

void NlpLocateEchoPartition(EcInstance* inst) {
  NlpEstimatorState& s = inst->Nlp;
  const NlpLevelRings& r = inst->Rings;
  const int32_t n = inst->Cfg.PartitionCount;
  const int32_t o = inst->Cfg.PartitionOffset;
  const int32_t S = s.StepsSinceSearch;
  const int32_t e0 = s.EchoHalfPartition;
  const uint32_t now = inst->SampleCount;
  // The guard keeps the row arrays in bounds: n + 16 near values and 2n scores fit in 32.
  if (n <= 0 || n > 16 || r.TrackLength <= 0) return;

  // Mean similarity since the last search.
  const int32_t z = (s.SimilarityIndex + 9) % 10;
  const int32_t start = s.SimilarityStart < 0 || s.SimilarityStart > 9 ? 0 : s.SimilarityStart;
  int64_t sum = 0;
  int32_t count = 0;
  for (int32_t i = start;; i = (i + 1) % 10) {
    sum += s.SimilarityRing[i];
    ++count;
    if (i == z) break;
  }
  const int32_t avg = static_cast<int32_t>(sum / count);

  // Level tracks of bands 3 and 7.
  const int32_t tl = r.TrackLength;
  int32_t farRow[2][16], shiftRow[2][16], nearRow[2][32];
  for (int row = 0; row < 2; ++row) {
    for (int j = 0; j < 16; ++j) {
      // Both tracks are read from S + 1 entries before the newest; the near row adds the offset o.
      const int32_t idx = sp::mod_pos<int32_t>(r.TrackIndex - 1 - S + j, tl);
      farRow[row][j] = r.FarTrack[row * tl + idx];
      shiftRow[row][j] = r.FarShiftTrack[row * tl + idx];
    }
    for (int j = 0; j < n + 16; ++j) {
      const int32_t idx = sp::mod_pos<int32_t>(r.TrackIndex - 1 - S + o + j, tl);
      nearRow[row][j] = r.NearTrack[row * tl + idx];
    }
  }

  int32_t hiV = -1000, loV = 1000;
  for (int j = 0; j < 16; ++j) {
    for (int32_t v : {farRow[1][j], shiftRow[1][j]}) {
      if (v > hiV) hiV = v;
      if (v < loV) loV = v;
    }
  }

  // When the band-7 far tracks vary by 4 or less in quarter units, they carry no evidence: the
  // best values reset and the candidates are kept.
  if ((hiV >> 2) - (loV >> 2) <= 4) {
    s.BestAgreement = 0;
    s.BestCorrelationIndex = -1;
  } else {
    int32_t agreement[32], correlation[32];
    // Even j compares the far track and odd j the shifted far track at lag j / 2; each row adds a
    // score of +1 or -1 for each of 15 slope pairs.
    for (int32_t j = 0; j < 2 * n; ++j) {
      const int32_t D = j / 2;
      agreement[j] = 0;
      correlation[j] = 0;
      for (int row = 0; row < 2; ++row) {
        const int32_t* far = (j % 2 == 0) ? farRow[row] : shiftRow[row];
        const int32_t* nr = nearRow[row];
        int32_t X = 0, Ea = 0, Eb = 0;
        for (int d = 0; d < 15; ++d) {
          const int32_t a = (far[d + 1] >> 2) - (far[d] >> 2);
          const int32_t b = (nr[D + d + 1] >> 2) - (nr[D + d] >> 2);
          agreement[j] += ((a > 0 && b > 0) || (a < 0 && b < 0)) ? 1 : -1;
          X += a * b;
          Ea += a * a;
          Eb += b * b;
        }
        int32_t ka = 0, kb = 0;
        // Each energy is cut below 32768 by an even shift, so the square root halves the shift
        // exactly.
        while (Ea > 32767) { Ea >>= 1; ++ka; }
        if (ka % 2 != 0) { Ea >>= 1; ++ka; }
        while (Eb > 32767) { Eb >>= 1; ++kb; }
        if (kb % 2 != 0) { Eb >>= 1; ++kb; }
        int16_t ra = static_cast<int16_t>(Ea), rb = static_cast<int16_t>(Eb);
        DspSqrtI16InPlace(&ra, 1);
        DspSqrtI16InPlace(&rb, 1);
        const int16_t P = sp::wrap16(static_cast<int32_t>(ra) * rb);
        int32_t value = 0;
        if (P != 0) {
          int16_t mant = 0, ex = 0;
          FxDivide(X, P, &mant, &ex);
          value = ShiftQ16(mant, ex + 16 - (ka + kb) / 2);
        }
        correlation[j] += value;
      }
    }
    int32_t bestA = INT32_MIN, F = INT32_MIN, E = 0;
    for (int32_t j = 0; j < 2 * n; ++j) {
      if (agreement[j] > bestA) bestA = agreement[j];
      // E is the first index holding the highest correlation F.
      if (correlation[j] > F) { F = correlation[j]; E = j; }
    }
    s.BestAgreement = bestA;
    s.BestCorrelationIndex = static_cast<int8_t>(E);

    int32_t k1 = s.Cand1, k2 = s.Cand2, c1 = s.Cand1Count, c2 = s.Cand2Count;
    // Score points: up to 3 for high mean similarity, 1 for F > 2, and 1 when F exceeds twice the
    // best correlation around the current half-partition.
    auto points = [&](int32_t c) {
      if (avg > 58982) c += 3;
      else if (avg > 39321) c += 2;
      else if (avg > 26214) c += 1;
      if (F > 2) c += 1;
      if (e0 != kNlpNoPartition) {
        int32_t G = -1;
        bool any = false;
        for (int32_t i = e0 - 1; i <= e0 + 1; ++i) {
          if (i < 0 || i >= 2 * n) continue;
          if (!any || correlation[i] > G) G = correlation[i];
          any = true;
        }
        if (!any) G = -1;
        if (static_cast<int64_t>(G) * 2 < F) c += 1;
      }
      return c;
    };
    const int32_t fresh = 1 + (avg >= 39322) + (F > 2);
    // For a lag away from e0, a matching candidate gains points, starting again from 0 when it was
    // last seen over 240000 samples ago; an unmatched lag replaces the slot not used last.
    if (!Match(E, e0)) {
      s.AgreeCount = 0;
      if (Match(E, k1)) {
        if (now - s.Cand1Time > 240000u) c1 = 0;
        s.Cand1Time = now;
        c1 = points(c1);
        s.LastCandidate = 1;
      } else if (Match(E, k2)) {
        if (now - s.Cand2Time > 240000u) c2 = 0;
        s.Cand2Time = now;
        c2 = points(c2);
        s.LastCandidate = 2;
      } else if (s.LastCandidate == 1) {
        k2 = E;
        c2 = fresh;
        s.Cand2Time = now;
        s.LastCandidate = 2;
      } else {
        k1 = E;
        c1 = fresh;
        s.Cand1Time = now;
        s.LastCandidate = 1;
      }
    } else {
      // For a lag at e0, F > 2 clears both candidates, otherwise candidates at 2 or fewer points
      // are dropped; more than one agreement in a row clears both.
      s.AgreeCount = static_cast<int8_t>((s.AgreeCount + 1) % 16);
      if (F > 2) {
        k1 = k2 = kNlpNoPartition;
        c1 = c2 = 0;
      } else {
        if (c1 <= 2) { k1 = kNlpNoPartition; c1 = 0; }
        if (c2 <= 2) { k2 = kNlpNoPartition; c2 = 0; }
      }
      if (s.AgreeCount > 1) {
        k1 = k2 = kNlpNoPartition;
        c1 = c2 = 0;
      }
    }
    int32_t e = e0;
    // A candidate above 7 points, checked from Cand1 first, becomes the echo half-partition: 6
    // plus 2 points gives 8 and is adopted.
    if (c1 > 7) {
      e = k1;
      k1 = kNlpNoPartition;
      c1 = 0;
    } else if (c2 > 7) {
      e = k2;
      k2 = kNlpNoPartition;
      c2 = 0;
    }
    s.EchoHalfPartition = static_cast<int8_t>(e);
    s.Cand1 = sp::wrap<int8_t>(k1);
    s.Cand2 = sp::wrap<int8_t>(k2);
    s.Cand1Count = sp::wrap<int8_t>(c1);
    s.Cand2Count = sp::wrap<int8_t>(c2);
  }

  // Windows.
  const int32_t e = s.EchoHalfPartition;
  if (e == kNlpNoPartition) {
    s.SearchLo = 0;
    s.SearchHi = static_cast<int8_t>(n - 1);
  } else {
    // Half-partitions become partitions widened by one on each side: with lo = 5, hi = 9 and n =
    // 8, the window is 1..5.
    int32_t lo = e, hi = e;
    if (s.Cand1Count > 2) {
      lo = s.Cand1 < lo ? s.Cand1 : lo;
      hi = s.Cand1 > hi ? s.Cand1 : hi;
    }
    if (s.Cand2Count > 2) {
      lo = s.Cand2 < lo ? s.Cand2 : lo;
      hi = s.Cand2 > hi ? s.Cand2 : hi;
    }
    s.SearchLo = static_cast<int8_t>(lo / 2 == 0 ? 0 : lo / 2 - 1);
    s.SearchHi = static_cast<int8_t>(lo / 2 == n - 1 ? hi / 2 : hi / 2 + 1);
  }
  // The next mean similarity starts at the slot after z.
  s.StepsSinceSearch = static_cast<uint16_t>(n + o);
  s.SimilarityStart = static_cast<int8_t>((z + 1) % 10);

  s.FrameWindowLo = s.FarPeakWindowLo = s.SearchLo;
  s.FrameWindowHi = s.FarPeakWindowHi = s.SearchHi;
  // Band mode 1 widens the far-peak window by one each way, within 0..n-1.
  if (EcCfgBandMode(inst) == 1) {
    if (s.FarPeakWindowLo > 0) s.FarPeakWindowLo = static_cast<int8_t>(s.FarPeakWindowLo - 1);
    if (s.FarPeakWindowHi < n - 1) s.FarPeakWindowHi = static_cast<int8_t>(s.FarPeakWindowHi + 1);
  }
  // With a filter installed, steps are limited to its partition and its neighbours.
  if (inst->Filter.FilterInstalled == 1) {
    const int32_t f = inst->Filter.FilterPartition;
    s.StepWindowLo = static_cast<int8_t>(f == 0 ? f : f - 1);
    s.StepWindowHi = static_cast<int8_t>(f == n - 1 ? f : f + 1);
  } else {
    s.StepWindowLo = 0;
    s.StepWindowHi = static_cast<int8_t>(n - 1);
  }
  // The echo window is set again only when the half-partition changed.
  if (s.EchoHalfPartition != e0) NlpSetEchoWindow(inst);
}
