/*
 * Defines this variant's 32-bit integer transform entry points by expanding SP_FFT_I32_ENTRIES
 * over a layer of the same variant's functions. The layer holds the memory calls, the
 * double-precision complex, split and real transforms, a few single-precision real hooks, and the
 * integer and float conversions; the ones that convert to integer take a scale factor.
 */
#include "sp/v1/variant.h"
// 32-bit integer transforms of the processor variants: the shared bodies of
// sp/fft/fft_i32_impl.h over this variant's layer (its double- and
// single-precision transforms, conversions and memory).
#include "sp/v1/fft_i32.h"

#include "sp/core/sp_dispatch.h"
#include "sp/fft/fft_i32_impl.h"
#include "sp/v1/convert.h"
#include "sp/v1/fft_f32.h"
#include "sp/v1/fft_f64.h"
#include "sp/v1/memory.h"

namespace {

struct Layer {
  static constexpr int32_t kVariant = SP_VARIANT;
  static uint8_t* alloc(int32_t bytes) { return SPV(sp_malloc_u8)(bytes); }
  static void release(void* p) { SPV(sp_free_aligned)(p); }
  static constexpr auto get_size_cx64 = SPV(sp_fft_get_size_cf64);
  static constexpr auto get_size_real64 = SPV(sp_fft_get_size_real_f64);
  static constexpr auto get_size_real32 = SPV(sp_fft_get_size_real_f32);
  static constexpr auto init_cx64 = SPV(sp_fft_init_cf64);
  static constexpr auto init_split64 = SPV(sp_fft_init_split_f64);
  static constexpr auto init_real64 = SPV(sp_fft_init_real_f64);
  static constexpr auto init_real32 = SPV(sp_fft_init_real_f32);
  static constexpr auto bufsize_cx64 = SPV(sp_fft_get_bufsize_cf64);
  static constexpr auto bufsize_split64 = SPV(sp_fft_get_bufsize_split_f64);
  static constexpr auto bufsize_real64 = SPV(sp_fft_get_bufsize_real_f64);
  static constexpr auto bufsize_real32 = SPV(sp_fft_get_bufsize_real_f32);
  static constexpr auto fwd_cx = SPV(sp_fft_fwd_cf64);
  static constexpr auto inv_cx = SPV(sp_fft_inv_cf64);
  static constexpr auto fwd_split = SPV(sp_fft_fwd_split_f64);
  static constexpr auto inv_split = SPV(sp_fft_inv_split_f64);
  static constexpr auto fwd_pk2 = SPV(sp_fft_fwd_pk2_f64);
  static constexpr auto fwd_pkn = SPV(sp_fft_fwd_pkn_f64);
  static constexpr auto inv_pk2 = SPV(sp_fft_inv_pk2_f64);
  static constexpr auto inv_pkn = SPV(sp_fft_inv_pkn_f64);
  static constexpr auto inv_half = SPV(sp_fft_inv_half_f64);
  // Only the real single-precision transform is bound here, through its size, init, buffer size,
  // pk2 forward and half inverse; no single-precision complex or split hook is present.
  static constexpr auto fwd_pk2_32 = SPV(sp_fft_fwd_pk2_f32);
  static constexpr auto inv_half_32 = SPV(sp_fft_inv_half_f32);
  static constexpr auto i32_to_f64 = SPV(sp_convert_i32_f64);
  static constexpr auto f64_to_i32 = SPV(sp_convert_f64_i32_sfs);
  static constexpr auto i16_to_f32 = SPV(sp_convert_i16_f32);
  static constexpr auto i32_to_f32 = SPV(sp_convert_i32_f32);
  static constexpr auto f32_to_i32 = SPV(sp_convert_f32_i32_sfs);
  static constexpr auto f32_to_i16 = SPV(sp_convert_f32_i16_sfs);
};

}  // namespace

// Both name mappers handed to the entries macro resolve to SPV, so every name the macro forms
// through them takes this variant's name.
#define SP_I32_V(name) SPV(name)
extern "C" {
// It is expanded inside extern "C" so the generated entries get the C linkage of their
// declarations in sp/v1/fft_i32.h.
SP_FFT_I32_ENTRIES(Layer, SP_I32_V, SP_I32_V)
}  // extern "C"
