// Quarter-wave sine tables of the processor variants, the source of every
// float and double twiddle table of the same variant: the baseline's builders
// (sp/fft/sine_table.h, same arguments and values) under each variant's name.
#ifndef SP_V1_SINE_TABLE_H
#define SP_V1_SINE_TABLE_H

#include <stdint.h>

#include "sp/v1/variant.h"

extern "C" {

/* 2^order/4 + 1 values sin(2 pi k / 2^order) at buf; returns the end rounded
 * up to 16. */
SP_VARIANT_DECL(uint8_t*, sp_sine_table_f32, (int32_t order, void* buf))
SP_VARIANT_DECL(uint8_t*, sp_sine_table_f64, (int32_t order, void* buf))

}  // extern "C"

#endif  // SP_V1_SINE_TABLE_H
