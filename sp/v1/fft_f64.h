// Double-precision transforms of the processor variants: the operations of
// sp/fft/fft_f64.h (same arguments, checks, statuses and results) over the
// shared drivers with this variant's specs. Only the variant that made a spec
// transforms with it (the others answer SP_ERR_SPEC_KIND); every build's free
// releases it.
#ifndef SP_V1_FFT_F64_H
#define SP_V1_FFT_F64_H

#include <stdint.h>

#include "sp/fft/fft_spec.h"
#include "sp/sp.h"
#include "sp/v1/variant.h"

extern "C" {

// Each operation comes in three forms, one per spec kind: interleaved complex (cf64), separate
// real and imaginary arrays (split_f64), and real signals (real_f64). The real kind's transforms
// take pk2, pkn or half layouts in both directions, and each of these also has an in-place _ip
// form. The size queries report through 32-bit outputs, unlike the 64-bit counts of
// sp_fft_tables_size_f64 below.
SP_VARIANT_DECL(SpStatus, sp_fft_get_size_cf64,
                (int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes, int32_t* init_bytes, int32_t* work_bytes))
SP_VARIANT_DECL(SpStatus, sp_fft_get_size_split_f64,
                (int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes, int32_t* init_bytes, int32_t* work_bytes))
SP_VARIANT_DECL(SpStatus, sp_fft_get_size_real_f64,
                (int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes, int32_t* init_bytes, int32_t* work_bytes))
SP_VARIANT_DECL(SpStatus, sp_fft_init_cf64,
                (SpFftSpecF64** out_spec, int32_t order, int32_t flag, SpAlgHint hint, uint8_t* spec_buf, uint8_t* init_buf))
SP_VARIANT_DECL(SpStatus, sp_fft_init_split_f64,
                (SpFftSpecF64** out_spec, int32_t order, int32_t flag, SpAlgHint hint, uint8_t* spec_buf, uint8_t* init_buf))
SP_VARIANT_DECL(SpStatus, sp_fft_init_real_f64,
                (SpFftSpecF64** out_spec, int32_t order, int32_t flag, SpAlgHint hint, uint8_t* spec_buf, uint8_t* init_buf))
SP_VARIANT_DECL(SpStatus, sp_fft_init_alloc_cf64,
                (SpFftSpecF64** out_spec, int32_t order, int32_t flag, SpAlgHint hint))
SP_VARIANT_DECL(SpStatus, sp_fft_init_alloc_split_f64,
                (SpFftSpecF64** out_spec, int32_t order, int32_t flag, SpAlgHint hint))
SP_VARIANT_DECL(SpStatus, sp_fft_init_alloc_real_f64,
                (SpFftSpecF64** out_spec, int32_t order, int32_t flag, SpAlgHint hint))
SP_VARIANT_DECL(SpStatus, sp_fft_get_bufsize_cf64,
                (const SpFftSpecF64* spec, int32_t* out_size))
SP_VARIANT_DECL(SpStatus, sp_fft_get_bufsize_split_f64,
                (const SpFftSpecF64* spec, int32_t* out_size))
SP_VARIANT_DECL(SpStatus, sp_fft_get_bufsize_real_f64,
                (const SpFftSpecF64* spec, int32_t* out_size))
SP_VARIANT_DECL(SpStatus, sp_fft_free_cf64,
                (SpFftSpecF64* spec))
SP_VARIANT_DECL(SpStatus, sp_fft_free_split_f64,
                (SpFftSpecF64* spec))
SP_VARIANT_DECL(SpStatus, sp_fft_free_real_f64,
                (SpFftSpecF64* spec))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_cf64,
                (const sp_cf64* src, sp_cf64* dst, const SpFftSpecF64* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_cf64,
                (const sp_cf64* src, sp_cf64* dst, const SpFftSpecF64* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_cf64_ip,
                (sp_cf64* srcdst, const SpFftSpecF64* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_cf64_ip,
                (sp_cf64* srcdst, const SpFftSpecF64* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_split_f64,
                (const double* src_re, const double* src_im, double* dst_re, double* dst_im, const SpFftSpecF64* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_split_f64,
                (const double* src_re, const double* src_im, double* dst_re, double* dst_im, const SpFftSpecF64* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_split_f64_ip,
                (double* re, double* im, const SpFftSpecF64* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_split_f64_ip,
                (double* re, double* im, const SpFftSpecF64* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_pk2_f64,
                (const double* src, double* dst, const SpFftSpecF64* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_pkn_f64,
                (const double* src, double* dst, const SpFftSpecF64* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_half_f64,
                (const double* src, double* dst, const SpFftSpecF64* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_pk2_f64,
                (const double* src, double* dst, const SpFftSpecF64* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_pkn_f64,
                (const double* src, double* dst, const SpFftSpecF64* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_half_f64,
                (const double* src, double* dst, const SpFftSpecF64* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_pk2_f64_ip,
                (double* srcdst, const SpFftSpecF64* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_pkn_f64_ip,
                (double* srcdst, const SpFftSpecF64* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_half_f64_ip,
                (double* srcdst, const SpFftSpecF64* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_pk2_f64_ip,
                (double* srcdst, const SpFftSpecF64* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_pkn_f64_ip,
                (double* srcdst, const SpFftSpecF64* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_half_f64_ip,
                (double* srcdst, const SpFftSpecF64* spec, uint8_t* work))
/* Release of a spec whose kind was checked. */
SP_VARIANT_DECL(void, sp_fft_spec_release_f64, (SpFftSpecF64* spec))
/* Tables of complex order m: their bytes (64-bit), each in a block of its
 * own, or one after another from area on (returns their end). */
SP_VARIANT_DECL(void, sp_fft_tables_size_f64, (int32_t m, int64_t* table_bytes, int64_t* init_bytes, int64_t* work_bytes))
SP_VARIANT_DECL(SpStatus, sp_fft_tables_alloc_f64, (SpFftSpecF64* spec, int32_t m, const double* sine, int32_t sine_order))
SP_VARIANT_DECL(uint8_t*, sp_fft_tables_init_f64,
                (SpFftSpecF64* spec, int32_t m, const double* sine, int32_t sine_order, uint8_t* area, uint8_t* scratch))

}  // extern "C"

#endif  // SP_V1_FFT_F64_H
