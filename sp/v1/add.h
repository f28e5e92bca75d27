// Processor variants of the addition family: every member of
// sp/vector/add.h as name_v1 and name_v2, with the baseline's arguments,
// checks and status codes. The two dispatched members (sp_add_i16_ip_v1/_v2,
// sp_add_i32_ip_sfs_v1/_v2) are declared in sp/core/sp_dispatch.h.
//
// The u8 non-zero kernels are shared with the u8 constant multiplications:
// each byte becomes 255 where it is not 0 (k4 of the constant additions).
#ifndef SP_V1_ADD_H
#define SP_V1_ADD_H

#include "sp/sp.h"
#include "sp/v1/variant.h"

// The declarations are grouped by element type: 8- and 16-bit unsigned, 16-bit signed and complex,
// 32-bit, float, then double. Each member returning SpStatus takes an int32_t length. The two
// shared kernels at the end instead return nothing and take an int64_t length, so they report no
// status and rely on their callers for the length and pointer conditions stated above them.
SP_BEGIN_DECLS

SP_VARIANT_DECL(SpStatus, sp_addc_u8_ip_sfs, (uint8_t val, uint8_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_addc_u8_sfs, (const uint8_t* src, uint8_t val, uint8_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_add_u8_ip_sfs, (const uint8_t* src, uint8_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_add_u8_sfs,
                (const uint8_t* src1, const uint8_t* src2, uint8_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_add_u8_i16, (const uint8_t* src1, const uint8_t* src2, int16_t* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_add_u16, (const uint16_t* src1, const uint16_t* src2, uint16_t* dst, int32_t len))

SP_VARIANT_DECL(SpStatus, sp_addc_i16_ip, (int16_t val, int16_t* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_addc_i16_ip_sfs, (int16_t val, int16_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_addc_i16_sfs, (const int16_t* src, int16_t val, int16_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_addc_ci16_ip_sfs, (sp_ci16 val, sp_ci16* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_addc_ci16_sfs, (const sp_ci16* src, sp_ci16 val, sp_ci16* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_add_ci16_ip_sfs, (const sp_ci16* src, sp_ci16* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_add_i16_ip_sfs, (const int16_t* src, int16_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_add_i16, (const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_add_i16_i32_ip, (const int16_t* src, int32_t* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_add_i16_f32, (const int16_t* src1, const int16_t* src2, float* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_add_ci16_sfs,
                (const sp_ci16* src1, const sp_ci16* src2, sp_ci16* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_add_i16_sfs,
                (const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len, int32_t sf))

SP_VARIANT_DECL(SpStatus, sp_add_u32, (const uint32_t* src1, const uint32_t* src2, uint32_t* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_addc_i32_ip_sfs, (int32_t val, int32_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_addc_i32_sfs, (const int32_t* src, int32_t val, int32_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_addc_ci32_ip_sfs, (sp_ci32 val, sp_ci32* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_addc_ci32_sfs, (const sp_ci32* src, sp_ci32 val, sp_ci32* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_add_ci32_ip_sfs, (const sp_ci32* src, sp_ci32* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_add_ci32_sfs,
                (const sp_ci32* src1, const sp_ci32* src2, sp_ci32* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_add_i32_sfs,
                (const int32_t* src1, const int32_t* src2, int32_t* dst, int32_t len, int32_t sf))

SP_VARIANT_DECL(SpStatus, sp_addc_f32_ip, (float val, float* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_addc_f32, (const float* src, float val, float* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_addc_cf32_ip, (sp_cf32 val, sp_cf32* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_addc_cf32, (const sp_cf32* src, sp_cf32 val, sp_cf32* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_add_cf32_ip, (const sp_cf32* src, sp_cf32* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_add_cf32, (const sp_cf32* src1, const sp_cf32* src2, sp_cf32* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_add_f32_ip, (const float* src, float* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_add_f32, (const float* src1, const float* src2, float* dst, int32_t len))

SP_VARIANT_DECL(SpStatus, sp_addc_f64_ip, (double val, double* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_addc_f64, (const double* src, double val, double* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_addc_cf64_ip, (sp_cf64 val, sp_cf64* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_addc_cf64, (const sp_cf64* src, sp_cf64 val, sp_cf64* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_add_cf64_ip, (const sp_cf64* src, sp_cf64* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_add_cf64, (const sp_cf64* src1, const sp_cf64* src2, sp_cf64* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_add_f64_ip, (const double* src, double* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_add_f64, (const double* src1, const double* src2, double* dst, int32_t len))

// Kernels shared with the u8 constant multiplications (len >= 1, non-null).
SP_VARIANT_DECL(void, sp_addc_u8_ip_sfs_k4, (uint8_t* srcdst, int64_t len))
SP_VARIANT_DECL(void, sp_addc_u8_sfs_k4, (const uint8_t* src, uint8_t* dst, int64_t len))

SP_END_DECLS

#endif  // SP_V1_ADD_H
