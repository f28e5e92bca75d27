// Processor identification, variant selection and the floating-point
// control accessors of the runtime.
#include "sp/core/sp_cpu.h"

#include <cpuid.h>
#include <x86intrin.h>

#include <atomic>
#include <cstring>

#include "sp/core/sp_cpuid_seam.h"
#include "sp/core/sp_dispatch.h"

namespace {

// Holds the four registers one cpuid query returns.
struct Regs {
  uint32_t eax, ebx, ecx, edx;
};

Regs cpuid(uint32_t leaf, uint32_t sub = 0) {
  Regs r{};
  __cpuid_count(leaf, sub, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

// Returns bit b of v as 0 or 1; for example v = 0x04000000 and b = 26 gives 1, which is how the
// feature tests below read edx and ecx.
int32_t bit(uint32_t v, int b) { return static_cast<int32_t>((v >> b) & 1u); }

uint16_t x87_cw_read() {
  uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
}
void x87_cw_write(uint16_t cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }
uint16_t x87_sw_read() {
  uint16_t sw;
  __asm__ volatile("fnstsw %0" : "=m"(sw));
  return sw;
}

// Flag-layout bits of the six exceptions, by control/status-word bit 0..5.
constexpr uint32_t kExcFlags[6] = {0x10, 0x80000, 0x08, 0x04, 0x02, 0x01};

}  // namespace

extern "C" {

// Tests whether the ID flag of RFLAGS can be flipped; the final push of the saved value and popfq
// put the original flags back, so the toggle does not persist.
int32_t sp_cpuid_available(void) {
  // Toggle the ID flag (bit 21) of RFLAGS and see whether it sticks.
  uint64_t before, after;
  __asm__ volatile(
      "pushfq\n\t"
      "pop %%rax\n\t"
      "mov %%rax, %0\n\t"
      "xor $0x200000, %%rax\n\t"
      "push %%rax\n\t"
      "popfq\n\t"
      "pushfq\n\t"
      "pop %%rax\n\t"
      "mov %%rax, %1\n\t"
      "push %0\n\t"
      "popfq\n\t"
      : "=&r"(before), "=&r"(after)
      :
      : "rax", "cc", "memory");
  return ((before ^ after) & 0x200000u) ? 1 : 0;
}

int32_t sp_cpuid_leaf0(void) { return static_cast<int32_t>(cpuid(0).eax); }
int32_t sp_cpu_has_tsc(void) { return bit(cpuid(1).edx, 4); }
int32_t sp_cpu_has_mmx(void) { return bit(cpuid(1).edx, 23); }
int32_t sp_cpu_has_sse(void) { return bit(cpuid(1).edx, 25); }
int32_t sp_cpu_has_sse2(void) { return bit(cpuid(1).edx, 26); }
// Needs both edx bit 28 and a logical-processor count above one in ebx bits 16..23; ebx =
// 0x00020800 gives a count of 2, so the result is 1.
int32_t sp_cpu_has_htt(void) {
  Regs r = cpuid(1);
  return (bit(r.edx, 28) && ((r.ebx >> 16) & 0xffu) > 1) ? 1 : 0;
}
int32_t sp_cpu_has_sse3(void) { return bit(cpuid(1).ecx, 0); }
int32_t sp_cpu_has_ssse3(void) { return bit(cpuid(1).ecx, 9); }
// Leaf 0x80000001 is queried only when leaf 0x80000000 reports it exists; otherwise the answer is
// 0.
int32_t sp_cpu_has_long_mode(void) {
  if (cpuid(0x80000000u).eax < 0x80000001u) return 0;
  return bit(cpuid(0x80000001u).edx, 29);
}
// Takes eax bits 26..31 of leaf 4, subleaf 0, plus one; eax = 0x1C004121 gives 7 + 1 = 8. Without
// leaf 4 the answer is 1.
int32_t sp_cpu_cores_leaf4(void) {
  if (cpuid(0).eax < 4) return 1;
  return static_cast<int32_t>((cpuid(4, 0).eax >> 26) & 0x3fu) + 1;
}
int32_t sp_cpu_cores(void) { return sp_cpuid_available() ? sp_cpu_cores_leaf4() : 1; }

// Family, model and stepping are the base four-bit fields only; eax = 0x000306A9 gives stepping 9,
// model 0xA and family 6, with the extended fields not folded in.
void sp_cpu_info_read(SpCpuInfo* info) {
  Regs l1 = cpuid(1);
  Regs l2 = cpuid(2);
  info->family = static_cast<int32_t>((l1.eax >> 8) & 0xfu);
  info->stepping = static_cast<int32_t>(l1.eax & 0xfu);
  info->model = static_cast<int32_t>((l1.eax >> 4) & 0xfu);
  info->features = static_cast<int32_t>(l1.edx);
  info->cache_desc_eax = static_cast<int32_t>(l2.eax);
  info->cache_desc_edx = static_cast<int32_t>(l2.edx);
  info->mmx = bit(l1.edx, 23);
  info->sse = bit(l1.edx, 25);
  info->sse2 = bit(l1.edx, 26);
  info->htt = (bit(l1.edx, 28) && ((l1.ebx >> 16) & 0xffu) > 1) ? 1 : 0;
  info->sse3 = bit(l1.ecx, 0);
  info->long_mode = sp_cpu_has_long_mode();
  info->ssse3 = bit(l1.ecx, 9);
  info->cores = sp_cpu_cores_leaf4();
}

// Compares the leaf-0 vendor registers against one fixed set of values; any other vendor, or a
// differing register, gives 0.
int32_t sp_cpu_is_genuine_vendor(void) {
  Regs r = cpuid(0);
  return (r.ebx == 0x756e6547u && r.edx == 0x49656e69u && r.ecx == 0x6c65746eu) ? 1 : 0;
}

// Long mode is checked first and ssse3 wins in both branches; a long-mode processor without ssse3
// is split only by vendor, and the sse3, sse2 and sse tests apply only without long mode.
SpCpuType sp_cpu_code_from_info(const SpCpuInfo* info, int32_t cpuid_available, int32_t genuine_vendor) {
  if (!cpuid_available) return SP_CPU_NONE;
  if (info->long_mode) {
    if (info->ssse3) return SP_CPU_SSSE3;
    return genuine_vendor ? SP_CPU_X64 : SP_CPU_X64_OTHER;
  }
  if (info->ssse3) return SP_CPU_SSSE3;
  if (info->sse3) return SP_CPU_X86_SSE3;
  if (info->sse2) return SP_CPU_X86_SSE2;
  if (info->sse) return SP_CPU_X86_SSE;
  return SP_CPU_NONE;
}

SpVariant sp_variant_for_code(SpCpuType code) {
  if (code == SP_CPU_X64) return SP_VARIANT_SSE3;
  if (code == SP_CPU_SSSE3 || code == SP_CPU_SSSE3_ALT) return SP_VARIANT_SSSE3;
  return SP_VARIANT_BASELINE;
}

namespace {
std::atomic<int32_t> cpu_override{SP_CPU_DEFAULT};
}

void sp_cpu_set_override(SpCpuType code) { cpu_override.store(code, std::memory_order_relaxed); }

SpCpuType sp_cpu_detect(void) {
  const int32_t forced = cpu_override.load(std::memory_order_relaxed);
  if (forced != SP_CPU_DEFAULT) return forced;
  const int32_t avail = sp_cpuid_available();
  if (!avail) return SP_CPU_NONE;
  SpCpuInfo info;
  sp_cpu_info_read(&info);
  return sp_cpu_code_from_info(&info, avail, sp_cpu_is_genuine_vendor());
}

// The variant follows any override, but the returned status always asks the processor itself.
SpStatus sp_select_variant(void) {
  const SpCpuType code = sp_cpu_detect();
  sp_variant_index.store(sp_variant_for_code(code), std::memory_order_relaxed);
  return (sp_cpuid_available() && sp_cpu_is_genuine_vendor()) ? SP_OK : SP_WARN_OTHER_VENDOR;
}

// Any other code, the x86 sse codes included, returns SP_ERR_CPU_CODE and leaves the variant index
// as it was.
SpStatus sp_set_variant(SpCpuType code) {
  SpVariant v;
  switch (code) {
    case SP_CPU_DEFAULT:
    case SP_CPU_NONE:
    case SP_CPU_X64_OTHER: v = SP_VARIANT_BASELINE; break;
    case SP_CPU_X64: v = SP_VARIANT_SSE3; break;
    case SP_CPU_SSSE3:
    case SP_CPU_SSSE3_ALT: v = SP_VARIANT_SSSE3; break;
    default: return SP_ERR_CPU_CODE;
  }
  sp_variant_index.store(v, std::memory_order_relaxed);
  return SP_OK;
}

uint64_t sp_rdtsc(void) { return __rdtsc(); }
uint64_t sp_cpu_clocks(void) { return __rdtsc(); }

uint32_t sp_mxcsr_read(void) { return _mm_getcsr(); }
uint32_t sp_mxcsr_set_default(void) {
  const uint32_t old = _mm_getcsr();
  _mm_setcsr(0x1f80u);
  return old;
}
// Replaces only the masked bits; with old 0x1f80, value 0x2000 and mask 0x6000 the register
// becomes 0x3f80, and 0x1f80 is returned.
uint32_t sp_mxcsr_update(uint32_t value, uint32_t mask) {
  const uint32_t old = _mm_getcsr();
  _mm_setcsr((old & ~mask) | (value & mask));
  return old;
}
// bits must already sit within the 0x6000 rounding field; the register is written only when that
// field differs.
uint32_t sp_mxcsr_set_rounding(uint32_t bits) {
  const uint32_t old = _mm_getcsr();
  if ((old & 0x6000u) != bits) _mm_setcsr((old & ~0x6000u) | bits);
  return old;
}
void sp_mxcsr_load(uint32_t value) { _mm_setcsr(value); }

// Reads MXCSR_MASK from the FXSAVE image at byte 28; a zero mask is counted as no support.
int32_t sp_cpu_has_daz(void) {
  alignas(16) uint8_t area[512];
  std::memset(area, 0, sizeof area);
  __asm__ volatile("fxsave %0" : "=m"(area));
  uint32_t mask;
  std::memcpy(&mask, area + 28, sizeof mask);  // MXCSR_MASK
  return (mask != 0 && (mask & 0x40u)) ? 1 : 0;
}

uint32_t sp_x87_cw_update(uint32_t value, uint32_t mask) {
  const uint16_t cw = x87_cw_read();
  x87_cw_write(static_cast<uint16_t>((cw & ~mask) | (value & mask)));
  return cw;
}
// value is not masked here, so it must lie within mask; the word is written only when the masked
// field differs.
uint32_t sp_x87_cw_update_if_changed(uint32_t value, uint32_t mask) {
  const uint16_t cw = x87_cw_read();
  if ((cw & mask) != value) x87_cw_write(static_cast<uint16_t>((cw & ~mask) | value));
  return cw;
}
void sp_x87_cw_load(uint32_t value) { x87_cw_write(static_cast<uint16_t>(value)); }
uint32_t sp_x87_cw_zero(void) {
  (void)x87_cw_read();
  return 0;
}
uint32_t sp_x87_sw_read(void) { return x87_sw_read(); }
uint32_t sp_x87_sw_read_clear(void) {
  const uint16_t sw = x87_sw_read();
  __asm__ volatile("fnclex");
  return sw;
}

// With cw = 0x037F the six exception bits map to 0x8001F, rounding 0 adds nothing and precision
// 0x300 adds nothing, giving 0x8001F.
uint32_t sp_fp_flags_from_cw(uint32_t cw) {
  uint32_t f = 0;
  for (int b = 0; b < 6; ++b)
    if (cw & (1u << b)) f |= kExcFlags[b];
  switch (cw & 0xc00u) {
    case 0x400u: f |= 0x100u; break;
    case 0x800u: f |= 0x200u; break;
    case 0xc00u: f |= 0x300u; break;
    default: break;
  }
  switch (cw & 0x300u) {
    case 0x300u: break;                   // 64-bit mantissa
    case 0x200u: f |= 0x10000u; break;    // 53-bit
    case 0x100u: break;                   // reserved: read as 64-bit
    default: f |= 0x20000u; break;        // 24-bit
  }
  if (cw & 0x1000u) f |= 0x40000u;
  return f;
}

// Bits outside the mapped fields are not carried back; 0x8001F becomes 0x33F, so bit 6 of 0x037F
// is lost on a round trip.
uint32_t sp_fp_cw_from_flags(uint32_t f) {
  uint32_t cw = 0;
  for (int b = 0; b < 6; ++b)
    if (f & kExcFlags[b]) cw |= 1u << b;
  cw |= ((f & 0x300u) >> 8) << 10;
  switch (f & 0x30000u) {
    case 0x00000u: cw |= 0x300u; break;
    case 0x10000u: cw |= 0x200u; break;
    default: break;  // 0x20000 and 0x30000: 24-bit
  }
  if (f & 0x40000u) cw |= 0x1000u;
  return cw;
}

// Merges value into the current settings under mask and returns the new flag word, not the old
// one.
uint32_t sp_fp_control(uint32_t value, uint32_t mask) {
  const uint32_t flags = sp_fp_flags_from_cw(x87_cw_read());
  const uint32_t next = (value & mask) | (flags & ~mask);
  x87_cw_write(static_cast<uint16_t>(sp_fp_cw_from_flags(next)));
  return next;
}

// Only the six exception bits are translated; the other status bits are dropped.
static uint32_t fp_status_flags(uint32_t sw) {
  uint32_t f = 0;
  for (int b = 0; b < 6; ++b)
    if (sw & (1u << b)) f |= kExcFlags[b];
  return f;
}
uint32_t sp_fp_status(void) { return fp_status_flags(x87_sw_read()); }
uint32_t sp_fp_status_clear(void) { return fp_status_flags(sp_x87_sw_read_clear()); }

// A NaN has an all-ones exponent and a nonzero fraction; an all-ones exponent with a zero fraction
// is an infinity, so it gives 0 here and 0 from sp_isfinite_f64 too.
int32_t sp_isnan_f64(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return ((b >> 52) & 0x7ffu) == 0x7ffu && (b & 0xfffffffffffffull) != 0 ? 1 : 0;
}
int32_t sp_isfinite_f64(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return ((b >> 52) & 0x7ffu) == 0x7ffu ? 0 : 1;
}
// Clearing bit 63 turns -0.0 into 0.0 and also clears the sign of a NaN.
double sp_fabs_f64(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  b &= ~(1ull << 63);
  std::memcpy(&x, &b, sizeof b);
  return x;
}

// table holds (descriptor, value) pairs ended by a zero descriptor; the first pair in table order
// that matches any descriptor wins, and -1 is returned when the leaf-2 count byte is not 1, when
// there are no descriptors or when nothing matches.
int32_t sp_cpu_cache_lookup(const int32_t* table) {
  // Leaf 2 through the cpuid seam, so a test can play a processor.
  const SpCpuidRegs r = sp_cache_cpuid(2, 0);
  if ((r.eax & 0xffu) != 1u) return -1;
  uint8_t bytes[15];
  const int n = sp_cache_leaf2_descriptors(r, bytes);
  if (n == 0) return -1;
  for (const int32_t* p = table; p[0] != 0; p += 2) {
    const uint8_t d = static_cast<uint8_t>(p[0] & 0xff);
    for (int i = 0; i < n; ++i)
      if (bytes[i] == d) return p[1];
  }
  return -1;
}

int32_t sp_rt_return_one(void) { return 1; }
int32_t sp_rt_set_one(int32_t* p) {
  *p = 1;
  return 1;
}

}  // extern "C"
