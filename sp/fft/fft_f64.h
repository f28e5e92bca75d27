// Double-precision transforms: complex (kind 7), split (kind 8) and real
// (kind 9, spectra in the pk2, pkn and half layouts), orders 0..30.
// Every transform takes a work-area pointer last: non-null is used from its
// next multiple of 16, null makes the call allocate (and free) its own.
#ifndef SP_FFT_FFT_F64_H
#define SP_FFT_FFT_F64_H

#include <stdint.h>

#include "sp/fft/fft_spec.h"
#include "sp/sp.h"

SP_BEGIN_DECLS

/* ---- Size queries: order checked first (-15), then the outputs (-8);
 * the flag and hint are not read. Orders whose sizes exceed int32 give -9. */
SpStatus sp_fft_get_size_cf64(int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes,
                              int32_t* init_bytes, int32_t* work_bytes);
SpStatus sp_fft_get_size_split_f64(int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes,
                                   int32_t* init_bytes, int32_t* work_bytes);
SpStatus sp_fft_get_size_real_f64(int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes,
                                  int32_t* init_bytes, int32_t* work_bytes);

/* ---- Construction in a caller's buffer (spec at spec_buf rounded up to 16;
 * init_buf is scratch for the call only, needed from order 4). */
SpStatus sp_fft_init_cf64(SpFftSpecF64** out_spec, int32_t order, int32_t flag, SpAlgHint hint,
                          uint8_t* spec_buf, uint8_t* init_buf);
SpStatus sp_fft_init_split_f64(SpFftSpecF64** out_spec, int32_t order, int32_t flag, SpAlgHint hint,
                               uint8_t* spec_buf, uint8_t* init_buf);
SpStatus sp_fft_init_real_f64(SpFftSpecF64** out_spec, int32_t order, int32_t flag, SpAlgHint hint,
                              uint8_t* spec_buf, uint8_t* init_buf);

/* ---- Construction in memory of its own. */
SpStatus sp_fft_init_alloc_cf64(SpFftSpecF64** out_spec, int32_t order, int32_t flag, SpAlgHint hint);
SpStatus sp_fft_init_alloc_split_f64(SpFftSpecF64** out_spec, int32_t order, int32_t flag, SpAlgHint hint);
SpStatus sp_fft_init_alloc_real_f64(SpFftSpecF64** out_spec, int32_t order, int32_t flag, SpAlgHint hint);

/* ---- Work-area query: 0, or the spec's work bytes + 16. */
SpStatus sp_fft_get_bufsize_cf64(const SpFftSpecF64* spec, int32_t* out_size);
SpStatus sp_fft_get_bufsize_split_f64(const SpFftSpecF64* spec, int32_t* out_size);
SpStatus sp_fft_get_bufsize_real_f64(const SpFftSpecF64* spec, int32_t* out_size);

/* ---- Release. */
SpStatus sp_fft_free_cf64(SpFftSpecF64* spec);
SpStatus sp_fft_free_split_f64(SpFftSpecF64* spec);
SpStatus sp_fft_free_real_f64(SpFftSpecF64* spec);

/* ---- Transforms: spec null -8, wrong kind -17, data null -8, work -9. */
SpStatus sp_fft_fwd_cf64(const sp_cf64* src, sp_cf64* dst, const SpFftSpecF64* spec, uint8_t* work);
SpStatus sp_fft_inv_cf64(const sp_cf64* src, sp_cf64* dst, const SpFftSpecF64* spec, uint8_t* work);
SpStatus sp_fft_fwd_cf64_ip(sp_cf64* srcdst, const SpFftSpecF64* spec, uint8_t* work);
SpStatus sp_fft_inv_cf64_ip(sp_cf64* srcdst, const SpFftSpecF64* spec, uint8_t* work);

SpStatus sp_fft_fwd_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im,
                              const SpFftSpecF64* spec, uint8_t* work);
SpStatus sp_fft_inv_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im,
                              const SpFftSpecF64* spec, uint8_t* work);
SpStatus sp_fft_fwd_split_f64_ip(double* re, double* im, const SpFftSpecF64* spec, uint8_t* work);
SpStatus sp_fft_inv_split_f64_ip(double* re, double* im, const SpFftSpecF64* spec, uint8_t* work);

