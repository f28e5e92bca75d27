// The quarter-wave sine table builder written once: sp/fft/sine_table.cpp
// gives it the baseline's names and sp/v1/sine_table.cpp each variant's.
// Internal linkage, so no build can hand another its copy. Internal to sp.
#ifndef SP_FFT_SINE_TABLE_IMPL_H
#define SP_FFT_SINE_TABLE_IMPL_H

#include <stdint.h>

#include <cmath>

#include "sp/fft/fft_spec.h"

namespace sp::fft::sine {
namespace {

// sin for the first eighth of a turn, cos of the complementary angle for the
// second, so both ends are as exact as the C library makes them.
template <typename T>
uint8_t* fill(int32_t order, void* buf) {
  T* s = static_cast<T*>(buf);
  const int64_t n = int64_t{1} << order;
  const int64_t q = n / 4, e = n / 8;
  const double step = 6.283185307179586 / static_cast<double>(n);
  for (int64_t k = 0; k <= q; ++k) {
    const double v = k <= e ? std::sin(static_cast<double>(k) * step) : std::cos(static_cast<double>(q - k) * step);
    s[k] = static_cast<T>(v);
  }
  return sp::fft::align16(s + q + 1);
}

}  // namespace
}  // namespace sp::fft::sine

#endif  // SP_FFT_SINE_TABLE_IMPL_H
