/* Norms of a vector or of the difference of two vectors: infinity (largest
 * magnitude), L1 (sum of magnitudes), L2 (square root of the sum of squares)
 * and, for 16-bit data, the squared L2 norm.
 *
 * Every member checks its sources, then out (SP_ERR_NULL), then len
 * (SP_ERR_SIZE). The integer members with a scale factor truncate:
 * - rule T (i32 result): v >> sf (0 from sf 64 on) or v << -sf, saturated to
 *   INT32_MAX;
 * - rule W (i64 result): v >> (sf mod 64) for sf > 0; for sf < 0 (at most
 *   -63) INT64_MAX when the shifted value would pass 63 bits, else v << -sf;
 * - rule R (L2, i32 result): sqrt(v) * 2^-sf truncated, INT32_MAX above it.
 *
 * Dispatched (baseline name, declared in sp/core/sp_dispatch.h):
 * sp_norm_l2sqr_i16_i64_sfs_v0. */
#ifndef SP_VECTOR_NORM_H
#define SP_VECTOR_NORM_H

#include "sp/sp.h"

SP_BEGIN_DECLS

SpStatus sp_norm_inf_f32(const float* src, int32_t len, float* out);
SpStatus sp_norm_inf_f64(const double* src, int32_t len, double* out);
SpStatus sp_norm_l1_f32(const float* src, int32_t len, float* out);
SpStatus sp_norm_l1_f64(const double* src, int32_t len, double* out);
SpStatus sp_norm_l2_f32(const float* src, int32_t len, float* out);
SpStatus sp_norm_l2_f64(const double* src, int32_t len, double* out);

SpStatus sp_normdiff_inf_f32(const float* src1, const float* src2, int32_t len, float* out);
SpStatus sp_normdiff_inf_f64(const double* src1, const double* src2, int32_t len, double* out);
SpStatus sp_normdiff_l1_f32(const float* src1, const float* src2, int32_t len, float* out);
SpStatus sp_normdiff_l1_f64(const double* src1, const double* src2, int32_t len, double* out);
SpStatus sp_normdiff_l2_f32(const float* src1, const float* src2, int32_t len, float* out);
SpStatus sp_normdiff_l2_f64(const double* src1, const double* src2, int32_t len, double* out);

SpStatus sp_norm_inf_i16_f32(const int16_t* src, int32_t len, float* out);
SpStatus sp_normdiff_inf_i16_f32(const int16_t* src1, const int16_t* src2, int32_t len, float* out);
SpStatus sp_norm_inf_i16_i32_sfs(const int16_t* src, int32_t len, int32_t* out, int32_t sf);
SpStatus sp_normdiff_inf_i16_i32_sfs(const int16_t* src1, const int16_t* src2, int32_t len, int32_t* out, int32_t sf);
SpStatus sp_norm_l1_i16_f32(const int16_t* src, int32_t len, float* out);
SpStatus sp_normdiff_l1_i16_f32(const int16_t* src1, const int16_t* src2, int32_t len, float* out);
SpStatus sp_norm_l1_i16_i32_sfs(const int16_t* src, int32_t len, int32_t* out, int32_t sf);
SpStatus sp_normdiff_l1_i16_i32_sfs(const int16_t* src1, const int16_t* src2, int32_t len, int32_t* out, int32_t sf);
SpStatus sp_norm_l1_i16_i64_sfs(const int16_t* src, int32_t len, int64_t* out, int32_t sf);
SpStatus sp_normdiff_l1_i16_i64_sfs(const int16_t* src1, const int16_t* src2, int32_t len, int64_t* out, int32_t sf);
SpStatus sp_norm_l2_i16_f32(const int16_t* src, int32_t len, float* out);
SpStatus sp_normdiff_l2_i16_f32(const int16_t* src1, const int16_t* src2, int32_t len, float* out);
SpStatus sp_norm_l2_i16_i32_sfs(const int16_t* src, int32_t len, int32_t* out, int32_t sf);
SpStatus sp_normdiff_l2_i16_i32_sfs(const int16_t* src1, const int16_t* src2, int32_t len, int32_t* out, int32_t sf);
SpStatus sp_normdiff_l2sqr_i16_i64_sfs(const int16_t* src1, const int16_t* src2, int32_t len, int64_t* out, int32_t sf);

SP_END_DECLS

#endif /* SP_VECTOR_NORM_H */
