/* Shifts of every element by a constant count sh: left shifts and logical
 * right shifts of u8 and u16 data, left shifts of i16 and i32, arithmetic
 * right shifts of i16 and i32. Bits shifted out are lost (no saturation); a
 * count at or above the element width gives a defined result; a negative
 * count is SP_ERR_SHIFT.
 *
 * Three check orders:
 * - in-place zeroing forms (left shifts, unsigned right shifts): a count at
 *   or above the width forwards to the zero operation (its status), then
 *   srcdst, len, sh < 0; sh 0 changes nothing;
 * - out-of-place zeroing forms: sh 0 forwards to the copy operation; a count
 *   at or above the width checks src, then forwards (dst, len) to the zero
 *   operation; then src, dst, len, sh < 0;
 * - arithmetic right shifts: sh 0 forwards to copy (out-of-place only); then
 *   pointers, len, sh < 0; counts past the width act as width - 1.
 *
 * Dispatched (baseline names, declared in sp/core/sp_dispatch.h):
 * sp_rshift_i32_v0, sp_rshift_i16_ip_v0, sp_rshift_i16_v0,
 * sp_lshift_i16_ip_v0, sp_rshift_i32_ip_v0, sp_lshift_i16_v0,
 * sp_lshift_i32_ip_v0. */
#ifndef SP_VECTOR_SHIFT_H
#define SP_VECTOR_SHIFT_H

#include "sp/sp.h"

SP_BEGIN_DECLS

SpStatus sp_lshift_u8_ip(int32_t sh, uint8_t* srcdst, int32_t len);
SpStatus sp_lshift_u8(const uint8_t* src, int32_t sh, uint8_t* dst, int32_t len);
SpStatus sp_lshift_u16_ip(int32_t sh, uint16_t* srcdst, int32_t len);
SpStatus sp_lshift_u16(const uint16_t* src, int32_t sh, uint16_t* dst, int32_t len);
SpStatus sp_lshift_i32(const int32_t* src, int32_t sh, int32_t* dst, int32_t len);
SpStatus sp_rshift_u8_ip(int32_t sh, uint8_t* srcdst, int32_t len);
SpStatus sp_rshift_u8(const uint8_t* src, int32_t sh, uint8_t* dst, int32_t len);
SpStatus sp_rshift_u16_ip(int32_t sh, uint16_t* srcdst, int32_t len);
SpStatus sp_rshift_u16(const uint16_t* src, int32_t sh, uint16_t* dst, int32_t len);

SP_END_DECLS

#endif /* SP_VECTOR_SHIFT_H */
