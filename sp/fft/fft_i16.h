// 16-bit transforms: complex (kind 1), split (kind 2) and real (kind 3, pk2,
// pkn and half layouts), with a scale factor on the result.
//
// Hints 0 and 1 up to order 8 compute on the integer path (Q14 tables, 32-bit
// kernels, narrowing with rounding half up); any other hint or a larger order
// computes through an embedded single-precision spec (conversion to float and
// back, rounding to nearest with ties to even). Order 0 narrows the sample by
// sf on both paths. Every transform takes a work-area pointer last: non-null
// is used from its next multiple of 16, null makes the call allocate its own.
#ifndef SP_FFT_FFT_I16_H
#define SP_FFT_FFT_I16_H

#include <stdint.h>

#include "sp/fft/fft_int_spec.h"
#include "sp/sp.h"

SP_BEGIN_DECLS

/* ---- Size queries: order first (-15), then the outputs (-8); -9 when a
 * size does not fit in 32 bits. The flag is not read. */
SpStatus sp_fft_get_size_ci16(int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes,
                              int32_t* init_bytes, int32_t* work_bytes);
SpStatus sp_fft_get_size_split_i16(int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes,
                                   int32_t* init_bytes, int32_t* work_bytes);
SpStatus sp_fft_get_size_real_i16(int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes,
                                  int32_t* init_bytes, int32_t* work_bytes);

/* ---- Construction in a caller's buffer (spec at spec_buf rounded up to 16;
 * init_buf is scratch for the call only). */
SpStatus sp_fft_init_ci16(SpFftSpecI16** out_spec, int32_t order, int32_t flag, SpAlgHint hint,
                          uint8_t* spec_buf, uint8_t* init_buf);
SpStatus sp_fft_init_split_i16(SpFftSpecI16** out_spec, int32_t order, int32_t flag, SpAlgHint hint,
                               uint8_t* spec_buf, uint8_t* init_buf);
SpStatus sp_fft_init_real_i16(SpFftSpecI16** out_spec, int32_t order, int32_t flag, SpAlgHint hint,
                              uint8_t* spec_buf, uint8_t* init_buf);

/* ---- Construction in one block of its own (rows 10 and 16 for split and
 * real are the _v0 implementations below). */
SpStatus sp_fft_init_alloc_ci16(SpFftSpecI16** out_spec, int32_t order, int32_t flag, SpAlgHint hint);
SpStatus sp_fft_init_alloc_split_i16_v0(SpFftSpecI16** out_spec, int32_t order, int32_t flag, SpAlgHint hint);
SpStatus sp_fft_init_alloc_real_i16_v0(SpFftSpecI16** out_spec, int32_t order, int32_t flag, SpAlgHint hint);

/* ---- Work-area queries: 0, or the spec's work bytes + 16. */
SpStatus sp_fft_get_bufsize_ci16(const SpFftSpecI16* spec, int32_t* out_size);
SpStatus sp_fft_get_bufsize_split_i16_v0(const SpFftSpecI16* spec, int32_t* out_size);
SpStatus sp_fft_get_bufsize_real_i16_v0(const SpFftSpecI16* spec, int32_t* out_size);

/* ---- Release. */
SpStatus sp_fft_free_ci16(SpFftSpecI16* spec);
SpStatus sp_fft_free_split_i16_v0(SpFftSpecI16* spec);
SpStatus sp_fft_free_real_i16_v0(SpFftSpecI16* spec);

/* ---- Transforms: spec null -8, wrong kind -17, data null -8, work -9. */
SpStatus sp_fft_fwd_ci16_sfs(const sp_ci16* src, sp_ci16* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_inv_ci16_sfs(const sp_ci16* src, sp_ci16* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_fwd_ci16_ip_sfs(sp_ci16* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_inv_ci16_ip_sfs(sp_ci16* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work);

SpStatus sp_fft_fwd_split_i16_sfs(const int16_t* src_re, const int16_t* src_im, int16_t* dst_re, int16_t* dst_im,
                                  const SpFftSpecI16* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_inv_split_i16_sfs(const int16_t* src_re, const int16_t* src_im, int16_t* dst_re, int16_t* dst_im,
                                  const SpFftSpecI16* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_fwd_split_i16_ip_sfs(int16_t* re, int16_t* im, const SpFftSpecI16* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_inv_split_i16_ip_sfs(int16_t* re, int16_t* im, const SpFftSpecI16* spec, int32_t sf, uint8_t* work);

SpStatus sp_fft_fwd_pk2_i16_sfs(const int16_t* src, int16_t* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_fwd_pkn_i16_sfs(const int16_t* src, int16_t* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_fwd_half_i16_sfs(const int16_t* src, int16_t* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_inv_pk2_i16_sfs(const int16_t* src, int16_t* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_inv_pkn_i16_sfs(const int16_t* src, int16_t* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_inv_half_i16_sfs(const int16_t* src, int16_t* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work);

SpStatus sp_fft_fwd_pk2_i16_ip_sfs_v0(int16_t* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_fwd_pkn_i16_ip_sfs(int16_t* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_fwd_half_i16_ip_sfs(int16_t* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_inv_pk2_i16_ip_sfs_v0(int16_t* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_inv_pkn_i16_ip_sfs(int16_t* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_inv_half_i16_ip_sfs(int16_t* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work);

SP_END_DECLS

#endif  // SP_FFT_FFT_I16_H