SpStatus sp_fft_fwd_pk2_f64(const double* src, double* dst, const SpFftSpecF64* spec, uint8_t* work);
SpStatus sp_fft_fwd_pkn_f64(const double* src, double* dst, const SpFftSpecF64* spec, uint8_t* work);
SpStatus sp_fft_fwd_half_f64(const double* src, double* dst, const SpFftSpecF64* spec, uint8_t* work);
SpStatus sp_fft_inv_pk2_f64(const double* src, double* dst, const SpFftSpecF64* spec, uint8_t* work);
SpStatus sp_fft_inv_pkn_f64(const double* src, double* dst, const SpFftSpecF64* spec, uint8_t* work);
SpStatus sp_fft_inv_half_f64(const double* src, double* dst, const SpFftSpecF64* spec, uint8_t* work);
SpStatus sp_fft_fwd_pk2_f64_ip(double* srcdst, const SpFftSpecF64* spec, uint8_t* work);
SpStatus sp_fft_fwd_pkn_f64_ip(double* srcdst, const SpFftSpecF64* spec, uint8_t* work);
SpStatus sp_fft_fwd_half_f64_ip(double* srcdst, const SpFftSpecF64* spec, uint8_t* work);
SpStatus sp_fft_inv_pk2_f64_ip(double* srcdst, const SpFftSpecF64* spec, uint8_t* work);
SpStatus sp_fft_inv_pkn_f64_ip(double* srcdst, const SpFftSpecF64* spec, uint8_t* work);
SpStatus sp_fft_inv_half_f64_ip(double* srcdst, const SpFftSpecF64* spec, uint8_t* work);

/* ---- Internal steps shared with the large-order path and the variants. ---- */

/* Small-order kernels (orders 0..3), one uniform shape for all 48 entries:
 * complex and real kernels take (src, 0, dst, 0, factor), split kernels
 * (src re, src im, dst re, dst im, factor); plain kernels ignore the factor.
 * Index: 16 x family (0 complex, 1 split, 2 real) + 8 x inverse
 * + 4 x scaled + order. Source and destination may be the same arrays. */
typedef void (*SpFftSmallKernel64)(const double* s0, const double* s1, double* d0, double* d1, double factor);
extern const SpFftSmallKernel64 SpFftSmallKernels64[48];

/* Radix-4 kernels: in place on M values in bit-reversed order, natural-order
 * result, unscaled; tw is the radix-4 twiddle table of order log2 M. */
void sp_fft_radix4_fwd_cf64(sp_cf64* data, int32_t m_points, const sp_cf64* tw);
void sp_fft_radix4_inv_cf64(sp_cf64* data, int32_t m_points, const sp_cf64* tw);
void sp_fft_radix4_fwd_split_f64(double* re, double* im, int32_t m_points, const sp_cf64* tw);
void sp_fft_radix4_inv_split_f64(double* re, double* im, int32_t m_points, const sp_cf64* tw);

void sp_scale_f64(double* data, int32_t count, double factor);

/* Radix-4 twiddles of order m read from the sine table of order sine_order
 * (>= m): entries j = 0..M/4, each W^j, W^2j, W^3j. Returns the end rounded
 * up to 16. */
uint8_t* sp_fft_twiddles_init_f64(int32_t m, const double* sine, int32_t sine_order, uint8_t* out);
/* Real split and merge tables of real order n (N/4 entries from the sine
 * table of order n). */
uint8_t* sp_fft_real_fwd_twiddles_f64(int32_t order, const double* sine, uint8_t* out);
uint8_t* sp_fft_real_inv_twiddles_f64(int32_t order, const double* sine, uint8_t* out);

/* Forward split step, in place on the M-point transform of the packed real
 * signal (pair 0 untouched). kase > 0 negates Im Z[M/2] at the end; kase <= 0
 * leaves Z[M/2] as the loop left it. */
void sp_fft_real_post_f64(sp_cf64* data, int32_t m_points, int32_t kase, const sp_cf64* table);
/* Inverse merge step from pk2 positions of src to dst (may be src); pair 0 is
 * neither read nor written. kase <= 0 writes dst[M/2] = (2 Re, -2 Im),
 * kase > 0 writes (2 Re, 2 Im). */
void sp_fft_real_pre_f64(const sp_cf64* src, sp_cf64* dst, int32_t m_points, int32_t kase, const sp_cf64* table);

/* Table bytes (twiddles or large-order tables, plus the bit-reversal table)
 * of complex order m, with the construction scratch and work bytes beyond the
 * sine table; all in 64 bits. */
void sp_fft_tables_size_f64(int32_t m, int64_t* table_bytes, int64_t* init_bytes, int64_t* work_bytes);
/* Tables of complex order m into blocks of their own (init-alloc). */
SpStatus sp_fft_tables_alloc_f64(SpFftSpecF64* spec, int32_t m, const double* sine, int32_t sine_order);
/* Tables of complex order m laid from area on; scratch for the large path.
 * Returns the end of the last table. */
uint8_t* sp_fft_tables_init_f64(SpFftSpecF64* spec, int32_t m, const double* sine, int32_t sine_order,
                                uint8_t* area, uint8_t* scratch);

/* Element-wise helpers on interleaved complex vectors. */
void sp_fft_mul_cf64(const sp_cf64* a, const sp_cf64* b, sp_cf64* dst, int32_t n);
void sp_fft_conj_cf64(const sp_cf64* src, sp_cf64* dst, int32_t n);
void sp_fft_zero_cf64(sp_cf64* dst, int32_t n);

SP_END_DECLS

#endif  // SP_FFT_FFT_F64_H
