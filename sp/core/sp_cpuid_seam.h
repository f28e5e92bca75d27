// Where the variants' cache-size lookup and the runtime's
// sp_cpu_cache_lookup take their cpuid answers from: the processor itself,
// or a function a test installs to play any processor, so the large-block
// paths and the lookup can be exercised on whatever machine runs the tests.
#ifndef SP_CORE_SP_CPUID_SEAM_H
#define SP_CORE_SP_CPUID_SEAM_H

#include <cpuid.h>

#include <atomic>
#include <cstdint>

extern "C" {

typedef struct SpCpuidRegs {
  uint32_t eax, ebx, ecx, edx;
} SpCpuidRegs;

typedef void (*SpCpuidFn)(uint32_t leaf, uint32_t subleaf, SpCpuidRegs* out);

// Installs fn (null: the processor's own answers again); returns the source
// that was installed before.
SpCpuidFn sp_cache_cpuid_install(SpCpuidFn fn);

}  // extern "C"

// Read by the lookup at every large-block call (a relaxed load: tests install
// before they call).
extern std::atomic<SpCpuidFn> sp_cache_cpuid_source;

// One cpuid answer: the installed source's, else the processor's own. Local
// to each object that includes it (static), so a variant's copy and the
// baseline's are never one weak function the linker could pick for both.
static inline SpCpuidRegs sp_cache_cpuid(uint32_t leaf, uint32_t subleaf) {
  SpCpuidRegs r{};
  if (const SpCpuidFn fn = sp_cache_cpuid_source.load(std::memory_order_relaxed)) {
    fn(leaf, subleaf, &r);
  } else {
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
  }
  return r;
}

// The descriptor bytes of a leaf-2 answer that was run once (low byte of
// eax 1): each register without bit 31 set holds four, eax three above its
// count byte. Returns how many it wrote to out (at most 15).
static inline int sp_cache_leaf2_descriptors(const SpCpuidRegs& l2, uint8_t out[15]) {
  int count = 0;
  const uint32_t regs[4] = {l2.eax, l2.ebx, l2.ecx, l2.edx};
  for (int r = 0; r < 4; ++r) {
    if (regs[r] & 0x80000000u) continue;  // holds no descriptors
    for (int b = (r == 0 ? 1 : 0); b < 4; ++b) out[count++] = static_cast<uint8_t>(regs[r] >> (8 * b));
  }
  return count;
}

#endif  // SP_CORE_SP_CPUID_SEAM_H
