// Copy, zero and fill, processor variants 1 and 2: the entries of every
// element type (same arguments, checks and codes as the baseline), the fill
// wrappers and the byte-level kernels behind them. Byte and element counts
// reach the kernels in 64 bits.
//
// Dispatched (declared in sp/core/sp_dispatch.h): sp_copy_i16, sp_copy_i32,
// sp_zero_u8, sp_zero_i16, sp_zero_i32, sp_set_i16 (_v1 and _v2).
#ifndef SP_V1_COPY_H
#define SP_V1_COPY_H

#include "sp/sp.h"
#include "sp/v1/variant.h"

extern "C" {

// ---- Entries ----
SP_VARIANT_DECL(SpStatus, sp_copy_u8, (const uint8_t* src, uint8_t* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_copy_i16, (const int16_t* src, int16_t* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_copy_ci16, (const sp_ci16* src, sp_ci16* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_copy_f32, (const float* src, float* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_copy_i32, (const int32_t* src, int32_t* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_copy_cf32, (const sp_cf32* src, sp_cf32* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_copy_f64, (const double* src, double* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_copy_ci32, (const sp_ci32* src, sp_ci32* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_copy_i64, (const int64_t* src, int64_t* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_copy_cf64, (const sp_cf64* src, sp_cf64* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_copy_ci64, (const sp_ci64* src, sp_ci64* dst, int32_t len))

SP_VARIANT_DECL(SpStatus, sp_zero_u8, (uint8_t* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_zero_i16, (int16_t* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_zero_ci16, (sp_ci16* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_zero_f32, (float* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_zero_i32, (int32_t* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_zero_cf32, (sp_cf32* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_zero_f64, (double* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_zero_ci32, (sp_ci32* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_zero_i64, (int64_t* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_zero_cf64, (sp_cf64* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_zero_ci64, (sp_ci64* dst, int32_t len))

// sp_set_u8 stores the low 8 bits of val; the float fills store the value's
// bits unchanged.
SP_VARIANT_DECL(SpStatus, sp_set_u8, (int32_t val, uint8_t* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_set_i16, (int16_t val, int16_t* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_set_ci16, (sp_ci16 val, sp_ci16* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_set_i32, (int32_t val, int32_t* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_set_f32, (float val, float* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_set_cf32, (sp_cf32 val, sp_cf32* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_set_ci32, (sp_ci32 val, sp_ci32* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_set_i64, (int64_t val, int64_t* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_set_f64, (double val, double* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_set_ci64, (sp_ci64 val, sp_ci64* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_set_cf64, (sp_cf64 val, sp_cf64* dst, int32_t len))

// ---- Fill wrappers: keep the value in their frame, pass its address ----
SP_VARIANT_DECL(void, sp_set_bytes, (int32_t val, void* dst, int64_t nbytes))
SP_VARIANT_DECL(void, sp_set_kernel_i16, (int16_t val, void* dst, int64_t count))
SP_VARIANT_DECL(void, sp_set_kernel_i32, (int32_t val, void* dst, int64_t count))
SP_VARIANT_DECL(void, sp_set_kernel_i64, (int64_t val, void* dst, int64_t count))
SP_VARIANT_DECL(void, sp_set_kernel_ci64, (int64_t re, int64_t im, void* dst, int64_t count))

// ---- Kernels: check nothing, count at least 1, return dst ----
// Copy: source and destination must not overlap. Variant 2's copy kernel is
// its own design (sp/v2/copy_bytes.h); both leave the same bytes.
SP_VARIANT_DECL(void*, sp_copy_bytes, (const void* src, void* dst, int64_t nbytes))
SP_VARIANT_DECL(void*, sp_zero_bytes, (void* dst, int64_t nbytes))
SP_VARIANT_DECL(void*, sp_set_bytes_k1, (const void* pattern, void* dst, int64_t nbytes))
SP_VARIANT_DECL(void*, sp_set_kernel_i16_k1, (const void* pattern, void* dst, int64_t count))
SP_VARIANT_DECL(void*, sp_set_kernel_i32_k1, (const void* pattern, void* dst, int64_t count))
SP_VARIANT_DECL(void*, sp_set_kernel_i64_k1, (const void* pattern, void* dst, int64_t count))
SP_VARIANT_DECL(void*, sp_set_kernel_ci64_k1, (const void* pattern, void* dst, int64_t count))

// The cache size in bytes the large-block paths decide by (0: unknown);
// per_core != 0 divides it by the package's cores as the variant-1 copy does.
// The kernels make this lookup themselves; this is its window for tests.
SP_VARIANT_DECL(uint64_t, sp_cache_size_bytes, (int32_t per_core))

}  // extern "C"

#endif  // SP_V1_COPY_H
