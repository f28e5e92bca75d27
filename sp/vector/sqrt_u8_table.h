// The 8-bit square-root tables, built at compile time from their definition.
// Everything here is internal to each including source, so the baseline and
// each processor variant hold tables of their own.
#ifndef SP_VECTOR_SQRT_U8_TABLE_H
#define SP_VECTOR_SQRT_U8_TABLE_H

#include <cstdint>

namespace {

// round(sqrt(n)): the smallest k with k*k + k >= n (sqrt(n) is never
// halfway between integers).
constexpr uint32_t round_sqrt(uint32_t n) {
  uint32_t k = 0;
  while (k * k + k < n) ++k;
  return k;
}

// Table M: min(255, round(sqrt(x 4^M))) for x below N.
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

// The eight tables of sf 0 to -7: every x that does not saturate.
struct U8Tables {
  U8Table<0, 256> m0;
  U8Table<1, 256> m1;
  U8Table<2, 256> m2;
  U8Table<3, 256> m3;
  U8Table<4, 256> m4;
  U8Table<5, 64> m5;
  U8Table<6, 16> m6;
  U8Table<7, 4> m7;
};

}  // namespace

#endif  // SP_VECTOR_SQRT_U8_TABLE_H
