// Quarter-wave sine tables of both processor variants against the baseline's,
// bit for bit, with the same end, at every order up to 16 and under every
// rounding and DAZ/FTZ state of the caller.
#include "sp/v1/sine_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/variant_bench.h"
#include "sp/fft/sine_table.h"

namespace {

template <class T>
std::string sweep_orders(uint8_t* (*base)(int32_t, void*), uint8_t* (*const own[2])(int32_t, void*)) {
  vb::Sweep s;
  for (int32_t order = 0; order <= 16; ++order) s.lens.push_back(order);  // the case length is the order
  s.offs = {vb::Offsets{}};
  return vb::run_cases(s, [&](const vb::Case& c) -> std::string {
    const size_t n = (size_t{1} << c.len) / 4 + 1;
    td::Guarded<T> want(n + 3, 0xA5), got(n + 3, 0xA5);
    const uint8_t* want_end = base(c.len, want.data());
    const uint8_t* got_end = own[c.variant - 1](c.len, got.data());
    if (got_end - reinterpret_cast<const uint8_t*>(got.data()) !=
        want_end - reinterpret_cast<const uint8_t*>(want.data()))
      return "the returned end differs";
    return vb::same_dest(want, got);
  });
}

TEST(VariantSineTable, SinglePrecisionIsTheBaselines) {
  uint8_t* (*const own[2])(int32_t, void*) = {sp_sine_table_f32_v1, sp_sine_table_f32_v2};
  EXPECT_EQ(sweep_orders<float>(sp_sine_table_f32, own), "");
}

TEST(VariantSineTable, DoublePrecisionIsTheBaselines) {
  uint8_t* (*const own[2])(int32_t, void*) = {sp_sine_table_f64_v1, sp_sine_table_f64_v2};
  EXPECT_EQ(sweep_orders<double>(sp_sine_table_f64, own), "");
}

}  // namespace
