// Small-order kernels (orders 0..3) under their own names: complex (src, dst),
// split (src re, src im, dst re, dst im) and real (src, dst; pk2 spectra),
// the scaled ones with the factor last. Orders 0 and 1 serve both directions.
// They are the entries of SpFftSmallKernels32 / SpFftSmallKernels64 in the
// shape of each family.
#ifndef SP_FFT_FFT_SMALL_H
#define SP_FFT_FFT_SMALL_H

#include <stdint.h>

#include "sp/sp.h"

SP_BEGIN_DECLS

void sp_fft_small1_cf32(const sp_cf32* src, sp_cf32* dst);
void sp_fft_small1_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im);
void sp_fft_small1_scaled_cf32(const sp_cf32* src, sp_cf32* dst, float factor);
void sp_fft_small1_scaled_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor);
void sp_fft_small1_real_f32(const float* src, float* dst);
void sp_fft_small1_scaled_real_f32(const float* src, float* dst, float factor);
void sp_fft_small2_cf32(const sp_cf32* src, sp_cf32* dst);
void sp_fft_small2_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im);
void sp_fft_small2_scaled_cf32(const sp_cf32* src, sp_cf32* dst, float factor);
void sp_fft_small2_scaled_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor);
void sp_fft_small2_real_f32(const float* src, float* dst);
void sp_fft_small2_scaled_real_f32(const float* src, float* dst, float factor);
void sp_fft_fwd_small4_cf32(const sp_cf32* src, sp_cf32* dst);
void sp_fft_fwd_small4_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im);
void sp_fft_fwd_small4_scaled_cf32(const sp_cf32* src, sp_cf32* dst, float factor);
void sp_fft_fwd_small4_scaled_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor);
void sp_fft_inv_small4_cf32(const sp_cf32* src, sp_cf32* dst);
void sp_fft_inv_small4_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im);
void sp_fft_inv_small4_scaled_cf32(const sp_cf32* src, sp_cf32* dst, float factor);
void sp_fft_inv_small4_scaled_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor);
void sp_fft_fwd_small4_real_f32(const float* src, float* dst);
void sp_fft_fwd_small4_scaled_real_f32(const float* src, float* dst, float factor);
void sp_fft_inv_small4_real_f32(const float* src, float* dst);
void sp_fft_inv_small4_scaled_real_f32(const float* src, float* dst, float factor);
void sp_fft_fwd_small8_cf32(const sp_cf32* src, sp_cf32* dst);
void sp_fft_fwd_small8_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im);
void sp_fft_fwd_small8_scaled_cf32(const sp_cf32* src, sp_cf32* dst, float factor);
void sp_fft_fwd_small8_scaled_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor);
void sp_fft_inv_small8_cf32(const sp_cf32* src, sp_cf32* dst);
void sp_fft_inv_small8_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im);
void sp_fft_inv_small8_scaled_cf32(const sp_cf32* src, sp_cf32* dst, float factor);
void sp_fft_inv_small8_scaled_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor);
void sp_fft_fwd_small8_real_f32(const float* src, float* dst);
void sp_fft_fwd_small8_scaled_real_f32(const float* src, float* dst, float factor);
void sp_fft_inv_small8_real_f32(const float* src, float* dst);
void sp_fft_inv_small8_scaled_real_f32(const float* src, float* dst, float factor);

void sp_fft_small1_cf64(const sp_cf64* src, sp_cf64* dst);
void sp_fft_small1_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im);
void sp_fft_small1_scaled_cf64(const sp_cf64* src, sp_cf64* dst, double factor);
void sp_fft_small1_scaled_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor);
void sp_fft_small1_real_f64(const double* src, double* dst);
void sp_fft_small1_scaled_real_f64(const double* src, double* dst, double factor);
void sp_fft_small2_cf64(const sp_cf64* src, sp_cf64* dst);
void sp_fft_small2_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im);
void sp_fft_small2_scaled_cf64(const sp_cf64* src, sp_cf64* dst, double factor);
void sp_fft_small2_scaled_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor);
void sp_fft_small2_real_f64(const double* src, double* dst);
void sp_fft_small2_scaled_real_f64(const double* src, double* dst, double factor);
void sp_fft_fwd_small4_cf64(const sp_cf64* src, sp_cf64* dst);
void sp_fft_fwd_small4_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im);
void sp_fft_fwd_small4_scaled_cf64(const sp_cf64* src, sp_cf64* dst, double factor);
void sp_fft_fwd_small4_scaled_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor);
void sp_fft_inv_small4_cf64(const sp_cf64* src, sp_cf64* dst);
void sp_fft_inv_small4_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im);
void sp_fft_inv_small4_scaled_cf64(const sp_cf64* src, sp_cf64* dst, double factor);
void sp_fft_inv_small4_scaled_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor);
void sp_fft_fwd_small4_real_f64(const double* src, double* dst);
void sp_fft_fwd_small4_scaled_real_f64(const double* src, double* dst, double factor);
void sp_fft_inv_small4_real_f64(const double* src, double* dst);
void sp_fft_inv_small4_scaled_real_f64(const double* src, double* dst, double factor);
void sp_fft_fwd_small8_cf64(const sp_cf64* src, sp_cf64* dst);
void sp_fft_fwd_small8_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im);
void sp_fft_fwd_small8_scaled_cf64(const sp_cf64* src, sp_cf64* dst, double factor);
void sp_fft_fwd_small8_scaled_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor);
void sp_fft_inv_small8_cf64(const sp_cf64* src, sp_cf64* dst);
void sp_fft_inv_small8_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im);
void sp_fft_inv_small8_scaled_cf64(const sp_cf64* src, sp_cf64* dst, double factor);
void sp_fft_inv_small8_scaled_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor);
void sp_fft_fwd_small8_real_f64(const double* src, double* dst);
void sp_fft_fwd_small8_scaled_real_f64(const double* src, double* dst, double factor);
void sp_fft_inv_small8_real_f64(const double* src, double* dst);
void sp_fft_inv_small8_scaled_real_f64(const double* src, double* dst, double factor);

SP_END_DECLS

#endif  // SP_FFT_FFT_SMALL_H
