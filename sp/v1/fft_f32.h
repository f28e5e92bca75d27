// Single-precision transforms of the processor variants: the operations of
// sp/fft/fft_f32.h (same arguments, checks and statuses) over the variant
// kernels of sp/v1/fft_f32_kernels.h. Only the variant that made a spec
// transforms with it (the others answer SP_ERR_SPEC_KIND); every build's free
// releases it.
#ifndef SP_V1_FFT_F32_H
#define SP_V1_FFT_F32_H

#include <stdint.h>

#include "sp/fft/fft_spec.h"
#include "sp/sp.h"
#include "sp/v1/variant.h"

extern "C" {

// Sizing call of the complex interleaved family: it fills spec_bytes, init_bytes and work_bytes as
// 32-bit counts for the given order, flag and hint. Callers size spec_buf and init_buf of
// sp_fft_init_cf32 and the work area of the transforms from these, while sp_fft_tables_size_f32
// reports its counts in 64 bits.
SP_VARIANT_DECL(SpStatus, sp_fft_get_size_cf32,
                (int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes, int32_t* init_bytes, int32_t* work_bytes))
SP_VARIANT_DECL(SpStatus, sp_fft_get_size_split_f32,
                (int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes, int32_t* init_bytes, int32_t* work_bytes))
SP_VARIANT_DECL(SpStatus, sp_fft_get_size_real_f32,
                (int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes, int32_t* init_bytes, int32_t* work_bytes))
SP_VARIANT_DECL(SpStatus, sp_fft_init_cf32,
                (SpFftSpecF32** out_spec, int32_t order, int32_t flag, SpAlgHint hint, uint8_t* spec_buf, uint8_t* init_buf))
SP_VARIANT_DECL(SpStatus, sp_fft_init_split_f32,
                (SpFftSpecF32** out_spec, int32_t order, int32_t flag, SpAlgHint hint, uint8_t* spec_buf, uint8_t* init_buf))
SP_VARIANT_DECL(SpStatus, sp_fft_init_real_f32,
                (SpFftSpecF32** out_spec, int32_t order, int32_t flag, SpAlgHint hint, uint8_t* spec_buf, uint8_t* init_buf))
SP_VARIANT_DECL(SpStatus, sp_fft_init_alloc_cf32,
                (SpFftSpecF32** out_spec, int32_t order, int32_t flag, SpAlgHint hint))
SP_VARIANT_DECL(SpStatus, sp_fft_init_alloc_split_f32,
                (SpFftSpecF32** out_spec, int32_t order, int32_t flag, SpAlgHint hint))
SP_VARIANT_DECL(SpStatus, sp_fft_init_alloc_real_f32,
                (SpFftSpecF32** out_spec, int32_t order, int32_t flag, SpAlgHint hint))
SP_VARIANT_DECL(SpStatus, sp_fft_get_bufsize_cf32,
                (const SpFftSpecF32* spec, int32_t* out_size))
SP_VARIANT_DECL(SpStatus, sp_fft_get_bufsize_split_f32,
                (const SpFftSpecF32* spec, int32_t* out_size))
SP_VARIANT_DECL(SpStatus, sp_fft_get_bufsize_real_f32,
                (const SpFftSpecF32* spec, int32_t* out_size))
SP_VARIANT_DECL(SpStatus, sp_fft_free_cf32,
                (SpFftSpecF32* spec))
SP_VARIANT_DECL(SpStatus, sp_fft_free_split_f32,
                (SpFftSpecF32* spec))
SP_VARIANT_DECL(SpStatus, sp_fft_free_real_f32,
                (SpFftSpecF32* spec))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_cf32,
                (const sp_cf32* src, sp_cf32* dst, const SpFftSpecF32* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_cf32,
                (const sp_cf32* src, sp_cf32* dst, const SpFftSpecF32* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_cf32_ip,
                (sp_cf32* srcdst, const SpFftSpecF32* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_cf32_ip,
                (sp_cf32* srcdst, const SpFftSpecF32* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_split_f32,
                (const float* src_re, const float* src_im, float* dst_re, float* dst_im, const SpFftSpecF32* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_split_f32,
                (const float* src_re, const float* src_im, float* dst_re, float* dst_im, const SpFftSpecF32* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_split_f32_ip,
                (float* re, float* im, const SpFftSpecF32* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_split_f32_ip,
                (float* re, float* im, const SpFftSpecF32* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_pk2_f32,
                (const float* src, float* dst, const SpFftSpecF32* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_pkn_f32,
                (const float* src, float* dst, const SpFftSpecF32* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_half_f32,
                (const float* src, float* dst, const SpFftSpecF32* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_pk2_f32,
                (const float* src, float* dst, const SpFftSpecF32* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_pkn_f32,
                (const float* src, float* dst, const SpFftSpecF32* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_half_f32,
                (const float* src, float* dst, const SpFftSpecF32* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_pk2_f32_ip,
                (float* srcdst, const SpFftSpecF32* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_pkn_f32_ip,
                (float* srcdst, const SpFftSpecF32* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_half_f32_ip,
                (float* srcdst, const SpFftSpecF32* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_pk2_f32_ip,
                (float* srcdst, const SpFftSpecF32* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_pkn_f32_ip,
                (float* srcdst, const SpFftSpecF32* spec, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_half_f32_ip,
                (float* srcdst, const SpFftSpecF32* spec, uint8_t* work))
/* Release of a spec whose kind was checked. */
SP_VARIANT_DECL(void, sp_fft_spec_release_f32, (SpFftSpecF32* spec))
/* Tables of complex order m: their bytes (64-bit), each in a block of its
 * own, or one after another from area on (returns their end). */
SP_VARIANT_DECL(void, sp_fft_tables_size_f32, (int32_t m, int64_t* table_bytes, int64_t* init_bytes, int64_t* work_bytes))
SP_VARIANT_DECL(SpStatus, sp_fft_tables_alloc_f32, (SpFftSpecF32* spec, int32_t m, const float* sine, int32_t sine_order))
SP_VARIANT_DECL(uint8_t*, sp_fft_tables_init_f32,
                (SpFftSpecF32* spec, int32_t m, const float* sine, int32_t sine_order, uint8_t* area, uint8_t* scratch))

}  // extern "C"

#endif  // SP_V1_FFT_F32_H
