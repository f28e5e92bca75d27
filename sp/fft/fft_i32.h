// 32-bit integer transforms and the real transform between 16-bit samples and
// a 32-bit half-layout spectrum.
//
// They compute through an embedded spec built right after their 32-byte
// header: double precision for complex, split and real int32 data, single
// precision for the 16-to-32-bit kind. Each transform converts its input into
// the work area, runs the embedded transform there (which applies the
// scaling flag) and converts back with the scale factor sf, rounding to
// nearest with ties to even and saturating.
#ifndef SP_FFT_FFT_I32_H
#define SP_FFT_FFT_I32_H

#include <stdint.h>

#include "sp/fft/fft_int_spec.h"
#include "sp/sp.h"

SP_BEGIN_DECLS

/* ---- Size queries: order first (-15), then the outputs (-8); -9 when a
 * size does not fit in 32 bits. The flag is not read. */
SpStatus sp_fft_get_size_ci32(int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes,
                              int32_t* init_bytes, int32_t* work_bytes);
SpStatus sp_fft_get_size_split_i32(int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes,
                                   int32_t* init_bytes, int32_t* work_bytes);
SpStatus sp_fft_get_size_real_i32(int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes,
                                  int32_t* init_bytes, int32_t* work_bytes);
SpStatus sp_fft_get_size_half_i16_i32(int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes,
                                      int32_t* init_bytes, int32_t* work_bytes);

/* ---- Construction in a caller's buffer (spec at spec_buf rounded up to 16). */
SpStatus sp_fft_init_ci32(SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint,
                          uint8_t* spec_buf, uint8_t* init_buf);
SpStatus sp_fft_init_split_i32(SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint,
                               uint8_t* spec_buf, uint8_t* init_buf);
SpStatus sp_fft_init_real_i32(SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint,
                              uint8_t* spec_buf, uint8_t* init_buf);
SpStatus sp_fft_init_half_i16_i32(SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint,
                                  uint8_t* spec_buf, uint8_t* init_buf);

/* ---- Construction in one block of its own. */
SpStatus sp_fft_init_alloc_ci32(SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint);
SpStatus sp_fft_init_alloc_split_i32_v0(SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint);
SpStatus sp_fft_init_alloc_real_i32_v0(SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint);
SpStatus sp_fft_init_alloc_half_i16_i32(SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint);

/* ---- Work-area queries: 0, or the spec's work bytes + 16. */
SpStatus sp_fft_get_bufsize_ci32(const SpFftSpecI32* spec, int32_t* out_size);
SpStatus sp_fft_get_bufsize_split_i32_v0(const SpFftSpecI32* spec, int32_t* out_size);
SpStatus sp_fft_get_bufsize_real_i32_v0(const SpFftSpecI32* spec, int32_t* out_size);
SpStatus sp_fft_get_bufsize_half_i16_i32(const SpFftSpecI32* spec, int32_t* out_size);

/* ---- Release. */
SpStatus sp_fft_free_ci32(SpFftSpecI32* spec);
SpStatus sp_fft_free_split_i32_v0(SpFftSpecI32* spec);
SpStatus sp_fft_free_real_i32_v0(SpFftSpecI32* spec);
SpStatus sp_fft_free_half_i16_i32(SpFftSpecI32* spec);

/* ---- Transforms: spec null -8, wrong tag -17, data null -8, work -9, then
 * the embedded transform's status. */
SpStatus sp_fft_fwd_ci32_sfs(const sp_ci32* src, sp_ci32* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_inv_ci32_sfs(const sp_ci32* src, sp_ci32* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_fwd_ci32_ip_sfs(sp_ci32* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_inv_ci32_ip_sfs(sp_ci32* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work);

SpStatus sp_fft_fwd_split_i32_sfs(const int32_t* src_re, const int32_t* src_im, int32_t* dst_re, int32_t* dst_im,
                                  const SpFftSpecI32* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_inv_split_i32_sfs(const int32_t* src_re, const int32_t* src_im, int32_t* dst_re, int32_t* dst_im,
                                  const SpFftSpecI32* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_fwd_split_i32_ip_sfs(int32_t* re, int32_t* im, const SpFftSpecI32* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_inv_split_i32_ip_sfs(int32_t* re, int32_t* im, const SpFftSpecI32* spec, int32_t sf, uint8_t* work);

SpStatus sp_fft_fwd_pk2_i32_sfs(const int32_t* src, int32_t* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_fwd_pkn_i32_sfs(const int32_t* src, int32_t* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_fwd_half_i32_sfs(const int32_t* src, int32_t* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_inv_pk2_i32_sfs(const int32_t* src, int32_t* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_inv_pkn_i32_sfs(const int32_t* src, int32_t* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_inv_half_i32_sfs(const int32_t* src, int32_t* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work);

SpStatus sp_fft_fwd_pk2_i32_ip_sfs(int32_t* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_fwd_pkn_i32_ip_sfs(int32_t* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_fwd_half_i32_ip_sfs(int32_t* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_inv_pk2_i32_ip_sfs_v0(int32_t* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_inv_pkn_i32_ip_sfs(int32_t* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work);
SpStatus sp_fft_inv_half_i32_ip_sfs(int32_t* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work);

/* N int16 samples to N + 2 int32 (half layout), and back. */
SpStatus sp_fft_fwd_half_i16_i32_sfs(const int16_t* src, int32_t* dst, const SpFftSpecI32* spec, int32_t sf,
                                     uint8_t* work);
SpStatus sp_fft_inv_half_i32_i16_sfs(const int32_t* src, int16_t* dst, const SpFftSpecI32* spec, int32_t sf,
                                     uint8_t* work);

SP_END_DECLS

#endif  // SP_FFT_FFT_I32_H
