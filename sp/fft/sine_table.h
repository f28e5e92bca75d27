// Quarter-wave sine tables from which every float twiddle table is read.
// Order a: 2^a/4 + 1 values sin(2 pi k / 2^a); entries up to 2^a/8 come from
// sin, the rest from cos of the complementary angle, all in double precision.
#ifndef SP_FFT_SINE_TABLE_H
#define SP_FFT_SINE_TABLE_H

#include <stdint.h>

#include "sp/sp.h"

SP_BEGIN_DECLS

/* Write the table of the order into buf (orders 2..30; below 2 the table has
 * one entry, 0, plus 2^a/4 rounded down) and return the first address after
 * it rounded up to 16. */
uint8_t* sp_sine_table_f32(int32_t order, void* buf);
uint8_t* sp_sine_table_f64(int32_t order, void* buf);

SP_END_DECLS

#endif  // SP_FFT_SINE_TABLE_H
