/* Minimum and maximum: extremes of a vector (optionally with the index of
 * their first occurrence), extreme magnitudes, element-wise extremes of two
 * vectors.
 *
 * Reductions check src, then the outputs (SP_ERR_NULL), then len
 * (SP_ERR_SIZE); an index member with a null out_index behaves as the member
 * without index. Magnitudes are exact (|-32768| = 32768) and stored saturated
 * to the signed type. Float extremes follow "m = x unless m > x" (or m < x):
 * a NaN replaces the running value and the next element replaces the NaN.
 * Every float result is an element's own bits, also under DAZ (a denormal
 * extreme stays a denormal).
 *
 * Dispatched (baseline names, declared in sp/core/sp_dispatch.h):
 * sp_min_i16_v0, sp_min_every_i16_ip_v0, sp_max_i16_v0, sp_max_abs_i16_v0,
 * sp_max_abs_i32_v0, sp_max_index_i32_v0, sp_max_i32_v0. */
#ifndef SP_VECTOR_MINMAX_H
#define SP_VECTOR_MINMAX_H

#include "sp/sp.h"

SP_BEGIN_DECLS

SpStatus sp_max_f32(const float* src, int32_t len, float* out_max);
SpStatus sp_max_f64(const double* src, int32_t len, double* out_max);
SpStatus sp_min_i32(const int32_t* src, int32_t len, int32_t* out_min);
SpStatus sp_min_f32(const float* src, int32_t len, float* out_min);
SpStatus sp_min_f64(const double* src, int32_t len, double* out_min);

SpStatus sp_min_index_i32(const int32_t* src, int32_t len, int32_t* out_min, int32_t* out_index);

SpStatus sp_min_abs_i16(const int16_t* src, int32_t len, int16_t* out);
SpStatus sp_min_abs_i32(const int32_t* src, int32_t len, int32_t* out);
SpStatus sp_max_abs_index_i16(const int16_t* src, int32_t len, int16_t* out, int32_t* out_index);
SpStatus sp_max_abs_index_i32(const int32_t* src, int32_t len, int32_t* out, int32_t* out_index);
SpStatus sp_min_abs_index_i16(const int16_t* src, int32_t len, int16_t* out, int32_t* out_index);
SpStatus sp_min_abs_index_i32(const int32_t* src, int32_t len, int32_t* out, int32_t* out_index);

SpStatus sp_min_every_i32_ip(const int32_t* src, int32_t* srcdst, int32_t len);
SpStatus sp_min_every_f32_ip(const float* src, float* srcdst, int32_t len);
SpStatus sp_max_every_i16_ip(const int16_t* src, int16_t* srcdst, int32_t len);
SpStatus sp_max_every_i32_ip(const int32_t* src, int32_t* srcdst, int32_t len);
SpStatus sp_max_every_f32_ip(const float* src, float* srcdst, int32_t len);

SP_END_DECLS

#endif /* SP_VECTOR_MINMAX_H */
