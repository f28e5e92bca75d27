// Bit-reversal permutations of the variant transforms by the index table
// (entry i = 2 x the (n - 2)-bit reversal of i), for elements of any size.
// Only for processor-variant sources: each includes it into its own unnamed
// namespace.
#ifndef SP_V1_FFT_PERMUTE_H
#define SP_V1_FFT_PERMUTE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The n-bit reversal of i read from the index table of order n.
inline int64_t rev_at(const int32_t* table, int64_t n, int64_t i) {
  static const int64_t r2[4] = {0, 2, 1, 3};
  return r2[i & 3] * (n / 4) + table[i >> 2] / 2;
}

template <size_t E>
void permute_inplace(void* data, int64_t n, const int32_t* table) {
  uint8_t* d = static_cast<uint8_t*>(data);
  uint8_t t[E];
  for (int64_t i = 0; i < n; ++i) {
    const int64_t j = rev_at(table, n, i);
    if (j <= i) continue;
    std::memcpy(t, d + E * i, E);
    std::memcpy(d + E * i, d + E * j, E);
    std::memcpy(d + E * j, t, E);
  }
}

template <size_t E>
void permute_copy(const void* src, void* dst, int64_t n, const int32_t* table) {
  const uint8_t* s = static_cast<const uint8_t*>(src);
  uint8_t* d = static_cast<uint8_t*>(dst);
  for (int64_t i = 0; i < n; ++i) std::memcpy(d + E * i, s + E * rev_at(table, n, i), E);
}

}  // namespace

#endif  // SP_V1_FFT_PERMUTE_H
