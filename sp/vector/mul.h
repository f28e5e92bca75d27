// Multiplication: element-wise products of two vectors and products with a
// constant.
//
// Products are formed exactly (complex parts ac - bd and ad + bc, never
// conjugated), then the _sfs members scale by 2^-sf with ties to even and
// saturate. Checks: pointers in argument order (SP_ERR_NULL), then len < 1
// (SP_ERR_SIZE). Constant shortcuts (after the checks): an integer constant 0
// clears the destination, 1 at sf 0 leaves it unchanged or copies; a float
// constant equal to 1 or NaN leaves it unchanged or copies, one equal to 0
// clears it.
//
// Dispatched (declared in sp/core/sp_dispatch.h): sp_mul_i16_sfs_v0,
// sp_mulc_i16_sfs_v0, sp_mulc_i32_ip_sfs_v0.
#ifndef SP_VECTOR_MUL_H
#define SP_VECTOR_MUL_H

#include "sp/sp.h"

SP_BEGIN_DECLS

SpStatus sp_mulc_u8_ip_sfs(uint8_t val, uint8_t* srcdst, int32_t len, int32_t sf);
SpStatus sp_mulc_u8_sfs(const uint8_t* src, uint8_t val, uint8_t* dst, int32_t len, int32_t sf);
SpStatus sp_mul_u8_ip_sfs(const uint8_t* src, uint8_t* srcdst, int32_t len, int32_t sf);
SpStatus sp_mul_u8_sfs(const uint8_t* src1, const uint8_t* src2, uint8_t* dst, int32_t len, int32_t sf);
// The low 16 bits of the unsigned product (at most 65025).
SpStatus sp_mul_u8_i16(const uint8_t* src1, const uint8_t* src2, int16_t* dst, int32_t len);

SpStatus sp_mulc_i16_ip(int16_t val, int16_t* srcdst, int32_t len);
SpStatus sp_mulc_i16_ip_sfs(int16_t val, int16_t* srcdst, int32_t len, int32_t sf);
SpStatus sp_mulc_ci16_ip_sfs(sp_ci16 val, sp_ci16* srcdst, int32_t len, int32_t sf);
SpStatus sp_mulc_ci16_sfs(const sp_ci16* src, sp_ci16 val, sp_ci16* dst, int32_t len, int32_t sf);
SpStatus sp_mul_i16_ip(const int16_t* src, int16_t* srcdst, int32_t len);
SpStatus sp_mul_i16_ip_sfs(const int16_t* src, int16_t* srcdst, int32_t len, int32_t sf);
SpStatus sp_mul_ci16_ip_sfs(const sp_ci16* src, sp_ci16* srcdst, int32_t len, int32_t sf);
SpStatus sp_mul_i16(const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len);
SpStatus sp_mul_i16_f32(const int16_t* src1, const int16_t* src2, float* dst, int32_t len);
SpStatus sp_mul_i16_i32_sfs(const int16_t* src1, const int16_t* src2, int32_t* dst, int32_t len, int32_t sf);
SpStatus sp_mul_u16_i16_sfs(const uint16_t* src1, const int16_t* src2, int16_t* dst, int32_t len, int32_t sf);
SpStatus sp_mul_ci16_sfs(const sp_ci16* src1, const sp_ci16* src2, sp_ci16* dst, int32_t len, int32_t sf);

SpStatus sp_mulc_i32_sfs(const int32_t* src, int32_t val, int32_t* dst, int32_t len, int32_t sf);
SpStatus sp_mulc_ci32_ip_sfs(sp_ci32 val, sp_ci32* srcdst, int32_t len, int32_t sf);
SpStatus sp_mulc_ci32_sfs(const sp_ci32* src, sp_ci32 val, sp_ci32* dst, int32_t len, int32_t sf);
// Both parts of the complex element times the real src element.
SpStatus sp_mul_i32_ci32_ip_sfs(const int32_t* src, sp_ci32* srcdst, int32_t len, int32_t sf);
SpStatus sp_mul_i32_ci32_sfs(const int32_t* src1, const sp_ci32* src2, sp_ci32* dst, int32_t len, int32_t sf);
SpStatus sp_mul_i32_ip_sfs(const int32_t* src, int32_t* srcdst, int32_t len, int32_t sf);
SpStatus sp_mul_i32_sfs(const int32_t* src1, const int32_t* src2, int32_t* dst, int32_t len, int32_t sf);
SpStatus sp_mul_ci32_ip_sfs(const sp_ci32* src, sp_ci32* srcdst, int32_t len, int32_t sf);
SpStatus sp_mul_ci32_sfs(const sp_ci32* src1, const sp_ci32* src2, sp_ci32* dst, int32_t len, int32_t sf);

SpStatus sp_mulc_f32_ip(float val, float* srcdst, int32_t len);
SpStatus sp_mulc_f32(const float* src, float val, float* dst, int32_t len);
SpStatus sp_mulc_cf32_ip(sp_cf32 val, sp_cf32* srcdst, int32_t len);
SpStatus sp_mulc_cf32(const sp_cf32* src, sp_cf32 val, sp_cf32* dst, int32_t len);
SpStatus sp_mul_f32_ip(const float* src, float* srcdst, int32_t len);
SpStatus sp_mul_f32(const float* src1, const float* src2, float* dst, int32_t len);
SpStatus sp_mul_cf32_ip(const sp_cf32* src, sp_cf32* srcdst, int32_t len);
SpStatus sp_mul_cf32(const sp_cf32* src1, const sp_cf32* src2, sp_cf32* dst, int32_t len);

SpStatus sp_mulc_f64_ip(double val, double* srcdst, int32_t len);
SpStatus sp_mulc_f64(const double* src, double val, double* dst, int32_t len);
SpStatus sp_mulc_cf64_ip(sp_cf64 val, sp_cf64* srcdst, int32_t len);
SpStatus sp_mulc_cf64(const sp_cf64* src, sp_cf64 val, sp_cf64* dst, int32_t len);
SpStatus sp_mul_f64_ip(const double* src, double* srcdst, int32_t len);
SpStatus sp_mul_f64(const double* src1, const double* src2, double* dst, int32_t len);
SpStatus sp_mul_cf64_ip(const sp_cf64* src, sp_cf64* srcdst, int32_t len);
SpStatus sp_mul_cf64(const sp_cf64* src1, const sp_cf64* src2, sp_cf64* dst, int32_t len);

// Single-precision product rounded to 16 bits, halves away from zero, then
// saturated; NaN gives 0.
SpStatus sp_mulc_f32_i16(const float* src, float val, int16_t* dst, int32_t len);
// The same with val times 2^-sf (formed in single precision; where that
// overflows or vanishes though val is finite and not zero, the float nearest
// each exact product) and the product clamped to [-32768, 32767] before
// rounding.
SpStatus sp_mulc_f32_i16_sfs(const float* src, float val, int16_t* dst, int32_t len, int32_t sf);

SP_END_DECLS

#endif  // SP_VECTOR_MUL_H
