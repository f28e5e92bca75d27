// Lookup tables of the 8- and 16-bit square roots, built at compile time
// from their definitions.
#include <cstdint>

#include "sp/vector/sqrt_u8_table.h"
#include "sp/vector/vector_tables.h"

namespace {

// threshold[k] = k*k + k is the largest x whose rounded root is k; threshold[199] = 39800 ends the
// signed range.
constexpr SpSqrtI16TableSet make_i16() {
  SpSqrtI16TableSet t{};
  for (uint32_t k = 0; k < 200; ++k) t.threshold[k] = static_cast<uint16_t>(k * k + k);
  // sqrt_lookup reads high only for x >= 4096, so by x >> 8 from 16 on.
  for (uint32_t j = 16; j < 160; ++j) t.high[j] = static_cast<uint8_t>(round_sqrt(256 * j));
  // Entries start at 2, as middle is read only for 32 <= x < 4096.
  for (uint32_t j = 2; j < 256; ++j) t.middle[j] = static_cast<int8_t>(round_sqrt(16 * j));
  for (uint32_t x = 0; x < 32; ++x) t.low[x] = static_cast<int8_t>(round_sqrt(x));
  return t;
}

constexpr SpSqrtU16TableSet make_u16() {
  SpSqrtU16TableSet t{};
  for (uint32_t k = 0; k < 256; ++k) t.threshold[k] = static_cast<uint16_t>(k * k + k);
  // 256*256 + 256 would not fit 16 bits; 65535 makes x = 65535 (above threshold[255] = 65280)
  // round to 256.
  t.threshold[256] = 65535;
  for (uint32_t j = 16; j < 256; ++j) t.high[j] = static_cast<uint8_t>(round_sqrt(256 * j));
  for (uint32_t j = 2; j < 256; ++j) t.middle[j] = static_cast<uint8_t>(round_sqrt(16 * j));
  for (uint32_t x = 0; x < 32; ++x) t.low[x] = static_cast<uint8_t>(round_sqrt(x));
  return t;
}

constexpr U8Tables kU8{};

}  // namespace

extern "C" {
constinit const SpSqrtI16TableSet SpSqrtI16Tables = make_i16();
constinit const SpSqrtU16TableSet SpSqrtU16Tables = make_u16();
// Entry m points at the table for sf = -m.
constinit const uint8_t* const SpSqrtU8Tables[8] = {kU8.m0.v, kU8.m1.v, kU8.m2.v, kU8.m3.v,
                                                    kU8.m4.v, kU8.m5.v, kU8.m6.v, kU8.m7.v};
}
