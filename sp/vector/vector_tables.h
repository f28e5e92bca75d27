// Lookup tables and kernels of the norm, square-root and conversion families
// that the processor variants share with the baseline. Internal to the
// library. The rounding-mode type (SpRoundMode) and the SSE control-register
// helpers (sp_mxcsr_set_rounding, sp_mxcsr_load) are declared in sp/sp.h.
#ifndef SP_VECTOR_VECTOR_TABLES_H
#define SP_VECTOR_VECTOR_TABLES_H

#include <cstdint>

#include "sp/sp.h"

extern "C" {

// Entry k: the number of significant bits of k (0 for 0).
extern const uint8_t SpBitLengthTable[256];

// Rounded square roots of 0..39800 (the signed 16-bit members).
typedef struct SpSqrtI16TableSet {
  uint16_t threshold[200];  // k*k + k
  uint8_t high[160];        // round(sqrt(256 j)) for j >= 16, by x >> 8; 0 below
  int8_t middle[256];       // round(sqrt(16 j)) for j >= 2, by x >> 4; 0 below
  int8_t low[32];           // round(sqrt(x))
} SpSqrtI16TableSet;

// Rounded square roots of 0..65535 (the unsigned 16-bit members).
typedef struct SpSqrtU16TableSet {
  uint16_t threshold[257];  // k*k + k for k < 256, 65535 for k = 256
  uint8_t high[256];
  uint8_t middle[256];
  uint8_t low[32];
} SpSqrtU16TableSet;

extern const SpSqrtI16TableSet SpSqrtI16Tables;
extern const SpSqrtU16TableSet SpSqrtU16Tables;

// Table m (sf = -m): min(255, round(sqrt(x) * 2^m)); tables 5, 6 and 7 hold
// only the 64, 16 and 4 entries read (larger inputs saturate first).
extern const uint8_t* const SpSqrtU8Tables[8];

// -128.0 .. 255.0, pointing at the 0.0 entry: index with a signed or an
// unsigned byte.
extern const float* const SpIntToFloatTable;

// Unchecked kernels of the unsigned 8- and 16-bit square roots (src may
// equal dst).
void sp_sqrt_kernel_u8(const uint8_t* src, uint8_t* dst, int32_t len, int32_t sf);
void sp_sqrt_kernel_u16(const uint16_t* src, uint16_t* dst, int32_t len, int32_t sf);

// The scale rules of the 16-bit norms (the variants call these too):
// T: v >> sf (0 from sf 64 on) or v << -sf, saturated to INT32_MAX;
// W: v >> (sf mod 64) for sf > 0; for sf < 0 (at most -63) INT64_MAX when
//    the shifted value would pass 63 bits, else v << -sf;
// R: sqrt(v) * 2^-sf truncated, INT32_MAX above it, 0 for v = 0.
int32_t sp_norm_rule_t(uint64_t v, int32_t sf);
int64_t sp_norm_rule_w(int64_t v, int32_t sf);
int32_t sp_norm_rule_r(uint64_t v, int32_t sf);

// Unchecked unsigned 32-bit sums of magnitudes of at most 65536 elements.
void sp_norm_l1_kernel_i16(const int16_t* src, int32_t len, uint32_t* out);
void sp_normdiff_l1_kernel_i16(const int16_t* src1, const int16_t* src2, int32_t len, uint32_t* out);

}  // extern "C"

namespace sp {

// Bit length of a 64-bit value through SpBitLengthTable: narrow by the upper
// 32, 16 and 8 bits of what remains, then look up the top byte.
inline int32_t table_bit_length(uint64_t v) {
  int32_t n = 0;
  if (v >> 32) { v >>= 32; n += 32; }
  if (v >> 16) { v >>= 16; n += 16; }
  if (v >> 8) { v >>= 8; n += 8; }
  return n + SpBitLengthTable[v];
}

// round(sqrt(x)) through one of the table sets: 0 <= x <= 39800 for the
// signed set, 0 <= x <= 65535 for the unsigned one.
template <class Tables>
inline uint32_t sqrt_lookup(const Tables& t, uint32_t x) {
  if (x >= 4096) {
    const uint32_t k = t.high[x >> 8];
    if (t.threshold[k] >= x) return k;
    if (t.threshold[k + 1] >= x) return k + 1;
    return k + 2;
  }
  if (x >= 32) {
    const uint32_t k = static_cast<uint32_t>(t.middle[x >> 4]);
    return t.threshold[k] < x ? k + 1 : k;
  }
  return static_cast<uint32_t>(t.low[x]);
}

}  // namespace sp

#endif  // SP_VECTOR_VECTOR_TABLES_H
