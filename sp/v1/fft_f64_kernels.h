// Double-precision transform kernels and tables of the processor variants.
//
// Between their first and last stages the kernels hold the data in the
// pair-split layout: 32-byte units of two neighbouring points, the two real
// parts then the two imaginary parts, so that one register carries the same
// part of two butterflies. The first stage (radix 4 for complex orders 4 and
// 6, radix 8 otherwise) takes no twiddles; the driver kernels read their
// natural-order input through the index bit-reversal table in it. Later
// stages are radix 8, or radix 4 where 2 or 4 bits remain, and read one
// twiddle block each, laid out by sp_fft_twiddles_init_f64 in that order.
#ifndef SP_V1_FFT_F64_KERNELS_H
#define SP_V1_FFT_F64_KERNELS_H

#include <stdint.h>

#include "sp/sp.h"
#include "sp/v1/bitrev.h"
#include "sp/v1/variant.h"

extern "C" {

/* Twiddle table of complex order n (4 .. 14) in the kernels' stage plan, from
 * the sine table of order a >= n: per stage after the first, per pair of
 * butterflies (j, j + 1), for k = 1 .. R - 1: cos(2 pi k j / L),
 * cos(2 pi k (j+1) / L), then the two -sin. Reserves 16 N bytes; returns
 * out + 16 N. n <= 3 writes nothing and returns out. */
SP_VARIANT_DECL(uint8_t*, sp_fft_twiddles_init_f64, (int32_t n, const double* sine, int32_t sine_order, uint8_t* out))
/* Real-step tables of real order a (>= 4), bins k = 1 .. N/4 in pairs
 * (k, k + 1): forward 0.5 cos, 0.5 cos, 0.5 - 0.5 sin, 0.5 - 0.5 sin;
 * inverse cos, cos, -sin, -sin. Return out + 4 N bytes. */
SP_VARIANT_DECL(uint8_t*, sp_fft_real_fwd_twiddles_f64, (int32_t order, const double* sine, uint8_t* out))
SP_VARIANT_DECL(uint8_t*, sp_fft_real_inv_twiddles_f64, (int32_t order, const double* sine, uint8_t* out))


/* Driver kernels: N (8 .. 16384) natural-order points from src to dst (may
 * be src), any alignment; work: 16 N bytes, 16-byte aligned, used when dst
 * is src or not 16-byte aligned. Unscaled. */
SP_VARIANT_DECL(void, sp_fft_radix4_fwd_cf64,
                (const sp_cf64* src, sp_cf64* dst, int32_t n, const double* tw, const int32_t* rev, uint8_t* work))
SP_VARIANT_DECL(void, sp_fft_radix4_inv_cf64,
                (const sp_cf64* src, sp_cf64* dst, int32_t n, const double* tw, const int32_t* rev, uint8_t* work))
/* In-place kernels on N bit-reversed points (N = 8 needs 16-byte aligned
 * data): layout 1 leaves interleaved points, any other value pair-split
 * units. work is used only when data is not 16-byte aligned. */
SP_VARIANT_DECL(void, sp_fft_radix4_fwd_cf64_copy2,
                (sp_cf64* data, int32_t n, const double* tw, uint8_t* work, int32_t layout))
SP_VARIANT_DECL(void, sp_fft_radix4_inv_cf64_copy2,
                (sp_cf64* data, int32_t n, const double* tw, uint8_t* work, int32_t layout))
/* Split kernels (N 16 .. 16384): the complex kernels' results on two arrays,
 * always through work. The first reads natural order through the index
 * table into separate (or the same) arrays; copy2 works in place on
 * bit-reversed arrays. */
SP_VARIANT_DECL(void, sp_fft_radix4_fwd_split_f64,
                (const double* sre, const double* sim, double* dre, double* dim, int32_t n, const double* tw,
                 const int32_t* rev, uint8_t* work))
SP_VARIANT_DECL(void, sp_fft_radix4_inv_split_f64,
                (const double* sre, const double* sim, double* dre, double* dim, int32_t n, const double* tw,
                 const int32_t* rev, uint8_t* work))
SP_VARIANT_DECL(void, sp_fft_radix4_fwd_split_f64_copy2,
                (double* re, double* im, int32_t n, const double* tw, uint8_t* work))
SP_VARIANT_DECL(void, sp_fft_radix4_inv_split_f64_copy2,
                (double* re, double* im, int32_t n, const double* tw, uint8_t* work))

/* Column stages of the large-order path, in the pair-split work buffer:
 * groups of 2 g (k1, radix 2) or 4 g (k2, radix 4), source to destination,
 * which may be the source, or 8 g (k3, in place) positions, one twiddle
 * record per two positions, the same records for every group. No path uses
 * the radix-2 stage. */
SP_VARIANT_DECL(void, sp_fft_large_fwd_cf64_k1,
                (const double* src, double* dst, int64_t g, int64_t groups, const double* tw))
SP_VARIANT_DECL(void, sp_fft_large_inv_cf64_k1,
                (const double* src, double* dst, int64_t g, int64_t groups, const double* tw))
SP_VARIANT_DECL(void, sp_fft_large_fwd_cf64_k2,
                (const double* src, double* dst, int64_t g, int64_t groups, const double* tw))
SP_VARIANT_DECL(void, sp_fft_large_inv_cf64_k2,
                (const double* src, double* dst, int64_t g, int64_t groups, const double* tw))
SP_VARIANT_DECL(void, sp_fft_large_fwd_cf64_k3, (double* data, int64_t g, int64_t groups, const double* tw))
SP_VARIANT_DECL(void, sp_fft_large_inv_cf64_k3, (double* data, int64_t g, int64_t groups, const double* tw))

/* Forward real post-step in place on the M-point transform (M a multiple of
 * 4, >= 8) of the packed real signal, doubles 0 and 1 untouched; inverse
 * pre-step from src to dst (may be src), doubles 0 and 1 neither read nor
 * written. kase is not read. */
SP_VARIANT_DECL(void, sp_fft_real_post_f64, (double* data, int32_t m, int32_t kase, const double* table))
SP_VARIANT_DECL(void, sp_fft_real_pre_f64,
                (const double* src, double* dst, int32_t m, int32_t kase, const double* table))

/* data[i] *= factor for count values (none for count <= 0). */
SP_VARIANT_DECL(void, sp_scale_f64, (double* data, int64_t count, double factor))
/* Complex product, conjugate (im = 0 - im) and zero fill of count values. */
SP_VARIANT_DECL(void, sp_fft_mul_cf64, (const sp_cf64* a, const sp_cf64* b, sp_cf64* dst, int64_t count))
SP_VARIANT_DECL(void, sp_fft_conj_cf64, (const sp_cf64* src, sp_cf64* dst, int64_t count))
SP_VARIANT_DECL(void, sp_fft_zero_cf64, (sp_cf64* dst, int64_t count))

}  // extern "C"

#endif  // SP_V1_FFT_F64_KERNELS_H
