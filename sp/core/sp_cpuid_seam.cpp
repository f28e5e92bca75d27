// The cpuid source of the variants' cache-size lookup.
#include "sp/core/sp_cpuid_seam.h"

std::atomic<SpCpuidFn> sp_cache_cpuid_source{nullptr};

extern "C" SpCpuidFn sp_cache_cpuid_install(SpCpuidFn fn) {
  return sp_cache_cpuid_source.exchange(fn, std::memory_order_relaxed);
}
