// 32-bit integer transforms of the processor variants: the operations of
// sp/fft/fft_i32.h (same arguments, checks and statuses; the dispatch rows
// among them are declared in sp/core/sp_dispatch.h too) over the same
// variant's floating-point transforms. Only the variant that made a spec
// transforms with it (the others answer SP_ERR_SPEC_KIND); every build's free
// releases it.
#ifndef SP_V1_FFT_I32_H
#define SP_V1_FFT_I32_H

#include <stdint.h>

#include "sp/fft/fft_int_spec.h"
#include "sp/sp.h"
#include "sp/v1/variant.h"

extern "C" {

// As with the 16-bit set, SP_VARIANT_DECL names each operation for this variant, and
// sp/v1/fft_i32.cpp expands the bodies from SP_FFT_I32_ENTRIES over its layer. That layer gives
// double-precision complex, split and real transforms, plus single-precision real hooks and
// conversions of int16 and int32 to and from f32. The half_i16_i32 group mixes widths: its forward
// transform reads int16 and writes int32, and its inverse reads int32 and writes int16. Every
// other transform here keeps int32 on both sides and takes a scale factor sf and a work buffer.
SP_VARIANT_DECL(SpStatus, sp_fft_get_size_ci32,
                (int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes, int32_t* init_bytes, int32_t* work_bytes))
SP_VARIANT_DECL(SpStatus, sp_fft_get_size_split_i32,
                (int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes, int32_t* init_bytes, int32_t* work_bytes))
SP_VARIANT_DECL(SpStatus, sp_fft_get_size_real_i32,
                (int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes, int32_t* init_bytes, int32_t* work_bytes))
SP_VARIANT_DECL(SpStatus, sp_fft_get_size_half_i16_i32,
                (int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes, int32_t* init_bytes, int32_t* work_bytes))
SP_VARIANT_DECL(SpStatus, sp_fft_init_ci32,
                (SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint, uint8_t* spec_buf, uint8_t* init_buf))
SP_VARIANT_DECL(SpStatus, sp_fft_init_split_i32,
                (SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint, uint8_t* spec_buf, uint8_t* init_buf))
SP_VARIANT_DECL(SpStatus, sp_fft_init_real_i32,
                (SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint, uint8_t* spec_buf, uint8_t* init_buf))
SP_VARIANT_DECL(SpStatus, sp_fft_init_half_i16_i32,
                (SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint, uint8_t* spec_buf, uint8_t* init_buf))
SP_VARIANT_DECL(SpStatus, sp_fft_init_alloc_ci32,
                (SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint))
SP_VARIANT_DECL(SpStatus, sp_fft_init_alloc_split_i32,
                (SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint))
SP_VARIANT_DECL(SpStatus, sp_fft_init_alloc_real_i32,
                (SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint))
SP_VARIANT_DECL(SpStatus, sp_fft_init_alloc_half_i16_i32,
                (SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint))
SP_VARIANT_DECL(SpStatus, sp_fft_get_bufsize_ci32,
                (const SpFftSpecI32* spec, int32_t* out_size))
SP_VARIANT_DECL(SpStatus, sp_fft_get_bufsize_split_i32,
                (const SpFftSpecI32* spec, int32_t* out_size))
SP_VARIANT_DECL(SpStatus, sp_fft_get_bufsize_real_i32,
                (const SpFftSpecI32* spec, int32_t* out_size))
SP_VARIANT_DECL(SpStatus, sp_fft_get_bufsize_half_i16_i32,
                (const SpFftSpecI32* spec, int32_t* out_size))
SP_VARIANT_DECL(SpStatus, sp_fft_free_ci32,
                (SpFftSpecI32* spec))
SP_VARIANT_DECL(SpStatus, sp_fft_free_split_i32,
                (SpFftSpecI32* spec))
SP_VARIANT_DECL(SpStatus, sp_fft_free_real_i32,
                (SpFftSpecI32* spec))
SP_VARIANT_DECL(SpStatus, sp_fft_free_half_i16_i32,
                (SpFftSpecI32* spec))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_ci32_sfs,
                (const sp_ci32* src, sp_ci32* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_ci32_sfs,
                (const sp_ci32* src, sp_ci32* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_ci32_ip_sfs,
                (sp_ci32* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_ci32_ip_sfs,
                (sp_ci32* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_split_i32_sfs,
                (const int32_t* src_re, const int32_t* src_im, int32_t* dst_re, int32_t* dst_im, const SpFftSpecI32* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_split_i32_sfs,
                (const int32_t* src_re, const int32_t* src_im, int32_t* dst_re, int32_t* dst_im, const SpFftSpecI32* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_split_i32_ip_sfs,
                (int32_t* re, int32_t* im, const SpFftSpecI32* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_split_i32_ip_sfs,
                (int32_t* re, int32_t* im, const SpFftSpecI32* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_pk2_i32_sfs,
                (const int32_t* src, int32_t* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_pkn_i32_sfs,
                (const int32_t* src, int32_t* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_half_i32_sfs,
                (const int32_t* src, int32_t* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_pk2_i32_sfs,
                (const int32_t* src, int32_t* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_pkn_i32_sfs,
                (const int32_t* src, int32_t* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_half_i32_sfs,
                (const int32_t* src, int32_t* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_pk2_i32_ip_sfs,
                (int32_t* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_pkn_i32_ip_sfs,
                (int32_t* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_half_i32_ip_sfs,
                (int32_t* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_pk2_i32_ip_sfs,
                (int32_t* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_pkn_i32_ip_sfs,
                (int32_t* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_half_i32_ip_sfs,
                (int32_t* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_half_i16_i32_sfs,
                (const int16_t* src, int32_t* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_half_i32_i16_sfs,
                (const int32_t* src, int16_t* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_sizes_complex_i32,
                (int32_t order, int32_t flag, SpAlgHint hint, int32_t* table_bytes, int32_t* init_bytes, int32_t* work_bytes))
SP_VARIANT_DECL(SpStatus, sp_fft_sizes_real_i32,
                (int32_t order, int32_t flag, SpAlgHint hint, int32_t* table_bytes, int32_t* init_bytes, int32_t* work_bytes))
SP_VARIANT_DECL(SpStatus, sp_fft_sizes_half_i16_i32,
                (int32_t order, int32_t flag, SpAlgHint hint, int32_t* table_bytes, int32_t* init_bytes, int32_t* work_bytes))
SP_VARIANT_DECL(void, sp_fft_spec_release_i32, (SpFftSpecI32* spec))

}  // extern "C"

#endif  // SP_V1_FFT_I32_H
