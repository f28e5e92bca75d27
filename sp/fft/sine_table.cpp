// Quarter-wave sine tables: sin for the first eighth of a turn, cos of the
// complementary angle for the second, so both ends are as exact as the C
// library makes them.
#include "sp/fft/sine_table.h"

#include <cmath>

#include "sp/fft/fft_spec.h"

namespace {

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

extern "C" {
uint8_t* sp_sine_table_f32(int32_t order, void* buf) { return fill<float>(order, buf); }
uint8_t* sp_sine_table_f64(int32_t order, void* buf) { return fill<double>(order, buf); }
}
