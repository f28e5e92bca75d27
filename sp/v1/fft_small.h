// The small-order kernels of the processor variants (orders 0 to 3): each
// variant's 36 kernels of each precision, the same expressions as the
// baseline's (sp/fft/fft_small.h) and so the same bits, gathered in the
// variant's own 48-entry tables that the drivers index by kind, direction,
// scaling and order.
#ifndef SP_V1_FFT_SMALL_H
#define SP_V1_FFT_SMALL_H

#include <stdint.h>

#include "sp/fft/fft_small.h"
#include "sp/sp.h"
#include "sp/v1/variant.h"

extern "C" {

// Order 0 (one point) starts the single-precision list; at each order the kernels come as
// interleaved complex, then split (separate real and imaginary arrays), each with a scaled form
// taking a factor of the element type, then the real-input pair. The order 0 and 1 kernels carry
// no direction in their names: the 1- and 2-point transforms use no factor of i, so forward and
// inverse give the same sums. Orders 2 and 3 have fwd and inv forms, so the count per precision is
// 6 + 6 + 12 + 12 = 36.
SP_VARIANT_DECL(void, sp_fft_small1_cf32, (const sp_cf32* src, sp_cf32* dst))
SP_VARIANT_DECL(void, sp_fft_small1_split_f32, (const float* src_re, const float* src_im, float* dst_re, float* dst_im))
SP_VARIANT_DECL(void, sp_fft_small1_scaled_cf32, (const sp_cf32* src, sp_cf32* dst, float factor))
SP_VARIANT_DECL(void, sp_fft_small1_scaled_split_f32, (const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor))
SP_VARIANT_DECL(void, sp_fft_small1_real_f32, (const float* src, float* dst))
SP_VARIANT_DECL(void, sp_fft_small1_scaled_real_f32, (const float* src, float* dst, float factor))
SP_VARIANT_DECL(void, sp_fft_small2_cf32, (const sp_cf32* src, sp_cf32* dst))
SP_VARIANT_DECL(void, sp_fft_small2_split_f32, (const float* src_re, const float* src_im, float* dst_re, float* dst_im))
SP_VARIANT_DECL(void, sp_fft_small2_scaled_cf32, (const sp_cf32* src, sp_cf32* dst, float factor))
SP_VARIANT_DECL(void, sp_fft_small2_scaled_split_f32, (const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor))
SP_VARIANT_DECL(void, sp_fft_small2_real_f32, (const float* src, float* dst))
SP_VARIANT_DECL(void, sp_fft_small2_scaled_real_f32, (const float* src, float* dst, float factor))
SP_VARIANT_DECL(void, sp_fft_fwd_small4_cf32, (const sp_cf32* src, sp_cf32* dst))
SP_VARIANT_DECL(void, sp_fft_fwd_small4_split_f32, (const float* src_re, const float* src_im, float* dst_re, float* dst_im))
SP_VARIANT_DECL(void, sp_fft_fwd_small4_scaled_cf32, (const sp_cf32* src, sp_cf32* dst, float factor))
SP_VARIANT_DECL(void, sp_fft_fwd_small4_scaled_split_f32, (const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor))
SP_VARIANT_DECL(void, sp_fft_inv_small4_cf32, (const sp_cf32* src, sp_cf32* dst))
SP_VARIANT_DECL(void, sp_fft_inv_small4_split_f32, (const float* src_re, const float* src_im, float* dst_re, float* dst_im))
SP_VARIANT_DECL(void, sp_fft_inv_small4_scaled_cf32, (const sp_cf32* src, sp_cf32* dst, float factor))
SP_VARIANT_DECL(void, sp_fft_inv_small4_scaled_split_f32, (const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor))
SP_VARIANT_DECL(void, sp_fft_fwd_small4_real_f32, (const float* src, float* dst))
SP_VARIANT_DECL(void, sp_fft_fwd_small4_scaled_real_f32, (const float* src, float* dst, float factor))
SP_VARIANT_DECL(void, sp_fft_inv_small4_real_f32, (const float* src, float* dst))
SP_VARIANT_DECL(void, sp_fft_inv_small4_scaled_real_f32, (const float* src, float* dst, float factor))
SP_VARIANT_DECL(void, sp_fft_fwd_small8_cf32, (const sp_cf32* src, sp_cf32* dst))
SP_VARIANT_DECL(void, sp_fft_fwd_small8_split_f32, (const float* src_re, const float* src_im, float* dst_re, float* dst_im))
SP_VARIANT_DECL(void, sp_fft_fwd_small8_scaled_cf32, (const sp_cf32* src, sp_cf32* dst, float factor))
SP_VARIANT_DECL(void, sp_fft_fwd_small8_scaled_split_f32, (const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor))
SP_VARIANT_DECL(void, sp_fft_inv_small8_cf32, (const sp_cf32* src, sp_cf32* dst))
SP_VARIANT_DECL(void, sp_fft_inv_small8_split_f32, (const float* src_re, const float* src_im, float* dst_re, float* dst_im))
SP_VARIANT_DECL(void, sp_fft_inv_small8_scaled_cf32, (const sp_cf32* src, sp_cf32* dst, float factor))
SP_VARIANT_DECL(void, sp_fft_inv_small8_scaled_split_f32, (const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor))
SP_VARIANT_DECL(void, sp_fft_fwd_small8_real_f32, (const float* src, float* dst))
SP_VARIANT_DECL(void, sp_fft_fwd_small8_scaled_real_f32, (const float* src, float* dst, float factor))
SP_VARIANT_DECL(void, sp_fft_inv_small8_real_f32, (const float* src, float* dst))
SP_VARIANT_DECL(void, sp_fft_inv_small8_scaled_real_f32, (const float* src, float* dst, float factor))
SP_VARIANT_DECL(void, sp_fft_small1_cf64, (const sp_cf64* src, sp_cf64* dst))
SP_VARIANT_DECL(void, sp_fft_small1_split_f64, (const double* src_re, const double* src_im, double* dst_re, double* dst_im))
SP_VARIANT_DECL(void, sp_fft_small1_scaled_cf64, (const sp_cf64* src, sp_cf64* dst, double factor))
SP_VARIANT_DECL(void, sp_fft_small1_scaled_split_f64, (const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor))
SP_VARIANT_DECL(void, sp_fft_small1_real_f64, (const double* src, double* dst))
SP_VARIANT_DECL(void, sp_fft_small1_scaled_real_f64, (const double* src, double* dst, double factor))
SP_VARIANT_DECL(void, sp_fft_small2_cf64, (const sp_cf64* src, sp_cf64* dst))
SP_VARIANT_DECL(void, sp_fft_small2_split_f64, (const double* src_re, const double* src_im, double* dst_re, double* dst_im))
SP_VARIANT_DECL(void, sp_fft_small2_scaled_cf64, (const sp_cf64* src, sp_cf64* dst, double factor))
SP_VARIANT_DECL(void, sp_fft_small2_scaled_split_f64, (const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor))
SP_VARIANT_DECL(void, sp_fft_small2_real_f64, (const double* src, double* dst))
SP_VARIANT_DECL(void, sp_fft_small2_scaled_real_f64, (const double* src, double* dst, double factor))
SP_VARIANT_DECL(void, sp_fft_fwd_small4_cf64, (const sp_cf64* src, sp_cf64* dst))
SP_VARIANT_DECL(void, sp_fft_fwd_small4_split_f64, (const double* src_re, const double* src_im, double* dst_re, double* dst_im))
SP_VARIANT_DECL(void, sp_fft_fwd_small4_scaled_cf64, (const sp_cf64* src, sp_cf64* dst, double factor))
SP_VARIANT_DECL(void, sp_fft_fwd_small4_scaled_split_f64, (const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor))
SP_VARIANT_DECL(void, sp_fft_inv_small4_cf64, (const sp_cf64* src, sp_cf64* dst))
SP_VARIANT_DECL(void, sp_fft_inv_small4_split_f64, (const double* src_re, const double* src_im, double* dst_re, double* dst_im))
SP_VARIANT_DECL(void, sp_fft_inv_small4_scaled_cf64, (const sp_cf64* src, sp_cf64* dst, double factor))
SP_VARIANT_DECL(void, sp_fft_inv_small4_scaled_split_f64, (const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor))
SP_VARIANT_DECL(void, sp_fft_fwd_small4_real_f64, (const double* src, double* dst))
SP_VARIANT_DECL(void, sp_fft_fwd_small4_scaled_real_f64, (const double* src, double* dst, double factor))
SP_VARIANT_DECL(void, sp_fft_inv_small4_real_f64, (const double* src, double* dst))
SP_VARIANT_DECL(void, sp_fft_inv_small4_scaled_real_f64, (const double* src, double* dst, double factor))
SP_VARIANT_DECL(void, sp_fft_fwd_small8_cf64, (const sp_cf64* src, sp_cf64* dst))
SP_VARIANT_DECL(void, sp_fft_fwd_small8_split_f64, (const double* src_re, const double* src_im, double* dst_re, double* dst_im))
SP_VARIANT_DECL(void, sp_fft_fwd_small8_scaled_cf64, (const sp_cf64* src, sp_cf64* dst, double factor))
SP_VARIANT_DECL(void, sp_fft_fwd_small8_scaled_split_f64, (const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor))
SP_VARIANT_DECL(void, sp_fft_inv_small8_cf64, (const sp_cf64* src, sp_cf64* dst))
SP_VARIANT_DECL(void, sp_fft_inv_small8_split_f64, (const double* src_re, const double* src_im, double* dst_re, double* dst_im))
SP_VARIANT_DECL(void, sp_fft_inv_small8_scaled_cf64, (const sp_cf64* src, sp_cf64* dst, double factor))
SP_VARIANT_DECL(void, sp_fft_inv_small8_scaled_split_f64, (const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor))
SP_VARIANT_DECL(void, sp_fft_fwd_small8_real_f64, (const double* src, double* dst))
SP_VARIANT_DECL(void, sp_fft_fwd_small8_scaled_real_f64, (const double* src, double* dst, double factor))
SP_VARIANT_DECL(void, sp_fft_inv_small8_real_f64, (const double* src, double* dst))
SP_VARIANT_DECL(void, sp_fft_inv_small8_scaled_real_f64, (const double* src, double* dst, double factor))

/* Entry 16 x kind (0 complex, 1 split, 2 real) + 8 x inverse + 4 x scaled
 * + order. */
extern const SpFftSmallEntry32 SpFftSmallKernels32_v1[48];
// Variant 2's single-precision table, laid out as variant 1's. Two entries as examples: the scaled
// inverse split kernel of order 3 sits at 16 + 8 + 4 + 3 = 31, and the unscaled forward real
// kernel of order 2 at 32 + 0 + 0 + 2 = 34.
extern const SpFftSmallEntry32 SpFftSmallKernels32_v2[48];
// Double-precision tables, indexed exactly as the single-precision ones. Each variant's
// fft_small.cpp defines only its own 32-bit and 64-bit pair through SPV, from the same named-table
// macro, so the two variants' tables differ only in which variant's kernels they point to.
extern const SpFftSmallEntry64 SpFftSmallKernels64_v1[48];
// The index packs kind, direction, scaling and order into 2 + 1 + 1 + 2 bits, and kind runs only
// to 2, so 3 x 16 = 48 entries cover every combination. An order above 3, or a kind above 2, falls
// outside these tables.
extern const SpFftSmallEntry64 SpFftSmallKernels64_v2[48];

}  // extern "C"

#endif  // SP_V1_FFT_SMALL_H
