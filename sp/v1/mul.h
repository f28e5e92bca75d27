/* Processor variants 1 and 2 of the multiplications (sp/vector/mul.h): the
 * same arguments, checks, status codes and results as the baseline. The
 * three dispatched members (sp_mulc_i32_ip_sfs, sp_mulc_i16_sfs,
 * sp_mul_i16_sfs) are declared in sp/core/sp_dispatch.h. */
#ifndef SP_V1_MUL_H
#define SP_V1_MUL_H

#include "sp/sp.h"
#include "sp/v1/variant.h"

extern "C" {

SP_VARIANT_DECL(SpStatus, sp_mulc_u8_ip_sfs, (uint8_t val, uint8_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mulc_u8_sfs, (const uint8_t* src, uint8_t val, uint8_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_u8_ip_sfs, (const uint8_t* src, uint8_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_u8_sfs,
                (const uint8_t* src1, const uint8_t* src2, uint8_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_u8_i16, (const uint8_t* src1, const uint8_t* src2, int16_t* dst, int32_t len))

SP_VARIANT_DECL(SpStatus, sp_mulc_i16_ip, (int16_t val, int16_t* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mulc_i16_ip_sfs, (int16_t val, int16_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mulc_ci16_ip_sfs, (sp_ci16 val, sp_ci16* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mulc_ci16_sfs, (const sp_ci16* src, sp_ci16 val, sp_ci16* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_i16_ip, (const int16_t* src, int16_t* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mul_i16_ip_sfs, (const int16_t* src, int16_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_ci16_ip_sfs, (const sp_ci16* src, sp_ci16* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_i16, (const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mul_i16_f32, (const int16_t* src1, const int16_t* src2, float* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mul_i16_i32_sfs,
                (const int16_t* src1, const int16_t* src2, int32_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_u16_i16_sfs,
                (const uint16_t* src1, const int16_t* src2, int16_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_ci16_sfs,
                (const sp_ci16* src1, const sp_ci16* src2, sp_ci16* dst, int32_t len, int32_t sf))

SP_VARIANT_DECL(SpStatus, sp_mulc_i32_sfs, (const int32_t* src, int32_t val, int32_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mulc_ci32_ip_sfs, (sp_ci32 val, sp_ci32* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mulc_ci32_sfs, (const sp_ci32* src, sp_ci32 val, sp_ci32* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_i32_ci32_ip_sfs, (const int32_t* src, sp_ci32* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_i32_ci32_sfs,
                (const int32_t* src1, const sp_ci32* src2, sp_ci32* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_i32_ip_sfs, (const int32_t* src, int32_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_i32_sfs,
                (const int32_t* src1, const int32_t* src2, int32_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_ci32_ip_sfs, (const sp_ci32* src, sp_ci32* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_ci32_sfs,
                (const sp_ci32* src1, const sp_ci32* src2, sp_ci32* dst, int32_t len, int32_t sf))

SP_VARIANT_DECL(SpStatus, sp_mulc_f32_ip, (float val, float* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mulc_f32, (const float* src, float val, float* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mulc_cf32_ip, (sp_cf32 val, sp_cf32* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mulc_cf32, (const sp_cf32* src, sp_cf32 val, sp_cf32* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mul_f32_ip, (const float* src, float* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mul_f32, (const float* src1, const float* src2, float* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mul_cf32_ip, (const sp_cf32* src, sp_cf32* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mul_cf32, (const sp_cf32* src1, const sp_cf32* src2, sp_cf32* dst, int32_t len))
/* The complex float kernels (variant 2 has its own): they check nothing. */
SP_VARIANT_DECL(void, sp_mul_cf32_ip_k1, (const sp_cf32* src, sp_cf32* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_cf32_k1, (const sp_cf32* src1, const sp_cf32* src2, sp_cf32* dst, int32_t len))

SP_VARIANT_DECL(SpStatus, sp_mulc_f64_ip, (double val, double* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mulc_f64, (const double* src, double val, double* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mulc_cf64_ip, (sp_cf64 val, sp_cf64* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mulc_cf64, (const sp_cf64* src, sp_cf64 val, sp_cf64* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mul_f64_ip, (const double* src, double* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mul_f64, (const double* src1, const double* src2, double* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mul_cf64_ip, (const sp_cf64* src, sp_cf64* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mul_cf64, (const sp_cf64* src1, const sp_cf64* src2, sp_cf64* dst, int32_t len))

SP_VARIANT_DECL(SpStatus, sp_mulc_f32_i16, (const float* src, float val, int16_t* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mulc_f32_i16_sfs, (const float* src, float val, int16_t* dst, int32_t len, int32_t sf))

}  // extern "C"

#endif /* SP_V1_MUL_H */
