/* Processor variants 1 and 2 of the conversions (sp/vector/convert.h): the
 * same arguments, checks, status codes and results as the baseline, except
 * NaNs in the half-precision members: half to int16 saturates a NaN by its
 * sign from sf -13 up (-32768 below, as the baseline), half to float quiets
 * a signalling NaN, and float to half gives 0x7FFF (nearest) or 0x7C00 with
 * the quieted NaN's top ten mantissa bits (truncating), with the sign. No
 * dispatch row: each variant's transforms call them by name. */
#ifndef SP_V1_CONVERT_H
#define SP_V1_CONVERT_H

#include "sp/sp.h"
#include "sp/v1/variant.h"

extern "C" {

SP_VARIANT_DECL(SpStatus, sp_convert_i8_f32, (const int8_t* src, float* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_convert_u8_f32, (const uint8_t* src, float* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_convert_i16_f32, (const int16_t* src, float* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_convert_u16_f32, (const uint16_t* src, float* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_convert_i32_f32, (const int32_t* src, float* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_convert_i32_f64, (const int32_t* src, double* dst, int32_t len))

SP_VARIANT_DECL(SpStatus, sp_convert_f32_i8_sfs,
                (const float* src, int8_t* dst, int32_t len, SpRoundMode rnd, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_convert_f32_u8_sfs,
                (const float* src, uint8_t* dst, int32_t len, SpRoundMode rnd, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_convert_f32_i16_sfs,
                (const float* src, int16_t* dst, int32_t len, SpRoundMode rnd, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_convert_f32_u16_sfs,
                (const float* src, uint16_t* dst, int32_t len, SpRoundMode rnd, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_convert_f32_i32_sfs,
                (const float* src, int32_t* dst, int32_t len, SpRoundMode rnd, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_convert_f64_i32_sfs,
                (const double* src, int32_t* dst, int32_t len, SpRoundMode rnd, int32_t sf))

/* The transforms' entries to sp_convert_i16_f32 and to sp_convert_f32_i16_sfs
 * with nearest rounding: the same results, for callers that have checked
 * the pointers and len >= 1 (nothing is checked). */
SP_VARIANT_DECL(void, sp_convert_i16_f32_body, (const int16_t* src, float* dst, int32_t len))
SP_VARIANT_DECL(void, sp_convert_f32_i16_near_body, (const float* src, int16_t* dst, int32_t len, int32_t sf))

SP_VARIANT_DECL(SpStatus, sp_convert_f16_i16_sfs,
                (const sp_f16* src, int16_t* dst, int32_t len, SpRoundMode rnd, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_convert_i16_f16, (const int16_t* src, sp_f16* dst, int32_t len, SpRoundMode rnd))
SP_VARIANT_DECL(SpStatus, sp_convert_f16_f32, (const sp_f16* src, float* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_convert_f32_f16, (const float* src, sp_f16* dst, int32_t len, SpRoundMode rnd))

}  // extern "C"

#endif /* SP_V1_CONVERT_H */
