/* Processor variants 1 and 2 of the conversions (sp/vector/convert.h): the
 * same arguments, checks, status codes and results as the baseline, except
 * in the half-precision members: half to int16 saturates a NaN by its sign
 * from sf -13 up (-32768 below, as the baseline), half to float quiets a
 * signalling NaN, float to half gives 0x7FFF (nearest) or 0x7C00 with the
 * quieted NaN's top ten mantissa bits (truncating), with the sign, and
 * rounds exactly 2^-25 to 0 (the baseline: 0x0001). No dispatch row: each
 * variant's transforms call them by name. */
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

/* The kernels behind the entries above: each entry checks its arguments
 * and calls its kernel once on the whole array; a kernel checks nothing and
 * is called with valid pointers and len >= 1. */

/* Integer to float: one kernel per entry. */
SP_VARIANT_DECL(void, sp_convert_i8_f32_k1, (const int8_t* src, float* dst, int32_t len))
SP_VARIANT_DECL(void, sp_convert_u8_f32_k1, (const uint8_t* src, float* dst, int32_t len))
SP_VARIANT_DECL(void, sp_convert_i16_f32_k1, (const int16_t* src, float* dst, int32_t len))
SP_VARIANT_DECL(void, sp_convert_u16_f32_k1, (const uint16_t* src, float* dst, int32_t len))
SP_VARIANT_DECL(void, sp_convert_i32_f32_k1, (const int32_t* src, float* dst, int32_t len))
SP_VARIANT_DECL(void, sp_convert_i32_f64_k1, (const int32_t* src, double* dst, int32_t len))

/* 2^-sf as the float-to-integer kernels apply it: x times f32[0], then
 * f32[1] when f32_count is 2 (2^-sf is then no normal float; two normal
 * factors keep a zero a zero and an infinity infinite); f64 the same in
 * double precision, for the int32 destinations. */
typedef struct SpConvertScale {
  int32_t f32_count;
  float f32[2];
  int32_t f64_count;
  double f64[2];
} SpConvertScale;

/* Float to integer: the scale routine (sf not 0) that every kernel of the
 * family uses, then one kernel per entry (the int8 one is k2). */
SP_VARIANT_DECL(SpConvertScale, sp_convert_f32_i8_sfs_k1, (int32_t sf))
SP_VARIANT_DECL(void, sp_convert_f32_i8_sfs_k2,
                (const float* src, int8_t* dst, int32_t len, SpRoundMode rnd, int32_t sf))
SP_VARIANT_DECL(void, sp_convert_f32_u8_sfs_k1,
                (const float* src, uint8_t* dst, int32_t len, SpRoundMode rnd, int32_t sf))
SP_VARIANT_DECL(void, sp_convert_f32_i16_sfs_k1,
                (const float* src, int16_t* dst, int32_t len, SpRoundMode rnd, int32_t sf))
SP_VARIANT_DECL(void, sp_convert_f32_u16_sfs_k1,
                (const float* src, uint16_t* dst, int32_t len, SpRoundMode rnd, int32_t sf))
SP_VARIANT_DECL(void, sp_convert_f32_i32_sfs_k1,
                (const float* src, int32_t* dst, int32_t len, SpRoundMode rnd, int32_t sf))
SP_VARIANT_DECL(void, sp_convert_f64_i32_sfs_k1,
                (const double* src, int32_t* dst, int32_t len, SpRoundMode rnd, int32_t sf))

/* Half precision. Half to int16: k1 converts sf <= -14 itself and hands
 * sf >= -13 to k2, with the rounding control set to nearest for mode 1;
 * k2 rounds under the caller's control. Float to half: k1 sets the
 * rounding control to nearest for mode 1 and calls k2 with 1 or 0. The
 * int16-to-half entry passes its mode as 1 or 0. */
SP_VARIANT_DECL(void, sp_convert_f16_i16_sfs_k1,
                (const sp_f16* src, int16_t* dst, int32_t len, SpRoundMode rnd, int32_t sf))
SP_VARIANT_DECL(void, sp_convert_f16_i16_sfs_k2,
                (const sp_f16* src, int16_t* dst, int32_t len, SpRoundMode rnd, int32_t sf))
SP_VARIANT_DECL(void, sp_convert_f16_f32_k1, (const sp_f16* src, float* dst, int32_t len))
SP_VARIANT_DECL(void, sp_convert_i16_f16_k1, (const int16_t* src, sp_f16* dst, int32_t len, SpRoundMode rnd))
SP_VARIANT_DECL(void, sp_convert_f32_f16_k1, (const float* src, sp_f16* dst, int32_t len, SpRoundMode rnd))
SP_VARIANT_DECL(void, sp_convert_f32_f16_k2, (const float* src, sp_f16* dst, int32_t len, SpRoundMode rnd))

}  // extern "C"

#endif /* SP_V1_CONVERT_H */
