// 16-bit transforms of the processor variants: the operations of
// sp/fft/fft_i16.h (same arguments, checks and statuses; the dispatch rows
// among them are declared in sp/core/sp_dispatch.h too). Hints 0 and 1 take
// the integer path at orders 1 to 3 only; everything larger runs on the same
// variant's single-precision transforms. Only the variant that made a spec
// transforms with it (the others answer SP_ERR_SPEC_KIND); every build's free
// releases it.
#ifndef SP_V1_FFT_I16_H
#define SP_V1_FFT_I16_H

#include <stdint.h>

#include "sp/fft/fft_int_spec.h"
#include "sp/sp.h"
#include "sp/v1/variant.h"

extern "C" {

// Each line declares one operation under this variant's name through SP_VARIANT_DECL, and
// sp/v1/fft_i16.cpp expands the bodies from SP_FFT_I16_ENTRIES over its layer. That layer's
// kIntMax of 3 bounds the integer path, and its single-precision size, init, buffer-size and
// transform hooks serve every larger order. The size queries report spec, init and work bytes. The
// init calls take buffers for the first two, or allocate them in the init_alloc forms. get_bufsize
// fills one size from a made spec, and each transform takes a scale factor sf and a work buffer.
// The layer's conversions expect pointers already checked and lengths of at least 2.
SP_VARIANT_DECL(SpStatus, sp_fft_get_size_ci16,
                (int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes, int32_t* init_bytes, int32_t* work_bytes))
SP_VARIANT_DECL(SpStatus, sp_fft_get_size_split_i16,
                (int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes, int32_t* init_bytes, int32_t* work_bytes))
SP_VARIANT_DECL(SpStatus, sp_fft_get_size_real_i16,
                (int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes, int32_t* init_bytes, int32_t* work_bytes))
SP_VARIANT_DECL(SpStatus, sp_fft_init_ci16,
                (SpFftSpecI16** out_spec, int32_t order, int32_t flag, SpAlgHint hint, uint8_t* spec_buf, uint8_t* init_buf))
SP_VARIANT_DECL(SpStatus, sp_fft_init_split_i16,
                (SpFftSpecI16** out_spec, int32_t order, int32_t flag, SpAlgHint hint, uint8_t* spec_buf, uint8_t* init_buf))
SP_VARIANT_DECL(SpStatus, sp_fft_init_real_i16,
                (SpFftSpecI16** out_spec, int32_t order, int32_t flag, SpAlgHint hint, uint8_t* spec_buf, uint8_t* init_buf))
SP_VARIANT_DECL(SpStatus, sp_fft_init_alloc_ci16,
                (SpFftSpecI16** out_spec, int32_t order, int32_t flag, SpAlgHint hint))
SP_VARIANT_DECL(SpStatus, sp_fft_init_alloc_split_i16,
                (SpFftSpecI16** out_spec, int32_t order, int32_t flag, SpAlgHint hint))
SP_VARIANT_DECL(SpStatus, sp_fft_init_alloc_real_i16,
                (SpFftSpecI16** out_spec, int32_t order, int32_t flag, SpAlgHint hint))
SP_VARIANT_DECL(SpStatus, sp_fft_get_bufsize_ci16,
                (const SpFftSpecI16* spec, int32_t* out_size))
SP_VARIANT_DECL(SpStatus, sp_fft_get_bufsize_split_i16,
                (const SpFftSpecI16* spec, int32_t* out_size))
SP_VARIANT_DECL(SpStatus, sp_fft_get_bufsize_real_i16,
                (const SpFftSpecI16* spec, int32_t* out_size))
SP_VARIANT_DECL(SpStatus, sp_fft_free_ci16,
                (SpFftSpecI16* spec))
SP_VARIANT_DECL(SpStatus, sp_fft_free_split_i16,
                (SpFftSpecI16* spec))
SP_VARIANT_DECL(SpStatus, sp_fft_free_real_i16,
                (SpFftSpecI16* spec))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_ci16_sfs,
                (const sp_ci16* src, sp_ci16* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_ci16_sfs,
                (const sp_ci16* src, sp_ci16* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_ci16_ip_sfs,
                (sp_ci16* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_ci16_ip_sfs,
                (sp_ci16* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_split_i16_sfs,
                (const int16_t* src_re, const int16_t* src_im, int16_t* dst_re, int16_t* dst_im, const SpFftSpecI16* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_split_i16_sfs,
                (const int16_t* src_re, const int16_t* src_im, int16_t* dst_re, int16_t* dst_im, const SpFftSpecI16* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_split_i16_ip_sfs,
                (int16_t* re, int16_t* im, const SpFftSpecI16* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_split_i16_ip_sfs,
                (int16_t* re, int16_t* im, const SpFftSpecI16* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_pk2_i16_sfs,
                (const int16_t* src, int16_t* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_pkn_i16_sfs,
                (const int16_t* src, int16_t* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_half_i16_sfs,
                (const int16_t* src, int16_t* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_pk2_i16_sfs,
                (const int16_t* src, int16_t* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_pkn_i16_sfs,
                (const int16_t* src, int16_t* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_half_i16_sfs,
                (const int16_t* src, int16_t* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_pk2_i16_ip_sfs,
                (int16_t* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_pkn_i16_ip_sfs,
                (int16_t* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_fwd_half_i16_ip_sfs,
                (int16_t* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_pk2_i16_ip_sfs,
                (int16_t* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_pkn_i16_ip_sfs,
                (int16_t* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_inv_half_i16_ip_sfs,
                (int16_t* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work))
SP_VARIANT_DECL(SpStatus, sp_fft_sizes_complex_i16,
                (int32_t order, int32_t flag, SpAlgHint hint, int32_t* table_bytes, int32_t* init_bytes, int32_t* work_bytes))
SP_VARIANT_DECL(SpStatus, sp_fft_sizes_real_i16,
                (int32_t order, int32_t flag, SpAlgHint hint, int32_t* table_bytes, int32_t* init_bytes, int32_t* work_bytes))
SP_VARIANT_DECL(void, sp_fft_spec_release_i16, (SpFftSpecI16* spec))

}  // extern "C"

#endif  // SP_V1_FFT_I16_H
