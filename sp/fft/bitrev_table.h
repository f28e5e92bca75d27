// The swap-pair table's builder, written once for the baseline and each
// processor variant: every build compiles its own copy (internal linkage),
// so no build can be handed another's. Internal to sp.
#ifndef SP_FFT_BITREV_TABLE_H
#define SP_FFT_BITREV_TABLE_H

#include <stdint.h>

#include "sp/fft/fft_spec.h"

namespace sp::fft {
namespace {

// The table of sp/fft/bitrev.h: h walks the (n-2)-bit reversal of j by the
// reverse carry; pairs j < h go to the front, self-reversed j to the back.
inline uint8_t* build_swap_pair_table(int32_t order, void* buf) {
  if (order < 2) return static_cast<uint8_t*>(buf);
  int32_t* t = static_cast<int32_t*>(buf);
  const int32_t q = static_cast<int32_t>((int64_t{1} << order) / 4);
  int32_t front = 0, back = q - 1, h = 0;
  for (int32_t j = 1; j < q; ++j) {
    int32_t l = q / 2;
    while (l <= h) {
      h -= l;
      l /= 2;
    }
    h += l;
    if (j < h) {
      t[front++] = 4 * j;
      t[front++] = 4 * h;
    } else if (j == h) {
      t[back--] = 4 * j;
    }
  }
  t[front] = 0;
  t[q] = 0;
  return align16(t + q + 1);
}

}  // namespace
}  // namespace sp::fft

#endif  // SP_FFT_BITREV_TABLE_H
