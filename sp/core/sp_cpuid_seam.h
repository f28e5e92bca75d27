// Where the variants' cache-size lookup and the runtime's
// sp_cpu_cache_lookup take their cpuid answers from: the processor itself,
// or a function a test installs to play any processor, so the large-block
// paths and the lookup can be exercised on whatever machine runs the tests.
#ifndef SP_CORE_SP_CPUID_SEAM_H
#define SP_CORE_SP_CPUID_SEAM_H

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

#endif  // SP_CORE_SP_CPUID_SEAM_H
