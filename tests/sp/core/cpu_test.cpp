// Processor detection, variant selection and the floating-point accessors.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>

#include "sp/core/sp_cpu.h"
#include "sp/core/sp_dispatch.h"

#include <x86intrin.h>

namespace {

// Builds an SpCpuInfo with only the five feature fields set. Value-initialisation leaves every
// other field at zero, so sp_cpu_code_from_info sees these flags and nothing else.
SpCpuInfo info_with(int sse, int sse2, int sse3, int ssse3, int long_mode) {
  SpCpuInfo i{};
  i.sse = sse;
  i.sse2 = sse2;
  i.sse3 = sse3;
  i.ssse3 = ssse3;
  i.long_mode = long_mode;
  return i;
}

// One row of the mapping table. It holds the cpuid-available and genuine-vendor arguments, the
// five feature flags in info_with's order, the code sp_cpu_code_from_info should return, and the
// variant sp_variant_for_code should give for that code.
struct MapCase {
  int avail, genuine, sse, sse2, sse3, ssse3, lm;
  SpCpuType code;
  SpVariant variant;
};

// Reading the rows: without cpuid the code is SP_CPU_NONE whatever the flags. SSSE3 gives
// SP_CPU_SSSE3 for any vendor and mode. 64-bit without SSSE3 splits on vendor into X64 (variant 1)
// and X64_OTHER (variant 0). 32-bit falls to its highest SSE level. Only the SSSE3 and X64 codes
// choose a nonzero variant.
TEST(CpuDetect, MappingCoversEveryCode) {
  const MapCase cases[] = {
      {0, 1, 1, 1, 1, 1, 1, SP_CPU_NONE, 0},       // no cpuid at all
      {1, 1, 1, 1, 1, 1, 1, SP_CPU_SSSE3, 2},      // 64-bit, ssse3, genuine
      {1, 0, 1, 1, 1, 1, 1, SP_CPU_SSSE3, 2},      // 64-bit, ssse3, other vendor
      {1, 1, 1, 1, 1, 0, 1, SP_CPU_X64, 1},        // 64-bit, genuine, no ssse3
      {1, 0, 1, 1, 1, 0, 1, SP_CPU_X64_OTHER, 0},  // 64-bit, other vendor, no ssse3
      {1, 1, 1, 1, 1, 1, 0, SP_CPU_SSSE3, 2},      // 32-bit, ssse3
      {1, 1, 1, 1, 1, 0, 0, SP_CPU_X86_SSE3, 0},
      {1, 0, 1, 1, 0, 0, 0, SP_CPU_X86_SSE2, 0},
      {1, 1, 1, 0, 0, 0, 0, SP_CPU_X86_SSE, 0},
      {1, 1, 0, 0, 0, 0, 0, SP_CPU_NONE, 0},       // no SSE at all
  };
  for (const MapCase& c : cases) {
    SpCpuInfo i = info_with(c.sse, c.sse2, c.sse3, c.ssse3, c.lm);
    SpCpuType code = sp_cpu_code_from_info(&i, c.avail, c.genuine);
    EXPECT_EQ(code, c.code) << "avail " << c.avail << " genuine " << c.genuine << " ssse3 " << c.ssse3
                            << " lm " << c.lm;
    EXPECT_EQ(sp_variant_for_code(code), c.variant);
  }
  // The table never produces these two codes, so their variants are checked directly: the
  // alternative SSSE3 code shares variant 2, and SP_CPU_DEFAULT takes variant 0.
  EXPECT_EQ(sp_variant_for_code(SP_CPU_SSSE3_ALT), 2);
  EXPECT_EQ(sp_variant_for_code(SP_CPU_DEFAULT), 0);
}

// Collects the words after the colon of the first line that begins with "flags"; rfind at position
// 0 acts as a prefix test. The set is empty when the file cannot be read or has no such line.
std::set<std::string> proc_cpu_flags() {
  std::ifstream f("/proc/cpuinfo");
  std::string line;
  std::set<std::string> flags;
  while (std::getline(f, line)) {
    if (line.rfind("flags", 0) == 0) {
      std::istringstream ss(line.substr(line.find(':') + 1));
      std::string w;
      while (ss >> w) flags.insert(w);
      break;
    }
  }
  return flags;
}

TEST(CpuDetect, RealMachineAgreesWithProcCpuinfo) {
  std::set<std::string> flags = proc_cpu_flags();
  if (flags.empty()) GTEST_SKIP() << "/proc/cpuinfo has no flags line";
  EXPECT_EQ(sp_cpuid_available(), 1);
  EXPECT_EQ(sp_cpu_has_sse(), flags.count("sse") ? 1 : 0);
  EXPECT_EQ(sp_cpu_has_sse2(), flags.count("sse2") ? 1 : 0);
  // /proc/cpuinfo lists SSE3 under the name "pni".
  EXPECT_EQ(sp_cpu_has_sse3(), flags.count("pni") ? 1 : 0);
  EXPECT_EQ(sp_cpu_has_ssse3(), flags.count("ssse3") ? 1 : 0);
  EXPECT_EQ(sp_cpu_has_long_mode(), flags.count("lm") ? 1 : 0);
  EXPECT_EQ(sp_cpu_has_tsc(), flags.count("tsc") ? 1 : 0);
  EXPECT_EQ(sp_cpu_has_mmx(), flags.count("mmx") ? 1 : 0);

  SpCpuInfo info;
  sp_cpu_info_read(&info);
  EXPECT_EQ(info.sse2, sp_cpu_has_sse2());
  EXPECT_EQ(info.ssse3, sp_cpu_has_ssse3());
  EXPECT_GE(info.cores, 1);
  // Detection must equal the mapping of the info read here, with cpuid available and the real
  // vendor answer; on a real machine it must be neither of the two codes the mapping table never
  // yields.
  const SpCpuType code = sp_cpu_detect();
  EXPECT_EQ(code, sp_cpu_code_from_info(&info, 1, sp_cpu_is_genuine_vendor()));
  EXPECT_NE(code, SP_CPU_SSSE3_ALT);
  EXPECT_NE(code, SP_CPU_DEFAULT);
}

// Restores the selected variant and the floating-point state after each test.
class RuntimeState : public ::testing::Test {
 protected:
  // Saves what the tests change. sp_x87_cw_update with a zero mask only reads the control word.
  void SetUp() override {
    variant_ = sp_get_variant();
    mxcsr_ = sp_mxcsr_read();
    cw_ = sp_x87_cw_update(0, 0);
  }
  void TearDown() override {
    // The variant is stored straight into the index rather than passed to sp_set_variant, which
    // takes processor codes, not variant indices.
    sp_variant_index.store(variant_);
    sp_mxcsr_load(mxcsr_);
    sp_x87_cw_load(cw_);
  }
  SpVariant variant_{};
  uint32_t mxcsr_{};
  uint32_t cw_{};
};

// Codes that have a variant return SP_OK and set it. The 32-bit SSE codes and the out-of-range
// values 7 and INT32_MIN return status 21 and leave the index alone; the -1 marker stands for that
// unchanged index.
TEST_F(RuntimeState, SetVariantCodes) {
  struct {
    SpCpuType code;
    SpStatus status;
    SpVariant variant;  // -1: unchanged
  } cases[] = {
      {SP_CPU_DEFAULT, SP_OK, 0}, {SP_CPU_NONE, SP_OK, 0},       {SP_CPU_X64_OTHER, SP_OK, 0},
      {SP_CPU_X64, SP_OK, 1},     {SP_CPU_SSSE3, SP_OK, 2},      {SP_CPU_SSSE3_ALT, SP_OK, 2},
      {SP_CPU_X86_SSE, 21, -1},   {SP_CPU_X86_SSE2, 21, -1},     {SP_CPU_X86_SSE3, 21, -1},
      {7, 21, -1},                {INT32_MIN, 21, -1},
  };
  for (auto& c : cases) {
    // Resetting to index 1 before each case tells an untouched index apart from one newly set to
    // 0.
    ASSERT_EQ(sp_set_variant(SP_CPU_X64), SP_OK);  // start from a known non-zero index
    EXPECT_EQ(sp_set_variant(c.code), c.status) << c.code;
    EXPECT_EQ(sp_get_variant(), c.variant < 0 ? 1 : c.variant) << c.code;
  }
}

// Selection installs the detected code's variant and reports SP_WARN_OTHER_VENDOR when the vendor
// is not the genuine one.
TEST_F(RuntimeState, SelectVariantFollowsDetection) {
  const SpStatus st = sp_select_variant();
  EXPECT_EQ(sp_get_variant(), sp_variant_for_code(sp_cpu_detect()));
  EXPECT_EQ(st, sp_cpu_is_genuine_vendor() ? SP_OK : SP_WARN_OTHER_VENDOR);
}

TEST_F(RuntimeState, DetectionOverrideSteersSelection) {
  const SpCpuType real = sp_cpu_detect();
  for (SpCpuType code : {SP_CPU_X64_OTHER, SP_CPU_X64, SP_CPU_SSSE3}) {
    // The override replaces detection until SP_CPU_DEFAULT is set again, after which detection
    // reports the real code.
    sp_cpu_set_override(code);
    EXPECT_EQ(sp_cpu_detect(), code);
    sp_select_variant();
    EXPECT_EQ(sp_get_variant(), sp_variant_for_code(code)) << code;
  }
  sp_cpu_set_override(SP_CPU_DEFAULT);
  EXPECT_EQ(sp_cpu_detect(), real);
}

TEST_F(RuntimeState, MxcsrRoundingAndRestore) {
  // 0x1f80 has every exception masked and round-to-nearest; 0x6000 fills the rounding field with
  // 11, which is truncation.
  sp_mxcsr_set_default();
  EXPECT_EQ(sp_mxcsr_read(), 0x1f80u);
  // Switch to truncation: returns the value read before the change.
  EXPECT_EQ(sp_mxcsr_set_rounding(0x6000), 0x1f80u);
  EXPECT_EQ(sp_mxcsr_read() & 0x6000u, 0x6000u);
  // Already truncating: nothing changes, and the current value comes back.
  const uint32_t now = sp_mxcsr_read();
  EXPECT_EQ(sp_mxcsr_set_rounding(0x6000), now);
  EXPECT_EQ(sp_mxcsr_read(), now);
  // volatile makes the conversion read x at run time, so it uses the rounding mode then in force:
  // 2.75 truncates to 2 but rounds to 3.
  volatile float x = 2.75f;
  EXPECT_EQ(_mm_cvtss_si32(_mm_set_ss(x)), 2);  // truncation in force
  sp_mxcsr_load(0x1f80u);
  EXPECT_EQ(_mm_cvtss_si32(_mm_set_ss(x)), 3);
  // Masked update keeps the other bits (the conversion above raised the
  // precision flag, so start again from the default).
  sp_mxcsr_load(0x1f80u);
  // Mask 0x6000 with value 0x2000 sets round-down and keeps the other bits: 0x1f80 becomes 0x3f80,
  // and the old value comes back.
  EXPECT_EQ(sp_mxcsr_update(0x2000u, 0x6000u), 0x1f80u);
  EXPECT_EQ(sp_mxcsr_read(), 0x3f80u);
}

TEST_F(RuntimeState, X87ControlWordRoundTrips) {
  const uint32_t cw = sp_x87_cw_update(0, 0);  // mask 0: reload unchanged
  EXPECT_EQ(sp_x87_cw_update(0, 0), cw);
  // sp_fp_control(0, 0) returns the current flags and changes nothing.
  const uint32_t flags = sp_fp_control(0, 0);
  EXPECT_EQ(flags, sp_fp_flags_from_cw(cw));
  EXPECT_EQ(sp_x87_cw_update(0, 0) & 0x1f3fu, cw & 0x1f3fu);
  // Rounding toward zero through the flag layout lands in bits 10-11.
  sp_fp_control(0x300, 0x300);
  EXPECT_EQ(sp_x87_cw_update(0, 0) & 0xc00u, 0xc00u);
  // 24-bit precision, then back to 64-bit.
  sp_fp_control(0x20000, 0x30000);
  EXPECT_EQ(sp_x87_cw_update(0, 0) & 0x300u, 0u);
  sp_fp_control(0, 0x30000);
  EXPECT_EQ(sp_x87_cw_update(0, 0) & 0x300u, 0x300u);
  // Update only when changed.
  const uint32_t before = sp_x87_cw_update_if_changed(0x300u, 0x300u);
  EXPECT_EQ(sp_x87_cw_update(0, 0), before);
  EXPECT_EQ(sp_x87_cw_zero(), 0u);
}

TEST(FpFlags, TranslationTable) {
  // Each exception mask bit and its flag.
  const uint32_t exc[6] = {0x10, 0x80000, 0x08, 0x04, 0x02, 0x01};
  for (int b = 0; b < 6; ++b) {
    // Control-word bits 0-5 map to the flags listed in exc. OR-ing in 0x300 keeps 64-bit
    // precision, which adds no flag.
    EXPECT_EQ(sp_fp_flags_from_cw((1u << b) | 0x300u), exc[b]);
    EXPECT_EQ(sp_fp_cw_from_flags(exc[b]) & 0x3fu, 1u << b);
  }
  EXPECT_EQ(sp_fp_flags_from_cw(0x037f), 0x10u | 0x80000u | 0x08u | 0x04u | 0x02u | 0x01u);
  // The rounding values 01, 10 and 11 in control-word bits 10-11 map to flags 0x100, 0x200 and
  // 0x300.
  EXPECT_EQ(sp_fp_flags_from_cw(0x0400 | 0x300) & 0x300u, 0x100u);
  EXPECT_EQ(sp_fp_flags_from_cw(0x0800 | 0x300) & 0x300u, 0x200u);
  EXPECT_EQ(sp_fp_flags_from_cw(0x0c00 | 0x300) & 0x300u, 0x300u);
  // Precision 0x200 reads as flag 0x10000 and 0x000 as 0x20000. Both 0x300 and the reserved 0x100
  // read as zero. Bit 12 maps to 0x40000.
  EXPECT_EQ(sp_fp_flags_from_cw(0x200) & 0x30000u, 0x10000u);
  EXPECT_EQ(sp_fp_flags_from_cw(0x000) & 0x30000u, 0x20000u);
  EXPECT_EQ(sp_fp_flags_from_cw(0x100) & 0x30000u, 0u);  // reserved field reads as 64-bit
  EXPECT_EQ(sp_fp_flags_from_cw(0x1300) & 0x40000u, 0x40000u);
  EXPECT_EQ(sp_fp_cw_from_flags(0x30000) & 0x300u, 0u);
  EXPECT_EQ(sp_fp_cw_from_flags(0x40000) & 0x1000u, 0x1000u);
  // Round trip of a typical control word; reserved bit 6 is not carried.
  EXPECT_EQ(sp_fp_cw_from_flags(sp_fp_flags_from_cw(0x037f)), 0x033fu);
}

TEST(FpClass, NanInfinityAndAbs) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(sp_isnan_f64(nan), 1);
  EXPECT_EQ(sp_isnan_f64(inf), 0);
  EXPECT_EQ(sp_isnan_f64(-inf), 0);
  EXPECT_EQ(sp_isnan_f64(1.0), 0);
  EXPECT_EQ(sp_isfinite_f64(nan), 0);
  EXPECT_EQ(sp_isfinite_f64(inf), 0);
  EXPECT_EQ(sp_isfinite_f64(-0.0), 1);
  EXPECT_EQ(sp_isfinite_f64(std::numeric_limits<double>::denorm_min()), 1);
  EXPECT_EQ(sp_fabs_f64(-2.5), 2.5);
  // sp_fabs_f64 clears the sign even of -0.0 and of a NaN.
  EXPECT_FALSE(std::signbit(sp_fabs_f64(-0.0)));
  EXPECT_EQ(sp_fabs_f64(-inf), inf);
  EXPECT_TRUE(std::isnan(sp_fabs_f64(-nan)));
  EXPECT_FALSE(std::signbit(sp_fabs_f64(-nan)));
}

TEST(Runtime, SmallAccessors) {
  EXPECT_EQ(sp_rt_return_one(), 1);
  int32_t v = 7;
  EXPECT_EQ(sp_rt_set_one(&v), 1);
  EXPECT_EQ(v, 1);
  const uint64_t t0 = sp_rdtsc();
  const uint64_t t1 = sp_cpu_clocks();
  // The second counter is read after the first, so its value must not be smaller.
  EXPECT_GE(t1, t0);
  EXPECT_GE(sp_cpu_cores(), 1);
  const int32_t daz = sp_cpu_has_daz();
  EXPECT_TRUE(daz == 0 || daz == 1);
  // An empty table finds nothing; a lookup never reads past the terminator.
  const int32_t empty[2] = {0, 0};
  EXPECT_EQ(sp_cpu_cache_lookup(empty), -1);
}

}  // namespace
