// Fixed-point helpers: plain integer arithmetic, every wrap and shift through
// the exact helpers.
#include "engine/fx.h"

#include <emmintrin.h>

#include "engine/ec_instance.h"
#include "sp/core/sp_exact.h"

using sp::asr32;
using sp::asr64;
using sp::wrap16;
using sp::wrap32;

const int16_t FxCosTable64[64] = {
    32767,  32610,  32138,  31357,  30273,  28898,  27245,  25329,  23170,  20787,  18204,  15446,  12539,
    9511,   6392,   3211,   0,      -3211,  -6392,  -9512,  -12539, -15446, -18205, -20787, -23170, -25330,
    -27245, -28898, -30273, -31357, -32138, -32610, -32767, -32610, -32138, -31356, -30273, -28898, -27245,
    -25329, -23170, -20787, -18204, -15446, -12539, -9511,  -6392,  -3211,  0,      3212,   6393,   9512,
    12540,  15447,  18205,  20788,  23170,  25330,  27245,  28899,  30273,  31357,  32138,  32610};

const int16_t FxSinTable64[64] = {
    0,      3211,   6392,   9511,   12539,  15446,  18204,  20787,  23169,  25329,  27245,  28898,  30273,
    31356,  32138,  32610,  32767,  32610,  32138,  31357,  30274,  28899,  27246,  25331,  23172,  20789,
    18206,  15448,  12542,  9514,   6395,   3214,   3,      -3208,  -6389,  -9508,  -12536, -15443, -18201,
    -20784, -23167, -25327, -27243, -28896, -30272, -31355, -32137, -32609, -32767, -32610, -32139, -31358,
    -30275, -28901, -27248, -25333, -23174, -20791, -18209, -15451, -12545, -9517,  -6398,  -3217};

// Always returns 0; like every helper here, the status carries no error.
int32_t EcWorkspaceSize(uint32_t* size) {
  *size = static_cast<uint32_t>(sizeof(EcWorkspace));
  return 0;
}

namespace {

// Highest set bit of a non-zero magnitude (0-based); -1 for 0.
int32_t HighBit(uint64_t v) { return sp::bit_length(v) - 1; }

// The negation is done in unsigned arithmetic, so INT32_MIN yields 2^31 without signed overflow.
uint32_t Mag32(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

}  // namespace

// Highest set bit of the magnitude, clamped to 0..30: 0 gives -1 and so 0, INT32_MIN gives 31 and
// so 30, and -1000 (magnitude 1000) gives 9.
int16_t FxExponentOf32(int32_t value) {
  const int32_t p = HighBit(Mag32(value));
  return static_cast<int16_t>(p < 0 ? 0 : (p > 30 ? 30 : p));
}

int32_t FxNormShift16(int16_t value, int16_t* shift) {
  // Uses the raw bits with the sign bit masked off, not the magnitude, so -1 (0xffff) gives shift
  // 0; 0x0100 has its top bit at 8 and gives 6, the left shift that would bring it to bit 14.
  const uint32_t bits = static_cast<uint16_t>(value) & 0x7fffu;
  *shift = static_cast<int16_t>(bits == 0 ? 15 : 14 - HighBit(bits));
  return 0;
}

// With count 0 the maximum stays 0 and the exponent is 0.
int32_t FxExponentI32(const int32_t* x, uint16_t count, int16_t* exponent) {
  uint32_t m = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t a = Mag32(x[i]);
    if (a > m) m = a;
  }
  const int32_t p = HighBit(m);
  *exponent = static_cast<int16_t>(p < 0 ? 0 : (p > 30 ? 30 : p));
  return 0;
}

int32_t FxExponentI16(const int16_t* x, uint16_t count, int16_t* exponent) {
  // The largest magnitude from the largest and the smallest value, so that
  // the loop stays in 16-bit lanes.
  int16_t top = 0, bottom = 0;
  for (uint32_t i = 0; i < count; ++i) {
    top = x[i] > top ? x[i] : top;
    bottom = x[i] < bottom ? x[i] : bottom;
  }
  // The negation is done in int32, so a bottom of -32768 gives 32768, whose top bit 15 is clamped
  // to 14 below.
  const uint32_t m = static_cast<uint32_t>(top > -bottom ? top : -static_cast<int32_t>(bottom));
  const int32_t p = HighBit(m);
  *exponent = static_cast<int16_t>(p < 0 ? 0 : (p > 14 ? 14 : p));
  return 0;
}

