/* Square roots: element-wise roots of float, double and complex vectors, and
 * scaled integer roots (the root times 2^-sf, rounded to nearest with ties to
 * even, saturated) of 8-bit, 16-bit, complex 16-bit and 64-bit vectors and of
 * 32- and 64-bit vectors into 16-bit results.
 *
 * Every member checks its pointers (sources first, SP_ERR_NULL), then len
 * (SP_ERR_SIZE). Members that check signs still compute the whole vector and
 * return SP_WARN_SQRT_NEGATIVE when they met a negative input: that element
 * becomes 0 (integers) or the negative-input marker (a quiet NaN with the
 * sign set; float members also mark a NaN input). In-place and out-of-place
 * twins compute the same results.
 *
 * Dispatched (baseline name, declared in sp/core/sp_dispatch.h):
 * sp_sqrt_i16_ip_sfs_v0. */
#ifndef SP_VECTOR_SQRT_H
#define SP_VECTOR_SQRT_H

#include "sp/sp.h"

SP_BEGIN_DECLS

SpStatus sp_sqrt_f32_ip(float* srcdst, int32_t len);
SpStatus sp_sqrt_f32(const float* src, float* dst, int32_t len);
SpStatus sp_sqrt_f64_ip(double* srcdst, int32_t len);
SpStatus sp_sqrt_f64(const double* src, double* dst, int32_t len);
/* Principal roots, computed in double precision; status always SP_OK. */
SpStatus sp_sqrt_cf32_ip(sp_cf32* srcdst, int32_t len);
SpStatus sp_sqrt_cf32(const sp_cf32* src, sp_cf32* dst, int32_t len);
SpStatus sp_sqrt_cf64_ip(sp_cf64* srcdst, int32_t len);
SpStatus sp_sqrt_cf64(const sp_cf64* src, sp_cf64* dst, int32_t len);

SpStatus sp_sqrt_i16_sfs(const int16_t* src, int16_t* dst, int32_t len, int32_t sf);
SpStatus sp_sqrt_ci16_ip_sfs(sp_ci16* srcdst, int32_t len, int32_t sf);
SpStatus sp_sqrt_ci16_sfs(const sp_ci16* src, sp_ci16* dst, int32_t len, int32_t sf);
SpStatus sp_sqrt_u8_ip_sfs(uint8_t* srcdst, int32_t len, int32_t sf);
SpStatus sp_sqrt_u8_sfs(const uint8_t* src, uint8_t* dst, int32_t len, int32_t sf);
SpStatus sp_sqrt_u16_ip_sfs(uint16_t* srcdst, int32_t len, int32_t sf);
SpStatus sp_sqrt_u16_sfs(const uint16_t* src, uint16_t* dst, int32_t len, int32_t sf);
SpStatus sp_sqrt_i64_ip_sfs(int64_t* srcdst, int32_t len, int32_t sf);
SpStatus sp_sqrt_i64_sfs(const int64_t* src, int64_t* dst, int32_t len, int32_t sf);
SpStatus sp_sqrt_i32_i16_sfs(const int32_t* src, int16_t* dst, int32_t len, int32_t sf);
SpStatus sp_sqrt_i64_i16_sfs(const int64_t* src, int16_t* dst, int32_t len, int32_t sf);

SP_END_DECLS

#endif /* SP_VECTOR_SQRT_H */
