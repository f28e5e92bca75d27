// The x87 exception flags as the runtime reads and clears them: each flag
// raised by a real long double operation (x87 arithmetic on x86-64), read
// back through the status word and through the flag layout, then cleared.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <string>

#include "sp/sp.h"

namespace {

constexpr uint32_t kExceptionBits = 0x3f;  // status word bits 0-5

// One operation and the exception bits it raises: status word bits, then
// the same in the flag layout of sp_fp_status.
struct Raise {
  const char* what;
  long double (*op)();
  uint32_t sw_bits;
  uint32_t flags;
};

volatile long double g_zero = 0.0L, g_one = 1.0L, g_three = 3.0L, g_max = LDBL_MAX, g_min = LDBL_MIN,
                     g_denormal = LDBL_TRUE_MIN;

// The denormal-operand flag set in the x87 environment, as a processor sets
// it for a denormal operand (denormal + 1 also sets inexact): emulated
// processors (qemu-user, where CI runs this) do not detect denormal operands.
long double denormal_operand() {
  uint16_t env[14];  // 28-byte protected-mode environment; word 2 is the status word
  __asm__ volatile("fnstenv %0" : "=m"(env));
  env[2] = static_cast<uint16_t>(env[2] | 0x22);
  __asm__ volatile("fldenv %0" : : "m"(env));
  return g_denormal;
}

const Raise kRaises[] = {
    {"0/0 (invalid)", [] { return g_zero / g_zero; }, 0x01, 0x10},
    {"denormal operand, inexact", denormal_operand, 0x22, 0x80001},
    {"1/0 (zero divide)", [] { return g_one / g_zero; }, 0x04, 0x08},
    {"max x 2 (overflow, inexact)", [] { return g_max * (g_one + g_one); }, 0x28, 0x05},
    {"min x min (underflow, inexact)", [] { return g_min * g_min; }, 0x30, 0x03},
    {"1/3 (inexact)", [] { return g_one / g_three; }, 0x20, 0x01},
};

TEST(FpStatus, RealOperationsRaiseReadAndClear) {
  for (const Raise& r : kRaises) {
    SCOPED_TRACE(r.what);
    sp_x87_sw_read_clear();
    ASSERT_EQ(sp_x87_sw_read() & kExceptionBits, 0u);
    ASSERT_EQ(sp_fp_status(), 0u);

    volatile long double sink = r.op();
    (void)sink;
    // Reading leaves the flags standing.
    EXPECT_EQ(sp_x87_sw_read() & kExceptionBits, r.sw_bits);
    EXPECT_EQ(sp_x87_sw_read() & kExceptionBits, r.sw_bits);
    EXPECT_EQ(sp_fp_status(), r.flags);
    EXPECT_EQ(sp_fp_status(), r.flags);

    // Each clearing read returns what stood, then nothing stands.
    EXPECT_EQ(sp_fp_status_clear(), r.flags);
    EXPECT_EQ(sp_fp_status(), 0u);
    EXPECT_EQ(sp_x87_sw_read() & kExceptionBits, 0u);

    sink = r.op();
    EXPECT_EQ(sp_x87_sw_read_clear() & kExceptionBits, r.sw_bits);
    EXPECT_EQ(sp_x87_sw_read() & kExceptionBits, 0u);
    EXPECT_EQ(sp_fp_status_clear(), 0u);
  }
}

// Flags gather until cleared: two operations read as the union of theirs.
TEST(FpStatus, FlagsAccumulateUntilCleared) {
  sp_x87_sw_read_clear();
  volatile long double sink = kRaises[2].op();
  sink = kRaises[0].op();
  (void)sink;
  EXPECT_EQ(sp_x87_sw_read() & kExceptionBits, 0x05u);
  EXPECT_EQ(sp_fp_status_clear(), 0x18u);
  EXPECT_EQ(sp_fp_status(), 0u);
}

}  // namespace