int32_t FxHighBitI32(int32_t value, int16_t* position) {
  *position = static_cast<int16_t>(HighBit(static_cast<uint32_t>(value) & 0x7fffffffu));
  return 0;
}

// Sums the products in 64 bits, then rescales the magnitude so its top bit sits at bit 30:
// mantissa x 2^exponent is the sum, with low bits dropped toward zero when it exceeds 31 bits.
int32_t FxDotNormalizedI32(const int32_t* a, const int32_t* b, int16_t preshift, uint16_t count,
                           int32_t* mantissa, int16_t* exponent) {
  int64_t s = 0;
  for (uint32_t i = 0; i < count; ++i) s += sp::mul32w(asr32(a[i], preshift), asr32(b[i], preshift));
  const uint64_t m = s < 0 ? static_cast<uint64_t>(-s) : static_cast<uint64_t>(s);
  if (m == 0) {
    *mantissa = 0;
    *exponent = -31;
    return 0;
  }
  const int32_t p = HighBit(m);
  // Example: s = 5 has p = 2, giving v = 5 << 28 and exponent -28.
  const uint64_t v = m > 0x7fffffffu ? m >> (p - 30) : m << (30 - p);
  *mantissa = s < 0 ? -static_cast<int32_t>(v) : static_cast<int32_t>(v);
  *exponent = static_cast<int16_t>(p - 30);
  return 0;
}

// Same scheme with a 16-bit mantissa topped at bit 14: s = 3 gives 3 << 13 = 24576 and exponent
// -13; zero gives 0 and -15.
int32_t FxDotNormalizedI16I32(const int16_t* a, const int32_t* b, uint16_t count, int16_t* mantissa,
                              int16_t* exponent) {
  int64_t s = 0;
  for (uint32_t i = 0; i < count; ++i) s += sp::mul32w(a[i], b[i]);
  const uint64_t m = s < 0 ? static_cast<uint64_t>(-s) : static_cast<uint64_t>(s);
  if (m == 0) {
    *mantissa = 0;
    *exponent = -15;
    return 0;
  }
  const int32_t p = HighBit(m);
  const uint64_t v = m > 0x7fffu ? m >> (p - 14) : m << (14 - p);
  *mantissa = static_cast<int16_t>(s < 0 ? -static_cast<int32_t>(v) : static_cast<int32_t>(v));
  *exponent = static_cast<int16_t>(p - 14);
  return 0;
}

// Gives numerator / denominator as mantissa x 2^exponent: q = |num| x 2^16 / |den| truncated,
// topped at bit 14, exponent p - 30. Example: 1 / 1 gives q = 65536, p = 16, mantissa 16384,
// exponent -14.
int32_t FxDivide(int32_t numerator, int16_t denominator, int16_t* mantissa, int16_t* exponent) {
  int32_t sign = 1;
  int64_t a = numerator;
  if (a < 0) {
    sign = -1;
    // INT32_MIN has no positive counterpart, so its magnitude is taken as INT32_MAX; INT16_MIN is
    // treated alike below.
    a = numerator == INT32_MIN ? INT32_MAX : -a;
  }
  // A zero denominator yields 32767 with exponent 14, signed by the numerator alone; a zero
  // numerator counts as positive.
  if (denominator == 0) {
    *mantissa = static_cast<int16_t>(sign * 32767);
    *exponent = 14;
    return 0;
  }
  int64_t b = denominator;
  if (b < 0) {
    sign = -sign;
    b = denominator == INT16_MIN ? INT16_MAX : -b;
  }
  // a is below 2^31, so a x 2^16 stays below 2^47 in int64.
  const uint64_t q = static_cast<uint64_t>(a * 65536 / b);
  // With a >= 1 and b <= 32767 the quotient is at least 2, so only a zero numerator gets here.
  if (q == 0) {
    *mantissa = 0;
    *exponent = 0;
    return 0;
  }
  const int32_t p = HighBit(q);
  const uint64_t m = p < 14 ? q << (14 - p) : q >> (p - 14);
  *mantissa = static_cast<int16_t>(sign * static_cast<int32_t>(m));
  *exponent = static_cast<int16_t>(p - 30);
  return 0;
}

