// Dot products: the sum over i of src1[i] times src2[i].
//
// Every member takes (src1, src2, len, out) or (src1, src2, len, out, sf):
// SP_ERR_NULL for a null src1, src2 or out (in that order), SP_ERR_SIZE for
// len < 1, else SP_OK with the result stored through out (out is written
// only on success). Complex products are not conjugated; a real-by-complex
// member multiplies the real element into both parts.
//
// Accumulation: 16-bit data in exact 64-bit sums (integer results follow the
// scale rule but treat any sf above 31 as 31); 32-bit data and 16-by-32-bit
// data as double products added in index order, then scaled with sf clamped
// to -31..93 and rounded to nearest even after clamping to the int32 range;
// f32 data with an f32 result in single precision, with an f64 result in
// double; f64 data in double.
//
// Dispatched (declared in sp/core/sp_dispatch.h): sp_dot_i16_i32_sfs_v0,
// sp_dot_i16_sfs_v0, sp_dot_i16_i64_v0, sp_dot_i16_i32_i32_sfs_v0,
// sp_dot_i32_sfs_v0.
#ifndef SP_VECTOR_DOT_H
#define SP_VECTOR_DOT_H

#include "sp/sp.h"

SP_BEGIN_DECLS

SpStatus sp_dot_ci16_ci32_sfs(const sp_ci16* src1, const sp_ci16* src2, int32_t len, sp_ci32* out, int32_t sf);
SpStatus sp_dot_i16_ci16_ci32_sfs(const int16_t* src1, const sp_ci16* src2, int32_t len, sp_ci32* out, int32_t sf);
SpStatus sp_dot_ci16_sfs(const sp_ci16* src1, const sp_ci16* src2, int32_t len, sp_ci16* out, int32_t sf);
SpStatus sp_dot_i16_ci16_ci16_sfs(const int16_t* src1, const sp_ci16* src2, int32_t len, sp_ci16* out, int32_t sf);
SpStatus sp_dot_ci16_ci64(const sp_ci16* src1, const sp_ci16* src2, int32_t len, sp_ci64* out);
SpStatus sp_dot_i16_ci16_ci64(const int16_t* src1, const sp_ci16* src2, int32_t len, sp_ci64* out);
SpStatus sp_dot_i16_f32(const int16_t* src1, const int16_t* src2, int32_t len, float* out);
SpStatus sp_dot_i16_ci16_cf32(const int16_t* src1, const sp_ci16* src2, int32_t len, sp_cf32* out);
SpStatus sp_dot_ci16_cf32(const sp_ci16* src1, const sp_ci16* src2, int32_t len, sp_cf32* out);

SpStatus sp_dot_ci32_sfs(const sp_ci32* src1, const sp_ci32* src2, int32_t len, sp_ci32* out, int32_t sf);
SpStatus sp_dot_i32_ci32_ci32_sfs(const int32_t* src1, const sp_ci32* src2, int32_t len, sp_ci32* out, int32_t sf);

SpStatus sp_dot_f32_f64(const float* src1, const float* src2, int32_t len, double* out);
SpStatus sp_dot_cf32_cf64(const sp_cf32* src1, const sp_cf32* src2, int32_t len, sp_cf64* out);
SpStatus sp_dot_f32_cf32_cf64(const float* src1, const sp_cf32* src2, int32_t len, sp_cf64* out);
SpStatus sp_dot_f32(const float* src1, const float* src2, int32_t len, float* out);
SpStatus sp_dot_cf32(const sp_cf32* src1, const sp_cf32* src2, int32_t len, sp_cf32* out);
SpStatus sp_dot_f32_cf32(const float* src1, const sp_cf32* src2, int32_t len, sp_cf32* out);
SpStatus sp_dot_f64(const double* src1, const double* src2, int32_t len, double* out);
SpStatus sp_dot_cf64(const sp_cf64* src1, const sp_cf64* src2, int32_t len, sp_cf64* out);
SpStatus sp_dot_f64_cf64(const double* src1, const sp_cf64* src2, int32_t len, sp_cf64* out);

SP_END_DECLS

#endif  // SP_VECTOR_DOT_H
