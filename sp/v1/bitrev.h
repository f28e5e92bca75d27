// Bit-reversal index table and block permutations of the processor variants.
//
// The index table of order n (n >= 2) has N/4 + 1 entries: entry i = 2 x the
// (n - 2)-bit reversal of i, the last 0. Its first N/16 entries are 8 x the
// (n - 4)-bit reversal, which is all the block permutations read: they see
// the array as four quarters of N/16 runs of four elements and move block j
// (run j of each quarter, a 4 x 4 matrix) to block rev(j), transposed with
// rows and columns in the order 0, 2, 1, 3. N = 8 is done directly; other
// orders below 16 elements are not served.
//
// The 16-bit transforms' integer path uses the swap-pair table instead
// (SpBitrevTable, sp/fft/bitrev.h): its builder and permutations here give
// the baseline's results bit for bit, moving two elements per word.
#ifndef SP_V1_BITREV_H
#define SP_V1_BITREV_H

#include <stdint.h>

#include "sp/v1/variant.h"

extern "C" {

/* Index table of order n at out; returns its end rounded up to 16. Orders
 * below 2 write nothing. */
SP_VARIANT_DECL(uint8_t*, sp_bitrev_index_table_init, (int32_t order, void* out))
/* Permutations of n (8 or 16 ..) elements of 4, 8 or 16 bytes by the index
 * table of log2 n; copies need src and dst apart. copy3 is copy2 moving the
 * data as doubles (the same result). */
SP_VARIANT_DECL(void, sp_bitrev_inplace_e4_copy2, (void* data, int32_t n, const int32_t* table))
SP_VARIANT_DECL(void, sp_bitrev_copy_e4_copy2, (const void* src, void* dst, int32_t n, const int32_t* table))
SP_VARIANT_DECL(void, sp_bitrev_inplace_e8_copy2, (void* data, int32_t n, const int32_t* table))
SP_VARIANT_DECL(void, sp_bitrev_copy_e8_copy2, (const void* src, void* dst, int32_t n, const int32_t* table))
SP_VARIANT_DECL(void, sp_bitrev_inplace_e8_copy3, (void* data, int32_t n, const int32_t* table))
SP_VARIANT_DECL(void, sp_bitrev_copy_e8_copy3, (const void* src, void* dst, int32_t n, const int32_t* table))
SP_VARIANT_DECL(void, sp_bitrev_inplace_e16, (void* data, int32_t n, const int32_t* table))
SP_VARIANT_DECL(void, sp_bitrev_copy_e16, (const void* src, void* dst, int32_t n, const int32_t* table))

/* Swap-pair table of order n at out, as the baseline builds it; returns its
 * end rounded up to 16 (orders 0 and 1: nothing written, out returned). */
SP_VARIANT_DECL(uint8_t*, sp_bitrev_table_init, (int32_t order, void* out))
/* Permutations of n elements by the swap-pair table of log2 n. In place:
 * n < 4 does nothing; copies: n <= 4 read no table, src and dst apart. */
SP_VARIANT_DECL(void, sp_bitrev_inplace_e4, (void* data, int32_t n, const int32_t* table))
SP_VARIANT_DECL(void, sp_bitrev_inplace_e8, (void* data, int32_t n, const int32_t* table))
SP_VARIANT_DECL(void, sp_bitrev_copy_e4, (const void* src, void* dst, int32_t n, const int32_t* table))
SP_VARIANT_DECL(void, sp_bitrev_copy_e8, (const void* src, void* dst, int32_t n, const int32_t* table))

}  // extern "C"

#endif  // SP_V1_BITREV_H