int32_t FxDivideVector(const int32_t* numerators, const int16_t* denominators, uint16_t count,
                       int16_t* mantissas, int16_t* exponents) {
  for (uint32_t i = 0; i < count; ++i) FxDivide(numerators[i], denominators[i], &mantissas[i], &exponents[i]);
  return 0;
}

// Updates r[1..127] from x[0..126], y[0..126] and the samples x[n-1], y[n-1]; r[0] is untouched
// and n must be at least 1. The shift is clamped to 0..40.
int32_t FxCorrelationUpdate127(int32_t* r, int16_t n, const int16_t* x, const int16_t* y, int16_t shift) {
  // p = y[i] y[n-1] - x[i] x[n-1] lies strictly inside int32 (each product
  // is at most 2^30, and only one of them can reach it), so the update runs
  // in 32-bit lanes and vectorises: (p + 2^(sh-1)) >> sh is (p >> sh) plus
  // the bit just below the cut, and for sh of 32 and more it is 0.
  const int32_t yn = y[n - 1];
  const int32_t xn = x[n - 1];
  const int32_t sh = shift < 0 ? 0 : (shift > 40 ? 40 : shift);
  if (sh > 31) return 0;
  if (sh == 0) {
    for (int i = 0; i < 127; ++i) {
      // The difference is taken in uint32 so any wrap is defined; without a shift the update is a
      // plain wrapping add.
      const uint32_t p = static_cast<uint32_t>(y[i] * yn) - static_cast<uint32_t>(x[i] * xn);
      r[i + 1] = static_cast<int32_t>(static_cast<uint32_t>(r[i + 1]) + p);
    }
    return 0;
  }
  for (int i = 0; i < 127; ++i) {
    const int32_t p = static_cast<int32_t>(static_cast<uint32_t>(y[i] * yn) - static_cast<uint32_t>(x[i] * xn));
    // Ties round upward: p = 5, sh = 1 gives 2 + 1 = 3, and p = -5 gives -3 + 1 = -2.
    const int32_t d = (p >> sh) + ((p >> (sh - 1)) & 1);
    r[i + 1] = static_cast<int32_t>(static_cast<uint32_t>(r[i + 1]) + static_cast<uint32_t>(d));
  }
  return 0;
}

int32_t FxDot128Shifted(const int32_t* a, int16_t shift, const int16_t* b, int32_t* out) {
  // Every product is an integer of at most 2^46 in magnitude and every
  // partial sum at most 2^53, so double arithmetic is exact here in any order
  // and any rounding mode (no subnormals either): two-lane double sums, which
  // every x86-64 has (SSE2), give the integer sum exactly, about twice as
  // fast as one 64-bit product at a time.
  const int32_t sh = shift < 0 ? 7 : (shift > 56 ? 63 : shift + 7);
  __m128d s0 = _mm_setzero_pd(), s1 = _mm_setzero_pd();
  for (int i = 0; i < 128; i += 4) {
    const __m128i av = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i bh = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + i));
    // Interleaving b with itself puts each value in a lane's high half; the arithmetic shift by 16
    // sign-extends it.
    const __m128i bv = _mm_srai_epi32(_mm_unpacklo_epi16(bh, bh), 16);
    s0 = _mm_add_pd(s0, _mm_mul_pd(_mm_cvtepi32_pd(av), _mm_cvtepi32_pd(bv)));
    // Shuffle 0x0E moves lanes 2 and 3 down so they convert to doubles.
    s1 = _mm_add_pd(s1, _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(av, 0x0E)),
                                   _mm_cvtepi32_pd(_mm_shuffle_epi32(bv, 0x0E))));
  }
  const __m128d s = _mm_add_pd(s0, s1);
  const double total = _mm_cvtsd_f64(_mm_add_sd(s, _mm_unpackhi_pd(s, s)));
  *out = sp::sat32(asr64(static_cast<int64_t>(total), sh));
  return 0;
}

