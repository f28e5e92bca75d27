// Integer path of the 16-bit transforms: Q14 tables and 32-bit kernels, the
// shared pieces of fft_int_path_impl.h under the baseline's names.
#include "sp/fft/fft_int_path.h"

#include "sp/fft/fft_int_path_impl.h"

namespace ip = sp::fft::intpath;

extern "C" {

// Fixed 256-entry Q14 sine table filled from SP_SINE_Q14_VALUES; sp_fft_sine_table_i16 passes it
// as the source table, so every caller of that function draws on these same values.
const int16_t SpSineQ14Table[256] = {SP_SINE_Q14_VALUES};

// Whatever pointer ip::sine_table returns is handed back to the caller unchanged.
uint8_t* sp_fft_sine_table_i16(int32_t order, int16_t* out) { return ip::sine_table(order, out, SpSineQ14Table); }

uint8_t* sp_fft_twiddles_init_i16(int32_t m, const int16_t* sine, int32_t n, int16_t* out) {
  return ip::twiddles_init(m, sine, n, out);
}

uint8_t* sp_fft_tables_init_i16(SpFftSpecI16* spec, int32_t m, const int16_t* sine, int32_t n, uint8_t* where,
                                uint8_t* (*bitrev_init)(int32_t order, void* out)) {
  // The exported twiddle builder is passed in as the callback, so twiddles built through
  // tables_init come from the same code as direct calls to sp_fft_twiddles_init_i16.
  return ip::tables_init(spec, m, sine, n, where, bitrev_init, sp_fft_twiddles_init_i16);
}

void sp_fft_radix4_i16(int32_t* data, int32_t m_points, int32_t direction, const int16_t* twiddles) {
  ip::radix4(data, m_points, direction, twiddles);
}

// The direction argument is accepted but ignored; real_split, like real_merge below, runs the same
// way for both directions.
void sp_fft_real_split_i16(int32_t* data, int32_t m_points, int32_t /*direction*/, const int16_t* table) {
  ip::real_split(data, m_points, table);
}

void sp_fft_real_merge_i16(int32_t* data, int32_t m_points, int32_t /*direction*/, const int16_t* table) {
  ip::real_merge(data, m_points, table);
}

void sp_widen_shift_i16_i32(const int16_t* src, int32_t* dst, int32_t count, int32_t shift) {
  ip::widen_shift(src, dst, count, shift);
}

void sp_narrow_shift_i32_i16(const int32_t* src, int16_t* dst, int32_t count, int32_t shift) {
  ip::narrow_shift(src, dst, count, shift);
}

// Works in place on count 32-bit values.
void sp_scale_rsqrt2_i32(int32_t* data, int32_t count) { ip::scale_rsqrt2(data, count); }

void sp_interleave_i16(int16_t* dst, const int16_t* re, const int16_t* im, int32_t order) {
  ip::interleave(dst, re, im, order);
}

void sp_deinterleave_i16(const int16_t* src, int16_t* re, int16_t* im, int32_t order) {
  ip::deinterleave(src, re, im, order);
}

}  // extern "C"
