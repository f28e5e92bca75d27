// Dot products, processor variants 1 and 2: the members without a dispatch
// row and the kernels behind every member. The entries take the baseline's
// arguments, check them in its order and return its codes (sp/vector/dot.h);
// the rows' entries (sp_dot_i16_sfs_v1 ...) are declared in
// sp/core/sp_dispatch.h.
//
// 16-bit data give the baseline's results bit for bit. The members that sum
// in double (32-bit and 16-by-32-bit data, float data) keep a fixed set of
// partial sums per kernel, so their last bits can differ from the baseline's
// sequential sum once a partial sum passes 2^53; the double-summed integer
// members always sum and round to nearest, whatever the caller's MXCSR.
#ifndef SP_V1_DOT_H
#define SP_V1_DOT_H

#include "sp/sp.h"
#include "sp/v1/variant.h"

extern "C" {

SP_VARIANT_DECL(SpStatus, sp_dot_i16_f32, (const int16_t* src1, const int16_t* src2, int32_t len, float* out))
SP_VARIANT_DECL(SpStatus, sp_dot_ci16_ci32_sfs,
                (const sp_ci16* src1, const sp_ci16* src2, int32_t len, sp_ci32* out, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_dot_i16_ci16_ci32_sfs,
                (const int16_t* src1, const sp_ci16* src2, int32_t len, sp_ci32* out, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_dot_ci16_sfs,
                (const sp_ci16* src1, const sp_ci16* src2, int32_t len, sp_ci16* out, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_dot_i16_ci16_ci16_sfs,
                (const int16_t* src1, const sp_ci16* src2, int32_t len, sp_ci16* out, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_dot_ci16_ci64, (const sp_ci16* src1, const sp_ci16* src2, int32_t len, sp_ci64* out))
SP_VARIANT_DECL(SpStatus, sp_dot_i16_ci16_ci64, (const int16_t* src1, const sp_ci16* src2, int32_t len, sp_ci64* out))
SP_VARIANT_DECL(SpStatus, sp_dot_ci16_cf32, (const sp_ci16* src1, const sp_ci16* src2, int32_t len, sp_cf32* out))
SP_VARIANT_DECL(SpStatus, sp_dot_i16_ci16_cf32, (const int16_t* src1, const sp_ci16* src2, int32_t len, sp_cf32* out))

SP_VARIANT_DECL(SpStatus, sp_dot_ci32_sfs,
                (const sp_ci32* src1, const sp_ci32* src2, int32_t len, sp_ci32* out, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_dot_i32_ci32_ci32_sfs,
                (const int32_t* src1, const sp_ci32* src2, int32_t len, sp_ci32* out, int32_t sf))

SP_VARIANT_DECL(SpStatus, sp_dot_f32_f64, (const float* src1, const float* src2, int32_t len, double* out))
SP_VARIANT_DECL(SpStatus, sp_dot_cf32_cf64, (const sp_cf32* src1, const sp_cf32* src2, int32_t len, sp_cf64* out))
SP_VARIANT_DECL(SpStatus, sp_dot_f32_cf32_cf64, (const float* src1, const sp_cf32* src2, int32_t len, sp_cf64* out))
SP_VARIANT_DECL(SpStatus, sp_dot_f32, (const float* src1, const float* src2, int32_t len, float* out))
SP_VARIANT_DECL(SpStatus, sp_dot_cf32, (const sp_cf32* src1, const sp_cf32* src2, int32_t len, sp_cf32* out))
SP_VARIANT_DECL(SpStatus, sp_dot_f32_cf32, (const float* src1, const sp_cf32* src2, int32_t len, sp_cf32* out))
SP_VARIANT_DECL(SpStatus, sp_dot_f64, (const double* src1, const double* src2, int32_t len, double* out))
SP_VARIANT_DECL(SpStatus, sp_dot_cf64, (const sp_cf64* src1, const sp_cf64* src2, int32_t len, sp_cf64* out))
SP_VARIANT_DECL(SpStatus, sp_dot_f64_cf64, (const double* src1, const sp_cf64* src2, int32_t len, sp_cf64* out))

// ---- Kernels (unchecked: valid pointers, len >= 1) ----

// Exact 64-bit sums of 16-bit products (two for complex results, real first).
SP_VARIANT_DECL(void, sp_dot_kernel_i16, (const int16_t* src1, const int16_t* src2, int32_t len, int64_t* sum))
SP_VARIANT_DECL(void, sp_dot_i16_i32_sfs_k1, (const int16_t* src1, const int16_t* src2, int64_t len, int64_t* sum))
SP_VARIANT_DECL(void, sp_dot_kernel_ci16, (const sp_ci16* src1, const sp_ci16* src2, int32_t len, int64_t sum[2]))
SP_VARIANT_DECL(void, sp_dot_kernel_i16_ci16, (const int16_t* src1, const sp_ci16* src2, int32_t len, int64_t sum[2]))

// Sums in double, times *mul (2^-sf), rounded to nearest and saturated.
SP_VARIANT_DECL(void, sp_dot_i32_sfs_k1,
                (const int32_t* src1, const int32_t* src2, int32_t len, int32_t* out, const double* mul))
SP_VARIANT_DECL(void, sp_dot_i16_i32_i32_sfs_k1,
                (const int16_t* src1, const int32_t* src2, int32_t len, int32_t* out, const double* mul))
SP_VARIANT_DECL(void, sp_dot_ci32_sfs_k1,
                (const sp_ci32* src1, const sp_ci32* src2, int32_t len, sp_ci32* out, const double* mul))
SP_VARIANT_DECL(void, sp_dot_i32_ci32_ci32_sfs_k1,
                (const int32_t* src1, const sp_ci32* src2, int32_t len, sp_ci32* out, const double* mul))

// Float data.
SP_VARIANT_DECL(void, sp_dot_f32_f64_k1, (const float* src1, const float* src2, int32_t len, double* out))
SP_VARIANT_DECL(void, sp_dot_f32_cf32_cf64_k1, (const float* src1, const sp_cf32* src2, int32_t len, sp_cf64* out))
SP_VARIANT_DECL(void, sp_dot_cf32_cf64_k1, (const sp_cf32* src1, const sp_cf32* src2, int32_t len, sp_cf64* out))
SP_VARIANT_DECL(void, sp_dot_kernel_f32, (const float* src1, const float* src2, int32_t len, float* out))
SP_VARIANT_DECL(void, sp_dot_kernel_f32_cf32, (const float* src1, const sp_cf32* src2, int32_t len, sp_cf32* out))
SP_VARIANT_DECL(void, sp_dot_kernel_cf32, (const sp_cf32* src1, const sp_cf32* src2, int32_t len, sp_cf32* out))
SP_VARIANT_DECL(void, sp_dot_kernel_f64, (const double* src1, const double* src2, int32_t len, double* out))
SP_VARIANT_DECL(void, sp_dot_kernel_f64_cf64, (const double* src1, const sp_cf64* src2, int32_t len, sp_cf64* out))
SP_VARIANT_DECL(void, sp_dot_kernel_cf64, (const sp_cf64* src1, const sp_cf64* src2, int32_t len, sp_cf64* out))

}  // extern "C"

#endif  // SP_V1_DOT_H