int32_t FxDotShiftedI32(const int32_t* a, const int32_t* b, int16_t preshift, uint16_t count, int16_t postshift,
                        int32_t* out) {
  int64_t s = 0;
  for (uint32_t i = 0; i < count; ++i) s += sp::mul32w(asr32(a[i], preshift), asr32(b[i], preshift));
  *out = count == 0 ? 0 : wrap32(asr64(s, postshift));
  return 0;
}

namespace {

// The sliding dot products in 32-bit lanes: h = 256 hh + hl with hl in
// 0..255, so |x hh| <= 2^22 and |x hl| < 2^23, and a sum of up to 256 such
// products stays inside int32 in any order. Written so that the compiler
// turns each tap loop into PMADDWD pair sums; four outputs share the taps.
constexpr int kSplitTapsMax = 256;

template <int T>
void SlidingDot4(const int16_t* x, const int16_t* hh, const int16_t* hl, int32_t taps, int64_t* out) {
  const int32_t n = T > 0 ? T : taps;
  int32_t a0 = 0, b0 = 0, a1 = 0, b1 = 0, a2 = 0, b2 = 0, a3 = 0, b3 = 0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t h = hh[k], l = hl[k];
    a0 += x[k] * h;
    b0 += x[k] * l;
    a1 += x[k + 1] * h;
    b1 += x[k + 1] * l;
    a2 += x[k + 2] * h;
    b2 += x[k + 2] * l;
    a3 += x[k + 3] * h;
    b3 += x[k + 3] * l;
  }
  out[0] = static_cast<int64_t>(a0) * 256 + b0;
  out[1] = static_cast<int64_t>(a1) * 256 + b1;
  out[2] = static_cast<int64_t>(a2) * 256 + b2;
  out[3] = static_cast<int64_t>(a3) * 256 + b3;
}

template <int T>
int64_t SlidingDot1(const int16_t* x, const int16_t* hh, const int16_t* hl, int32_t taps) {
  const int32_t n = T > 0 ? T : taps;
  int32_t a = 0, b = 0;
  for (int32_t k = 0; k < n; ++k) {
    a += x[k] * hh[k];
    b += x[k] * hl[k];
  }
  return static_cast<int64_t>(a) * 256 + b;
}

template <int T>
void SlidingDot(const int16_t* x, const int16_t* hh, const int16_t* hl, int32_t taps, int32_t count, int64_t* out) {
  int32_t n = 0;
  for (; n + 4 <= count; n += 4) SlidingDot4<T>(x + n, hh, hl, taps, out + n);
  for (; n < count; ++n) out[n] = SlidingDot1<T>(x + n, hh, hl, taps);
}

}  // namespace

int32_t FxSlidingDotI16(const int16_t* x, const int16_t* h, uint16_t taps, uint16_t count, int64_t* out) {
  // Above 256 taps the split sums could leave int32, so a plain 64-bit loop runs; each product
  // alone fits int32.
  if (taps > kSplitTapsMax) {
    for (uint32_t n = 0; n < count; ++n) {
      int64_t s = 0;
      for (uint32_t k = 0; k < taps; ++k) s += static_cast<int32_t>(x[n + k]) * h[k];
      out[n] = s;
    }
    return 0;
  }
  int16_t hh[kSplitTapsMax], hl[kSplitTapsMax];
  for (uint32_t k = 0; k < taps; ++k) {
    // Floor shift and low byte: h = -300 gives hh = -2 and hl = 212, and -2 x 256 + 212 = -300.
    hh[k] = static_cast<int16_t>(h[k] >> 8);
    hl[k] = static_cast<int16_t>(h[k] & 255);
  }
  // 128 and 16 taps get constant-bound versions; other counts use the runtime bound.
  if (taps == 128) {
    SlidingDot<128>(x, hh, hl, taps, count, out);
  } else if (taps == 16) {
    SlidingDot<16>(x, hh, hl, taps, count, out);
  } else {
    SlidingDot<0>(x, hh, hl, taps, count, out);
  }
  return 0;
}

