// Norms, processor variants 1 and 2: the members without a dispatch row and
// the kernels behind every member (row 18's entry,
// sp_norm_l2sqr_i16_i64_sfs_v1/_v2, is declared in sp/core/sp_dispatch.h).
// Arguments, checks and codes are the baseline's (sp/vector/norm.h).
//
// 16-bit norms are exact and equal the baseline's. Float and double norms
// keep eight (four) partial lanes, so sums can differ from the baseline's in
// the last bits; the float L2 norms square and add in single precision (the
// baseline in double), and the float difference is rounded to float before
// squaring.
#ifndef SP_V1_NORM_H
#define SP_V1_NORM_H

#include "sp/sp.h"
#include "sp/v1/variant.h"

extern "C" {

#define SP_NORM1_DECL(name, T, O) SP_VARIANT_DECL(SpStatus, name, (const T* src, int32_t len, O* out))
#define SP_NORM2_DECL(name, T, O) \
  SP_VARIANT_DECL(SpStatus, name, (const T* src1, const T* src2, int32_t len, O* out))
#define SP_NORM1_SFS_DECL(name, O) \
  SP_VARIANT_DECL(SpStatus, name, (const int16_t* src, int32_t len, O* out, int32_t sf))
#define SP_NORM2_SFS_DECL(name, O) \
  SP_VARIANT_DECL(SpStatus, name, (const int16_t* src1, const int16_t* src2, int32_t len, O* out, int32_t sf))

SP_NORM1_DECL(sp_norm_inf_f32, float, float)
SP_NORM1_DECL(sp_norm_l1_f32, float, float)
SP_NORM1_DECL(sp_norm_l2_f32, float, float)
SP_NORM1_DECL(sp_norm_inf_f64, double, double)
SP_NORM1_DECL(sp_norm_l1_f64, double, double)
SP_NORM1_DECL(sp_norm_l2_f64, double, double)
SP_NORM2_DECL(sp_normdiff_inf_f32, float, float)
SP_NORM2_DECL(sp_normdiff_l1_f32, float, float)
SP_NORM2_DECL(sp_normdiff_l2_f32, float, float)
SP_NORM2_DECL(sp_normdiff_inf_f64, double, double)
SP_NORM2_DECL(sp_normdiff_l1_f64, double, double)
SP_NORM2_DECL(sp_normdiff_l2_f64, double, double)

SP_NORM1_DECL(sp_norm_inf_i16_f32, int16_t, float)
SP_NORM2_DECL(sp_normdiff_inf_i16_f32, int16_t, float)
SP_NORM1_SFS_DECL(sp_norm_inf_i16_i32_sfs, int32_t)
SP_NORM2_SFS_DECL(sp_normdiff_inf_i16_i32_sfs, int32_t)
SP_NORM1_DECL(sp_norm_l1_i16_f32, int16_t, float)
SP_NORM2_DECL(sp_normdiff_l1_i16_f32, int16_t, float)
SP_NORM1_SFS_DECL(sp_norm_l1_i16_i32_sfs, int32_t)
SP_NORM2_SFS_DECL(sp_normdiff_l1_i16_i32_sfs, int32_t)
SP_NORM1_SFS_DECL(sp_norm_l1_i16_i64_sfs, int64_t)
SP_NORM2_SFS_DECL(sp_normdiff_l1_i16_i64_sfs, int64_t)
SP_NORM1_DECL(sp_norm_l2_i16_f32, int16_t, float)
SP_NORM2_DECL(sp_normdiff_l2_i16_f32, int16_t, float)
SP_NORM1_SFS_DECL(sp_norm_l2_i16_i32_sfs, int32_t)
SP_NORM2_SFS_DECL(sp_normdiff_l2_i16_i32_sfs, int32_t)
SP_NORM2_SFS_DECL(sp_normdiff_l2sqr_i16_i64_sfs, int64_t)

// ---- Kernels (unchecked: valid pointers, len >= 1) ----

// Float and double: the infinity norm, the L1 norm or the sum of squares.
#define SP_NORM_KERNEL1_DECL(name, T) SP_VARIANT_DECL(void, name, (const T* src, int32_t len, T* out))
#define SP_NORM_KERNEL2_DECL(name, T) \
  SP_VARIANT_DECL(void, name, (const T* src1, const T* src2, int32_t len, T* out))
SP_NORM_KERNEL1_DECL(sp_norm_inf_f32_k1, float)
SP_NORM_KERNEL1_DECL(sp_norm_l1_f32_k1, float)
SP_NORM_KERNEL1_DECL(sp_norm_l2_f32_k1, float)
SP_NORM_KERNEL2_DECL(sp_normdiff_inf_f32_k1, float)
SP_NORM_KERNEL2_DECL(sp_normdiff_l1_f32_k1, float)
SP_NORM_KERNEL2_DECL(sp_normdiff_l2_f32_k1, float)
SP_NORM_KERNEL1_DECL(sp_norm_inf_f64_k1, double)
SP_NORM_KERNEL1_DECL(sp_norm_l1_f64_k1, double)
SP_NORM_KERNEL1_DECL(sp_norm_l2_f64_k1, double)
SP_NORM_KERNEL2_DECL(sp_normdiff_inf_f64_k1, double)
SP_NORM_KERNEL2_DECL(sp_normdiff_l1_f64_k1, double)
SP_NORM_KERNEL2_DECL(sp_normdiff_l2_f64_k1, double)
#undef SP_NORM_KERNEL1_DECL
#undef SP_NORM_KERNEL2_DECL

// 16-bit data, exact: the largest magnitude (32768 for -32768), the largest
// absolute difference (0..65535, in a 64-bit word), sums of magnitudes of at
// most 65536 elements (the difference form's sum in the low 32 bits of its
// word), sums of squares.
SP_VARIANT_DECL(void, sp_norm_inf_i16_f32_k1, (const int16_t* src, int32_t len, int32_t* out))
SP_VARIANT_DECL(void, sp_normdiff_inf_i16_f32_k1,
                (const int16_t* src1, const int16_t* src2, int32_t len, uint64_t* out))
SP_VARIANT_DECL(void, sp_norm_l1_kernel_i16, (const int16_t* src, int32_t len, uint32_t* out))
SP_VARIANT_DECL(void, sp_normdiff_l1_kernel_i16,
                (const int16_t* src1, const int16_t* src2, int32_t len, uint64_t* out))
SP_VARIANT_DECL(void, sp_norm_l2_i16_f32_k1, (const int16_t* src, int32_t len, int64_t* out))
SP_VARIANT_DECL(void, sp_normdiff_l2_i16_f32_k1,
                (const int16_t* src1, const int16_t* src2, int32_t len, int64_t* out))

#undef SP_NORM1_DECL
#undef SP_NORM2_DECL
#undef SP_NORM1_SFS_DECL
#undef SP_NORM2_SFS_DECL

}  // extern "C"

#endif  // SP_V1_NORM_H
