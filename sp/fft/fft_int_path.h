// Integer path of the 16-bit transforms: Q14 tables and the 32-bit kernels.
//
// Samples are widened to int32 by a shift, transformed by a radix-4
// decimation-in-frequency kernel with Q14 twiddles (real data split or merged
// against a second Q14 table) and narrowed back to int16 with rounding half up
// and saturation. The arithmetic is 32-bit two's complement that wraps; it is
// written with unsigned operations so every result is defined and bit-exact.
//
// Twiddle tables hold four int16 per entry, (cos t, sin t, -sin t, cos t) in
// Q14 (16384 = 1.0); a complex y times an entry is y (cos t - i sin t).
#ifndef SP_FFT_FFT_INT_PATH_H
#define SP_FFT_FFT_INT_PATH_H

#include <stdint.h>

#include "sp/fft/fft_int_spec.h"
#include "sp/sp.h"

SP_BEGIN_DECLS

/* Entry k: 16384 sin(2 pi k / 1024) rounded to nearest, k = 0..255. */
extern const int16_t SpSineQ14Table[256];

/* Q14 sine table of order n (1..10): 2^n/4 + 1 entries sin(2 pi k / 2^n), the
 * last one 16384. Returns the end rounded up to 16. */
uint8_t* sp_fft_sine_table_i16(int32_t order, int16_t* out);

/* Q14 twiddle table of order m (2^m entries of t = 2 pi k / 2^m) read from
 * the sine table of order n >= m with stride 2^(n-m). Orders 0 and 1 hold
 * zeros (no kernel reads them). Returns the end rounded up to 16. */
uint8_t* sp_fft_twiddles_init_i16(int32_t m, const int16_t* sine, int32_t n, int16_t* out);

/* Builds the bit-reversal table of order m at `where` with bitrev_init (the
 * swap-pair builder of the calling build) and the twiddles of order m on the
 * next 16-byte boundary, recording both in the spec; returns the end of the
 * twiddle table. */
uint8_t* sp_fft_tables_init_i16(SpFftSpecI16* spec, int32_t m, const int16_t* sine, int32_t n,
                                uint8_t* where, uint8_t* (*bitrev_init)(int32_t order, void* out));

/* M-point transform (M a power of 2) in place on M int32 (re, im) pairs in
 * natural order; the result is in bit-reversed order. Direction +1 forward,
 * -1 inverse (unscaled). */
void sp_fft_radix4_i16(int32_t* data, int32_t m_points, int32_t direction, const int16_t* twiddles);

/* Forward split step of a real transform of N = 2M points on Z, the M-point
 * transform of x(2n) + i x(2n+1) in natural order. Pairs 0 are left to the
 * caller. Called with direction +1 only. */
void sp_fft_real_split_i16(int32_t* data, int32_t m_points, int32_t direction, const int16_t* table);

/* Inverse merge step: pk2 input with pairs 0 already (X0 + XN/2, X0 - XN/2);
 * leaves twice the half-length spectrum in reversed index order, so that the
 * forward kernel then gives the inverse. Called with direction -1 only. */
void sp_fft_real_merge_i16(int32_t* data, int32_t m_points, int32_t direction, const int16_t* table);

/* dst(i) = src(i) * 2^shift, wrapping in 32 bits (shift 0..31; larger give 0,
 * negative counts act as 0). */
void sp_widen_shift_i16_i32(const int16_t* src, int32_t* dst, int32_t count, int32_t shift);

/* shift > 0: src / 2^shift rounded half up; shift 0: as is; shift < 0:
 * src * 2^-shift; every result exact before it is saturated to int16, for
 * any shift count. */
void sp_narrow_shift_i32_i16(const int32_t* src, int16_t* dst, int32_t count, int32_t shift);

/* v * 23170 / 32768 in two 16-bit halves, in place. */
void sp_scale_rsqrt2_i32(int32_t* data, int32_t count);

/* dst(2i) = re(i), dst(2i+1) = im(i) for 2^order values, and the reverse. */
void sp_interleave_i16(int16_t* dst, const int16_t* re, const int16_t* im, int32_t order);
void sp_deinterleave_i16(const int16_t* src, int16_t* re, int16_t* im, int32_t order);

SP_END_DECLS

#endif  // SP_FFT_FFT_INT_PATH_H
