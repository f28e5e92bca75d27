// Selection on the processor the run names. CI runs the library's tests
// under emulated processor models and says, through the environment, which
// code detection must report there (KELVRAD_EXPECT_CPU_CODE) and which
// variant that code selects (KELVRAD_EXPECT_VARIANT); the dispatched entries
// then run that variant's code on that model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "sp/core/sp_cpu.h"
#include "sp/core/sp_dispatch.h"
#include "sp/sp.h"

namespace {

void check_named_processor(const char* code_text, const char* variant_text) {
  if (code_text == nullptr || variant_text == nullptr) {
    FAIL() << "set both KELVRAD_EXPECT_CPU_CODE and KELVRAD_EXPECT_VARIANT";
  }
  const auto code = static_cast<SpCpuType>(std::strtol(code_text, nullptr, 0));
  const auto variant = static_cast<SpVariant>(std::strtol(variant_text, nullptr, 0));
  EXPECT_EQ(sp_cpu_detect(), code);
  sp_select_variant();
  EXPECT_EQ(sp_get_variant(), variant);

  // A few entries through the table, against the baseline: on a model that
  // lacks an instruction of the selected variant the program stops here.
  alignas(16) int16_t src[77], dst[77], want[77];
  for (int i = 0; i < 77; ++i) src[i] = static_cast<int16_t>(i * 977 - 30000);
  ASSERT_EQ(sp_copy_i16(src + 1, dst + 3, 70), SP_OK);
  EXPECT_EQ(std::memcmp(dst + 3, src + 1, 70 * sizeof(int16_t)), 0);
  ASSERT_EQ(sp_rshift_i16(src, 3, dst, 77), SP_OK);
  ASSERT_EQ(sp_rshift_i16_v0(src, 3, want, 77), SP_OK);
  EXPECT_EQ(std::memcmp(dst, want, sizeof dst), 0);
  ASSERT_EQ(sp_set_i16(-7, dst + 1, 60), SP_OK);
  ASSERT_EQ(sp_zero_i16(dst + 61, 16), SP_OK);
  for (int i = 1; i < 61; ++i) EXPECT_EQ(dst[i], -7);
  for (int i = 61; i < 77; ++i) EXPECT_EQ(dst[i], 0);
  sp_set_variant(SP_CPU_DEFAULT);
}

struct NamedProcessor : ::testing::Test {
  void TestBody() override {
    check_named_processor(std::getenv("KELVRAD_EXPECT_CPU_CODE"), std::getenv("KELVRAD_EXPECT_VARIANT"));
  }
};

// Registered only in a run that names a processor: a plain run has nothing
// to compare against, and a skipped test would be listed as one that "did
// not run" in every plain test run.
[[maybe_unused]] const bool kNamedProcessorRegistered = [] {
  if (!std::getenv("KELVRAD_EXPECT_CPU_CODE") && !std::getenv("KELVRAD_EXPECT_VARIANT")) return false;
  ::testing::RegisterTest("VariantSelection", "MatchesTheProcessorTheRunNames", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> ::testing::Test* { return new NamedProcessor; });
  return true;
}();

}  // namespace
