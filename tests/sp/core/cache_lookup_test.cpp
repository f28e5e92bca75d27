// sp_cpu_cache_lookup over a filled table, on processors played through the
// cpuid seam: which leaf-2 bytes count as descriptors, which table pair
// wins, and where the table ends.
#include <gtest/gtest.h>

#include "sp/sp.h"
#include "tests/common/fake_cpuid.h"

namespace {

constexpr uint32_t kEmpty = 0x80000000u;  // a register holding no descriptors

// Pairs (descriptor, value); the descriptor's low byte is compared.
const int32_t kTable[] = {0x49, 40, 0x2C, 20, 0x1FF7D, 70, 0x22, 22, 0x01, 1, 0, 0};

struct Case {
  const char* what;
  uint32_t l2[4];  // eax, ebx, ecx, edx of leaf 2
  int32_t want;
};

TEST(CacheLookup, FilledTable) {
  const Case cases[] = {
      {"descriptor in eax byte 1", {0x00002C01u, kEmpty, kEmpty, kEmpty}, 20},
      {"descriptor in eax byte 3", {0x22000001u, kEmpty, kEmpty, kEmpty}, 22},
      {"descriptor in ebx", {0x00000001u, 0x00002200u, kEmpty, kEmpty}, 22},
      {"descriptor in ecx", {0x00000001u, kEmpty, 0x49000000u, kEmpty}, 40},
      {"descriptor in edx", {0x00000001u, kEmpty, kEmpty, 0x0000007Du}, 70},
      {"the table's order decides, not the register's", {0x00492C01u, kEmpty, kEmpty, 0x22u}, 40},
      {"a register with bit 31 set holds nothing", {0x00000001u, 0x80002C49u, kEmpty, kEmpty}, -1},
      {"the count byte is no descriptor", {0x00000001u, kEmpty, kEmpty, kEmpty}, -1},
      {"a count other than 1", {0x00002C02u, kEmpty, kEmpty, kEmpty}, -1},
      {"nothing collected", {0x80002C01u, kEmpty, kEmpty, kEmpty}, -1},
      {"descriptors the table does not list", {0x00434201u, 0x0000FFF0u, kEmpty, kEmpty}, -1},
      {"zero bytes match no pair", {0x00000001u, 0x00000000u, kEmpty, kEmpty}, -1},
  };
  for (const Case& c : cases) {
    fc::Processor p;
    for (int i = 0; i < 4; ++i) p.l2[i] = c.l2[i];
    fc::FakeCpuid fake(p);
    EXPECT_EQ(sp_cpu_cache_lookup(kTable), c.want) << c.what;
    EXPECT_EQ(fc::g_leaf2_queries, 1) << c.what;
  }
}

// The first pair with a zero descriptor ends the table: pairs after it are
// never read, and an empty table finds nothing.
TEST(CacheLookup, TableEndsAtZeroDescriptor) {
  const int32_t cut[] = {0x49, 40, 0, 99, 0x2C, 20, 0, 0};
  const int32_t empty[] = {0, 5};
  fc::FakeCpuid fake(fc::with_descriptor(0x2C));
  EXPECT_EQ(sp_cpu_cache_lookup(cut), -1);
  EXPECT_EQ(sp_cpu_cache_lookup(empty), -1);
  EXPECT_EQ(sp_cpu_cache_lookup(cut + 4), 20);
}

}  // namespace
