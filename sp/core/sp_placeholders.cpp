// Stand-ins for baseline implementations that are not written yet.
// Each returns SP_STATUS_NOT_BUILT; a family deletes its rows here when it lands.
#include "sp/core/sp_dispatch.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

#define SP_PLACEHOLDER(row, name, params) \
  extern "C" SpStatus name##_v0 params { return SP_STATUS_NOT_BUILT; }

SP_PLACEHOLDER(7, sp_fft_init_alloc_real_i32, (SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint))
SP_PLACEHOLDER(26, sp_fft_get_bufsize_real_i32, (const SpFftSpecI32* spec, int32_t* out_size))
SP_PLACEHOLDER(29, sp_fft_free_split_i32, (SpFftSpecI32* spec))
SP_PLACEHOLDER(35, sp_fft_inv_pk2_i32_ip_sfs, (int32_t* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work))
SP_PLACEHOLDER(43, sp_fft_free_real_i32, (SpFftSpecI32* spec))
SP_PLACEHOLDER(45, sp_fft_get_bufsize_split_i32, (const SpFftSpecI32* spec, int32_t* out_size))
SP_PLACEHOLDER(50, sp_fft_init_alloc_split_i32, (SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint))
