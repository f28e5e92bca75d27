// Exact integer helpers: the narrow saturating add against the widening one.
#include "sp/core/sp_exact.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/common/test_data.h"

namespace {

// Both adds must agree on every pair drawn from the type's extremes and a few chosen values, then
// on 100000 random pairs.
TEST(SpExact, NarrowSaturatingAddEqualsWideOne) {
  std::vector<int32_t> v = td::int_extremes<int32_t>();
  // INT32_MAX / 2 + 1 is 2^30, so adding it to itself gives 2^31 and overflows by exactly one,
  // which puts the saturation edge under test.
  for (const int32_t x : {1 << 30, -(1 << 30), INT32_MAX / 2 + 1, INT32_MIN / 2 - 1, -2, 1000})
    v.push_back(x);
  for (const int32_t a : v)
    for (const int32_t b : v) ASSERT_EQ(sp::add32s_narrow(a, b), sp::add32s(a, b)) << a << " + " << b;
  // The fixed seed 3 gives the same random pairs on every run.
  td::Rng r(3);
  for (int i = 0; i < 100000; ++i) {
    const int32_t a = static_cast<int32_t>(r.bits()), b = static_cast<int32_t>(r.bits());
    ASSERT_EQ(sp::add32s_narrow(a, b), sp::add32s(a, b)) << a << " + " << b;
  }
}

}  // namespace
