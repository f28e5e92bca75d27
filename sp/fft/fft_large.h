// Large-order float transforms: complex orders above the direct radix-4 limit
// (single precision above 10, double above 9), by a four-step decomposition
// into rows and columns (recursive for long rows) or a blocked method of
// radix-4 stretches joined by radix-2 passes. Data arrives bit-reversed and
// leaves in natural order, scaled by the spec when its direction asks.
#ifndef SP_FFT_FFT_LARGE_H
#define SP_FFT_FFT_LARGE_H

#include <stdint.h>

#include "sp/fft/fft_spec.h"
#include "sp/sp.h"

SP_BEGIN_DECLS

/* Column order of the four-step level of orders 9..30 (index order - 9);
 * 0 selects the blocked method. */
extern const int32_t SpFftSplitOrders32[22];
extern const int32_t SpFftSplitOrders64[22];

/* Sizes of the large-order tables, of their construction scratch and of the
 * work area (no alignment slack) of complex order n; 64-bit. */
void sp_fft_large_size_f32(int32_t order, int64_t* spec_bytes, int64_t* init_bytes, int64_t* work_bytes);
void sp_fft_large_size_level_f32(int32_t order, int32_t depth, int64_t* spec_bytes, int64_t* init_bytes,
                                 int64_t* work_bytes);
void sp_fft_large_size_f64(int32_t order, int64_t* spec_bytes, int64_t* init_bytes, int64_t* work_bytes);
void sp_fft_large_size_level_f64(int32_t order, int32_t depth, int64_t* spec_bytes, int64_t* init_bytes,
                                 int64_t* work_bytes);

/* Build the tables into area (16-aligned), set the spec's twiddle, pass and
 * level pointers and its work bytes; scratch holds the construction scratch.
 * Returns the end of the tables. */
uint8_t* sp_fft_large_init_f32(SpFftSpecF32* spec, int32_t order, const float* sine, int32_t sine_order,
                               uint8_t* area, uint8_t* scratch);
uint8_t* sp_fft_large_init_level_f32(SpFftSpecF32* spec, int32_t order, int32_t depth, const float* sine,
                                     int32_t sine_order, uint8_t* area, uint8_t* scratch);
uint8_t* sp_fft_large_init_f64(SpFftSpecF64* spec, int32_t order, const double* sine, int32_t sine_order,
                               uint8_t* area, uint8_t* scratch);
uint8_t* sp_fft_large_init_level_f64(SpFftSpecF64* spec, int32_t order, int32_t depth, const double* sine,
                                     int32_t sine_order, uint8_t* area, uint8_t* scratch);

/* Transforms of 2^order bit-reversed values in place; no checks. */
void sp_fft_large_fwd_cf32(const SpFftSpecF32* spec, sp_cf32* data, int32_t order, uint8_t* work);
void sp_fft_large_inv_cf32(const SpFftSpecF32* spec, sp_cf32* data, int32_t order, uint8_t* work);
void sp_fft_large_fwd_split_f32(const SpFftSpecF32* spec, float* re, float* im, int32_t order, uint8_t* work);
void sp_fft_large_inv_split_f32(const SpFftSpecF32* spec, float* re, float* im, int32_t order, uint8_t* work);
void sp_fft_large_fwd_cf64(const SpFftSpecF64* spec, sp_cf64* data, int32_t order, uint8_t* work);
void sp_fft_large_inv_cf64(const SpFftSpecF64* spec, sp_cf64* data, int32_t order, uint8_t* work);
void sp_fft_large_fwd_split_f64(const SpFftSpecF64* spec, double* re, double* im, int32_t order, uint8_t* work);
void sp_fft_large_inv_split_f64(const SpFftSpecF64* spec, double* re, double* im, int32_t order, uint8_t* work);

/* One four-step level at the given depth. */
void sp_fft_fourstep_fwd_cf32(const SpFftSpecF32* spec, sp_cf32* data, int32_t order, int32_t depth, uint8_t* work);
void sp_fft_fourstep_inv_cf32(const SpFftSpecF32* spec, sp_cf32* data, int32_t order, int32_t depth, uint8_t* work);
void sp_fft_fourstep_fwd_split_f32(const SpFftSpecF32* spec, float* re, float* im, int32_t order, int32_t depth,
                                   uint8_t* work);
void sp_fft_fourstep_inv_split_f32(const SpFftSpecF32* spec, float* re, float* im, int32_t order, int32_t depth,
                                   uint8_t* work);
void sp_fft_fourstep_fwd_cf64(const SpFftSpecF64* spec, sp_cf64* data, int32_t order, int32_t depth, uint8_t* work);
void sp_fft_fourstep_inv_cf64(const SpFftSpecF64* spec, sp_cf64* data, int32_t order, int32_t depth, uint8_t* work);
void sp_fft_fourstep_fwd_split_f64(const SpFftSpecF64* spec, double* re, double* im, int32_t order, int32_t depth,
                                   uint8_t* work);
void sp_fft_fourstep_inv_split_f64(const SpFftSpecF64* spec, double* re, double* im, int32_t order, int32_t depth,
                                   uint8_t* work);

/* The blocked method over length values (stretches of the direct limit). */
void sp_fft_blocked_fwd_cf32(const SpFftSpecF32* spec, sp_cf32* data, int32_t length);
void sp_fft_blocked_inv_cf32(const SpFftSpecF32* spec, sp_cf32* data, int32_t length);
void sp_fft_blocked_fwd_split_f32(const SpFftSpecF32* spec, float* re, float* im, int32_t length);
void sp_fft_blocked_inv_split_f32(const SpFftSpecF32* spec, float* re, float* im, int32_t length);
void sp_fft_blocked_fwd_cf64(const SpFftSpecF64* spec, sp_cf64* data, int32_t length);
void sp_fft_blocked_inv_cf64(const SpFftSpecF64* spec, sp_cf64* data, int32_t length);
void sp_fft_blocked_fwd_split_f64(const SpFftSpecF64* spec, double* re, double* im, int32_t length);
void sp_fft_blocked_inv_split_f64(const SpFftSpecF64* spec, double* re, double* im, int32_t length);

/* Radix-2 passes joining transforms of start_len into one of length; pass is
 * the pass-twiddle table of log2 length; direction 1 forward, 0 inverse;
 * chunk in scalars (two per butterfly index). */
void sp_fft_radix2_passes_cf32(sp_cf32* data, int32_t length, int32_t start_len, const sp_cf32* pass,
                               int32_t direction, int32_t chunk);
void sp_fft_radix2_passes_split_f32(float* re, float* im, int32_t length, int32_t start_len, const sp_cf32* pass,
                                    int32_t direction, int32_t chunk);
void sp_fft_radix2_passes_cf64(sp_cf64* data, int32_t length, int32_t start_len, const sp_cf64* pass,
                               int32_t direction, int32_t chunk);
void sp_fft_radix2_passes_split_f64(double* re, double* im, int32_t length, int32_t start_len, const sp_cf64* pass,
                                    int32_t direction, int32_t chunk);

/* Pass twiddles of order n: N/4 values (cos t, -sin t), t = 2 pi k / N. */
uint8_t* sp_fft_pass_twiddles_f32(int32_t order, const float* sine, int32_t sine_order, uint8_t* out);
uint8_t* sp_fft_pass_twiddles_f64(int32_t order, const double* sine, int32_t sine_order, uint8_t* out);

SP_END_DECLS

#endif  // SP_FFT_FFT_LARGE_H