int32_t FxLevel90(const int32_t* x, uint16_t count, int32_t* levels) {
  // Exponents 0..30 give -90..0, and x = 2^20 gives -30; FxLevel84 spans -84..6.
  for (uint32_t i = 0; i < count; ++i) levels[i] = 3 * FxExponentOf32(x[i]) - 90;
  return 0;
}

int32_t FxLevel84(const int32_t* x, uint16_t count, int32_t* levels) {
  for (uint32_t i = 0; i < count; ++i) levels[i] = 3 * FxExponentOf32(x[i]) - 84;
  return 0;
}

int32_t FxLevelCode(const int32_t* x, uint16_t count, int16_t offset, int8_t* codes) {
  for (uint32_t i = 0; i < count; ++i) {
    // FxExponentOf32 without its branches: 0 and 1 give 0, 2^31 gives 30.
    const int32_t p = 31 - __builtin_clz(Mag32(x[i]) | 1u);
    const int32_t e = p > 30 ? 30 : p;
    // Adds the two bits below the top bit of x[i] itself, not its magnitude, from exponent 4 up.
    // Example: x = 384, offset 0: e = 8, (384 >> 6) & 3 = 2, code 34.
    const int32_t c = 4 * (e - 2 * static_cast<int32_t>(offset)) + (e >= 4 ? (x[i] >> (e - 2)) & 3 : 0);
    // Wraps into int8 rather than saturating.
    codes[i] = sp::wrap<int8_t>(c);
  }
  return 0;
}

int32_t FxCountClipped(const int16_t* x, uint16_t count, int16_t* number) {
  int32_t n = 0;
  // Only samples strictly beyond ±31000 count.
  for (uint32_t i = 0; i < count; ++i) n += (x[i] > 31000 || x[i] < -31000) ? 1 : 0;
  *number = wrap16(n);
  return 0;
}

int32_t FxMaxBytesIntoI16(const int8_t* src, uint16_t count, int16_t* dst) {
  // dst must hold earlier values; it is both input and output.
  for (uint32_t i = 0; i < count; ++i) dst[i] = src[i] > dst[i] ? src[i] : dst[i];
  return 0;
}

int32_t FxShiftLeftNarrowI32(const int32_t* src, uint16_t count, uint16_t shift, int16_t* dst) {
  // The result keeps only its low 16 bits.
  for (uint32_t i = 0; i < count; ++i) dst[i] = wrap16(sp::shl32w(src[i], shift % 32));
  return 0;
}

int32_t FxShiftRightNarrowI32(const int32_t* src, uint16_t count, uint16_t shift, int16_t* dst) {
  // Arithmetic, hence floored, shift before the 16-bit wrap.
  for (uint32_t i = 0; i < count; ++i) dst[i] = wrap16(asr32(src[i], shift % 32));
  return 0;
}

int32_t FxNarrowI32(const int32_t* src, uint16_t count, int16_t* dst) {
  for (uint32_t i = 0; i < count; ++i) dst[i] = wrap16(src[i]);
  return 0;
}

int32_t FxWindowBackward(const int16_t* x, const int16_t* windowEnd, uint16_t count, int16_t* outputEnd) {
  for (int32_t i = 0; i < count; ++i)
    *(outputEnd - i) = wrap16((static_cast<int32_t>(*(windowEnd - i)) * x[i]) >> 15);
  return 0;
}

int32_t FxSumAbsI16(const int16_t* x, uint16_t count, int32_t* sum) {
  // At most 65535 x 32768 < 2^31: the sum fits 32 bits.
  uint32_t s = 0;
  for (uint32_t i = 0; i < count; ++i) s += static_cast<uint32_t>(x[i] < 0 ? -static_cast<int32_t>(x[i]) : x[i]);
  *sum = static_cast<int32_t>(s);
  return 0;
}

