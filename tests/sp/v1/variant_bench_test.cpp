// The differential bench itself: what its sweeps cover, and that its checks
// catch what they are for (a changed MXCSR, a difference off the allow-list,
// a write past the destination).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "tests/common/variant_bench.h"

namespace {

TEST(VariantBench, SweepsCoverOffsetsModesAndThresholds) {
  std::set<std::pair<size_t, size_t>> pairs;
  for (const vb::Offsets& o : vb::placements({1, 1})) pairs.insert({o[0], o[1]});
  EXPECT_EQ(pairs.size(), 256u);  // every destination offset with every source offset
  std::set<uint32_t> csrs;
  for (const vb::FpMode& m : vb::fp_modes()) csrs.insert(m.csr);
  EXPECT_EQ(csrs.size(), 8u);  // four rounding modes, DAZ/FTZ off and on
  const auto lens = vb::lengths({64}, 4, {1000});
  EXPECT_EQ(lens, (std::vector<int32_t>{1, 2, 3, 4, 63, 64, 65, 1000}));
}

TEST(VariantBench, ChecksCatchWhatTheyAreFor) {
  const vb::FpMode nearest = vb::fp_modes()[0];
  EXPECT_EQ(vb::under_mode(nearest, [] { return std::string(); }), "");
  EXPECT_NE(vb::under_mode(nearest, [] {
              _mm_setcsr(_mm_getcsr() | vb::kMxcsrFtz);
              return std::string();
            }),
            "");
  // Raising an exception flag is not a change of the caller's state.
  EXPECT_EQ(vb::under_mode(nearest, [] {
              _mm_setcsr(_mm_getcsr() | 0x20);
              return std::string();
            }),
            "");

  const float qnan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> want = {1.0f, qnan, 3.0f};
  const std::vector<float> other_nan = {1.0f, -qnan, 3.0f};
  const std::vector<float> off_by_one = {1.0f, qnan, std::nextafter(3.0f, 4.0f)};
  EXPECT_NE(vb::same_bits(want, other_nan), "");
  EXPECT_EQ(vb::same_bits_allowing(want, other_nan, {vb::any_nan_payload<float>()}), "");
  EXPECT_NE(vb::same_bits_allowing(want, off_by_one, {vb::any_nan_payload<float>()}), "");

  td::Guarded<int16_t> a(5, 0xA5, 2), b(5, 0xA5, 2);
  b.data()[5] = 1;  // one element past the end
  EXPECT_EQ(vb::same_dest(a, b), "variant wrote outside its destination");
}

}  // namespace
