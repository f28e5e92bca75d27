// Bit-reversal tables and the table-driven permutations.
#include "sp/fft/bitrev.h"

#include <cstring>

#include "sp/fft/bitrev_table.h"
#include "sp/fft/fft_spec.h"

namespace {

// A 16-byte element that the e16 permutations move as a whole; its two halves are never read
// apart.
struct U128 {
  uint64_t lo, hi;
};

template <typename U>
inline void swap_el(U* d, int64_t a, int64_t b) {
  U t = d[a];
  d[a] = d[b];
  d[b] = t;
}

// An index of n = 2^order splits into a top bit, order - 2 middle bits j and a bottom bit; its
// reversal swaps top and bottom and turns j into h. Halving table entry 4j gives 2j, so one pair j
// < h covers four swaps among 2j, 2j + 1, half + 2j and half + 2j + 1.
template <typename U>
void inplace(void* data, int32_t n, const int32_t* t) {
  if (n < 4) return;
  U* d = static_cast<U*>(data);
  const int64_t half = n / 2;
  int64_t i = 0;
  for (; t[i] != 0; i += 2) {
    const int64_t j = t[i] / 2, h = t[i + 1] / 2;
    swap_el(d, j, h);
    swap_el(d, j + 1, half + h);
    swap_el(d, half + j, h + 1);
    swap_el(d, half + j + 1, half + h + 1);
  }
  // t[i] is the 0 that ends the pairs (j = 0); the self-reversed values follow.
  do {
    // A self-reversed j leaves 2j and half + 2j + 1 in place; only 2j + 1 and half + 2j trade.
    // Order 3 (table 0, 4, 0): j = 0 swaps 1 with 4, then j = 2 swaps 3 with 6.
    const int64_t j = t[i] / 2;
    swap_el(d, j + 1, half + j);
    ++i;
  } while (t[i] != 0);
}

template <typename U>
void copy(const void* source, void* dest, int32_t n, const int32_t* t) {
  const U* s = static_cast<const U*>(source);
  U* d = static_cast<U*>(dest);
  // Up to 4 elements need no table: 1 and 2 elements copy straight, and 4 exchanges the middle two
  // (order 0, 2, 1, 3).
  if (n <= 4) {
    if (n < 1) return;
    d[0] = s[0];
    d[n - 1] = s[n - 1];
    if (n > 2) {
      d[1] = s[2];
      d[2] = s[1];
    }
    return;
  }
  const int64_t half = n / 2;
  int64_t i = 0;
  for (; t[i] != 0; i += 2) {
    const int64_t j = t[i] / 2, h = t[i + 1] / 2;
    // Each pair writes all eight destinations of its two groups, and each self-reversed entry
    // writes its four, so every destination is written once.
    d[h] = s[j];
    d[h + 1] = s[half + j];
    d[j] = s[h];
    d[j + 1] = s[half + h];
    d[half + h] = s[j + 1];
    d[half + h + 1] = s[half + j + 1];
    d[half + j] = s[h + 1];
    d[half + j + 1] = s[half + h + 1];
  }
  do {
    const int64_t j = t[i] / 2;
    d[j] = s[j];
    d[j + 1] = s[half + j];
    d[half + j] = s[j + 1];
    d[half + j + 1] = s[half + j + 1];
    ++i;
  } while (t[i] != 0);
}

}  // namespace

extern "C" {

uint8_t* sp_bitrev_table_init(int32_t order, void* buf) { return sp::fft::build_swap_pair_table(order, buf); }

int32_t sp_bitrev_table_bytes(int32_t order) {
  // The table holds Q + 1 int32 entries, rounded up to 16 bytes: order 4 gives 5 entries, 20
  // bytes, reported as 32.
  if (order < 2) return 0;
  return static_cast<int32_t>(sp::fft::round_up16(4 * ((int64_t{1} << order) / 4 + 1)));
}

void sp_bitrev_inplace_e4(void* data, int32_t n, const int32_t* table) { inplace<uint32_t>(data, n, table); }
void sp_bitrev_inplace_e8(void* data, int32_t n, const int32_t* table) { inplace<uint64_t>(data, n, table); }
void sp_bitrev_inplace_e16(void* data, int32_t n, const int32_t* table) { inplace<U128>(data, n, table); }
void sp_bitrev_copy_e4(const void* src, void* dst, int32_t n, const int32_t* table) { copy<uint32_t>(src, dst, n, table); }
void sp_bitrev_copy_e8(const void* src, void* dst, int32_t n, const int32_t* table) { copy<uint64_t>(src, dst, n, table); }
void sp_bitrev_copy_e16(const void* src, void* dst, int32_t n, const int32_t* table) { copy<U128>(src, dst, n, table); }

}  // extern "C"
