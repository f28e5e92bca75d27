// Large-order double-precision transforms of the processor variants (complex
// orders 15 to 30): the four-step path of sp/v1/fft_fourstep.h on pair-split
// data, with this variant's direct kernels for the rows. The drivers put the
// data in bit-reversed order first; results come out in natural order,
// scaled when the spec's flag for the direction is set.
#ifndef SP_V1_FFT_F64_LARGE_H
#define SP_V1_FFT_F64_LARGE_H

#include <stdint.h>

#include "sp/fft/fft_spec.h"
#include "sp/sp.h"
#include "sp/v1/variant.h"

extern "C" {

/* Rows per level (log2) and work order by complex order 9 .. 30 (index
 * order - 9); 0 below the large-order path. */
extern const int32_t SpFftSplitOrders64_v1[22];
extern const int32_t SpFftSplitOrders64_v2[22];
extern const int32_t SpFftWorkOrders64_v1[22];
extern const int32_t SpFftWorkOrders64_v2[22];

/* Table bytes, construction scratch (0) and work bytes (no alignment slack)
 * of complex order 15 .. 30, and of one level of it. */
SP_VARIANT_DECL(void, sp_fft_large_size_f64, (int32_t order, int64_t* table, int64_t* init, int64_t* work))
SP_VARIANT_DECL(void, sp_fft_large_size_level_f64,
                (int32_t order, int32_t depth, int64_t* table, int64_t* init, int64_t* work))
/* Builds the tables in block (16-byte aligned) from the sine table of order
 * a >= order, sets the spec's twiddle and level pointers and work bytes;
 * scratch is not read. Returns the end of the outermost level table. */
SP_VARIANT_DECL(uint8_t*, sp_fft_large_init_f64,
                (SpFftSpecF64* spec, int32_t order, const double* sine, int32_t sine_order, uint8_t* block,
                 uint8_t* scratch))
SP_VARIANT_DECL(uint8_t*, sp_fft_large_init_level_f64,
                (SpFftSpecF64* spec, int32_t order, const double* sine, int32_t sine_order, int32_t depth,
                 uint8_t* block, uint8_t* scratch))
/* Transforms in place of 2^order bit-reversed values; work: the spec's work
 * bytes, 16-byte aligned. */
SP_VARIANT_DECL(void, sp_fft_large_fwd_cf64, (const SpFftSpecF64* spec, sp_cf64* data, int32_t order, uint8_t* work))
SP_VARIANT_DECL(void, sp_fft_large_inv_cf64, (const SpFftSpecF64* spec, sp_cf64* data, int32_t order, uint8_t* work))
SP_VARIANT_DECL(void, sp_fft_large_fwd_split_f64,
                (const SpFftSpecF64* spec, double* re, double* im, int32_t order, uint8_t* work))
SP_VARIANT_DECL(void, sp_fft_large_inv_split_f64,
                (const SpFftSpecF64* spec, double* re, double* im, int32_t order, uint8_t* work))
SP_VARIANT_DECL(void, sp_fft_fourstep_fwd_cf64,
                (const SpFftSpecF64* spec, sp_cf64* rows, int32_t order, int32_t depth, uint8_t* work))
SP_VARIANT_DECL(void, sp_fft_fourstep_inv_cf64,
                (const SpFftSpecF64* spec, sp_cf64* rows, int32_t order, int32_t depth, uint8_t* work))
SP_VARIANT_DECL(void, sp_fft_fourstep_fwd_split_f64,
                (const SpFftSpecF64* spec, double* re, double* im, int32_t order, int32_t depth, uint8_t* work))
SP_VARIANT_DECL(void, sp_fft_fourstep_inv_split_f64,
                (const SpFftSpecF64* spec, double* re, double* im, int32_t order, int32_t depth, uint8_t* work))
/* Gather (k4) and scatter (k5; convert 1: pair-split units to interleaved
 * values) of e columns of P rows of M pair-split values, rows pointing at
 * the group's first column; the split gather and scatter from and to two
 * arrays. */
SP_VARIANT_DECL(void, sp_fft_large_fwd_cf64_k4, (const double* rows, double* work, int64_t m, int64_t p, int64_t e))
SP_VARIANT_DECL(void, sp_fft_large_fwd_cf64_k5,
                (double* rows, const double* work, int64_t m, int64_t p, int64_t e, int32_t convert))
SP_VARIANT_DECL(void, sp_interleave_rows2_f64,
                (const double* re, const double* im, double* work, int64_t m, int64_t p, int64_t e))
SP_VARIANT_DECL(void, sp_deinterleave_rows2_f64,
                (double* re, double* im, const double* work, int64_t m, int64_t p, int64_t e))

}  // extern "C"

#endif  // SP_V1_FFT_F64_LARGE_H
