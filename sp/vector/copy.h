// Copy, zero and fill of whole vectors of every element type.
//
// Every member returns SP_ERR_NULL for a null pointer (copy: src, then dst),
// SP_ERR_SIZE for len < 1, else SP_OK with the destination written. Only the
// element size matters; a float fill stores the value's bits unchanged.
// Source and destination of a copy must not overlap.
//
// Dispatched (baseline names, declared in sp/core/sp_dispatch.h):
// sp_copy_i16_v0, sp_copy_i32_v0, sp_zero_u8_v0, sp_zero_i16_v0,
// sp_zero_i32_v0, sp_set_i16_v0.
#ifndef SP_VECTOR_COPY_H
#define SP_VECTOR_COPY_H

#include "sp/sp.h"

SP_BEGIN_DECLS

SpStatus sp_copy_u8(const uint8_t* src, uint8_t* dst, int32_t len);
SpStatus sp_copy_ci16(const sp_ci16* src, sp_ci16* dst, int32_t len);
SpStatus sp_copy_f32(const float* src, float* dst, int32_t len);
SpStatus sp_copy_cf32(const sp_cf32* src, sp_cf32* dst, int32_t len);
SpStatus sp_copy_f64(const double* src, double* dst, int32_t len);
SpStatus sp_copy_ci32(const sp_ci32* src, sp_ci32* dst, int32_t len);
SpStatus sp_copy_i64(const int64_t* src, int64_t* dst, int32_t len);
SpStatus sp_copy_cf64(const sp_cf64* src, sp_cf64* dst, int32_t len);
SpStatus sp_copy_ci64(const sp_ci64* src, sp_ci64* dst, int32_t len);

SpStatus sp_zero_ci16(sp_ci16* dst, int32_t len);
SpStatus sp_zero_f32(float* dst, int32_t len);
SpStatus sp_zero_cf32(sp_cf32* dst, int32_t len);
SpStatus sp_zero_f64(double* dst, int32_t len);
SpStatus sp_zero_ci32(sp_ci32* dst, int32_t len);
SpStatus sp_zero_i64(int64_t* dst, int32_t len);
SpStatus sp_zero_cf64(sp_cf64* dst, int32_t len);
SpStatus sp_zero_ci64(sp_ci64* dst, int32_t len);

// sp_set_u8 stores the low 8 bits of val.
SpStatus sp_set_u8(int32_t val, uint8_t* dst, int32_t len);
SpStatus sp_set_ci16(sp_ci16 val, sp_ci16* dst, int32_t len);
SpStatus sp_set_i32(int32_t val, int32_t* dst, int32_t len);
SpStatus sp_set_f32(float val, float* dst, int32_t len);
SpStatus sp_set_cf32(sp_cf32 val, sp_cf32* dst, int32_t len);
SpStatus sp_set_ci32(sp_ci32 val, sp_ci32* dst, int32_t len);
SpStatus sp_set_i64(int64_t val, int64_t* dst, int32_t len);
SpStatus sp_set_f64(double val, double* dst, int32_t len);
SpStatus sp_set_ci64(sp_ci64 val, sp_ci64* dst, int32_t len);
SpStatus sp_set_cf64(sp_cf64 val, sp_cf64* dst, int32_t len);

SP_END_DECLS

#endif  // SP_VECTOR_COPY_H