// Counts sign changes both ways, zero counting as non-negative; firstDown is the index of the
// first fall below zero, 0 when none. Example: {1, -1, 2} gives 2 and 1. A count of 0 or less
// writes 0 to both.
int32_t FxZeroCrossings(const int16_t* x, int16_t count, int16_t* crossings, int16_t* firstDown) {
  int32_t n = 0;
  int32_t first = 0;
  if (count > 0) {
    bool negative = x[0] < 0;
    for (int32_t i = 0; i < count; ++i) {
      if (!negative && x[i] < 0) {
        ++n;
        negative = true;
        if (first == 0) first = i;
      } else if (negative && x[i] >= 0) {
        ++n;
        negative = false;
      }
    }
  }
  *crossings = wrap16(n);
  *firstDown = wrap16(first);
  return 0;
}

int32_t FxButterflyShift(const int16_t* a, const int16_t* b, int16_t shift, uint16_t n, int16_t* out) {
  for (uint32_t i = 0; i < n; ++i) {
    const int32_t t = asr32(b[i], shift);
    // Indices 0, 1 add, 2, 3 subtract, 4, 5 add, so interleaved pairs alternate sign.
    out[i] = ((i / 2) % 2 == 0) ? wrap16(a[i] + t) : wrap16(a[i] - t);
  }
  return 0;
}

// Multiplies each interleaved complex a[k] by the conjugate of b[k]: (ar + j ai)(br - j bi). Only
// the real part with all four inputs at -32768 reaches 2^31 and wraps.
int32_t FxConjMultiply(const int16_t* a, const int16_t* b, uint16_t n, int32_t* out) {
  for (uint32_t k = 0; k < n; ++k) {
    const int64_t ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
    out[2 * k] = wrap32(ar * br + ai * bi);
    out[2 * k + 1] = wrap32(ai * br - ar * bi);
  }
  return 0;
}

int32_t FxClampBytes(const int8_t* src, uint16_t n, int8_t limit, int8_t* dst) {
  // Caps from above only.
  for (uint32_t i = 0; i < n; ++i) dst[i] = src[i] < limit ? src[i] : limit;
  return 0;
}

int32_t FxAddConstI16(int16_t value, int16_t* x, uint16_t n) {
  for (uint32_t i = 0; i < n; ++i) x[i] = wrap16(static_cast<int32_t>(x[i]) + value);
  return 0;
}

int32_t FxLfsr16(uint16_t count, uint16_t* state, int16_t* phases) {
  // Leaves state and phases untouched; phases[0] is never written at any count.
  if (count <= 1) return 0;
  // With the newest bit in bit 0, each new bit is the XOR of the bits 16,
  // 14, 13 and 11 steps back: up to 11 new bits follow from the register at
  // once, and the state after each step is a 16-bit window of the result.
  uint32_t h = *state;
  for (uint32_t i = 1; i < count;) {
    // At most 11 bits per batch, since 11 - k must stay non-negative for the nearest tap.
    const uint32_t k = count - i < 11 ? count - i : 11;
    const uint32_t fresh = ((h >> (16 - k)) ^ (h >> (14 - k)) ^ (h >> (13 - k)) ^ (h >> (11 - k))) & ((1u << k) - 1);
    h = (h << k) | fresh;
    // Each step's low 6 bits are read from the widened register, oldest new bit first.
    for (uint32_t j = 1; j <= k; ++j, ++i) phases[i] = static_cast<int16_t>((h >> (k - j)) & 63u);
    // Keeps the newest 16 bits as the register.
    h &= 0xffffu;
  }
  *state = static_cast<uint16_t>(h);
  return 0;
}

int32_t FxPolarToRect(const int16_t* magnitudes, uint16_t count, const int16_t* phases, int16_t* out) {
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t k = phases[i] & 63;  // indices are 0..63; the mask keeps a bad one in the table
    // The Q15 products are floored by the shift.
    out[2 * i] = wrap16((static_cast<int32_t>(magnitudes[i]) * FxCosTable64[k]) >> 15);
    out[2 * i + 1] = wrap16((static_cast<int32_t>(magnitudes[i]) * FxSinTable64[k]) >> 15);
  }
  return 0;
}
