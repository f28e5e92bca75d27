// 32-bit integer transforms through embedded double-precision specs, and the
// 16-to-32-bit real transform through an embedded single-precision spec: the
// shared bodies of fft_i32_impl.h over the baseline's layer.
#include "sp/fft/fft_i32.h"

#include "sp/core/sp_dispatch.h"
#include "sp/fft/fft_f32.h"
#include "sp/fft/fft_f64.h"
#include "sp/fft/fft_i32_impl.h"
#include "sp/vector/convert.h"

namespace {

// The layer record the shared bodies of fft_i32_impl.h are instantiated with: the baseline
// allocator, the double-precision specs for the complex, split and real int32 kinds, the
// single-precision real spec for the 16-to-32-bit kind, and the matching conversions.
struct BaselineLayer {
  // header_init stores this in every spec built here, and the transforms and work-area queries
  // return SP_ERR_SPEC_KIND for a spec whose variant differs.
  static constexpr int32_t kVariant = 0;
  // init_alloc passes the embedded spec size plus the header, which tag_sizes has already checked
  // to fit int32.
  static uint8_t* alloc(int32_t bytes) { return sp_malloc_u8_v0(bytes); }
  static void release(void* p) { sp_free_aligned_v0(p); }
  static constexpr auto get_size_cx64 = sp_fft_get_size_cf64;
  static constexpr auto get_size_real64 = sp_fft_get_size_real_f64;
  static constexpr auto get_size_real32 = sp_fft_get_size_real_f32;
  static constexpr auto init_cx64 = sp_fft_init_cf64;
  static constexpr auto init_split64 = sp_fft_init_split_f64;
  static constexpr auto init_real64 = sp_fft_init_real_f64;
  static constexpr auto init_real32 = sp_fft_init_real_f32;
  static constexpr auto bufsize_cx64 = sp_fft_get_bufsize_cf64;
  static constexpr auto bufsize_split64 = sp_fft_get_bufsize_split_f64;
  static constexpr auto bufsize_real64 = sp_fft_get_bufsize_real_f64;
  static constexpr auto bufsize_real32 = sp_fft_get_bufsize_real_f32;
  static constexpr auto fwd_cx = sp_fft_fwd_cf64;
  static constexpr auto inv_cx = sp_fft_inv_cf64;
  static constexpr auto fwd_split = sp_fft_fwd_split_f64;
  static constexpr auto inv_split = sp_fft_inv_split_f64;
  static constexpr auto fwd_pk2 = sp_fft_fwd_pk2_f64;
  static constexpr auto fwd_pkn = sp_fft_fwd_pkn_f64;
  static constexpr auto inv_pk2 = sp_fft_inv_pk2_f64;
  static constexpr auto inv_pkn = sp_fft_inv_pkn_f64;
  static constexpr auto inv_half = sp_fft_inv_half_f64;
  // Used only by the 16-to-32-bit half kind, over its single-precision embedded spec.
  static constexpr auto fwd_pk2_32 = sp_fft_fwd_pk2_f32;
  static constexpr auto inv_half_32 = sp_fft_inv_half_f32;
  static constexpr auto i32_to_f64 = sp_convert_i32_f64;
  static constexpr auto f64_to_i32 = sp_convert_f64_i32_sfs;
  static constexpr auto i16_to_f32 = sp_convert_i16_f32;
  static constexpr auto i32_to_f32 = sp_convert_i32_f32;
  static constexpr auto f32_to_i32 = sp_convert_f32_i32_sfs;
  static constexpr auto f32_to_i16 = sp_convert_f32_i16_sfs;
};

}  // namespace

// Entries named through ROW get the _v0 suffix, matching declarations such as
// sp_fft_init_alloc_split_i32_v0; NAME leaves the rest unchanged.
#define SP_I32_ROW(name) name##_v0
#define SP_I32_NAME(name) name
extern "C" {
SP_FFT_I32_ENTRIES(BaselineLayer, SP_I32_ROW, SP_I32_NAME)
}  // extern "C"
