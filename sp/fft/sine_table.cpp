// Quarter-wave sine tables of the baseline (sine_table_impl.h).
#include "sp/fft/sine_table.h"

#include "sp/fft/sine_table_impl.h"

extern "C" {
uint8_t* sp_sine_table_f32(int32_t order, void* buf) { return sp::fft::sine::fill<float>(order, buf); }
uint8_t* sp_sine_table_f64(int32_t order, void* buf) { return sp::fft::sine::fill<double>(order, buf); }
}
