// Integer path of the processor variants' 16-bit transforms: each variant's
// own Q14 tables and 32-bit kernels, giving the results of the baseline's
// pieces (sp/fft/fft_int_path.h, same arguments) bit for bit. Widening and
// narrowing without a shift move four or eight values per vector step.
#ifndef SP_V1_FFT_INT_PATH_H
#define SP_V1_FFT_INT_PATH_H

#include <stdint.h>

#include "sp/fft/fft_int_spec.h"
#include "sp/v1/variant.h"

extern "C" {

/* Each variant's copy of the 256-entry Q14 sine table. */
extern const int16_t SpSineQ14Table_v1[256];
extern const int16_t SpSineQ14Table_v2[256];

SP_VARIANT_DECL(uint8_t*, sp_fft_sine_table_i16, (int32_t order, int16_t* out))
SP_VARIANT_DECL(uint8_t*, sp_fft_twiddles_init_i16, (int32_t m, const int16_t* sine, int32_t n, int16_t* out))
/* bitrev_init: the swap-pair table builder of the same variant. */
SP_VARIANT_DECL(uint8_t*, sp_fft_tables_init_i16,
                (SpFftSpecI16* spec, int32_t m, const int16_t* sine, int32_t n, uint8_t* where,
                 uint8_t* (*bitrev_init)(int32_t order, void* out)))
SP_VARIANT_DECL(void, sp_fft_radix4_i16, (int32_t* data, int32_t m_points, int32_t direction, const int16_t* twiddles))
SP_VARIANT_DECL(void, sp_fft_real_split_i16, (int32_t* data, int32_t m_points, int32_t direction, const int16_t* table))
SP_VARIANT_DECL(void, sp_fft_real_merge_i16, (int32_t* data, int32_t m_points, int32_t direction, const int16_t* table))
/* Vector steps only from 7 values (widen) or 15 (narrow, shift 0) with the
 * two arrays apart; overlapping arrays run value by value from the first. */
SP_VARIANT_DECL(void, sp_widen_shift_i16_i32, (const int16_t* src, int32_t* dst, int32_t count, int32_t shift))
SP_VARIANT_DECL(void, sp_narrow_shift_i32_i16, (const int32_t* src, int16_t* dst, int32_t count, int32_t shift))
SP_VARIANT_DECL(void, sp_scale_rsqrt2_i32, (int32_t* data, int32_t count))
SP_VARIANT_DECL(void, sp_interleave_i16, (int16_t* dst, const int16_t* re, const int16_t* im, int32_t order))
SP_VARIANT_DECL(void, sp_deinterleave_i16, (const int16_t* src, int16_t* re, int16_t* im, int32_t order))

}  // extern "C"

#endif  // SP_V1_FFT_INT_PATH_H
