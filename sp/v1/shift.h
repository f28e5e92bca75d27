// Shifts by a constant count, processor variants 1 and 2: the entries keep
// the baseline's three check orders and special cases (a count of 0 copies
// or changes nothing, a count at or above the width zeroes or, for the
// arithmetic shifts, leaves the sign) and hand every other count to a kernel
// that shifts 16 bytes at a time.
//
// Dispatched (declared in sp/core/sp_dispatch.h): sp_rshift_i32,
// sp_rshift_i16_ip, sp_rshift_i16, sp_lshift_i16_ip, sp_rshift_i32_ip,
// sp_lshift_i16, sp_lshift_i32_ip (_v1 and _v2).
#ifndef SP_V1_SHIFT_H
#define SP_V1_SHIFT_H

#include "sp/sp.h"
#include "sp/v1/variant.h"

extern "C" {

// ---- Entries without a dispatch row ----
SP_VARIANT_DECL(SpStatus, sp_lshift_u8_ip, (int32_t sh, uint8_t* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_lshift_u8, (const uint8_t* src, int32_t sh, uint8_t* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_lshift_u16_ip, (int32_t sh, uint16_t* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_lshift_u16, (const uint16_t* src, int32_t sh, uint16_t* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_lshift_i32, (const int32_t* src, int32_t sh, int32_t* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_rshift_u8_ip, (int32_t sh, uint8_t* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_rshift_u8, (const uint8_t* src, int32_t sh, uint8_t* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_rshift_u16_ip, (int32_t sh, uint16_t* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_rshift_u16, (const uint16_t* src, int32_t sh, uint16_t* dst, int32_t len))

// ---- Kernels: sh 1..width-1, len at least 1, nothing checked ----
SP_VARIANT_DECL(void, sp_lshift_u8_ip_k1, (int32_t sh, uint8_t* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_lshift_u8_k1, (const uint8_t* src, int32_t sh, uint8_t* dst, int32_t len))
SP_VARIANT_DECL(void, sp_rshift_u8_ip_k1, (int32_t sh, uint8_t* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_rshift_u8_k1, (const uint8_t* src, int32_t sh, uint8_t* dst, int32_t len))
SP_VARIANT_DECL(void, sp_lshift_u16_ip_k1, (int32_t sh, uint16_t* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_lshift_u16_k1, (const uint16_t* src, int32_t sh, uint16_t* dst, int32_t len))
SP_VARIANT_DECL(void, sp_rshift_u16_ip_k1, (int32_t sh, uint16_t* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_rshift_u16_k1, (const uint16_t* src, int32_t sh, uint16_t* dst, int32_t len))
SP_VARIANT_DECL(void, sp_rshift_i16_ip_k1, (int32_t sh, int16_t* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_rshift_i16_k1, (const int16_t* src, int32_t sh, int16_t* dst, int32_t len))
SP_VARIANT_DECL(void, sp_lshift_i32_ip_k1, (int32_t sh, int32_t* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_lshift_i32_k1, (const int32_t* src, int32_t sh, int32_t* dst, int32_t len))
SP_VARIANT_DECL(void, sp_rshift_i32_ip_k1, (int32_t sh, int32_t* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_rshift_i32_k1, (const int32_t* src, int32_t sh, int32_t* dst, int32_t len))

}  // extern "C"

#endif  // SP_V1_SHIFT_H
