// 16-bit transforms on the integer path (orders 1..8 with hints 0 and 1) or
// through an embedded single-precision spec (every other hint or order): the
// shared bodies of fft_i16_impl.h over the baseline's layer.
#include "sp/fft/fft_i16.h"

#include "sp/core/sp_dispatch.h"
#include "sp/fft/bitrev.h"
#include "sp/fft/fft_f32.h"
#include "sp/fft/fft_i16_impl.h"
#include "sp/fft/fft_int_path.h"
#include "sp/vector/convert.h"

namespace {

// The layer record that SP_FFT_I16_ENTRIES instantiates. Every member is static, so the template
// bodies use it without an object.
struct BaselineLayer {
  // Stored in each spec's header. The bufsize and transform bodies reject a spec with another
  // variant as the wrong kind.
  static constexpr int32_t kVariant = 0;
  // Orders 1..8 with hint none or fast take the integer path. Order 9 or any other hint goes
  // through the embedded float spec.
  static constexpr int32_t kIntMax = 8;  // largest order of the integer path
  // Takes int32 bytes; the callers check the sizes with sizes_fit first.
  static uint8_t* alloc(int32_t bytes) { return sp_malloc_u8_v0(bytes); }
  static void release(void* p) { sp_free_aligned_v0(p); }
  // The embedded-spec queries and constructors are always called with hint none.
  static constexpr auto get_size_cx = sp_fft_get_size_cf32;
  static constexpr auto get_size_real = sp_fft_get_size_real_f32;
  static constexpr auto init_cx = sp_fft_init_cf32;
  static constexpr auto init_split = sp_fft_init_split_f32;
  static constexpr auto init_real = sp_fft_init_real_f32;
  static constexpr auto bufsize_cx = sp_fft_get_bufsize_cf32;
  static constexpr auto bufsize_split = sp_fft_get_bufsize_split_f32;
  static constexpr auto bufsize_real = sp_fft_get_bufsize_real_f32;
  // Each transform runs in place on floats that were converted into the work area.
  static constexpr auto fwd_cx = sp_fft_fwd_cf32;
  static constexpr auto inv_cx = sp_fft_inv_cf32;
  static constexpr auto fwd_split = sp_fft_fwd_split_f32;
  static constexpr auto inv_split = sp_fft_inv_split_f32;
  static constexpr auto fwd_pk2 = sp_fft_fwd_pk2_f32;
  static constexpr auto fwd_pkn = sp_fft_fwd_pkn_f32;
  static constexpr auto fwd_half = sp_fft_fwd_half_f32;
  static constexpr auto inv_pk2 = sp_fft_inv_pk2_f32;
  static constexpr auto inv_pkn = sp_fft_inv_pkn_f32;
  static constexpr auto inv_half = sp_fft_inv_half_f32;
  static constexpr auto bitrev_init = sp_bitrev_table_init;
  // e8 permutes int32 complex pairs before narrowing. e4 permutes int16 pairs after narrowing, on
  // the split path.
  static constexpr auto bitrev_e8 = sp_bitrev_inplace_e8;
  static constexpr auto bitrev_e4 = sp_bitrev_inplace_e4;
  static constexpr auto sine_i16 = sp_fft_sine_table_i16;
  static constexpr auto tables_init = sp_fft_tables_init_i16;
  static constexpr auto twiddles_init = sp_fft_twiddles_init_i16;
  static constexpr auto radix4 = sp_fft_radix4_i16;
  static constexpr auto real_split = sp_fft_real_split_i16;
  static constexpr auto real_merge = sp_fft_real_merge_i16;
  static constexpr auto widen = sp_widen_shift_i16_i32;
  static constexpr auto narrow = sp_narrow_shift_i32_i16;
  // Applied only for odd orders under the sqrt-N flag, which shift counts cannot express.
  static constexpr auto rsqrt2 = sp_scale_rsqrt2_i32;
  static constexpr auto interleave = sp_interleave_i16;
  static constexpr auto deinterleave = sp_deinterleave_i16;
  static constexpr auto to_float = sp_convert_i16_f32;
  // Rounds to nearest with scale factor sf, on the float path only.
  static constexpr auto to_i16 = sp_convert_f32_i16_sfs;
};

}  // namespace

// Appends _v0, giving the dispatch-row names the header declares.
#define SP_I16_ROW(name) name##_v0
#define SP_I16_NAME(name) name
extern "C" {
// Expands every 16-bit entry over this layer with C linkage.
SP_FFT_I16_ENTRIES(BaselineLayer, SP_I16_ROW, SP_I16_NAME)
}  // extern "C"
