#include "sp/v1/variant.h"
// Quarter-wave sine tables of the variants: the shared builder of
// sp/fft/sine_table_impl.h under this variant's names (one source; sp/v2
// builds it again).
#include "sp/v1/sine_table.h"

#include "sp/fft/sine_table_impl.h"

extern "C" {
uint8_t* SPV(sp_sine_table_f32)(int32_t order, void* buf) { return sp::fft::sine::fill<float>(order, buf); }
uint8_t* SPV(sp_sine_table_f64)(int32_t order, void* buf) { return sp::fft::sine::fill<double>(order, buf); }
}
