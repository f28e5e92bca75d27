#include "sp/v1/variant.h"
// 16-bit transforms of the processor variants: the shared bodies of
// sp/fft/fft_i16_impl.h over this variant's layer. The integer path serves
// orders 1 to 3 only, on this variant's own pieces (sp/v1/fft_int_path.h,
// the baseline's results bit for bit) and swap-pair bit-reversal; every
// larger order runs on this variant's single-precision transforms.
#include "sp/v1/fft_i16.h"

#include "sp/core/sp_dispatch.h"
#include "sp/fft/fft_i16_impl.h"
#include "sp/v1/bitrev.h"
#include "sp/v1/fft_f32.h"
#include "sp/v1/fft_int_path.h"
#include "sp/v1/convert.h"

namespace {

struct Layer {
  static constexpr int32_t kVariant = SP_VARIANT;
  static constexpr int32_t kIntMax = 3;  // largest order of the integer path
  static uint8_t* alloc(int32_t bytes) { return SPV(sp_malloc_u8)(bytes); }
  static void release(void* p) {
    if (p != nullptr) SPV(sp_free_aligned)(p);
  }
  static constexpr auto get_size_cx = SPV(sp_fft_get_size_cf32);
  static constexpr auto get_size_real = SPV(sp_fft_get_size_real_f32);
  static constexpr auto init_cx = SPV(sp_fft_init_cf32);
  static constexpr auto init_split = SPV(sp_fft_init_split_f32);
  static constexpr auto init_real = SPV(sp_fft_init_real_f32);
  static constexpr auto bufsize_cx = SPV(sp_fft_get_bufsize_cf32);
  static constexpr auto bufsize_split = SPV(sp_fft_get_bufsize_split_f32);
  static constexpr auto bufsize_real = SPV(sp_fft_get_bufsize_real_f32);
  static constexpr auto fwd_cx = SPV(sp_fft_fwd_cf32);
  static constexpr auto inv_cx = SPV(sp_fft_inv_cf32);
  static constexpr auto fwd_split = SPV(sp_fft_fwd_split_f32);
  static constexpr auto inv_split = SPV(sp_fft_inv_split_f32);
  static constexpr auto fwd_pk2 = SPV(sp_fft_fwd_pk2_f32);
  static constexpr auto fwd_pkn = SPV(sp_fft_fwd_pkn_f32);
  static constexpr auto fwd_half = SPV(sp_fft_fwd_half_f32);
  static constexpr auto inv_pk2 = SPV(sp_fft_inv_pk2_f32);
  static constexpr auto inv_pkn = SPV(sp_fft_inv_pkn_f32);
  static constexpr auto inv_half = SPV(sp_fft_inv_half_f32);
  static constexpr auto bitrev_init = SPV(sp_bitrev_table_init);
  static constexpr auto bitrev_e8 = SPV(sp_bitrev_inplace_e8);
  static constexpr auto bitrev_e4 = SPV(sp_bitrev_inplace_e4);
  static constexpr auto sine_i16 = SPV(sp_fft_sine_table_i16);
  static constexpr auto tables_init = SPV(sp_fft_tables_init_i16);
  static constexpr auto twiddles_init = SPV(sp_fft_twiddles_init_i16);
  static constexpr auto radix4 = SPV(sp_fft_radix4_i16);
  static constexpr auto real_split = SPV(sp_fft_real_split_i16);
  static constexpr auto real_merge = SPV(sp_fft_real_merge_i16);
  static constexpr auto widen = SPV(sp_widen_shift_i16_i32);
  static constexpr auto narrow = SPV(sp_narrow_shift_i32_i16);
  static constexpr auto rsqrt2 = SPV(sp_scale_rsqrt2_i32);
  static constexpr auto interleave = SPV(sp_interleave_i16);
  static constexpr auto deinterleave = SPV(sp_deinterleave_i16);
  // The transform has checked the pointers; lengths are at least 2.
  static void to_float(const int16_t* src, float* dst, int32_t len) { SPV(sp_convert_i16_f32_body)(src, dst, len); }
  static void to_i16(const float* src, int16_t* dst, int32_t len, SpRoundMode, int32_t sf) {
    SPV(sp_convert_f32_i16_near_body)(src, dst, len, sf);
  }
};

}  // namespace

#define SP_I16_V(name) SPV(name)
extern "C" {
SP_FFT_I16_ENTRIES(Layer, SP_I16_V, SP_I16_V)
}  // extern "C"
