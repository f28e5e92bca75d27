// Named small-order kernels over the shared kernel templates.
#include "sp/fft/fft_small.h"

#include "sp/fft/fft_kernels.h"

using namespace sp::fft;

extern "C" {

void sp_fft_small1_cf32(const sp_cf32* src, sp_cf32* dst) {
  small_cx<float, 2, false, false, 0>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, float(0));
}
void sp_fft_small1_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im) {
  small_cx<float, 1, false, false, 0>(src_re, src_im, dst_re, dst_im, float(0));
}
void sp_fft_small1_scaled_cf32(const sp_cf32* src, sp_cf32* dst, float factor) {
  small_cx<float, 2, false, true, 0>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, factor);
}
void sp_fft_small1_scaled_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor) {
  small_cx<float, 1, false, true, 0>(src_re, src_im, dst_re, dst_im, factor);
}
void sp_fft_small1_real_f32(const float* src, float* dst) {
  small_real_fwd<float, false, 0>(src, dst, float(0));
}
void sp_fft_small1_scaled_real_f32(const float* src, float* dst, float factor) {
  small_real_fwd<float, true, 0>(src, dst, factor);
}
void sp_fft_small2_cf32(const sp_cf32* src, sp_cf32* dst) {
  small_cx<float, 2, false, false, 1>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, float(0));
}
void sp_fft_small2_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im) {
  small_cx<float, 1, false, false, 1>(src_re, src_im, dst_re, dst_im, float(0));
}
void sp_fft_small2_scaled_cf32(const sp_cf32* src, sp_cf32* dst, float factor) {
  small_cx<float, 2, false, true, 1>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, factor);
}
void sp_fft_small2_scaled_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor) {
  small_cx<float, 1, false, true, 1>(src_re, src_im, dst_re, dst_im, factor);
}
void sp_fft_small2_real_f32(const float* src, float* dst) {
  small_real_fwd<float, false, 1>(src, dst, float(0));
}
void sp_fft_small2_scaled_real_f32(const float* src, float* dst, float factor) {
  small_real_fwd<float, true, 1>(src, dst, factor);
}
void sp_fft_fwd_small4_cf32(const sp_cf32* src, sp_cf32* dst) {
  small_cx<float, 2, false, false, 2>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, float(0));
}
void sp_fft_fwd_small4_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im) {
  small_cx<float, 1, false, false, 2>(src_re, src_im, dst_re, dst_im, float(0));
}
void sp_fft_fwd_small4_scaled_cf32(const sp_cf32* src, sp_cf32* dst, float factor) {
  small_cx<float, 2, false, true, 2>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, factor);
}
void sp_fft_fwd_small4_scaled_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor) {
  small_cx<float, 1, false, true, 2>(src_re, src_im, dst_re, dst_im, factor);
}
void sp_fft_inv_small4_cf32(const sp_cf32* src, sp_cf32* dst) {
  small_cx<float, 2, true, false, 2>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, float(0));
}
void sp_fft_inv_small4_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im) {
  small_cx<float, 1, true, false, 2>(src_re, src_im, dst_re, dst_im, float(0));
}
void sp_fft_inv_small4_scaled_cf32(const sp_cf32* src, sp_cf32* dst, float factor) {
  small_cx<float, 2, true, true, 2>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, factor);
}
void sp_fft_inv_small4_scaled_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor) {
  small_cx<float, 1, true, true, 2>(src_re, src_im, dst_re, dst_im, factor);
}
void sp_fft_fwd_small4_real_f32(const float* src, float* dst) {
  small_real_fwd<float, false, 2>(src, dst, float(0));
}
void sp_fft_fwd_small4_scaled_real_f32(const float* src, float* dst, float factor) {
  small_real_fwd<float, true, 2>(src, dst, factor);
}
void sp_fft_inv_small4_real_f32(const float* src, float* dst) {
  small_real_inv<float, false, 2>(src, dst, float(0));
}
void sp_fft_inv_small4_scaled_real_f32(const float* src, float* dst, float factor) {
  small_real_inv<float, true, 2>(src, dst, factor);
}
void sp_fft_fwd_small8_cf32(const sp_cf32* src, sp_cf32* dst) {
  small_cx<float, 2, false, false, 3>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, float(0));
}
void sp_fft_fwd_small8_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im) {
  small_cx<float, 1, false, false, 3>(src_re, src_im, dst_re, dst_im, float(0));
}
void sp_fft_fwd_small8_scaled_cf32(const sp_cf32* src, sp_cf32* dst, float factor) {
  small_cx<float, 2, false, true, 3>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, factor);
}
void sp_fft_fwd_small8_scaled_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor) {
  small_cx<float, 1, false, true, 3>(src_re, src_im, dst_re, dst_im, factor);
}
void sp_fft_inv_small8_cf32(const sp_cf32* src, sp_cf32* dst) {
  small_cx<float, 2, true, false, 3>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, float(0));
}
void sp_fft_inv_small8_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im) {
  small_cx<float, 1, true, false, 3>(src_re, src_im, dst_re, dst_im, float(0));
}
void sp_fft_inv_small8_scaled_cf32(const sp_cf32* src, sp_cf32* dst, float factor) {
  small_cx<float, 2, true, true, 3>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, factor);
}
void sp_fft_inv_small8_scaled_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor) {
  small_cx<float, 1, true, true, 3>(src_re, src_im, dst_re, dst_im, factor);
}
void sp_fft_fwd_small8_real_f32(const float* src, float* dst) {
  small_real_fwd<float, false, 3>(src, dst, float(0));
}
void sp_fft_fwd_small8_scaled_real_f32(const float* src, float* dst, float factor) {
  small_real_fwd<float, true, 3>(src, dst, factor);
}
void sp_fft_inv_small8_real_f32(const float* src, float* dst) {
  small_real_inv<float, false, 3>(src, dst, float(0));
}
void sp_fft_inv_small8_scaled_real_f32(const float* src, float* dst, float factor) {
  small_real_inv<float, true, 3>(src, dst, factor);
}
void sp_fft_small1_cf64(const sp_cf64* src, sp_cf64* dst) {
  small_cx<double, 2, false, false, 0>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, double(0));
}
void sp_fft_small1_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im) {
  small_cx<double, 1, false, false, 0>(src_re, src_im, dst_re, dst_im, double(0));
}
void sp_fft_small1_scaled_cf64(const sp_cf64* src, sp_cf64* dst, double factor) {
  small_cx<double, 2, false, true, 0>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, factor);
}
void sp_fft_small1_scaled_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor) {
  small_cx<double, 1, false, true, 0>(src_re, src_im, dst_re, dst_im, factor);
}
void sp_fft_small1_real_f64(const double* src, double* dst) {
  small_real_fwd<double, false, 0>(src, dst, double(0));
}
void sp_fft_small1_scaled_real_f64(const double* src, double* dst, double factor) {
  small_real_fwd<double, true, 0>(src, dst, factor);
}
void sp_fft_small2_cf64(const sp_cf64* src, sp_cf64* dst) {
  small_cx<double, 2, false, false, 1>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, double(0));
}
void sp_fft_small2_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im) {
  small_cx<double, 1, false, false, 1>(src_re, src_im, dst_re, dst_im, double(0));
}
void sp_fft_small2_scaled_cf64(const sp_cf64* src, sp_cf64* dst, double factor) {
  small_cx<double, 2, false, true, 1>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, factor);
}
void sp_fft_small2_scaled_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor) {
  small_cx<double, 1, false, true, 1>(src_re, src_im, dst_re, dst_im, factor);
}
void sp_fft_small2_real_f64(const double* src, double* dst) {
  small_real_fwd<double, false, 1>(src, dst, double(0));
}
void sp_fft_small2_scaled_real_f64(const double* src, double* dst, double factor) {
  small_real_fwd<double, true, 1>(src, dst, factor);
}
void sp_fft_fwd_small4_cf64(const sp_cf64* src, sp_cf64* dst) {
  small_cx<double, 2, false, false, 2>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, double(0));
}
void sp_fft_fwd_small4_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im) {
  small_cx<double, 1, false, false, 2>(src_re, src_im, dst_re, dst_im, double(0));
}
void sp_fft_fwd_small4_scaled_cf64(const sp_cf64* src, sp_cf64* dst, double factor) {
  small_cx<double, 2, false, true, 2>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, factor);
}
void sp_fft_fwd_small4_scaled_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor) {
  small_cx<double, 1, false, true, 2>(src_re, src_im, dst_re, dst_im, factor);
}
void sp_fft_inv_small4_cf64(const sp_cf64* src, sp_cf64* dst) {
  small_cx<double, 2, true, false, 2>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, double(0));
}
void sp_fft_inv_small4_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im) {
  small_cx<double, 1, true, false, 2>(src_re, src_im, dst_re, dst_im, double(0));
}
void sp_fft_inv_small4_scaled_cf64(const sp_cf64* src, sp_cf64* dst, double factor) {
  small_cx<double, 2, true, true, 2>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, factor);
}
void sp_fft_inv_small4_scaled_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor) {
  small_cx<double, 1, true, true, 2>(src_re, src_im, dst_re, dst_im, factor);
}
void sp_fft_fwd_small4_real_f64(const double* src, double* dst) {
  small_real_fwd<double, false, 2>(src, dst, double(0));
}
void sp_fft_fwd_small4_scaled_real_f64(const double* src, double* dst, double factor) {
  small_real_fwd<double, true, 2>(src, dst, factor);
}
void sp_fft_inv_small4_real_f64(const double* src, double* dst) {
  small_real_inv<double, false, 2>(src, dst, double(0));
}
void sp_fft_inv_small4_scaled_real_f64(const double* src, double* dst, double factor) {
  small_real_inv<double, true, 2>(src, dst, factor);
}
void sp_fft_fwd_small8_cf64(const sp_cf64* src, sp_cf64* dst) {
  small_cx<double, 2, false, false, 3>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, double(0));
}
void sp_fft_fwd_small8_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im) {
  small_cx<double, 1, false, false, 3>(src_re, src_im, dst_re, dst_im, double(0));
}
void sp_fft_fwd_small8_scaled_cf64(const sp_cf64* src, sp_cf64* dst, double factor) {
  small_cx<double, 2, false, true, 3>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, factor);
}
void sp_fft_fwd_small8_scaled_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor) {
  small_cx<double, 1, false, true, 3>(src_re, src_im, dst_re, dst_im, factor);
}
void sp_fft_inv_small8_cf64(const sp_cf64* src, sp_cf64* dst) {
  small_cx<double, 2, true, false, 3>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, double(0));
}
void sp_fft_inv_small8_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im) {
  small_cx<double, 1, true, false, 3>(src_re, src_im, dst_re, dst_im, double(0));
}
void sp_fft_inv_small8_scaled_cf64(const sp_cf64* src, sp_cf64* dst, double factor) {
  small_cx<double, 2, true, true, 3>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, factor);
}
void sp_fft_inv_small8_scaled_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor) {
  small_cx<double, 1, true, true, 3>(src_re, src_im, dst_re, dst_im, factor);
}
void sp_fft_fwd_small8_real_f64(const double* src, double* dst) {
  small_real_fwd<double, false, 3>(src, dst, double(0));
}
void sp_fft_fwd_small8_scaled_real_f64(const double* src, double* dst, double factor) {
  small_real_fwd<double, true, 3>(src, dst, factor);
}
void sp_fft_inv_small8_real_f64(const double* src, double* dst) {
  small_real_inv<double, false, 3>(src, dst, double(0));
}
void sp_fft_inv_small8_scaled_real_f64(const double* src, double* dst, double factor) {
  small_real_inv<double, true, 3>(src, dst, factor);
}
}  // extern "C"
