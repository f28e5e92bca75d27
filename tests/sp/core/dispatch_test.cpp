// The dispatch table and its entries.
#include <gtest/gtest.h>

#include <cstring>

#include "sp/core/sp_cpu.h"
#include "sp/core/sp_dispatch.h"
#include "sp/core/sp_variant_rows.h"
#include "tests/common/variant_bench.h"

namespace {

TEST(Dispatch, EveryCellIsTheImplementationItNames) {
  // Column 0 is the baseline; columns 1 and 2 carry name_v1 and name_v2 once
  // sp_variant_rows.h switches the row on, the baseline before.
#define SP_WANT_0(name, v) reinterpret_cast<SpFnPtr>(&name##_v0)
#define SP_WANT_1(name, v) reinterpret_cast<SpFnPtr>(&name##_v##v)
#define SP_WANT_(flag, name, v) SP_WANT_##flag(name, v)
#define SP_WANT(flag, name, v) SP_WANT_(flag, name, v)
#define SP_CHECK_ROW(row, ret, name, params, args)                                                      \
  EXPECT_EQ(sp_dispatch_table[row].impl[0], reinterpret_cast<SpFnPtr>(&name##_v0)) << #name;            \
  EXPECT_EQ(sp_dispatch_table[row].impl[1], SP_WANT(SP_ROW_VARIANTS_##row, name, 1)) << #name " col 1"; \
  EXPECT_EQ(sp_dispatch_table[row].impl[2], SP_WANT(SP_ROW_VARIANTS_##row, name, 2)) << #name " col 2";
  SP_DISPATCH_LIST(SP_CHECK_ROW)
#undef SP_CHECK_ROW
#undef SP_WANT
#undef SP_WANT_
#undef SP_WANT_1
#undef SP_WANT_0
}

TEST(Dispatch, RowsAreInTableOrder) {
  int expected = 0;
#define SP_COUNT_ROW(row, ret, name, params, args) EXPECT_EQ(row, expected++) << #name;
  SP_DISPATCH_LIST(SP_COUNT_ROW)
#undef SP_COUNT_ROW
  EXPECT_EQ(expected, SP_DISPATCH_ROWS);
}

// A fresh process (the thread-safe death-test style re-executes the binary)
// starts on the baseline column, and selection then writes the detected one.
TEST(DispatchDeathTest, FreshProcessRunsBaselineUntilSelection) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (sp_get_variant() != 0) _exit(1);
        sp_select_variant();
        if (sp_get_variant() != sp_variant_for_code(sp_cpu_detect())) _exit(2);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Entries pass every kind of argument through unchanged, whatever the
// column: pointers, lengths, 16-bit constants carried in 32-bit arguments,
// scale factors and the pointer result of the allocator.
TEST(Dispatch, EntriesPassArgumentsThrough) {
  const SpVariant saved = sp_get_variant();
  for (SpCpuType code : {SP_CPU_DEFAULT, SP_CPU_X64, SP_CPU_SSSE3}) {
    // A processor model without SSE3 or SSSE3 (the emulated runs) cannot run
    // that column.
    if (!vb::cpu_runs(sp_variant_for_code(code))) continue;
    ASSERT_EQ(sp_set_variant(code), SP_OK);
    uint8_t* block = sp_malloc_u8(64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);

    int16_t a[8], b[8];
    std::memset(a, 0x11, sizeof a);
    std::memset(b, 0x11, sizeof b);
    const SpStatus s1 = sp_set_i16(int16_t{-12345}, a, 7);
    const SpStatus s2 = sp_set_i16_v0(int16_t{-12345}, b, 7);
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);

    int32_t x[5] = {1, -2, 300000, INT32_MIN, INT32_MAX}, y[5];
    std::memcpy(y, x, sizeof x);
    EXPECT_EQ(sp_mulc_i32_ip_sfs(-7, x, 5, 3), sp_mulc_i32_ip_sfs_v0(-7, y, 5, 3));
    EXPECT_EQ(std::memcmp(x, y, sizeof x), 0);

    // Errors come back unchanged too.
    EXPECT_EQ(sp_copy_i16(nullptr, a, 4), sp_copy_i16_v0(nullptr, a, 4));
    sp_free_aligned(block);
  }
  sp_variant_index.store(saved);
}

}  // namespace
