// Processor variants of the square-root family: every member of
// sp/vector/sqrt.h as name_v1 and name_v2, with the baseline's arguments,
// checks and status codes. The dispatched member (sp_sqrt_i16_ip_sfs_v1/_v2,
// row 40) is declared in sp/core/sp_dispatch.h.
#ifndef SP_V1_SQRT_H
#define SP_V1_SQRT_H

#include "sp/sp.h"
#include "sp/v1/variant.h"

SP_BEGIN_DECLS

SP_VARIANT_DECL(SpStatus, sp_sqrt_f32_ip, (float* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_sqrt_f32, (const float* src, float* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_sqrt_f64_ip, (double* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_sqrt_f64, (const double* src, double* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_sqrt_cf32_ip, (sp_cf32* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_sqrt_cf32, (const sp_cf32* src, sp_cf32* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_sqrt_cf64_ip, (sp_cf64* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_sqrt_cf64, (const sp_cf64* src, sp_cf64* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_sqrt_i16_sfs, (const int16_t* src, int16_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_sqrt_ci16_ip_sfs, (sp_ci16* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_sqrt_ci16_sfs, (const sp_ci16* src, sp_ci16* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_sqrt_u8_ip_sfs, (uint8_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_sqrt_u8_sfs, (const uint8_t* src, uint8_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_sqrt_u16_ip_sfs, (uint16_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_sqrt_u16_sfs, (const uint16_t* src, uint16_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_sqrt_i64_ip_sfs, (int64_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_sqrt_i64_sfs, (const int64_t* src, int64_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_sqrt_i32_i16_sfs, (const int32_t* src, int16_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_sqrt_i64_i16_sfs, (const int64_t* src, int16_t* dst, int32_t len, int32_t sf))

// Unchecked kernels of the unsigned roots (src may equal dst).
SP_VARIANT_DECL(void, sp_sqrt_kernel_u8, (const uint8_t* src, uint8_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(void, sp_sqrt_kernel_u16, (const uint16_t* src, uint16_t* dst, int32_t len, int32_t sf))

SP_END_DECLS

#endif  // SP_V1_SQRT_H
