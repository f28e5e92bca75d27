// Bit-reversal permutations driven by a compact swap-pair table.
//
// SpBitrevTable of order n (n >= 2, Q = 2^n / 4): Q + 1 int32 entries: the
// pairs 4j, 4h (h the (n-2)-bit reversal of j, j < h) in ascending j, a 0,
// the self-reversed 4j in descending j, a final 0. Orders 0 and 1 have no
// table. Elements move as opaque units of 4, 8 or 16 bytes.
#ifndef SP_FFT_BITREV_H
#define SP_FFT_BITREV_H

#include <stdint.h>

#include "sp/sp.h"

SP_BEGIN_DECLS

/* Fills the table of the order into buf and returns the first address after
 * it rounded up to 16; orders 0 and 1 write nothing and return buf. */
uint8_t* sp_bitrev_table_init(int32_t order, void* buf);

/* Bytes a table of the order occupies, rounded up to 16 (0 below order 2). */
int32_t sp_bitrev_table_bytes(int32_t order);

/* In-place permutation of n elements (n the table's 2^order); n < 4 does
 * nothing. */
void sp_bitrev_inplace_e4(void* data, int32_t n, const int32_t* table);
void sp_bitrev_inplace_e8(void* data, int32_t n, const int32_t* table);
void sp_bitrev_inplace_e16(void* data, int32_t n, const int32_t* table);

/* Copying permutation; src and dst must not overlap. n <= 4 needs no table. */
void sp_bitrev_copy_e4(const void* src, void* dst, int32_t n, const int32_t* table);
void sp_bitrev_copy_e8(const void* src, void* dst, int32_t n, const int32_t* table);
void sp_bitrev_copy_e16(const void* src, void* dst, int32_t n, const int32_t* table);

SP_END_DECLS

#endif  // SP_FFT_BITREV_H
