// Minimum and maximum, processor variants 1 and 2: the members without a
// dispatch row and the kernels behind every member (the rows' entries,
// sp_min_i16_v1 ..., are declared in sp/core/sp_dispatch.h). Arguments,
// checks (an index member with a null index forwards to the member without
// index) and codes are the baseline's (sp/vector/minmax.h).
//
// Integer results, indexes (first occurrence, as the baseline) and the
// element-wise results equal the baseline's; the float and double reductions
// equal it on data without NaN and without zeros of both signs.
#ifndef SP_V1_MINMAX_H
#define SP_V1_MINMAX_H

#include "sp/sp.h"
#include "sp/v1/variant.h"

extern "C" {

SP_VARIANT_DECL(SpStatus, sp_max_f32, (const float* src, int32_t len, float* out_max))
SP_VARIANT_DECL(SpStatus, sp_max_f64, (const double* src, int32_t len, double* out_max))
SP_VARIANT_DECL(SpStatus, sp_min_i32, (const int32_t* src, int32_t len, int32_t* out_min))
SP_VARIANT_DECL(SpStatus, sp_min_f32, (const float* src, int32_t len, float* out_min))
SP_VARIANT_DECL(SpStatus, sp_min_f64, (const double* src, int32_t len, double* out_min))
SP_VARIANT_DECL(SpStatus, sp_min_index_i32, (const int32_t* src, int32_t len, int32_t* out_min, int32_t* out_index))
SP_VARIANT_DECL(SpStatus, sp_min_abs_i16, (const int16_t* src, int32_t len, int16_t* out))
SP_VARIANT_DECL(SpStatus, sp_min_abs_i32, (const int32_t* src, int32_t len, int32_t* out))
SP_VARIANT_DECL(SpStatus, sp_max_abs_index_i16, (const int16_t* src, int32_t len, int16_t* out, int32_t* out_index))
SP_VARIANT_DECL(SpStatus, sp_max_abs_index_i32, (const int32_t* src, int32_t len, int32_t* out, int32_t* out_index))
SP_VARIANT_DECL(SpStatus, sp_min_abs_index_i16, (const int16_t* src, int32_t len, int16_t* out, int32_t* out_index))
SP_VARIANT_DECL(SpStatus, sp_min_abs_index_i32, (const int32_t* src, int32_t len, int32_t* out, int32_t* out_index))
SP_VARIANT_DECL(SpStatus, sp_min_every_i32_ip, (const int32_t* src, int32_t* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_min_every_f32_ip, (const float* src, float* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_max_every_i16_ip, (const int16_t* src, int16_t* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_max_every_i32_ip, (const int32_t* src, int32_t* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_max_every_f32_ip, (const float* src, float* srcdst, int32_t len))

// ---- Kernels (unchecked: valid pointers, len >= 1) ----

#define SP_MINMAX_KERNEL_DECL(name, T) SP_VARIANT_DECL(void, name, (const T* src, int32_t len, T* out))
#define SP_MINMAX_INDEX_KERNEL_DECL(name, T) \
  SP_VARIANT_DECL(void, name, (const T* src, int32_t len, T* out, int32_t* out_index))
#define SP_EVERY_KERNEL_DECL(name, T) SP_VARIANT_DECL(void, name, (const T* src, T* srcdst, int32_t len))
SP_MINMAX_KERNEL_DECL(sp_max_f32_k1, float)
SP_MINMAX_KERNEL_DECL(sp_min_f32_k1, float)
SP_MINMAX_KERNEL_DECL(sp_max_f64_k1, double)
SP_MINMAX_KERNEL_DECL(sp_min_f64_k1, double)
SP_MINMAX_KERNEL_DECL(sp_max_i16_k1, int16_t)
SP_MINMAX_KERNEL_DECL(sp_min_i16_k1, int16_t)
SP_MINMAX_KERNEL_DECL(sp_max_i32_k1, int32_t)
SP_MINMAX_KERNEL_DECL(sp_min_i32_k1, int32_t)
SP_MINMAX_INDEX_KERNEL_DECL(sp_max_index_i32_k1, int32_t)
SP_MINMAX_INDEX_KERNEL_DECL(sp_min_index_i32_k1, int32_t)
SP_MINMAX_KERNEL_DECL(sp_max_abs_i16_k1, int16_t)
SP_MINMAX_KERNEL_DECL(sp_min_abs_i16_k1, int16_t)
SP_MINMAX_INDEX_KERNEL_DECL(sp_max_abs_index_i16_k1, int16_t)
SP_MINMAX_INDEX_KERNEL_DECL(sp_min_abs_index_i16_k1, int16_t)
SP_MINMAX_KERNEL_DECL(sp_max_abs_i32_k1, int32_t)
SP_MINMAX_KERNEL_DECL(sp_min_abs_i32_k1, int32_t)
SP_EVERY_KERNEL_DECL(sp_min_every_i16_ip_k1, int16_t)
SP_EVERY_KERNEL_DECL(sp_max_every_i16_ip_k1, int16_t)
SP_EVERY_KERNEL_DECL(sp_min_every_i32_ip_k1, int32_t)
SP_EVERY_KERNEL_DECL(sp_max_every_i32_ip_k1, int32_t)
SP_EVERY_KERNEL_DECL(sp_min_every_f32_ip_k1, float)
SP_EVERY_KERNEL_DECL(sp_max_every_f32_ip_k1, float)
#undef SP_MINMAX_KERNEL_DECL
#undef SP_MINMAX_INDEX_KERNEL_DECL
#undef SP_EVERY_KERNEL_DECL

}  // extern "C"

#endif  // SP_V1_MINMAX_H
