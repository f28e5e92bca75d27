/* Conversions between integer, single, double and half-precision vectors.
 *
 * No dispatch row: the transforms call these directly. Every member returns
 * SP_ERR_NULL for a null src or dst (tested first), SP_ERR_SIZE for len < 1,
 * else SP_OK; saturation is silent. rnd is SP_RND_NEAR (nearest, ties to
 * even) or anything else (toward zero). Half-precision values travel as the
 * 16 bits of an sp_f16 element. */
#ifndef SP_VECTOR_CONVERT_H
#define SP_VECTOR_CONVERT_H

#include "sp/sp.h"

SP_BEGIN_DECLS

SpStatus sp_convert_i8_f32(const int8_t* src, float* dst, int32_t len);
SpStatus sp_convert_u8_f32(const uint8_t* src, float* dst, int32_t len);
SpStatus sp_convert_i16_f32(const int16_t* src, float* dst, int32_t len);
SpStatus sp_convert_u16_f32(const uint16_t* src, float* dst, int32_t len);
SpStatus sp_convert_i32_f64(const int32_t* src, double* dst, int32_t len);
/* Rounded by the current SSE rounding mode. */
SpStatus sp_convert_i32_f32(const int32_t* src, float* dst, int32_t len);

SpStatus sp_convert_f32_i8_sfs(const float* src, int8_t* dst, int32_t len, SpRoundMode rnd, int32_t sf);
SpStatus sp_convert_f32_u8_sfs(const float* src, uint8_t* dst, int32_t len, SpRoundMode rnd, int32_t sf);
SpStatus sp_convert_f32_i16_sfs(const float* src, int16_t* dst, int32_t len, SpRoundMode rnd, int32_t sf);
SpStatus sp_convert_f32_u16_sfs(const float* src, uint16_t* dst, int32_t len, SpRoundMode rnd, int32_t sf);
SpStatus sp_convert_f64_i32_sfs(const double* src, int32_t* dst, int32_t len, SpRoundMode rnd, int32_t sf);
SpStatus sp_convert_f32_i32_sfs(const float* src, int32_t* dst, int32_t len, SpRoundMode rnd, int32_t sf);

SpStatus sp_convert_f16_i16_sfs(const sp_f16* src, int16_t* dst, int32_t len, SpRoundMode rnd, int32_t sf);
SpStatus sp_convert_i16_f16(const int16_t* src, sp_f16* dst, int32_t len, SpRoundMode rnd);
SpStatus sp_convert_f16_f32(const sp_f16* src, float* dst, int32_t len);
SpStatus sp_convert_f32_f16(const float* src, sp_f16* dst, int32_t len, SpRoundMode rnd);

SP_END_DECLS

#endif /* SP_VECTOR_CONVERT_H */
