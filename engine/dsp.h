// Adapters through which the engine reaches the primitive library. Counts are
// unsigned 16-bit and scale factors signed 16-bit, widened to the primitives'
// 32-bit arguments; the primitive's status is returned and no engine module
// acts on it.
#ifndef ENGINE_DSP_H
#define ENGINE_DSP_H

#include <cstdint>

#include "sp/sp.h"

struct EcWorkspace;

SpStatus DspEnergyI16(const int16_t* x, uint16_t count, int16_t sf, int32_t* out);
// count at most 262.
SpStatus DspEnergyShiftedI32(const int32_t* x, uint16_t count, uint16_t shift, int16_t sf, int32_t* out);
SpStatus DspDotI16(const int16_t* a, const int16_t* b, uint16_t count, int16_t sf, int32_t* out);
SpStatus DspDotToI16(const int16_t* a, const int16_t* b, uint16_t count, int16_t sf, int16_t* out);
SpStatus DspSqrtI16InPlace(int16_t* x, uint16_t count);
SpStatus DspSumI16(const int16_t* x, uint16_t count, int32_t* out);
SpStatus DspSumI32(const int32_t* x, uint16_t count, int16_t sf, int32_t* out);
SpStatus DspSumI32Twin(const int32_t* x, uint16_t count, int16_t sf, int32_t* out);
// count at least 1; saturates to 0x7fffffff.
SpStatus DspSumSquaresI16(const int16_t* x, uint16_t count, int32_t* out);
SpStatus DspAddI16InPlace(const int16_t* src, uint16_t count, int16_t* srcdst);
SpStatus DspAddI32InPlace(const int32_t* src, uint16_t count, int32_t* srcdst);
SpStatus DspMulI16(const int16_t* a, const int16_t* b, uint16_t count, int16_t sf, int16_t* dst);
SpStatus DspScaleI16(int16_t value, const int16_t* src, uint16_t count, int16_t sf, int16_t* dst);
SpStatus DspWidenScaleI16(int16_t value, const int16_t* src, uint16_t count, int32_t* dst);
SpStatus DspShiftLeftI16(const int16_t* src, uint16_t count, uint16_t shift, int16_t* dst);
SpStatus DspShiftLeftI16InPlace(int16_t* x, uint16_t count, int16_t shift);
SpStatus DspShiftRightI16InPlace(int16_t* x, uint16_t count, int16_t shift);
SpStatus DspShiftLeftI32InPlace(int32_t* x, uint16_t count, int16_t shift);
SpStatus DspShiftRightI32InPlace(int32_t* x, uint16_t count, int16_t shift);
SpStatus DspShiftRightI16(const int16_t* src, uint16_t count, uint16_t shift, int16_t* dst);
SpStatus DspShiftRightI32(const int32_t* src, uint16_t count, int16_t shift, int32_t* dst);
SpStatus DspCopyI16(const int16_t* src, uint16_t count, int16_t* dst);
SpStatus DspCopyI32(const int32_t* src, uint16_t count, int32_t* dst);
SpStatus DspMinPairI16(const int16_t* a, const int16_t* b, uint16_t count, int16_t* dst);
SpStatus DspMinI16InPlace(const int16_t* src, uint16_t count, int16_t* srcdst);
SpStatus DspFillI16(int16_t value, int16_t* dst, uint16_t count);
SpStatus DspZeroI16(int16_t* dst, uint16_t count);
SpStatus DspZeroI32(int32_t* dst, uint16_t count);
SpStatus DspZeroBytes(void* dst, int32_t bytes);
SpStatus DspMaxAbsI16(const int16_t* x, uint16_t count, int16_t* out);
SpStatus DspMaxAbsI32(const int32_t* x, uint16_t count, int32_t* out);
SpStatus DspMaxI16(const int16_t* x, uint16_t count, int16_t* out);
SpStatus DspMinI16(const int16_t* x, uint16_t count, int16_t* out);
SpStatus DspMaxI32(const int32_t* x, uint16_t count, int32_t* out);
// Index of the first maximum, narrowed to int16.
SpStatus DspMaxIndexI32(const int32_t* x, uint16_t count, int16_t* index);
SpStatus DspDotI32(const int32_t* a, const int32_t* b, uint16_t count, int16_t sf, int32_t* out);
// a at most 256 values when preshift is not 0.
SpStatus DspDotI32PreShift(const int32_t* a, int16_t preshift, const int32_t* b, uint16_t count, int16_t sf,
                           int32_t* out);
SpStatus DspDotI16I32(const int32_t* a32, const int16_t* a16, uint16_t count, int16_t sf, int32_t* out);
SpStatus DspDotI16I32PreShift(const int32_t* a32, int16_t preshift, const int16_t* a16, uint16_t count,
                              int16_t sf, int32_t* out);

// Transforms on the workspace's real specs (no scaling flag; sf as noted).
SpStatus DspFwdReal256(const EcWorkspace* ws, int16_t* data);               // order 8, sf 8
SpStatus DspInvReal256(const EcWorkspace* ws, int16_t* data);               // order 8, sf 8
SpStatus DspInvReal64(const EcWorkspace* ws, int16_t* data);                // order 6, sf 6
SpStatus DspInvReal256I32(const EcWorkspace* ws, int32_t* data, int16_t mode);  // sf 8 for mode 1, else 0

// Short FIR: y[i] = dot(x[i+1 .. i+taps], h) at sf 13; x points taps samples
// before the first new sample, h[taps-1] weights the newest.
SpStatus DspFir(const int16_t* x, uint16_t count, const int16_t* h, uint16_t taps, int16_t* y);
// The same while the taps glide from old to new over count (<= 16) outputs,
// at sf 12; scratch receives the blended taps.
SpStatus DspFirCrossfade(const int16_t* x, uint16_t count, const int16_t* oldTaps, const int16_t* newTaps,
                         int16_t* scratch, uint16_t taps, int16_t* y);

#endif  // ENGINE_DSP_H
