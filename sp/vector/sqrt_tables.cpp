// Lookup tables of the 8- and 16-bit square roots, built at compile time
// from their definitions.
#include <cstdint>

#include "sp/vector/vector_tables.h"

namespace {

// round(sqrt(n)): the smallest k with k*k + k >= n (sqrt(n) is never
// halfway between integers).
constexpr uint32_t round_sqrt(uint32_t n) {
  uint32_t k = 0;
  while (k * k + k < n) ++k;
  return k;
}

constexpr SpSqrtI16TableSet make_i16() {
  SpSqrtI16TableSet t{};
  for (uint32_t k = 0; k < 200; ++k) t.threshold[k] = static_cast<uint16_t>(k * k + k);
  for (uint32_t j = 16; j < 160; ++j) t.high[j] = static_cast<uint8_t>(round_sqrt(256 * j));
  for (uint32_t j = 2; j < 256; ++j) t.middle[j] = static_cast<int8_t>(round_sqrt(16 * j));
  for (uint32_t x = 0; x < 32; ++x) t.low[x] = static_cast<int8_t>(round_sqrt(x));
  return t;
}

constexpr SpSqrtU16TableSet make_u16() {
  SpSqrtU16TableSet t{};
  for (uint32_t k = 0; k < 256; ++k) t.threshold[k] = static_cast<uint16_t>(k * k + k);
  t.threshold[256] = 65535;
  for (uint32_t j = 16; j < 256; ++j) t.high[j] = static_cast<uint8_t>(round_sqrt(256 * j));
  for (uint32_t j = 2; j < 256; ++j) t.middle[j] = static_cast<uint8_t>(round_sqrt(16 * j));
  for (uint32_t x = 0; x < 32; ++x) t.low[x] = static_cast<uint8_t>(round_sqrt(x));
  return t;
}

template <uint32_t M, uint32_t N>
struct U8Table {
  uint8_t v[N];
  constexpr U8Table() : v() {
    for (uint32_t x = 0; x < N; ++x) {
      const uint32_t r = round_sqrt(x << (2 * M));
      v[x] = static_cast<uint8_t>(r > 255 ? 255 : r);
    }
  }
};

constexpr U8Table<0, 256> kU8m0{};
constexpr U8Table<1, 256> kU8m1{};
constexpr U8Table<2, 256> kU8m2{};
constexpr U8Table<3, 256> kU8m3{};
constexpr U8Table<4, 256> kU8m4{};
constexpr U8Table<5, 64> kU8m5{};
constexpr U8Table<6, 16> kU8m6{};
constexpr U8Table<7, 4> kU8m7{};

}  // namespace

extern "C" {
constinit const SpSqrtI16TableSet SpSqrtI16Tables = make_i16();
constinit const SpSqrtU16TableSet SpSqrtU16Tables = make_u16();
constinit const uint8_t* const SpSqrtU8Tables[8] = {kU8m0.v, kU8m1.v, kU8m2.v, kU8m3.v,
                                                    kU8m4.v, kU8m5.v, kU8m6.v, kU8m7.v};
}
