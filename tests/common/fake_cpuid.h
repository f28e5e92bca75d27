// Plays a processor for the variants' cache-size lookup through its cpuid
// seam: the vendor, leaf 2's registers and the core count of leaf 4, and
// counts how often the lookup asked for leaf 2 (once per large-block
// decision). Installed for the life of a FakeCpuid; test code only.
#ifndef TESTS_COMMON_FAKE_CPUID_H
#define TESTS_COMMON_FAKE_CPUID_H

#include <cstdint>

#include "sp/core/sp_cpuid_seam.h"

namespace fc {

struct Processor {
  bool genuine = true;
  uint32_t max_leaf = 4;
  // Leaf 2: count byte 1 in al; registers with bit 31 set hold nothing.
  uint32_t l2[4] = {0x00000001u, 0x80000000u, 0x80000000u, 0x80000000u};
  uint32_t cores = 1;
};

inline Processor g_cpu;
inline int g_leaf2_queries = 0;

inline void answer(uint32_t leaf, uint32_t, SpCpuidRegs* out) {
  *out = SpCpuidRegs{};
  if (leaf == 0) {
    out->eax = g_cpu.max_leaf;
    if (g_cpu.genuine) {
      out->ebx = 0x756e6547u;
      out->edx = 0x49656e69u;
      out->ecx = 0x6c65746eu;
    } else {
      out->ebx = 0x68747541u;
      out->edx = 0x69746e65u;
      out->ecx = 0x444d4163u;
    }
  } else if (leaf == 2) {
    ++g_leaf2_queries;
    out->eax = g_cpu.l2[0];
    out->ebx = g_cpu.l2[1];
    out->ecx = g_cpu.l2[2];
    out->edx = g_cpu.l2[3];
  } else if (leaf == 4) {
    out->eax = (g_cpu.cores - 1) << 26;
  }
}

// A processor of the genuine vendor whose only descriptor is `desc` (in
// byte 1 of eax), or none when desc is 0.
inline Processor with_descriptor(uint8_t desc, uint32_t cores = 1) {
  Processor p;
  p.l2[0] = 0x00000001u | (static_cast<uint32_t>(desc) << 8);
  p.cores = cores;
  return p;
}

struct FakeCpuid {
  SpCpuidFn before;
  explicit FakeCpuid(const Processor& p) {
    g_cpu = p;
    g_leaf2_queries = 0;
    before = sp_cache_cpuid_install(&answer);
  }
  ~FakeCpuid() { sp_cache_cpuid_install(before); }
  FakeCpuid(const FakeCpuid&) = delete;
  FakeCpuid& operator=(const FakeCpuid&) = delete;
};

}  // namespace fc

#endif  // TESTS_COMMON_FAKE_CPUID_H
