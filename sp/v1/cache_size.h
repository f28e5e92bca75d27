// The cache-size lookup of the copy, zero and fill kernels: the largest
// second- or third-level cache the processor names through a leaf-2 cpuid
// descriptor of SpCacheSizeTable. Included only by variant sources, so each
// variant build has its own copy of the table and of the lookup.
#ifndef SP_V1_CACHE_SIZE_H
#define SP_V1_CACHE_SIZE_H


#include <cstdint>

#include "sp/core/sp_cpuid_seam.h"

namespace {

// (leaf-2 descriptor, size code) pairs, largest cache first, ended by a zero
// descriptor. A code gives (code >> 4) << ((code & 15) + 18) bytes. The order
// decides which size wins when several descriptors are present.
alignas(16) const uint8_t SpCacheSizeTable[64] = {
    0x47, 0x15,                                                  // 8 MiB
    0x49, 0x14, 0x29, 0x14, 0x46, 0x14,                          // 4 MiB
    0x25, 0x13, 0x7D, 0x13, 0x85, 0x13, 0x45, 0x13,              // 2 MiB
    0x23, 0x12, 0x87, 0x12, 0x7C, 0x12, 0x78, 0x12, 0x84, 0x12, 0x44, 0x12,  // 1 MiB
    0x22, 0x11, 0x7B, 0x11, 0x86, 0x11, 0x7F, 0x11, 0x83, 0x11, 0x43, 0x11,  // 512 KiB
    0x7A, 0x10, 0x82, 0x10, 0x3C, 0x10, 0x42, 0x10,              // 256 KiB
    0x00, 0x00};

// The cache size in bytes, or 0 when it is unknown (another vendor, a leaf 2
// that must be run more than once, no listed descriptor). per_core divides it
// by the cores of the package (leaf 4), as the variant-1 copy wants. Looked up
// afresh at every call: nothing is cached.
[[maybe_unused]] uint64_t cache_size_bytes(bool per_core) {
  const SpCpuidRegs id = sp_cache_cpuid(0, 0);
  if (id.ebx != 0x756e6547u || id.edx != 0x49656e69u || id.ecx != 0x6c65746eu) return 0;
  uint64_t cores = 1;
  if (per_core && id.eax >= 4) cores = ((sp_cache_cpuid(4, 0).eax >> 26) & 0x3fu) + 1;
  const SpCpuidRegs l2 = sp_cache_cpuid(2, 0);
  if ((l2.eax & 0xffu) != 1u) return 0;
  uint8_t desc[15];
  const int count = sp_cache_leaf2_descriptors(l2, desc);
  for (const uint8_t* e = SpCacheSizeTable; e[0] != 0; e += 2) {
    for (int i = 0; i < count; ++i) {
      if (desc[i] == e[0]) return (static_cast<uint64_t>(e[1] >> 4) << ((e[1] & 15) + 18)) / cores;
    }
  }
  return 0;
}

}  // namespace

#endif  // SP_V1_CACHE_SIZE_H
