// Sums of all elements of a vector.
//
// SP_ERR_NULL for a null src or out (in that order), SP_ERR_SIZE for
// len < 1, else SP_OK with the result stored through out. Integer sums are
// exact and follow the scale rule; float sums are formed in double in a
// fixed order (two accumulators for the real members, index order for the
// complex ones). The hint of the single-precision sums is accepted and not
// used here.
//
// Dispatched (declared in sp/core/sp_dispatch.h): sp_sum_i32_sfs_v0,
// sp_sum_i16_i32_sfs_v0.
#ifndef SP_VECTOR_SUM_H
#define SP_VECTOR_SUM_H

#include "sp/sp.h"

SP_BEGIN_DECLS

SpStatus sp_sum_i16_sfs(const int16_t* src, int32_t len, int16_t* out, int32_t sf);
SpStatus sp_sum_ci16_ci32_sfs(const sp_ci16* src, int32_t len, sp_ci32* out, int32_t sf);
SpStatus sp_sum_ci16_sfs(const sp_ci16* src, int32_t len, sp_ci16* out, int32_t sf);
SpStatus sp_sum_f32(const float* src, int32_t len, float* out, SpAlgHint hint);
SpStatus sp_sum_cf32(const sp_cf32* src, int32_t len, sp_cf32* out, SpAlgHint hint);
SpStatus sp_sum_f64(const double* src, int32_t len, double* out);
SpStatus sp_sum_cf64(const sp_cf64* src, int32_t len, sp_cf64* out);

SP_END_DECLS

#endif  // SP_VECTOR_SUM_H
