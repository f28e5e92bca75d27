// Single-precision transform kernels and tables of the processor variants.
//
// The kernels work on four butterflies at a time in the quad-split layout
// (32-byte units of four complex values: four real parts, then four
// imaginary parts) between a first pass, which does the first two levels
// (and, in the fused kernels, the bit reversal), and a last stage, which
// writes natural order. Stages are radix 4 and radix 8 in a plan fixed by the
// order and the variant; the twiddle table lays out one record per four
// butterflies per stage in that plan, so a table fits only the kernels of
// its own variant and order.
#ifndef SP_V1_FFT_F32_KERNELS_H
#define SP_V1_FFT_F32_KERNELS_H

#include <stdint.h>

#include "sp/sp.h"
#include "sp/v1/bitrev.h"
#include "sp/v1/variant.h"

extern "C" {

/* Twiddle table of complex order n (n >= 4) in the stage plan of the
 * variant, from the sine table of order a >= n: N - 4 complex values in a
 * region of 8N bytes. Returns start + 8N rounded up to 16; n <= 3 writes
 * nothing and returns the start. */
SP_VARIANT_DECL(uint8_t*, sp_fft_twiddles_init_f32, (int32_t n, const float* sine, int32_t sine_order, uint8_t* out))
/* Real-step tables of real order r (r >= 4): groups of four bins k = 4g+1 ..
 * 4g+4, four cosines then four sines (forward: 0.5 cos, 0.5 - 0.5 sin;
 * inverse: cos, -sin). Returns the end rounded up to 16. */
SP_VARIANT_DECL(uint8_t*, sp_fft_real_fwd_twiddles_f32, (int32_t order, const float* sine, uint8_t* out))
SP_VARIANT_DECL(uint8_t*, sp_fft_real_inv_twiddles_f32, (int32_t order, const float* sine, uint8_t* out))

/* Fused kernels: N (8 ..) natural-order points from src to dst (may be src),
 * any alignment; work: 8N bytes, 16-byte aligned. Unscaled. */
SP_VARIANT_DECL(void, sp_fft_fused_fwd_cf32,
                (const sp_cf32* src, sp_cf32* dst, int32_t n, const float* tw, const int32_t* rev, uint8_t* work))
SP_VARIANT_DECL(void, sp_fft_fused_inv_cf32,
                (const sp_cf32* src, sp_cf32* dst, int32_t n, const float* tw, const int32_t* rev, uint8_t* work))
SP_VARIANT_DECL(void, sp_fft_fused_fwd_split_f32,
                (const float* sre, const float* sim, float* dre, float* dim, int32_t n, const float* tw,
                 const int32_t* rev, uint8_t* work))
SP_VARIANT_DECL(void, sp_fft_fused_inv_split_f32,
                (const float* sre, const float* sim, float* dre, float* dim, int32_t n, const float* tw,
                 const int32_t* rev, uint8_t* work))
/* Radix-4 kernels: N (64 ..) points already in bit-reversed order, in place,
 * natural-order result; layout 1 leaves it interleaved, any other value in
 * quad-split units. */
SP_VARIANT_DECL(void, sp_fft_radix4_fwd_cf32, (sp_cf32* data, int32_t n, const float* tw, uint8_t* work,
                                               int32_t layout))
SP_VARIANT_DECL(void, sp_fft_radix4_inv_cf32, (sp_cf32* data, int32_t n, const float* tw, uint8_t* work,
                                               int32_t layout))
SP_VARIANT_DECL(void, sp_fft_radix4_fwd_split_f32, (float* re, float* im, int32_t n, const float* tw, uint8_t* work))
SP_VARIANT_DECL(void, sp_fft_radix4_inv_split_f32, (float* re, float* im, int32_t n, const float* tw, uint8_t* work))

/* Forward real split step in place on the M-point transform (M a multiple
 * of 8) of the packed real signal, pair 0 untouched; inverse merge step from
 * src to dst (may be src), pair 0 neither read nor written. kase is ignored. */
SP_VARIANT_DECL(void, sp_fft_real_post_f32, (sp_cf32* data, int32_t m, int32_t kase, const float* table))
SP_VARIANT_DECL(void, sp_fft_real_pre_f32,
                (const sp_cf32* src, sp_cf32* dst, int32_t m, int32_t kase, const float* table))
/* Column stages of the large-order path on quad-split data: radix 2 and
 * radix 4 from src to dst (may be src) and radix 8 in place, groups of 2g
 * (4g, 8g) positions with g/4 twiddle records read in order (the same for
 * every group). No path uses the radix-2 stage. */
SP_VARIANT_DECL(void, sp_fft_large_fwd_cf32_k1, (const float* src, float* dst, int64_t g, int64_t groups,
                                                 const float* tw))
SP_VARIANT_DECL(void, sp_fft_large_inv_cf32_k1, (const float* src, float* dst, int64_t g, int64_t groups,
                                                 const float* tw))
SP_VARIANT_DECL(void, sp_fft_large_fwd_cf32_k2, (const float* src, float* dst, int64_t g, int64_t groups,
                                                 const float* tw))
SP_VARIANT_DECL(void, sp_fft_large_inv_cf32_k2, (const float* src, float* dst, int64_t g, int64_t groups,
                                                 const float* tw))
SP_VARIANT_DECL(void, sp_fft_large_fwd_cf32_k3, (float* data, int64_t g, int64_t groups, const float* tw))
SP_VARIANT_DECL(void, sp_fft_large_inv_cf32_k3, (float* data, int64_t g, int64_t groups, const float* tw))
/* data[i] *= factor for count values. */
SP_VARIANT_DECL(void, sp_scale_f32, (float* data, int64_t count, float factor))
/* Complex product, conjugate (im = 0 - im) and zero fill of count values
 * (none for count <= 0); the baseline's bits. dst may be a source. */
SP_VARIANT_DECL(void, sp_fft_mul_cf32, (const sp_cf32* a, const sp_cf32* b, sp_cf32* dst, int64_t count))
SP_VARIANT_DECL(void, sp_fft_conj_cf32, (const sp_cf32* src, sp_cf32* dst, int64_t count))
SP_VARIANT_DECL(void, sp_fft_zero_cf32, (sp_cf32* dst, int64_t count))

}  // extern "C"

#endif  // SP_V1_FFT_F32_KERNELS_H
