// Sums, processor variants 1 and 2: the members without a dispatch row and
// the kernels behind every member (rows 14 and 34, sp_sum_i16_i32_sfs_v1/_v2
// and sp_sum_i32_sfs_v1/_v2, are declared in sp/core/sp_dispatch.h).
// Arguments, checks and codes are the baseline's (sp/vector/sum.h).
//
// Integer sums are exact and equal the baseline's whatever the caller's
// MXCSR. Float sums keep fixed partial sums (so their last bits can differ
// from the baseline's), and the single-precision ones honour the hint:
// SP_HINT_FAST adds in single precision within blocks of 32768 floats.
#ifndef SP_V1_SUM_H
#define SP_V1_SUM_H

#include "sp/sp.h"
#include "sp/v1/variant.h"

extern "C" {

SP_VARIANT_DECL(SpStatus, sp_sum_i16_sfs, (const int16_t* src, int32_t len, int16_t* out, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_sum_ci16_ci32_sfs, (const sp_ci16* src, int32_t len, sp_ci32* out, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_sum_ci16_sfs, (const sp_ci16* src, int32_t len, sp_ci16* out, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_sum_f32, (const float* src, int32_t len, float* out, SpAlgHint hint))
SP_VARIANT_DECL(SpStatus, sp_sum_cf32, (const sp_cf32* src, int32_t len, sp_cf32* out, SpAlgHint hint))
SP_VARIANT_DECL(SpStatus, sp_sum_f64, (const double* src, int32_t len, double* out))
SP_VARIANT_DECL(SpStatus, sp_sum_cf64, (const sp_cf64* src, int32_t len, sp_cf64* out))

// ---- Kernels (unchecked: valid pointers, len >= 1) ----

// The exact 64-bit sum of 32-bit data, scaled and saturated into *out.
SP_VARIANT_DECL(void, sp_sum_i32_sfs_k1, (const int32_t* src, int32_t len, int32_t* out, int32_t sf))
// 16-bit data: k2 stores the exact sum as a double (two for complex data),
// k3 scales it (2^-sf from its exponent field), rounds to nearest and
// saturates; k1 runs both.
SP_VARIANT_DECL(int32_t, sp_sum_i16_i32_sfs_k1, (const int16_t* src, int32_t len, int32_t sf))
SP_VARIANT_DECL(void, sp_sum_i16_i32_sfs_k2, (const int16_t* src, double* sum, int32_t len))
SP_VARIANT_DECL(int32_t, sp_sum_i16_i32_sfs_k3, (const double* sum, int32_t sf))
SP_VARIANT_DECL(void, sp_sum_ci16_ci32_sfs_k1, (const sp_ci16* src, int32_t len, sp_ci32* out, int32_t sf))
SP_VARIANT_DECL(void, sp_sum_ci16_ci32_sfs_k2, (const sp_ci16* src, double sum[2], int32_t len))
SP_VARIANT_DECL(void, sp_sum_ci16_ci32_sfs_k3, (const double sum[2], sp_ci32* out, int32_t sf))
// Float data: the hint picks single-precision blocks (1) or double sums.
SP_VARIANT_DECL(double, sp_sum_f32_hint, (const float* src, int32_t len, SpAlgHint hint))
SP_VARIANT_DECL(void, sp_sum_cf32_hint, (const sp_cf32* src, int32_t len, double sum[2], SpAlgHint hint))
SP_VARIANT_DECL(void, sp_sum_f32_blocks, (const float* src, int32_t len, double* sum))
SP_VARIANT_DECL(void, sp_sum_cf32_blocks, (const sp_cf32* src, int32_t len, double sum[2]))
SP_VARIANT_DECL(void, sp_sum_f32_double, (const float* src, int32_t len, double* sum))
SP_VARIANT_DECL(void, sp_sum_cf32_double, (const sp_cf32* src, int32_t len, double sum[2]))
// One block of single-precision sums (count 0 to 32768 floats from *pos,
// which moves past them): its two partial sums, lanes 0 + 2 and 1 + 3 of
// the four-lane accumulator. The aligned one needs *pos 16-byte aligned.
typedef struct {
  float even, odd;
} sp_f32_parts;
SP_VARIANT_DECL(sp_f32_parts, sp_sum_block_f32_aligned, (const float** pos, int32_t count))
SP_VARIANT_DECL(sp_f32_parts, sp_sum_block_f32_unaligned, (const float** pos, int32_t count))
SP_VARIANT_DECL(void, sp_sum_f64_k1, (const double* src, int32_t len, double* out))
SP_VARIANT_DECL(void, sp_sum_cf64_k1, (const sp_cf64* src, int32_t len, sp_cf64* out))

}  // extern "C"

#endif  // SP_V1_SUM_H
