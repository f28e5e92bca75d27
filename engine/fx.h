// Fixed-point helpers of the engine: exponents, block-floating-point products
// and quotients, level codes, the comfort-noise phase generator and small
// vector utilities. Plain integer arithmetic; counts are unsigned 16-bit,
// a count of 0 writes only the results each helper defines for it.
#ifndef ENGINE_FX_H
#define ENGINE_FX_H

#include <cstdint>

// One period of cosine and sine, Q15, 64 entries.
extern const int16_t FxCosTable64[64];
extern const int16_t FxSinTable64[64];

// Bytes of an EcWorkspace record.
int32_t EcWorkspaceSize(uint32_t* size);

// ---- exponents ----
// shift = 14 - (highest set bit among bits 14..0 of value); 15 when none.
int32_t FxNormShift16(int16_t value, int16_t* shift);
// Exponent (highest set bit, 0..30) of the largest magnitude; 0 for 0, 1 or
// count 0; -2^31 gives 30.
int32_t FxExponentI32(const int32_t* x, uint16_t count, int16_t* exponent);
// The same for int16 (0..14); -32768 gives 14.
int32_t FxExponentI16(const int16_t* x, uint16_t count, int16_t* exponent);
// FxExponentI32 of one value.
int16_t FxExponentOf32(int32_t value);
// Position 0..30 of the highest set bit among bits 30..0; -1 when none.
int32_t FxHighBitI32(int32_t value, int16_t* position);

// ---- block floating point ----
int32_t FxDotNormalizedI32(const int32_t* a, const int32_t* b, int16_t preshift, uint16_t count,
                           int32_t* mantissa, int16_t* exponent);
int32_t FxDotNormalizedI16I32(const int16_t* a, const int32_t* b, uint16_t count, int16_t* mantissa,
                              int16_t* exponent);
int32_t FxDivide(int32_t numerator, int16_t denominator, int16_t* mantissa, int16_t* exponent);
int32_t FxDivideVector(const int32_t* numerators, const int16_t* denominators, uint16_t count,
                       int16_t* mantissas, int16_t* exponents);

// ---- correlation kernels of the refinement ----
// r[i+1] += (y[i] y[n-1] - x[i] x[n-1]) / 2^shift, rounded to nearest, for
// i = 0..126 (32-bit wrapping).
int32_t FxCorrelationUpdate127(int32_t* r, int16_t n, const int16_t* x, const int16_t* y, int16_t shift);
// out = (sum of a[i] x b[i] over 128) / 2^(shift + 7), floored, saturated to
// 32 bits.
int32_t FxDot128Shifted(const int32_t* a, int16_t shift, const int16_t* b, int32_t* out);
// out = low 32 bits of (sum of wrap32((a[i] >> pre) x (b[i] >> pre))) >> post.
int32_t FxDotShiftedI32(const int32_t* a, const int32_t* b, int16_t preshift, uint16_t count,
                        int16_t postshift, int32_t* out);

// ---- FIR ----
// out[n] = sum over k < taps of x[n + k] h[k] for n = 0..count-1, exact in 64
// bits: the dot products of a window sliding along x.
int32_t FxSlidingDotI16(const int16_t* x, const int16_t* h, uint16_t taps, uint16_t count, int64_t* out);

// ---- levels ----
// levels[i] = 3 x exponent(x[i]) - 90 (dB in 3 dB steps; -90 for 0 and 1).
int32_t FxLevel90(const int32_t* x, uint16_t count, int32_t* levels);
int32_t FxLevel84(const int32_t* x, uint16_t count, int32_t* levels);
// Quarter-step logarithmic level code relative to 2 x offset.
int32_t FxLevelCode(const int32_t* x, uint16_t count, int16_t offset, int8_t* codes);

// ---- vector utilities ----
int32_t FxCountClipped(const int16_t* x, uint16_t count, int16_t* number);
int32_t FxMaxBytesIntoI16(const int8_t* src, uint16_t count, int16_t* dst);
int32_t FxShiftLeftNarrowI32(const int32_t* src, uint16_t count, uint16_t shift, int16_t* dst);
int32_t FxShiftRightNarrowI32(const int32_t* src, uint16_t count, uint16_t shift, int16_t* dst);
int32_t FxNarrowI32(const int32_t* src, uint16_t count, int16_t* dst);
// out[-i] = wrap16((w[-i] x x[i]) >> 15): window and output walked backwards
// from the given ends, x forwards.
int32_t FxWindowBackward(const int16_t* x, const int16_t* windowEnd, uint16_t count, int16_t* outputEnd);
int32_t FxSumAbsI16(const int16_t* x, uint16_t count, int32_t* sum);
int32_t FxZeroCrossings(const int16_t* x, int16_t count, int16_t* crossings, int16_t* firstDown);
int32_t FxButterflyShift(const int16_t* a, const int16_t* b, int16_t shift, uint16_t n, int16_t* out);
int32_t FxConjMultiply(const int16_t* a, const int16_t* b, uint16_t n, int32_t* out);
int32_t FxClampBytes(const int8_t* src, uint16_t n, int8_t limit, int8_t* dst);
int32_t FxAddConstI16(int16_t value, int16_t* x, uint16_t n);

// ---- comfort noise ----
// Advances the 16-bit LFSR count - 1 times; phases[1..count-1] = state & 63.
int32_t FxLfsr16(uint16_t count, uint16_t* state, int16_t* phases);
// out[2i], out[2i+1] = mag[i] x cos, sin of phase[i] (Q15).
int32_t FxPolarToRect(const int16_t* magnitudes, uint16_t count, const int16_t* phases, int16_t* out);

#endif  // ENGINE_FX_H
