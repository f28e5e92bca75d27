// Large-order single-precision transforms of the processor variants: the
// four-step path above the direct limit (complex order 17 in variant 1, 18
// in variant 2). The data arrive in bit-reversed order and leave in natural
// order, scaled by the spec when its flag for the direction is set.
#ifndef SP_V1_FFT_F32_LARGE_H
#define SP_V1_FFT_F32_LARGE_H

#include <stdint.h>

#include "sp/fft/fft_spec.h"
#include "sp/v1/variant.h"

extern "C" {

/* Table, init-scratch (always 0) and work bytes of order n, or of one level. */
SP_VARIANT_DECL(void, sp_fft_large_size_f32, (int32_t order, int64_t* table_bytes, int64_t* init_bytes,
                                               int64_t* work_bytes))
SP_VARIANT_DECL(void, sp_fft_large_size_level_f32, (int32_t order, int32_t depth, int64_t* table_bytes,
                                                     int64_t* init_bytes, int64_t* work_bytes))
/* Builds the tables in block (16-byte aligned) from the sine table of order
 * sine_order >= order and sets the spec's table pointers and work bytes;
 * returns the end of the tables. The scratch is not used. */
SP_VARIANT_DECL(uint8_t*, sp_fft_large_init_f32, (SpFftSpecF32* spec, int32_t order, const float* sine,
                                                  int32_t sine_order, uint8_t* block, uint8_t* scratch))
SP_VARIANT_DECL(uint8_t*, sp_fft_large_init_level_f32, (SpFftSpecF32* spec, int32_t order, const float* sine,
                                                        int32_t sine_order, int32_t depth, uint8_t* block,
                                                        uint8_t* scratch))
/* In place on 2^order values already in bit-reversed order; work: the
 * spec's work bytes, 16-byte aligned. */
SP_VARIANT_DECL(void, sp_fft_large_fwd_cf32, (const SpFftSpecF32* spec, sp_cf32* data, int32_t order, uint8_t* work))
SP_VARIANT_DECL(void, sp_fft_large_inv_cf32, (const SpFftSpecF32* spec, sp_cf32* data, int32_t order, uint8_t* work))
SP_VARIANT_DECL(void, sp_fft_fourstep_fwd_cf32, (const SpFftSpecF32* spec, sp_cf32* rows, int32_t order,
                                                 int32_t depth, uint8_t* work))
SP_VARIANT_DECL(void, sp_fft_fourstep_inv_cf32, (const SpFftSpecF32* spec, sp_cf32* rows, int32_t order,
                                                 int32_t depth, uint8_t* work))
SP_VARIANT_DECL(void, sp_fft_large_fwd_split_f32, (const SpFftSpecF32* spec, float* re, float* im, int32_t order,
                                                   uint8_t* work))
SP_VARIANT_DECL(void, sp_fft_large_inv_split_f32, (const SpFftSpecF32* spec, float* re, float* im, int32_t order,
                                                   uint8_t* work))
SP_VARIANT_DECL(void, sp_fft_fourstep_fwd_split_f32, (const SpFftSpecF32* spec, float* re, float* im,
                                                      int32_t order, int32_t depth, uint8_t* work))
SP_VARIANT_DECL(void, sp_fft_fourstep_inv_split_f32, (const SpFftSpecF32* spec, float* re, float* im,
                                                      int32_t order, int32_t depth, uint8_t* work))

/* Column group of p rows (row stride m values) from column c0 (rows points
 * there) to the work buffer and back (quad-split units; convert 1 writes
 * interleaved values); the split forms build the units from two arrays. */
SP_VARIANT_DECL(void, sp_fft_large_fwd_cf32_k4, (const float* rows, float* work, int64_t m, int64_t p, int64_t e))
SP_VARIANT_DECL(void, sp_fft_large_fwd_cf32_k5, (float* rows, const float* work, int64_t m, int64_t p, int64_t e,
                                                 int32_t convert))
SP_VARIANT_DECL(void, sp_fft_large_fwd_split_f32_k1, (const float* re, const float* im, float* work, int64_t m,
                                                      int64_t p, int64_t e))
SP_VARIANT_DECL(void, sp_fft_large_fwd_split_f32_k2, (float* re, float* im, const float* work, int64_t m, int64_t p,
                                                      int64_t e))

}  // extern "C"

#endif  // SP_V1_FFT_F32_LARGE_H
